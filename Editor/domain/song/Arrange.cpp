/*
 * Builds arrangements from built-in records and keeps their step lists contiguous. Measure counts
 * are the source: Renumber derives the starts from them, and the lookups then address steps by
 * those starts. The closing step takes its count from its pattern, found through the current
 * collection reference, so renumbering depends on which song and preset are current. The setters
 * find a step by its start, write it, renumber and mark the arrangement modified.
 */
#include "Editor/domain/song/Arrange.h"

#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/song/PresetRecords.h"
#include "Editor/domain/song/ZTCollection.h"

#include <algorithm>
#include <cstring>
#include <string>

CArrange::CArrange(const CPresetArrangeRecord& record)
    : kitGroup(record.kitGroup), kitNumber(record.kitNumber)
{
    // A name that fills its 8 characters may lack a terminator, so the length is bounded here.
    name.assign(record.name, strnlen(record.name, 8));
    for (std::size_t i = 0; i < record.steps.size() && !record.steps[i].IsEndRecord(); ++i) {
        const CPresetStepRecord& r = record.steps[i];
        CMap step;
        step.start = r.start;
        step.tempo = r.tempo;
        step.bank = r.bank;
        step.pattern = r.pattern;
        // A step lasts until the next one starts: starts 0 and 4 give the first step 4 measures.
        // The last step has no follower and gets 1 until Renumber asks its pattern.
        const bool last = i + 1 >= record.steps.size() || record.steps[i + 1].IsEndRecord();
        step.measureCount = last ? 1 : std::max(1, record.steps[i + 1].start - r.start);
        steps.push_back(step);
    }
}

// Starts are running sums of the counts: counts 4, 2, 3 give starts 0, 4, 6.
void CArrange::Renumber()
{
    int start = 0;
    for (CMap& step : steps) {
        step.start = static_cast<std::uint16_t>(start);
        start += step.measureCount;
    }
    // No start depends on the last count, so it can be replaced after the sums are made.
    if (!steps.empty()) {
        const CPattern* pattern = GetStepPattern(steps.back());
        steps.back().measureCount = pattern ? pattern->length : 1;
    }
}

void CArrange::Normalise()
{
    // End records must go before Renumber, which overwrites the start that may mark them. Those
    // between ordinary steps stay.
    while (!steps.empty() && steps.back().IsEndRecord())
        steps.pop_back();
    Renumber();
}

CArrange::CMap* CArrange::FindStep(int start)
{
    return const_cast<CMap*>(static_cast<const CArrange*>(this)->FindStep(start));
}

const CArrange::CMap* CArrange::FindStep(int start) const
{
    const auto found = std::find_if(steps.begin(), steps.end(), [start](const CMap& s) { return s.start == start; });
    return found == steps.end() ? nullptr : &*found;
}

bool CArrange::HasStepAt(int measure) const
{
    // Relies on rising starts and stops at the first that does not rise: with 0, 4, 4, 8, measure
    // 8 is not found, though FindStep would find it.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int start = steps[i].start;
        if ((i > 0 && start <= steps[i - 1].start) || start > measure)
            break;
        if (start == measure)
            return true;
    }
    return false;
}

// Passing -1 excludes nothing, since a start is unsigned, and so gives the full length.
int CArrange::GetTotalMeasuresExcept(int start) const
{
    int total = 0;
    for (const CMap& step : steps)
        if (step.start != start)
            total += step.measureCount;
    return total;
}

// Gives -1 both for the first step and for a start that no step has.
int CArrange::GetPreviousStepMeasure(int start) const
{
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].start == start)
            return i == 0 ? -1 : steps[i - 1].start;
    return -1;
}

// This is where the last step starts, not where it ends; -1 when there are no steps.
int CArrange::GetEndMeasure() const
{
    return steps.empty() ? -1 : steps.back().start;
}

bool CArrange::CanAddMeasures(const CPattern* pattern) const
{
    // With 990 measures in use a pattern of 9 fits and one of 10 does not.
    return MaxMeasures - GetTotalMeasuresExcept(-1) >= (pattern ? pattern->length : 1);
}

// 0 stands for no steps as well as for differing tempos.
int CArrange::GetCommonTempo() const
{
    if (steps.empty())
        return 0;
    const int tempo = steps.front().tempo;
    for (const CMap& step : steps)
        if (step.tempo != tempo)
            return 0;
    return tempo;
}

bool CArrange::SetAllTempos(int tempo)
{
    bool changed = false;
    for (CMap& step : steps) {
        if (step.tempo != tempo) {
            step.tempo = static_cast<std::uint16_t>(tempo);
            changed = true;
        }
    }
    if (changed) {
        Renumber();
        modified = true;
    }
    return changed;
}

int CArrange::GetFirstTempo() const
{
    return steps.empty() ? 0 : steps.front().tempo;
}

CArrange::CMap* CArrange::SetStepPatternText(int start, std::string_view text, bool& unchanged)
{
    CMap* step = FindStep(start);
    if (!step)
        return nullptr;
    int bank = 0;
    int number = 0;
    if (!ParsePatternText(text, bank, number, step->bank))
        return nullptr;
    // Compared before the writes below, which would make the two sides equal.
    unchanged = step->bank == bank && step->pattern == number;
    step->bank = static_cast<std::uint8_t>(bank);
    step->pattern = static_cast<std::uint16_t>(number);
    const std::size_t index = static_cast<std::size_t>(step - steps.data());
    Renumber();
    modified = true;
    return &steps[index];
}

CArrange::CMap* CArrange::SetStepTempo(int start, int tempo)
{
    CMap* step = FindStep(start);
    if (!step)
        return nullptr;
    step->tempo = static_cast<std::uint16_t>(tempo);
    const std::size_t index = static_cast<std::size_t>(step - steps.data());
    Renumber();
    modified = true;
    return &steps[index];
}

CArrange::CMap* CArrange::SetStepTempoText(int start, std::string_view text)
{
    int tempo = 0;
    if (!ParseTempoText(text, tempo))
        return nullptr;
    return SetStepTempo(start, tempo);
}

CPattern* CArrange::GetStepPattern(const CMap& step)
{
    AZTCollectionRef* ref = AZTCollectionRef::GetCurrent();
    if (!ref)
        return nullptr;
    CZTCollection* collection = nullptr;
    // Bank 1 is looked up in the song, every other value in the preset.
    if (step.bank == 1)
        collection = ref->GetSong();
    else
        collection = ref->GetPreset();
    return collection ? collection->GetPattern(step.pattern) : nullptr;
}
