#include "foundation/gt/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Starts a thread that takes the mutex, notes it and lets go again.
class CContender {
public:
    explicit CContender(GT::IMutex& mutex)
        : m_thread([this, &mutex] {
              mutex.Lock();
              m_acquired.store(true);
              mutex.Unlock();
          }) {}
    ~CContender() { Join(); }

    bool Acquired() const { return m_acquired.load(); }
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::atomic<bool> m_acquired{false};
    std::thread m_thread;
};

// Gives a waiting thread time to get past the mutex if it wrongly could. A
// correct mutex passes however the threads are scheduled.
void LetOthersRun() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(Mutex, OwnersRepeatedLockIsReleasedByOneUnlock) {
    auto mutex = GT::CMutex::Create();
    mutex->Lock();
    mutex->Lock();  // must not deadlock
    CContender contender(*mutex);
    LetOthersRun();
    EXPECT_FALSE(contender.Acquired());

    mutex->Unlock();
    contender.Join();
    EXPECT_TRUE(contender.Acquired());
}

TEST(Mutex, UnlockByAnotherThreadIsIgnored) {
    GT::CMutex mutex;
    mutex.Lock();
    std::thread([&mutex] { mutex.Unlock(); }).join();

    CContender contender(mutex);
    LetOthersRun();
    EXPECT_FALSE(contender.Acquired());
    mutex.Unlock();
    contender.Join();
    EXPECT_TRUE(contender.Acquired());

    // And an Unlock of a free mutex changes nothing either.
    mutex.Unlock();
    mutex.Lock();
    mutex.Unlock();
}

TEST(Mutex, ExcludesOtherThreads) {
    GT::CMutex mutex;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            GT::CMutexLock lock(mutex);
            counter = counter + 1;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

TEST(Mutex, TryLockNeverWaits) {
    GT::CMutex mutex;
    bool other = true;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());  // the owner again, uncounted
    std::thread([&] { other = mutex.TryLock(); }).join();
    EXPECT_FALSE(other);

    mutex.Unlock();
    std::thread([&] {
        other = mutex.TryLock();
        if (other) {
            mutex.Unlock();
        }
    }).join();
    EXPECT_TRUE(other);
    // The thread that took it let it go again.
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

class CCountingMutex : public GT::IMutex {
public:
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

TEST(MutexLock, LocksAndUnlocksOnlyAsNeeded) {
    CCountingMutex mutex;
    {
        GT::CMutexLock lock(mutex);
        EXPECT_TRUE(lock.IsLocked());
        lock.Lock();
        EXPECT_EQ(mutex.locks, 1);
    }
    EXPECT_EQ(mutex.unlocks, 1);

    {
        GT::CMutexLock lock(mutex, false);
        EXPECT_FALSE(lock.IsLocked());
        lock.Unlock();
        EXPECT_EQ(mutex.unlocks, 1);
        lock.Lock();
        lock.Unlock();
        lock.Unlock();
        EXPECT_EQ(mutex.locks, 2);
        EXPECT_EQ(mutex.unlocks, 2);
    }
    EXPECT_EQ(mutex.unlocks, 2) << "the scope released a mutex it no longer held";

    {
        GT::CMutexLock lock(mutex, true);
        lock.Unlock();
        lock.Lock();
    }
    EXPECT_EQ(mutex.locks, 4);
    EXPECT_EQ(mutex.unlocks, 4);
}

}  // namespace
