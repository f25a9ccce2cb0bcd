#pragma once

// The Pattern menu's edits as the pattern editor takes them: of its selection,
// or of the whole pattern when nothing is selected. The shell sets the question
// that asks for an edit's settings.

#include "Editor/domain/model/GrooveEdits.h"

#include <functional>

enum class EPatternCommand {
    kSwing,
    kQuantize,
    kHumanize,
    kSetVelocity,
    kScaleVelocity,
    kVelocityRamp,
    kAccent,
    kRandomVelocity,
    kNudgeEarlier,
    kNudgeLater,
    kNudgeTickEarlier,
    kNudgeTickLater,
    kRoll,
    kFlam,
};

// Asks for the settings of the command's edit; false when the user cancelled.
using CGrooveQuestion = std::function<bool(EPatternCommand command, CGrooveSettings& settings)>;
void SetGrooveQuestion(CGrooveQuestion question);

// The pattern editor of the main window does the command; false when there is
// none or the command changed nothing.
bool DoPatternCommand(EPatternCommand command);
bool CanDoPatternCommand();
