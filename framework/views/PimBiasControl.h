#pragma once

#include "framework/core/PimGraphDrawer.h"
#include "framework/views/PimControl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// A three-point bias curve: a centre point set by the position value, lines to
// either side whose slope the level value sets, and a direction value that picks
// which sides rise (0 left, 1 right, 2 both outwards, 3 one straight line).
class CPimBiasControl : public CPimControl {
public:
    CPimBiasControl();
    ~CPimBiasControl() override;

    const std::string& GetTypeName() const override;
    // "levelValueRef", "positionValueRef", "directionValueRef", appended in that order.
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;

    // Left end, centre, right end, in window coordinates.
    const std::array<CPimPoint, 3>& GetPoints() const { return m_points; }

private:
    std::unique_ptr<CPimGraphDrawer> m_drawer;
    std::array<CPimPoint, 3> m_points{};
};
