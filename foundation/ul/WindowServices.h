#pragma once

#include "foundation/ul/Geometry.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

namespace UL {

using Platform::WindowHandle;

// The rectangle moved, and shrunk where it is larger, to lie inside the bounds.
Rect ClampRect(Rect rect, const Rect& bounds);

// A two-pixel raised button frame around the rectangle, the inside filled with
// the button face. The flag selects the brighter outer highlight.
void DrawButtonFrame(QPainter* painter, const Rect& rect, bool highlight);

// The value with 0x8000 set while the Alt key is held down.
std::uint32_t AddAltKeyFlag(std::uint32_t value);

Rect GetWindowRect(WindowHandle window);
// Between screen coordinates and coordinates relative to the window rectangle's top-left corner.
Point ScreenToWindow(WindowHandle window, Point point);
Rect ScreenToWindow(WindowHandle window, Rect rect);
Point WindowToScreen(WindowHandle window, Point point);
Rect WindowToScreen(WindowHandle window, Rect rect);
// Client coordinates to coordinates relative to the window rectangle's top-left corner.
Point ClientToWindow(WindowHandle window, Point point);
Rect ClientToWindow(WindowHandle window, Rect rect);

void SetWindowText(WindowHandle window, const std::string& text);
std::string GetWindowText(WindowHandle window);
void SetDlgItemText(WindowHandle dialog, std::int32_t id, const std::string& text);
std::string GetDlgItemText(WindowHandle dialog, std::int32_t id);

// Focus to the next (or previous) control of the dialog in tab order.
void NextDialogControl(WindowHandle dialog, bool forward);
// Focus to exactly that control, then one step on when step is not 0
// (forward when above 0, backward when below).
void FocusDialogControl(WindowHandle dialog, WindowHandle control, int step = 0);
void FocusDialogControl(WindowHandle dialog, std::int32_t id, int step = 0);

// The first window and its following siblings up to and including the last;
// the run stops at the end of the sibling list.
void ShowWindows(WindowHandle first, WindowHandle last, bool show);
void EnableWindows(WindowHandle first, WindowHandle last, bool enable);
// The same by control ids; nothing happens when an id names no control.
void ShowWindows(WindowHandle dialog, std::int32_t firstId, std::int32_t lastId, bool show);
void EnableWindows(WindowHandle dialog, std::int32_t firstId, std::int32_t lastId, bool enable);
void ShowWindow(WindowHandle window, bool show);
void EnableWindow(WindowHandle window, bool enable);
void ShowWindow(WindowHandle dialog, std::int32_t id, bool show);
void EnableWindow(WindowHandle dialog, std::int32_t id, bool enable);

// Top-level windows appended in the platform's order; true when they could be gathered.
bool GetTopLevelWindows(std::vector<WindowHandle>& windows);
bool GetProcessWindows(std::vector<WindowHandle>& windows);
bool GetThreadWindows(std::vector<WindowHandle>& windows);

}  // namespace UL
