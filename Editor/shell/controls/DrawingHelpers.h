#pragma once

// Small drawing and geometry helpers of the editor's large controls.

#include "framework/core/PimGraphDrawer.h"
#include "framework/script/PimColor.h"
#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace UL {
class ADrawInfo;
}

// Fills `rect`, cut to `clip` when one is given (nothing when they do not meet).
void DrawRectClipped(CPimGraphDrawer& drawer, const UL::ADrawInfo& drawInfo, const CPimRect& rect,
                     const CPimColor& color, const CPimRect* clip);
// Adds `rect` cut to `clip` to the rectangles a FillRects draws (nothing when they do not meet).
void AddRectClipped(std::vector<CPimRect>& rects, const CPimRect& rect, const CPimRect& clip);
// One-pixel line including both end points.
void DrawLine(CPimGraphDrawer& drawer, const UL::ADrawInfo& drawInfo, std::int32_t x1, std::int32_t y1,
              std::int32_t x2, std::int32_t y2, const CPimColor& color);
// The one-pixel outline just inside `rect`. With a clip, an edge outside it on the
// left or top is left out and a right or bottom edge beyond it is not drawn.
void DrawFrameClipped(CPimGraphDrawer& drawer, const UL::ADrawInfo& drawInfo, const CPimRect& rect,
                      const CPimColor& color, const CPimRect* clip);

// Draws inside `rect` only, for as long as it lives. The drawer reports a plain
// rectangle as "not complex" but clips all the same, so the clip always ends.
// Without a drawer nothing is cut.
class CClipScope {
public:
    CClipScope(CPimGraphDrawer* drawer, const UL::ADrawInfo& drawInfo, const CPimRect& rect)
        : m_drawer(drawer), m_drawInfo(drawInfo) {
        if (m_drawer) {
            m_drawer->BeginClip(drawInfo, rect);
        }
    }
    ~CClipScope() {
        if (m_drawer) {
            m_drawer->EndClip(m_drawInfo);
        }
    }
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

private:
    CPimGraphDrawer* m_drawer;
    const UL::ADrawInfo& m_drawInfo;
};

// Brighter or darker by a share (0..100) of the smallest room left, but by at
// least 4096 per channel where a channel does not hit its limit.
CPimColor LightenColor(const CPimColor& color, std::int32_t percent);
CPimColor DarkenColor(const CPimColor& color, std::int32_t percent);

// contained: `inner` lies wholly in `outer`; otherwise the two overlap.
bool RectHitTest(const CPimRect& outer, const CPimRect& inner, bool contained);

// A menu of message texts (id, enabled) at the pointer; the chosen index or -1.
std::int32_t ShowPopupMenuOfStrings(const std::vector<std::pair<std::int32_t, bool>>& items);
