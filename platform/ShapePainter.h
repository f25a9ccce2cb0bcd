#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <vector>

class QPainter;

namespace Platform {

struct ShapeColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const ShapeColor&, const ShapeColor&) = default;
};

enum class LineStyle : std::int32_t { kSolid = 0, kDash = 1, kDot = 2 };

// Lines, polygons and filled rectangles on a painter, without antialiasing. Rectangles
// are half-open like everywhere above the platform; pens wider than one pixel have
// round caps and joins. Every operation leaves the painter's pen, brush and clip as
// it found them and does nothing without a painter.
class IShapePainter {
public:
    virtual ~IShapePainter() = default;

    // Covers [left, right) x [top, bottom); an empty rectangle paints nothing.
    virtual void FillRect(QPainter* painter, const Rect& rect, ShapeColor color) = 0;
    // Each rectangle as FillRect covers it, in their order: many small marks in one call.
    virtual void FillRects(QPainter* painter, const std::vector<Rect>& rects, ShapeColor color) {
        for (const Rect& rect : rects) {
            FillRect(painter, rect, color);
        }
    }
    // One connected line through the points that includes the last point's pixel; a
    // single point sets that pixel, no point draws nothing.
    virtual void DrawPolyline(QPainter* painter, const std::vector<Point>& points, std::int32_t width,
                              ShapeColor color) = 0;
    // A line from `from` to `to` including the pixel at `to`; the gaps of dashed and
    // dotted lines keep what was there.
    virtual void DrawLine(QPainter* painter, Point from, Point to, std::int32_t width, ShapeColor color,
                          LineStyle style) = 0;
    // The closed polygon, outline and inside in the colour.
    virtual void FillPolygon(QPainter* painter, const std::vector<Point>& points, ShapeColor color) = 0;

    // Saves the painter's state; false without a painter.
    virtual bool SaveState(QPainter* painter) = 0;
    // Restores the last saved state; the caller pairs it with its own SaveState.
    virtual bool RestoreState(QPainter* painter) = 0;
    // Narrows the clip to the rectangle; true when what remains is not one rectangle.
    virtual bool NarrowClip(QPainter* painter, const Rect& rect) = 0;
    // Whether any of the rectangle lies inside the painter's clip, or inside its
    // device when it does not clip.
    virtual bool IsVisible(QPainter* painter, const Rect& rect) = 0;
};

class CQtShapePainter final : public IShapePainter {
public:
    void FillRect(QPainter* painter, const Rect& rect, ShapeColor color) override;
    void FillRects(QPainter* painter, const std::vector<Rect>& rects, ShapeColor color) override;
    void DrawPolyline(QPainter* painter, const std::vector<Point>& points, std::int32_t width,
                      ShapeColor color) override;
    void DrawLine(QPainter* painter, Point from, Point to, std::int32_t width, ShapeColor color,
                  LineStyle style) override;
    void FillPolygon(QPainter* painter, const std::vector<Point>& points, ShapeColor color) override;
    bool SaveState(QPainter* painter) override;
    bool RestoreState(QPainter* painter) override;
    bool NarrowClip(QPainter* painter, const Rect& rect) override;
    bool IsVisible(QPainter* painter, const Rect& rect) override;
};

// Passing null restores the Qt painter.
IShapePainter& GetShapePainter();
void InstallShapePainter(IShapePainter* painter);

}  // namespace Platform
