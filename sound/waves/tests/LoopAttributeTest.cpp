/*
 * Checks the table of loop modes and the loop record that holds one. Modes are built from an id or
 * a name and must agree with the named constants, and ids outside the table throw. For the record,
 * IsValid states the rules on positions and points, and Normalize has to bring broken values back
 * within them without touching the current frame, mode or parameter. Equality is exact over the
 * fields, NaN included.
 */
#include "sound/waves/LoopAttribute.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

using SL::ALoop;
using SL::CLoopMode;

TEST(LoopModeTest, TableIdsNamesAndBits)
{
    struct Row
    {
        int id;
        const char* name;
        const CLoopMode& constant;
        bool repeats, alternates, sign, reverse;
        // Id of the same mode without its reverse bit, so 11 gives 3 and 8 gives 0; a forward mode
        // gives itself.
        int forward;
    };
    // The ids are sums of bits: 1 repeats, 2 alternates, 4 lets the sign follow the direction, 8
    // is reverse. So 11 is 8 + 2 + 1, an alternating loop run in reverse.
    const Row rows[] = {
        {0, "1SHOT", CLoopMode::ONE_SHOT, false, false, false, false, 0},
        {1, "FWD", CLoopMode::FWD, true, false, false, false, 1},
        {3, "ALT++", CLoopMode::ALT_PLUS_PLUS, true, true, false, false, 3},
        {7, "ALT+-", CLoopMode::ALT_PLUS_MINUS, true, true, true, false, 7},
        {8, "1SHOTR", CLoopMode::ONE_SHOT_REVERSE, false, false, false, true, 0},
        {9, "FWDR", CLoopMode::FWD_REVERSE, true, false, false, true, 1},
        {11, "ALT++R", CLoopMode::ALT_PLUS_PLUS_REVERSE, true, true, false, true, 3},
        {15, "ALT+-R", CLoopMode::ALT_PLUS_MINUS_REVERSE, true, true, true, true, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CLoopMode byName{std::string(row.name)};
        const CLoopMode byId{row.id};
        EXPECT_EQ(byName.GetValue(), row.id);
        EXPECT_EQ(byId.ToString(), row.name);
        EXPECT_TRUE(byId == row.constant);
        EXPECT_EQ(byId.Repeats(), row.repeats);
        EXPECT_EQ(byId.Alternates(), row.alternates);
        EXPECT_EQ(byId.SignFollowsDirection(), row.sign);
        EXPECT_EQ(byId.IsReverse(), row.reverse);
        EXPECT_EQ(byId.GetForward().GetValue(), row.forward);
    }
    EXPECT_EQ(CLoopMode().GetValue(), 0);
}

TEST(LoopModeTest, IdsAndNamesOutsideTheTableThrowWithTheTableRange)
{
    // A range check alone is not enough. Between 0 and 15 the gaps are ids that alternate without
    // repeating, such as 2, or that have the sign bit without both lower bits, such as 5, and the
    // same with 8 added.
    for (int id : {-1, 2, 4, 5, 6, 10, 12, 13, 14, 16}) {
        try {
            CLoopMode mode(id);
            ADD_FAILURE() << "id " << id << " was accepted";
        } catch (const CLoopMode::CError& error) {
            // The error carries the range of the whole table even for an id inside it, such as 2,
            // so the range does not by itself explain the refusal.
            EXPECT_EQ(error.GetMinimum(), 0);
            EXPECT_EQ(error.GetMaximum(), 15);
        }
    }
    // Names are compared with case, so "fwd" does not match "FWD".
    EXPECT_THROW(CLoopMode(std::string("fwd")), CLoopMode::CError);
    EXPECT_THROW(CLoopMode(std::string("")), CLoopMode::CError);
}

TEST(LoopAttributeTest, DefaultRecordIsAValidOneShotAtZero)
{
    const ALoop loop;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loop.GetValue(i), 0.0);
    EXPECT_EQ(loop.PointA, (GT::CPointT<double>{0.0, 0.5}));
    EXPECT_EQ(loop.PointB, (GT::CPointT<double>{0.0, 0.5}));
    EXPECT_TRUE(loop.LoopMode == CLoopMode::ONE_SHOT);
    EXPECT_EQ(loop.LoopParameter, 0.0);
    EXPECT_TRUE(loop.IsValid());
}

TEST(LoopAttributeTest, ValuesByIndexIgnoreIndicesOutsideTheFivePositions)
{
    ALoop loop;
    // Different values per index make a swapped mapping show up in the checks below.
    for (int i = 0; i < 5; ++i)
        loop.SetValue(i, 10.0 + i);
    EXPECT_EQ(loop.StartFrame, 10.0);
    EXPECT_EQ(loop.JumpFrame, 11.0);
    EXPECT_EQ(loop.LoopStartFrame, 12.0);
    EXPECT_EQ(loop.LoopEndFrame, 13.0);
    EXPECT_EQ(loop.CurrentFrame, 14.0);
    const ALoop before = loop;
    loop.SetValue(-1, 99.0);
    loop.SetValue(5, 99.0);
    EXPECT_TRUE(loop == before);
    EXPECT_EQ(loop.GetValue(5), 0.0);
    EXPECT_EQ(loop.GetValue(-1), 0.0);
}

TEST(LoopAttributeTest, ValidityRules)
{
    const double nan = std::nan("");
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, which is why NaN comes in
        // as an argument instead of being captured.
        void (*change)(ALoop&, double);
        bool valid;
    };
    // Positions must satisfy start <= jump <= loop start <= loop end, with equality allowed. Point
    // lengths (x) must not be negative, and their sum must fit the loop: 4 + 6 fills a loop of 10,
    // 5 + 6 is too long. Factors (y) must not be negative either. NaN in a checked field makes the
    // record invalid.
    const Case cases[] = {
        {"ordered positions", [](ALoop& l, double) { l.StartFrame = 1, l.JumpFrame = 2, l.LoopStartFrame = 3, l.LoopEndFrame = 9; }, true},
        {"start after jump", [](ALoop& l, double) { l.StartFrame = 3, l.JumpFrame = 2, l.LoopStartFrame = 3, l.LoopEndFrame = 9; }, false},
        {"jump after loop start", [](ALoop& l, double) { l.JumpFrame = 4, l.LoopStartFrame = 3, l.LoopEndFrame = 9; }, false},
        {"loop ends reversed", [](ALoop& l, double) { l.LoopStartFrame = 9, l.LoopEndFrame = 3; }, false},
        {"points fill the loop", [](ALoop& l, double) { l.LoopEndFrame = 10, l.PointA.x = 4, l.PointB.x = 6; }, true},
        {"points longer than the loop", [](ALoop& l, double) { l.LoopEndFrame = 10, l.PointA.x = 5, l.PointB.x = 6; }, false},
        {"negative point length", [](ALoop& l, double) { l.LoopEndFrame = 10, l.PointA.x = -1; }, false},
        {"negative factor", [](ALoop& l, double) { l.PointB.y = -0.1; }, false},
        {"zero-length loop", [](ALoop& l, double) { l.StartFrame = l.JumpFrame = l.LoopStartFrame = l.LoopEndFrame = 7; }, true},
        {"NaN start", [](ALoop& l, double n) { l.StartFrame = n; }, false},
        {"NaN loop end", [](ALoop& l, double n) { l.LoopEndFrame = n; }, false},
        {"NaN factor", [](ALoop& l, double n) { l.PointA.y = n; }, false},
        {"free values take no part", [](ALoop& l, double n) { l.CurrentFrame = n, l.LoopParameter = n, l.LoopMode = CLoopMode::ALT_PLUS_MINUS; }, true},
    };
    for (const Case& c : cases) {
        // A fresh default record is valid, so a false result comes from the fields the case
        // changes.
        ALoop loop;
        c.change(loop, nan);
        EXPECT_EQ(loop.IsValid(), c.valid) << c.what;
    }
}

TEST(LoopAttributeTest, NormalizeRepairsOrderAndPoints)
{
    struct Case
    {
        const char* what;
        double start, jump, loopStart, loopEnd, ax, bx, ay, by;
        // Expected values after Normalize, in the same order as the inputs above.
        double wStart, wJump, wLoopStart, wLoopEnd, wAx, wBx, wAy, wBy;
    };
    // In the first case the loop ends 100 and 50 are exchanged before start is limited, so start
    // 80 drops to 50 and jump 10 rises to 50. Point B is fitted first and A takes what is left:
    // with a loop of 50 and lengths 30 and 40, B keeps 40 and A shrinks to 10. Negative lengths
    // and factors become 0, but a negative start stays, and factors above 1 are kept.
    const Case cases[] = {
        {"reversed loop pulls start and jump", 80, 10, 100, 50, 0, 0, 0.5, 0.5, 50, 50, 50, 100, 0, 0, 0.5, 0.5},
        {"point B first", 0, 0, 0, 50, 10, 200, 0.5, 0.5, 0, 0, 0, 50, 0, 50, 0.5, 0.5},
        {"point A gets the rest", 0, 0, 0, 50, 30, 40, 0.5, 0.5, 0, 0, 0, 50, 10, 40, 0.5, 0.5},
        {"only the upper side of start is bound", -3, -10, 0, 5, -2, -1, -1, -0.5, -3, -3, 0, 5, 0, 0, 0, 0},
        {"jump above loop start", 0, 30, 20, 40, 0, 0, 1, 2, 0, 20, 20, 40, 0, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ALoop loop;
        loop.StartFrame = c.start;
        loop.JumpFrame = c.jump;
        loop.LoopStartFrame = c.loopStart;
        loop.LoopEndFrame = c.loopEnd;
        loop.PointA = {c.ax, c.ay};
        loop.PointB = {c.bx, c.by};
        // Odd values for the fields Normalize must leave alone, so that a reset or a clamp would
        // be noticed.
        loop.CurrentFrame = 1234.5;
        loop.LoopMode = CLoopMode::FWD;
        loop.LoopParameter = -7;
        loop.Normalize();
        EXPECT_EQ(loop.StartFrame, c.wStart);
        EXPECT_EQ(loop.JumpFrame, c.wJump);
        EXPECT_EQ(loop.LoopStartFrame, c.wLoopStart);
        EXPECT_EQ(loop.LoopEndFrame, c.wLoopEnd);
        EXPECT_EQ(loop.PointA, (GT::CPointT<double>{c.wAx, c.wAy}));
        EXPECT_EQ(loop.PointB, (GT::CPointT<double>{c.wBx, c.wBy}));
        EXPECT_EQ(loop.CurrentFrame, 1234.5);
        EXPECT_TRUE(loop.LoopMode == CLoopMode::FWD);
        EXPECT_EQ(loop.LoopParameter, -7);
        EXPECT_TRUE(loop.IsValid());
    }
}

TEST(LoopAttributeTest, EqualityComparesEveryFieldExactly)
{
    const ALoop base;
    // One change per entry, so a field forgotten by the comparison fails under its own index. The
    // 1e-300 entry rules out a tolerance, and the NaN entry must differ from 0 too.
    void (*changes[])(ALoop&) = {
        [](ALoop& l) { l.StartFrame = -1; },
        [](ALoop& l) { l.JumpFrame = 1; },
        [](ALoop& l) { l.LoopStartFrame = 1; },
        [](ALoop& l) { l.LoopEndFrame = 1; },
        [](ALoop& l) { l.CurrentFrame = 1; },
        [](ALoop& l) { l.PointA.x = 1; },
        [](ALoop& l) { l.PointA.y = 1; },
        [](ALoop& l) { l.PointB.x = 1; },
        [](ALoop& l) { l.PointB.y = 1; },
        [](ALoop& l) { l.LoopMode = CLoopMode::FWD_REVERSE; },
        [](ALoop& l) { l.LoopParameter = 1e-300; },
        [](ALoop& l) { l.CurrentFrame = std::nan(""); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        ALoop changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed == base) << "change " << i;
    }
    ALoop a;
    ALoop b;
    a.LoopEndFrame = 5;
    // Swapping must move the contents both ways: b takes the changed loop end, and a is left with
    // b's default values.
    b.swap(a);
    EXPECT_EQ(b.LoopEndFrame, 5);
    EXPECT_TRUE(a == base);
}

} // namespace
