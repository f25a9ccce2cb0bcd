/*
 * Turns an envelope's level and time values into a seven-point curve and paints it. Read moves the
 * value reference names out of the tags and notes, by parameter number, where each one landed in
 * m_references. Create then refuses a control that lacks a required reference. Refresh computes
 * m_points from the selection indices and the current rectangle, and Draw only strokes those
 * stored points, so a changed value or rectangle shows after the next Refresh.
 */
#include "framework/views/PimEnvelopeControl.h"

#include "framework/core/PimTextWriter.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCurveColors.h"

#include <algorithm>
#include <limits>

namespace {

// The position in this array is the parameter number that Read stores, so kParameterNames,
// kRequired and the numbers used in Refresh must keep the same order.
constexpr const char* kAttributes[CPimEnvelopeControl::kParameterCount] = {
    "L0ValueRef", "L1ValueRef", "L2ValueRef", "L3ValueRef", "L4ValueRef",
    "T1ValueRef", "T2ValueRef", "T3ValueRef", "T4ValueRef"};
constexpr const char* kParameterNames[CPimEnvelopeControl::kParameterCount] = {"L0", "L1", "L2", "L3", "L4",
                                                                             "T1", "T2", "T3", "T4"};
// L1, L2, L3, T1, T2, T3, T4.
constexpr std::int32_t kRequired[] = {1, 2, 3, 5, 6, 7, 8};

std::int32_t EnvelopeClamp32(std::int64_t number) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CPimEnvelopeControl::CPimEnvelopeControl() : m_drawer(PimCreateGraphDrawer()) {}

CPimEnvelopeControl::~CPimEnvelopeControl() = default;

const std::string& CPimEnvelopeControl::GetTypeName() const {
    static const std::string name = "envelope";
    return name;
}

bool CPimEnvelopeControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    // Erasing returns the next tag, so the iterator is advanced by hand only for tags that stay in
    // the list.
    for (auto tag = tags.begin(); tag != tags.end();) {
        const auto found = std::find_if(std::begin(kAttributes), std::end(kAttributes),
                                        [&](const char* name) { return tag->name == name; });
        if (found == std::end(kAttributes)) {
            ++tag;
            continue;
        }
        // The size before the append is the index the new reference is about to get. When an
        // attribute is repeated, the later one replaces the map entry.
        m_parameters[static_cast<std::int32_t>(found - std::begin(kAttributes))] =
            static_cast<std::int32_t>(m_references.size());
        m_references.emplace_back(tag->content);
        tag = tags.erase(tag);
    }
    return true;
}

bool CPimEnvelopeControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create envelope control %s.\n", GetName().c_str());
        return false;
    }
    std::string missing;
    // Gathers the missing names first so that one message lists them all, such as "L2, T4". L0 and
    // L4 may be absent; Refresh then puts them at the bottom level.
    for (const std::int32_t parameter : kRequired) {
        if (!m_parameters.contains(parameter)) {
            missing += (missing.empty() ? "" : ", ") + std::string(kParameterNames[parameter]);
        }
    }
    if (!missing.empty()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference %s for envelope control %s.\n",
                        missing.c_str(), GetName().c_str());
        return false;
    }
    return true;
}

void CPimEnvelopeControl::Refresh() {
    const std::int64_t w = m_rect.Width();
    const std::int64_t h = m_rect.Height();
    // (index, count) of a parameter; without a reference, or with an empty number
    // table, index 0 of 1.
    const auto parameter = [this](std::int32_t number) -> std::pair<std::int64_t, std::int64_t> {
        const auto found = m_parameters.find(number);
        const CPimValue* value = found != m_parameters.end() ? GetValue(found->second) : nullptr;
        const std::int32_t count = value ? value->GetDefinition().GetIndexCount() : 0;
        // The count handed out is at least 1, which keeps the divisions below from dividing by
        // zero.
        return count > 0 ? std::pair<std::int64_t, std::int64_t>{value->GetIndex(), count}
                         : std::pair<std::int64_t, std::int64_t>{0, 1};
    };
    // A time's share of one fifth of the inner width. With w = 102 and index 5 of 10 it gives 5 *
    // 100 / 10 / 5 = 10 pixels.
    const auto step = [&](std::int32_t time) {
        const auto [i, n] = parameter(time);
        return i * (w - 2) / n / 5;
    };
    // Higher indices lie higher up. With bottom = 50, h = 42 and index 5 of 10, y is 50 - 20 - 2 =
    // 28; index 0 sits two pixels above the bottom.
    const auto y = [&](std::int32_t level) {
        const auto [i, n] = parameter(level);
        return static_cast<std::int64_t>(m_rect.bottom) - i * (h - 2) / n - 2;
    };
    std::int64_t x = static_cast<std::int64_t>(m_rect.left) + 1;
    std::array<std::pair<std::int64_t, std::int64_t>, 7> points;
    points[0] = {x, y(0)};
    for (std::int32_t segment = 1; segment <= 3; ++segment) {
        // Times start at parameter 5, so segment 1 takes T1 and ends at L1.
        x += step(4 + segment);
        points[static_cast<std::size_t>(segment)] = {x, y(segment)};
    }
    // The sustain keeps the height of L3 and takes a full fifth, which leaves one fifth for each
    // of the four times.
    x += w / 5;
    points[4] = {x, points[3].second};
    x += step(8);
    points[5] = {x, y(4)};
    points[6] = {static_cast<std::int64_t>(m_rect.right) - 2, points[5].second};
    for (std::size_t n = 0; n < points.size(); ++n) {
        // The sums run in 64 bits and are cut to the 32-bit range only here, so extreme rectangles
        // saturate instead of overflowing.
        m_points[n] = {EnvelopeClamp32(points[n].first), EnvelopeClamp32(points[n].second)};
    }
}

void CPimEnvelopeControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_drawer || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    m_drawer->BeginClip(drawInfo, m_rect);
    m_drawer->FillRect(drawInfo, m_rect, kPimCurveBackground);
    const CPimPoints points(m_points.begin(), m_points.end());
    // The wide line goes first, because it would otherwise cover the thin one that runs along its
    // middle.
    m_drawer->DrawPolyline(drawInfo, points, 3, kPimCurveBackground.Interpolate(kPimCurveLine, kPimCurveGlow));
    m_drawer->DrawPolyline(drawInfo, points, 1, kPimCurveLine);
    m_drawer->EndClip(drawInfo);
}
