/*
 * Turns drawing calls into a list a test can compare: the four drawing methods append to one
 * shared list, so it also keeps the order in which different kinds of shape were drawn. Clip
 * requests and state saves are tracked apart from it. The QPainter argument is never read, so a
 * null one will do.
 */
#pragma once

#include "platform/Installed.h"
#include "platform/ShapePainter.h"

#include <string>
#include <vector>

namespace Platform {

// Records the shapes instead of painting them; every rectangle counts as visible
// unless the test says otherwise.
class CFakeShapePainter final : public IShapePainter {
public:
    struct CShape {
        std::string kind;  // "fill", "polyline", "line", "polygon"
        std::vector<Point> points;
        Rect rect;
        // Stays 0 for fills and polygons, which have no pen width to record.
        std::int32_t width = 0;
        ShapeColor color;
        LineStyle style = LineStyle::kSolid;
    };

    void FillRect(QPainter*, const Rect& rect, ShapeColor color) override {
        shapes.push_back({"fill", {}, rect, 0, color, LineStyle::kSolid});
    }
    void DrawPolyline(QPainter*, const std::vector<Point>& points, std::int32_t width, ShapeColor color) override {
        shapes.push_back({"polyline", points, {}, width, color, LineStyle::kSolid});
    }
    void DrawLine(QPainter*, Point from, Point to, std::int32_t width, ShapeColor color, LineStyle style) override {
        shapes.push_back({"line", {from, to}, {}, width, color, style});
    }
    void FillPolygon(QPainter*, const std::vector<Point>& points, ShapeColor color) override {
        shapes.push_back({"polygon", points, {}, 0, color, LineStyle::kSolid});
    }
    // A save that is told to fail is still counted in `saved`.
    bool SaveState(QPainter*) override {
        ++saved;
        return !failSave;
    }
    bool RestoreState(QPainter*) override {
        ++restored;
        return true;
    }
    // Answers false for every rectangle; the clip is only noted and has no effect on IsVisible.
    bool NarrowClip(QPainter*, const Rect& rect) override {
        clips.push_back(rect);
        return false;
    }
    bool IsVisible(QPainter*, const Rect&) override { return visible; }

    std::vector<CShape> shapes;
    std::vector<Rect> clips;
    int saved = 0;
    int restored = 0;
    bool failSave = false;
    bool visible = true;
};

using CShapePainterScope = CInstallScope<IShapePainter>;

}  // namespace Platform
