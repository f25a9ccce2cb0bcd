#pragma once

#include <cstdint>
#include <optional>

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

// The time the window system gave the input event (a key, a mouse button) being handled, in
// milliseconds of the window system's own clock: when the user acted, however late the program
// comes to handle it. None outside the handling of an input event. The window host sets it
// around each event it hands on; GUI thread only.
std::optional<std::uint32_t> GetInputEventTime();

class CInputEventTimeScope {
public:
    explicit CInputEventTimeScope(std::uint32_t time);
    ~CInputEventTimeScope();
    CInputEventTimeScope(const CInputEventTimeScope&) = delete;
    CInputEventTimeScope& operator=(const CInputEventTimeScope&) = delete;

private:
    std::optional<std::uint32_t> m_outer;
};

// Signed distance from `from` to `to`, correct across one wrap of the tick count.
inline std::int32_t TickDifference(std::uint32_t to, std::uint32_t from) {
    return static_cast<std::int32_t>(to - from);
}

// True once `now` has reached `due`, wrap-safe.
inline bool TickReached(std::uint32_t now, std::uint32_t due) {
    return TickDifference(now, due) >= 0;
}

}  // namespace Platform
