#include "framework/views/WindowEnabler.h"

namespace {

// Clears the busy flag however the scope ends.
class CBusyScope {
public:
    explicit CBusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~CBusyScope() { m_busy = false; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    bool& m_busy;
};

}  // namespace

// Root panels may close at exit, after other statics are gone: never destroyed.
CWindowEnabler& CWindowEnabler::GetInstance() {
    static CWindowEnabler* const enabler = new CWindowEnabler;
    return *enabler;
}

void CWindowEnabler::DisableOthers() {
    if (m_busy) {
        return;
    }
    const CBusyScope busy(m_busy);
    Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    std::vector<Platform::WindowHandle> all;
    windows.GetProcessWindows(all);
    SLevel level;
    for (Platform::WindowHandle window : all) {
        if (windows.IsWindowEnabled(window)) {
            windows.EnableWindow(window, false);
            level.disabled.push_back(window);
        }
    }
    m_levels.push_back(std::move(level));
}

void CWindowEnabler::RestoreLevel() {
    if (m_busy || m_levels.empty()) {
        return;
    }
    const SLevel level = std::move(m_levels.back());
    m_levels.pop_back();
    {
        const CBusyScope busy(m_busy);
        Platform::IWindowSystem& windows = Platform::GetWindowSystem();
        for (Platform::WindowHandle window : level.disabled) {
            if (windows.IsWindow(window)) {
                windows.EnableWindow(window, true);
            }
        }
    }
    Reactivate(level.openedOver);
}

void CWindowEnabler::SetLevelFrame(Platform::WindowHandle frame, Platform::WindowHandle openedOver) {
    if (m_levels.empty()) {
        return;
    }
    m_levels.back().frame = frame;
    m_levels.back().openedOver = openedOver;
    Reactivate();
}

void CWindowEnabler::OnEnable(bool enabled) {
    // Our own changes: whatever makes them re-activates once they are all made.
    if (m_busy) {
        return;
    }
    if (enabled) {
        RestoreLevel();
    } else {
        DisableOthers();
        Reactivate();
    }
}

void CWindowEnabler::OnWindowPosChanging(Platform::WindowHandle window, bool& keepZOrder) {
    Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    if (windows.IsWindow(window) && !windows.IsWindowEnabled(window)) {
        keepZOrder = true;
    }
    Reactivate();
}

CWindowEnabler::EPassOn CWindowEnabler::PassOnFromDisabled(Platform::WindowHandle window) {
    Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    if (!window || !windows.IsWindow(window) || windows.IsWindowEnabled(window)) {
        return EPassOn::kTaken;
    }
    // The window activated here is enabled, so its own activation comes back to nothing: no
    // activation goes to and fro with the window manager.
    return Reactivate() ? EPassOn::kHandedOn : EPassOn::kNowhere;
}

void CWindowEnabler::BringForward(Platform::WindowHandle main) {
    if (const Platform::WindowHandle window = FrontWindow(main)) {
        Platform::IWindowSystem& windows = Platform::GetWindowSystem();
        windows.RaiseWindow(window);
        windows.ActivateWindow(window);
    }
}

Platform::WindowHandle CWindowEnabler::FrontWindow(Platform::WindowHandle fallback) const {
    const Platform::WindowHandle window = m_levels.empty() ? fallback : m_levels.back().frame;
    const Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    return window && windows.IsWindow(window) && windows.IsWindowVisible(window) && windows.IsWindowEnabled(window)
               ? window
               : nullptr;
}

// A modal frame is shown without being activated and its opener stays active, disabled:
// the keys would reach no window. So the frame the newest level keeps in front takes the
// keys; a level pushed by a platform dialog names no frame, and the dialog keeps them.
bool CWindowEnabler::Reactivate(Platform::WindowHandle fallback) {
    const Platform::WindowHandle window = FrontWindow(fallback);
    if (window) {
        Platform::GetWindowSystem().ActivateWindow(window);
    }
    return window != nullptr;
}
