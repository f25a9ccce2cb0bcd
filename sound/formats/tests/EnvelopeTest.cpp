/*
 * Checks an envelope, a set of points ordered by x together with attributes such as name, caption,
 * curve type and wave format. The marks that say which points are selected are stored in the
 * points, and CEnvelopePointSelection reads and changes them there. Because of that, marks travel
 * with clones but are ignored by Equals, and Assign carries them over only when the selection asks
 * for them. The tests pin down which of these parts each operation takes and what happens to
 * out-of-range, reversed and NaN input.
 */
#include "sound/formats/Envelope.h"

#include "sound/formats/Domain.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace {

using SL::CEnvelope;
using SL::CEnvelopePoint;
using Curve = SL::IEnvelope::CCurveType;

// Positions come in iteration order, so comparing the result checks the sorting as well as the
// content.
std::vector<double> Xs(const CEnvelope& envelope)
{
    std::vector<double> xs;
    for (const CEnvelopePoint& point : envelope)
        xs.push_back(point.x);
    return xs;
}

// The wave format is set to something other than the default NONE, so that a copied format can be
// told from an untouched one. A point given without a third value is unmarked.
CEnvelope WithPoints(std::initializer_list<CEnvelopePoint> points)
{
    CEnvelope envelope(SL::CWaveFormat::AMPLITUDE_ENVELOPE);
    envelope.InsertRange(points.begin(), points.end());
    return envelope;
}

// Holds a single envelope node. The flags choose parts of the envelope, and 0 chooses the whole
// node, marks included.
SL::CEntityCollection<> EnvelopeSelection(std::int32_t flags)
{
    SL::CEntityCollection<> selection;
    selection.AppendEnvelope().SetAllFlags(flags);
    return selection;
}

TEST(Envelope, InsertKeepsPointsSortedAndUniqueByX)
{
    CEnvelope envelope;
    EXPECT_TRUE(envelope.Insert({10, 1}).second);
    EXPECT_TRUE(envelope.Insert({5, 2}).second);
    EXPECT_TRUE(envelope.Insert({20, 3}).second);
    // As with std::set, a refused insert returns the element already there, so y stays 1 and does
    // not become 99.
    const auto again = envelope.Insert({10, 99});
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->y, 1.0); // the existing point, unchanged
    EXPECT_EQ(Xs(envelope), (std::vector<double>{5, 10, 20}));

    // A NaN position has no place in the order and would block every later
    // insertion: it is refused.
    const auto nan = envelope.Insert({std::numeric_limits<double>::quiet_NaN(), 0});
    EXPECT_FALSE(nan.second);
    // There is no existing point to return here, so the iterator is end() and must not be
    // dereferenced.
    EXPECT_EQ(nan.first, envelope.end());
    EXPECT_TRUE(envelope.Insert({15, 0}).second);
    EXPECT_EQ(Xs(envelope), (std::vector<double>{5, 10, 15, 20}));
}

TEST(Envelope, CurveTypeTable)
{
    EXPECT_EQ(Curve().GetValue(), 0);
    EXPECT_EQ(Curve("SPL").GetValue(), 2);
    EXPECT_EQ(Curve::LOG.ToString(), "LOG");
    // These are the nearest values outside the valid range of 0 to 2, one on each side.
    for (int bad : {-1, 3}) {
        try {
            // The braces matter: with parentheses this statement would declare a new variable
            // called bad, and the value would never be checked.
            Curve{bad};
            ADD_FAILURE() << bad;
        } catch (const Curve::CError& error) {
            EXPECT_EQ(error.GetMinimum(), 0);
            EXPECT_EQ(error.GetMaximum(), 2);
        }
    }
    // Names are compared with their case, so the lower-case form is refused.
    EXPECT_THROW(Curve("lin"), Curve::CError);
}

TEST(Envelope, NewEnvelopeDefaults)
{
    const CEnvelope envelope(SL::CWaveFormat::AMPLITUDE_ENVELOPE);
    EXPECT_EQ(envelope.GetWaveFormat().GetValue(), SL::CWaveFormat::AMPLITUDE_ENVELOPE.GetValue());
    EXPECT_EQ(envelope.GetCurveType().GetValue(), Curve::LIN.GetValue());
    EXPECT_TRUE(envelope.empty());
    // Having no points makes an envelope inactive, but it is still valid and not null.
    EXPECT_FALSE(envelope.IsActive());
    EXPECT_FALSE(envelope.IsNull());
    EXPECT_TRUE(envelope.IsValid());
    EXPECT_EQ(CEnvelope().GetWaveFormat().GetValue(), SL::CWaveFormat::NONE.GetValue());
}

TEST(Envelope, RangeTruncatesTheOuterPositions)
{
    struct Case
    {
        std::vector<CEnvelopePoint> points;
        SL::CLocationRange expected;
    };
    // Fractions are cut towards zero, so -2.5 gives -2, where rounding down would give -3.
    // Positions beyond 32 bits stop at the limits; a plain cast of 1e300 to an integer would be
    // undefined. Without points the range is 0 to 0.
    const std::vector<Case> cases = {
        {{{2.9, 0}, {99.9, 0}}, {2, 99}},
        {{}, {0, 0}},
        {{{-2.5, 0}, {4, 0}}, {-2, 4}},
        {{{-1e300, 0}, {1e300, 0}}, {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}},
    };
    for (const Case& c : cases) {
        CEnvelope envelope;
        envelope.InsertRange(c.points.begin(), c.points.end());
        envelope.SetRange({100, 200}); // the points decide
        EXPECT_EQ(envelope.GetRange(), c.expected);
    }
}

TEST(Envelope, EqualityIgnoresMarksButNotValuesOrAttributes)
{
    // The marks sit on different points in the two envelopes, so they would differ if marks
    // counted.
    const CEnvelope a = WithPoints({{0, 1, true}, {10, 0}});
    CEnvelope b = WithPoints({{0, 1}, {10, 0, true}});
    EXPECT_TRUE(a.Equals(b));
    b.SetCurveType(Curve::SPL);
    EXPECT_FALSE(a.Equals(b));
    CEnvelope c = WithPoints({{0, 1}, {10, 0.5}});
    EXPECT_FALSE(a.Equals(c));
    CEnvelope d = WithPoints({{0, 1}, {10, 0}});
    d.SetCaption("x");
    EXPECT_FALSE(a.Equals(d));

    struct CNotAnEnvelope : SL::CObject
    {
    } other;
    // Equals accepts any CObject, and a foreign type is simply unequal and not an error.
    EXPECT_FALSE(a.Equals(other));
}

TEST(Envelope, CloneAndCopyShareNothing)
{
    CEnvelope source = WithPoints({{0, 1, true}, {10, 0}});
    source.SetName("amp");
    // Clone hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<CEnvelope> clone(source.Clone());
    EXPECT_TRUE(clone->Equals(source));
    EXPECT_TRUE(clone->begin()->selected);
    clone->SetName("other");
    // Writing y through the iterator leaves the order intact. Writing x this way could break the
    // sorting that Insert relies on.
    clone->begin()->y = 7;
    EXPECT_EQ(source.GetName(), "amp");
    EXPECT_EQ(source.begin()->y, 1.0);

    // With false as the second argument the attributes are copied and the points are left behind.
    const CEnvelope withoutPoints(source, false);
    EXPECT_TRUE(withoutPoints.empty());
    EXPECT_EQ(withoutPoints.GetName(), "amp");
}

TEST(Envelope, AssignFollowsTheSelection)
{
    CEnvelope source = WithPoints({{0, 1, true}, {10, 0}});
    source.SetName("src");
    source.SetCaption("cap");
    source.SetCurveType(Curve::LOG);

    struct Case
    {
        const char* name;
        SL::CEntityCollection<> selection;
        bool attributes;
        bool points;
        bool marks;
    };
    // The attributes move as one group: naming the caption alone also brings the name, curve type
    // and wave format. Points and marks are asked for separately, so the Point flag alone brings
    // the points unmarked. The empty selection takes everything but the marks, while an envelope
    // node with flags 0 takes those too.
    const std::vector<Case> cases = {
        {"empty selection: everything but the marks", SL::CEntityCollection<>(), true, true, false},
        {"points only", EnvelopeSelection(SL::EnvelopeChangeFlag::Point), false, true, false},
        {"points with their marks", EnvelopeSelection(0x30), false, true, true},
        {"the whole envelope node", EnvelopeSelection(0), true, true, true},
        {"one attribute names the group", EnvelopeSelection(SL::EntityChangeFlag::Caption), true, false, false},
        {"another entity type", [] {
             SL::CEntityCollection<> loop;
             loop.AppendLoop();
             return loop;
         }(),
         false, false, false},
    };
    for (const Case& c : cases) {
        // The target starts with values that differ from the source's, so each check can tell a
        // copied part from one left alone. Copied points replace the old ones: 5 must be gone and
        // not merged in.
        CEnvelope target = WithPoints({{5, 5}});
        target.SetWaveFormat(SL::CWaveFormat::PITCH_ENVELOPE);
        target.Assign(source, c.selection);
        EXPECT_EQ(target.GetName() == "src", c.attributes) << c.name;
        EXPECT_EQ(target.GetCaption() == "cap", c.attributes) << c.name;
        EXPECT_EQ(target.GetCurveType().GetValue() == Curve::LOG.GetValue(), c.attributes) << c.name;
        EXPECT_EQ(target.GetWaveFormat().GetValue() == SL::CWaveFormat::AMPLITUDE_ENVELOPE.GetValue(), c.attributes)
            << c.name;
        EXPECT_EQ(Xs(target) == (std::vector<double>{0, 10}), c.points) << c.name;
        // Without copied points the first point is still the target's own, and its mark says
        // nothing about the source.
        if (c.points) {
            EXPECT_EQ(target.begin()->selected, c.marks) << c.name;
        }
    }

    // Onto itself: the points survive.
    source.Assign(source, EnvelopeSelection(SL::EnvelopeChangeFlag::Point));
    // An Assign that emptied the target before reading the source would leave no points here.
    EXPECT_EQ(Xs(source), (std::vector<double>{0, 10}));
}

TEST(EnvelopePointSelection, MarksIndexesRangesAndRectangles)
{
    CEnvelope envelope = WithPoints({{5, 0.5}, {10, 0}, {20, 0.9}});
    SL::CEnvelopePointSelection selection(envelope);
    EXPECT_FALSE(selection.HasSelection());

    // The valid indexes are 0 to 2. Writing outside them is ignored, and reading there gives
    // false.
    selection.SetSelected(-1, true);
    selection.SetSelected(3, true);
    EXPECT_FALSE(selection.HasSelection());
    EXPECT_FALSE(selection.IsSelected(-1));
    EXPECT_FALSE(selection.IsSelected(3));

    // The range includes its start but not its end, so 10 to 10 is empty even though a point lies
    // at 10. For the same reason 5 to 20 below takes the points at 5 and 10 but not the one at 20.
    selection.SelectXRange(10, 10, true);
    EXPECT_FALSE(selection.HasSelection());
    // Reversed bounds are not swapped; they select nothing.
    selection.SelectXRange(20, 5, true);
    EXPECT_FALSE(selection.HasSelection());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [x0, x1] : {std::pair{nan, 20.0}, std::pair{5.0, nan}, std::pair{nan, nan}}) {
        selection.SelectXRange(x0, x1, true);
        EXPECT_FALSE(selection.HasSelection()) << x0 << " " << x1;
    }
    selection.SelectXRange(5, 20, true);
    EXPECT_EQ(selection.GetIndices(true), (std::vector<std::int32_t>{0, 1}));

    selection.SelectAll(false);
    // Unlike a range, a rectangle may be given by any two opposite corners: this one spans x 5 to
    // 20 and y 0 to 1. The right edge is still excluded, so the point at 20 stays out although its
    // y of 0.9 fits, while the point with y 0 on the lower edge counts.
    selection.SelectRectangle({20, 1}, {5, 0}, true);
    EXPECT_EQ(selection.GetIndices(true), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(selection.GetIndices(false), (std::vector<std::int32_t>{2}));

    // The indexes 7 and -4 do not exist and are skipped without stopping the valid 2 from being
    // marked.
    selection.SetSelectedList({2, 7, -4}, true);
    EXPECT_TRUE(selection.IsSelected(2));
}

TEST(EnvelopePointSelection, CopySelectedTakesAttributesAndTheMarkedPoints)
{
    CEnvelope envelope = WithPoints({{5, 0.5, true}, {10, 0}, {20, 0.9, true}});
    envelope.SetName("amp");
    envelope.SetCurveType(Curve::SPL);
    // The argument picks the marked or the unmarked points. The copied points keep their marks, so
    // the first one is still selected in the copy.
    const auto copy = SL::CEnvelopePointSelection(envelope).CopySelected(true);
    EXPECT_EQ(Xs(*copy), (std::vector<double>{5, 20}));
    EXPECT_TRUE(copy->begin()->selected);
    EXPECT_EQ(copy->GetName(), "amp");
    EXPECT_EQ(copy->GetCurveType().GetValue(), Curve::SPL.GetValue());
    EXPECT_EQ(copy->GetWaveFormat().GetValue(), SL::CWaveFormat::AMPLITUDE_ENVELOPE.GetValue());
    EXPECT_EQ(Xs(*SL::CEnvelopePointSelection(envelope).CopySelected(false)), (std::vector<double>{10}));
}

TEST(Envelope, FlagText)
{
    // 0x32 consists of the bits 0x02, 0x10 and 0x20, and each adds one text.
    EXPECT_EQ(SL::EnvelopeChangeFlagsToText(0x32), "(Name)(Point)(Selection)");
    EXPECT_EQ(SL::EnvelopeChangeFlagsToText(0), "");
}

} // namespace
