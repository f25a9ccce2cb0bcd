#pragma once

#include "foundation/ul/Picture.h"

#include <cstdint>
#include <memory>

namespace UL {

// One picture that holds every state of a control image side by side
// (horizontal) or one below the other, optionally with a mask per state below
// the row of states (horizontal) or to the right of the column.
class CStatePicture {
public:
    CStatePicture(std::int32_t stateCount = 1, bool horizontal = false, bool masked = false);
    ~CStatePicture();
    CStatePicture(const CStatePicture&) = delete;
    CStatePicture& operator=(const CStatePicture&) = delete;

    Size GetPictureSize() const;
    Size GetStateSize() const;
    // Source points of state k's image and mask inside the picture.
    Point GetStateOrigin(std::int32_t state) const;
    Point GetMaskOrigin(std::int32_t state) const;
    bool Draw(const ADrawInfo& drawInfo, Point point, std::int32_t state);

    // A count below 1 counts as 1: every state size divides by it.
    void SetStateCount(std::int32_t count);
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    void SetMasked(bool masked) { m_masked = masked; }
    std::int32_t GetStateCount() const { return m_stateCount; }
    bool IsHorizontal() const { return m_horizontal; }
    bool IsMasked() const { return m_masked; }

    APicture& GetPicture() { return *m_picture; }
    const APicture& GetPicture() const { return *m_picture; }

private:
    std::unique_ptr<APicture> m_picture;
    std::int32_t m_stateCount = 1;
    bool m_horizontal = false;
    bool m_masked = false;
};

}  // namespace UL
