#include "sound/waves/EnvelopeUtility.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "sound/formats/Rounding.h"
#include "sound/waves/EnvelopeCurve.h"

namespace SL {

namespace {

double RoundToFrame(double x)
{
    const double r = RoundHalfAwayFromZero(x);
    return std::clamp(r, -2147483647.0, 2147483647.0);
}

} // namespace

std::int32_t CEnvelopeUtility::CountPointsUpTo(const CEnvelopePoint* begin, const CEnvelopePoint* end, double x)
{
    // Written as "not x < point.x" so that a NaN x lands after every point.
    const CEnvelopePoint* found
        = std::partition_point(begin, end, [x](const CEnvelopePoint& point) { return !(x < point.x); });
    return static_cast<std::int32_t>(found - begin);
}

std::int32_t CEnvelopeUtility::FindLastPointBefore(const CEnvelopePoint* begin, const CEnvelopePoint* end, double x)
{
    const CEnvelopePoint* found
        = std::partition_point(begin, end, [x](const CEnvelopePoint& point) { return !(x <= point.x); });
    return static_cast<std::int32_t>(found - begin) - 1;
}

const CEnvelopePoint* CEnvelopeUtility::Begin() const
{
    return m_envelope->empty() ? nullptr : &*m_envelope->begin();
}

const CEnvelopePoint* CEnvelopeUtility::End() const
{
    return m_envelope->empty() ? nullptr : &*m_envelope->begin() + m_envelope->size();
}

std::int32_t CEnvelopeUtility::CountPointsUpTo(double x) const
{
    return CountPointsUpTo(Begin(), End(), x);
}

std::int32_t CEnvelopeUtility::FindLastPointBefore(double x) const
{
    return FindLastPointBefore(Begin(), End(), x);
}

std::int32_t CEnvelopeUtility::FindNearestPoint(double x) const
{
    const CEnvelope& points = *m_envelope;
    if (points.empty())
        return -1;
    std::size_t nearest = 0;
    double distance = std::fabs(x - points[0].x);
    while (nearest + 1 < points.size()) {
        const double next = std::fabs(x - points[nearest + 1].x);
        if (!(next < distance))
            break;
        distance = next;
        ++nearest;
    }
    return static_cast<std::int32_t>(nearest);
}

boost::shared_ptr<CEnvelope> CEnvelopeUtility::RescaledX(const Range& range) const
{
    if (range.first == range.second)
        return {};
    boost::shared_ptr<CEnvelope> result(m_envelope->Clone());
    if (result->size() <= 1)
        return result;
    const CLocationRange frames = m_envelope->GetRange();
    const double a = frames.start;
    const double b = frames.end;
    // Points inside one frame truncate to a range without length; there is
    // nothing to scale from, so the copy stays as it is.
    if (b == a)
        return result;
    const double scale = (range.second - range.first) / (b - a);
    for (CEnvelopePoint& point : *result)
        point.x = range.first + (point.x - a) * scale;
    // A range given backwards mirrors the points; the set must stay in
    // ascending order for every search on it.
    if (scale < 0.0)
        std::reverse(result->begin(), result->end());
    // A range too long for a double, or so far out that neighbours round
    // onto one x, gives no envelope whose points stay finite and apart.
    for (auto point = result->begin(); point != result->end(); ++point) {
        if (!std::isfinite(point->x) || (point != result->begin() && !(std::prev(point)->x < point->x)))
            return {};
    }
    return result;
}

boost::shared_ptr<CEnvelope> CEnvelopeUtility::RescaledY(const Range& range) const
{
    if (range.first == range.second)
        return {};
    boost::shared_ptr<CEnvelope> result(m_envelope->Clone());
    if (result->empty())
        return result;
    const auto [low, high] = std::minmax_element(result->begin(), result->end(),
        [](const CEnvelopePoint& p, const CEnvelopePoint& q) { return p.y < q.y; });
    const double minY = low->y;
    const double maxY = high->y;
    if (minY == maxY)
        return result;
    const double scale = (range.second - range.first) / (maxY - minY);
    for (CEnvelopePoint& point : *result)
        point.y = range.first + (point.y - minY) * scale;
    return result;
}

boost::shared_ptr<CEnvelope> CEnvelopeUtility::Extract(const Range& range, bool withEnds) const
{
    const double x0 = range.first;
    const double x1 = range.second;
    boost::shared_ptr<CEnvelope> result(m_envelope->Clone());
    result->clear();
    const CEnvelopeEvaluator evaluator(*m_envelope);
    if (withEnds)
        result->Insert(CEnvelopePoint(x0, evaluator.Evaluate(x0)));
    const CEnvelopePoint* begin = Begin();
    const CEnvelopePoint* from = begin + (FindLastPointBefore(x0) + 1);
    const CEnvelopePoint* to = begin + (FindLastPointBefore(x1) + 1);
    for (const CEnvelopePoint* point = from; point < to; ++point)
        result->Insert(*point);
    if (withEnds)
        result->Insert(CEnvelopePoint(x1, evaluator.Evaluate(x1)));
    return result;
}

boost::shared_ptr<CEnvelope> CEnvelopeUtility::ExtractPoints(const IndexList& indices) const
{
    auto result = boost::make_shared<CEnvelope>(m_envelope->GetWaveFormat());
    CEntityCollection<> selection;
    selection.AddEnvelope(0).SetAllFlags(~(EnvelopeChangeFlag::Point | EnvelopeChangeFlag::Selection));
    result->Assign(*m_envelope, selection);
    const std::int32_t count = static_cast<std::int32_t>(m_envelope->size());
    for (std::int32_t index : indices) {
        if (index >= 0 && index < count)
            result->Insert((*m_envelope)[static_cast<std::size_t>(index)]);
    }
    return result;
}

bool CEnvelopeUtility::RoundPointsToFrames(const IndexList& indices)
{
    CEnvelope& points = *m_envelope;
    const std::int32_t count = static_cast<std::int32_t>(points.size());
    std::set<std::int32_t> listed;
    for (std::int32_t index : indices) {
        if (index >= 0 && index < count)
            listed.insert(index);
    }
    if (listed.empty())
        return true;
    auto x = [&](std::int32_t i) { return points[static_cast<std::size_t>(i)].x; };
    for (std::int32_t i : listed) {
        const bool endsRun = listed.count(i + 1) == 0;
        const bool startsRun = listed.count(i - 1) == 0;
        if (endsRun && i != count - 1 && x(i + 1) - RoundToFrame(x(i)) < 1.0)
            return false;
        if (startsRun && i != 0 && RoundToFrame(x(i)) - x(i - 1) < 1.0)
            return false;
        // Two points of one run rounding onto the same frame could not both
        // stay in the set: one would be lost.
        if (!startsRun && RoundToFrame(x(i)) == RoundToFrame(x(i - 1)))
            return false;
    }
    // The checks keep every rounded point strictly between its neighbours,
    // so the order holds without taking points out and back in.
    for (std::int32_t i : listed)
        points[static_cast<std::size_t>(i)].x = RoundToFrame(x(i));
    return true;
}

bool CEnvelopeUtility::IsSorted(const IndexList& indices)
{
    return std::is_sorted(indices.begin(), indices.end());
}

} // namespace SL
