#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

// The counter is only worth something if it sees the program's allocations:
// a counter that saw nothing would make every "allocates nothing" test pass.
TEST(AllocationCounter, SeesBlocksFreesAndSizesOnItsThreadOnly) {
    ZteTest::CAllocationCounter counter;
    {
        std::vector<char> block(5000);
        auto small = std::make_unique<int>(7);
        EXPECT_EQ(*small, 7);
        std::thread other([] { std::vector<char> elsewhere(100000); });
        other.join();
    }
    EXPECT_GE(counter.GetAllocations(), 2u);
    EXPECT_GE(counter.GetFrees(), 2u);
    EXPECT_GE(counter.GetTotal(), 5000u + sizeof(int));
    EXPECT_GE(counter.GetLargest(), 5000u);
    EXPECT_LT(counter.GetLargest(), 100000u);
}

// A test that fails each allocation of an operation in turn relies on exactly
// the one after the count failing: none before it, none after it, none on
// another thread.
TEST(AllocationCounter, FailsTheOneAllocationAfterTheCount) {
    struct Outcome {
        bool firstTwo = false;
        bool failedBeforeTheThird = true;
        bool third = true;
        bool failedAfterTheThird = false;
        bool fourth = false;
        bool otherThread = false;
    } seen;
    {
        ZteTest::CFailingAllocationAfter failing(2);
        {
            auto one = std::make_unique<int>(1);
            auto two = std::make_unique<int>(2);
            seen.firstTwo = one != nullptr && two != nullptr;
        }
        seen.failedBeforeTheThird = failing.HasFailed();
        try {
            auto three = std::make_unique<int>(3);
        } catch (const std::bad_alloc&) {
            seen.third = false;
        }
        seen.failedAfterTheThird = failing.HasFailed();
        seen.fourth = std::make_unique<int>(4) != nullptr;
        std::thread other([&seen] { seen.otherThread = std::make_unique<int>(5) != nullptr; });
        other.join();
    }
    EXPECT_TRUE(seen.firstTwo);
    EXPECT_FALSE(seen.failedBeforeTheThird);
    EXPECT_FALSE(seen.third);
    EXPECT_TRUE(seen.failedAfterTheThird);
    EXPECT_TRUE(seen.fourth);
    EXPECT_TRUE(seen.otherThread);

    // The nothrow form answers null instead.
    bool nothrowFailed = false;
    {
        ZteTest::CFailingAllocationAfter failing(0);
        int* block = new (std::nothrow) int(6);
        nothrowFailed = block == nullptr && failing.HasFailed();
        delete block;
    }
    EXPECT_TRUE(nothrowFailed);
}

// Each allocation of the operation fails once, in order, and the runs end with the
// first one that made them all: a helper that ended sooner would leave allocations
// no test failed.
TEST(AllocationCounter, FailsEachAllocationInTurnUntilARunMakesThemAll) {
    const auto threeBlocks = [] {
        auto one = std::make_unique<int>(1);
        auto two = std::make_unique<int>(2);
        auto three = std::make_unique<int>(3);
        return *one + *two + *three == 6;
    };
    std::vector<std::size_t> failed;
    bool anyAnswer = false;
    bool allThrew = true;
    const ZteTest::SWholeRun whole = ZteTest::FailEachAllocationInTurn(threeBlocks, [&](std::size_t allocation,
                                                                                       bool answer, bool threw) {
        failed.push_back(allocation);
        anyAnswer = anyAnswer || answer;
        allThrew = allThrew && threw;
        return true;
    });
    EXPECT_EQ(failed, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(anyAnswer);
    EXPECT_TRUE(allThrew);
    EXPECT_EQ(whole.allocations, 3u);
    EXPECT_TRUE(whole.answer);

    // A check that stops the runs ends them there.
    failed.clear();
    const ZteTest::SWholeRun stopped = ZteTest::FailEachAllocationInTurn(
        threeBlocks,
        [&](std::size_t allocation, bool, bool) {
            failed.push_back(allocation);
            return false;
        },
        50);
    EXPECT_EQ(failed, std::vector<std::size_t>{0});
    EXPECT_EQ(stopped.allocations, 50u);
    EXPECT_FALSE(stopped.answer);
}
