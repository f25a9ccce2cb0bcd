#pragma once

#include "framework/views/PimOperators.h"

#include <cstdint>

// Shows a control's tip in the framework's tip bar half a second after the
// pointer stops over the focused control and hides it four seconds later, or at
// a key, a wheel turn or a loss of focus.
class CTipBarOperator : public CPimTipBarOperator {
public:
    static constexpr std::int32_t kNoPosition = -2147483647;

    explicit CTipBarOperator(CPimControl& control);
    ~CTipBarOperator() override;

    // "useTipBar" 0 or 1: kNotWanted for 0, kWanted for 1 or none, kReadFailed on an error.
    std::int32_t Read(CPimTags& tags) override;
    bool Create() override { return true; }
    bool OnWheel(const CPimWheelInfo& wheel) override;
    void OnFocus(bool gained) override;
    // The free-rects controls fill the text.
    void UpdateText() override {}

    virtual bool IsAvailable() const { return true; }
    virtual void Show(bool show);
    // Always false: the tick goes on to the other controls.
    virtual bool OnTimer();
    virtual bool OnMouse(const CPimMouseInfo& mouse);
    virtual bool OnKey(const CPimKeyInfo& key);

    // A new pointer position restarts the wait for the tip.
    void OnMouseMove(const CPimMouseInfo& mouse);
    void RestartSchedule(bool onlyIfShown);

    bool IsShown() const { return m_shown; }
    CPimPoint GetTipPosition() const { return m_tipPosition; }
    bool IsScheduled() const { return m_scheduled; }
    // The operator that last took a pointer position; null when none.
    static CTipBarOperator* GetActive();

private:
    void ClearSchedule();

    bool m_shown = false;
    CPimPoint m_tipPosition{kNoPosition, kNoPosition};
    std::int32_t m_showDelay = 500;
    std::int32_t m_showDuration = 4000;
    bool m_scheduled = false;
    std::uint32_t m_showFrom = 0;
    std::uint32_t m_showUntil = 0;
};
