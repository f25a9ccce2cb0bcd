#pragma once

// Keeping top-level windows (panel frames, tips) whole on the screen. Only for code
// that may use Qt.
#include "platform/Geometry.h"

#include <QRect>

#include <vector>

namespace Platform {

// Where a frame of frameSize whose top-left corner is asked at topLeft goes so that all
// of it lies in area; a frame larger than the area keeps its top-left corner in it.
Point KeepFrameInside(Point topLeft, Size frameSize, const Rect& area);

// Where a window asked at `window` goes: inside the area, of the screens' `areas`, that
// shows most of it, or inside `primary` when none shows any of it (a screen no longer
// attached). It moves by the least it needs and keeps its size.
Point KeepInsideScreens(const Rect& window, const std::vector<Rect>& areas, const Rect& primary);

// A top-level window's outer rectangle (frame included) moved whole into the available
// area (the screen less its panels) of the screen that shows most of it, by the rule above.
QRect KeepWindowOnScreen(const QRect& window);

}  // namespace Platform
