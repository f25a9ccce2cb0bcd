#pragma once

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

}  // namespace Platform
