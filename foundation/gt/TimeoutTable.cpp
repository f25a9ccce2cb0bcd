/*
 * Keeps a start tick and a duration per id, and works out remaining or elapsed time only when
 * asked, so no timer runs in the background. Restarting moves the start tick and leaves the
 * duration as it was.
 */
#include "foundation/gt/TimeoutTable.h"

#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace GT {

namespace {
std::uint32_t Now() { return Platform::GetClock().GetTickCount(); }
}  // namespace

void CTimeoutTable::Start(int id, std::int32_t durationMs) { m_entries[id] = {Now(), durationMs}; }

std::int32_t CTimeoutTable::GetRemaining(int id) const {
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        return 0;
    }
    // The sum is unsigned so that it may wrap: start 0xFFFFFFF0 with duration 32 is due at 0x10.
    const std::uint32_t due = found->second.start + static_cast<std::uint32_t>(found->second.duration);
    return Platform::TickDifference(due, Now());
}

std::int32_t CTimeoutTable::GetElapsed(int id) const {
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? 0 : Platform::TickDifference(Now(), found->second.start);
}

void CTimeoutTable::Restart(int id) {
    // Read once, so that all restarted entries share the same start.
    const std::uint32_t now = Now();
    for (auto& [key, entry] : m_entries) {
        if (id == kAll || key == id) {
            entry.start = now;
        }
    }
}

void CTimeoutTable::Remove(int id) {
    if (id == kAll) {
        m_entries.clear();
    } else {
        m_entries.erase(id);
    }
}

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace GT
