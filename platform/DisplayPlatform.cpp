#include "platform/DisplayPlatform.h"

#include <cstdlib>
#include <cstring>

namespace Platform {

const char* ChooseQtPlatform(const char* waylandDisplay, const char* sessionType, const char* display,
                             const char* qpaPlatform) {
    const bool wayland = waylandDisplay || (sessionType && std::strcmp(sessionType, "wayland") == 0);
    return wayland && display && !qpaPlatform ? "xcb" : nullptr;
}

void ChooseQtPlatformForWindowPositions() {
    if (const char* platform = ChooseQtPlatform(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"),
                                                std::getenv("DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        ::setenv("QT_QPA_PLATFORM", platform, 1);
    }
}

}  // namespace Platform
