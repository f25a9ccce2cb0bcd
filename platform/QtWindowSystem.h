/*
 * Implements the window system interface on live widgets. The class has no data members:
 * positions, texts, ids and focus are read from Qt on each call, so nothing has to be kept in
 * step. Null handles are tolerated, but another handle is generally used as a widget at once and
 * must name one that still exists; IsWindow can be asked first.
 */
#pragma once

#include "platform/WindowSystem.h"

namespace Platform {

// The window system over Qt Widgets. Qt places a widget's children in the
// coordinates of its whole content, so no window here reports a scroll position.
class CQtWindowSystem final : public IWindowSystem {
public:
    Rect GetPrimaryScreenRect() const override;
    bool IsWindow(WindowHandle window) const override;
    Rect GetWindowRect(WindowHandle window) const override;
    Rect GetClientRect(WindowHandle window) const override;
    Point ClientToScreen(WindowHandle window, Point point) const override;
    bool SetWindowRect(WindowHandle window, const Rect& rect) override;
    void SetMinimumSize(WindowHandle window, Size size) override;
    Point GetScrollPosition(WindowHandle window) const override;
    WindowHandle FindChild(WindowHandle parent, std::int32_t id) const override;
    std::int32_t GetControlId(WindowHandle window) const override;
    WindowHandle GetNextSibling(WindowHandle window) const override;
    bool MoveChildren(WindowHandle parent, const std::vector<ChildMove>& moves) override;
    void ShowWindow(WindowHandle window, bool show) override;
    void EnableWindow(WindowHandle window, bool enable) override;
    // Qt counts the ancestors too: a control in a hidden window is not visible, and one in a
    // disabled parent is not enabled.
    bool IsWindowVisible(WindowHandle window) const override;
    bool IsWindowEnabled(WindowHandle window) const override;
    void SetWindowText(WindowHandle window, const std::string& text) override;
    std::string GetWindowText(WindowHandle window) const override;
    bool FocusNext(WindowHandle dialog, bool forward) override;
    // True says that there was a widget to ask, not that it now has the focus: Qt refuses disabled
    // widgets and delays the focus in an inactive window until it is activated.
    bool FocusWindow(WindowHandle window) override;
    WindowHandle GetFocus() const override;
    bool GetTopLevelWindows(std::vector<WindowHandle>& windows) const override;
    bool GetProcessWindows(std::vector<WindowHandle>& windows) const override;
    bool GetThreadWindows(std::vector<WindowHandle>& windows) const override;
    unsigned GetKeyboardModifiers() const override;
    WindowHandle CreateSizeGrip(WindowHandle parent, std::int32_t id) override;
    void SetProgressRange(WindowHandle control, std::int32_t low, std::int32_t high) override;
    void SetProgressPosition(WindowHandle control, std::int32_t position) override;
    void RaiseWindow(WindowHandle window) override;
    void ActivateWindow(WindowHandle window) override;
    void UpdateWindow(WindowHandle window) override;
    void PumpEvents() override;
    void CallLater(std::int32_t milliseconds, std::function<void()> call) override;
};

}  // namespace Platform
