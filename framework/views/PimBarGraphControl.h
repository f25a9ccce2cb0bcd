#pragma once

#include "framework/views/PimControl.h"

#include <cstdint>
#include <string>

class CPimStateBitmap;

// A level shown as a horizontal bar: value 0 is the full scale, value 1 the level.
// The bar is cut from the two ends of one picture, so its rounded caps stay whole
// whatever its length.
class CPimBarGraphControl : public CPimControl {
public:
    CPimBarGraphControl() = default;
    ~CPimBarGraphControl() override;

    const std::string& GetTypeName() const override;
    // "bitmapRef" names the picture.
    bool Read(CPimTags& tags) override;
    // Loads the picture, which must be at least as wide as the control.
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;

    std::int32_t GetBarWidth() const { return m_barWidth; }

private:
    CPimStateBitmap* m_bitmap = nullptr;
    bool m_bitmapAcquired = false;
    std::int32_t m_barWidth = 0;
};
