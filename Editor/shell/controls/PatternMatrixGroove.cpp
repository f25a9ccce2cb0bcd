// The Pattern menu's edits of the pattern editor's selection (GrooveEdits.h):
// the settings come from the shell's question, the edit from the model.
#include "Editor/shell/controls/PatternCommands.h"
#include "Editor/shell/controls/PatternMatrixEdit.h"

#include <algorithm>

namespace {

// The question lives in a function-local static, made at the first call, so it is ready whichever
// file's start-up code sets it first. It is handed out by reference: SetGrooveQuestion writes
// through it and DoPatternCommand tests and calls it.
CGrooveQuestion& GrooveQuestion()
{
    static CGrooveQuestion question;
    return question;
}

} // namespace

void SetGrooveQuestion(CGrooveQuestion question) { GrooveQuestion() = std::move(question); }

bool CanDoPatternCommand() { return CPatternMatrixEdit::OpenEditor() != nullptr; }

bool DoPatternCommand(EPatternCommand command)
{
    CPatternMatrixEdit* editor = CPatternMatrixEdit::OpenEditor();
    return editor && editor->DoPatternCommand(command);
}

bool CPatternMatrixEdit::DoPatternCommand(EPatternCommand command)
{
    // Without a cache there is no grid to take the step from, so even the one-tick nudges are
    // refused.
    if (!m_cache)
        return false;
    CModel& model = CModel::GetInstance();
    const CNoteSelection selection = m_selection.ToNotes();
    // At least 1, because a nudge of 0 would be taken below for a command that asks for settings.
    const std::int32_t step = std::max(1, m_cache->grid.ticksPerCell);
    std::int32_t nudge = 0;
    switch (command) {
    case EPatternCommand::kNudgeEarlier:
        nudge = -step;
        break;
    case EPatternCommand::kNudgeLater:
        nudge = step;
        break;
    case EPatternCommand::kNudgeTickEarlier:
        nudge = -1;
        break;
    case EPatternCommand::kNudgeTickLater:
        nudge = 1;
        break;
    default:
        break;
    }
    CGrooveDone done;
    // A nudge needs no settings, so these four commands skip the question; any other command
    // leaves `nudge` at 0.
    if (nudge != 0) {
        done = CGrooveEdits::Nudge(model, selection, nudge);
        // The selection goes with its notes, within the pattern.
        if (done.result.result == EClipEdit::kDone && m_selection.IsActive()) {
            const CNoteSelection taken = GrooveSelection(model.GetWorkingPattern(), selection);
            const std::int64_t end = PatternTicks(model.GetWorkingPattern());
            CNoteSelection moved = taken;
            // Added in signed 64 bits, because the ticks are unsigned: a start at tick 10 nudged
            // by -24 becomes -14 and is held at 0 instead of wrapping to a huge tick. Start and
            // end are held separately, so a selection at the pattern's edge can become shorter.
            moved.startTick = static_cast<std::uint32_t>(std::clamp<std::int64_t>(taken.startTick + std::int64_t{nudge}, 0, end));
            moved.endTick = static_cast<std::uint32_t>(std::clamp<std::int64_t>(taken.endTick + std::int64_t{nudge}, 0, end));
            m_selection.MoveTo(moved);
        }
    } else {
        CGrooveSettings settings = LoadGrooveSettings();
        // With no question set, or one answered with false, the command ends before anything is
        // saved or edited.
        if (!GrooveQuestion() || !GrooveQuestion()(command, settings))
            return false;
        // Saved before the edit runs, so the answer is kept even when the edit then changes
        // nothing.
        SaveGrooveSettings(settings);
        CVelocitySettings velocity = settings.velocity;
        switch (command) {
        case EPatternCommand::kSwing:
            done = CGrooveEdits::Swing(model, selection, settings.swing);
            break;
        case EPatternCommand::kQuantize:
            done = CGrooveEdits::Quantize(model, selection, settings.quantize);
            break;
        case EPatternCommand::kHumanize:
            done = CGrooveEdits::Humanize(model, selection, settings.humanize);
            break;
        case EPatternCommand::kSetVelocity:
        case EPatternCommand::kScaleVelocity:
        case EPatternCommand::kVelocityRamp:
        case EPatternCommand::kAccent:
        case EPatternCommand::kRandomVelocity: {
            static constexpr EVelocityShape shapes[] = {EVelocityShape::kSet, EVelocityShape::kScale,
                                                        EVelocityShape::kRamp, EVelocityShape::kAccent,
                                                        EVelocityShape::kRandom};
            // The command's distance from kSetVelocity picks the shape, so the five velocity
            // commands must follow each other in EPatternCommand in the order of `shapes`:
            // kVelocityRamp, two after kSetVelocity, gives kRamp.
            velocity.shape = shapes[static_cast<int>(command) - static_cast<int>(EPatternCommand::kSetVelocity)];
            done = CGrooveEdits::ShapeVelocity(model, selection, velocity);
            break;
        }
        case EPatternCommand::kRoll:
            done = CGrooveEdits::Roll(model, selection, settings.roll);
            break;
        case EPatternCommand::kFlam:
            done = CGrooveEdits::Flam(model, selection, settings.flam);
            break;
        default:
            return false;
        }
    }
    // The tip is shown whether or not the edit was done, so it can also tell why nothing changed.
    if (!done.tip.empty())
        ShowEditTip(*this, done.tip);
    Invalidate();
    return done.result.result == EClipEdit::kDone;
}
