#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "sound/formats/Envelope.h"

namespace SL {

// Two neighbouring points of an envelope around a position: a.x <= x < b.x.
// Before the first point both are the first point, at or after the last both
// are the last.
struct CEnvelopeSegment
{
    const CEnvelopePoint* a = nullptr;
    const CEnvelopePoint* b = nullptr;

    friend bool operator==(const CEnvelopeSegment&, const CEnvelopeSegment&) = default;
};

// The point range an interpolator works on. Without points both ends are one
// shared zero point, so every curve of an empty envelope is 0.
struct CEnvelopePointRange
{
    const CEnvelopePoint* first = nullptr;
    const CEnvelopePoint* last = nullptr;
    std::size_t count = 0;
};

// Straight lines between the points.
class CLinearInterpolator
{
public:
    explicit CLinearInterpolator(const CEnvelopePointRange& points) : m_points(points) {}
    double operator()(double x, const CEnvelopeSegment& segment) const;

private:
    CEnvelopePointRange m_points;
};

// Straight lines over the natural logarithm of the values, so the curve falls
// exponentially between points. Values at or below 2^-16 count as silence.
// The logarithms of the points are taken once, here.
class CLogarithmicInterpolator
{
public:
    explicit CLogarithmicInterpolator(const CEnvelopePointRange& points);
    double operator()(double x, const CEnvelopeSegment& segment) const;

    static double Threshold();

private:
    CEnvelopePointRange m_points;
    double m_threshold;
    double m_floor;
    // ln y of each point, or the floor for a point at or below the threshold.
    std::vector<double> m_logs;
};

// A natural cubic spline through all points; the coefficients are computed
// once, here, so evaluating does no more than a polynomial.
class CSplineInterpolator
{
public:
    explicit CSplineInterpolator(const CEnvelopePointRange& points);
    double operator()(double x, const CEnvelopeSegment& segment) const;

private:
    CEnvelopePointRange m_points;
    // One sixth of the second derivative at each point; zero at both ends.
    std::vector<double> m_s;
};

// Finds the segment around a position and evaluates the envelope's curve
// there. It points into the envelope's points: the envelope must outlive it
// and its points must not change meanwhile.
class CEnvelopeEvaluator
{
public:
    explicit CEnvelopeEvaluator(const CEnvelope& envelope);
    // Points [begin, end), sorted by x with distinct x.
    CEnvelopeEvaluator(const CEnvelopePoint* begin, const CEnvelopePoint* end, const IEnvelope::CCurveType& curve);

    CEnvelopeSegment FindSegment(double x) const;
    double Evaluate(double x, const CEnvelopeSegment& segment) const
    {
        return std::visit([&](const auto& interpolate) { return interpolate(x, segment); }, m_interpolator);
    }
    double Evaluate(double x) const { return Evaluate(x, FindSegment(x)); }

    const CEnvelopePoint* GetFirst() const { return m_points.first; }
    const CEnvelopePoint* GetLast() const { return m_points.last; }

private:
    using Interpolator = std::variant<CLinearInterpolator, CLogarithmicInterpolator, CSplineInterpolator>;

    static CEnvelopePointRange MakeRange(const CEnvelopePoint* begin, const CEnvelopePoint* end);
    static Interpolator MakeInterpolator(const CEnvelopePointRange& points, const IEnvelope::CCurveType& curve);

    CEnvelopePointRange m_points;
    Interpolator m_interpolator;
};

// Walks an envelope one frame at a time. Step and StepBack move the segment
// by pointer comparisons; only Seek searches. Used once per frame of every
// sounding voice, so nothing here allocates after construction.
class CEnvelopeCursor
{
public:
    explicit CEnvelopeCursor(const CEnvelope& envelope);
    CEnvelopeCursor(const CEnvelope& envelope, double x);

    void Seek(double x)
    {
        m_x = x;
        m_segment = m_evaluator.FindSegment(x);
    }

    void Step()
    {
        m_x += 1.0;
        const CEnvelopePoint* last = m_evaluator.GetLast();
        while (m_segment.a != last && m_x >= m_segment.b->x) {
            m_segment.a = m_segment.b;
            if (m_segment.b != last)
                ++m_segment.b;
        }
    }

    void StepBack()
    {
        m_x -= 1.0;
        const CEnvelopePoint* first = m_evaluator.GetFirst();
        while (m_segment.b != first && m_x < m_segment.a->x) {
            m_segment.b = m_segment.a;
            if (m_segment.a != first)
                --m_segment.a;
        }
    }

    void Rewind();

    // Puts the cursor at x in the segment that stepping there gives, for
    // callers that stepped a run of frames themselves.
    void Place(double x, const CEnvelopeSegment& segment)
    {
        m_x = x;
        m_segment = segment;
    }

    double GetValue() const { return m_evaluator.Evaluate(m_x, m_segment); }
    double GetX() const { return m_x; }
    const CEnvelopeSegment& GetSegment() const { return m_segment; }

private:
    CEnvelopeEvaluator m_evaluator;
    double m_x = 0.0;
    CEnvelopeSegment m_segment;
};

} // namespace SL
