#include "foundation/gt/RunAside.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/HangCeiling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// A worker let go runs its work within milliseconds.
constexpr std::chrono::seconds kLetGo{10};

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
            EXPECT_TRUE(Platform::Soon([&] { return ran.load(); })) << "without being asked";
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

// Work that tests hold stays on its worker until its owner first waits for it,
// whichever way the owner waits; unheld, it runs at once.
TEST(RunAside, HeldWorkWaitsForItsOwnersWaitWhicheverWayItWaits) {
    using Work = std::unique_ptr<GT::CWorkAside<int>>;
    struct Case {
        const char* what;
        void (*wait)(Work& work);
    };
    const Case cases[] = {
        {"waiting on the way out", [](Work& work) { work->WaitIfAside(); }},
        {"taking the result", [](Work& work) { EXPECT_EQ(work->Take(), 42); }},
        {"the owner's end", [](Work& work) { work.reset(); }},
        {"work started after it", [](Work& work) { work->Start([] { return 0; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::promise<void> ran;
        std::future<void> hasRun = ran.get_future();
        GT::SetAsideWorkHeld(true);
        Work work = std::make_unique<GT::CWorkAside<int>>();
        work->Start([&] {
            ran.set_value();
            return 42;
        });
        GT::SetAsideWorkHeld(false);
        // Unheld, a worker would have run it long before.
        EXPECT_EQ(hasRun.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        {
            const Platform::CHangCeiling ceiling(std::string("held work let go by ") + c.what, kLetGo);
            c.wait(work);
        }
        EXPECT_EQ(hasRun.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    }
    GT::CWorkAside<int> unheld;
    std::atomic<bool> ran{false};
    unheld.Start([&] {
        ran.store(true);
        return 42;
    });
    EXPECT_TRUE(Platform::Soon([&] { return ran.load(); }));
}

}  // namespace
