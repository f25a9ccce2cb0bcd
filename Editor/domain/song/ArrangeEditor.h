#pragma once

#include "Editor/domain/song/Arrange.h"

#include <functional>

// Inserts, deletes, moves and resizes the steps of an arrangement. Steps are
// addressed by their start measure. Result codes: 1 not done, 2 the
// arrangement already has MaxSteps entries, 3 the edit would move the last step
// to MaxMeasures or beyond (the edit is then undone as a whole), 0 done.
class CArrange::CEditor {
public:
    explicit CEditor(CArrange& arrange) : m_arrange(arrange) {}

    bool ResizeStep(int start, int delta, int& code);
    bool SetStepPattern(int start, const CMap& step, int& code);
    bool DeleteStep(int start);
    bool MoveStep(int from, int to, int& code);
    bool AppendStep(const CMap& step, int& code);
    bool InsertStep(int start, const CMap* step, int& code, bool oneMeasure);

private:
    // Runs an edit; keeps it only when it leaves the last step below MaxMeasures.
    bool WithEndCheck(int& code, const std::function<bool()>& edit);
    bool Done(int& code);
    bool StepsAscending() const;

    CArrange& m_arrange;
};
