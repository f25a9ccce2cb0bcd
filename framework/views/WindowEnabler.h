#pragma once

#include "platform/WindowSystem.h"

#include <vector>

// Keeps a modal root panel in front by disabling every other window of the process.
// Each disabling pushes a level of the windows it disabled; restoring pops the last
// level and enables those windows again, so a window disabled before stays so.
class CWindowEnabler {
public:
    static CWindowEnabler& GetInstance();

    // Disables every enabled top-level window and pushes them as a new level.
    void DisableOthers();
    // Enables the windows of the last level that still exist and removes the level.
    void RestoreLevel();
    // A panel frame became enabled (restore) or disabled, for example by a dialog
    // of the platform (disable the others); then the re-activation step.
    void OnEnable(bool enabled);
    // A disabled window keeps its place in the stacking order.
    void OnWindowPosChanging(Platform::WindowHandle window, bool& keepZOrder);

    std::size_t GetLevelCount() const { return m_levels.size(); }
    // Forgets every level (tests, shutdown).
    void Reset() { m_levels.clear(); }

private:
    void Reactivate();

    std::vector<std::vector<Platform::WindowHandle>> m_levels;
    // Enabling and disabling windows reports back through OnEnable: no re-entry.
    bool m_busy = false;
};
