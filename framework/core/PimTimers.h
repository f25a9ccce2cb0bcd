#pragma once

#include <cstdint>
#include <map>

// Millisecond timers that a view polls from its timer handler, by id. Ticks come
// from the platform clock and are compared wrap-safely.
class CPimTimers {
public:
    // (Re)starts a timer now with the given interval.
    void Start(std::int32_t id, std::uint32_t interval);
    // Removes a timer; an absent timer counts as elapsed.
    void Stop(std::int32_t id);
    bool Contains(std::int32_t id) const { return m_timers.count(id) != 0; }

    // True when the timer is absent or its interval has passed since its start.
    bool IsElapsed(std::int32_t id) const;
    // Milliseconds since the timer's start, 0 when absent.
    std::uint32_t GetElapsed(std::int32_t id) const;
    // Sets the timer's start to now; id -1 restarts every timer.
    void Restart(std::int32_t id);

private:
    struct CTimer {
        std::uint32_t start;
        std::uint32_t interval;
    };
    std::map<std::int32_t, CTimer> m_timers;
};
