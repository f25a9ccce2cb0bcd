#pragma once

#include "framework/core/PimGraphDrawer.h"
#include "framework/views/PimControl.h"

#include <cstdint>
#include <memory>
#include <string>

// A horizontal bar over a display range of numbers: outside, fade-in, range,
// fade-out, outside. Values (by number): range lower and upper, then, when both are
// given, the fade-in and fade-out widths.
class CPimFadeRangeControl : public CPimControl {
public:
    CPimFadeRangeControl();
    ~CPimFadeRangeControl() override;

    const std::string& GetTypeName() const override;
    // "displayRange" ("lower,upper", 0 <= lower <= upper <= 128) and the four value
    // references.
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;

    // The window x of a number on the display range, held inside the control; the
    // left edge when the display range is empty.
    std::int32_t XOf(std::int64_t number) const;

private:
    std::unique_ptr<CPimGraphDrawer> m_drawer;
    std::int32_t m_displayLower = 0;
    std::int32_t m_displayUpper = 0;
    std::int32_t m_rangeLower = 0;
    std::int32_t m_rangeUpper = 0;
    std::int32_t m_fadeLower = 0;
    std::int32_t m_fadeUpper = 0;
    // Where Read appended the range lower reference; the others follow it.
    std::int32_t m_firstReference = 0;
    bool m_hasFades = false;
};
