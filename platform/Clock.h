#pragma once

#include <cstdint>

namespace Platform {

// Millisecond tick count. It wraps after about 49 days, so ticks are only ever
// compared through TickDifference, never as absolute numbers.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint32_t GetTickCount() const = 0;
};

// Monotonic clock of the system (CLOCK_MONOTONIC).
class CSystemClock final : public IClock {
public:
    std::uint32_t GetTickCount() const override;
};

// The clock everything asks for the time. The program keeps the system clock;
// tests install a fake one. Passing null restores the system clock.
IClock& GetClock();
void InstallClock(IClock* clock);

// Signed distance from `from` to `to`, correct across one wrap of the tick count.
inline std::int32_t TickDifference(std::uint32_t to, std::uint32_t from) {
    return static_cast<std::int32_t>(to - from);
}

// True once `now` has reached `due`, wrap-safe.
inline bool TickReached(std::uint32_t now, std::uint32_t due) {
    return TickDifference(now, due) >= 0;
}

}  // namespace Platform
