/*
 * Models a desktop as a tree of plain window records, with no drawing and no real event loop. A
 * handle is the address of its record, so it works from creation until Destroy, and most calls
 * turn it back into a pointer without a check. Child rectangles are relative to the parent's
 * client area; screen positions come from walking up the parents. Deferred work moves only when
 * the test says so: CallLater queues it, RunLaterCalls runs it, and PumpEvents calls just onPump.
 * ActivateWindow changes `active` at once, but its report waits in that queue.
 */
#pragma once

#include "platform/Installed.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Platform {

// A window of the fake window system: plain data the test sets and reads.
struct CFakeWindow {
    std::int32_t id = 0;
    Rect rect;          // screen coordinates for top-level windows, parent client coordinates for children
    Rect frame;         // frame thickness on each side (top includes the caption)
    CFakeWindow* parent = nullptr;
    std::vector<CFakeWindow*> children;
    bool visible = true;
    bool enabled = true;
    bool sizeGrip = false;
    bool focusable = true;
    std::string text;
    Point scroll;
    Size minimumSize;
    std::int32_t progressLow = 0;
    std::int32_t progressHigh = 100;
    std::int32_t progressPosition = 0;
    int raises = 0;
    int updates = 0;

    // Starts at 0,0 whatever the window's position. A 200 by 120 window with a frame of 4, 24, 4,
    // 4 has a client area of 192 by 92.
    Rect ClientRect() const {
        return {0, 0, rect.Width() - frame.left - frame.right, rect.Height() - frame.top - frame.bottom};
    }
};

// Windows held in memory; the test builds a window tree and inspects what the
// code under test did to it. Install it with CWindowSystemScope.
class CFakeWindowSystem final : public IWindowSystem {
public:
    Rect screen{0, 0, 1024, 768};
    unsigned modifiers = 0;
    bool failEnumeration = false;
    Size sizeGripSize{16, 16};
    // One entry for each MoveChildren call, so a test can check that moves were made together.
    std::vector<std::vector<ChildMove>> moveBatches;
    // Event pumps so far; onPump stands for the events a pump would handle.
    int pumps = 0;
    std::function<void()> onPump;
    // Calls waiting for RunLaterCalls, with their delays.
    std::vector<std::pair<std::int32_t, std::function<void()>>> laterCalls;
    // The active window, and every window activated so far, in order.
    WindowHandle active = nullptr;
    std::vector<WindowHandle> activated;
    // Stands for the activation reports of the window system (the window that was active, then
    // the new one); they come from the event loop, as later calls.
    std::function<void(WindowHandle previous, WindowHandle next)> onActivate;

    // Runs the waiting calls (and those they add) as the event loop would; at most `most` of
    // them, so that calls that keep adding calls end the test rather than hang it. False when
    // calls are still waiting.
    bool RunLaterCalls(std::size_t most = std::numeric_limits<std::size_t>::max()) {
        // Calls run in the order they were queued; the delays are kept for inspection and do not
        // affect it. With three calls waiting and `most` at 2, two run and the result is false.
        for (; most > 0 && !laterCalls.empty(); --most) {
            // The call is taken out of the queue before it runs, because it may queue more and so
            // move the vector's elements.
            auto call = std::move(laterCalls.front().second);
            laterCalls.erase(laterCalls.begin());
            call();
        }
        return laterCalls.empty();
    }

    WindowHandle AddTopLevel(const Rect& rect, const Rect& frame = {}) {
        CFakeWindow& w = Make();
        w.rect = rect;
        w.frame = frame;
        m_topLevels.push_back(&w);
        return ToHandle(&w);
    }
    // The parent must be a live window. Children are listed under it in the order they are added,
    // which is also the order for FindChild, GetNextSibling and FocusNext.
    WindowHandle AddChild(WindowHandle parent, std::int32_t id, const Rect& rect = {}) {
        CFakeWindow& w = Make();
        w.id = id;
        w.rect = rect;
        w.parent = Get(parent);
        w.parent->children.push_back(&w);
        return ToHandle(&w);
    }
    // Takes the whole subtree with it and clears the focus and `active` if they pointed there,
    // without any activation report. Calls already queued stay queued, even if they hold the
    // handle.
    void Destroy(WindowHandle window) {
        CFakeWindow* w = Get(window);
        // Each child removes itself from this list as it is destroyed, which is what ends the
        // loop.
        while (!w->children.empty()) {
            Destroy(ToHandle(w->children.back()));
        }
        if (w->parent) {
            std::erase(w->parent->children, w);
        }
        std::erase(m_topLevels, w);
        if (m_focus == w) {
            m_focus = nullptr;
        }
        if (active == window) {
            active = nullptr;
        }
        // Frees the record, so it comes last: the steps above still need `w`.
        std::erase_if(m_windows, [w](const auto& p) { return p.get() == w; });
    }
    static CFakeWindow* Get(WindowHandle window) { return reinterpret_cast<CFakeWindow*>(window); }
    static WindowHandle ToHandle(CFakeWindow* window) { return reinterpret_cast<WindowHandle>(window); }

    Rect GetPrimaryScreenRect() const override { return screen; }
    // Compares addresses without reading through the handle, so it can be asked about a destroyed
    // window.
    bool IsWindow(WindowHandle window) const override {
        return std::any_of(m_windows.begin(), m_windows.end(),
                           [window](const auto& p) { return ToHandle(p.get()) == window; });
    }
    // Recurses with ClientToScreen up to the top-level window. For a parent at 100,50 with a frame
    // of 4 on the left and 24 on top, a child at 10,10 lands at 114,84.
    Rect GetWindowRect(WindowHandle window) const override {
        const CFakeWindow* w = Get(window);
        Rect r = w->rect;
        if (w->parent) {
            const Point origin = ClientToScreen(ToHandle(w->parent), {0, 0});
            r.Offset(origin.x, origin.y);
        }
        return r;
    }
    Rect GetClientRect(WindowHandle window) const override { return Get(window)->ClientRect(); }
    Point ClientToScreen(WindowHandle window, Point point) const override {
        const CFakeWindow* w = Get(window);
        const Rect r = GetWindowRect(window);
        return {point.x + r.left + w->frame.left, point.y + r.top + w->frame.top};
    }
    // A rectangle below the minimum grows to the right and downward, keeping its top-left corner.
    // With a minimum of 200 by 100, {10, 10, 110, 200} becomes {10, 10, 210, 200}.
    bool SetWindowRect(WindowHandle window, const Rect& rect) override {
        CFakeWindow* w = Get(window);
        w->rect = rect;
        if (w->rect.Width() < w->minimumSize.cx) {
            w->rect.right = w->rect.left + w->minimumSize.cx;
        }
        if (w->rect.Height() < w->minimumSize.cy) {
            w->rect.bottom = w->rect.top + w->minimumSize.cy;
        }
        return true;
    }
    void SetMinimumSize(WindowHandle window, Size size) override { Get(window)->minimumSize = size; }
    Point GetScrollPosition(WindowHandle window) const override { return Get(window)->scroll; }
    // Looks at direct children only; among equal ids the first one added wins.
    WindowHandle FindChild(WindowHandle parent, std::int32_t id) const override {
        for (CFakeWindow* child : Get(parent)->children) {
            if (child->id == id) {
                return ToHandle(child);
            }
        }
        return nullptr;
    }
    std::int32_t GetControlId(WindowHandle window) const override { return Get(window)->id; }
    WindowHandle GetNextSibling(WindowHandle window) const override {
        const CFakeWindow* w = Get(window);
        if (!w->parent) {
            return nullptr;
        }
        const auto& siblings = w->parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), w);
        return (it == siblings.end() || ++it == siblings.end()) ? nullptr : ToHandle(*it);
    }
    // Ids without a matching child are skipped, yet the batch is recorded whole and the answer is
    // true. Rectangles are stored as given, without the minimum size that SetWindowRect applies.
    bool MoveChildren(WindowHandle parent, const std::vector<ChildMove>& moves) override {
        moveBatches.push_back(moves);
        for (const ChildMove& move : moves) {
            if (WindowHandle child = FindChild(parent, move.id)) {
                Get(child)->rect = move.rect;
            }
        }
        return true;
    }
    void ShowWindow(WindowHandle window, bool show) override { Get(window)->visible = show; }
    void EnableWindow(WindowHandle window, bool enable) override { Get(window)->enabled = enable; }
    // Reports the window's own flag; a hidden parent does not change the answer.
    bool IsWindowVisible(WindowHandle window) const override { return Get(window)->visible; }
    bool IsWindowEnabled(WindowHandle window) const override { return Get(window)->enabled; }
    void SetWindowText(WindowHandle window, const std::string& text) override { Get(window)->text = text; }
    std::string GetWindowText(WindowHandle window) const override { return Get(window)->text; }
    bool FocusNext(WindowHandle dialog, bool forward) override {
        const auto& controls = Get(dialog)->children;
        const auto n = static_cast<std::ptrdiff_t>(controls.size());
        auto at = std::find(controls.begin(), controls.end(), m_focus);
        // When none of these controls has the focus, the start lies just outside the list, so the
        // first step reaches the first control going forward or the last going back.
        std::ptrdiff_t index = at == controls.end() ? (forward ? -1 : n) : at - controls.begin();
        for (std::ptrdiff_t step = 0; step < n; ++step) {
            // Adding n before the second remainder keeps the index from going negative: with three
            // controls, stepping back from 0 gives -1, which becomes 2. The last of the n steps
            // returns to the focused control, so it keeps the focus if no other qualifies.
            index = ((forward ? index + 1 : index - 1) % n + n) % n;
            CFakeWindow* c = controls[static_cast<std::size_t>(index)];
            if (c->visible && c->enabled && c->focusable) {
                m_focus = c;
                return true;
            }
        }
        return false;
    }
    // Takes any window, even a hidden or disabled one, unlike FocusNext; null clears the focus.
    bool FocusWindow(WindowHandle window) override {
        m_focus = Get(window);
        return true;
    }
    WindowHandle GetFocus() const override { return ToHandle(m_focus); }
    // Appends to the caller's list without clearing it, in the order the windows were added. The
    // process and thread listings share this answer, and so its failure switch.
    bool GetTopLevelWindows(std::vector<WindowHandle>& windows) const override {
        if (failEnumeration) {
            return false;
        }
        for (CFakeWindow* w : m_topLevels) {
            windows.push_back(ToHandle(w));
        }
        return true;
    }
    bool GetProcessWindows(std::vector<WindowHandle>& windows) const override { return GetTopLevelWindows(windows); }
    bool GetThreadWindows(std::vector<WindowHandle>& windows) const override { return GetTopLevelWindows(windows); }
    unsigned GetKeyboardModifiers() const override { return modifiers; }
    // Sits in the bottom-right corner of the client area: at 300 by 200 with the default size it
    // gets {284, 184, 300, 200}. It is placed once and does not follow a later resize.
    WindowHandle CreateSizeGrip(WindowHandle parent, std::int32_t id) override {
        const Rect client = GetClientRect(parent);
        WindowHandle grip = AddChild(parent, id,
                                     {client.right - sizeGripSize.cx, client.bottom - sizeGripSize.cy,
                                      client.right, client.bottom});
        Get(grip)->sizeGrip = true;
        return grip;
    }

    void SetProgressRange(WindowHandle control, std::int32_t low, std::int32_t high) override {
        Get(control)->progressLow = low;
        Get(control)->progressHigh = high;
    }
    // Stored as given, with no clamping to the range.
    void SetProgressPosition(WindowHandle control, std::int32_t position) override {
        Get(control)->progressPosition = position;
    }
    void RaiseWindow(WindowHandle window) override { ++Get(window)->raises; }
    void ActivateWindow(WindowHandle window) override {
        const WindowHandle previous = active;
        active = window;
        activated.push_back(window);
        // Activating the active window again is added to `activated` but causes no report. The
        // handler is looked up when the queued call runs, so one removed by then is simply not
        // called.
        if (previous != window) {
            CallLater(0, [this, previous, window] {
                if (onActivate) {
                    onActivate(previous, window);
                }
            });
        }
    }
    void UpdateWindow(WindowHandle window) override { ++Get(window)->updates; }
    void PumpEvents() override {
        ++pumps;
        if (onPump) {
            onPump();
        }
    }
    void CallLater(std::int32_t milliseconds, std::function<void()> call) override {
        laterCalls.emplace_back(milliseconds, std::move(call));
    }

private:
    CFakeWindow& Make() {
        m_windows.push_back(std::make_unique<CFakeWindow>());
        return *m_windows.back();
    }

    // Owns the windows; the other lists, the tree links and the focus only point to them. Each has
    // its own allocation, so handles stay good as this vector grows.
    std::vector<std::unique_ptr<CFakeWindow>> m_windows;
    std::vector<CFakeWindow*> m_topLevels;
    CFakeWindow* m_focus = nullptr;
};

// Installs a window system for the life of a scope.
using CWindowSystemScope = CInstallScope<IWindowSystem>;

}  // namespace Platform
