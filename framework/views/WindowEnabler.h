#pragma once

#include "platform/WindowSystem.h"

#include <vector>

// Keeps a modal root panel in front by disabling every other window of the process.
// Each disabling pushes a level of the windows it disabled; restoring pops the last
// level and enables those windows again, so a window disabled before stays so.
// The keys follow: the frame a level was pushed for is made the active window, and
// when its level goes, the window it was opened over is active again.
class CWindowEnabler {
public:
    static CWindowEnabler& GetInstance();

    // Disables every enabled top-level window and pushes them as a new level.
    void DisableOthers();
    // Enables the windows of the last level that still exist, removes the level and
    // re-activates: the frame of the level now last, else the window the removed
    // level's frame was opened over.
    void RestoreLevel();
    // Names the frame the last level was pushed for and the window it was opened
    // over (or null), and makes the frame the active window.
    void SetLevelFrame(Platform::WindowHandle frame, Platform::WindowHandle openedOver);
    // A panel frame became enabled (restore) or disabled, for example by a dialog
    // of the platform (disable the others); then the re-activation step. The
    // enabler's own enabling and disabling report here too and are passed over.
    void OnEnable(bool enabled);
    // A disabled window keeps its place in the stacking order; then the
    // re-activation step.
    void OnWindowPosChanging(Platform::WindowHandle window, bool& keepZOrder);
    // What became of a window's activation or close request.
    enum class EPassOn {
        kTaken,     // the window is enabled and takes it
        kHandedOn,  // disabled: the frame the newest level keeps in front was activated instead
        kNowhere,   // disabled, and no frame to hand it to (a platform dialog's level names none)
    };
    // The user reached a window: the window manager made it the active one, or its close box
    // was pressed. A disabled window takes no close, and the frame the newest level keeps in
    // front is activated again, as after a click on a disabled window. A level that names no
    // frame leaves the activation where it is.
    EPassOn PassOnFromDisabled(Platform::WindowHandle window);
    // A second start asks the program to come forward: the frame the newest level keeps in
    // front is raised and activated, or `main` while no level is open (the caller has raised
    // and restored it already).
    void BringForward(Platform::WindowHandle main);

    std::size_t GetLevelCount() const { return m_levels.size(); }
    // Forgets every level (tests, shutdown).
    void Reset() { m_levels.clear(); }

private:
    struct SLevel {
        std::vector<Platform::WindowHandle> disabled;
        // The modal frame the level keeps in front, and the window it was opened over.
        Platform::WindowHandle frame = nullptr;
        Platform::WindowHandle openedOver = nullptr;
    };

    // The frame of the last level; without levels, `fallback`. Null unless it exists, is
    // shown and is enabled.
    Platform::WindowHandle FrontWindow(Platform::WindowHandle fallback) const;
    // Activates the front window, if there is one; true when there is.
    bool Reactivate(Platform::WindowHandle fallback = nullptr);

    std::vector<SLevel> m_levels;
    // Enabling and disabling windows reports back through OnEnable: no re-entry.
    bool m_busy = false;
};
