#pragma once

#include "Editor/domain/Arrange.h"
#include "Editor/domain/DrumKit.h"
#include "Editor/domain/Pattern.h"
#include "Editor/domain/Tone.h"

#include <memory>
#include <vector>

// What the previews play are frozen copies of the model's entities, handed
// over whenever an edit commits. The audio thread only ever reads them, and
// only the user-interface thread frees them.

// A drum kit with copies of the tone lists its notes name; the kit's tone
// pointers and its notes' owner point into this object.
class CDrumKitSnapshot {
public:
    CDrumKitSnapshot(const CDrumKit& kit);
    CDrumKitSnapshot(const CDrumKitSnapshot&) = delete;
    CDrumKitSnapshot& operator=(const CDrumKitSnapshot&) = delete;

    const CDrumKit& GetKit() const { return m_kit; }

private:
    CTones m_presetTones;
    CTones m_songTones;
    CDrumKit m_kit;
};

// An arrangement with the pattern each of its steps plays (none where the
// step names a pattern that does not exist).
class CArrangeSnapshot {
public:
    // `presets` and `song` are the collections banks 0 and 1 refer to; either may be null.
    CArrangeSnapshot(const CArrange& arrange, const CPatterns* presets, const CPatterns* song);
    CArrangeSnapshot(const CArrangeSnapshot&) = delete;
    CArrangeSnapshot& operator=(const CArrangeSnapshot&) = delete;

    const CArrange& GetArrange() const { return m_arrange; }
    // The pattern of step `index`, none outside the steps or where the step has none.
    const CPattern* GetStepPattern(std::size_t index) const;

private:
    CArrange m_arrange;
    std::vector<std::shared_ptr<const CPattern>> m_stepPatterns;
};

std::shared_ptr<const CDrumKitSnapshot> MakeDrumKitSnapshot(const CDrumKit& kit);
std::shared_ptr<const CPattern> MakePatternSnapshot(const CPattern& pattern);
std::shared_ptr<const CArrangeSnapshot> MakeArrangeSnapshot(const CArrange& arrange, const CPatterns* presets,
                                                            const CPatterns* song);
