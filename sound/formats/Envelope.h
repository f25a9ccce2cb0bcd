#pragma once

#include "foundation/gt/Enumeration.h"
#include "foundation/gt/Nullable.h"
#include "foundation/gt/Point.h"
#include "foundation/gt/StringTable.h"
#include "sound/formats/Entity.h"
#include "sound/formats/EntityCollection.h"
#include "sound/formats/Locatable.h"
#include "sound/formats/WaveFormat.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SL {

// One point of an envelope: the value y at frame x. The selected mark is for
// editing and takes no part in equality.
struct CEnvelopePoint
{
    double x = 0.0;
    double y = 0.0;
    bool selected = false;

    CEnvelopePoint() = default;
    CEnvelopePoint(double xValue, double yValue, bool selectedValue = false)
        : x(xValue)
        , y(yValue)
        , selected(selectedValue)
    {
    }

    struct FLessX
    {
        bool operator()(const CEnvelopePoint& a, const CEnvelopePoint& b) const { return a.x < b.x; }
        // A NaN position has no place in the order.
        static bool IsOrderable(const CEnvelopePoint& point) { return !std::isnan(point.x); }
    };

    friend bool operator==(const CEnvelopePoint& a, const CEnvelopePoint& b) { return a.x == b.x && a.y == b.y; }
};

// A vector kept sorted by Less with no two equivalent elements. Elements can be
// changed in place; whoever moves a key keeps the order.
template <class T, class Less>
class CVectorSet
{
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    // Inserts before the first element not less than value, unless that one is
    // equivalent: then it stays as it is and inserted is false. A value the
    // order cannot place (Less::IsOrderable false) is refused: (end, false).
    std::pair<iterator, bool> Insert(const T& value)
    {
        const Less less;
        if constexpr (requires { Less::IsOrderable(value); }) {
            if (!Less::IsOrderable(value))
                return {m_items.end(), false};
        }
        auto position = std::lower_bound(m_items.begin(), m_items.end(), value, less);
        if (position != m_items.end() && !less(value, *position))
            return {position, false};
        return {m_items.insert(position, value), true};
    }

    template <class InputIterator>
    void InsertRange(InputIterator first, InputIterator last)
    {
        for (; first != last; ++first)
            Insert(*first);
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T& operator[](std::size_t i) { return m_items[i]; }
    const T& operator[](std::size_t i) const { return m_items[i]; }
    iterator erase(const_iterator position) { return m_items.erase(position); }
    iterator erase(const_iterator first, const_iterator last) { return m_items.erase(first, last); }
    void clear() { m_items.clear(); }

protected:
    std::vector<T> m_items;
};

// A curve over the frames of a wave, given by points and a curve type, that
// scales the property its wave format names (amplitude, pitch, ...).
class IEnvelope : public IEntity, public virtual ILocatable2D, public GT::INullable
{
public:
    // How the curve runs between points: straight lines, straight lines over
    // the logarithm of the values, or a natural cubic spline.
    class CCurveType : public GT::CEnumeration<CCurveType>
    {
    public:
        using CEnumeration::CEnumeration;
        static const GT::CStringTable& GetStringTable();

        static const CCurveType LIN;
        static const CCurveType LOG;
        static const CCurveType SPL;
    };

    IEnvelope* Clone() const override = 0;

    // Copies from source what the selection names, rooted at Envelope nodes:
    // the attribute group (activity, name, caption, text, kind, curve type),
    // the points (0x10) and with them their marks (0x20). The empty selection
    // copies everything but the marks.
    virtual void Assign(const IEnvelope& source, const CEntityCollection<>& selection) = 0;
    virtual CWaveFormat GetWaveFormat() const = 0;
    virtual void SetCurveType(const CCurveType& curveType) = 0;
    virtual CCurveType GetCurveType() const = 0;
    virtual void SetWaveFormat(const CWaveFormat& format) = 0;
};

inline const IEnvelope::CCurveType IEnvelope::CCurveType::LIN{0};
inline const IEnvelope::CCurveType IEnvelope::CCurveType::LOG{1};
inline const IEnvelope::CCurveType IEnvelope::CCurveType::SPL{2};

// Attribute groups of an envelope beyond the common ones.
struct EnvelopeChangeFlag
{
    enum : std::int32_t { Point = 0x10, Selection = 0x20 };
};

// The common texts followed by "(Point)" and "(Selection)".
std::string EnvelopeChangeFlagsToText(std::int32_t flags);

struct AEnvelope
{
    CWaveFormat kind;
    IEnvelope::CCurveType curveType;

    friend bool operator==(const AEnvelope& a, const AEnvelope& b)
    {
        return a.kind.GetValue() == b.kind.GetValue() && a.curveType.GetValue() == b.curveType.GetValue();
    }
};

// The envelope, its own sorted point container. Copies share nothing.
class CEnvelope : public CEntityMixin<IEnvelope>, public CVectorSet<CEnvelopePoint, CEnvelopePoint::FLessX>
{
public:
    explicit CEnvelope(const CWaveFormat& kind = CWaveFormat::NONE);
    CEnvelope(const CEnvelope& source, bool withPoints = true);
    CEnvelope& operator=(const CEnvelope& source);

    void swap(CEnvelope& other) noexcept;

    CEnvelope* Clone() const override;
    bool Equals(const CObject& other) const override;

    void Update() override;
    bool IsValid() const override;

    void Assign(const IEnvelope& source, const CEntityCollection<>& selection) override;
    CWaveFormat GetWaveFormat() const override { return m_attributes->kind; }
    void SetCurveType(const CCurveType& curveType) override { m_attributes->curveType = curveType; }
    CCurveType GetCurveType() const override { return m_attributes->curveType; }
    void SetWaveFormat(const CWaveFormat& format) override { m_attributes->kind = format; }

    // The frames from the first point to the last, truncated toward zero;
    // (0, 0) without points. The points decide it, so SetRange does nothing.
    void SetRange(const CLocationRange&) override {}
    CLocationRange GetRange() const override;

    bool IsNull() const override { return false; }

private:
    boost::shared_ptr<AEnvelope> m_attributes;
};

// Marks on the points of one envelope, for editing. Indexes outside the point
// list are ignored.
class CEnvelopePointSelection
{
public:
    explicit CEnvelopePointSelection(CEnvelope& envelope) : m_envelope(&envelope) {}

    void SetSelected(std::int32_t index, bool mark);
    void SetSelectedList(const std::vector<std::int32_t>& indexes, bool mark);
    bool IsSelected(std::int32_t index) const;
    void SelectAll(bool mark);
    bool HasSelection() const;
    // From the first point at or after x0 up to, not including, the first at
    // or after x1; nothing when x0 > x1.
    void SelectXRange(double x0, double x1, bool mark);
    // The points with xmin <= x < xmax and ymin <= y < ymax, corners in any order.
    void SelectRectangle(const GT::CPointT<double>& corner1, const GT::CPointT<double>& corner2, bool mark);
    std::vector<std::int32_t> GetIndices(bool mark) const;
    // A new envelope with the attributes, kind and curve type of this one and
    // the points whose mark equals mark, marks included.
    boost::shared_ptr<CEnvelope> CopySelected(bool mark) const;

private:
    bool Contains(std::int32_t index) const;

    CEnvelope* m_envelope;
};

} // namespace SL
