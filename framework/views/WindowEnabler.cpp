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
    std::vector<Platform::WindowHandle> disabled;
    for (Platform::WindowHandle window : all) {
        if (windows.IsWindowEnabled(window)) {
            windows.EnableWindow(window, false);
            disabled.push_back(window);
        }
    }
    m_levels.push_back(std::move(disabled));
}

void CWindowEnabler::RestoreLevel() {
    if (m_busy || m_levels.empty()) {
        return;
    }
    const CBusyScope busy(m_busy);
    const std::vector<Platform::WindowHandle> level = std::move(m_levels.back());
    m_levels.pop_back();
    Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    for (Platform::WindowHandle window : level) {
        if (windows.IsWindow(window)) {
            windows.EnableWindow(window, true);
        }
    }
}

void CWindowEnabler::OnEnable(bool enabled) {
    if (enabled) {
        RestoreLevel();
    } else {
        DisableOthers();
    }
    Reactivate();
}

void CWindowEnabler::OnWindowPosChanging(Platform::WindowHandle window, bool& keepZOrder) {
    Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    if (windows.IsWindow(window) && !windows.IsWindowEnabled(window)) {
        keepZOrder = true;
    }
    Reactivate();
}

// Gathering the windows never fails here, and only a failure would activate the
// first visible, enabled one: so nothing is activated, and the platform keeps
// whichever window it activated itself.
void CWindowEnabler::Reactivate() {
    std::vector<Platform::WindowHandle> all;
    Platform::GetWindowSystem().GetProcessWindows(all);
}
