#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

// A window of this process, opaque to everything above the platform layer.
using WindowHandle = struct WindowTag*;

// Keys held down, as GetKeyboardModifiers reports them.
enum KeyModifier : unsigned {
    kShiftKey = 0x1,
    kControlKey = 0x2,
    kAltKey = 0x4,
};

// One queued move of a dialog control: its id and its new rectangle in the
// dialog's client coordinates.
struct ChildMove {
    std::int32_t id = 0;
    Rect rect;
};

// The window operations the dialogs and the window enabler need. Rectangles of
// top-level windows are in screen coordinates and include the frame; rectangles
// given for child windows are in their parent's client coordinates.
class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    virtual Rect GetPrimaryScreenRect() const = 0;
    // True while the handle names a window that still exists.
    virtual bool IsWindow(WindowHandle window) const = 0;
    virtual Rect GetWindowRect(WindowHandle window) const = 0;
    // Client area: (0, 0, width, height).
    virtual Rect GetClientRect(WindowHandle window) const = 0;
    virtual Point ClientToScreen(WindowHandle window, Point point) const = 0;
    virtual bool SetWindowRect(WindowHandle window, const Rect& rect) = 0;
    // Smallest size the user may drag the window to (frame included).
    virtual void SetMinimumSize(WindowHandle window, Size size) = 0;
    // How far the window's content is scrolled; (0, 0) when it does not scroll.
    virtual Point GetScrollPosition(WindowHandle window) const = 0;

    // Dialog controls are found by their numeric id; null when none has it.
    virtual WindowHandle FindChild(WindowHandle parent, std::int32_t id) const = 0;
    virtual std::int32_t GetControlId(WindowHandle window) const = 0;
    // The following sibling in creation order; null at the end of the list.
    virtual WindowHandle GetNextSibling(WindowHandle window) const = 0;
    // Moves several controls of one parent in one batch, painting once.
    virtual bool MoveChildren(WindowHandle parent, const std::vector<ChildMove>& moves) = 0;

    virtual void ShowWindow(WindowHandle window, bool show) = 0;
    virtual void EnableWindow(WindowHandle window, bool enable) = 0;
    virtual bool IsWindowVisible(WindowHandle window) const = 0;
    virtual bool IsWindowEnabled(WindowHandle window) const = 0;
    virtual void SetWindowText(WindowHandle window, const std::string& text) = 0;
    virtual std::string GetWindowText(WindowHandle window) const = 0;

    // Keyboard focus inside a dialog: to the next (or previous) control in tab
    // order, or to one control.
    virtual bool FocusNext(WindowHandle dialog, bool forward) = 0;
    virtual bool FocusWindow(WindowHandle window) = 0;
    virtual WindowHandle GetFocus() const = 0;

    // Top-level windows, in the platform's order; true when the list could be
    // gathered. Only this process's windows are visible to us, so the first two
    // give the same list; the thread form is empty off the user-interface thread.
    virtual bool GetTopLevelWindows(std::vector<WindowHandle>& windows) const = 0;
    virtual bool GetProcessWindows(std::vector<WindowHandle>& windows) const = 0;
    virtual bool GetThreadWindows(std::vector<WindowHandle>& windows) const = 0;

    virtual unsigned GetKeyboardModifiers() const = 0;

    // A size grip child control with the given id, at the system's size; null on failure.
    virtual WindowHandle CreateSizeGrip(WindowHandle parent, std::int32_t id) = 0;

    // A progress control's range (low to high) and position.
    virtual void SetProgressRange(WindowHandle control, std::int32_t low, std::int32_t high) = 0;
    virtual void SetProgressPosition(WindowHandle control, std::int32_t position) = 0;
    // Brings a top-level window above the others without activating it.
    virtual void RaiseWindow(WindowHandle window) = 0;
    // Makes a top-level window the active one, the one the keys go to. The window
    // system may report the activation later, from the event loop.
    virtual void ActivateWindow(WindowHandle window) = 0;
    // Paints what is waiting to be painted now, without returning to the event loop.
    virtual void UpdateWindow(WindowHandle window) = 0;
    // Handles the events that wait (input, paint, timers) and returns without
    // waiting for more, so a long operation keeps the windows alive.
    virtual void PumpEvents() = 0;
    // Calls `call` once from the event loop, about `milliseconds` later.
    virtual void CallLater(std::int32_t milliseconds, std::function<void()> call) = 0;
};

// The window system everything asks. The program keeps the Qt one; tests
// install a fake. Passing null restores the Qt one.
IWindowSystem& GetWindowSystem();
void InstallWindowSystem(IWindowSystem* windowSystem);

}  // namespace Platform
