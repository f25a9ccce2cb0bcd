#include "foundation/gt/RunAside.h"
#include "platform/fakes/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Work handed aside runs on a worker; where the system starts no thread it runs
// on the thread that asks for its result, only then, and the result and the
// exception come out the same either way.
TEST(RunAside, TheWorkRunsOnAWorkerOrWhereNoThreadStartsOnTheAskingThread) {
    struct Case {
        const char* what;
        bool refused;
    };
    for (const Case& c : {Case{"a worker starts", false}, Case{"no thread to be had", true}}) {
        SCOPED_TRACE(c.what);
        GT::SetAsideThreadsRefused(c.refused);
        std::atomic<bool> ran{false};
        std::thread::id where;
        std::future<int> result = GT::RunAside([&] {
            where = std::this_thread::get_id();
            ran.store(true);
            return 42;
        });
        if (c.refused) {
            EXPECT_FALSE(ran.load()) << "before anyone asked";
        } else {
            EXPECT_TRUE(Platform::Eventually([&] { return ran.load(); })) << "without being asked";
        }
        EXPECT_EQ(result.get(), 42);
        EXPECT_EQ(where == std::this_thread::get_id(), c.refused);

        std::future<int> failing = GT::RunAside([]() -> int { throw std::runtime_error("no file"); });
        EXPECT_THROW(failing.get(), std::runtime_error);
    }
    GT::SetAsideThreadsRefused(false);
}

// A way out waits for a worker's work to end, and leaves work that waits for its
// asker unstarted: nobody will ask for it. The work stays for whoever does.
TEST(RunAside, WaitingOnTheWayOutEndsTheWorkersWorkAndStartsNoOther) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no thread to be had" : "a worker starts");
        GT::SetAsideThreadsRefused(refused);
        std::atomic<bool> started{false};
        std::atomic<bool> ended{false};
        std::future<int> work = GT::RunAside([&] {
            started.store(true);
            ended.store(true);
            return 42;
        });
        GT::WaitIfAside(work);
        EXPECT_EQ(started.load(), !refused);
        EXPECT_EQ(ended.load(), !refused);
        ASSERT_TRUE(work.valid());
        EXPECT_EQ(work.get(), 42);
    }
    GT::SetAsideThreadsRefused(false);
}

}  // namespace
