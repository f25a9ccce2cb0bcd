#pragma once

#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CPimControl;
class CPimPanel;
class CPimRootPanel;
class CPimView;

// Shows a control's tip ("tip" in the script) in the framework's tip bar once
// the pointer has rested on the control for half a second, below and right of
// the pointer, until the pointer leaves the control, a button, key or wheel is
// used, or ten seconds have passed. It leaves the tip bar alone while another
// user shows something there (a knob's value, an editor's item) and does not
// speak for the control that has the keyboard focus: that one shows its own.
class CPimHoverTip {
public:
    static constexpr std::uint32_t kShowDelay = 500;
    static constexpr std::uint32_t kShowDuration = 10000;

    static CPimHoverTip& GetInstance();

    // The root panel's window reports its input and its 50 ms ticks here first.
    void OnMouse(CPimRootPanel& root, std::int32_t kind, CPimPoint point);
    void OnInput();
    void OnTimer(CPimRootPanel& root);
    // Shows lines that an action wants the user to read, below and right of the
    // pointer, and hides them as a tip (the pointer leaves the control, input,
    // ten seconds). Nothing when the pointer is over no control.
    void ShowNotice(const std::vector<std::string>& lines);
    // The control goes away (its panel is destroyed or closed).
    void Forget(const CPimView* view);

    // The topmost open control under the point (window coordinates); null when none.
    static CPimControl* ControlAt(const CPimPanel& panel, CPimPoint point);

    const CPimControl* GetControl() const { return m_control; }
    bool IsShown() const { return m_shown; }

private:
    void Hide();
    void Show(const std::vector<std::string>& lines);

    CPimRootPanel* m_root = nullptr;
    CPimControl* m_control = nullptr;
    CPimPoint m_point;
    std::uint32_t m_since = 0;
    // The user pressed or typed over this control: no tip until the pointer leaves it.
    bool m_dismissed = false;
    bool m_shown = false;
    // What is shown is a notice, not the control's tip: the focus does not end it.
    bool m_notice = false;
    std::vector<std::string> m_lines;
};
