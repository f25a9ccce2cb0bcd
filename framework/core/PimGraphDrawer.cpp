/*
 * Draws the framework's shapes by converting its points, rectangles and colors to the platform's
 * types and passing them to the shape painter, on the painter of the given draw info. Drawers come
 * from the resource factory, reached through the resource manager. A drawer keeps a current
 * position for MoveTo and LineTo and a count of saved states for BeginClip and EndClip, so those
 * calls belong in sequence on one drawer.
 */
#include "framework/core/PimGraphDrawer.h"

#include "framework/core/PimResourceManager.h"

#include "foundation/ul/DrawInfo.h"
#include "platform/ShapePainter.h"

namespace {

// Drawing takes the high byte of each 16-bit component.
Platform::ShapeColor ToShapeColor(const CPimColor& color) {
    // The low byte is dropped without rounding: 0x80FF becomes 0x80, and 0x00FF becomes 0.
    return {static_cast<std::uint8_t>(color.red >> 8), static_cast<std::uint8_t>(color.green >> 8),
            static_cast<std::uint8_t>(color.blue >> 8)};
}

Platform::Point ToPoint(CPimPoint point) { return {point.x, point.y}; }

std::vector<Platform::Point> ToPoints(const CPimPoints& points) {
    std::vector<Platform::Point> converted;
    converted.reserve(points.size());
    for (const CPimPoint& p : points) {
        converted.push_back(ToPoint(p));
    }
    return converted;
}

Platform::Rect ToRect(const CPimRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

std::unique_ptr<CPimGraphDrawer> CResourceFactory::CreateGraphDrawer() { return std::make_unique<CGraphDrawer>(); }

std::unique_ptr<CPimGraphDrawer> PimCreateGraphDrawer() {
    // Gives null when there is no resource manager or it has no factory, so callers must check the
    // result.
    CPimResourceManager* manager = CPimResourceManager::GetInstance();
    IPimResourceFactory* factory = manager ? manager->GetResourceFactory() : nullptr;
    return factory ? factory->CreateGraphDrawer() : nullptr;
}

void CGraphDrawer::FillRect(const UL::ADrawInfo& drawInfo, const CPimRect& rect, const CPimColor& color) {
    // The fill covers the rectangle and nothing else: no clip of its own is needed, and setting one
    // (a copy of the painter's state and a region) costs more than a small rectangle's pixels.
    Platform::GetShapePainter().FillRect(drawInfo.GetPainter(), ToRect(rect), ToShapeColor(color));
}

void CGraphDrawer::FillRects(const UL::ADrawInfo& drawInfo, const std::vector<CPimRect>& rects,
                             const CPimColor& color) {
    // Replaces the base class's loop of single fills with one painter call for the whole list.
    std::vector<Platform::Rect> shapes;
    shapes.reserve(rects.size());
    for (const CPimRect& rect : rects) {
        shapes.push_back(ToRect(rect));
    }
    Platform::GetShapePainter().FillRects(drawInfo.GetPainter(), shapes, ToShapeColor(color));
}

void CGraphDrawer::DrawPolyline(const UL::ADrawInfo& drawInfo, const CPimPoints& points, std::int32_t width,
                                const CPimColor& color) {
    Platform::GetShapePainter().DrawPolyline(drawInfo.GetPainter(), ToPoints(points), width, ToShapeColor(color));
}

void CGraphDrawer::MoveTo(const UL::ADrawInfo& drawInfo, CPimPoint point) {
    (void)drawInfo;
    // Paints nothing. The position lives in the drawer and not in the painter's state, so EndClip
    // does not bring back an earlier one.
    m_current = point;
}

void CGraphDrawer::LineTo(const UL::ADrawInfo& drawInfo, CPimPoint point, std::int32_t width,
                          const CPimColor& color) {
    // Any value other than kDash and kDot draws a solid line.
    const auto style = lineStyle == kDash  ? Platform::LineStyle::kDash
                       : lineStyle == kDot ? Platform::LineStyle::kDot
                                           : Platform::LineStyle::kSolid;
    Platform::GetShapePainter().DrawLine(drawInfo.GetPainter(), ToPoint(m_current), ToPoint(point), width,
                                         ToShapeColor(color), style);
    // Lets calls chain: after MoveTo (0,0), LineTo (10,0) and LineTo (10,5) draw two joined
    // segments.
    m_current = point;
}

void CGraphDrawer::FillPolygon(const UL::ADrawInfo& drawInfo, const CPimPoints& points, const CPimColor& color) {
    Platform::GetShapePainter().FillPolygon(drawInfo.GetPainter(), ToPoints(points), ToShapeColor(color));
}

bool CGraphDrawer::BeginClip(const UL::ADrawInfo& drawInfo, const CPimRect& rect) {
    Platform::IShapePainter& shapes = Platform::GetShapePainter();
    if (!shapes.SaveState(drawInfo.GetPainter())) {
        return false;
    }
    // Counted as soon as the state is saved, whatever NarrowClip returns: false may also mean that
    // the clip left is one rectangle, and an EndClip is due then as well.
    ++m_savedStates;
    return shapes.NarrowClip(drawInfo.GetPainter(), ToRect(rect));
}

bool CGraphDrawer::EndClip(const UL::ADrawInfo& drawInfo) {
    // With nothing saved by this drawer the painter is left alone, so a surplus call cannot
    // restore a state saved elsewhere on it. After two nested BeginClip calls that saved their
    // states, a third EndClip returns false.
    if (m_savedStates == 0) {
        return false;
    }
    --m_savedStates;
    return Platform::GetShapePainter().RestoreState(drawInfo.GetPainter());
}
