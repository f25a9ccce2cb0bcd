/*
 * Composes pictures of varying size from one state of a bitmap. A layout holds the sizes of the
 * four corner pieces and where each starts in the state; DrawCorners places them and DrawPiece
 * cuts each one to the state before copying. DrawInRect computes a layout and leaves it in place,
 * while DrawPart and the stretching branch of DrawFitted restore the earlier one. A caller can
 * thus set a corner layout once and call DrawCorners many times.
 */
#include "Editor/shell/controls/BitmapOperator.h"

#include "framework/core/PimStateBitmap.h"

#include <algorithm>

bool CBitmapOperator::AcquireBitmap() { return m_bitmap && m_bitmap->Acquire(); }

// Needs a bitmap; both callers test for one first.
void CBitmapOperator::TakeStateGeometry() {
    const CPimSize state = m_bitmap->GetStateSize();
    m_layout.stateWidth = state.cx;
    m_layout.stateHeight = state.cy;
    m_layout.statesSideBySide = m_bitmap->GetDirection() == 1;
}

// Uses stateHeight, so TakeStateGeometry must run before it. A height of 25 splits into 12 and 13,
// and with a state 40 high the bottom half starts at row 27, so it ends on the state's last row.
void CBitmapOperator::SetVerticalHalves(std::int32_t height) {
    m_layout.topHeight = height / 2;
    m_layout.bottomHeight = height - height / 2;
    m_layout.topSourceY = 0;
    m_layout.bottomSourceY = m_layout.stateHeight - m_layout.bottomHeight;
}

void CBitmapOperator::SetCornerLayout(CPimSize size) {
    if (!m_bitmap) {
        return;
    }
    TakeStateGeometry();
    m_layout.leftSourceX = 0;
    m_layout.leftWidth = size.cx / 2;
    m_layout.rightWidth = size.cx - size.cx / 2;
    // Turns negative when the right half is wider than the state; DrawPiece deals with that.
    m_layout.rightSourceX = m_layout.stateWidth - m_layout.rightWidth;
    SetVerticalHalves(size.cy);
}

// Replaces the stored layout for good, so a layout set earlier for DrawCorners is lost.
void CBitmapOperator::DrawInRect(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) {
    SetCornerLayout({rect.right - rect.left, rect.bottom - rect.top});
    DrawCorners(drawInfo, {rect.left, rect.top}, state);
}

void CBitmapOperator::DrawPiece(const UL::ADrawInfo& drawInfo, CPimPoint origin, CPimPoint destination,
                                std::int32_t sourceX, std::int32_t sourceY, std::int32_t width, std::int32_t height) {
    // A piece wider or higher than the state starts before it (the right and
    // bottom pieces of a target larger than one state): only the part that
    // lies inside the state is copied, to where it belongs in the target.
    if (sourceX < 0) {
        destination.x += -sourceX;
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        destination.y += -sourceY;
        height += sourceY;
        sourceY = 0;
    }
    // Cuts the far side, so nothing is read from a neighbouring state in the bitmap.
    width = std::min(width, m_layout.stateWidth - sourceX);
    height = std::min(height, m_layout.stateHeight - sourceY);
    if (width <= 0 || height <= 0) {
        return;
    }
    m_bitmap->DrawUnmasked(drawInfo, destination, {width, height}, {origin.x + sourceX, origin.y + sourceY});
}

void CBitmapOperator::DrawCorners(const UL::ADrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state) {
    // A state number outside the bitmap draws nothing.
    if (!m_bitmap || state < 0 || state >= m_bitmap->GetStateCount()) {
        return;
    }
    const CLayout& l = m_layout;
    // State 2 of a bitmap with states 20 wide starts at x 40 when they lie side by side, otherwise
    // at y two state heights down.
    const CPimPoint origin = l.statesSideBySide ? CPimPoint{state * l.stateWidth, 0} : CPimPoint{0, state * l.stateHeight};
    const CPimPoint right{topLeft.x + l.leftWidth, topLeft.y};
    const CPimPoint bottom{topLeft.x, topLeft.y + l.topHeight};
    const CPimPoint bottomRight{topLeft.x + l.leftWidth, topLeft.y + l.topHeight};
    DrawPiece(drawInfo, origin, topLeft, l.leftSourceX, l.topSourceY, l.leftWidth, l.topHeight);
    DrawPiece(drawInfo, origin, right, l.rightSourceX, l.topSourceY, l.rightWidth, l.topHeight);
    DrawPiece(drawInfo, origin, bottom, l.leftSourceX, l.bottomSourceY, l.leftWidth, l.bottomHeight);
    DrawPiece(drawInfo, origin, bottomRight, l.rightSourceX, l.bottomSourceY, l.rightWidth, l.bottomHeight);
}

void CBitmapOperator::DrawPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state,
                               std::int32_t leftWidth, std::int32_t leftSourceX, std::int32_t rightWidth,
                               std::int32_t rightSourceX) {
    if (!m_bitmap) {
        return;
    }
    // The layout is saved and put back, so drawing a part does not disturb one set through
    // SetCornerLayout.
    const CLayout saved = m_layout;
    TakeStateGeometry();
    SetVerticalHalves(rect.bottom - rect.top);
    m_layout.leftWidth = leftWidth;
    m_layout.leftSourceX = leftSourceX;
    m_layout.rightWidth = rightWidth;
    m_layout.rightSourceX = rightSourceX;
    DrawCorners(drawInfo, {rect.left, rect.top}, state);
    m_layout = saved;
}

void CBitmapOperator::DrawRightPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) {
    if (!m_bitmap) {
        return;
    }
    const std::int32_t w = rect.right - rect.left;
    // The source column counts back from the state's right edge: a state 50 wide and a target of
    // 20 give column 30. The left pieces have width 0, which DrawPiece skips.
    DrawPart(drawInfo, rect, state, 0, 0, w, m_bitmap->GetStateSize().cx - w);
}

void CBitmapOperator::DrawLeftPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) {
    DrawPart(drawInfo, rect, state, rect.right - rect.left, 0, 0, 0);
}

void CBitmapOperator::DrawCenterPart(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) {
    if (!m_bitmap) {
        return;
    }
    const std::int32_t w = rect.right - rect.left;
    // A state 50 wide and a target of 20 take columns 15 to 34.
    DrawPart(drawInfo, rect, state, w, (m_bitmap->GetStateSize().cx - w) / 2, 0, 0);
}

void CBitmapOperator::DrawFitted(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) {
    if (!m_bitmap) {
        return;
    }
    const CPimSize stateSize = m_bitmap->GetStateSize();
    const std::int32_t w = rect.right - rect.left;
    const std::int32_t h = rect.bottom - rect.top;
    if (stateSize.cx == w && stateSize.cy == h) {
        m_bitmap->Draw(drawInfo, {rect.left, rect.top}, state);
        return;
    }
    if (stateSize.cx >= w && stateSize.cy >= h) {
        DrawInRect(drawInfo, rect, state);
        return;
    }
    if (!(stateSize.cy < h && stateSize.cx >= w)) {
        return;  // narrower than the rectangle
    }
    const CLayout saved = m_layout;
    const std::int32_t d = stateSize.cy / 2;
    // With a state 30 high and a target of 50, d is 15: the top band covers 0 to 15, the bottom
    // band 35 to 50, and the loop fills the 20 rows between.
    DrawInRect(drawInfo, {rect.left, rect.top, rect.right, rect.top + d}, state);
    DrawInRect(drawInfo, {rect.left, rect.bottom - d, rect.right, rect.bottom}, state);
    // A state of height 1 gives d = 0, and the loop would never advance.
    if (d > 0) {
        SetCornerLayout({w, d});
        const std::int32_t end = rect.bottom - d;
        for (std::int32_t y = rect.top + d; y < end; y += d) {
            // The last band is shortened so that it does not paint over the bottom one: in the
            // example the band at 30 is 5 high.
            if (y + d > end) {
                SetCornerLayout({w, end - y});
            }
            DrawCorners(drawInfo, {rect.left, y}, state);
        }
    }
    m_layout = saved;
}
