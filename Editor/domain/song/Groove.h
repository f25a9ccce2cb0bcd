#pragma once

// The groove edits of a pattern's selected notes: swing, quantize, humanize,
// velocity shapes, nudge, rolls and flams. Each is a function of the notes and
// its settings; moved and added notes go in by the paste's rules (MergeNotes:
// the later of two notes of one number at one tick stays, what would fall past
// the pattern's end is left out and counted), and an edit that would pass the
// note limit changes nothing. The device has no swing of its own: the groove
// lives in the notes' ticks and velocities.

#include "Editor/domain/song/Clips.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// What an edit did.
struct CGrooveResult {
    EClipEdit result = EClipEdit::kNothing;
    std::size_t changed = 0;  // notes moved or given another velocity; the notes a roll or flam took
    std::size_t added = 0;    // a roll's hits, a flam's grace notes
    std::size_t leftOut = 0;  // would have fallen outside the pattern
    std::size_t replaced = 0; // gave way to a later note of their number and tick
    bool blocked = false;     // a nudge that would take notes out of the pattern
};

// The grids the edits offer, in ticks (96 a quarter note), straight and triplet.
inline constexpr int kGrooveGrids[] = {96, 64, 48, 32, 24, 16, 12, 8, 6, 4};
// "1/16", "1/8T"; other ticks as "N ticks".
std::string GrooveGridName(int gridTicks);

inline constexpr int kSwingStraight = 50;
inline constexpr int kSwingMost = 75;

// How far swing of `amount` percent moves the second step of each pair of grid
// steps: the pair's length times the amount, less one step, to the nearest tick.
// 66% is the triplet (two thirds of the pair), as drum machines have it.
int SwingOffset(int gridTicks, int amount);

struct CSwingSettings {
    int amount = 58;     // 50 (straight) to 75
    int gridTicks = 24;  // 48 (1/8) or 24 (1/16)
};
// Each selected note on the second step of a pair of grid steps (counted from
// its measure's start), straight or swung by less than 75%, goes to that step
// swung by `amount`: a second swing replaces the first rather than adding to it.
// A note at the 75% place is where a straight note of the next finer grid sits
// (the last 1/16 of a beat at 1/8), and stays.
CGrooveResult Swing(CPattern& pattern, const CNoteSelection& selection, const CSwingSettings& settings);

struct CQuantizeSettings {
    int gridTicks = 24;
    int strength = 100; // 1..100: the part of the way to the nearest grid step
    int swing = 50;     // 50: none; up to 75, the grid's second steps swung
};
CGrooveResult Quantize(CPattern& pattern, const CNoteSelection& selection, const CQuantizeSettings& settings);

struct CHumanizeSettings {
    int timing = 4;       // ± 0..24 ticks
    int velocity = 8;     // ± 0..40
    std::uint32_t seed = 1;
    bool keepMeasureStarts = true; // notes on a measure's first tick stay in place
};
// Random offsets from the seed (the same seed and settings, the same result),
// ticks kept within the pattern and velocities within 1..127.
CGrooveResult Humanize(CPattern& pattern, const CNoteSelection& selection, const CHumanizeSettings& settings);

enum class EVelocityShape { kSet, kScale, kRamp, kAccent, kRandom };
struct CVelocitySettings {
    EVelocityShape shape = EVelocityShape::kSet;
    int value = 100;   // kSet
    int percent = 100; // kScale, 1..400
    int start = 40;    // kRamp: the first note's velocity, to `end` at the last
    int end = 120;
    bool curved = false; // slow at first, faster towards the end
    bool perRow = false; // each row from its own first to its own last note
    int every = 4;       // kAccent: every Nth grid step of each measure, from its first
    int gridTicks = 24;
    int accent = 20;     // added to the accented notes
    int low = 64;        // kRandom: within [low, high]
    int high = 100;
    std::uint32_t seed = 1;
};
CGrooveResult ShapeVelocity(CPattern& pattern, const CNoteSelection& selection, const CVelocitySettings& settings);

// Every selected note `ticks` later (earlier when negative); when any of them
// would leave the pattern none moves (`blocked`).
CGrooveResult Nudge(CPattern& pattern, const CNoteSelection& selection, std::int32_t ticks);

struct CRollSettings {
    int hits = 4;       // 2..8
    int gridTicks = 24; // the roll's length; 0: up to the row's next note (or the pattern's end)
    int ramp = 0;       // the last hit's velocity less the note's, -127..127, in even steps
};
// Each selected note becomes hits evenly spread over the length, the first on the note.
CGrooveResult Roll(CPattern& pattern, const CNoteSelection& selection, const CRollSettings& settings);

struct CFlamSettings {
    int ticks = 6;     // 1..24 before the note
    int percent = 60;  // the grace note's velocity, a part of the note's
};
CGrooveResult Flam(CPattern& pattern, const CNoteSelection& selection, const CFlamSettings& settings);

// Whole numbers from [low, high], the same on every library: the standard's
// Mersenne Twister (whose output the standard fixes) mapped by rejection, not
// by a standard distribution (whose output it does not). Humanize draws two a note:
// a draw takes no division.
class CGrooveRandom {
public:
    // A range [low, high] (either way round), made once for many draws.
    class CSpan {
    public:
        CSpan(int low, int high);

    private:
        friend class CGrooveRandom;
        std::int64_t m_low;
        std::uint64_t m_range;
        std::uint64_t m_limit;
        std::uint64_t m_inverse;
    };

    explicit CGrooveRandom(std::uint32_t seed) : m_engine(seed) {}
    int Draw(const CSpan& span)
    {
        std::uint32_t draw = m_engine();
        while (draw >= span.m_limit)
            draw = m_engine();
        // draw % range by multiplications: the fraction draw / range in 64 bits (the
        // inverse rounded up is exact for 32-bit draws), times the range, keeps its whole
        // part. The whole range takes the draw as it is.
        const std::uint64_t at =
            span.m_range > 0xFFFFFFFFu
                ? draw
                : static_cast<std::uint64_t>((static_cast<unsigned __int128>(span.m_inverse * draw) * span.m_range) >> 64);
        return static_cast<int>(span.m_low + static_cast<std::int64_t>(at));
    }
    int Between(int low, int high) { return Draw(CSpan(low, high)); }

private:
    // std::mt19937, whose numbers the standard fixes, written out so that a draw is
    // inlined where it is made (the library's takes a call for each).
    class CTwister {
    public:
        explicit CTwister(std::uint32_t seed);
        std::uint32_t operator()()
        {
            if (m_next >= kWords)
                Twist();
            return m_out[m_next++];
        }

    private:
        static constexpr std::size_t kWords = 624;
        // The next 624 words of the state, and each of them tempered into what is drawn
        // (a loop over all of them at once, which the compiler can do several at a time).
        void Twist();
        std::array<std::uint32_t, kWords> m_state;
        std::array<std::uint32_t, kWords> m_out;
        std::size_t m_next = kWords;
    };
    CTwister m_engine;
};
