#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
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
