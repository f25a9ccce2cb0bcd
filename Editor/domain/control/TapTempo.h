#pragma once

// Tap tempo: the beat tapped on TAP or the T key, as a tempo. The tempo is the
// average of the intervals between the last taps (at least two taps, at most
// eight); a pause of two seconds or more starts over, the tap after it the
// first of a new run. Times are a millisecond clock's ticks, compared across
// its wrap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class CTapTempo {
public:
    static constexpr std::size_t kMostTaps = 8;
    static constexpr std::uint32_t kPauseMilliseconds = 2000;
    // TEMPO's range, in tenths of a beat per minute.
    static constexpr std::int32_t kSlowest = 250;
    static constexpr std::int32_t kFastest = 2500;

    // A tap at `now`: the tempo in tenths of a beat per minute, held to
    // TEMPO's range; none for the first tap of a run.
    std::optional<std::int32_t> Tap(std::uint32_t now);
    // Counts the runs: a tap that starts over begins the next one.
    std::uint32_t GetRun() const { return m_run; }

private:
    std::array<std::uint32_t, kMostTaps> m_taps{};
    std::size_t m_count = 0;
    std::uint32_t m_run = 0;
};
