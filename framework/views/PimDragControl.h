#pragma once

#include "framework/views/PimControl.h"
#include "framework/views/PimOperators.h"

#include <memory>

// A control changed by pressing on it and moving the pointer. It routes input to
// its optional key and tip bar operators and turns press, captured moves and
// release into OnDragBegin, OnDragMove and OnDragEnd.
class CPimDragControl : public CPimControl {
public:
    ~CPimDragControl() override;

    // The control's attributes, then the key operator's and the tip bar operator's.
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    bool OnBuffersChanged(const CPimChangedBuffers& changed) override;
    bool Close() override;
    // Losing the focus mid-drag releases the capture (without OnDragEnd).
    void SetFocus(bool on) override;
    void SetRect(const CPimRect& rect) override;

    virtual std::unique_ptr<CPimKeyOperator> CreateKeyOperator() { return nullptr; }
    virtual std::unique_ptr<CPimTipBarOperator> CreateTipBarOperator() { return nullptr; }
    virtual std::unique_ptr<CPimWheelOperator> CreateWheelOperator() { return nullptr; }
    virtual void OnDragBegin(const CPimMouseInfo& mouse) = 0;
    virtual void OnDragEnd(const CPimMouseInfo& mouse) = 0;
    virtual void OnDragMove(const CPimMouseInfo& mouse) = 0;

    CPimKeyOperator* GetKeyOperator() const { return m_keyOperator.get(); }
    CPimTipBarOperator* GetTipBarOperator() const { return m_tipBarOperator.get(); }

private:
    std::unique_ptr<CPimKeyOperator> m_keyOperator;
    std::unique_ptr<CPimTipBarOperator> m_tipBarOperator;
};

// A drag control over one value, with the single key, tip bar and wheel operators.
class CPimSingleDragControl : public CPimDragControl, public IPimSingleControl {
public:
    std::unique_ptr<CPimKeyOperator> CreateKeyOperator() override;
    std::unique_ptr<CPimTipBarOperator> CreateTipBarOperator() override;
    std::unique_ptr<CPimWheelOperator> CreateWheelOperator() override;

    CPimControl& GetControl() override { return *this; }
    std::int32_t GetValueCount() const override { return PimGetSingleValueCount(*this); }
    void SetValue(std::int32_t index) override { PimSetSingleValue(*this, index); }
};

// The drag state kept by each drag control class: one drag runs at a time.
inline constexpr CPimPoint kPimNoPoint{-2147483647, -2147483647};
