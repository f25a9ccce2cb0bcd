#pragma once

#include "platform/Geometry.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace Platform {

// What a frame reports to the object it hosts (a root panel). Points are in the
// frame's client coordinates unless named screen points; flags: bit 0 Shift, bit 1
// Ctrl. The host may call these from inside its own event handling; a client may
// destroy its frame from any of them.
class IFrameClient {
public:
    // Paints the update rectangles (client coordinates) with the painter.
    virtual void OnFramePaint(QPainter* painter, const std::vector<Rect>& updateRects) = 0;
    // Kinds: 0 left press, 1 left release, 2 left double click, 3 move, 4 right press.
    virtual void OnFrameMouse(std::int32_t kind, Point point, unsigned flags) = 0;
    // Delta in thousandths of a notch.
    virtual void OnFrameWheel(std::int32_t kind, Point point, unsigned flags, double delta) = 0;
    // Kinds: 1 pressed, 2 released (repeats dropped); the virtual-key code of the key.
    virtual void OnFrameKey(std::int32_t kind, std::int32_t virtualKey, unsigned flags) = 0;
    // Every 50 ms while the frame exists.
    virtual void OnFrameTimer() = 0;
    // Kinds: 0 drop, 1 drag over or leave; true when the drop is accepted.
    virtual bool OnFrameDragDrop(std::int32_t kind, Point point, unsigned flags, const std::string& text,
                                 bool inside) = 0;
    virtual void OnFrameActivate(bool active) = 0;
    virtual void OnFrameMoved() = 0;
    virtual void OnFrameEnable(bool enabled) = 0;
    // The frame is about to move or restack; a client may forbid the restacking.
    virtual void OnFramePositionChanging(bool& keepZOrder) = 0;
    // True when a view owns the cursor, so the frame keeps the one set for it.
    virtual bool OnFrameSetCursor(Point screenPoint) = 0;
    // The user asked to close the frame; the frame stays until its client destroys it.
    virtual void OnFrameCloseRequest() = 0;

protected:
    ~IFrameClient() = default;
};

struct FrameSpec {
    enum Kind { kMain = 0, kSub = 1 };
    Kind kind = kSub;
    std::string title;
    // The client area's size and the frame's top-left corner on the screen.
    Size clientSize;
    Point position;
    bool modal = false;
    // The frame this one belongs to (a modal frame's opener), or null: the window manager
    // keeps the frame above its owner, so a click on the owner cannot bury it.
    WindowHandle owner = nullptr;
    // Icon (and, for the main frame, menu) resource.
    std::int32_t iconId = 0;
    // Runs once the frame is built and before it is first shown, so that what it adds
    // (bars around the client) is part of the size the window first appears with.
    std::function<void(WindowHandle)> prepare;
};

// Frames of root panels: the application's main frame, or a sub frame that is its
// own client window. Handles are windows of the window system.
class IWindowHost {
public:
    virtual ~IWindowHost() = default;

    // Creates a frame that reports to `client`, runs the frame description's `prepare` and shows it;
    // null when it cannot.
    virtual WindowHandle CreateFrame(const FrameSpec& spec, IFrameClient& client) = 0;
    // Destroys the frame directly; it reports nothing more.
    virtual void DestroyFrame(WindowHandle frame) = 0;
    // Takes (on) or releases the mouse for the frame's client window.
    virtual void SetCapture(WindowHandle frame, bool on) = 0;
    virtual Point ClientToScreen(WindowHandle frame, Point point) const = 0;
    virtual Point ScreenToClient(WindowHandle frame, Point point) const = 0;
    // Marks the rectangle (client coordinates) for repainting; Update also paints now.
    virtual void Invalidate(WindowHandle frame, const Rect& rect) = 0;
    virtual void Update(WindowHandle frame, const Rect& rect) = 0;
    // Grows the frame by the given amounts, keeping its position and stacking.
    virtual void ResizeFrame(WindowHandle frame, Size delta) = 0;
    // The top-left corner the frame has when neither minimized nor maximized.
    virtual Point GetNormalTopLeft(WindowHandle frame) const = 0;
};

// The host that creates no frame: what runs until the program installs its own.
class CNoWindowHost final : public IWindowHost {
public:
    WindowHandle CreateFrame(const FrameSpec&, IFrameClient&) override { return nullptr; }
    void DestroyFrame(WindowHandle) override {}
    void SetCapture(WindowHandle, bool) override {}
    Point ClientToScreen(WindowHandle, Point point) const override { return point; }
    Point ScreenToClient(WindowHandle, Point point) const override { return point; }
    void Invalidate(WindowHandle, const Rect&) override {}
    void Update(WindowHandle, const Rect&) override {}
    void ResizeFrame(WindowHandle, Size) override {}
    Point GetNormalTopLeft(WindowHandle) const override { return {}; }
};

// Passing null restores the host without frames.
IWindowHost& GetWindowHost();
void InstallWindowHost(IWindowHost* host);

}  // namespace Platform
