#pragma once

#include "framework/script/PimGeometry.h"
#include "framework/core/PimTimers.h"
#include "framework/views/PimEvents.h"

#include <cstdint>

class CPimView;

// A layout tool that moves and resizes views with the mouse and the arrow keys and
// puts the result on the clipboard as script text. Nothing switches it on; it
// follows the focus all the same.
class CPimViewMover {
public:
    enum EMode : std::int32_t {
        kIdle = 0,
        kMoveLocked = 1,
        kMoveFree = 2,
        kMoveKeys = 3,
        kSizeLocked = 4,
        kSizeFree = 5,
        kSizeKeys = 6,
    };

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    EMode GetMode() const { return m_mode; }
    CPimView* GetHeldView() const { return m_held; }

    // The focus view becomes the held view; losing the focus forgets it and hides
    // the tip bar.
    void OnFocus(CPimView* view, bool gained);
    // A view going away.
    void Forget(const CPimView* view);
    void Reset();

    // Each acts only while enabled; true when the event was used.
    bool OnMouse(CPimView& view, const CPimMouseInfo& mouse);
    bool OnKey(CPimView& view, const CPimKeyInfo& key);
    bool OnTimer(CPimView& view);

private:
    bool IsResizing() const { return m_mode >= kSizeLocked; }
    void Apply(CPimView& view, std::int32_t dx, std::int32_t dy);
    void ShowTip(CPimView& view);
    void WriteResult(CPimView& view);

    bool m_enabled = false;
    EMode m_mode = kIdle;
    CPimView* m_held = nullptr;
    CPimPoint m_grab;
    CPimPoint m_reference;
    CPimRect m_start;
    std::int32_t m_dx = 0;
    std::int32_t m_dy = 0;
    std::int32_t m_stepX = 0;
    std::int32_t m_stepY = 0;
    CPimTimers m_timers;
};
