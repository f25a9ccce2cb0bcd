#pragma once

#include "Editor/domain/song/ZTEntity.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CPattern;
struct CPresetArrangeRecord;

// An ordered list of steps, each playing one pattern at a tempo. Steps are
// contiguous: a step starts where the measures of the steps before it end.
class CArrange : public AZTEntity {
public:
    // start, tempo, bank and pattern have the widths of the arrangement file's step record.
    struct CMap {
        std::uint16_t start = 0;
        std::uint16_t tempo = 1200; // tenths of a beat per minute, 250..2500
        std::uint8_t bank = 0; // 0 preset, 1 song
        std::uint16_t pattern = 0;
        int measureCount = 1;

        bool IsEndRecord() const { return start == 0xFFFF || tempo == 0xFFFF || pattern == 0xFFFF; }
        bool operator==(const CMap&) const = default;
    };

    // Structural step edits with the end check; see ArrangeEditor.h.
    class CEditor;

    static constexpr int MaxSteps = 50;
    static constexpr int MaxMeasures = 999; // the last step must start below this

    CArrange() = default;
    // A built-in arrangement, not yet renumbered.
    explicit CArrange(const CPresetArrangeRecord& record);

    void Renumber();
    void Normalise();
    CMap* FindStep(int start);
    const CMap* FindStep(int start) const;
    bool HasStepAt(int measure) const;
    int GetTotalMeasuresExcept(int start) const;
    int GetPreviousStepMeasure(int start) const;
    int GetEndMeasure() const;
    bool CanAddMeasures(const CPattern* pattern) const;
    int GetCommonTempo() const;
    bool SetAllTempos(int tempo);
    int GetFirstTempo() const;
    bool HasSteps() const { return steps.size() >= 2; }
    bool IsEmpty() const { return steps.empty(); }
    CMap* SetStepPatternText(int start, std::string_view text, bool& unchanged);
    CMap* SetStepTempo(int start, int tempo);
    CMap* SetStepTempoText(int start, std::string_view text);
    // The pattern a step plays, found through the current collection reference.
    static CPattern* GetStepPattern(const CMap& step);

    std::uint8_t kitGroup = 0; // KitGroup: 0 preset kits, 1 song kits
    std::uint8_t kitNumber = 0; // KitNumber
    std::vector<CMap> steps;
};

class CArranges : public std::vector<CArrange> {
public:
    using std::vector<CArrange>::vector;
    virtual ~CArranges() = default;
};
