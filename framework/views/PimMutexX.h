#pragma once

#include "framework/midi/PimMidi.h"

#include "foundation/gt/Mutex.h"

#include <cstdint>

// The framework's lock over a real mutex: the owner may lock again without
// effect, and its first Unlock releases it. Nothing installs it, so the
// framework keeps the do-nothing lock.
class CMutexX final : public CPimMutex {
public:
    void Lock() override { m_mutex.Lock(); }
    void Unlock() override { m_mutex.Unlock(); }

    // Makes a process-wide CMutexX the framework's lock.
    static void InstallAsFrameworkLock();

private:
    GT::CMutex m_mutex;
};

// Suspends the calling thread.
void PimSleep(std::uint32_t milliseconds);
