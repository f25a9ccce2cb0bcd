#pragma once

#include "platform/Clock.h"

#include <atomic>

namespace Platform {

// A clock the test moves by hand. `autoStep` advances it on every reading, for
// loops that poll the clock without sleeping.
class CFakeClock final : public IClock {
public:
    explicit CFakeClock(std::uint32_t start = 0, std::uint32_t autoStep = 0)
        : m_now(start), m_autoStep(autoStep) {}

    std::uint32_t GetTickCount() const override { return m_now.fetch_add(m_autoStep); }
    void Set(std::uint32_t now) { m_now = now; }
    void Advance(std::uint32_t ms) { m_now += ms; }

private:
    mutable std::atomic<std::uint32_t> m_now;
    std::uint32_t m_autoStep;
};

// Installs a clock for the life of a scope.
class CClockScope {
public:
    explicit CClockScope(IClock& clock) { InstallClock(&clock); }
    ~CClockScope() { InstallClock(nullptr); }
    CClockScope(const CClockScope&) = delete;
    CClockScope& operator=(const CClockScope&) = delete;
};

}  // namespace Platform
