/*
 * Checks that the lock is re-entrant for its owner without keeping a count, and that installing
 * and uninstalling it swaps the framework's global lock.
 */
#include "framework/views/PimMutexX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MutexXTest, TheOwnerReentersWithoutCountingAndOneUnlockReleases) {
    CMutexX mutex;
    mutex.Lock();
    mutex.Lock();
    std::atomic<bool> taken{false};
    std::thread other([&] {
        mutex.Lock();
        taken = true;
        mutex.Unlock();
    });
    // Gives the other thread time to reach Lock; without the wait, the false check could pass
    // before that thread has run.
    PimSleep(20);
    EXPECT_FALSE(taken) << "held by this thread";
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(taken);
}

TEST(MutexXTest, InstallingMakesItTheFrameworksLock) {
    CMutexX::InstallAsFrameworkLock();
    EXPECT_NE(dynamic_cast<CMutexX*>(&CPimMutex::GetInstance()), nullptr);
    CPimMutex::Install(nullptr);
    EXPECT_EQ(dynamic_cast<CMutexX*>(&CPimMutex::GetInstance()), nullptr);
}

}  // namespace
