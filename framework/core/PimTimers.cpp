/*
 * Records a start tick and an interval per id and compares them with the platform clock whenever a
 * caller asks; nothing fires by itself.
 */
#include "framework/core/PimTimers.h"

#include "platform/Clock.h"

namespace {

std::uint32_t Now() { return Platform::GetClock().GetTickCount(); }

}  // namespace

void CPimTimers::Start(std::int32_t id, std::uint32_t interval) { m_timers[id] = CTimer{Now(), interval}; }

void CPimTimers::Stop(std::int32_t id) { m_timers.erase(id); }

// With start 0xFFFFFFF0 and a tick of 0x10 the distance is 32, so an interval of 32 has elapsed.
bool CPimTimers::IsElapsed(std::int32_t id) const {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return true;
    }
    // Unsigned distance from the start: correct across a wrap of the tick count.
    return Now() - found->second.start >= found->second.interval;
}

std::uint32_t CPimTimers::GetElapsed(std::int32_t id) const {
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? 0 : Now() - found->second.start;
}

void CPimTimers::Restart(std::int32_t id) {
    // Read once, so that timers restarted together share one start.
    const std::uint32_t now = Now();
    if (id == -1) {
        for (auto& [timerId, timer] : m_timers) {
            timer.start = now;
        }
        return;
    }
    const auto found = m_timers.find(id);
    if (found != m_timers.end()) {
        found->second.start = now;
    }
}
