/*
 * Makes frozen copies of drum kits, patterns and arrangements for the previews to play while the
 * originals go on being edited. A kit copy brings its tone lists along, and an arrangement copy
 * brings the patterns its steps name. The Make functions return them as shared pointers to const.
 */
#include "audio/PreviewSnapshots.h"

#include <map>
#include <utility>

CDrumKitSnapshot::CDrumKitSnapshot(const CDrumKit& kit)
    : m_presetTones(kit.presetTones ? *kit.presetTones : CTones())
    , m_songTones(kit.songTones ? *kit.songTones : CTones())
    , m_kit(kit)
{
    // The copied kit still points at the caller's tone lists, so both pointers are turned to the
    // copies held here. A null list stays null instead of becoming an empty one.
    m_kit.presetTones = kit.presetTones ? &m_presetTones : nullptr;
    m_kit.songTones = kit.songTones ? &m_songTones : nullptr;
}

CArrangeSnapshot::CArrangeSnapshot(const CArrange& arrange, const CPatterns* presets, const CPatterns* song)
    : m_arrange(arrange)
{
    // Steps often repeat a pattern: each distinct one is copied once.
    std::map<std::pair<int, int>, std::shared_ptr<const CPattern>> copies;
    m_stepPatterns.reserve(arrange.steps.size());
    for (const CArrange::CMap& step : arrange.steps) {
        const CPatterns* bank = step.bank == 1 ? song : presets;
        std::shared_ptr<const CPattern> pattern;
        if (bank && step.pattern < bank->size()) {
            auto& copy = copies[{step.bank == 1 ? 1 : 0, step.pattern}];
            if (!copy)
                copy = std::make_shared<const CPattern>((*bank)[step.pattern]);
            pattern = copy;
        }
        // Pushed even when null, so that index i here stays the pattern of step i.
        m_stepPatterns.push_back(std::move(pattern));
    }
}

const CPattern* CArrangeSnapshot::GetStepPattern(std::size_t index) const
{
    return index < m_stepPatterns.size() ? m_stepPatterns[index].get() : nullptr;
}

std::shared_ptr<const CDrumKitSnapshot> MakeDrumKitSnapshot(const CDrumKit& kit)
{
    return std::make_shared<const CDrumKitSnapshot>(kit);
}

std::shared_ptr<const CPattern> MakePatternSnapshot(const CPattern& pattern)
{
    return std::make_shared<const CPattern>(pattern);
}

std::shared_ptr<const CArrangeSnapshot> MakeArrangeSnapshot(const CArrange& arrange, const CPatterns* presets,
                                                            const CPatterns* song)
{
    return std::make_shared<const CArrangeSnapshot>(arrange, presets, song);
}
