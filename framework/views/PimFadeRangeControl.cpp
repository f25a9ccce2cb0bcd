/*
 * Paints a number range with optional fades as up to five coloured boxes along a horizontal scale.
 * Read checks the display range and appends two or four value references in a fixed order,
 * starting at m_firstReference. Refresh copies their integers into members by that same order, and
 * Draw turns the numbers into window positions with XOf. The values are not read again while
 * drawing, so Refresh has to run before a change can be seen.
 */
#include "framework/views/PimFadeRangeControl.h"

#include "framework/core/PimTextWriter.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCurveColors.h"

#include <algorithm>

namespace {

constexpr CPimColor kOutside{0x7000, 0x7000, 0x7000};
constexpr CPimColor kFade{0x1000, 0xA000, 0x1000};
constexpr CPimColor kRange{0x8000, 0xF000, 0x4000};

}  // namespace

CPimFadeRangeControl::CPimFadeRangeControl() : m_drawer(PimCreateGraphDrawer()) {}

CPimFadeRangeControl::~CPimFadeRangeControl() = default;

const std::string& CPimFadeRangeControl::GetTypeName() const {
    static const std::string name = "fadeRange";
    return name;
}

bool CPimFadeRangeControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    static constexpr const char* kNames[] = {"rangeLowerValueRef", "rangeUpperValueRef", "fadeWidthLowerValueRef",
                                             "fadeWidthUpperValueRef"};
    // Names are collected by position and appended after the loop, so the references end up in the
    // order of kNames whatever the order of the tags.
    std::string names[4];
    bool given[4] = {};
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& text = tag->content;
        if (tag->name == "displayRange") {
            std::int32_t lower = 0;
            std::int32_t upper = 0;
            if (!PimScanLongPair(text, lower, upper)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Display range is invalid for fade range. : %s :%s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
            if (lower < 0 || upper < lower) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Display range lower is invalid for fade range. : %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
            if (upper > 128) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Display range upper is invalid for fade range. : %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
            // Both ends are stored only after all checks have passed, so a rejected pair leaves
            // the members as they were.
            m_displayLower = lower;
            m_displayUpper = upper;
        } else if (const auto found = std::find_if(std::begin(kNames), std::end(kNames),
                                                   [&](const char* name) { return tag->name == name; });
                   found != std::end(kNames)) {
            const std::size_t at = static_cast<std::size_t>(found - std::begin(kNames));
            names[at] = text;
            given[at] = true;
        } else {
            ++tag;
            continue;
        }
        // Reached only for recognised tags. The erase comes last because text refers to the
        // content of this tag.
        tag = tags.erase(tag);
    }
    if (!given[0] || !given[1]) {
        PimWriteErrorTo(PimGetViewErrorOutput(),
                        "Either or both of range value references are not defined for fade range. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    // Fade widths come as a pair or not at all; after this test given[2] alone tells whether there
    // are any.
    if (given[2] != given[3]) {
        PimWriteErrorTo(PimGetViewErrorOutput(),
                        "Either of fade width value references is not defined for fade range. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    m_firstReference = static_cast<std::int32_t>(m_references.size());
    m_hasFades = given[2];
    for (std::size_t at = 0; at < (m_hasFades ? 4u : 2u); ++at) {
        m_references.emplace_back(names[at]);
    }
    return true;
}

bool CPimFadeRangeControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create fade range control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    return true;
}

// A reference without a value counts as 0. Without fades the two widths keep their initial 0, so
// Draw needs no separate case.
void CPimFadeRangeControl::Refresh() {
    const auto number = [this](std::int32_t index) {
        const CPimValue* value = GetValue(m_firstReference + index);
        return value ? value->GetInteger() : 0;
    };
    m_rangeLower = number(0);
    m_rangeUpper = number(1);
    if (m_hasFades) {
        m_fadeLower = number(2);
        m_fadeUpper = number(3);
    }
}

// Scales linearly and multiplies before dividing to keep precision. With left = 10, right = 266
// and a display range of 0 to 128, the number 64 gives 10 + 256 * 64 / 128 = 138.
std::int32_t CPimFadeRangeControl::XOf(std::int64_t number) const {
    const std::int64_t span = static_cast<std::int64_t>(m_displayUpper) - m_displayLower;
    if (span == 0) {
        return m_rect.left;
    }
    const std::int64_t width = static_cast<std::int64_t>(m_rect.right) - m_rect.left;
    const std::int64_t x = m_rect.left + width * (number - m_displayLower) / span;
    // A range beyond the display range would paint over the neighbours.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, m_rect.left, std::max(m_rect.left, m_rect.right)));
}

// Works out four inner borders from left to right and fills the boxes between them. Later boxes
// paint over earlier ones where they overlap.
void CPimFadeRangeControl::Draw(const CDrawInfo& drawInfo) {
    // Without a display range there is no scale to draw on.
    if (!IsOpen() || !m_drawer || m_displayUpper == m_displayLower || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    // Widened to 64 bits so that subtracting or adding a fade width below cannot overflow.
    const std::int64_t lower = m_rangeLower;
    const std::int64_t upper = m_rangeUpper;
    const std::int32_t a = XOf(lower);
    const std::int32_t b = XOf(upper);
    // The fades are cut off at the ends of the display range before they are scaled.
    const std::int32_t g = XOf(std::max<std::int64_t>(lower - m_fadeLower, m_displayLower));
    const std::int32_t j = XOf(std::min<std::int64_t>(upper + m_fadeUpper, m_displayUpper));
    // Starting one pixel early leaves a range whose lower and upper numbers are equal one pixel
    // wide: with a = b = 64 the box runs from 63 to 64. At the left edge of the control there is
    // no room for that pixel.
    const std::int32_t rangeStart = std::max(m_rect.left, a - 1);
    const struct {
        std::int32_t left;
        std::int32_t right;
        CPimColor colour;
    } boxes[] = {
        {m_rect.left, g, kOutside}, {g, rangeStart, kFade}, {rangeStart, b, kRange},
        {b, j, kFade},              {j, m_rect.right, kOutside},
    };
    m_drawer->lineStyle = CPimGraphDrawer::kSolid;
    for (const auto& box : boxes) {
        // Empty and reversed boxes drop out here. Without fades g equals a, so the fade-in box
        // would end at or before its own start and is skipped.
        if (box.right <= box.left) {
            continue;
        }
        m_drawer->FillRect(drawInfo, {box.left, m_rect.top, box.right, m_rect.bottom}, box.colour);
        // Two light lines on top and two dark ones at the bottom give the box its relief.
        const struct {
            std::int32_t y;
            CPimColor colour;
        } lines[] = {
            {m_rect.top, box.colour.Interpolate(kPimWhite, 0.4)},
            {m_rect.top + 1, box.colour.Interpolate(kPimWhite, 0.8)},
            {m_rect.bottom - 2, box.colour.Interpolate(kPimBlack, 0.3)},
            {m_rect.bottom - 1, box.colour.Interpolate(kPimBlack, 0.6)},
        };
        // The lines must follow the fill, which would otherwise cover them.
        for (const auto& line : lines) {
            m_drawer->MoveTo(drawInfo, {box.left, line.y});
            m_drawer->LineTo(drawInfo, {box.right - 1, line.y}, 1, line.colour);
        }
    }
}
