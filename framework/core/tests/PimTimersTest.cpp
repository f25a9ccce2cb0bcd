/*
 * Tests three small helpers: timers that are polled by number, a wait cursor that follows nested
 * scopes, and interpolation between colours. The timers read the platform clock, so a fake clock
 * installed for the scope of each test moves time in exact steps without waiting. The wait cursor
 * is likewise checked through a fake that counts how often it is shown and hidden.
 */
#include "framework/script/PimColor.h"
#include "framework/core/PimTimers.h"
#include "framework/core/PimWaitCursor.h"

#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeWaitCursor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PimTimersTest, AbsentTimersCountAsElapsed) {
    Platform::CFakeClock clock(500);
    Platform::CClockScope scope(clock);
    CPimTimers timers;
    EXPECT_TRUE(timers.IsElapsed(0));
    EXPECT_EQ(timers.GetElapsed(0), 0u);
    // The clock never moves in this test, so the 200 cannot have run out; the timer counts as
    // elapsed below only because Stop removed it.
    timers.Start(0, 200);
    timers.Stop(0);
    EXPECT_TRUE(timers.IsElapsed(0));
}

TEST(PimTimersTest, ElapseAfterTheirIntervalAlsoAcrossTheWrap) {
    // The second start crosses into values with the top bit set, the third passes the 32-bit
    // limit. From 0xFFFFFFF0, 0x20 later the clock reads 0x10, and the unsigned difference is
    // still 0x20.
    const std::uint32_t starts[] = {0u, 0x7FFFFFF0u, 0xFFFFFFF0u};
    for (std::uint32_t start : starts) {
        SCOPED_TRACE(start);
        Platform::CFakeClock clock(start);
        Platform::CClockScope scope(clock);
        CPimTimers timers;
        timers.Start(1, 0x20);
        clock.Advance(0x1F);
        EXPECT_FALSE(timers.IsElapsed(1));
        EXPECT_EQ(timers.GetElapsed(1), 0x1Fu);
        clock.Advance(1);
        // A timer has elapsed as soon as its interval is reached, not only once it is exceeded.
        EXPECT_TRUE(timers.IsElapsed(1));
    }
}

TEST(PimTimersTest, RestartOfOneOrOfEveryTimer) {
    Platform::CFakeClock clock(100);
    Platform::CClockScope scope(clock);
    CPimTimers timers;
    timers.Start(0, 50);
    timers.Start(7, 50);
    clock.Advance(60);
    // A restart keeps the interval of 50 and counts from the current time, 160, while timer 7
    // still counts from 100.
    timers.Restart(0);
    EXPECT_FALSE(timers.IsElapsed(0));
    EXPECT_TRUE(timers.IsElapsed(7));
    // -1 stands for all existing timers.
    timers.Restart(-1);
    EXPECT_FALSE(timers.IsElapsed(7));
    EXPECT_EQ(timers.GetElapsed(7), 0u);
    timers.Restart(3);  // absent: stays absent
    EXPECT_FALSE(timers.Contains(3));
}

TEST(PimWaitCursorTest, NestedScopesShowTheCursorOnce) {
    Platform::CFakeWaitCursor cursor;
    Platform::CWaitCursorScope scope(cursor);
    {
        CPimWaitCursor outer;
        EXPECT_TRUE(cursor.shown);
        {
            CPimWaitCursor inner(1000);
            EXPECT_EQ(CPimWaitCursor::GetNestingCount(), 2);
        }
        // The inner scope has ended, but the cursor stays until the count returns to 0.
        EXPECT_TRUE(cursor.shown);
        EXPECT_EQ(cursor.ends, 0);
    }
    EXPECT_FALSE(cursor.shown);
    EXPECT_EQ(cursor.begins, 1);
    EXPECT_EQ(cursor.ends, 1);
    EXPECT_EQ(CPimWaitCursor::GetNestingCount(), 0);
}

}  // namespace

namespace {

TEST(PimColorTest, InterpolatesEachComponentAndTruncates) {
    const CPimColor black{0, 0, 0};
    const CPimColor white{65280, 65280, 65280};
    const CPimColor odd{3, 65535, 100};
    EXPECT_EQ(black.Interpolate(white, 0.0), black);
    EXPECT_EQ(black.Interpolate(white, 1.0), white);
    // 65280 * 0.5 = 32640 in each component.
    EXPECT_EQ(black.Interpolate(white, 0.5), (CPimColor{32640, 32640, 32640}));
    EXPECT_EQ(black.Interpolate(odd, 0.5), (CPimColor{1, 32767, 50}));  // 1.5 and 32767.5 truncate
    // Factors outside 0..1 never wrap a component.
    EXPECT_EQ(black.Interpolate(white, 2.0), white);
    EXPECT_EQ(black.Interpolate(white, -1.0), black);
    // NaN compares false with every number, so simple range checks would let it through. It must
    // act like factor 0 and return the starting colour.
    EXPECT_EQ(white.Interpolate(black, std::nan("")), white);
}

}  // namespace
