/*
 * Checks that tick arithmetic on a 32-bit counter holds across its wrap, that a scoped fake takes
 * the place of the clock GetClock returns, and that the generated version constants have their
 * expected text.
 */
#include "platform/Clock.h"
#include "platform/fakes/FakeClock.h"

#include <ZteVersion.h>
#include <gtest/gtest.h>

#include <string_view>

namespace {

using Platform::TickReached;

struct TickCase {
    std::uint32_t now;
    std::uint32_t due;
    bool reached;
};

TEST(Clock, TickComparisonSurvivesWrap) {
    // A plain comparison of the values would fail the last row: 0x20 is below 0xFFFFFFF0, yet
    // modulo 2^32 now is 0x30 ticks past due.
    const TickCase cases[] = {
        {100, 100, true},
        {99, 100, false},
        {0x7FFFFFF0u, 0x80000010u, false},
        {0x80000010u, 0x80000010u, true},
        {0xFFFFFFF0u, 0x00000010u, false},   // due lies just past the wrap
        {0x00000010u, 0x00000010u, true},
        {0x00000020u, 0xFFFFFFF0u, true},    // now has wrapped past due
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TickReached(c.now, c.due), c.reached) << c.now << " vs " << c.due;
    }
}

TEST(Clock, InstalledFakeReplacesSystemClockForTheScope) {
    // Starts two ticks below the wrap and steps by one per reading, so the third reading is 0.
    Platform::CFakeClock fake(0xFFFFFFFEu, 1);
    {
        Platform::CClockScope scope(fake);
        EXPECT_EQ(Platform::GetClock().GetTickCount(), 0xFFFFFFFEu);
        EXPECT_EQ(Platform::GetClock().GetTickCount(), 0xFFFFFFFFu);
        EXPECT_EQ(Platform::GetClock().GetTickCount(), 0u);
    }
    EXPECT_NE(&Platform::GetClock(), &fake);
}

TEST(Clock, SystemClockDoesNotRunBackwards) {
    Platform::CSystemClock clock;
    const auto a = clock.GetTickCount();
    const auto b = clock.GetTickCount();
    // A signed difference, since b may have wrapped below a.
    EXPECT_GE(Platform::TickDifference(b, a), 0);
}

TEST(Version, GeneratedConstantsNameTheApplication) {
    EXPECT_EQ(std::string_view(ZteVersion::kApplicationTitle), "ZT-315MX Rhythm Editor");
    EXPECT_EQ(std::string_view(ZteVersion::kCompanyKey), "Quorix");
}

}  // namespace
