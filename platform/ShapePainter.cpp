#include "platform/ShapePainter.h"

#include "platform/Installed.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRegion>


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

}  // namespace

void CQtShapePainter::FillRect(QPainter* painter, const Rect& rect, ShapeColor color) {
    if (!painter || rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    const CStateScope state(*painter);
    painter->fillRect(ToShapeRect(rect), ToQColor(color));
}

void CQtShapePainter::DrawPolyline(QPainter* painter, const std::vector<Point>& points, std::int32_t width,
                                   ShapeColor color) {
    if (!painter || points.empty()) {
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
