#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// The metronome's clicks: two short sounds of the program's own, made once
// (a high one for the first beat of a measure, a lower one for the other
// beats), mixed into the preview's blocks after the synthesizer has made
// them, each from the very frame of its beat. The clicks are no voices: they
// never take a drum note's place under the voice limit, and the stems of a
// render do not hold them.
//
// The scheduler's block hook asks for the clicks that fall into the block
// (Start) and the block's render mixes them (Mix), both on the thread that
// makes the block: nothing here allocates, waits or locks there.
class CMetronome {
public:
    static constexpr std::int32_t kSampleRate = 44100;
    // 30 ms: over before the next beat at any tempo the previews play.
    static constexpr std::int32_t kClickFrames = kSampleRate * 3 / 100;
    // The level a click peaks at, on the 16-bit scale, at a level of 1.
    static constexpr double kPeak = 16384.0;
    static constexpr std::size_t kStartsPerBlock = 4;

    CMetronome();

    // One click from frame `offset` of the block being made; at most
    // kStartsPerBlock a block, the later ones left out.
    void Start(std::int32_t offset, bool accent);
    // Adds the clicks that sound in the block (`frames` frames of `channels`
    // values) at `level` times kPeak, then forgets the block's starts.
    void Mix(double* block, std::int32_t frames, std::int32_t channels, double level);

    // A click's samples at a level of 1: the accent's, or the other beats'.
    const std::vector<double>& GetSound(bool accent) const { return accent ? m_accent : m_beat; }

private:
    struct CStart {
        std::int32_t offset = 0;
        bool accent = false;
    };

    std::vector<double> m_accent;
    std::vector<double> m_beat;
    std::array<CStart, kStartsPerBlock> m_starts{};
    std::size_t m_startCount = 0;
    // The click sounding now, and how far it has sounded.
    const std::vector<double>* m_sounding = nullptr;
    std::int32_t m_position = 0;
};
