/*
 * Checks the operations that query and edit envelopes: finding points by position, rescaling
 * either axis, extracting parts and rounding points to whole frames. The rescaling and extracting
 * calls return a new envelope, or nothing when they cannot give one, and the tests compare its
 * points as a list made by Points. RoundPointsToFrames instead changes the envelope it was given,
 * so its test looks at that envelope afterwards.
 */
#include "sound/waves/EnvelopeUtility.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sound/waves/tests/EnvelopeFixtures.h"

namespace {

using SL::CEnvelope;
using SL::CEnvelopeUtility;
using Curve = SL::IEnvelope::CCurveType;
using SL::Testing::MakeEnvelope;

struct XY
{
    double x, y;
    // Compares without tolerance, so results must match the expected doubles exactly.
    bool operator==(const XY&) const = default;
};

// Lets a failed comparison print the points in readable form.
std::ostream& operator<<(std::ostream& out, const XY& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

std::vector<XY> Points(const CEnvelope& envelope)
{
    // Only x and y are taken, so a difference in another field, such as selected, goes unnoticed
    // in these comparisons.
    std::vector<XY> points;
    for (const SL::CEnvelopePoint& p : envelope)
        points.push_back({p.x, p.y});
    return points;
}

TEST(EnvelopeUtilityTest, PositionQueries)
{
    CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0, 1}, {10, 2}, {20, 3}});
    const CEnvelopeUtility utility(envelope);
    struct Case
    {
        double x;
        // upTo includes a point at x itself and before excludes it: at 10 two points are counted,
        // but the last one before is index 0. An index of -1 means there is none.
        int upTo, before, nearest;
    };
    // For NaN the first two queries answer as for a position past the end, while the nearest point
    // stays the first.
    const Case cases[] = {
        {-5, 0, -1, 0},
        {0, 1, -1, 0},
        {5, 1, 0, 0}, // equally near 0 and 10: the earlier wins
        {10, 2, 0, 1},
        {15, 2, 1, 1},
        {16, 2, 1, 2},
        {20, 3, 1, 2},
        {25, 3, 2, 2},
        {std::nan(""), 3, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utility.CountPointsUpTo(c.x), c.upTo) << c.x;
        EXPECT_EQ(utility.FindLastPointBefore(c.x), c.before) << c.x;
        EXPECT_EQ(utility.FindNearestPoint(c.x), c.nearest) << c.x;
    }

    CEnvelope empty = MakeEnvelope(Curve::LIN, {});
    const CEnvelopeUtility none(empty);
    EXPECT_EQ(none.CountPointsUpTo(3), 0);
    EXPECT_EQ(none.FindLastPointBefore(3), -1);
    EXPECT_EQ(none.FindNearestPoint(3), -1);
}

TEST(EnvelopeUtilityTest, RescaledY)
{
    CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0, 0}, {5, 0.5}, {9, 1}});
    envelope.SetName("kept");
    const CEnvelopeUtility utility(envelope);
    auto flipped = utility.RescaledY({1, 0});
    ASSERT_TRUE(flipped);
    // The lowest y goes to the first value of the pair and the highest to the second, so {1, 0}
    // turns the curve upside down.
    EXPECT_EQ(Points(*flipped), (std::vector<XY>{{0, 1}, {5, 0.5}, {9, 0}}));
    EXPECT_EQ(flipped->GetName(), "kept");
    EXPECT_EQ(Points(*utility.RescaledY({-2, 2})), (std::vector<XY>{{0, -2}, {5, 0}, {9, 2}}));
    // The source keeps its points, as the work is done on a copy.
    EXPECT_EQ(Points(envelope), (std::vector<XY>{{0, 0}, {5, 0.5}, {9, 1}}));
    EXPECT_FALSE(utility.RescaledY({0.3, 0.3}));

    // A flat curve has no height to stretch, so the result is an equal but separate envelope.
    CEnvelope flat = MakeEnvelope(Curve::LIN, {{0, 0.5}, {5, 0.5}});
    auto same = CEnvelopeUtility(flat).RescaledY({0, 1});
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->Equals(flat));
    EXPECT_NE(same.get(), &flat);
}

TEST(EnvelopeUtilityTest, RescaledX)
{
    CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0, 0}, {10, 1}, {20, 0.5}});
    const CEnvelopeUtility utility(envelope);
    // Twenty frames stretched over 100 give a factor of 5, which takes 10 to 100 + 50.
    EXPECT_EQ(Points(*utility.RescaledX({100, 200})), (std::vector<XY>{{100, 0}, {150, 1}, {200, 0.5}}));
    EXPECT_FALSE(utility.RescaledX({7, 7}));

    // A range given backwards mirrors the curve in time; the points stay in
    // ascending order so that searches on the copy still work.
    auto mirrored = utility.RescaledX({20, 0});
    EXPECT_EQ(Points(*mirrored), (std::vector<XY>{{0, 0.5}, {10, 1}, {20, 0}}));
    EXPECT_EQ(CEnvelopeUtility(*mirrored).CountPointsUpTo(10), 2);

    // The frame range truncates the outer points: 2.5 .. 9.5 scales as 2 .. 9.
    CEnvelope fractional = MakeEnvelope(Curve::LIN, {{2.5, 0}, {9.5, 1}});
    // The length 7 doubles to 14, and the fractions are scaled too: (2.5 - 2) * 2 = 1 and (9.5 -
    // 2) * 2 = 15, one past the range's end.
    EXPECT_EQ(Points(*CEnvelopeUtility(fractional).RescaledX({0, 14})), (std::vector<XY>{{1, 0}, {15, 1}}));

    CEnvelope single = MakeEnvelope(Curve::LIN, {{3, 0.25}});
    // A single point spans no length, so it stays where it is.
    EXPECT_EQ(Points(*CEnvelopeUtility(single).RescaledX({0, 100})), (std::vector<XY>{{3, 0.25}}));
}

TEST(EnvelopeUtilityTest, RescaledXOfPointsInsideOneFrameIsAnUnchangedCopy)
{
    // Both points truncate to frame 0, so the range has no length to scale.
    CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0.2, 0}, {0.7, 1}});
    auto copy = CEnvelopeUtility(envelope).RescaledX({0, 100});
    ASSERT_TRUE(copy);
    EXPECT_EQ(Points(*copy), (std::vector<XY>{{0.2, 0}, {0.7, 1}}));
    // Dividing by the zero length would show up here as an infinite or NaN position.
    for (const SL::CEnvelopePoint& p : *copy)
        EXPECT_TRUE(std::isfinite(p.x));
}

TEST(EnvelopeUtilityTest, RescaledXGivesNothingWherePointsWouldNotStayFiniteAndApart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<XY> points;
        std::pair<double, double> range;
    };
    // The largest double is about 1.8e308. The first range is 2e308 long, and in the third case
    // 1.9 frames scale to 1.9e308, so both overflow.
    const Case cases[] = {
        {"length past the largest double", {{0, 0}, {10, 1}, {20, 0}}, {-1e308, 1e308}},
        {"the same backwards", {{0, 0}, {10, 1}, {20, 0}}, {1e308, -1e308}},
        // The last point lies past its truncated frame, so it lands past the range's end.
        {"a point past the range overflows", {{0, 0}, {1.9, 1}}, {0, 1e308}},
        // Doubles near 1e16 are 2 apart: 1e16 + 1 is 1e16.
        {"neighbours round onto one x", {{0, 0}, {1, 1}, {2, 0}}, {1e16, 1e16 + 2}},
        {"an end that is no number", {{0, 0}, {10, 1}}, {0, nan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEnvelope envelope = MakeEnvelope(Curve::LIN, {});
        for (const XY& p : c.points)
            envelope.Insert(SL::CEnvelopePoint(p.x, p.y));
        EXPECT_FALSE(CEnvelopeUtility(envelope).RescaledX(c.range));
        // A refused rescale leaves the source with its points.
        EXPECT_EQ(envelope.size(), c.points.size());
    }

    // Far out, points that stay apart are still rescaled.
    CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0, 0}, {1, 1}, {2, 0}});
    auto far = CEnvelopeUtility(envelope).RescaledX({1e16, 1e16 + 4});
    ASSERT_TRUE(far);
    // With a factor of 2 the points land 2 apart, which doubles of this size can still tell apart.
    EXPECT_EQ(Points(*far), (std::vector<XY>{{1e16, 0}, {1e16 + 2, 1}, {1e16 + 4, 0}}));
}

TEST(EnvelopeUtilityTest, Extract)
{
    CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0, 0}, {10, 1}, {20, 0}});
    envelope.SetCaption("caption");
    const CEnvelopeUtility utility(envelope);
    auto withEnds = utility.Extract({5, 15}, true);
    // The end points are new ones whose y is read off the curve: 5 lies halfway up from 0 to 1.
    EXPECT_EQ(Points(*withEnds), (std::vector<XY>{{5, 0.5}, {10, 1}, {15, 0.5}}));
    EXPECT_EQ(withEnds->GetCaption(), "caption");
    EXPECT_TRUE(withEnds->GetCurveType() == Curve::LIN);
    EXPECT_EQ(Points(*utility.Extract({5, 15}, false)), (std::vector<XY>{{10, 1}}));
    // Without added ends the range is half open: the point at 0 is taken and the one at 20 is not.
    EXPECT_EQ(Points(*utility.Extract({0, 20}, false)), (std::vector<XY>{{0, 0}, {10, 1}}));
    // An end on a point keeps one point there.
    EXPECT_EQ(Points(*utility.Extract({10, 20}, true)), (std::vector<XY>{{10, 1}, {20, 0}}));
    // Backwards: no inner points, only the two ends.
    EXPECT_EQ(Points(*utility.Extract({15, 5}, true)), (std::vector<XY>{{5, 0.5}, {15, 0.5}}));
    EXPECT_EQ(Points(*utility.Extract({15, 5}, false)), (std::vector<XY>{}));
}

TEST(EnvelopeUtilityTest, ExtractPointsTakesAttributesAndTheListedPoints)
{
    CEnvelope envelope = MakeEnvelope(Curve::SPL, {{0, 0}, {10, 1}, {20, 0}});
    envelope.SetName("name");
    envelope.SetActive(true);
    envelope[1].selected = true;
    // The list is out of order and names points 7 and -1, which do not exist. Those are skipped,
    // and the result is still in ascending x.
    auto extracted = CEnvelopeUtility(envelope).ExtractPoints({2, 0, 7, -1});
    EXPECT_EQ(Points(*extracted), (std::vector<XY>{{0, 0}, {20, 0}}));
    EXPECT_EQ(extracted->GetName(), "name");
    EXPECT_TRUE(extracted->IsActive());
    EXPECT_TRUE(extracted->GetCurveType() == Curve::SPL);
    EXPECT_TRUE(extracted->GetWaveFormat() == SL::CWaveFormat::AMPLITUDE_ENVELOPE);
    // An empty list gives an envelope without points, not a null pointer.
    EXPECT_TRUE(CEnvelopeUtility(envelope).ExtractPoints({})->empty());
}

TEST(EnvelopeUtilityTest, RoundPointsToFrames)
{
    struct Case
    {
        const char* what;
        std::vector<XY> points;
        std::vector<std::int32_t> indices;
        bool result;
        std::vector<XY> after;
    };
    // A move is refused when a rounded point would end up less than one frame from a neighbour:
    // 0.4 would fall on 0, and 2.5 would go to 3, half a frame from 3.5. Listed neighbours are
    // judged by their rounded places, so 3.4 and 3.6 may become 3 and 4, but 3.1 and 3.3 would
    // both become 3. Halves round away from zero, as -0.5 to -1 and 8.5 to 9.
    const Case cases[] = {
        {"too close to the point before", {{0, 0}, {0.4, 1}, {2, 0}}, {1}, false, {{0, 0}, {0.4, 1}, {2, 0}}},
        {"moves to a free frame", {{0, 0}, {1.6, 1}, {3, 0}}, {1}, true, {{0, 0}, {2, 1}, {3, 0}}},
        {"too close to the point after", {{0, 0}, {2.5, 1}, {3.5, 0}}, {1}, false, {{0, 0}, {2.5, 1}, {3.5, 0}}},
        {"exactly one frame apart", {{0, 0}, {1.4, 1}, {5, 0}}, {1}, true, {{0, 0}, {1, 1}, {5, 0}}},
        {"a run moves together", {{0, 0}, {3.4, 1}, {3.6, 2}, {6, 0}}, {1, 2}, true, {{0, 0}, {3, 1}, {4, 2}, {6, 0}}},
        {"a run would merge two points", {{0, 0}, {3.1, 1}, {3.3, 2}, {6, 0}}, {1, 2}, false,
            {{0, 0}, {3.1, 1}, {3.3, 2}, {6, 0}}},
        {"first and last points", {{-0.5, 0}, {4, 1}, {8.5, 0}}, {0, 2}, true, {{-1, 0}, {4, 1}, {9, 0}}},
        {"indices outside are ignored", {{0, 0}, {1.5, 1}}, {-1, 5}, true, {{0, 0}, {1.5, 1}}},
        {"nothing listed", {{0.5, 0}}, {}, true, {{0.5, 0}}},
    };
    for (const Case& c : cases) {
        CEnvelope envelope = MakeEnvelope(Curve::LIN, {});
        for (const XY& p : c.points)
            envelope.Insert(SL::CEnvelopePoint(p.x, p.y));
        CEnvelopeUtility utility(envelope);
        EXPECT_EQ(utility.RoundPointsToFrames(c.indices), c.result) << c.what;
        // After a refusal the points must be as before, with none of a run moved.
        EXPECT_EQ(Points(envelope), c.after) << c.what;
    }
}

TEST(EnvelopeUtilityTest, IsSorted)
{
    // No indices count as sorted, and so do equal neighbours.
    EXPECT_TRUE(CEnvelopeUtility::IsSorted({}));
    EXPECT_TRUE(CEnvelopeUtility::IsSorted({1, 2, 2, 9}));
    EXPECT_FALSE(CEnvelopeUtility::IsSorted({3, 1}));
}

} // namespace
