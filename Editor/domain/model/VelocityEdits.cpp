/*
 * Writes a list of velocities into the working pattern as one user action, and marks the pattern
 * changed and tells the listeners only if some note really got another velocity.
 */
#include "Editor/domain/model/VelocityEdits.h"

#include "Editor/domain/model/Model.h"

#include <algorithm>

bool CVelocityEdits::SetVelocities(CModel& model, const std::vector<CVelocityChange>& changes)
{
    // Declared before the modifier and so destroyed after it: the pattern edit ends inside the
    // user action.
    CModel::CUserAction action(model);
    CModel::CPatternModifier scope(model);
    CPattern& pattern = *scope.GetTarget();
    bool changed = false;
    for (const CVelocityChange& change : changes) {
        if (change.index >= pattern.notes.size())
            continue;
        const auto velocity = static_cast<std::uint8_t>(std::clamp(change.velocity, 1, 127));
        CPattern::CNote& note = pattern.notes[change.index];
        if (note.velocity != velocity) {
            note.velocity = velocity;
            changed = true;
        }
    }
    if (!changed || !scope.IsEnabled())
        return false;
    scope.SetChanged(true);
    model.NotifyListeners(CModelEvent::kPatternRestored, -1, -1);
    return true;
}
