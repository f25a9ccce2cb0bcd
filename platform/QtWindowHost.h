#pragma once

// Frames of root panels on Qt Widgets. Only for code that may use Qt, apart from
// the host class itself.
#include "platform/WindowHost.h"

#include <QRegion>

#include <cstdint>
#include <vector>

namespace Platform {

// Each frame is a top-level window whose client (the panel view) has the panel's
// fixed size. Positions are those of the frame's top-left corner, title bar and border
// included; a frame is placed so that all of it lies on the screen. Paint, input, a 50 ms timer, activation, moves, enabling, cursor
// requests, close requests and, for the main frame, file drops go to the client.
// The mouse is never grabbed: Qt keeps delivering to the pressed window, which is
// the capture, and a grab would starve a menu or box opened from a press.
class CQtWindowHost final : public IWindowHost {
public:
    WindowHandle CreateFrame(const FrameSpec& spec, IFrameClient& client) override;
    // Hides the frame at once (reporting deactivation first when it was active)
    // and deletes it from the event loop, so a client may close it from inside
    // one of its own reports.
    void DestroyFrame(WindowHandle frame) override;
    void SetCapture(WindowHandle frame, bool on) override;
    Point ClientToScreen(WindowHandle frame, Point point) const override;
    Point ScreenToClient(WindowHandle frame, Point point) const override;
    void Invalidate(WindowHandle frame, const Rect& rect) override;
    void Update(WindowHandle frame, const Rect& rect) override;
    void ResizeFrame(WindowHandle frame, Size delta) override;
    Point GetNormalTopLeft(WindowHandle frame) const override;

    // The panel view of a frame (tests send it events); null for other windows.
    static QWidget* GetClientWidget(WindowHandle frame);
};

// The rectangles that make up an update region, in the region's order.
std::vector<Rect> GetRegionRects(const QRegion& region);

// The virtual-key code of a Qt key: shifted symbols give the key they are on
// (Shift+1 is "1"), keypad keys their keypad codes. 0 for keys without one.
std::int32_t QtKeyToVirtualKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace Platform
