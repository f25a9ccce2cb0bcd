#pragma once

#include "framework/views/PimDragControl.h"

#include <cstdint>
#include <string>

class CPimStateBitmap;

// A rotary control: the value follows the angle of the pointer around the centre,
// clockwise from straight below. Drawn as one state of its bitmap.
class CPimKnobControl : public CPimSingleDragControl {
public:
    ~CPimKnobControl() override;

    const std::string& GetTypeName() const override;
    // "bitmapRef" (required), "angleRange" ("min,max" in degrees, 30,330).
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;
    // Takes the new top-left corner; the size stays that of one bitmap state.
    void SetRect(const CPimRect& rect) override;
    void OnDragBegin(const CPimMouseInfo& mouse) override;
    void OnDragEnd(const CPimMouseInfo& mouse) override;
    void OnDragMove(const CPimMouseInfo& mouse) override;

    // 0 straight below the centre, 90 left, 180 above, 270 right.
    virtual std::int32_t PointToAngle(CPimPoint point);
    // The index at an angle; a negative angle gives the current index.
    virtual std::int32_t AngleToValue(std::int32_t angle);
    virtual std::int32_t ValueToState(std::int32_t index);

    std::int32_t GetState() const { return m_state; }
    std::int32_t GetAngleMinimum() const { return m_angleMinimum; }
    std::int32_t GetAngleMaximum() const { return m_angleMaximum; }
    CPimStateBitmap* GetBitmap() const { return m_bitmap; }

private:
    CPimStateBitmap* m_bitmap = nullptr;
    bool m_acquired = false;
    std::int32_t m_angleMinimum = 30;
    std::int32_t m_angleMaximum = 330;
    std::int32_t m_state = 0;

    // One drag at a time: the last accepted point, shared by all knobs.
    static CPimPoint s_lastPoint;
};

// A knob bitmap moving along a straight track, vertical (index 0 at the bottom) or
// horizontal (index 0 at the left). The track itself is not drawn.
class CPimSliderControl : public CPimSingleDragControl {
public:
    ~CPimSliderControl() override;

    const std::string& GetTypeName() const override;
    // "bitmapRef" (required), "direction" (0 vertical, 1 horizontal), "resolution" (1 or more).
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;
    void OnDragBegin(const CPimMouseInfo& mouse) override;
    void OnDragEnd(const CPimMouseInfo& mouse) override;
    void OnDragMove(const CPimMouseInfo& mouse) override;

    // The index under the pointer (less the grab offset); moving away from the
    // slider across its axis gives finer steps.
    virtual std::int32_t PointToValue(CPimPoint point);
    // The knob's top-left corner for an index.
    virtual CPimPoint ValueToPoint(std::int32_t index);

    CPimPoint GetKnobPosition() const { return m_knobPosition; }
    bool IsHorizontal() const { return m_horizontal; }
    std::int32_t GetResolution() const { return m_resolution; }

private:
    CPimSize KnobSize() const;

    CPimStateBitmap* m_bitmap = nullptr;
    bool m_acquired = false;
    bool m_horizontal = false;
    CPimPoint m_knobPosition;
    std::int32_t m_resolution = 1;

    static CPimPoint s_lastPoint;
    static CPimPoint s_grabOffset;
};
