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
    const std::int32_t mode = frames.GetLoopMode().GetForward().GetId();
    if (std::int64_t{frames.GetLoopEnd()} - frames.GetLoopStart() <= 0)
        m_loopKind = CLoopKind::Straight; // nothing to repeat: every mode plays straight through
    else if (frames.GetEntrySide() != 1)
        m_loopKind = CLoopKind::Other; // worked out one step at a time
    else if (mode == SL::CLoopMode::ID_FWD)
        m_loopKind = CLoopKind::Forward;
    else if (mode == SL::CLoopMode::ID_ALT_PLUS_PLUS || mode == SL::CLoopMode::ID_ALT_PLUS_MINUS)
        m_loopKind = CLoopKind::Alternating;
    else
        m_loopKind = CLoopKind::Straight;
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

std::int64_t CWaveInputSampleIterator::StraightSteps() const
{
    const std::int64_t position = m_frames.GetPosition();
    // The step from the largest position wraps to the smallest.
    const std::int64_t room = std::int64_t{std::numeric_limits<std::int32_t>::max()} - position;
    if (m_loopKind == CLoopKind::Straight)
        return room;
    if (m_loopKind == CLoopKind::Other)
        return 0;
    // A step s (1, 2, ...) is straight while the new position has not passed
    // the loop end, or while the new frame stays inside the loop.
    const std::int64_t loopStart = m_frames.GetLoopStart();
    const std::int64_t loopEnd = m_frames.GetLoopEnd();
    const std::int64_t frame = m_frames.GetFrame();
    std::int64_t low = std::numeric_limits<std::int64_t>::min();
    std::int64_t high = loopEnd - frame;
    if (m_loopKind == CLoopKind::Alternating) {
        const bool up = m_frames.GetDirection() > 0;
        low = up ? loopStart - frame : frame - loopEnd;
        high = up ? loopEnd - frame : frame - loopStart;
    }
    std::int64_t steps = std::max<std::int64_t>(loopEnd - position, 0);
    if (low <= steps + 1 && high > steps)
        steps = high;
    return std::min(steps, room);
}

CWaveInputSampleIterator::CRun CWaveInputSampleIterator::TakeLoopedRun(std::int32_t most)
{
    CRun run;
    const std::int32_t position = m_frames.GetPosition();
    const std::int64_t frame = m_frames.GetFrame();
    const std::int64_t step = m_frames.GetDirection() > 0 ? 1 : -1;
    // The last step of a run need not be straight: the position's frame is
    // what stepping there gives. Only the step from the largest position,
    // which wraps, is left to Next.
    const std::int64_t room = std::int64_t{std::numeric_limits<std::int32_t>::max()} - position;
    std::int64_t n = std::min({std::int64_t{most}, StraightSteps() + 1, std::max<std::int64_t>(room, 1)});
    // A run either stays inside the sound or reads silence outside it.
    const std::int64_t sound = m_count;
    if (frame >= 0 && frame < sound) {
        n = std::min(n, step > 0 ? sound - frame : frame + 1);
        run.from = m_data + frame;
    } else if (frame < 0 && step > 0) {
        n = std::min(n, -frame);
    } else if (frame >= sound && step < 0) {
        n = std::min(n, frame - sound + 1);
    }
    run.step = static_cast<std::int32_t>(step);
    run.count = static_cast<std::int32_t>(n);
    if (n == 1)
        m_frames.Next();
    else
        m_frames.SetPosition(static_cast<std::int32_t>(position + n));
    m_position = FrameToPosition(m_frames.GetFrame());
    return run;
}
