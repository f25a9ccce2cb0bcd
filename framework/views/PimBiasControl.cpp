/*
 * Computes a three-point curve from three values and draws it over a pair of axes. Read appends
 * the references in a fixed order, on which the numbers given to GetValue rely, and Create insists
 * on that full set and on ranges that can be divided by. Refresh turns the value indices into the
 * three pixel points in m_points. Draw only strokes those stored points, so a changed value shows
 * after the next Refresh.
 */
#include "framework/views/PimBiasControl.h"

#include "framework/core/PimTextWriter.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCurveColors.h"

#include <algorithm>
#include <limits>

namespace {

// The index and the number of indices of a value (an empty table counts as 1).
struct CIndex {
    std::int64_t index = 0;
    std::int64_t count = 1;
};

// A missing value and one with an empty table both read as index 0 of 1, so count - 1 is never
// negative for the caller.
CIndex IndexOf(const CPimValue* value) {
    if (!value) {
        return {};
    }
    const std::int32_t count = value->GetDefinition().GetIndexCount();
    return count > 0 ? CIndex{value->GetIndex(), count} : CIndex{};
}

// Saturates where a plain cast would change the number: 3000000000 becomes 2147483647.
std::int32_t Clamp32(std::int64_t number) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CPimBiasControl::CPimBiasControl() : m_drawer(PimCreateGraphDrawer()) {}

CPimBiasControl::~CPimBiasControl() = default;

const std::string& CPimBiasControl::GetTypeName() const {
    static const std::string name = "bias";
    return name;
}

bool CPimBiasControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    static constexpr const char* kNames[] = {"levelValueRef", "positionValueRef", "directionValueRef"};
    // Tags may come in any order, so they are collected by slot first and appended afterwards. Of
    // a name given twice the last one counts.
    std::string names[3];
    bool given[3] = {};
    for (auto tag = tags.begin(); tag != tags.end();) {
        const auto found = std::find_if(std::begin(kNames), std::end(kNames),
                                        [&](const char* name) { return tag->name == name; });
        if (found == std::end(kNames)) {
            ++tag;
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(found - std::begin(kNames));
        names[at] = tag->content;
        given[at] = true;
        tag = tags.erase(tag);
    }
    // A name that was not given appends nothing, which lets Create see from the number of
    // references that one is absent.
    for (std::size_t at = 0; at < 3; ++at) {
        if (given[at]) {
            m_references.emplace_back(names[at]);
        }
    }
    return true;
}

bool CPimBiasControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bias control %s.\n", GetFullName().c_str());
        return false;
    }
    // Exactly three: an absent or an additional reference would shift the numbers passed to
    // GetValue.
    if (m_references.size() != 3) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference for bias control %s.\n",
                        GetFullName().c_str());
        return false;
    }
    const CPimValue* level = GetValue(0);
    const CPimValue* position = GetValue(1);
    // Level and position need two indices or more to have a span. Direction is not tested here;
    // without a usable value Refresh takes it as 0.
    if (!level || level->GetDefinition().GetIndexCount() < 2) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Level value for bias control %s must have some range.\n",
                        GetFullName().c_str());
        return false;
    }
    if (!position || position->GetDefinition().GetIndexCount() < 2) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Position value for bias control %s must have some range.\n",
                        GetFullName().c_str());
        return false;
    }
    // The curve's span is the width less three pixels of margin: narrower has no
    // span to put a slope on.
    if (m_rect.Width() < 4) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Rectangle width for bias control %s can not be 0.\n",
                        GetFullName().c_str());
        return false;
    }
    return true;
}

void CPimBiasControl::Refresh() {
    // Hundredths of a pixel; products in 64 bits.
    const std::int64_t l = static_cast<std::int64_t>(m_rect.left) * 100 + 100;
    // Left and top move in by one pixel, right and bottom by two. A control from 0 to 103 gets l =
    // 100, r = 10100 and w = 10000, a span of 100 pixels.
    const std::int64_t r = static_cast<std::int64_t>(m_rect.right) * 100 - 200;
    const std::int64_t t = static_cast<std::int64_t>(m_rect.top) * 100 + 100;
    const std::int64_t b = static_cast<std::int64_t>(m_rect.bottom) * 100 - 200;
    const std::int64_t w = r - l;
    // Reset before the width test, so that a control without a span does not keep the points of an
    // earlier Refresh.
    m_points = {};
    if (w <= 0) {
        return;
    }
    const CIndex level = IndexOf(GetValue(0));
    const CIndex position = IndexOf(GetValue(1));
    const std::int64_t direction = IndexOf(GetValue(2)).index;
    // Spreads the indices evenly over the span: with l = 100 and w = 10000, index 64 of 129 gives
    // 100 + 64 * 10000 / 128 = 5100, pixel 51.
    const std::int64_t sx = l + position.index * w / std::max<std::int64_t>(position.count - 1, 1);
    const std::int64_t sy = (b + t) / 2;
    // The slope in hundredths: half the height over half the width, scaled by the level. With t =
    // 100, b = 10100 and w = 10000, index 0 of 129 gives 5000 * 200 / 10000 = 100, index 64 gives
    // 0 and index 128 gives -100. Since y grows downwards, a negative slope climbs to the right.
    const std::int64_t k = (b - level.index * (b - t) / std::max<std::int64_t>(level.count - 1, 1) - sy) * 200 / w;

    struct CFixed {
        std::int64_t x;
        std::int64_t y;
    };
    // The point of the line through the centre at x, moved along the line onto the
    // top or bottom edge when it lies beyond. A control lower than three pixels has
    // no span between the edges: nothing is clipped then.
    const auto pointAt = [&](std::int64_t x, std::int64_t slope) {
        const std::int64_t rise = slope * (x - sx);
        const std::int64_t y = sy + rise / 100;
        // The test for slope 0 also protects the division by slope below.
        if (b < t || (t <= y && y <= b) || slope == 0) {
            return CFixed{x, y};
        }
        // The sign of the rise tells which edge was passed, as sy lies midway between the two.
        // With sx = 2600, sy = 5100, b = 10100 and slope 100, x = 10100 gives y = 12600, so the
        // point moves back to (7600, 10100).
        const std::int64_t edge = rise >= 0 ? b : t;
        return CFixed{sx + (edge - sy) * 100 / slope, edge};
    };
    CFixed p0{0, 0};
    CFixed p2{0, 0};
    // The left side gets -k where it should mirror the right one, so that both bend the same way
    // going outwards. Direction 3 uses k on both sides, which makes one straight line through the
    // centre.
    switch (direction) {
    case 0:
        p0 = pointAt(l, -k);
        p2 = {r, sy};
        break;
    case 1:
        p0 = {l, sy};
        p2 = pointAt(r, k);
        break;
    case 2:
        p0 = pointAt(l, -k);
        p2 = pointAt(r, k);
        break;
    case 3:
        p0 = pointAt(l, k);
        p2 = pointAt(r, k);
        break;
    default:
        break;
    }
    m_points = {CPimPoint{Clamp32(p0.x / 100), Clamp32(p0.y / 100)}, CPimPoint{Clamp32(sx / 100), Clamp32(sy / 100)},
                CPimPoint{Clamp32(p2.x / 100), Clamp32(p2.y / 100)}};
}

void CPimBiasControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_drawer || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    // Wide pens and the axes' end points would reach one pixel past the control.
    m_drawer->BeginClip(drawInfo, m_rect);
    m_drawer->FillRect(drawInfo, m_rect, kPimCurveBackground);
    // Added in 64 bits, because the sum of two large coordinates can exceed 32 bits.
    const std::int32_t middle = static_cast<std::int32_t>((static_cast<std::int64_t>(m_rect.top) + m_rect.bottom) / 2);
    const std::int32_t centre = static_cast<std::int32_t>((static_cast<std::int64_t>(m_rect.left) + m_rect.right) / 2);
    m_drawer->lineStyle = CPimGraphDrawer::kSolid;
    m_drawer->MoveTo(drawInfo, {m_rect.left, middle});
    m_drawer->LineTo(drawInfo, {m_rect.right, middle}, 1, kPimCurveAxis);
    m_drawer->MoveTo(drawInfo, {centre, m_rect.top});
    m_drawer->LineTo(drawInfo, {centre, m_rect.bottom}, 1, kPimCurveAxis);
    const CPimPoints points(m_points.begin(), m_points.end());
    // The wide blended stroke goes first, so that the thin line lies on top of it.
    m_drawer->DrawPolyline(drawInfo, points, 3, kPimCurveBackground.Interpolate(kPimCurveLine, kPimCurveGlow));
    m_drawer->DrawPolyline(drawInfo, points, 1, kPimCurveLine);
    // The early return lies before BeginClip, so each BeginClip here is matched by this call.
    m_drawer->EndClip(drawInfo);
}
