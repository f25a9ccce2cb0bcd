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
