#pragma once

#include "audio/BufferedWaveSamples.h"
#include "sound/formats/SampleIterator.h"
#include "sound/waves/LoopFrameIterator.h"

#include <cstdint>

// Walks the interleaved samples of a cached sound, one sample per Next,
// optionally through a loop. Its location counts frames from where playing
// starts: for a looped sound that is the loop's start frame, so location 0 is
// the first frame heard and a rewind returns there.
class CWaveInputSampleIterator final : public SL::ITypedInputSampleIterator<SL::FLOAT64>
{
public:
    CWaveInputSampleIterator() = default;

    // Plays `wave` straight from its first frame. Holding the entry keeps its
    // samples alive even when the cache lets go of it.
    void Reset(CBufferedWaveSamples::SamplePtr wave);
    // Plays `wave` through `frames`, starting at the frame iterator's position.
    void Reset(CBufferedWaveSamples::SamplePtr wave, const SL::CLoopFrameIterator& frames);
    // Lets go of the sound.
    void Release();

    bool HasNext() const override { return std::uint64_t{m_position} + 1 < m_count; }

    void Next() override
    {
        if (m_looped) {
            // Every channel of a frame is read before the loop moves on.
            if (++m_channel < m_channels) {
                ++m_position;
                return;
            }
            m_channel = 0;
            m_frames.Next();
            m_position = FrameToPosition(m_frames.GetFrame());
        } else if (m_position < m_count) {
            ++m_position;
        }
    }

    double Get() const override { return m_position < m_count ? m_data[m_position] : 0.0; }

    const SL::CSampleAttribute& GetSampleAttribute() const override;
    void SetLocation(std::int32_t location) override;
    std::int32_t GetLocation() const override
    {
        if (m_looped)
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_frames.GetPosition())
                                             - static_cast<std::uint32_t>(m_start));
        return static_cast<std::int32_t>(m_position / m_channels);
    }

    std::uint32_t GetPosition() const { return m_position; }
    std::uint32_t GetChannelCount() const { return m_channels; }

    // A stretch of values that Get and Next one after the other give: from
    // `from` on, `step` apart; silence when `from` is null.
    struct CRun
    {
        const double* from = nullptr;
        std::int32_t step = 1;
        std::int32_t count = 0;
    };
    // For a one-channel sound: the next run of at most `most` (> 0) values,
    // stepping past it. The loop is read in straight runs between the frames
    // where it turns or wraps. A sound without loop takes the inline path:
    // the synthesizer asks for a run per voice and block.
    CRun TakeRun(std::int32_t most)
    {
        if (m_looped)
            return TakeLoopedRun(most);
        CRun run;
        // Past the end Get reads silence and Next stays.
        if (m_position >= m_count) {
            run.count = most;
            return run;
        }
        run.from = m_data + m_position;
        run.count = static_cast<std::int32_t>(m_count - m_position < static_cast<std::uint32_t>(most)
                                                  ? m_count - m_position
                                                  : static_cast<std::uint32_t>(most));
        m_position += static_cast<std::uint32_t>(run.count);
        return run;
    }

private:
    // How the loop frame iterator steps, found once per loop.
    enum class CLoopKind : std::uint8_t { Straight, Forward, Alternating, Other };

    // How many steps from here the loop frame iterator moves its frame by its
    // direction alone (no wrap, no turn, no position overflow).
    std::int64_t StraightSteps() const;
    CRun TakeLoopedRun(std::int32_t most);

    std::uint32_t FrameToPosition(std::int32_t frame) const
    {
        // A frame outside the sound reads as silence.
        const std::int64_t position = std::int64_t{frame} * m_channels;
        return position < 0 || position >= m_count ? m_count : static_cast<std::uint32_t>(position);
    }

    CBufferedWaveSamples::SamplePtr m_wave;
    const double* m_data = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_channels = 1;
    std::uint32_t m_position = 0;
    bool m_looped = false;
    std::uint32_t m_channel = 0;
    std::int32_t m_start = 0;
    SL::CLoopFrameIterator m_frames;
    CLoopKind m_loopKind = CLoopKind::Other;
};
