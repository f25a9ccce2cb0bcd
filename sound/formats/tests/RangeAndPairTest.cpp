/*
 * Checks the small value types for ranges and pairs: intersecting, clearing and comparing them.
 * Location ranges hold whole frames, while the other two types hold doubles, so their tests look
 * at signed zero and NaN.
 */
#include "sound/formats/LocationRange.h"
#include "sound/formats/SelectionRange.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using SL::CLocationRange;

TEST(IntersectRange, OverlapTouchingAndDisjointRanges)
{
    // The result runs from the larger start to the smaller end: 0..10 with 5..20 gives 5..10.
    // Ranges with a gap between them give 0..0. The inverted 5..3 keeps its form, since the larger
    // start is 5 and the smaller end is 3. In the last row the length of the first range does not
    // fit in 32 bits.
    const struct { CLocationRange a, b, want; } cases[] = {
        {{0, 10}, {5, 20}, {5, 10}},
        {{5, 20}, {0, 10}, {5, 10}},
        {{0, 10}, {2, 4}, {2, 4}},
        {{0, 10}, {10, 20}, {10, 10}},   // touching: empty at the shared frame
        {{10, 20}, {0, 10}, {10, 10}},
        {{0, 10}, {11, 20}, {0, 0}},
        {{20, 30}, {0, 10}, {0, 0}},
        {{-5, 5}, {-10, 0}, {-5, 0}},
        {{0, 0}, {0, 10}, {0, 0}},
        {{5, 3}, {0, 10}, {5, 3}},       // not repaired
        {{INT32_MIN, INT32_MAX}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX - 1, INT32_MAX}},
    };
    for (const auto& c : cases) {
        const CLocationRange got = SL::IntersectRange(c.a, c.b);
        EXPECT_EQ(got, c.want) << "(" << c.a.start << "," << c.a.end << ") with (" << c.b.start << ","
                               << c.b.end << ") gave (" << got.start << "," << got.end << ")";
    }
}

TEST(LocationRange, EqualityAndClearing)
{
    CLocationRange range{3, 8};
    EXPECT_EQ(range, (CLocationRange{3, 8}));
    EXPECT_NE(range, (CLocationRange{3, 9}));
    EXPECT_NE(range, (CLocationRange{2, 8}));
    SL::ClearLocationRange(range);
    EXPECT_EQ(range, CLocationRange{});
    EXPECT_EQ(range, (CLocationRange{0, 0}));
}

TEST(SelectionRange, ExactComparisonWithTheSameObjectAlwaysEqual)
{
    const SL::CSelectionRange range{1.5, 4.0};
    const SL::CSelectionRange copy = range;
    EXPECT_TRUE(range == copy);
    EXPECT_FALSE(range == (SL::CSelectionRange{1.5, 4.5}));
    EXPECT_FALSE(range == (SL::CSelectionRange{2.0, 4.0}));
    // 0.0 and -0.0 differ in their bits but compare equal as numbers.
    EXPECT_TRUE((SL::CSelectionRange{0.0, 1.0}) == (SL::CSelectionRange{-0.0, 1.0}));

    const SL::CSelectionRange withNaN{std::nan(""), 1.0};
    const SL::CSelectionRange nanCopy = withNaN;
    // An object equals itself without a look at its values. A copy is compared value by value, and
    // there NaN makes it unequal.
    EXPECT_TRUE(withNaN == withNaN);
    EXPECT_FALSE(withNaN == nanCopy);
}

TEST(ValuePair, ExactComparisonEvenWithItself)
{
    EXPECT_TRUE(SL::CValuePair(0.0, 0.5) == SL::CValuePair(0.0, 0.5));
    EXPECT_FALSE(SL::CValuePair(0.0, 0.5) == SL::CValuePair(0.0, 0.25));
    const SL::CValuePair withNaN(0.0, std::nan(""));
    // This type has no such shortcut for the same object, so a pair holding NaN is unequal even to
    // itself.
    EXPECT_FALSE(withNaN == withNaN);
}

} // namespace
