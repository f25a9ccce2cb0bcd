/*
 * Checks a loop's positions, its derived lengths and index ranges, and how it is copied, compared
 * and assigned. Setters store what they are given, even if it is out of order; Update is the step
 * that brings the values into a valid order, and RoundFrames ends with it. Copying, cloning and
 * Assign carry values over as they are, so an invalid source gives an invalid target. Equals is
 * the measure used for copies, supported by FillDistinct, which gives the fields recognisable
 * values.
 */
#include "sound/waves/Loop.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "sound/waves/tests/CountingDomain.h"

namespace {

using SL::CEntityCollection;
using SL::CLoop;
using SL::CLoopMode;

// Another entity with the same attribute fields, to show that Equals looks at
// the type first.
class COtherEntity : public SL::IEntity
{
public:
    // The caller owns the new object, as with the loop's Clone, which the tests below put into a
    // unique_ptr.
    COtherEntity* Clone() const override { return new COtherEntity(*this); }
    void SetActive(bool) override {}
    bool IsActive() const override { return false; }
    void SetName(const std::string&) override {}
    const std::string& GetName() const override { return m_empty; }
    void SetCaption(const std::string&) override {}
    const std::string& GetCaption() const override { return m_empty; }
    void SetText(const std::string&) override {}
    const std::string& GetText() const override { return m_empty; }
    void Update() override {}
    bool IsValid() const override { return true; }

private:
    // The text getters return references, so they need a string that lives as long as the entity;
    // a temporary would dangle.
    std::string m_empty;
};

// The numbers differ from one another, and so do the texts, so a field that is copied into the
// wrong place shows up. The positions rise from start to loop end, which keeps them in valid
// order.
void FillDistinct(CLoop& loop)
{
    loop.SetActive(true);
    loop.SetName("name");
    loop.SetCaption("caption");
    loop.SetText("text");
    loop.SetStartFrame(1.5);
    loop.SetJumpFrame(2.5);
    loop.SetLoopStartFrame(3.5);
    loop.SetLoopEndFrame(40.25);
    loop.SetCurrentFrame(-9);
    loop.SetPointAX(4);
    loop.SetPointBX(5);
    loop.SetPointAY(0.25);
    loop.SetPointBY(0.75);
    loop.SetLoopMode(CLoopMode::ALT_PLUS_MINUS_REVERSE);
    loop.SetLoopParameter(17);
}

TEST(LoopTest, NewLoopIsAValidOneShotAtZero)
{
    const CLoop loop;
    EXPECT_EQ(loop.GetStartFrame(), 0.0);
    EXPECT_EQ(loop.GetLoopEndFrame(), 0.0);
    EXPECT_EQ(loop.GetLoopLength(), 0.0);
    EXPECT_EQ(loop.GetPointAX(), 0.0);
    EXPECT_EQ(loop.GetPointBY(), 0.5);
    EXPECT_TRUE(loop.GetLoopMode() == CLoopMode::ONE_SHOT);
    EXPECT_FALSE(loop.IsActive());
    EXPECT_TRUE(loop.GetName().empty());
    EXPECT_TRUE(loop.IsValid());
}

TEST(LoopTest, SettersStoreRawValuesAndUpdateRepairsThem)
{
    CLoop loop;
    loop.SetLoopStartFrame(100);
    loop.SetLoopEndFrame(50);
    loop.SetStartFrame(80);
    loop.SetJumpFrame(10);
    loop.SetPointBX(200);
    EXPECT_EQ(loop.GetLoopStartFrame(), 100);
    EXPECT_FALSE(loop.IsValid());
    // Update first has to put the loop ends in order, giving 50..100. Only then does the start of
    // 80 lie past the loop start and come down to 50; against the unordered 100 it would have
    // stayed. The jump frame is raised from 10 to the start, and the point's 200 is cut to the
    // loop length of 50.
    loop.Update();
    EXPECT_EQ(loop.GetLoopStartFrame(), 50);
    EXPECT_EQ(loop.GetLoopEndFrame(), 100);
    EXPECT_EQ(loop.GetStartFrame(), 50);
    EXPECT_EQ(loop.GetJumpFrame(), 50);
    EXPECT_EQ(loop.GetPointBX(), 50);
    EXPECT_TRUE(loop.IsValid());

    // Values can also be reached by index: 3 is the loop end and 4 the current frame. Index 7
    // stands for no value, so what is written there is not kept and reading gives 0.
    loop.SetValue(4, 12.5);
    loop.SetValue(7, 99);
    EXPECT_EQ(loop.GetCurrentFrame(), 12.5);
    EXPECT_EQ(loop.GetValue(3), 100);
    EXPECT_EQ(loop.GetValue(7), 0);
}

TEST(LoopTest, LengthsRangesAndWholeFramePositions)
{
    CLoop loop;
    loop.SetStartFrame(-2.5);
    loop.SetJumpFrame(1.4);
    loop.SetLoopStartFrame(2.5);
    loop.SetLoopEndFrame(10.5);
    loop.SetCurrentFrame(-0.5);
    EXPECT_EQ(loop.GetPlayLength(), 13.0);
    EXPECT_EQ(loop.GetLoopLength(), 8.0);
    EXPECT_EQ(loop.GetLeadLength(), 3.9);
    EXPECT_EQ(loop.GetJumpLength(), 9.1);
    EXPECT_EQ(loop.GetLoopRange(), (SL::CValuePair{2.5, 10.5}));
    EXPECT_EQ(loop.GetLeadRange(), (SL::CValuePair{-2.5, 1.4}));
    EXPECT_EQ(loop.GetPlayRange(), (SL::CValuePair{-2.5, 10.5}));
    EXPECT_EQ(loop.GetJumpRange(), (SL::CValuePair{1.4, 10.5}));

    // Halves round away from zero, so -2.5 becomes -3, 2.5 becomes 3 and -0.5 becomes -1.
    EXPECT_EQ(loop.GetStartIndex(), -3);
    EXPECT_EQ(loop.GetJumpIndex(), 1);
    EXPECT_EQ(loop.GetLoopStartIndex(), 3);
    EXPECT_EQ(loop.GetLoopEndIndex(), 11);
    EXPECT_EQ(loop.GetCurrentIndex(), -1);
    // Frame counts are differences of the rounded indexes and not rounded lengths: the play range
    // counts 11 - (-3) = 14 frames although its length is 13.0.
    EXPECT_EQ(loop.GetPlayFrameCount(), 14);
    EXPECT_EQ(loop.GetLoopFrameCount(), 8);
    EXPECT_EQ(loop.GetLeadFrameCount(), 4);
    EXPECT_EQ(loop.GetJumpFrameCount(), 10);
    EXPECT_EQ(loop.GetPlayIndexRange(), (SL::CLocationRange{-3, 11}));
    EXPECT_EQ(loop.GetLoopIndexRange(), (SL::CLocationRange{3, 11}));
    EXPECT_EQ(loop.GetLeadIndexRange(), (SL::CLocationRange{-3, 1}));
    EXPECT_EQ(loop.GetJumpIndexRange(), (SL::CLocationRange{1, 11}));
}

TEST(LoopTest, FrameCountsOfFarApartPositionsSaturate)
{
    CLoop loop;
    loop.SetStartFrame(-1e12);
    loop.SetLoopEndFrame(1e12);
    // The lower limit is -2147483647 and not the smallest 32-bit number, so the limits are
    // symmetric. Their distance of 4294967294 does not fit the count, which saturates as well, in
    // either direction.
    EXPECT_EQ(loop.GetStartIndex(), -2147483647);
    EXPECT_EQ(loop.GetLoopEndIndex(), 2147483647);
    EXPECT_EQ(loop.GetPlayFrameCount(), 2147483647);
    loop.SetStartFrame(1e12);
    loop.SetLoopEndFrame(-1e12);
    EXPECT_EQ(loop.GetPlayFrameCount(), -2147483647);
    // Converting NaN to an integer is undefined in C++, so the index needs a fixed result for it;
    // it is the upper limit.
    loop.SetLoopEndFrame(std::nan(""));
    EXPECT_EQ(loop.GetLoopEndIndex(), 2147483647);
}

TEST(LoopTest, RoundFramesMovesPositionsToWholeFramesAndUpdates)
{
    CLoop loop;
    loop.SetStartFrame(-2.5);
    loop.SetJumpFrame(-2.4);
    loop.SetLoopStartFrame(2.5);
    loop.SetLoopEndFrame(1e12);
    loop.SetCurrentFrame(7.5);
    loop.SetPointBX(-1);
    loop.RoundFrames();
    EXPECT_EQ(loop.GetStartFrame(), -3);
    EXPECT_EQ(loop.GetJumpFrame(), -2);
    EXPECT_EQ(loop.GetLoopStartFrame(), 3);
    EXPECT_EQ(loop.GetLoopEndFrame(), 2147483647);
    EXPECT_EQ(loop.GetCurrentFrame(), 8);
    EXPECT_EQ(loop.GetPointBX(), 0); // Update ran
    EXPECT_TRUE(loop.IsValid());
}

TEST(LoopTest, CopiesAndClonesShareNothing)
{
    CLoop source;
    FillDistinct(source);
    std::unique_ptr<SL::ILoop> clone(source.Clone());
    CLoop copy(source);
    CLoop assigned;
    assigned = source;
    // The casts give the three pointers one common type, without which the braced list could not
    // be deduced.
    for (const SL::ILoop* loop : {static_cast<const SL::ILoop*>(clone.get()), static_cast<const SL::ILoop*>(&copy),
             static_cast<const SL::ILoop*>(&assigned)})
        EXPECT_TRUE(loop->Equals(source));

    // Each of the three objects gets a change in a different field, so shared storage would show
    // either in the source or in a comparison that still succeeds.
    clone->SetLoopEndFrame(99);
    clone->SetName("other");
    copy.SetPointAY(3);
    assigned.SetLoopMode(CLoopMode::FWD);
    EXPECT_EQ(source.GetLoopEndFrame(), 40.25);
    EXPECT_EQ(source.GetName(), "name");
    EXPECT_EQ(source.GetPointAY(), 0.25);
    EXPECT_TRUE(source.GetLoopMode() == CLoopMode::ALT_PLUS_MINUS_REVERSE);
    EXPECT_FALSE(clone->Equals(source));
    EXPECT_FALSE(copy.Equals(source));
    EXPECT_FALSE(assigned.Equals(source));
}

TEST(LoopTest, EqualsNeedsALoopWithEqualAttributesAndValues)
{
    const CLoop plain;
    EXPECT_FALSE(plain.Equals(COtherEntity()));
    EXPECT_FALSE(plain.Equals(SL::CObject()));
    CLoop named;
    named.SetCaption("x");
    EXPECT_FALSE(plain.Equals(named));
    CLoop moved;
    moved.SetLoopParameter(1);
    EXPECT_FALSE(plain.Equals(moved));
    EXPECT_TRUE(plain.Equals(CLoop()));
}

TEST(LoopTest, DomainIsToldOnConstructionAndUpdateButNotOnCopy)
{
    // The scope has to exist before the loop is made, because the constructor already reports an
    // update to the domain.
    SL::Testing::CCountingDomainScope domain;
    CLoop loop;
    EXPECT_EQ(domain->loop.updates, 1);
    CLoop copy(loop);
    std::unique_ptr<SL::ILoop> clone(loop.Clone());
    EXPECT_EQ(domain->loop.updates, 1);
    loop.Update();
    EXPECT_EQ(domain->loop.updates, 2);
    // The loop's own values are still fine here, so the false result comes from the domain: both
    // have to agree for a loop to be valid.
    domain->loop.valid = false;
    EXPECT_FALSE(loop.IsValid());
    EXPECT_GE(domain->loop.checks, 1);
}

// Builds a selection with a single entry. An index of -1 stands for any index.
CEntityCollection<> Selection(std::int32_t type, std::int32_t index, std::int32_t flags)
{
    CEntityCollection<> selection;
    selection.Append({type, index, flags});
    return selection;
}

TEST(LoopTest, AssignCopiesEverythingForAnyLoopIdOfIndexZeroOrAny)
{
    using SL::EntityType;
    struct Case
    {
        const char* what;
        CEntityCollection<> selection;
        bool copies;
    };
    CEntityCollection<> underWave;
    underWave.AddWave(0).AppendLoop();
    // An entry selects the loop only if it names a loop at the top level with index 0 or -1. The
    // flags do not narrow the copy: even with the name flag alone everything is taken over.
    const Case cases[] = {
        {"empty selection", CEntityCollection<>(), true},
        {"the loop", Selection(EntityType::Loop, 0, 0), true},
        {"any loop", Selection(EntityType::Loop, -1, 0), true},
        {"jump frame flag only", Selection(EntityType::Loop, 0, SL::LoopChangeFlag::JumpFrame), true},
        {"name flag only", Selection(EntityType::Loop, -1, SL::EntityChangeFlag::Name), true},
        {"another loop index", Selection(EntityType::Loop, 3, 0), false},
        {"a channel", Selection(EntityType::Channel, 0, 0), false},
        {"a wave", Selection(EntityType::Wave, -1, 0), false},
        {"a loop under a wave", underWave, false},
    };
    CLoop source;
    FillDistinct(source);
    for (const Case& c : cases) {
        CLoop target;
        target.Assign(source, c.selection);
        EXPECT_EQ(target.Equals(source), c.copies) << c.what;
        // A refused assignment must leave the target as new; being unequal to the source would
        // also be true after a partial copy.
        if (!c.copies) {
            EXPECT_TRUE(target.Equals(CLoop())) << c.what;
        }
    }
}

TEST(LoopTest, AssignDoesNotNormalise)
{
    CLoop source;
    source.SetLoopStartFrame(9);
    source.SetLoopEndFrame(2);
    CLoop target;
    target.Assign(source, CEntityCollection<>());
    EXPECT_EQ(target.GetLoopStartFrame(), 9);
    EXPECT_FALSE(target.IsValid());
}

TEST(LoopTest, ChangeFlagTexts)
{
    // 0x160 is 0x100 + 0x40 + 0x20. The texts have a fixed order that is not the order of the
    // bits, as the loop frame's 0x40 comes before the text for 0x20. Bits without a text, such as
    // 0x10, add nothing.
    EXPECT_EQ(SL::LoopChangeFlagsToString(0x160), "(LoopFrame)(JumpFrame)(CurrentFrame)");
    EXPECT_EQ(SL::LoopChangeFlagsToString(0x1 | 0x8 | 0x40), "(Activity)(Text)(LoopFrame)");
    EXPECT_EQ(SL::LoopChangeFlagsToString(0x10 | 0x80 | 0x200), "");
    EXPECT_EQ(SL::LoopChangeFlagsToString(0), "");
}

} // namespace
