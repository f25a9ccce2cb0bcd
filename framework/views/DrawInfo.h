#pragma once

#include "framework/script/PimGeometry.h"

#include "foundation/ul/DrawInfo.h"

#include <vector>

// One paint: the painter of the window's back buffer and the rectangles that need
// painting. Views skip what those rectangles do not touch.
class CDrawInfo : public UL::ADrawInfo {
public:
    // Without update rectangles the painter's own clip decides what is visible.
    explicit CDrawInfo(QPainter* painter, const std::vector<CPimRect>* updateRects = nullptr)
        : UL::ADrawInfo(painter), m_updateRects(updateRects) {}

    // A rectangle that only touches an update rectangle along an edge counts.
    bool IsVisible(const CPimRect& rect) const;
    bool IsVisible(const UL::Rect& rect) const override;

    const std::vector<CPimRect>* GetUpdateRects() const { return m_updateRects; }

private:
    const std::vector<CPimRect>* m_updateRects;
};
