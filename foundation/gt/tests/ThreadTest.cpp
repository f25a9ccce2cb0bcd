/*
 * Checks the life cycle of GT::CThread: creation, a single start, the running flag, the stop
 * request and destruction, both from outside and from the runner itself. CCallback turns a lambda
 * into the runner that a thread executes. State that changes on the other thread is polled with
 * Soon or awaited through a future, since nothing else tells the test when Run has returned.
 */
#include "foundation/gt/Thread.h"
#include "platform/fakes/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using Platform::Soon;

// Runs a stored callable as a thread's runner. The thread receives only its address, so the
// callback has to outlive the run; tests with a local thread therefore declare the callback first,
// which destroys it last.
class CCallback : public GT::IRunnable {
public:
    template <class F>
    explicit CCallback(F f) : m_run(f) {}
    void Run() override { m_run(); }

private:
    std::function<void()> m_run;
};

// Creating and destroying a thread object must not execute the runner, and with nothing started
// there is nothing to wait for.
TEST(Thread, UnstartedThreadIsIdleAndDestroysAtOnce) {
    CCallback never([] { ADD_FAILURE() << "ran without Start"; });
    auto thread = GT::CThread::Create(&never);
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_FALSE(thread->IsCurrentThread());
    EXPECT_FALSE(thread->IsStopRequested());
    EXPECT_EQ(thread->GetPriority(), GT::kThreadPriorityNormal);
    thread.reset();
}

TEST(Thread, ShortRunLeavesTheThreadNotRunning) {
    std::atomic<int> runs{0};
    CCallback quick([&] { ++runs; });
    GT::CThread thread(&quick);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(Soon([&] { return runs.load() == 1; }));
    // The counter rises inside Run, before the running flag can clear, so the flag needs a wait of
    // its own.
    EXPECT_TRUE(Soon([&] { return !thread.IsRunning(); })) << "running flag stuck after Run returned";
}

// The runner blocks on the future, which makes the running state certain while it is checked. It
// has to be released before the test ends, because the destructor waits for the runner.
TEST(Thread, RunningWhileRunWorks) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CCallback blocking([released] { released.wait(); });
    GT::CThread thread(&blocking);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start()) << "a thread object starts once";
    release.set_value();
    EXPECT_TRUE(Soon([&] { return !thread.IsRunning(); }));
}

TEST(Thread, DestructorWaitsForTheRunnerToObeyAStop) {
    std::atomic<bool> finished{false};
    std::unique_ptr<GT::CThread> thread;
    GT::CThread* self = nullptr;  // unique_ptr::reset clears the pointer before destroying
    CCallback polling([&] {
        while (!self->IsStopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The delay lies between seeing the stop and setting the flag. A destructor that returned
        // without waiting would find the flag still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished.store(true);
    });
    thread = GT::CThread::Create(&polling);
    self = thread.get();
    ASSERT_TRUE(thread->Start());
    thread->RequestStop();
    EXPECT_TRUE(thread->IsStopRequested());
    thread.reset();
    EXPECT_TRUE(finished.load());
}

// A runner may end by destroying its own thread object: the thread cannot wait for itself,
// so it ends on its own, and nothing touches the destroyed object after Run.
TEST(Thread, ARunnerThatDestroysItsThreadEndsItWithoutWaiting) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> destroyed{false};
    std::unique_ptr<GT::CThread> thread;
    CCallback owning([&] {
        // Holds the runner back until Start has returned on the main thread; otherwise it could
        // destroy the object while Start is still using it.
        released.wait();
        thread.reset();
        destroyed.store(true);
    });
    thread = GT::CThread::Create(&owning);
    ASSERT_TRUE(thread->Start());
    release.set_value();
    EXPECT_TRUE(Soon([&] { return destroyed.load(); }));
}

TEST(Thread, KnowsItsOwnThread) {
    std::promise<bool> insideAnswer;
    GT::CThread* self = nullptr;
    CCallback asking([&] { insideAnswer.set_value(self->IsCurrentThread()); });
    GT::CThread thread(&asking);
    // Set before Start, so the runner finds a valid pointer when it asks.
    self = &thread;
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(insideAnswer.get_future().get());
    EXPECT_FALSE(thread.IsCurrentThread());
}

// Without a runner, Start still succeeds and the running flag clears by itself. A priority set
// before the start can be read back.
TEST(Thread, WithoutRunnerRunsNothing) {
    GT::CThread thread;
    thread.SetPriority(2);
    EXPECT_EQ(thread.GetPriority(), 2);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(Soon([&] { return !thread.IsRunning(); }));
}

}  // namespace
