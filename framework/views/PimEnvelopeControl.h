#pragma once

#include "framework/core/PimGraphDrawer.h"
#include "framework/views/PimControl.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// An envelope drawn as seven points: start level L0, three timed segments to L1,
// L2 and L3, a sustain of one fifth of the width, a timed release to L4 and a flat
// end. Levels and times are selection indices of their values.
class CPimEnvelopeControl : public CPimControl {
public:
    // Parameters 0 .. 4 are the levels L0 .. L4, 5 .. 8 the times T1 .. T4.
    static constexpr int kParameterCount = 9;

    CPimEnvelopeControl();
    ~CPimEnvelopeControl() override;

    const std::string& GetTypeName() const override;
    // "L0ValueRef" .. "L4ValueRef", "T1ValueRef" .. "T4ValueRef", appended in script order.
    bool Read(CPimTags& tags) override;
    // L1, L2, L3 and T1 .. T4 are required.
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;

    const std::array<CPimPoint, 7>& GetPoints() const { return m_points; }

private:
    // Parameter number to value-reference index.
    std::map<std::int32_t, std::int32_t> m_parameters;
    std::unique_ptr<CPimGraphDrawer> m_drawer;
    std::array<CPimPoint, 7> m_points{};
};
