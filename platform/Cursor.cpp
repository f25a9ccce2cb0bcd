/*
 * Shows cursor shapes on a widget and reads or moves the pointer through Qt. Registered image
 * paths stay in a map until SetShape first needs an id, when LoadCursor builds the cursor and
 * caches it. Target picks the widget that receives the shape. The CQtCursor methods check
 * HasWidgets first, because they may be called without a QApplication.
 */
#include "platform/Cursor.h"

#include "platform/Installed.h"
#include "platform/QtWindow.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QPointer>

#include <map>

namespace Platform {

namespace {

struct SCursorImage {
    std::string path;
    Point hotSpot;
};

std::map<std::int32_t, SCursorImage>& CursorImages() {
    static std::map<std::int32_t, SCursorImage> images;
    return images;
}

// QPointer turns null when the widget is destroyed, so Target then falls back to the widget under
// the pointer.
QPointer<QWidget>& CursorWindow() {
    static QPointer<QWidget> window;
    return window;
}

bool HasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Loaded once per id; an image that cannot be read gives the arrow, so the
// pointer never vanishes.
QCursor LoadCursor(std::int32_t id) {
    // Kept to the end of the process: cursors must not outlive the application object's
    // clean-up in a static destructor.
    static auto& loaded = *new std::map<std::int32_t, QCursor>;
    const auto found = loaded.find(id);
    if (found != loaded.end()) {
        return found->second;
    }
    QCursor cursor(Qt::ArrowCursor);
    const auto image = CursorImages().find(id);
    if (image != CursorImages().end()) {
        const QPixmap pixmap(QString::fromStdString(image->second.path));
        if (!pixmap.isNull()) {
            cursor = QCursor(pixmap, image->second.hotSpot.x, image->second.hotSpot.y);
        }
    }
    // The arrow fallback is cached too, so an id's image must be registered before its first use;
    // a later registration does not change the cached cursor.
    loaded.emplace(id, cursor);
    return cursor;
}

// A window set by SetCursorWindow wins wherever the pointer is. Otherwise the result is null when
// the pointer is over none of the program's widgets, and SetShape changes nothing.
QWidget* Target() {
    if (QWidget* window = CursorWindow()) {
        return window;
    }
    return QApplication::widgetAt(QCursor::pos());
}

}  // namespace

void RegisterCursorResource(std::int32_t id, const std::string& imagePath, Point hotSpot) {
    CursorImages()[id] = {imagePath, hotSpot};
}

void SetCursorWindow(QWidget* widget) { CursorWindow() = widget; }

void CQtCursor::SetShape(std::int32_t resourceId) {
    if (!HasWidgets()) {
        return;
    }
    if (QWidget* target = Target()) {
        target->setCursor(resourceId == kArrowCursorId ? QCursor(Qt::ArrowCursor) : LoadCursor(resourceId));
    }
}

void CQtCursor::SetArrow() { SetShape(kArrowCursorId); }

std::optional<Point> CQtCursor::GetPosition() const {
    if (!HasWidgets()) {
        return std::nullopt;
    }
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
}

void CQtCursor::SetPosition(Point screenPoint) {
    if (HasWidgets()) {
        QCursor::setPos(screenPoint.x, screenPoint.y);
    }
}

ICursor& GetCursor() { return InstalledOr<ICursor, CQtCursor>(); }
void InstallCursor(ICursor* cursor) { InstalledSlot<ICursor>() = cursor; }

}  // namespace Platform
