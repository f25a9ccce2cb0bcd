#pragma once

#include "framework/views/PimButtons.h"
#include "framework/views/PimKnobControl.h"

class CPimValue;

// A knob that moves its value index in steps of 10 (whole beats per minute of a
// tempo counted in tenths).
//
// Its tip shows the tempo as the tempo field does (183.0, not the 1830 tenths).
class CTempoKnob : public CPimKnobControl {
public:
    const std::string& GetTypeName() const override;
    std::int32_t AngleToValue(std::int32_t angle) override;
    std::unique_ptr<CPimTipBarOperator> CreateTipBarOperator() override;
};

// A zoom slider that raises its "activateValueRef" (index 1) when a drag ends, so
// that the zoomed view follows once, not at every step.
class CZoomBar : public CPimSliderControl {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void OnDragEnd(const CPimMouseInfo& mouse) override;

    CPimValue* GetActivateValue() const { return m_activate; }

private:
    CPimValue* m_activate = nullptr;
};

// The zoom step button: the same raise once its repeat ends.
class CZoomButton : public CPimIncrementButton {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void OnReleased(const CPimMouseInfo& mouse) override;

    CPimValue* GetActivateValue() const { return m_activate; }

private:
    CPimValue* m_activate = nullptr;
};

// Reads every "activateValueRef" (the last that resolves counts; one that does not
// resolve is no error) and adds it to the references.
CPimValue* ReadActivateValue(CPimTags& tags, CPimValueReferences& references);
// Sets the value to index 1 through the buffer manager and commits.
void RaiseActivateValue(CPimValue* value);
