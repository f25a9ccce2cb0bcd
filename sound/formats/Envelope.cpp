#include "sound/formats/Envelope.h"

#include "sound/formats/Domain.h"
#include "sound/formats/Rounding.h"

#include <boost/make_shared.hpp>

#include <limits>

namespace SL {

const GT::CStringTable& IEnvelope::CCurveType::GetStringTable()
{
    static const GT::CStringTable table({{0, "LIN"}, {1, "LOG"}, {2, "SPL"}}, {-1, ""});
    return table;
}

std::string EnvelopeChangeFlagsToText(std::int32_t flags)
{
    std::string text = EntityChangeFlagsToText(flags);
    if (flags & EnvelopeChangeFlag::Point)
        text += "(Point)";
    if (flags & EnvelopeChangeFlag::Selection)
        text += "(Selection)";
    return text;
}

CEnvelope::CEnvelope(const CWaveFormat& kind)
    : m_attributes(boost::make_shared<AEnvelope>())
{
    m_attributes->kind = kind;
    GetDomain().GetEnvelopeDescription().Update(*this);
}

CEnvelope::CEnvelope(const CEnvelope& source, bool withPoints)
    : ILocatable2D()
    , CEntityMixin(source)
    , CVectorSet()
    , m_attributes(boost::make_shared<AEnvelope>(*source.m_attributes))
{
    if (withPoints)
        m_items = source.m_items;
}

CEnvelope& CEnvelope::operator=(const CEnvelope& source)
{
    CEnvelope copy(source);
    swap(copy);
    return *this;
}

void CEnvelope::swap(CEnvelope& other) noexcept
{
    m_items.swap(other.m_items);
    m_entity.swap(other.m_entity);
    m_attributes.swap(other.m_attributes);
}

CEnvelope* CEnvelope::Clone() const
{
    return new CEnvelope(*this);
}

bool CEnvelope::Equals(const CObject& other) const
{
    const auto* envelope = dynamic_cast<const CEnvelope*>(&other);
    return envelope != nullptr && m_items == envelope->m_items && HasEqualEntityAttributes(*envelope) &&
           *m_attributes == *envelope->m_attributes;
}

void CEnvelope::Update()
{
    GetDomain().GetEnvelopeDescription().Update(*this);
}

bool CEnvelope::IsValid() const
{
    return GetDomain().GetEnvelopeDescription().IsValid(*this);
}

namespace {

CEntityCollection<> EnvelopePattern(std::int32_t flags)
{
    CEntityCollection<> pattern;
    pattern.AppendEnvelope().SetAllFlags(flags);
    return pattern;
}

} // namespace

void CEnvelope::Assign(const IEnvelope& source, const CEntityCollection<>& selection)
{
    const bool everything = selection.Equals(kAllEntities);
    const CEntityCollection<> narrowed = everything ? EnvelopePattern(0) : selection.Restrict(EnvelopePattern(0));
    const std::int32_t attributeFlags = ~(EnvelopeChangeFlag::Point | EnvelopeChangeFlag::Selection);
    if (narrowed.NodeCount() > 1 && narrowed.Matches(EnvelopePattern(attributeFlags))) {
        CopyAttributes(*this, source);
        SetWaveFormat(source.GetWaveFormat());
        SetCurveType(source.GetCurveType());
    }

    const auto* points = dynamic_cast<const CEnvelope*>(&source);
    if (points == nullptr || !(everything || selection.Matches(EnvelopePattern(EnvelopeChangeFlag::Point))))
        return;
    // A copy first: the source may be this very envelope.
    const std::vector<CEnvelopePoint> copied(points->begin(), points->end());
    clear();
    InsertRange(copied.begin(), copied.end());
    if (!selection.Matches(EnvelopePattern(EnvelopeChangeFlag::Selection)))
        CEnvelopePointSelection(*this).SelectAll(false);
}

namespace {

std::int32_t TruncateToFrame(double x)
{
    return ClampToInteger<std::int32_t>(std::trunc(x), std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
}

} // namespace

CLocationRange CEnvelope::GetRange() const
{
    if (empty())
        return {};
    return {TruncateToFrame(m_items.front().x), TruncateToFrame(m_items.back().x)};
}

bool CEnvelopePointSelection::Contains(std::int32_t index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_envelope->size();
}

void CEnvelopePointSelection::SetSelected(std::int32_t index, bool mark)
{
    if (Contains(index))
        (*m_envelope)[static_cast<std::size_t>(index)].selected = mark;
}

void CEnvelopePointSelection::SetSelectedList(const std::vector<std::int32_t>& indexes, bool mark)
{
    for (std::int32_t index : indexes)
        SetSelected(index, mark);
}

bool CEnvelopePointSelection::IsSelected(std::int32_t index) const
{
    return Contains(index) && (*m_envelope)[static_cast<std::size_t>(index)].selected;
}

void CEnvelopePointSelection::SelectAll(bool mark)
{
    for (CEnvelopePoint& point : *m_envelope)
        point.selected = mark;
}

bool CEnvelopePointSelection::HasSelection() const
{
    const CEnvelope& envelope = *m_envelope;
    return std::any_of(envelope.begin(), envelope.end(), [](const CEnvelopePoint& p) { return p.selected; });
}

void CEnvelopePointSelection::SelectXRange(double x0, double x1, bool mark)
{
    // An end that is no number bounds no points.
    if (!(x0 <= x1))
        return;
    const CEnvelopePoint::FLessX less;
    auto first = std::lower_bound(m_envelope->begin(), m_envelope->end(), CEnvelopePoint(x0, 0.0), less);
    auto last = std::lower_bound(first, m_envelope->end(), CEnvelopePoint(x1, 0.0), less);
    for (; first != last; ++first)
        first->selected = mark;
}

void CEnvelopePointSelection::SelectRectangle(const GT::CPointT<double>& corner1, const GT::CPointT<double>& corner2,
                                              bool mark)
{
    const double xmin = std::min(corner1.x, corner2.x);
    const double xmax = std::max(corner1.x, corner2.x);
    const double ymin = std::min(corner1.y, corner2.y);
    const double ymax = std::max(corner1.y, corner2.y);
    for (CEnvelopePoint& point : *m_envelope) {
        if (xmin <= point.x && point.x < xmax && ymin <= point.y && point.y < ymax)
            point.selected = mark;
    }
}

std::vector<std::int32_t> CEnvelopePointSelection::GetIndices(bool mark) const
{
    std::vector<std::int32_t> indexes;
    for (std::size_t i = 0; i < m_envelope->size(); ++i) {
        if ((*m_envelope)[i].selected == mark)
            indexes.push_back(static_cast<std::int32_t>(i));
    }
    return indexes;
}

boost::shared_ptr<CEnvelope> CEnvelopePointSelection::CopySelected(bool mark) const
{
    auto copy = boost::make_shared<CEnvelope>(m_envelope->GetWaveFormat());
    copy->Assign(*m_envelope, EnvelopePattern(~(EnvelopeChangeFlag::Point | EnvelopeChangeFlag::Selection)));
    for (const CEnvelopePoint& point : *m_envelope) {
        if (point.selected == mark)
            copy->Insert(point);
    }
    return copy;
}

} // namespace SL
