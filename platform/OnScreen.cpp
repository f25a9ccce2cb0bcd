/*
 * Moves a window's rectangle so that it lies on a screen. KeepWindowOnScreen collects the screens'
 * areas from Qt, KeepInsideScreens picks one by overlap, and KeepFrameInside does the moving. The
 * last two work on plain rectangles and need no running Qt application.
 */
#include "platform/OnScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace Platform {

Point KeepFrameInside(Point topLeft, Size frameSize, const Rect& area) {
    // Right and bottom edges first, so that a frame larger than the area keeps its title
    // bar and left edge in it.
    const auto inside = [](std::int32_t at, std::int32_t length, std::int32_t low, std::int32_t high) {
        // In an area from 0 to 1920, a frame 100 wide asked at 1900 goes to 1820; one 2000 wide
        // gives -80, which the lower bound lifts to 0.
        const std::int64_t last = std::int64_t(high) - length;
        return static_cast<std::int32_t>(std::max<std::int64_t>(low, std::min<std::int64_t>(at, last)));
    };
    return {inside(topLeft.x, frameSize.cx, area.left, area.right), inside(topLeft.y, frameSize.cy, area.top, area.bottom)};
}

Point KeepInsideScreens(const Rect& window, const std::vector<Rect>& areas, const Rect& primary) {
    const auto shown = [&window](const Rect& area) {
        const std::int64_t width = std::int64_t(std::min(window.right, area.right)) - std::max(window.left, area.left);
        const std::int64_t height = std::int64_t(std::min(window.bottom, area.bottom)) - std::max(window.top, area.top);
        return width > 0 && height > 0 ? width * height : 0;
    };
    const Rect* best = &primary;
    std::int64_t bestShown = 0;
    for (const Rect& area : areas) {
        // The strict comparison leaves primary in place when nothing overlaps and gives a tie to
        // the earlier area.
        if (shown(area) > bestShown) {
            best = &area;
            bestShown = shown(area);
        }
    }
    return KeepFrameInside(window.TopLeft(), {window.Width(), window.Height()}, *best);
}

QRect KeepWindowOnScreen(const QRect& window) {
    // QRect::right() is left + width - 1, while Rect's right and bottom lie just past the last
    // pixel, so they are computed from the size.
    const auto toRect = [](const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; };
    std::vector<Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(toRect(screen->availableGeometry()));
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) {
        return window;
    }
    const Point inside = KeepInsideScreens(toRect(window), areas, toRect(primary->availableGeometry()));
    return QRect(QPoint(inside.x, inside.y), window.size());
}

}  // namespace Platform
