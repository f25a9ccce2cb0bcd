/*
 * Checks that an iterator moved by Next and Prev shows the same frame, direction and sign as the
 * direct mapping of its position. Some tests compare the steps with written-out frame lists,
 * others with a second iterator built at the position reached, using Observe and Expected. That
 * reference goes through the iterator's own mapping, so the written-out lists are what pin the
 * mapping itself down. The mirror tests follow a position that is first reflected at a mirror
 * frame and then handed to the loop mapping. Each test builds its own iterators, so the tests need
 * no particular order.
 */
#include "sound/waves/LoopFrameIterator.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using SL::CLoopFrameIterator;
using SL::CLoopMode;
using SL::CMirrorFrameIterator;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The four forward modes come first, then their reverse counterparts. The table takes only
// addresses, so it does not need the mode objects to be initialised before it. A new mode has to
// be added here, or the tests that run over the table will not cover it.
const CLoopMode* const kAllModes[] = {
    &CLoopMode::ONE_SHOT, &CLoopMode::FWD, &CLoopMode::ALT_PLUS_PLUS, &CLoopMode::ALT_PLUS_MINUS,
    &CLoopMode::ONE_SHOT_REVERSE, &CLoopMode::FWD_REVERSE, &CLoopMode::ALT_PLUS_PLUS_REVERSE,
    &CLoopMode::ALT_PLUS_MINUS_REVERSE,
};

// Observe and the expected values fill this by position, so the order frame, direction, sign must
// stay the same in all of them.
struct Step
{
    std::int32_t frame, direction, sign;
    bool operator==(const Step&) const = default;
};

// GoogleTest finds this operator by argument lookup and prints a readable triple when a comparison
// of two steps fails.
std::ostream& operator<<(std::ostream& out, const Step& s)
{
    return out << "{" << s.frame << ", " << s.direction << ", " << s.sign << "}";
}

Step Observe(const CLoopFrameIterator& it)
{
    return {it.GetFrame(), it.GetDirection(), it.GetSign()};
}

// What the iterator should show at a position: a new iterator built there
// (the constructor maps its start position).
Step Expected(const CLoopMode& mode, std::int32_t ls, std::int32_t le, std::int32_t side, std::int32_t position)
{
    return Observe(CLoopFrameIterator(position, mode, ls, le, side));
}

// The iterator is taken by value, so the caller's one does not move. The first entry is the frame
// before any step, which means count frames need count - 1 calls of Next.
std::vector<std::int32_t> FramesByNext(CLoopFrameIterator it, int count)
{
    std::vector<std::int32_t> frames{it.GetFrame()};
    for (int i = 1; i < count; ++i) {
        it.Next();
        frames.push_back(it.GetFrame());
    }
    return frames;
}

TEST(LoopFrameIteratorTest, FrameSequencesPerMode)
{
    struct Case
    {
        const char* what;
        const CLoopMode& mode;
        // The side tells from where the loop is entered. With 1 the positions before the loop play
        // straight and those after it are folded in, with -1 it is the other way round, and with 0
        // both sides are folded.
        std::int32_t start, ls, le, side;
        std::vector<std::int32_t> frames;
    };
    // In a FWD loop 5..9 the frame after 9 is 6, so the repeat has 9 - 5 = 4 frames and position
    // 23 gives 6 + (23 - 6) % 4 = 7. An alternating loop plays each turning frame once and repeats
    // after 2 * 4 = 8 positions, so 23 gives 5 + (23 - 5) % 8 = 7 as well, on the way up.
    const Case cases[] = {
        {"FWD from before the loop", CLoopMode::FWD, 0, 5, 9, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7}},
        {"ALT++ from before the loop", CLoopMode::ALT_PLUS_PLUS, 0, 5, 9, 1,
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 6, 7, 8, 9, 8, 7}},
        {"ALT+- from before the loop", CLoopMode::ALT_PLUS_MINUS, 0, 5, 9, 1,
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 6, 7, 8, 9, 8, 7}},
        {"FWD entered from after the loop", CLoopMode::FWD, -2, 5, 9, -1, {6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9, 10, 11}},
        {"FWD entered from both sides", CLoopMode::FWD, 2, 5, 9, 0, {6, 7, 8, 9, 6, 7, 8, 9, 6, 7, 8, 9}},
        {"FWD started past the loop end", CLoopMode::FWD, 23, 5, 9, 1, {7, 8, 9, 6, 7, 8, 9}},
        {"ALT++ started past the loop end", CLoopMode::ALT_PLUS_PLUS, 23, 5, 9, 1, {7, 8, 9, 8, 7, 6, 5, 6}},
        {"ALT++ one-frame loop", CLoopMode::ALT_PLUS_PLUS, 3, 5, 6, 1, {3, 4, 5, 6, 5, 6, 5, 6}},
        {"FWD one-frame loop", CLoopMode::FWD, 3, 5, 6, 1, {3, 4, 5, 6, 6, 6, 6}},
        {"1SHOT ignores the loop", CLoopMode::ONE_SHOT, -3, 5, 9, 1, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"FWDR steps as FWD", CLoopMode::FWD_REVERSE, 0, 5, 9, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7}},
        {"ALT+-R steps as ALT+-", CLoopMode::ALT_PLUS_MINUS_REVERSE, 7, 5, 9, 1, {7, 8, 9, 8, 7, 6, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CLoopFrameIterator it(c.start, c.mode, c.ls, c.le, c.side);
        EXPECT_EQ(FramesByNext(it, static_cast<int>(c.frames.size())), c.frames);
        // The same frames come from mapping each position directly.
        CLoopFrameIterator mapper(0, c.mode, c.ls, c.le, c.side);
        // The mapper was built at position 0 and not at the start of the case, so equal results
        // also show that Map depends on its argument and not on where the iterator stands.
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(mapper.Map(c.start + static_cast<std::int32_t>(i)), c.frames[i]) << "position " << c.start + i;
    }
}

// With side -1 the positions below 6 are moved up by whole repeats of 4 frames: 5 becomes 5 + 4 =
// 9 and 1 becomes 1 + 8 = 9. Position 6 is the first to play straight, so frame 5 never appears.
TEST(LoopFrameIteratorTest, EnteredFromAfterTheLoopMapsEveryPeriodBelowIt)
{
    CLoopFrameIterator it(0, CLoopMode::FWD, 5, 9, -1);
    const std::int32_t positions[] = {2, 3, 4, 5, -2, -1, 0, 1};
    const std::int32_t frames[] = {6, 7, 8, 9, 6, 7, 8, 9};
    for (std::size_t i = 0; i < std::size(positions); ++i)
        EXPECT_EQ(it.Map(positions[i]), frames[i]) << positions[i];
    for (std::int32_t p = 6; p < 40; ++p)
        EXPECT_EQ(it.Map(p), p);
}

// A turning frame still carries the direction in which it was reached. Frame 9 at position 9 has
// direction 1 and frame 5 at position 13 has -1; the change shows one position later.
TEST(LoopFrameIteratorTest, AlternatingDirectionAndSignAroundTheTurns)
{
    // Positions 0..19 over the loop 5..9 entered from before it.
    const std::vector<std::int32_t> direction = {
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1};
    for (const CLoopMode* mode : {&CLoopMode::ALT_PLUS_PLUS, &CLoopMode::ALT_PLUS_MINUS}) {
        SCOPED_TRACE(mode->ToString());
        CLoopFrameIterator it(0, *mode, 5, 9, 1);
        for (std::size_t p = 0; p < direction.size(); ++p) {
            EXPECT_EQ(it.GetDirection(), direction[p]) << "position " << p;
            // The sign is a property of the mode: it equals the direction where the mode says so
            // and otherwise stays 1 on the way down too.
            EXPECT_EQ(it.GetSign(), mode->SignFollowsDirection() ? direction[p] : 1) << "position " << p;
            EXPECT_TRUE(it.IsValid());
            it.Next();
        }
    }
}

// Every mode, entry side and start position: stepping agrees with mapping.
TEST(LoopFrameIteratorTest, NextAndPrevAgreeWithMapEverywhere)
{
    struct Loop
    {
        std::int32_t ls, le;
    };
    // The loop lengths are 4, 1, 7, 2 and 13, with loops below, across, at and above frame 0, so
    // remainders of negative positions are covered as well.
    const Loop loops[] = {{5, 9}, {5, 6}, {-3, 4}, {0, 2}, {-20, -7}};
    for (const CLoopMode* mode : kAllModes) {
        for (const Loop& loop : loops) {
            for (std::int32_t side : {-1, 0, 1}) {
                for (std::int32_t start = -50; start <= 50; ++start) {
                    CLoopFrameIterator forward(start, *mode, loop.ls, loop.le, side);
                    CLoopFrameIterator backward = forward;
                    // Forty steps are more than one full repeat of the longest loop, which is 2 *
                    // 13 = 26 positions when it alternates. Each run therefore passes both turns
                    // in either direction.
                    for (int n = 1; n <= 40; ++n) {
                        forward.Next();
                        backward.Prev();
                        ASSERT_EQ(forward.GetPosition(), start + n);
                        ASSERT_EQ(backward.GetPosition(), start - n);
                        // ASSERT ends the test at the first mismatch, as one wrong mapping would
                        // otherwise be reported from a great many starts.
                        ASSERT_EQ(Observe(forward), Expected(*mode, loop.ls, loop.le, side, start + n))
                            << mode->ToString() << " loop " << loop.ls << ".." << loop.le << " side " << side
                            << " start " << start << " after " << n << " Next";
                        ASSERT_EQ(Observe(backward), Expected(*mode, loop.ls, loop.le, side, start - n))
                            << mode->ToString() << " loop " << loop.ls << ".." << loop.le << " side " << side
                            << " start " << start << " after " << n << " Prev";
                    }
                }
            }
        }
    }
}

// A loop without length repeats nothing: every mode plays straight, in both
// directions, and nothing divides by the zero length.
TEST(LoopFrameIteratorTest, ZeroLengthLoopsStepAsTheIdentity)
{
    for (const CLoopMode* mode : kAllModes) {
        for (std::int32_t side : {-1, 0, 1}) {
            for (std::int32_t start : {-7, 4, 5, 6, 30}) {
                CLoopFrameIterator it(start, *mode, 5, 5, side);
                EXPECT_EQ(it.GetFrame(), start);
                for (int n = 1; n <= 12; ++n) {
                    it.Next();
                    EXPECT_EQ(it.GetFrame(), start + n);
                    EXPECT_EQ(it.GetDirection(), 1);
                    EXPECT_EQ(it.GetSign(), 1);
                }
                // The iterator stands at start + 12 here, so 24 calls of Prev bring it to start -
                // 12. From starts 4, 5 and 6 that crosses the empty loop at 5 backwards.
                for (int n = 11; n >= -12; --n) {
                    it.Prev();
                    EXPECT_EQ(it.GetFrame(), start + n);
                }
                EXPECT_EQ(it.Map(-100), -100);
            }
        }
    }
    // Loop ends given the wrong way round have no length either.
    CLoopFrameIterator reversed(0, CLoopMode::ALT_PLUS_PLUS, 9, 5, 1);
    EXPECT_EQ(FramesByNext(reversed, 12), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(LoopFrameIteratorTest, DefaultIteratorIsAOneShotAtZeroThatSteps)
{
    CLoopFrameIterator it;
    EXPECT_TRUE(it.GetLoopMode() == CLoopMode::ONE_SHOT);
    EXPECT_EQ(Observe(it), (Step{0, 1, 1}));
    it.Next();
    it.Next();
    it.Prev();
    EXPECT_EQ(it.GetPosition(), 1);
    EXPECT_EQ(it.GetFrame(), 1);
    EXPECT_TRUE(it.IsValid());
}

TEST(LoopFrameIteratorTest, CopiesStepOnTheirOwn)
{
    CLoopFrameIterator original(8, CLoopMode::ALT_PLUS_MINUS, 5, 9, 1);
    original.Next();
    original.Next(); // position 10: frame 8, travelling down
    CLoopFrameIterator copy(original);
    EXPECT_EQ(Observe(copy), (Step{8, -1, -1}));
    // The copy goes on from position 10 to 12, which is frame 6 on the way down, while the
    // original must stay at 10.
    copy.Next();
    copy.Next();
    EXPECT_EQ(copy.GetFrame(), 6);
    EXPECT_EQ(original.GetPosition(), 10);
    EXPECT_EQ(original.GetFrame(), 8);

    // The target begins with another mode and other loop ends, so the assignment has to replace
    // those too and not just the position.
    CLoopFrameIterator assigned(0, CLoopMode::FWD, 0, 3, 1);
    assigned = original;
    original.Next();
    assigned.Next();
    assigned.Next();
    EXPECT_EQ(assigned.GetFrame(), 6);
    EXPECT_EQ(original.GetFrame(), 7);
    EXPECT_EQ(assigned.GetLoopStart(), 5);
    EXPECT_EQ(assigned.GetLoopEnd(), 9);
}

TEST(LoopFrameIteratorTest, ExtremePositionsAndLoopEndsStayDefined)
{
    // The play position wraps to the other end of the 32-bit range and the
    // frame follows the mapping there.
    CLoopFrameIterator up(kMax - 1, CLoopMode::FWD, 5, 9, 1);
    up.Next();
    EXPECT_EQ(up.GetPosition(), kMax);
    EXPECT_EQ(up.GetFrame(), up.Map(kMax));
    // Stepping past the largest position has to wrap without signed overflow, which is undefined
    // in C++. With side 1 the smallest position lies before the loop and therefore maps to itself.
    up.Next();
    EXPECT_EQ(up.GetPosition(), kMin);
    EXPECT_EQ(up.GetFrame(), kMin);

    CLoopFrameIterator down(kMin, CLoopMode::ALT_PLUS_MINUS, 5, 9, 0);
    down.Prev();
    EXPECT_EQ(down.GetPosition(), kMax);
    EXPECT_EQ(Observe(down), Expected(CLoopMode::ALT_PLUS_MINUS, 5, 9, 0, kMax));

    // A loop spanning the whole range, entered from after it.
    for (const CLoopMode* mode : {&CLoopMode::FWD, &CLoopMode::ALT_PLUS_PLUS}) {
        // This loop is 4294967294 frames long, and an alternating repeat is twice that, so neither
        // fits into 32 bits. Computing them in the type of the positions would overflow.
        CLoopFrameIterator wide(-3, *mode, -2147483647, kMax, -1);
        for (int n = 0; n < 8; ++n) {
            wide.Next();
            ASSERT_EQ(Observe(wide), Expected(*mode, -2147483647, kMax, -1, wide.GetPosition()));
        }
        // The start lies almost the whole 32-bit range below the loop, and the mapping still has
        // to bring it into the last few frames.
        CLoopFrameIterator top(kMin, *mode, kMax - 3, kMax, -1);
        for (int n = 0; n < 8; ++n) {
            top.Next();
            ASSERT_EQ(Observe(top), Expected(*mode, kMax - 3, kMax, -1, top.GetPosition()));
            ASSERT_GE(top.GetFrame(), kMax - 3);
        }
    }
}

TEST(MirrorFrameIteratorTest, MirrorFunctionsPerMode)
{
    // A looped mirror at 100 sends a position p below it to 199 - p: 98 gives 101 and 99 gives
    // 100. Frame 100 is thus played twice, once on each side.
    CMirrorFrameIterator looped(0, 100, CLoopMode::FWD, 200, 300);
    EXPECT_EQ(looped.Mirror(98), 101);
    // The direction belongs to the most recent call of Mirror, so it has to be read before the
    // next one.
    EXPECT_EQ(looped.GetMirrorDirection(), -1);
    EXPECT_EQ(looped.Mirror(99), 100);
    EXPECT_EQ(looped.Mirror(100), 100);
    EXPECT_EQ(looped.GetMirrorDirection(), 1);

    // A one-shot mirror plays frame 100 only once on each pass through it: 98 already gives 100,
    // and position 99 is a gap with no frame and direction 0.
    CMirrorFrameIterator once(0, 100, CLoopMode::ONE_SHOT, 0, 0);
    EXPECT_EQ(once.Mirror(99), CMirrorFrameIterator::kNoFrame);
    EXPECT_EQ(once.GetMirrorDirection(), 0);
    EXPECT_EQ(once.Mirror(98), 100);
    EXPECT_EQ(once.GetMirrorDirection(), -1);
    EXPECT_EQ(once.Mirror(100), 100);

    // Reverse modes mirror as their forward counterparts.
    CMirrorFrameIterator reverse(0, 100, CLoopMode::ALT_PLUS_PLUS_REVERSE, 200, 300);
    EXPECT_EQ(reverse.Mirror(98), 101);
    CMirrorFrameIterator reverseOnce(0, 100, CLoopMode::ONE_SHOT_REVERSE, 0, 0);
    EXPECT_EQ(reverseOnce.Mirror(99), CMirrorFrameIterator::kNoFrame);

    // Far below the mirror the reflected position saturates instead of
    // overflowing.
    CMirrorFrameIterator high(0, kMax, CLoopMode::FWD, 0, 0);
    // Unlimited, the reflection would be about 2 * kMax, far above the 32-bit range.
    EXPECT_EQ(high.Mirror(-5), kMax);
    CMirrorFrameIterator highOnce(0, kMax, CLoopMode::ONE_SHOT, 0, 0);
    EXPECT_EQ(highOnce.Mirror(-5), kMax);
}

TEST(MirrorFrameIteratorTest, StepsFeedTheMirroredPositionToTheLoop)
{
    // Positions 6..9 play frames 13 down to 10, mirrored at 10; from 10 on
    // the loop 12..14 runs forward.
    CMirrorFrameIterator it(6, 10, CLoopMode::FWD, 12, 14);
    std::vector<std::int32_t> frames{it.GetFrame()};
    for (int i = 0; i < 10; ++i) {
        it.Next();
        frames.push_back(it.GetFrame());
    }
    // Position 6 is reflected to 19 - 6 = 13 and reaches the loop as such. Position 15 is the
    // first past the loop end and gives 13, since the loop 12..14 repeats the two frames 13 and
    // 14.
    EXPECT_EQ(frames, (std::vector<std::int32_t>{13, 12, 11, 10, 10, 11, 12, 13, 14, 13, 14}));
    EXPECT_TRUE(it.IsValid());
    it.Prev();
    EXPECT_EQ(it.GetPosition(), 15);

    CMirrorFrameIterator copy(it);
    // SetPosition must bring the frame and the mirror direction up to date at once, without a
    // step, and must leave the iterator it was copied from alone.
    copy.SetPosition(9);
    EXPECT_EQ(copy.GetFrame(), 10);
    EXPECT_EQ(copy.GetMirrorDirection(), -1);
    EXPECT_EQ(it.GetPosition(), 15);
    CMirrorFrameIterator assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetFrame(), 10);

    // Past the largest position the next one is the smallest, and back.
    CMirrorFrameIterator top(kMax, 0, CLoopMode::ONE_SHOT, 0, 0);
    top.Next();
    EXPECT_EQ(top.GetPosition(), kMin);
    top.Prev();
    EXPECT_EQ(top.GetPosition(), kMax);
}

} // namespace
