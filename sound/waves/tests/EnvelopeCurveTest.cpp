/*
 * Checks the value of an envelope between and beyond its points for linear, logarithmic and spline
 * curves, and the cursor that walks along it. The evaluator is held against worked values and, for
 * splines, against a second computation in ReferenceSpline. Its segment search is tested first and
 * then serves as the measure for the cursor, whose steps must reach the same segment and value.
 * Segments are compared as pairs of pointers to points, so an envelope has to stay alive and
 * unchanged while they are in use.
 */
#include "sound/waves/EnvelopeCurve.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sound/waves/tests/EnvelopeFixtures.h"

namespace {

using SL::CEnvelope;
using SL::CEnvelopeCursor;
using SL::CEnvelopeEvaluator;
using SL::CEnvelopeSegment;
using Curve = SL::IEnvelope::CCurveType;
using SL::Testing::MakeEnvelope;

const Curve* const kCurves[] = {&Curve::LIN, &Curve::LOG, &Curve::SPL};

TEST(EnvelopeCurveTest, ValuesAtTheSamplePoints)
{
    struct Case
    {
        const char* what;
        CEnvelope envelope;
        double x;
        double value;
    };
    // On a logarithmic curve a point at this level, 1/65536, already counts as silent: the case
    // before a quiet start expects 0, while a start of 0.5 is held as 0.5.
    const double quiet = std::ldexp(1.0, -16);
    // Logarithmic curves move by equal ratios, so halfway from 1 to 0.01 lies 0.1. A fall to 0
    // runs towards 2^-16 instead, which puts 2^-8 at the middle, yet the end point itself gives
    // exactly 0. The spline through 0, 1, 0 has a second derivative of -3 at its peak, which lifts
    // the value at 0.5 from the straight line's 0.5 to 0.6875.
    const Case cases[] = {
        {"LIN inside", MakeEnvelope(Curve::LIN, {{0, 0}, {100, 1}}), 25, 0.25},
        {"LIN before", MakeEnvelope(Curve::LIN, {{0, 0}, {100, 1}}), -10, 0},
        {"LIN at the last point", MakeEnvelope(Curve::LIN, {{0, 0}, {100, 1}}), 100, 1},
        {"LIN after", MakeEnvelope(Curve::LIN, {{0, 0}, {100, 1}}), 150, 1},
        {"LIN three points", MakeEnvelope(Curve::LIN, {{0, 0}, {10, 1}, {30, 0}}), 25, 0.25},
        {"LOG exponential fall", MakeEnvelope(Curve::LOG, {{0, 1}, {100, 0.01}}), 50, 0.1},
        {"LOG towards silence", MakeEnvelope(Curve::LOG, {{0, 1}, {100, 0}}), 50, std::ldexp(1.0, -8)},
        {"LOG silent end", MakeEnvelope(Curve::LOG, {{0, 1}, {100, 0}}), 100, 0},
        {"LOG quiet start end", MakeEnvelope(Curve::LOG, {{0, quiet}, {100, 1}}), -5, 0},
        {"LOG loud start end", MakeEnvelope(Curve::LOG, {{0, 0.5}, {100, 1}}), -5, 0.5},
        {"SPL peak", MakeEnvelope(Curve::SPL, {{0, 0}, {1, 1}, {2, 0}}), 0.5, 0.6875},
        {"SPL mirror", MakeEnvelope(Curve::SPL, {{0, 0}, {1, 1}, {2, 0}}), 1.5, 0.6875},
        {"SPL at a point", MakeEnvelope(Curve::SPL, {{0, 0}, {1, 1}, {2, 0}}), 1, 1},
        {"SPL at the end", MakeEnvelope(Curve::SPL, {{0, 0}, {1, 1}, {2, 0}}), 2, 0},
        {"SPL after", MakeEnvelope(Curve::SPL, {{0, 0}, {1, 1}, {2, 0}}), 7, 0},
        {"SPL of two points is linear", MakeEnvelope(Curve::SPL, {{0, 0}, {100, 1}}), 25, 0.25},
    };
    for (const Case& c : cases) {
        const CEnvelopeEvaluator evaluator(c.envelope);
        EXPECT_NEAR(evaluator.Evaluate(c.x), c.value, 1e-12) << c.what;
    }
}

TEST(EnvelopeCurveTest, LogarithmicCurveOfOnlyQuietPointsIsSilent)
{
    const double quiet = std::ldexp(1.0, -16);
    // The levels are the threshold itself, zero, half the threshold and a negative value. The
    // result must be exactly 0, so no tolerance is allowed below.
    const CEnvelope envelope = MakeEnvelope(Curve::LOG, {{0, quiet}, {10, 0}, {20, quiet / 2}, {30, -1}});
    const CEnvelopeEvaluator evaluator(envelope);
    // Half steps reach the points, the places between them and 5 frames beyond either end.
    for (double x = -5; x <= 35; x += 0.5)
        EXPECT_EQ(evaluator.Evaluate(x), 0.0) << x;
}

TEST(EnvelopeCurveTest, OnePointIsConstantAndNoPointsAreZeroForEveryCurve)
{
    for (const Curve* curve : kCurves) {
        const CEnvelope single = MakeEnvelope(*curve, {{10, 0.5}});
        const CEnvelope empty = MakeEnvelope(*curve, {});
        const CEnvelopeEvaluator one(single);
        const CEnvelopeEvaluator none(empty);
        // The positions lie far from, just beside and exactly on the single point at 10.
        for (double x : {-1e9, -1.0, 9.99, 10.0, 10.5, 1e9}) {
            EXPECT_NEAR(one.Evaluate(x), 0.5, 1e-15) << curve->ToString() << " x " << x;
            EXPECT_EQ(none.Evaluate(x), 0.0) << curve->ToString() << " x " << x;
        }
    }
}

// A natural cubic spline computed another way: the second derivatives M from
// the full linear system by Gaussian elimination, and the textbook form of
// each piece.
double ReferenceSpline(const std::vector<std::pair<double, double>>& p, double x)
{
    // Needs at least one point, with x strictly ascending, since the rows divide by the distances
    // between neighbours. Each row holds n coefficients and, in column n, the right-hand side.
    const std::size_t n = p.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    // The first and last rows set M to 0 at both ends, which is what makes the spline natural.
    a[0][0] = 1.0;
    a[n - 1][n - 1] = 1.0;
    // Each inner row makes the slopes of the two pieces meeting at point i agree. For the points
    // (0, 0), (1, 1), (2, 0) it reads 1/6, 2/3, 1/6 with -2 on the right, so the middle M is -3.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = p[i].first - p[i - 1].first;
        const double h1 = p[i + 1].first - p[i].first;
        a[i][i - 1] = h0 / 6.0;
        a[i][i] = (h0 + h1) / 3.0;
        a[i][i + 1] = h1 / 6.0;
        a[i][n] = (p[i + 1].second - p[i].second) / h1 - (p[i].second - p[i - 1].second) / h0;
    }
    // No row exchange is needed: in an inner row the diagonal (h0 + h1) / 3 is twice the sum of
    // the other two coefficients, so no pivot becomes zero.
    for (std::size_t c = 0; c < n; ++c) {
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k <= n; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> m(n);
    // The unknowns are solved from the last row up, as each row needs the ones after it. Testing
    // before the decrement ends the unsigned count at 0 without wrapping.
    for (std::size_t r = n; r-- > 0;) {
        double sum = a[r][n];
        for (std::size_t k = r + 1; k < n; ++k)
            sum -= a[r][k] * m[k];
        m[r] = sum / a[r][r];
    }
    if (x < p.front().first)
        return p.front().second;
    // Returning here for the last point and beyond also keeps the search below from reading past
    // the end.
    if (x >= p.back().first)
        return p.back().second;
    std::size_t i = 0;
    while (x >= p[i + 1].first)
        ++i;
    const double h = p[i + 1].first - p[i].first;
    const double t = (p[i + 1].first - x) / h;
    const double u = (x - p[i].first) / h;
    // A straight line plus a cubic part that vanishes at both points. For x = 0.5 in the example
    // above, t and u are 0.5, the line gives 0.5 and the cubic part (0.125 - 0.5) * -3 / 6 =
    // 0.1875, together 0.6875.
    return t * p[i].second + u * p[i + 1].second
        + ((t * t * t - t) * m[i] + (u * u * u - u) * m[i + 1]) * h * h / 6.0;
}

TEST(EnvelopeCurveTest, SplineMatchesAnIndependentNaturalSpline)
{
    // Uneven gaps, negative positions, a level stretch and one very long piece test the solver
    // beyond the even spacing of the first shape.
    const std::vector<std::vector<std::pair<double, double>>> shapes = {
        {{0, 0}, {1, 1}, {2, 0}},
        {{0, 0}, {3, 1}, {4, 0.2}, {10, 0.8}, {11, 0}},
        {{-40, 0.1}, {-12.5, 0.9}, {0, 0.3}, {7, 0.35}, {30, 1}, {31, 0}, {90, 0.5}},
        {{0, 1}, {100, 0.8}, {200, 0.8}, {44100, 0}},
    };
    for (const auto& shape : shapes) {
        CEnvelope envelope = MakeEnvelope(Curve::SPL, {});
        for (const auto& [x, y] : shape)
            envelope.Insert(SL::CEnvelopePoint(x, y));
        const CEnvelopeEvaluator evaluator(envelope);
        const double from = shape.front().first - 5;
        const double to = shape.back().first + 5;
        // The 401 positions include the held values on both sides.
        for (int i = 0; i <= 400; ++i) {
            const double x = from + (to - from) * i / 400.0;
            EXPECT_NEAR(evaluator.Evaluate(x), ReferenceSpline(shape, x), 1e-9)
                << "shape of " << shape.size() << " points, x " << x;
        }
    }
}

TEST(EnvelopeCurveTest, FindSegmentAroundAPosition)
{
    const CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0, 0}, {10, 1}, {20, 0}});
    const CEnvelopeEvaluator evaluator(envelope);
    const SL::CEnvelopePoint* p = &envelope[0];
    // Before the first point both ends of the segment are that point, and from the last point on
    // both are the last. A position on an inner point belongs to the segment it starts, so 10
    // gives the second one.
    EXPECT_EQ(evaluator.FindSegment(-5), (CEnvelopeSegment{p, p}));
    EXPECT_EQ(evaluator.FindSegment(0), (CEnvelopeSegment{p, p + 1}));
    EXPECT_EQ(evaluator.FindSegment(9.999), (CEnvelopeSegment{p, p + 1}));
    EXPECT_EQ(evaluator.FindSegment(10), (CEnvelopeSegment{p + 1, p + 2}));
    EXPECT_EQ(evaluator.FindSegment(20), (CEnvelopeSegment{p + 2, p + 2}));
    // NaN is treated like a position past the end.
    EXPECT_EQ(evaluator.FindSegment(std::nan("")), (CEnvelopeSegment{p + 2, p + 2}));
}

TEST(EnvelopeCursorTest, StartsAtTheFirstPointAndStepsThroughTheSegments)
{
    const CEnvelope envelope = MakeEnvelope(Curve::LIN, {{0, 0}, {10, 1}, {20, 0}});
    const SL::CEnvelopePoint* p = &envelope[0];
    CEnvelopeCursor cursor(envelope);
    EXPECT_EQ(cursor.GetX(), 0);
    // A new cursor has no segment ahead of it yet, although FindSegment(0) gives the first and
    // second points for the same x.
    EXPECT_EQ(cursor.GetSegment(), (CEnvelopeSegment{p, p}));
    EXPECT_EQ(cursor.GetValue(), 0);

    cursor.Seek(-5);
    EXPECT_EQ(cursor.GetSegment(), (CEnvelopeSegment{p, p}));
    // Five steps from -5 arrive at 0, where the cursor now does stand in the first segment.
    for (int i = 0; i < 5; ++i)
        cursor.Step();
    EXPECT_EQ(cursor.GetX(), 0);
    EXPECT_EQ(cursor.GetSegment(), (CEnvelopeSegment{p, p + 1}));
    for (int i = 0; i < 10; ++i)
        cursor.Step();
    EXPECT_EQ(cursor.GetSegment(), CEnvelopeCursor(envelope, 10).GetSegment());
    EXPECT_EQ(cursor.GetSegment(), (CEnvelopeSegment{p + 1, p + 2}));
    for (int i = 0; i < 10; ++i)
        cursor.Step();
    EXPECT_EQ(cursor.GetSegment(), (CEnvelopeSegment{p + 2, p + 2}));
    // Past the last point further steps change x but not the segment.
    cursor.Step();
    EXPECT_EQ(cursor.GetSegment(), (CEnvelopeSegment{p + 2, p + 2}));
    EXPECT_EQ(cursor.GetValue(), 0);

    // Rewinding restores the state of a new cursor, including the segment that has the first point
    // at both ends.
    cursor.Rewind();
    EXPECT_EQ(cursor.GetX(), 0);
    EXPECT_EQ(cursor.GetSegment(), (CEnvelopeSegment{p, p}));
}

// Stepping never searches, yet always stands where a search would put it.
TEST(EnvelopeCursorTest, StepsAgreeWithSeekingForEveryCurve)
{
    for (const Curve* curve : kCurves) {
        // The second envelope has points less than a frame apart, so one step can pass several:
        // going from 0.75 to 1.75 crosses both 1 and 1.25.
        const std::vector<CEnvelope> envelopes = {
            MakeEnvelope(*curve, {{0, 0}, {10, 1}, {20, 0}}),
            MakeEnvelope(*curve, {{-3.5, 0.25}, {0.5, 1}, {1, 0.5}, {1.25, 0.75}, {9, 0.001}, {12, 0.3}}),
            MakeEnvelope(*curve, {{4, 0.5}}),
            MakeEnvelope(*curve, {}),
        };
        for (const CEnvelope& envelope : envelopes) {
            const CEnvelopeEvaluator evaluator(envelope);
            // The starts lie before, on, between and after points, and 40 steps each way are
            // enough to cross an envelope from -20 or 30.
            for (double start : {-20.0, -3.5, -0.25, 0.0, 4.0, 30.0}) {
                CEnvelopeCursor forward(envelope, start);
                CEnvelopeCursor backward(envelope, start);
                for (int n = 1; n <= 40; ++n) {
                    forward.Step();
                    backward.StepBack();
                    // The starts are multiples of a quarter, so the sums are exact and need no
                    // tolerance.
                    ASSERT_EQ(forward.GetX(), start + n);
                    ASSERT_EQ(forward.GetSegment(), evaluator.FindSegment(forward.GetX()))
                        << curve->ToString() << " start " << start << " steps " << n;
                    ASSERT_EQ(backward.GetSegment(), evaluator.FindSegment(backward.GetX()))
                        << curve->ToString() << " start " << start << " steps back " << n;
                    ASSERT_EQ(forward.GetValue(), evaluator.Evaluate(forward.GetX()));
                    ASSERT_EQ(backward.GetValue(), evaluator.Evaluate(backward.GetX()));
                }
            }
        }
    }
}

TEST(EnvelopeCursorTest, CursorOverNoPointsIsZero)
{
    const CEnvelope envelope = MakeEnvelope(Curve::LOG, {});
    CEnvelopeCursor cursor(envelope);
    EXPECT_EQ(cursor.GetX(), 0);
    // Without points x still moves, here to 1, then 0, then -1.
    cursor.Step();
    cursor.StepBack();
    cursor.StepBack();
    EXPECT_EQ(cursor.GetX(), -1);
    EXPECT_EQ(cursor.GetValue(), 0);
}

} // namespace
