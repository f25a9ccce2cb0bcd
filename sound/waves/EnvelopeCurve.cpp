/*
 * Computes an envelope's value at a position along straight, logarithmic or spline curves. The
 * evaluator reduces the envelope to a pointer range, builds one interpolator with its precomputed
 * tables, and finds the pair of points around a position; the interpolator then gets the position
 * and that pair. A pair of equal pointers stands for the region outside the points. The cursor
 * keeps a position and its pair between calls.
 */
#include "sound/waves/EnvelopeCurve.h"

#include <cmath>

#include "sound/waves/EnvelopeUtility.h"
#include "sound/waves/LogScaleValue.h"

namespace SL {

namespace {

// Static, so the pointers an empty range takes to it stay valid for every evaluator.
const CEnvelopePoint kZeroPoint{0.0, 0.0};

// The value beyond the points, shared by every curve: the first point's y
// before it, the last point's y from it on.
bool AtEnd(const CEnvelopeSegment& segment, const CEnvelopePointRange& points, double& value)
{
    // Only the pair before the points has the first point as b, since an inner pair's b is at
    // least the second. With a single point both tests name the same point.
    if (segment.b == points.first) {
        value = points.first->y;
        return true;
    }
    if (segment.a == points.last) {
        value = points.last->y;
        return true;
    }
    return false;
}

// Weights each end by the distance to the other: between (0, 1) and (10, 3), x = 5 gives (5 * 3 +
// 5 * 1) / 10 = 2. Equal x values would divide by zero.
double Linear(double x, const CEnvelopePoint& a, const CEnvelopePoint& b)
{
    return ((x - a.x) * b.y + (b.x - x) * a.y) / (b.x - a.x);
}

} // namespace

double CLinearInterpolator::operator()(double x, const CEnvelopeSegment& segment) const
{
    double value;
    if (AtEnd(segment, m_points, value))
        return value;
    return Linear(x, *segment.a, *segment.b);
}

CLogarithmicInterpolator::CLogarithmicInterpolator(const CEnvelopePointRange& points)
    : m_points(points), m_threshold(Threshold()), m_floor(CLogScaleValue(Threshold()).GetNaturalLog())
{
    m_logs.reserve(points.count);
    for (std::size_t i = 0; i < points.count; ++i) {
        const double y = points.first[i].y;
        // The logarithm of 0 is minus infinity and would spoil the whole segment beside a silent
        // point.
        m_logs.push_back(y > m_threshold ? std::log(y) : m_floor);
    }
}

double CLogarithmicInterpolator::Threshold()
{
    return std::ldexp(1.0, -16);
}

double CLogarithmicInterpolator::operator()(double x, const CEnvelopeSegment& segment) const
{
    double end;
    // Goes through log and exp like the values between points, so it may differ from the point's y
    // in the last bits.
    if (AtEnd(segment, m_points, end))
        return end > m_threshold ? std::exp(std::log(end)) : 0.0;
    const CEnvelopePoint& a = *segment.a;
    const CEnvelopePoint& b = *segment.b;
    // Interpolating between two floors could round to just above the floor and give a faint value
    // instead of 0.
    if (a.y <= m_threshold && b.y <= m_threshold)
        return 0.0;
    const std::size_t i = static_cast<std::size_t>(segment.a - m_points.first);
    const double la = m_logs[i];
    const double lb = m_logs[i + 1];
    const double l = ((x - a.x) * lb + (b.x - x) * la) / (b.x - a.x);
    // With one silent end the curve falls to the floor: halfway from 1 to 0 the logarithm is half
    // of ln 2^-16, which gives 2^-8.
    return l > m_floor ? std::exp(l) : 0.0;
}

CSplineInterpolator::CSplineInterpolator(const CEnvelopePointRange& points)
    : m_points(points), m_s(points.count, 0.0)
{
    const std::size_t n = points.count;
    // Up to two points have no inner point to solve for; evaluation then uses the straight line.
    // The code below reads p[2].
    if (n <= 2)
        return;
    const CEnvelopePoint* p = points.first;
    std::vector<double> h(n - 1);
    std::vector<double> m(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = p[i + 1].x - p[i].x;
        m[i] = (p[i + 1].y - p[i].y) / h[i];
    }
    // Tridiagonal system of the inner points, by elimination and back
    // substitution; the natural ends keep s[0] = s[n-1] = 0.
    std::vector<double> d(n - 1);
    std::vector<double> r(n - 1);
    d[1] = 2.0 * (p[2].x - p[0].x);
    r[1] = m[1] - m[0] - h[0] * m_s[0];
    // Eliminates downwards, each row using the one before it, and stops after filling row n - 2.
    // With three points it does not run: (0, 0), (1, 1), (2, 0) give d[1] = 4, r[1] = -2 and
    // m_s[1] = -0.5.
    for (std::size_t i = 1; i + 3 <= n; ++i) {
        const double q = h[i] / d[i];
        r[i + 1] = m[i + 1] - m[i] - q * r[i];
        d[i + 1] = 2.0 * (p[i + 2].x - p[i].x) - q * h[i];
    }
    r[n - 2] = r[n - 2] - m_s[n - 1] * h[n - 2];
    // Runs from the last inner point back, because each value needs its right neighbour's.
    for (std::size_t i = n - 2; i > 0; --i)
        m_s[i] = (r[i] - h[i] * m_s[i + 1]) / d[i];
}

double CSplineInterpolator::operator()(double x, const CEnvelopeSegment& segment) const
{
    double value;
    if (AtEnd(segment, m_points, value))
        return value;
    const CEnvelopePoint& a = *segment.a;
    const CEnvelopePoint& b = *segment.b;
    if (m_points.count <= 2)
        return Linear(x, a, b);
    const std::size_t i = static_cast<std::size_t>(segment.a - m_points.first);
    const double h = b.x - a.x;
    const double m = (b.y - a.y) / h;
    const double u = x - a.x;
    const double s0 = m_s[i];
    const double s1 = m_s[i + 1];
    // A cubic in the distance from a: it gives a.y at u = 0 and b.y at u = h. In the three-point
    // example x = 0.5 gives 0.6875.
    return a.y + u * (m - h * (2.0 * s0 + s1) + u * (3.0 * s0 + u * (s1 - s0) / h));
}

// ---------------------------------------------------------------------------

CEnvelopeEvaluator::CEnvelopeEvaluator(const CEnvelope& envelope)
    : CEnvelopeEvaluator(envelope.empty() ? nullptr : &*envelope.begin(),
          envelope.empty() ? nullptr : &*envelope.begin() + envelope.size(), envelope.GetCurveType())
{
}

// The interpolator is built from m_points, so that member must stay declared before
// m_interpolator.
CEnvelopeEvaluator::CEnvelopeEvaluator(
    const CEnvelopePoint* begin, const CEnvelopePoint* end, const IEnvelope::CCurveType& curve)
    : m_points(MakeRange(begin, end)), m_interpolator(MakeInterpolator(m_points, curve))
{
}

CEnvelopePointRange CEnvelopeEvaluator::MakeRange(const CEnvelopePoint* begin, const CEnvelopePoint* end)
{
    if (begin == nullptr || end <= begin)
        return {&kZeroPoint, &kZeroPoint, 0};
    // The last pointer is inclusive, unlike end.
    return {begin, end - 1, static_cast<std::size_t>(end - begin)};
}

CEnvelopeEvaluator::Interpolator CEnvelopeEvaluator::MakeInterpolator(
    const CEnvelopePointRange& points, const IEnvelope::CCurveType& curve)
{
    if (curve == IEnvelope::CCurveType::LOG)
        return CLogarithmicInterpolator(points);
    if (curve == IEnvelope::CCurveType::SPL)
        return CSplineInterpolator(points);
    return CLinearInterpolator(points);
}

CEnvelopeSegment CEnvelopeEvaluator::FindSegment(double x) const
{
    if (m_points.count == 0)
        return {m_points.first, m_points.first};
    // For points at 0, 10 and 20, x = 10 counts two and gives the pair (10, 20); x = 25 counts
    // three and gives the last point twice.
    const std::int32_t k =
        CEnvelopeUtility::CountPointsUpTo(m_points.first, m_points.first + m_points.count, x);
    if (k == 0)
        return {m_points.first, m_points.first};
    if (static_cast<std::size_t>(k) == m_points.count)
        return {m_points.last, m_points.last};
    return {m_points.first + (k - 1), m_points.first + k};
}

// ---------------------------------------------------------------------------

CEnvelopeCursor::CEnvelopeCursor(const CEnvelope& envelope) : m_evaluator(envelope)
{
    Rewind();
}

CEnvelopeCursor::CEnvelopeCursor(const CEnvelope& envelope, double x) : CEnvelopeCursor(envelope)
{
    Seek(x);
}

void CEnvelopeCursor::Rewind()
{
    const CEnvelopePoint* first = m_evaluator.GetFirst();
    m_x = first->x;
    // This is the pair for positions before the points, yet it yields the first point's y, which
    // is right at this x. The next Step moves b on to the second point if there is one.
    m_segment = {first, first};
}

} // namespace SL
