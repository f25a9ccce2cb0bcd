#pragma once

#include <string>

namespace Platform {

// Saved window positions take effect only on X11; Wayland ignores where a top-level window
// asks to be. Under a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland")
// with an X server beside it (DISPLAY set, XWayland), the program runs as an X11 client:
// the answer is "xcb". Null (Qt chooses) without such a server or when the user named a
// platform in QT_QPA_PLATFORM. Any argument may be null, as an unset variable.
const char* ChooseQtPlatform(const char* waylandDisplay, const char* sessionType, const char* display,
                             const char* qpaPlatform);

// Sets QT_QPA_PLATFORM from ChooseQtPlatform over this process's environment; called before
// the application object exists.
void ChooseQtPlatformForWindowPositions();

// Qt ends the process with abort() when no platform plugin can open a display, after lines
// of its own. From this call to EndDisplayWatch, Qt's messages are held back; a fatal one
// ends the program with one line, "<program>: needs a display (X11 or XWayland): <why>",
// and status 1. EndDisplayWatch hands the held messages to the handler that was before.
void WatchForNoDisplay(const char* program);
void EndDisplayWatch();

// The line a start without a display ends with, for the reason Qt gave.
std::string NoDisplayLine(const std::string& program, const char* display);

}  // namespace Platform
