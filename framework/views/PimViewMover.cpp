/*
 * Turns mouse drags and arrow keys on a view into a new rectangle for it, limited by its parent,
 * and writes the outcome as script text to the clipboard output. A press or key-down records the
 * start rectangle and the mode; mouse moves, key steps and timer ticks then go through Apply,
 * which works from that start rectangle. The release writes the result before the mode returns to
 * idle, because the mode decides which tag is written.
 */
#include "framework/views/PimViewMover.h"

#include "framework/core/PimFramework.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/PimView.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int32_t kMoverRepeatTimer = 1;
// The wait before a held key first repeats is longer than the later ones, so a short tap moves the
// view by one step only.
constexpr std::uint32_t kFirstRepeat = 150;
constexpr std::uint32_t kNextRepeat = 30;
// A resized view keeps at least this much width and height.
constexpr std::int32_t kMinimumExtent = 4;

std::int32_t Sub(std::int32_t a, std::int32_t b) { return CPimRect::PimWrapAdd(a, CPimRect::PimWrapNegate(b)); }

// Keeps only the axis that moved further.
void LockAxis(std::int32_t& dx, std::int32_t& dy) {
    // The wide absolute value also holds the magnitude of the lowest 32-bit number. On a tie the
    // horizontal axis stays: (30, 10) becomes (30, 0), and (10, 10) becomes (10, 0).
    if (std::llabs(dx) >= std::llabs(dy)) {
        dy = 0;
    } else {
        dx = 0;
    }
}

}  // namespace

void CPimViewMover::OnFocus(CPimView* view, bool gained) {
    if (gained) {
        m_held = view;
        return;
    }
    // Only the held view's own loss counts; a late loss from another view must not end the current
    // operation.
    if (m_held == view) {
        m_held = nullptr;
        m_mode = kIdle;
        if (CPimTipBar* tipBar = PimGetFramework().GetTipBar()) {
            tipBar->SetVisible(false);
        }
    }
}

// Compares the pointer without using the view, which may be partly destroyed by now.
void CPimViewMover::Forget(const CPimView* view) {
    if (m_held == view) {
        m_held = nullptr;
        m_mode = kIdle;
    }
}

// Drops pending repeats along with the held view, but leaves the enabled switch as it is.
void CPimViewMover::Reset() {
    m_held = nullptr;
    m_mode = kIdle;
    m_dx = m_dy = 0;
    m_timers = CPimTimers{};
}

bool CPimViewMover::OnMouse(CPimView& view, const CPimMouseInfo& mouse) {
    if (!m_enabled) {
        return false;
    }
    switch (mouse.kind) {
    case CPimMouseInfo::kLeftDown:
    case CPimMouseInfo::kLeftDoubleClick:
        if (!view.GetRect().Contains(mouse.point)) {
            return false;
        }
        m_held = &view;
        view.SetFocus(true);
        view.SetCapture(true);
        // OnFocus writes the held view and can set the mode to idle, so both are set after the
        // focus and capture calls.
        m_held = &view;
        m_mode = (mouse.flags & kPimControlFlag) ? kSizeFree : kMoveFree;
        m_grab = m_reference = mouse.point;
        // Stays fixed for the whole drag; each move applies the total distance from the grab
        // point, so clamping at an edge does not add up as drift.
        m_start = view.GetRect();
        m_dx = m_dy = 0;
        ShowTip(view);
        return true;
    case CPimMouseInfo::kMove: {
        if (m_held != &view || !view.HasCapture() || m_mode == kIdle || m_mode == kMoveKeys || m_mode == kSizeKeys) {
            return false;
        }
        const bool locked = (mouse.flags & kPimShiftFlag) != 0;
        // Control picks moving or resizing at the press, while Shift is read again on each move,
        // so the lock can be switched on and off during a drag.
        m_mode = IsResizing() ? (locked ? kSizeLocked : kSizeFree) : (locked ? kMoveLocked : kMoveFree);
        std::int32_t dx = Sub(mouse.point.x, m_grab.x);
        std::int32_t dy = Sub(mouse.point.y, m_grab.y);
        if (locked) {
            std::int32_t fromReferenceX = Sub(mouse.point.x, m_reference.x);
            std::int32_t fromReferenceY = Sub(mouse.point.y, m_reference.y);
            // With the press at (100, 100) and the mouse at (130, 110), the distances are 30 and
            // 10, so dy is dropped and the view shifts by 30 horizontally.
            LockAxis(fromReferenceX, fromReferenceY);
            if (fromReferenceX == 0) {
                dx = 0;
            }
            if (fromReferenceY == 0) {
                dy = 0;
            }
        }
        Apply(view, dx, dy);
        return true;
    }
    case CPimMouseInfo::kLeftUp:
        if (m_held != &view || m_mode == kIdle || m_mode == kMoveKeys || m_mode == kSizeKeys) {
            return false;
        }
        view.SetCapture(false);
        WriteResult(view);
        m_mode = kIdle;
        return true;
    default:
        return false;
    }
}

bool CPimViewMover::OnKey(CPimView& view, const CPimKeyInfo& key) {
    if (!m_enabled) {
        return false;
    }
    std::int32_t stepX = 0;
    std::int32_t stepY = 0;
    switch (key.code) {
    case kPimKeyUp:
        stepY = -1;
        break;
    case kPimKeyDown:
        stepY = 1;
        break;
    case kPimKeyLeft:
        stepX = -1;
        break;
    case kPimKeyRight:
        stepX = 1;
        break;
    default:
        return false;
    }
    // A further key-down restarts the step from the current rectangle and the timer with its
    // longer first wait.
    if (key.kind == CPimKeyInfo::kDown) {
        m_held = &view;
        m_mode = (key.flags & kPimControlFlag) ? kSizeKeys : kMoveKeys;
        m_stepX = stepX;
        m_stepY = stepY;
        // No mouse point exists here, so the tip is placed from the view's corner.
        m_grab = m_reference = {view.GetRect().left, view.GetRect().top};
        m_start = view.GetRect();
        Apply(view, m_stepX, m_stepY);
        m_timers.Start(kMoverRepeatTimer, kFirstRepeat);
        return true;
    }
    // Any kind other than a key-down ends the key operation, provided this view started one.
    if (m_held != &view || (m_mode != kMoveKeys && m_mode != kSizeKeys)) {
        return false;
    }
    m_timers.Stop(kMoverRepeatTimer);
    WriteResult(view);
    m_mode = kIdle;
    return true;
}

bool CPimViewMover::OnTimer(CPimView& view) {
    if (!m_enabled || m_held != &view || (m_mode != kMoveKeys && m_mode != kSizeKeys) ||
        !m_timers.Contains(kMoverRepeatTimer) || !m_timers.IsElapsed(kMoverRepeatTimer)) {
        return false;
    }
    // Apply measures from the start rectangle, so it has to advance to the current one; otherwise
    // each repeat would land on the same spot.
    m_start = view.GetRect();
    Apply(view, m_stepX, m_stepY);
    m_timers.Start(kMoverRepeatTimer, kNextRepeat);
    return true;
}

void CPimViewMover::Apply(CPimView& view, std::int32_t dx, std::int32_t dy) {
    m_dx = dx;
    m_dy = dy;
    CPimRect rect = m_start;
    const CPimView* parent = view.GetParent();
    if (IsResizing()) {
        rect.right = CPimRect::PimWrapAdd(rect.right, dx);
        rect.bottom = CPimRect::PimWrapAdd(rect.bottom, dy);
        if (parent) {
            rect.right = std::min(rect.right, parent->GetRect().right);
            rect.bottom = std::min(rect.bottom, parent->GetRect().bottom);
        }
        // Applied after the parent's limit, so the minimum wins: with left 10, right 30 and dx
        // -25, right becomes 5 and is raised to 14.
        rect.right = std::max(rect.right, CPimRect::PimWrapAdd(rect.left, kMinimumExtent));
        rect.bottom = std::max(rect.bottom, CPimRect::PimWrapAdd(rect.top, kMinimumExtent));
    } else {
        rect.Offset(dx, dy);
        if (parent) {
            const CPimRect& bounds = parent->GetRect();
            // A view from 80 to 110 in a parent ending at 100 is pushed by -10 to 70..100. The
            // left and top edges are corrected afterwards, so a view larger than its parent lines
            // up there and overhangs at the right or bottom.
            const std::int32_t pushX = rect.right > bounds.right ? Sub(bounds.right, rect.right) : 0;
            const std::int32_t pushY = rect.bottom > bounds.bottom ? Sub(bounds.bottom, rect.bottom) : 0;
            rect.Offset(pushX, pushY);
            rect.Offset(rect.left < bounds.left ? Sub(bounds.left, rect.left) : 0,
                        rect.top < bounds.top ? Sub(bounds.top, rect.top) : 0);
        }
    }
    // Invalidated before and after the change so that both the old and the new area are redrawn.
    view.Invalidate(nullptr);
    view.SetRect(rect);
    view.Invalidate(nullptr);
    ShowTip(view);
}

void CPimViewMover::ShowTip(CPimView& view) {
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    if (!tipBar) {
        return;
    }
    const CPimRect inParent = view.GetRectInParent();
    char position[64];
    char size[64];
    std::snprintf(position, sizeof position, "position : %d,%d", static_cast<int>(inParent.left),
                  static_cast<int>(inParent.top));
    std::snprintf(size, sizeof size, "size : %d,%d", static_cast<int>(inParent.Width()),
                  static_cast<int>(inParent.Height()));
    // The tip stays 20 to the right of and below the grab point rather than following the mouse.
    const CPimPoint at = view.ClientToScreen(m_grab);
    tipBar->SetLinesAt({view.GetFullName(), position, size},
                       {CPimRect::PimWrapAdd(at.x, 20), CPimRect::PimWrapAdd(at.y, 20)});
    tipBar->SetVisible(true);
}

void CPimViewMover::WriteResult(CPimView& view) {
    CPimTextOut* clipboard = PimGetFramework().GetClipboardTextOut();
    if (!clipboard) {
        return;
    }
    const CPimRect inParent = view.GetRectInParent();
    if (IsResizing()) {
        clipboard->WriteFormat("<size>%d,%d</size>", static_cast<int>(inParent.Width()),
                               static_cast<int>(inParent.Height()));
    } else {
        clipboard->WriteFormat("<position>%d,%d</position>", static_cast<int>(inParent.left),
                               static_cast<int>(inParent.top));
    }
}
