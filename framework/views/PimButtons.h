#pragma once

#include "framework/core/PimTimers.h"
#include "framework/views/PimControl.h"

#include <cstdint>
#include <string>
#include <vector>

class CPimStateBitmap;
class CPimTextWriter;

// A bitmap button: one state of its bitmap, optionally a label on top. States come
// in pairs: an even state is the normal look, the odd one after it the highlighted
// look. Abstract: the script creates the derived buttons by their type names.
class CPimButton : public CPimControl {
public:
    ~CPimButton() override;

    // "bitmapRef" (required), "textWriterRef" (repeatable), "label", "flatLabel",
    // "enableCondition", "feedback".
    bool Read(CPimTags& tags) override;
    // Acquires the bitmap; the size becomes that of one state.
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    // Hover feedback polls the pointer on every tick.
    bool OnTimer(const CPimTimerInfo& timer) override;
    // Moves; the size stays that of one state.
    void SetRect(const CPimRect& rect) override;

    virtual void OnPressed(const CPimMouseInfo& mouse);
    virtual void OnReleased(const CPimMouseInfo& mouse);
    virtual void OnMouseEnter(const CPimMouseInfo& mouse);
    virtual void OnMouseLeave(const CPimMouseInfo& mouse);
    virtual bool IsEnabled() const { return true; }
    virtual std::string GetLabel() const { return m_label; }

    // Feedback 0: held with the pointer inside; 1: the pointer over the button while
    // no other view holds the capture; otherwise never.
    bool IsHighlighted() const;
    // The current state made even, plus one when highlighted; invalidates on a change.
    void UpdateState();
    // Clamped into the bitmap's states.
    void SetState(std::int32_t state);
    std::int32_t GetState() const { return m_state; }
    std::int32_t GetStateCount() const;
    bool IsMouseInside() const { return m_mouseInside; }
    const std::string& GetEnableCondition() const { return m_enableCondition; }
    // The text writer that draws the label in the current state; null without one.
    CPimTextWriter* ChooseTextWriter() const;

protected:
    void SetMouseInside(bool inside) { m_mouseInside = inside; }
    // Evaluates an expression over the button's value references; false when it cannot.
    bool Evaluate(const std::string& expression, std::int32_t& result);

private:
    void EnterOrLeave(bool wasInside, const CPimMouseInfo& mouse);

    CPimStateBitmap* m_bitmap = nullptr;
    bool m_acquired = false;
    std::int32_t m_state = 0;
    std::string m_label;
    std::vector<CPimTextWriter*> m_textWriters;
    bool m_flatLabel = false;
    std::string m_enableCondition = "1";
    std::int32_t m_feedback = 0;
    bool m_mouseInside = false;
};

// Calls a named functor: at the press (action 0, then lets go at once) or, queued
// for the idle pass, at a release inside (any other action).
class CPimUnlatchButton : public CPimButton {
public:
    const std::string& GetTypeName() const override;
    // + "function", "arguments", "action".
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    // The enable condition: 0 disables (state 2), anything else enables again.
    void Refresh() override;
    void OnPressed(const CPimMouseInfo& mouse) override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    bool IsEnabled() const override { return GetState() < 2; }

private:
    std::string m_function;
    std::string m_arguments;
    std::int32_t m_action = 0;
};

// Toggles value 0 between its on and off values at a release inside.
class CPimLatchButton : public CPimButton {
public:
    const std::string& GetTypeName() const override;
    // Needs a "valueRef"; + "onValue", "offValue" (expressions).
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Refresh() override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    bool IsEnabled() const override { return GetState() < 4; }

private:
    std::string m_onValue = "1";
    std::string m_offValue = "0";
};

// Adds a step to the selection index of value 0, repeating while held: once at the
// press, after 200 ms, then every 50 ms while the pointer is inside.
class CPimIncrementButton : public CPimButton {
public:
    // The repeat of every increment and scroll button.
    static constexpr std::uint32_t kFirstRepeat = 200;
    static constexpr std::uint32_t kRepeat = 50;

    const std::string& GetTypeName() const override;
    // + "deltaValue".
    bool Read(CPimTags& tags) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    void OnPressed(const CPimMouseInfo& mouse) override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    virtual void Increment();

    std::int32_t GetDelta() const { return m_delta; }

private:
    std::int32_t m_delta = 1;
    CPimTimers m_timers;
};

// Moves a current range (values 0 and 1) inside a scroll range (values 2 and 3) by
// the delta; every release sets the operated value (value 4) to 1.
class CPimScrollButton : public CPimIncrementButton {
public:
    const std::string& GetTypeName() const override;
    // The five value attributes; a "valueRef" fails.
    bool Read(CPimTags& tags) override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    void Increment() override;
};
