#include "audio/WaveInputSampleIterator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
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

std::int64_t CWaveInputSampleIterator::StraightSteps() const
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t position = m_frames.GetPosition();
    // The step from the largest position wraps to the smallest.
    const std::int64_t room = kMax - position;
    const std::int64_t loopStart = m_frames.GetLoopStart();
    const std::int64_t loopEnd = m_frames.GetLoopEnd();
    const std::int32_t mode = m_frames.GetLoopMode().GetForward().GetId();
    const bool forward = mode == SL::CLoopMode::ID_FWD;
    const bool alternating = mode == SL::CLoopMode::ID_ALT_PLUS_PLUS || mode == SL::CLoopMode::ID_ALT_PLUS_MINUS;
    // Without a loop length every mode plays straight through.
    if (loopEnd - loopStart <= 0 || (!forward && !alternating))
        return room;
    // Only a loop entered from before it is worked out here; other loops
    // step one frame at a time.
    if (m_frames.GetEntrySide() != 1)
        return 0;
    // A step s (1, 2, ...) is straight while the new position has not passed
    // the loop end, or while the new frame stays inside the loop.
    const std::int64_t frame = m_frames.GetFrame();
    const std::int64_t direction = m_frames.GetDirection();
    std::int64_t low = std::numeric_limits<std::int64_t>::min();
    std::int64_t high = loopEnd - frame;
    if (alternating) {
        low = direction > 0 ? loopStart - frame : frame - loopEnd;
        high = direction > 0 ? loopEnd - frame : frame - loopStart;
    }
    std::int64_t steps = std::max<std::int64_t>(loopEnd - position, 0);
    if (low <= steps + 1 && high > steps)
        steps = high;
    return std::min(steps, room);
}

void CWaveInputSampleIterator::ReadMono(double* out, std::int32_t count)
{
    while (count > 0) {
        if (!m_looped) {
            std::int32_t n = 0;
            if (m_position < m_count) {
                n = static_cast<std::int32_t>(std::min<std::uint32_t>(m_count - m_position,
                                                                      static_cast<std::uint32_t>(count)));
                std::copy_n(m_data + m_position, n, out);
                m_position += static_cast<std::uint32_t>(n);
            }
            // Past the end Get reads silence and Next stays.
            std::fill_n(out + n, count - n, 0.0);
            return;
        }
        const std::int32_t position = m_frames.GetPosition();
        const std::int64_t frame = m_frames.GetFrame();
        const std::int64_t direction = m_frames.GetDirection();
        // The last step of the run need not be straight: the position's frame
        // is what stepping there gives. Only the step from the largest
        // position, which wraps, is left to Next.
        const std::int64_t room = std::int64_t{std::numeric_limits<std::int32_t>::max()} - position;
        const auto n = static_cast<std::int32_t>(
            std::min({std::int64_t{count}, StraightSteps() + 1, std::max<std::int64_t>(room, 1)}));
        // The frames read are frame, frame + direction, ...; those outside
        // the sound read as silence.
        const std::int64_t sound = m_count;
        const std::int64_t last = frame + direction * (n - 1);
        if (frame >= 0 && frame < sound && last >= 0 && last < sound) {
            const double* from = m_data + frame;
            if (direction > 0)
                std::copy_n(from, n, out);
            else
                for (std::int32_t s = 0; s < n; ++s)
                    out[s] = from[-s];
        } else {
            for (std::int32_t s = 0; s < n; ++s) {
                const std::int64_t at = frame + direction * s;
                out[s] = at >= 0 && at < sound ? m_data[at] : 0.0;
            }
        }
        if (n == 1)
            m_frames.Next();
        else
            m_frames.SetPosition(position + n);
        m_position = FrameToPosition(m_frames.GetFrame());
        out += n;
        count -= n;
    }
}
