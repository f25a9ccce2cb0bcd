/*
 * Decides when the shared tip bar shows the tip of the control under the pointer, and when it goes
 * away. OnMouse tracks the control and restarts the wait, and OnTimer shows the tip once the wait
 * is over and ends it later. Input, a change of control and Forget all go through Hide. The
 * control and root are held as plain pointers, so Forget has to be called before either is
 * destroyed.
 */
#include "framework/views/PimHoverTip.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimManagers.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimCursor.h"
#include "framework/views/PimEvents.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"
#include "platform/Clock.h"

CPimHoverTip& CPimHoverTip::GetInstance() {
    // Never destroyed: views that outlive static destruction still forget themselves here.
    static CPimHoverTip* const tip = new CPimHoverTip;
    return *tip;
}

// Searches depth first and returns the first hit; a closed panel hides its whole subtree from the
// search.
CPimControl* CPimHoverTip::ControlAt(const CPimPanel& panel, CPimPoint point) {
    if (!panel.IsOpen()) {
        return nullptr;
    }
    // Drawn last is on top: the panel's controls over its child panels.
    const auto& controls = panel.GetControls();
    for (auto control = controls.rbegin(); control != controls.rend(); ++control) {
        if ((*control)->IsOpen() && (*control)->GetRect().Contains(point)) {
            return control->get();
        }
    }
    const auto& panels = panel.GetChildPanels();
    for (auto child = panels.rbegin(); child != panels.rend(); ++child) {
        if (CPimControl* found = ControlAt(**child, point)) {
            return found;
        }
    }
    return nullptr;
}

void CPimHoverTip::OnMouse(CPimRootPanel& root, std::int32_t kind, CPimPoint point) {
    if (kind != CPimMouseInfo::kMove) {
        OnInput();
        return;
    }
    const CPimViewManager* manager = CPimViewManager::GetInstance();
    // While a view holds the mouse capture the pointer counts as over no control, so a drag hides
    // the tip and starts no new one.
    CPimControl* control = manager && manager->GetCaptureView() ? nullptr : ControlAt(root, point);
    if (control != m_control || &root != m_root) {
        Hide();
        m_root = &root;
        m_control = control;
        m_dismissed = false;
        m_since = Platform::GetClock().GetTickCount();
    } else if (!m_shown) {
        // The wait starts again while the pointer still moves over the control.
        m_since = Platform::GetClock().GetTickCount();
    }
    m_point = point;
}

// The dismissal lasts while OnMouse keeps finding the same control, since only a change of control
// or root clears it there.
void CPimHoverTip::OnInput() {
    Hide();
    m_dismissed = m_control != nullptr;
}

void CPimHoverTip::OnTimer(CPimRootPanel& root) {
    if (&root != m_root || !m_control) {
        return;
    }
    // The pointer may have left the window without a move inside it.
    const CPimPoint pointer = root.ScreenToClient(CPimCursor::GetInstance().GetCursorPos());
    if (!m_control->IsOpen() || !m_control->GetRect().Contains(pointer)) {
        Hide();
        // With the control cleared, coming back to it counts as a change in OnMouse, which
        // restarts the wait and lifts a dismissal.
        m_control = nullptr;
        return;
    }
    const std::uint32_t now = Platform::GetClock().GetTickCount();
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    if (m_shown) {
        // m_since lies one show delay before the moment of showing, so the end comes 500 + 10000
        // ticks after it.
        if (Platform::TickReached(now, m_since + kShowDelay + kShowDuration) || (!m_notice && m_control->HasFocus())) {
            Hide();
            m_dismissed = true;
        }
        return;
    }
    const std::string& text = m_control->GetTip();
    if (m_dismissed || !tipBar || tipBar->IsVisible() || text.empty() || m_control->HasFocus() ||
        !Platform::TickReached(now, m_since + kShowDelay)) {
        return;
    }
    // The tip may appear late, for instance after the tip bar was busy. Moving m_since to 500
    // ticks before now still gives it the full 10000 ticks on screen.
    m_since = now - kShowDelay;
    Show({text});
}

void CPimHoverTip::ShowNotice(const std::vector<std::string>& lines) {
    if (!m_root || !m_control || !PimGetFramework().GetTipBar()) {
        return;
    }
    // Hide clears m_notice, so it must run before the flag is set. The dismissal below keeps the
    // control's own tip from following the notice.
    Hide();
    m_since = Platform::GetClock().GetTickCount() - kShowDelay;
    m_dismissed = true;
    m_notice = true;
    Show(lines);
}

// Needs a tip bar and a root panel; both callers check for them. The lines are kept so that Hide
// can tell whether the bar still shows them.
void CPimHoverTip::Show(const std::vector<std::string>& lines) {
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    m_lines = lines;
    m_shown = true;
    tipBar->SetLinesAt(m_lines, m_root->ClientToScreen({CPimRect::PimWrapAdd(m_point.x, 10),
                                                        CPimRect::PimWrapAdd(m_point.y, 20)}));
    tipBar->SetVisible(true);
    tipBar->Update();
}

// Losing either the control or its root drops both pointers, so later timer ticks return at once.
void CPimHoverTip::Forget(const CPimView* view) {
    if (view && (view == m_control || view == m_root)) {
        Hide();
        m_control = nullptr;
        m_root = nullptr;
    }
}

void CPimHoverTip::Hide() {
    if (!m_shown) {
        return;
    }
    m_shown = false;
    m_notice = false;
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    // Another user may have taken the tip bar since: theirs stays.
    if (tipBar && tipBar->GetLines() == m_lines) {
        tipBar->SetLines({});
        tipBar->SetVisible(false);
        tipBar->Update();
    }
}
