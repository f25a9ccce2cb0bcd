/*
 * Helpers over the platform window system: they move points and rectangles between screen, window
 * and client coordinates, look up dialog controls by id, and show, enable or focus windows singly
 * or as a run of siblings. Overloads that take a control id resolve it with FindChild and then
 * share the code of the handle versions. The two drawing helpers at the top of the stack,
 * FillSolid and Draw3dRect, serve the button frame alone. No window state is kept here, so every
 * answer reflects the moment of the call.
 */
#include "foundation/ul/WindowServices.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace UL {

namespace {

Platform::IWindowSystem& Windows() { return Platform::GetWindowSystem(); }

// The sign picks the direction: 1 adds the offset, -1 takes it away, so one function serves both
// ways of a conversion.
Point Shift(Point point, Point by, int sign) { return {point.x + sign * by.x, point.y + sign * by.y}; }

Rect Shift(Rect rect, Point by, int sign) {
    rect.Offset(sign * by.x, sign * by.y);
    return rect;
}

// Visits the windows from first to last along the sibling list. The check for last comes after the
// action, so last is included and a run with first equal to last handles one window. A null first
// does nothing; a last that does not follow first, or is null, lets the run go on to the end of
// the list.
template <class Action>
void ForRun(WindowHandle first, WindowHandle last, Action action) {
    for (WindowHandle w = first; w; w = Windows().GetNextSibling(w)) {
        action(w);
        if (w == last) {
            break;
        }
    }
}

// Both ends must exist before anything is touched. Without the check a missing last id would hand
// ForRun a null end, and the action would hit every sibling after the first control.
template <class Action>
void ForRunOfIds(WindowHandle dialog, std::int32_t firstId, std::int32_t lastId, Action action) {
    const WindowHandle first = Windows().FindChild(dialog, firstId);
    const WindowHandle last = Windows().FindChild(dialog, lastId);
    if (first && last) {
        ForRun(first, last, action);
    }
}

// Normalizing turns a negative width or height into a rectangle that extends the other way, which
// can arise when Draw3dRect subtracts 1 from an empty size.
void FillSolid(QPainter& painter, int x, int y, int cx, int cy, const QColor& color) {
    painter.fillRect(QRect(x, y, cx, cy).normalized(), color);
}

// Top and left edges in one colour, bottom and right in another.
void Draw3dRect(QPainter& painter, const Rect& r, const QColor& topLeft, const QColor& bottomRight) {
    // The first two strips stop one pixel short, and the right and bottom strips run the full
    // length, so the second colour owns the top right and bottom left corners. For {0, 0, 10, 6}
    // the top covers x 0 to 8, the left y 0 to 4, the right column is x 9 and the bottom row y 5.
    const int cx = r.Width();
    const int cy = r.Height();
    FillSolid(painter, r.left, r.top, cx - 1, 1, topLeft);
    FillSolid(painter, r.left, r.top, 1, cy - 1, topLeft);
    FillSolid(painter, r.left + cx - 1, r.top, 1, cy, bottomRight);
    FillSolid(painter, r.left, r.top + cy - 1, cx, 1, bottomRight);
}

}  // namespace

// Size is cut before position is corrected: once the rectangle is no larger than the bounds,
// pulling in its right or bottom edge cannot push the left or top edge out again. With bounds from
// 0 to 1000, a span of 20 to 5000 is first cut to 20 to 1020 and then moved to 0 to 1000, while
// -50 to 700 keeps its width and becomes 0 to 750.
Rect ClampRect(Rect r, const Rect& b) {
    if (r.Width() > b.Width()) {
        r.right = r.left + b.Width();
    }
    if (r.Height() > b.Height()) {
        r.bottom = r.top + b.Height();
    }
    if (r.left < b.left) {
        r.Offset(b.left - r.left, 0);
    }
    if (r.top < b.top) {
        r.Offset(0, b.top - r.top);
    }
    if (r.right > b.right) {
        r.Offset(b.right - r.right, 0);
    }
    if (r.bottom > b.bottom) {
        r.Offset(0, b.bottom - r.bottom);
    }
    return r;
}

void DrawButtonFrame(QPainter* painter, const Rect& rect, bool highlight) {
    if (!painter) {
        return;
    }
    const QPalette palette = QApplication::palette();
    const QColor buttonHighlight = palette.color(QPalette::Light);
    const QColor light = palette.color(QPalette::Midlight);
    Rect r = rect;
    painter->save();
    // The outer ring and the inner one swap the Light and Midlight colours according to the flag;
    // their lower right colours, Shadow outside and Dark inside, stay the same.
    Draw3dRect(*painter, r, highlight ? buttonHighlight : light, palette.color(QPalette::Shadow));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    Draw3dRect(*painter, r, highlight ? light : buttonHighlight, palette.color(QPalette::Dark));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    // After two insets of one pixel a rectangle up to 4 pixels wide or high has no inside left, so
    // the face is skipped.
    if (r.Width() > 0 && r.Height() > 0) {
        FillSolid(*painter, r.left, r.top, r.Width(), r.Height(), palette.color(QPalette::Button));
    }
    painter->restore();
}

std::uint32_t AddAltKeyFlag(std::uint32_t value) {
    return (Windows().GetKeyboardModifiers() & Platform::kAltKey) ? value | 0x8000u : value;
}

Rect GetWindowRect(WindowHandle window) { return Windows().GetWindowRect(window); }

// Subtracting the window's top-left corner and adding it back are exact inverses as long as the
// window does not move in between. For a window at (100, 50), screen point (130, 70) becomes (30,
// 20).
Point ScreenToWindow(WindowHandle window, Point point) { return Shift(point, GetWindowRect(window).TopLeft(), -1); }
Rect ScreenToWindow(WindowHandle window, Rect rect) { return Shift(rect, GetWindowRect(window).TopLeft(), -1); }
Point WindowToScreen(WindowHandle window, Point point) { return Shift(point, GetWindowRect(window).TopLeft(), 1); }
Rect WindowToScreen(WindowHandle window, Rect rect) { return Shift(rect, GetWindowRect(window).TopLeft(), 1); }

// Goes by way of the screen, since that is the system both conversions share.
Point ClientToWindow(WindowHandle window, Point point) {
    return ScreenToWindow(window, Windows().ClientToScreen(window, point));
}

Rect ClientToWindow(WindowHandle window, Rect rect) {
    // Both systems use the same scale, so mapping the client origin gives the offset for the whole
    // rectangle and its size is unchanged.
    const Point origin = ClientToWindow(window, Point{0, 0});
    return Shift(rect, origin, 1);
}

void SetWindowText(WindowHandle window, const std::string& text) { Windows().SetWindowText(window, text); }

std::string GetWindowText(WindowHandle window) { return Windows().GetWindowText(window); }

void SetDlgItemText(WindowHandle dialog, std::int32_t id, const std::string& text) {
    if (const WindowHandle control = Windows().FindChild(dialog, id)) {
        Windows().SetWindowText(control, text);
    }
}

// An id without a control gives an empty string, the same result as a control whose text is empty.
std::string GetDlgItemText(WindowHandle dialog, std::int32_t id) {
    const WindowHandle control = Windows().FindChild(dialog, id);
    return control ? Windows().GetWindowText(control) : std::string();
}

void NextDialogControl(WindowHandle dialog, bool forward) { Windows().FocusNext(dialog, forward); }

void FocusDialogControl(WindowHandle dialog, WindowHandle control, int step) {
    if (!control) {
        return;
    }
    // The focus goes to the control first so that the step is counted from there. Just the sign of
    // step matters: 3 moves one control on, like 1. A null control returns earlier and leaves the
    // focus alone, step included.
    Windows().FocusWindow(control);
    if (step != 0) {
        NextDialogControl(dialog, step > 0);
    }
}

void FocusDialogControl(WindowHandle dialog, std::int32_t id, int step) {
    FocusDialogControl(dialog, Windows().FindChild(dialog, id), step);
}

void ShowWindows(WindowHandle first, WindowHandle last, bool show) {
    ForRun(first, last, [show](WindowHandle w) { Windows().ShowWindow(w, show); });
}

void EnableWindows(WindowHandle first, WindowHandle last, bool enable) {
    ForRun(first, last, [enable](WindowHandle w) { Windows().EnableWindow(w, enable); });
}

void ShowWindows(WindowHandle dialog, std::int32_t firstId, std::int32_t lastId, bool show) {
    ForRunOfIds(dialog, firstId, lastId, [show](WindowHandle w) { Windows().ShowWindow(w, show); });
}

void EnableWindows(WindowHandle dialog, std::int32_t firstId, std::int32_t lastId, bool enable) {
    ForRunOfIds(dialog, firstId, lastId, [enable](WindowHandle w) { Windows().EnableWindow(w, enable); });
}

// The null check lets the id overload below pass on the result of FindChild unchecked, so an
// unknown id is ignored.
void ShowWindow(WindowHandle window, bool show) {
    if (window) {
        Windows().ShowWindow(window, show);
    }
}

void EnableWindow(WindowHandle window, bool enable) {
    if (window) {
        Windows().EnableWindow(window, enable);
    }
}

void ShowWindow(WindowHandle dialog, std::int32_t id, bool show) { ShowWindow(Windows().FindChild(dialog, id), show); }

void EnableWindow(WindowHandle dialog, std::int32_t id, bool enable) {
    EnableWindow(Windows().FindChild(dialog, id), enable);
}

bool GetTopLevelWindows(std::vector<WindowHandle>& windows) { return Windows().GetTopLevelWindows(windows); }
bool GetProcessWindows(std::vector<WindowHandle>& windows) { return Windows().GetProcessWindows(windows); }
bool GetThreadWindows(std::vector<WindowHandle>& windows) { return Windows().GetThreadWindows(windows); }

}  // namespace UL
