#include "platform/ShapePainter.h"

#include "platform/Installed.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>


namespace Platform {

namespace {

// Half-open rectangles become Qt's (x, y, width, height) form here and nowhere else.
QRect ToShapeRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

QColor ToQColor(ShapeColor color) { return QColor(color.red, color.green, color.blue); }

QPolygon ToQPolygon(const std::vector<Point>& points) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points) {
        polygon.append(QPoint(p.x, p.y));
    }
    return polygon;
}

QPen MakePen(std::int32_t width, ShapeColor color, Qt::PenStyle style) {
    QPen pen(ToQColor(color));
    pen.setStyle(style);
    if (width > 1) {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setWidth(0);  // cosmetic: exactly one pixel
    }
    return pen;
}

// Keeps the painter's state for the length of one drawing call.
class CStateScope {
public:
    explicit CStateScope(QPainter& painter) : m_painter(painter) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setBackgroundMode(Qt::TransparentMode);
    }
    ~CStateScope() { m_painter.restore(); }
    CStateScope(const CStateScope&) = delete;
    CStateScope& operator=(const CStateScope&) = delete;

private:
    QPainter& m_painter;
};

void SetPixel(QPainter& painter, Point point, ShapeColor color) {
    painter.fillRect(QRect(point.x, point.y, 1, 1), ToQColor(color));
}

// A line of two points across or down, one pixel wide, on a painter that neither smooths nor scales
// and is moved by whole pixels only: its pixels are a rectangle's.
bool IsStraightHairline(const QPainter& painter, const std::vector<Point>& points, std::int32_t width) {
    if (points.size() != 2 || width > 1 || (points[0].x != points[1].x && points[0].y != points[1].y) ||
        !painter.isActive() || painter.testRenderHint(QPainter::Antialiasing)) {
        return false;
    }
    const QTransform& transform = painter.transform();
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

}  // namespace

void CQtShapePainter::FillRect(QPainter* painter, const Rect& rect, ShapeColor color) {
    if (!painter || !painter->isActive() || rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    // A solid colour fills whole pixels and uses neither pen, brush nor background: without
    // antialiasing there is no state to keep, and keeping it (a copy of the painter's state,
    // its clip included) costs more than a small rectangle's pixels.
    if (!painter->testRenderHint(QPainter::Antialiasing)) {
        painter->fillRect(ToShapeRect(rect), ToQColor(color));
        return;
    }
    const CStateScope state(*painter);
    painter->fillRect(ToShapeRect(rect), ToQColor(color));
}

void CQtShapePainter::FillRects(QPainter* painter, const std::vector<Rect>& rects, ShapeColor color) {
    if (!painter || !painter->isActive() || rects.empty()) {
        return;
    }
    std::vector<QRect> shapes;
    shapes.reserve(rects.size());
    for (const Rect& rect : rects) {
        if (rect.right > rect.left && rect.bottom > rect.top) {
            shapes.push_back(ToShapeRect(rect));
        }
    }
    // Rectangles drawn without a pen are filled exactly as fillRect fills them, and the
    // painter walks them in one call.
    const CStateScope state(*painter);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ToQColor(color));
    painter->drawRects(shapes.data(), static_cast<int>(shapes.size()));
}

void CQtShapePainter::DrawPolyline(QPainter* painter, const std::vector<Point>& points, std::int32_t width,
                                   ShapeColor color) {
    if (!painter || points.empty()) {
        return;
    }
    if (IsStraightHairline(*painter, points, width)) {
        // The pixels from the first point to the last, both included: one fill, no pen and no
        // state to keep (the grid's and the ruler's lines are all of this kind).
        painter->fillRect(QRect(QPoint(std::min(points[0].x, points[1].x), std::min(points[0].y, points[1].y)),
                                QPoint(std::max(points[0].x, points[1].x), std::max(points[0].y, points[1].y))),
                          ToQColor(color));
        return;
    }
    const CStateScope state(*painter);
    if (points.size() > 1) {
        painter->setPen(MakePen(width, color, Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(ToQPolygon(points));
    }
    SetPixel(*painter, points.back(), color);
}

void CQtShapePainter::DrawLine(QPainter* painter, Point from, Point to, std::int32_t width, ShapeColor color,
                               LineStyle style) {
    if (!painter) {
        return;
    }
    const Qt::PenStyle penStyle = style == LineStyle::kDash  ? Qt::DashLine
                                  : style == LineStyle::kDot ? Qt::DotLine
                                                             : Qt::SolidLine;
    const CStateScope state(*painter);
    painter->setPen(MakePen(width, color, penStyle));
    painter->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    SetPixel(*painter, to, color);
}

void CQtShapePainter::FillPolygon(QPainter* painter, const std::vector<Point>& points, ShapeColor color) {
    if (!painter || points.empty()) {
        return;
    }
    const CStateScope state(*painter);
    painter->setPen(MakePen(1, color, Qt::SolidLine));
    painter->setBrush(ToQColor(color));
    painter->drawPolygon(ToQPolygon(points));
}

bool CQtShapePainter::SaveState(QPainter* painter) {
    if (!painter || !painter->isActive()) {
        return false;
    }
    painter->save();
    return true;
}

bool CQtShapePainter::RestoreState(QPainter* painter) {
    if (!painter || !painter->isActive()) {
        return false;
    }
    painter->restore();
    return true;
}

bool CQtShapePainter::NarrowClip(QPainter* painter, const Rect& rect) {
    if (!painter) {
        return false;
    }
    painter->setClipRect(ToShapeRect(rect), painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return painter->clipRegion().rectCount() > 1;
}

bool CQtShapePainter::IsVisible(QPainter* painter, const Rect& rect) {
    if (!painter || rect.right <= rect.left || rect.bottom <= rect.top) {
        return false;
    }
    const QRect r = ToShapeRect(rect);
    if (painter->hasClipping()) {
        return painter->clipRegion().intersects(r);
    }
    const QPaintDevice* device = painter->device();
    return device && QRect(0, 0, device->width(), device->height()).intersects(r);
}

IShapePainter& GetShapePainter() { return InstalledOr<IShapePainter, CQtShapePainter>(); }

void InstallShapePainter(IShapePainter* painter) { InstalledSlot<IShapePainter>() = painter; }

}  // namespace Platform
