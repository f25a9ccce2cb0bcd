#pragma once

#include "framework/script/PimGeometry.h"

#include <cstdint>

class CPimStateBitmap;

namespace UL {
class ADrawInfo;
}

// Paints one state of a state bitmap into a rectangle of another size: the four
// corners of the state meet in the middle (the middle of the state is left out),
// or single columns of it are taken, or a low bitmap is stretched by repeating
// its middle band.
class CBitmapOperator {
public:
    CBitmapOperator() = default;
    virtual ~CBitmapOperator() = default;

    void SetBitmap(CPimStateBitmap* bitmap) { m_bitmap = bitmap; }
    CPimStateBitmap* GetBitmap() const { return m_bitmap; }

    // Loads the bitmap's picture; false without a bitmap or when it cannot load.
    virtual bool AcquireBitmap();
    // Left and top halves (rounded down) from the state's top-left corner, right
    // and bottom halves from its bottom-right corner.
    virtual void SetCornerLayout(CPimSize size);
    virtual void DrawInRect(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state);
    virtual void DrawCorners(const UL::ADrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state);
    // The right-most, left-most and middle columns of the state, as wide as the rectangle.
    virtual void DrawRightPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state);
    virtual void DrawLeftPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state);
    virtual void DrawCenterPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state);
    // The state as it is when the sizes agree, cut to corners when it is larger,
    // stretched by its middle band when it is lower; nothing when it is narrower.
    virtual void DrawFitted(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state);

    struct CLayout {
        std::int32_t stateWidth = 0;
        std::int32_t stateHeight = 0;
        bool statesSideBySide = false;
        std::int32_t leftWidth = 0;
        std::int32_t rightWidth = 0;
        std::int32_t topHeight = 0;
        std::int32_t bottomHeight = 0;
        std::int32_t leftSourceX = 0;
        std::int32_t rightSourceX = 0;
        std::int32_t topSourceY = 0;
        std::int32_t bottomSourceY = 0;
    };
    const CLayout& GetLayout() const { return m_layout; }

private:
    void TakeStateGeometry();
    void SetVerticalHalves(std::int32_t height);
    void DrawPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state, std::int32_t leftWidth,
                  std::int32_t leftSourceX, std::int32_t rightWidth, std::int32_t rightSourceX);
    void DrawPiece(const UL::ADrawInfo& drawInfo, CPimPoint origin, CPimPoint destination, std::int32_t sourceX,
                   std::int32_t sourceY, std::int32_t width, std::int32_t height);

    CPimStateBitmap* m_bitmap = nullptr;
    CLayout m_layout;
};
