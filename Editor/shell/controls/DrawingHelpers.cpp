/*
 * Offers stateless helpers for drawing clipped shapes, shading colors, testing rectangles and
 * showing a popup menu. Clipping is done on the coordinates before the drawer is called: fills are
 * reduced to the overlap, while frames are handled side by side so that a cut edge does not look
 * like a border. Colors are shifted by one common step on 16-bit channels. The menu helper turns
 * string ids into localized items and returns the tracking result.
 */
#include "Editor/shell/controls/DrawingHelpers.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimPopupMenu.h"

#include "foundation/gt/LanguageStringTable.h"

#include <algorithm>
#include <optional>

namespace {

// `rect` cut to `clip`; none when they do not meet (rectangles are right and bottom exclusive:
// touching edges share no pixel).
std::optional<CPimRect> RectCutToClip(const CPimRect& rect, const CPimRect& clip) {
    const CPimRect cut{std::max(rect.left, clip.left), std::max(rect.top, clip.top), std::min(rect.right, clip.right),
                       std::min(rect.bottom, clip.bottom)};
    // With exclusive edges, equal coordinates already mean an empty cut: 0 to 10 against 10 to 20
    // gives left 10 and right 10.
    if (cut.left >= cut.right || cut.top >= cut.bottom) {
        return std::nullopt;
    }
    return cut;
}

}  // namespace

void DrawRectClipped(CPimGraphDrawer& drawer, const UL::ADrawInfo& drawInfo, const CPimRect& rect,
                     const CPimColor& color, const CPimRect* clip) {
    if (!clip) {
        drawer.FillRect(drawInfo, rect, color);
        return;
    }
    // A rectangle wholly outside the clip draws nothing.
    if (const std::optional<CPimRect> cut = RectCutToClip(rect, *clip)) {
        drawer.FillRect(drawInfo, *cut, color);
    }
}

void AddRectClipped(std::vector<CPimRect>& rects, const CPimRect& rect, const CPimRect& clip) {
    // Empty cuts are not added, so the list can end up shorter than the number of calls.
    if (const std::optional<CPimRect> cut = RectCutToClip(rect, clip)) {
        rects.push_back(*cut);
    }
}

void DrawLine(CPimGraphDrawer& drawer, const UL::ADrawInfo& drawInfo, std::int32_t x1, std::int32_t y1,
              std::int32_t x2, std::int32_t y2, const CPimColor& color) {
    drawer.DrawPolyline(drawInfo, CPimPoints{{x1, y1}, {x2, y2}}, 1, color);
}

void DrawFrameClipped(CPimGraphDrawer& drawer, const UL::ADrawInfo& drawInfo, const CPimRect& rect,
                      const CPimColor& color, const CPimRect* clip) {
    if (!clip) {
        // The outline returns to its first point to close the frame. Right and bottom are
        // exclusive, so the lines run on the last pixel inside, at minus 1.
        drawer.DrawPolyline(drawInfo,
                            CPimPoints{{rect.left, rect.top},
                                       {rect.right - 1, rect.top},
                                       {rect.right - 1, rect.bottom - 1},
                                       {rect.left, rect.bottom - 1},
                                       {rect.left, rect.top}},
                            1, color);
        return;
    }
    const bool rightClipped = clip->right < rect.right;
    const bool bottomClipped = clip->bottom < rect.bottom;
    // r and b are the last column and row to draw. For a rectangle from 0 to 100 and a clip ending
    // at 60, r is 59: top and bottom stop there and no right side is drawn.
    const std::int32_t r = rightClipped ? clip->right - 1 : rect.right - 1;
    const std::int32_t b = bottomClipped ? clip->bottom - 1 : rect.bottom - 1;
    const std::int32_t l = std::max(rect.left, clip->left);
    const std::int32_t t = std::max(rect.top, clip->top);
    // A side is drawn only if the clip did not move it; otherwise a line would appear at the
    // clip's edge, where the frame has none.
    if (rect.left >= clip->left) {
        DrawLine(drawer, drawInfo, l, t, l, b, color);
    }
    if (rect.top >= clip->top) {
        DrawLine(drawer, drawInfo, l, t, r, t, color);
    }
    if (!rightClipped) {
        DrawLine(drawer, drawInfo, r, t, r, b, color);
    }
    if (!bottomClipped) {
        DrawLine(drawer, drawInfo, l, b, r, b, color);
    }
}

namespace {

// The smallest step per channel, so that a shade remains distinguishable even at 0 percent or with
// little room left.
constexpr std::int32_t kLeastChange = 4096;

std::int32_t ClampPercent(std::int32_t percent) { return std::clamp(percent, 0, 100); }

std::uint16_t Channel(std::int32_t value) { return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF)); }

}  // namespace

// The percentage applies to the room above the brightest channel. For 50000, 20000, 10000 at 50
// percent the room is 15535 and the step 7767, giving 57767, 27767, 17767. When the minimum step
// exceeds the room, the brightest channel stops at 0xFFFF while the others may still rise.
CPimColor LightenColor(const CPimColor& color, std::int32_t percent) {
    const std::int32_t room = 0xFFFF - std::max({color.red, color.green, color.blue});
    const std::int32_t e = room * ClampPercent(percent) / 100;
    const std::int32_t step = e < kLeastChange + 1 ? kLeastChange : e;
    return {Channel(color.red + step), Channel(color.green + step), Channel(color.blue + step)};
}

// Mirrors LightenColor with the darkest channel as the room: 50000, 20000, 10000 at 50 percent
// gives a step of 5000 and the result 45000, 15000, 5000. A channel already at 0 stays there.
CPimColor DarkenColor(const CPimColor& color, std::int32_t percent) {
    const std::int32_t room = std::min({color.red, color.green, color.blue});
    const std::int32_t e = room * ClampPercent(percent) / 100;
    const std::int32_t step = e < kLeastChange + 1 ? kLeastChange : e;
    return {Channel(color.red - step), Channel(color.green - step), Channel(color.blue - step)};
}

bool RectHitTest(const CPimRect& outer, const CPimRect& inner, bool contained) {
    // Without `contained` one shared pixel is enough, and the order of the two rectangles does not
    // matter.
    if (!contained) {
        return std::max(outer.left, inner.left) < std::min(outer.right, inner.right) &&
               std::max(outer.top, inner.top) < std::min(outer.bottom, inner.bottom);
    }
    // In 64 bits: right - 1 and bottom - 1 of any script rectangle.
    const auto within = [](std::int64_t v, std::int32_t low, std::int32_t high) { return low <= v && v < high; };
    // The first and last pixel of `inner` are tested on each axis, so equal edges count as
    // contained: a right of 100 in both tests 99 < 100.
    return within(inner.left, outer.left, outer.right) &&
           within(std::int64_t{inner.right} - 1, outer.left, outer.right) &&
           within(inner.top, outer.top, outer.bottom) && within(std::int64_t{inner.bottom} - 1, outer.top, outer.bottom);
}

std::int32_t ShowPopupMenuOfStrings(const std::vector<std::pair<std::int32_t, bool>>& items) {
    CPimPopupMenu* menu = PimGetFramework().GetPopupMenu();
    if (!menu) {
        // Without a popup menu the caller gets -1 and nothing is shown.
        return -1;
    }
    const GT::CLanguageStringTable& texts = PimGetLocalizedStrings();
    CPimPopupMenuItems menuItems;
    for (const auto& [id, enabled] : items) {
        // Disabled entries are appended too, so menu positions match positions in `items`.
        menuItems.Append(texts.GetString(id)).SetEnabled(enabled);
    }
    // The result is passed on as it comes and is not translated back into a string id.
    return menu->TrackIndex(menuItems, -1, std::nullopt, false);
}
