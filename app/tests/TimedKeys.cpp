/*
 * Opens its own connection to the display, fills in each press and release by hand and sends them
 * back to back without sleeping, so the spacing exists only in the events' time fields.
 */
#include "app/tests/TimedKeys.h"

#include <X11/Xlib.h>

bool SendTimedKeys(const std::string& window, const char* key, const std::vector<std::uint32_t>& times) {
    // Base 0 lets the prefix choose hex or decimal; text that is no number throws here, before a
    // display is open to leak.
    const ::Window target = std::stoul(window, nullptr, 0);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const KeySym symbol = XStringToKeysym(key);
    // Valid X keycodes start at 8, so 0 can stand for no key.
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    bool sent = code != 0;
    for (const std::uint32_t time : times) {
        for (const bool press : {true, false}) {
            XEvent event{};
            XKeyEvent& k = event.xkey;
            k.type = press ? KeyPress : KeyRelease;
            k.display = display;
            k.window = target;
            k.root = DefaultRootWindow(display);
            k.subwindow = None;
            k.time = press ? time : time + 40;
            k.x = k.y = k.x_root = k.y_root = 1;
            k.state = 0;
            k.keycode = code;
            k.same_screen = True;
            // After one failure the && skips every later send.
            sent = sent && XSendEvent(display, target, True, press ? KeyPressMask : KeyReleaseMask, &event) != 0;
        }
    }
    // XSendEvent only queues requests; this flushes them and waits until the server has processed
    // them.
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}
