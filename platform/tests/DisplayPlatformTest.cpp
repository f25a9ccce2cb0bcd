#include "platform/DisplayPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Under Wayland the editor's saved window positions would be ignored: it runs through
// XWayland where there is one, unless the user chose Qt's platform.
TEST(DisplayPlatform, AWaylandSessionWithAnXServerRunsAsAnX11Client) {
    const struct {
        const char* waylandDisplay;
        const char* sessionType;
        const char* display;
        const char* qpaPlatform;
        const char* chosen;
    } cases[] = {
        {"wayland-0", "wayland", ":0", nullptr, "xcb"},
        {"wayland-0", nullptr, ":0", nullptr, "xcb"},
        {nullptr, "wayland", ":0", nullptr, "xcb"},
        {"wayland-0", "wayland", nullptr, nullptr, nullptr},  // no XWayland: Qt's choice
        {"wayland-0", "wayland", ":0", "wayland", nullptr},    // the user's choice stands
        {"wayland-0", "wayland", ":0", "offscreen", nullptr},
        {nullptr, "x11", ":0", nullptr, nullptr},              // X11 already
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const char* chosen = Platform::ChooseQtPlatform(c.waylandDisplay, c.sessionType, c.display, c.qpaPlatform);
        EXPECT_EQ(std::string(chosen ? chosen : "(Qt's)"), std::string(c.chosen ? c.chosen : "(Qt's)"))
            << (c.waylandDisplay ? c.waylandDisplay : "-") << " " << (c.sessionType ? c.sessionType : "-") << " "
            << (c.display ? c.display : "-") << " " << (c.qpaPlatform ? c.qpaPlatform : "-");
    }
}

}  // namespace
