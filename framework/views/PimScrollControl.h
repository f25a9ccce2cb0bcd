#pragma once

#include "framework/core/PimTimers.h"
#include "framework/script/PimColor.h"
#include "framework/views/PimDragControl.h"

#include <cstdint>
#include <memory>
#include <string>

class CPimGraphDrawer;
namespace UL {
class ADrawInfo;
}
class CPimStateBitmap;

// A scroll bar drawn as a knob on a track over five values: current range lower and
// upper (0, 1), scroll range lower and upper (2, 3) and the operated flag (4), all
// selection indices. Dragging the knob moves the current range, a held press beside
// it pages toward the pointer, the wheel moves by notches; every release sets the
// operated flag.
class CPimScrollControl : public CPimDragControl {
public:
    // Draws a knob of any size from the four corners of a bitmap state: a knob
    // shorter than the state drops the state's middle, a longer one leaves its own
    // middle unpainted.
    class CBitmapKnobDrawer {
    public:
        CBitmapKnobDrawer() = default;
        CBitmapKnobDrawer(const CBitmapKnobDrawer&) = delete;
        CBitmapKnobDrawer& operator=(const CBitmapKnobDrawer&) = delete;
        virtual ~CBitmapKnobDrawer();

        void SetBitmap(CPimStateBitmap* bitmap) { m_bitmap = bitmap; }
        CPimStateBitmap* GetBitmap() const { return m_bitmap; }
        // Loads the bitmap for the drawer's life; false without one.
        virtual bool Acquire();
        // Lays out the quarters for a knob of this size.
        virtual void SetSize(CPimSize size);
        virtual void Draw(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state);
        virtual void DrawAt(const UL::ADrawInfo& drawInfo, CPimPoint point, std::int32_t state);

    private:
        CPimStateBitmap* m_bitmap = nullptr;
        bool m_acquired = false;
        CPimSize m_stateSize;
        bool m_sideBySide = false;
        CPimSize m_knobSize;
        std::int32_t m_leftWidth = 0;
        std::int32_t m_rightWidth = 0;
        std::int32_t m_topHeight = 0;
        std::int32_t m_bottomHeight = 0;
        std::int32_t m_rightSourceX = 0;
        std::int32_t m_bottomSourceY = 0;
    };

    // The repeat of a held press beside the knob.
    static constexpr std::uint32_t kFirstPage = 200;
    static constexpr std::uint32_t kPage = 50;

    CPimScrollControl();
    ~CPimScrollControl() override;

    const std::string& GetTypeName() const override;
    // "direction", the five value attributes, "knobColor", "bitmapRef"; a
    // "valueRef" fails.
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    // Lays the knob out from the five values.
    void Refresh() override;
    std::unique_ptr<CPimWheelOperator> CreateWheelOperator() override;
    void OnDragBegin(const CPimMouseInfo& mouse) override;
    void OnDragEnd(const CPimMouseInfo& mouse) override;
    void OnDragMove(const CPimMouseInfo& mouse) override;

    // Moves the current range to start at the index, keeping its length.
    virtual void SetPosition(std::int32_t index);
    // One page toward the pointer.
    virtual void PageStep();

    // The current range's lower end under the point (less the grab offset).
    std::int32_t PointToPosition(CPimPoint point) const;
    // What the current range can move: 0 for an empty range.
    std::int64_t GetScrollable() const;
    const CPimRect& GetKnobRect() const { return m_knob; }
    std::int32_t GetPaging() const { return m_paging; }
    bool IsHorizontal() const { return m_horizontal; }

private:
    struct CPositions {
        std::int64_t currentLower = 0;
        std::int64_t currentUpper = 0;
        std::int64_t scrollLower = 0;
        std::int64_t scrollUpper = 0;
    };
    CPositions ReadPositions() const;
    // The knob's leading edge runs from start to end along the axis.
    std::int64_t TrackStart() const;
    std::int64_t TrackEnd() const;

    bool m_horizontal = false;
    CPimRect m_knob;
    std::int32_t m_paging = 0;
    CPimTimers m_timers;
    std::unique_ptr<CPimGraphDrawer> m_graphDrawer;
    CPimColor m_knobColor;
    CBitmapKnobDrawer m_knobDrawer;

    // One drag at a time: shared by all scrolls.
    static CPimPoint s_lastPoint;
    static CPimPoint s_grabOffset;
};

// The wheel moves a scroll by whole notches, a notch toward the user one index on.
class CPimScrollWheelOperator : public CPimWheelOperator {
public:
    explicit CPimScrollWheelOperator(CPimScrollControl& scroll) : CPimWheelOperator(scroll), m_scroll(scroll) {}
    bool OnWheel(const CPimWheelInfo& wheel) override;

private:
    CPimScrollControl& m_scroll;
};
