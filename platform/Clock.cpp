/*
 * Supplies millisecond ticks and the time of the input event being handled. GetClock prefers the
 * installed pointer and falls back to one static system clock. The event time is a single shared
 * value that CInputEventTimeScope sets and puts back.
 */
#include "platform/Clock.h"

#include <ctime>

namespace Platform {

std::uint32_t CSystemClock::GetTickCount() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: 4294967296 ms reads as 0.
    return static_cast<std::uint32_t>(ms);
}

namespace {
IClock*& InstalledClock() {
    static IClock* clock = nullptr;
    return clock;
}
}  // namespace

IClock& GetClock() {
    static CSystemClock system;
    IClock* installed = InstalledClock();
    return installed ? *installed : system;
}

void InstallClock(IClock* clock) { InstalledClock() = clock; }

namespace {
std::optional<std::uint32_t>& InputEventTime() {
    static std::optional<std::uint32_t> time;
    return time;
}
}  // namespace

std::optional<std::uint32_t> GetInputEventTime() { return InputEventTime(); }

// Saves the outer time before overwriting it, so nested scopes must end in reverse order.
CInputEventTimeScope::CInputEventTimeScope(std::uint32_t time) : m_outer(InputEventTime()) { InputEventTime() = time; }

CInputEventTimeScope::~CInputEventTimeScope() { InputEventTime() = m_outer; }

}  // namespace Platform
