#pragma once

#include "framework/core/PimTimers.h"
#include "framework/script/PimDefinition.h"
#include "framework/views/PimEvents.h"

#include <cstdint>

class CPimControl;
class CPimStringTable;

// The face of a control over one value (its value reference 0). The single
// operators change the value only through it.
class IPimSingleControl {
public:
    virtual ~IPimSingleControl() = default;
    virtual CPimControl& GetControl() = 0;
    // The number of selection indices of value 0; 0 without a value.
    virtual std::int32_t GetValueCount() const = 0;
    // Sets value 0 to the selection index and commits, unless it already has it.
    virtual void SetValue(std::int32_t index) = 0;
};

// What most single controls answer for their face: the index count of value 0
// (0 when the control has no value), and setting the index through the buffer
// manager with a commit when it differs from the current one.
std::int32_t PimGetSingleValueCount(const CPimControl& control);
void PimSetSingleValue(CPimControl& control, std::int32_t index);

// Arrow keys to value steps, with its own repeat, and the keyboard focus given up
// again after a quiet time.
class CPimKeyOperator {
public:
    explicit CPimKeyOperator(CPimControl& control) : m_control(control) {}
    CPimKeyOperator(const CPimKeyOperator&) = delete;
    CPimKeyOperator& operator=(const CPimKeyOperator&) = delete;
    virtual ~CPimKeyOperator() = default;

    // Takes its attributes out of the control's element.
    virtual bool Read(CPimTags& tags) = 0;
    virtual bool Create() = 0;
    virtual bool OnMouse(const CPimMouseInfo& mouse) = 0;
    virtual bool OnWheel(const CPimWheelInfo& wheel) = 0;
    virtual bool OnKey(const CPimKeyInfo& key) = 0;
    virtual bool OnTimer() = 0;
    virtual void OnFocus(bool gained) = 0;

    CPimControl& GetControl() const { return m_control; }

private:
    CPimControl& m_control;
};

class CPimSingleKeyOperator : public CPimKeyOperator {
public:
    // Timer phases: the quiet time before the focus goes, the first repeat, the
    // further repeats, and stopped.
    enum EPhase : std::int32_t { kQuiet = 0, kFirstRepeat = 1, kRepeat = 2, kStopped = 3 };

    explicit CPimSingleKeyOperator(IPimSingleControl& single);

    bool Read(CPimTags& tags) override;
    bool Create() override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnTimer() override;
    void OnFocus(bool gained) override;

    virtual std::int32_t GetCount();
    // Moves value 0 by the current step (integer values only).
    virtual void Step();
    virtual void SetTimerPhase(std::int32_t phase);
    virtual bool IsTimerElapsed();

    IPimSingleControl& GetSingleControl() const { return m_single; }
    std::int32_t GetStep() const { return m_step; }

private:
    IPimSingleControl& m_single;
    std::int32_t m_step = 0;
    CPimTimers m_timers;
};

// Turns one wheel event into value steps; made for the event and dropped after it.
class CPimWheelOperator {
public:
    explicit CPimWheelOperator(CPimControl& control) : m_control(control) {}
    CPimWheelOperator(const CPimWheelOperator&) = delete;
    CPimWheelOperator& operator=(const CPimWheelOperator&) = delete;
    virtual ~CPimWheelOperator() = default;

    virtual bool OnWheel(const CPimWheelInfo& wheel) = 0;

    CPimControl& GetControl() const { return m_control; }

private:
    CPimControl& m_control;
};

class CPimSingleWheelOperator : public CPimWheelOperator {
public:
    explicit CPimSingleWheelOperator(IPimSingleControl& single);

    // One step per whole notch; with Shift ten per notch, upward at most half the count.
    bool OnWheel(const CPimWheelInfo& wheel) override;

    virtual std::int32_t GetCount();
    // True when the value changed.
    virtual bool Step(std::int64_t delta);

    IPimSingleControl& GetSingleControl() const { return m_single; }

private:
    IPimSingleControl& m_single;
};

// Shows the control's value in the tip bar while the control has the focus.
class CPimTipBarOperator {
public:
    // What Read answers.
    enum EReadResult : std::int32_t { kReadFailed = 0, kNotWanted = 1, kWanted = 2 };

    explicit CPimTipBarOperator(CPimControl& control) : m_control(control) {}
    CPimTipBarOperator(const CPimTipBarOperator&) = delete;
    CPimTipBarOperator& operator=(const CPimTipBarOperator&) = delete;
    virtual ~CPimTipBarOperator() = default;

    virtual std::int32_t Read(CPimTags& tags) = 0;
    virtual bool Create() = 0;
    virtual bool OnWheel(const CPimWheelInfo& wheel) = 0;
    virtual void OnFocus(bool gained) = 0;
    virtual void UpdateText() = 0;

    CPimControl& GetControl() const { return m_control; }

private:
    CPimControl& m_control;
};

class CPimSingleTipBarOperator : public CPimTipBarOperator {
public:
    explicit CPimSingleTipBarOperator(IPimSingleControl& single);

    // "useTipBar" (0 or 1), "offsetValue", "stringTableRef".
    std::int32_t Read(CPimTags& tags) override;
    bool Create() override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    void OnFocus(bool gained) override;
    void UpdateText() override;

    // The text shown for the current value: a table entry, number + offset, or the
    // value's own text. A control whose value means more than its number says so here.
    virtual std::string GetText() const;

    IPimSingleControl& GetSingleControl() const { return m_single; }
    std::int32_t GetOffset() const { return m_offset; }
    const CPimStringTable* GetStringTable() const { return m_stringTable; }

private:
    IPimSingleControl& m_single;
    std::int32_t m_offset = 0;
    const CPimStringTable* m_stringTable = nullptr;
};
