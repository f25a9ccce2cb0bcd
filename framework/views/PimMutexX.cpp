/*
 * Hands CPimMutex one function-local static mutex and forwards sleeping to GT::Sleep.
 */
#include "framework/views/PimMutexX.h"

#include "foundation/gt/TimeoutTable.h"

void CMutexX::InstallAsFrameworkLock() {
    static CMutexX mutex;
    CPimMutex::Install(&mutex);
}

void PimSleep(std::uint32_t milliseconds) { GT::Sleep(milliseconds); }
