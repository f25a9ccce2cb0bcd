#pragma once

#include "framework/script/PimColor.h"
#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <vector>

namespace UL {
class ADrawInfo;
}

using CPimPoints = std::vector<CPimPoint>;

// Lines, polygons and filled rectangles in a paint's window coordinates. Controls
// that draw shapes get one from the resource factory and own it.
class CPimGraphDrawer {
public:
    enum ELineStyle : std::int32_t { kSolid = 0, kDash = 1, kDot = 2 };

    virtual ~CPimGraphDrawer() = default;

    virtual void FillRect(const UL::ADrawInfo& drawInfo, const CPimRect& rect, const CPimColor& color) = 0;
    // Each rectangle as FillRect fills it, in their order.
    virtual void FillRects(const UL::ADrawInfo& drawInfo, const std::vector<CPimRect>& rects, const CPimColor& color) {
        for (const CPimRect& rect : rects) {
            FillRect(drawInfo, rect, color);
        }
    }
    // Includes the last point; one point sets one pixel; no point draws nothing.
    virtual void DrawPolyline(const UL::ADrawInfo& drawInfo, const CPimPoints& points, std::int32_t width,
                              const CPimColor& color) = 0;
    virtual void MoveTo(const UL::ADrawInfo& drawInfo, CPimPoint point) = 0;
    // From the current position in the line style; includes the point, which becomes
    // the current position.
    virtual void LineTo(const UL::ADrawInfo& drawInfo, CPimPoint point, std::int32_t width,
                        const CPimColor& color) = 0;
    virtual void FillPolygon(const UL::ADrawInfo& drawInfo, const CPimPoints& points, const CPimColor& color) = 0;
    // Saves the drawing state and narrows the clip to the rectangle: false when the
    // state could not be saved, else whether the clip left is not one rectangle.
    virtual bool BeginClip(const UL::ADrawInfo& drawInfo, const CPimRect& rect) = 0;
    // Restores the state of the last BeginClip; false when there is none.
    virtual bool EndClip(const UL::ADrawInfo& drawInfo) = 0;

    // Set directly by the drawer's owner.
    std::int32_t lineStyle = kSolid;
};

// The drawer that paints through the platform's shape painter on the paint's painter.
class CGraphDrawer final : public CPimGraphDrawer {
public:
    void FillRect(const UL::ADrawInfo& drawInfo, const CPimRect& rect, const CPimColor& color) override;
    void FillRects(const UL::ADrawInfo& drawInfo, const std::vector<CPimRect>& rects, const CPimColor& color) override;
    void DrawPolyline(const UL::ADrawInfo& drawInfo, const CPimPoints& points, std::int32_t width,
                      const CPimColor& color) override;
    void MoveTo(const UL::ADrawInfo& drawInfo, CPimPoint point) override;
    void LineTo(const UL::ADrawInfo& drawInfo, CPimPoint point, std::int32_t width,
                const CPimColor& color) override;
    void FillPolygon(const UL::ADrawInfo& drawInfo, const CPimPoints& points, const CPimColor& color) override;
    bool BeginClip(const UL::ADrawInfo& drawInfo, const CPimRect& rect) override;
    bool EndClip(const UL::ADrawInfo& drawInfo) override;

private:
    CPimPoint m_current;
    // States saved by BeginClip and not yet restored.
    int m_savedStates = 0;
};
