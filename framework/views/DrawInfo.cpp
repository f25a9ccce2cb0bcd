/*
 * Tells views whether a rectangle needs painting: by the update rectangles if a list was given,
 * otherwise by the painter's clip. A list that is given but empty makes every rectangle invisible.
 */
#include "framework/views/DrawInfo.h"

#include "platform/ShapePainter.h"

#include <algorithm>

bool CDrawInfo::IsVisible(const CPimRect& rect) const {
    if (m_updateRects) {
        return std::any_of(m_updateRects->begin(), m_updateRects->end(), [&rect](const CPimRect& update) {
            CPimRect overlap;
            return overlap.Intersect(rect, update);
        });
    }
    return Platform::GetShapePainter().IsVisible(GetPainter(), {rect.left, rect.top, rect.right, rect.bottom});
}

bool CDrawInfo::IsVisible(const UL::Rect& rect) const {
    return IsVisible(CPimRect{rect.left, rect.top, rect.right, rect.bottom});
}
