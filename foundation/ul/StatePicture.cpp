/*
 * Treats one picture as a strip of equal cells, one for each state, and draws the cell asked for.
 * When masked, the other axis is halved, with images in the first half and masks in the second.
 * Draw works out size and origins anew on each call, so a changed state count counts at once.
 */
#include "foundation/ul/StatePicture.h"

#include <algorithm>

namespace UL {

CStatePicture::CStatePicture(std::int32_t stateCount, bool horizontal, bool masked)
    : m_picture(CPictureFactory::GetInstance().Create()), m_horizontal(horizontal), m_masked(masked) {
    SetStateCount(stateCount);
}

CStatePicture::~CStatePicture() = default;

// At least 1, because GetStateSize divides by it.
void CStatePicture::SetStateCount(std::int32_t count) { m_stateCount = std::max<std::int32_t>(count, 1); }

Size CStatePicture::GetPictureSize() const { return m_picture->GetSize(); }

Size CStatePicture::GetStateSize() const {
    Size size = m_picture->GetSize();
    if (m_horizontal) {
        // Whole pixels only: width 100 with 3 states gives cells of 33, and the last column
        // belongs to none.
        size.cx /= m_stateCount;
        if (m_masked) {
            size.cy /= 2;
        }
    } else {
        size.cy /= m_stateCount;
        if (m_masked) {
            size.cx /= 2;
        }
    }
    return size;
}

Point CStatePicture::GetStateOrigin(std::int32_t state) const {
    const Size size = GetStateSize();
    // The state is not checked against the count; a state equal to it starts just past the last
    // cell.
    return m_horizontal ? Point{state * size.cx, 0} : Point{0, state * size.cy};
}

Point CStatePicture::GetMaskOrigin(std::int32_t state) const {
    const Size size = GetStateSize();
    Point origin = GetStateOrigin(state);
    if (m_horizontal) {
        origin.y += size.cy;
    } else {
        origin.x += size.cx;
    }
    return origin;
}

bool CStatePicture::Draw(const ADrawInfo& drawInfo, Point point, std::int32_t state) {
    const Size size = GetStateSize();
    if (!m_masked) {
        return m_picture->Draw(drawInfo, point, size, GetStateOrigin(state));
    }
    return m_picture->DrawMasked(drawInfo, point, size, GetStateOrigin(state), GetMaskOrigin(state));
}

}  // namespace UL
