/*
 * Edits steps by start measure, with an undo for edits that push the arrangement too far. All but
 * DeleteStep run as a function inside WithEndCheck, which saves the steps, runs the edit and
 * restores them if the last step then starts too late. An edit must renumber before it returns
 * true, because the check reads the new starts. An edit that returns false is not rolled back, so
 * it must refuse before it changes a step.
 */
#include "Editor/domain/song/ArrangeEditor.h"

#include "Editor/domain/song/Pattern.h"

#include <algorithm>

bool CArrange::CEditor::WithEndCheck(int& code, const std::function<bool()>& edit)
{
    code = 1;
    const std::vector<CMap> saved = m_arrange.steps;
    if (!edit())
        return false;
    // A last step starting at 998 is kept, one at 999 is undone. An emptied list gives -1 and
    // passes.
    if (m_arrange.GetEndMeasure() >= MaxMeasures) {
        m_arrange.steps = saved;
        code = 3;
        return false;
    }
    m_arrange.modified = true;
    return true;
}

bool CArrange::CEditor::Done(int& code)
{
    m_arrange.Renumber();
    code = 0;
    return true;
}

bool CArrange::CEditor::StepsAscending() const
{
    // Equal neighbours count as not ascending, because a start must name one step.
    const auto& steps = m_arrange.steps;
    return std::adjacent_find(steps.begin(), steps.end(),
                              [](const CMap& a, const CMap& b) { return b.start <= a.start; }) == steps.end();
}

bool CArrange::CEditor::ResizeStep(int start, int delta, int& code)
{
    return WithEndCheck(code, [&] {
        if (!StepsAscending())
            return false;
        CMap* step = m_arrange.FindStep(start);
        if (!step)
            return Done(code);
        // The sum is made in 64 bits so that an extreme delta cannot overflow. 4 measures with a
        // delta of -10 clamp to 0, which is refused below.
        const long long count = static_cast<long long>(step->measureCount) + delta;
        const int resized = static_cast<int>(std::clamp<long long>(count, 0, MaxMeasures));
        // A step of no measures would share its start with the next one: refuse
        // and leave the steps as they were.
        if (resized == 0)
            return false;
        // For the closing step this count does not last: Done renumbers and sets it to the
        // pattern's length again.
        step->measureCount = resized;
        return Done(code);
    });
}

bool CArrange::CEditor::SetStepPattern(int start, const CMap& step, int& code)
{
    return WithEndCheck(code, [&] {
        CMap* target = m_arrange.FindStep(start);
        if (!target)
            return false;
        // The start and measure count of the given step are ignored; the target keeps its place.
        target->tempo = step.tempo;
        target->bank = step.bank;
        target->pattern = step.pattern;
        return Done(code);
    });
}

bool CArrange::CEditor::DeleteStep(int start)
{
    auto& steps = m_arrange.steps;
    const auto removed = std::remove_if(steps.begin(), steps.end(), [start](const CMap& s) { return s.start == start; });
    if (removed == steps.end())
        return false;
    steps.erase(removed, steps.end());
    m_arrange.Renumber();
    m_arrange.modified = true;
    return true;
}

bool CArrange::CEditor::MoveStep(int from, int to, int& code)
{
    return WithEndCheck(code, [&] {
        // The total is the highest accepted target. With starts 0, 4, 6 and 9 measures in all, 9
        // matches no start, so the step goes to the end.
        if (from == to || to > m_arrange.GetTotalMeasuresExcept(-1))
            return false;
        auto& steps = m_arrange.steps;
        bool found = false;
        CMap moved;
        for (auto it = steps.begin(); it != steps.end();) {
            if (it->start == from) {
                moved = *it;
                found = true;
                it = steps.erase(it);
            } else {
                ++it;
            }
        }
        if (!found)
            return false;
        // The remaining steps keep their old starts until the renumbering, so
        // `to` still names the step the user dropped on.
        const auto at = std::find_if(steps.begin(), steps.end(), [to](const CMap& s) { return s.start == to; });
        // Moving the step at 0 to 6 among starts 0, 4, 6 puts it between the other two.
        steps.insert(at, moved);
        m_arrange.Renumber();
        return true; // the code stays 1 for a move
    });
}

bool CArrange::CEditor::AppendStep(const CMap& step, int& code)
{
    // Tested outside WithEndCheck, which would set the code to 1.
    if (m_arrange.steps.size() >= MaxSteps) {
        code = 2;
        return false;
    }
    return WithEndCheck(code, [&] {
        // The former closing step keeps the length of its pattern, so the new step starts right
        // after it.
        m_arrange.steps.push_back(step);
        return Done(code);
    });
}

bool CArrange::CEditor::InsertStep(int start, const CMap* step, int& code, bool oneMeasure)
{
    if (m_arrange.steps.size() >= MaxSteps) {
        code = 2;
        return false;
    }
    return WithEndCheck(code, [&] {
        auto& steps = m_arrange.steps;
        if (steps.empty()) {
            // An empty arrangement has no step to copy, so it needs a given step and start 0.
            if (start != 0 || !step)
                return false;
            steps.push_back(*step);
            return Done(code);
        }
        const auto at = std::find_if(steps.begin(), steps.end(), [start](const CMap& s) { return s.start == start; });
        if (at == steps.end())
            return false;
        // Without a given step the one at this place is doubled. The copy goes in ahead of it and
        // both share a start until Done renumbers.
        CMap inserted = *at;
        if (step) {
            inserted.start = step->start;
            inserted.tempo = step->tempo;
            inserted.bank = step->bank;
            inserted.pattern = step->pattern;
        }
        const CPattern* pattern = GetStepPattern(inserted);
        inserted.measureCount = oneMeasure || !pattern ? 1 : pattern->length;
        steps.insert(at, inserted);
        return Done(code);
    });
}
