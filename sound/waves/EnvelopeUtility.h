#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "sound/formats/Envelope.h"

namespace SL {

// Position queries on the points of one envelope and reshaped copies of it,
// for editors of envelopes. It owns nothing: the envelope must outlive it.
//
// Results that are envelopes are new envelopes; an empty pointer means the
// request has no result (an empty target range).
class CEnvelopeUtility
{
public:
    using Range = std::pair<double, double>;
    using IndexList = std::vector<std::int32_t>;

    explicit CEnvelopeUtility(CEnvelope& envelope) : m_envelope(&envelope) {}

    // The number of points with point.x <= x: the index of the first point to
    // the right of x. A NaN x counts as past every point.
    std::int32_t CountPointsUpTo(double x) const;
    // The last point with point.x < x; -1 when there is none.
    std::int32_t FindLastPointBefore(double x) const;
    // -1 without points; of two equally near points the earlier.
    std::int32_t FindNearestPoint(double x) const;

    // x mapped from the envelope's frame range onto range; no result for a
    // range without length, or one on which the points would not stay finite
    // and apart.
    boost::shared_ptr<CEnvelope> RescaledX(const Range& range) const;
    // y mapped from the points' own extent onto range; first > second turns
    // the shape upside down.
    boost::shared_ptr<CEnvelope> RescaledY(const Range& range) const;
    // The points with first <= x < second; withEnds adds points at both ends
    // carrying the curve's value there.
    boost::shared_ptr<CEnvelope> Extract(const Range& range, bool withEnds) const;
    // A new envelope with this one's attributes and only the listed points.
    boost::shared_ptr<CEnvelope> ExtractPoints(const IndexList& indices) const;
    // Moves the listed points to whole frames, unless that would bring one
    // within less than a frame of an unlisted neighbour or onto the frame of
    // another listed point; then nothing changes and the answer is false.
    bool RoundPointsToFrames(const IndexList& indices);
    static bool IsSorted(const IndexList& indices);

    // The same searches over any sorted point range.
    static std::int32_t CountPointsUpTo(const CEnvelopePoint* begin, const CEnvelopePoint* end, double x);
    static std::int32_t FindLastPointBefore(const CEnvelopePoint* begin, const CEnvelopePoint* end, double x);

private:
    const CEnvelopePoint* Begin() const;
    const CEnvelopePoint* End() const;

    CEnvelope* m_envelope;
};

} // namespace SL
