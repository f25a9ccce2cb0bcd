#include "audio/WaveInputSampleIterator.h"

#include <utility>

namespace {

const SL::CSampleAttribute& EmptyAttribute()
{
    static const SL::CSampleAttribute attribute;
    return attribute;
}

} // namespace

void CWaveInputSampleIterator::Reset(CBufferedWaveSamples::SamplePtr wave)
{
    m_wave = std::move(wave);
    m_data = m_wave ? m_wave->GetData() : nullptr;
    m_count = m_wave && m_data ? m_wave->GetSampleCount() : 0;
    const std::int32_t channels = m_wave ? m_wave->GetAttribute().GetChannelCount() : 1;
    // A sound that claims no channels is read as mono rather than divided by.
    m_channels = channels > 0 ? static_cast<std::uint32_t>(channels) : 1u;
    m_position = 0;
    m_looped = false;
    m_channel = 0;
    m_start = 0;
}

void CWaveInputSampleIterator::Reset(CBufferedWaveSamples::SamplePtr wave, const SL::CLoopFrameIterator& frames)
{
    Reset(std::move(wave));
    m_frames = frames;
    m_looped = true;
    m_start = frames.GetPosition();
    m_position = FrameToPosition(m_frames.GetFrame());
}

void CWaveInputSampleIterator::Release()
{
    m_wave.reset();
    m_data = nullptr;
    m_count = 0;
    m_position = 0;
}

const SL::CSampleAttribute& CWaveInputSampleIterator::GetSampleAttribute() const
{
    return m_wave ? m_wave->GetAttribute() : EmptyAttribute();
}

void CWaveInputSampleIterator::SetLocation(std::int32_t location)
{
    if (m_looped) {
        m_channel = 0;
        m_frames.SetPosition(static_cast<std::int32_t>(static_cast<std::uint32_t>(m_start)
                                                       + static_cast<std::uint32_t>(location)));
        m_position = FrameToPosition(m_frames.GetFrame());
    } else {
        m_position = m_channels * static_cast<std::uint32_t>(location);
    }
}

std::int32_t CWaveInputSampleIterator::GetLocation() const
{
    if (m_looped)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_frames.GetPosition())
                                         - static_cast<std::uint32_t>(m_start));
    return static_cast<std::int32_t>(m_position / m_channels);
}
