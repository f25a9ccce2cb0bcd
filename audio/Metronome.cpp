/*
 * Builds two decaying cosine clicks at construction and adds them to audio blocks. Start queues
 * clicks for the coming block, and Mix plays and clears that queue, so Start must come before the
 * block's Mix. A click that outlasts its block continues in the next through m_sounding and
 * m_position.
 */
#include "audio/Metronome.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A sine of `frequency` that starts at its peak and dies away in
// kClickFrames, its last millisecond faded to nothing.
std::vector<double> MakeClickSound(double frequency)
{
    std::vector<double> sound(static_cast<std::size_t>(CMetronome::kClickFrames));
    const double rate = CMetronome::kSampleRate;
    const std::int32_t fade = CMetronome::kSampleRate / 1000;
    for (std::int32_t i = 0; i < CMetronome::kClickFrames; ++i) {
        const double t = i / rate;
        double value = std::cos(2.0 * std::numbers::pi * frequency * t) * std::exp(-t / 0.006);
        const std::int32_t left = CMetronome::kClickFrames - i;
        // With a fade of 44 frames, the factor runs from 43/44 down to 1/44; the decay alone would
        // end near e^-5, an audible step.
        if (left < fade)
            value *= static_cast<double>(left) / fade;
        sound[static_cast<std::size_t>(i)] = value;
    }
    return sound;
}

}  // namespace

CMetronome::CMetronome()
    : m_accent(MakeClickSound(2000.0))
    , m_beat(MakeClickSound(1200.0))
{
}

void CMetronome::Start(std::int32_t offset, bool accent)
{
    if (m_startCount == m_starts.size())
        return;
    m_starts[m_startCount++] = {std::max(offset, 0), accent};
}

void CMetronome::Mix(double* block, std::int32_t frames, std::int32_t channels, double level)
{
    const double gain = level * kPeak;
    // Starts are taken in queue order, so offsets must ascend: after 100, an offset of 50 would
    // wait until frame 100 and replace that click.
    std::size_t next = 0;
    for (std::int32_t f = 0; f < frames; ++f) {
        // A later click cuts the one before: they never overlap.
        while (next < m_startCount && m_starts[next].offset <= f) {
            m_sounding = &GetSound(m_starts[next].accent);
            m_position = 0;
            ++next;
        }
        if (!m_sounding)
            continue;
        const double value = (*m_sounding)[static_cast<std::size_t>(m_position)] * gain;
        for (std::int32_t c = 0; c < channels; ++c)
            block[static_cast<std::size_t>(f) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] +=
                value;
        if (++m_position == kClickFrames)
            m_sounding = nullptr;
    }
    // A start at or beyond `frames` is dropped here, not carried over.
    m_startCount = 0;
}
