/*
 * Carries out the editors' copy, paste and selection edits on the model's working pattern and
 * arrangement. A copy only reads the model and formats the clip it gets; a paste first parses the
 * clipboard's bytes and opens an edit only when they hold the kind it needs. The changes
 * themselves are made by free functions on the bare pattern or arrangement, run inside EditPattern
 * or EditArrange. These two wrap them in a user action and a modifier scope, and mark the scope
 * and notify listeners only when the edit reports a change.
 */
#include "Editor/domain/model/ClipboardEdits.h"

#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/ValueHelpers.h"

#include <algorithm>

namespace {

constexpr int kPatternNameWidth = 8;

// One overload for each result type an edit returns, so EditPattern can judge the result and still
// hand it back unaltered. Of the EClipEdit values only kDone counts as a change.
bool IsChangedResult(bool changed) { return changed; }
bool IsChangedResult(std::size_t changed) { return changed > 0; }
bool IsChangedResult(EClipEdit result) { return result == EClipEdit::kDone; }
bool IsChangedResult(const CNotePaste& paste) { return paste.result == EClipEdit::kDone; }

// Runs an edit of the working pattern as one user action. The values the
// pattern's fields show follow before the scope commits them, and the editor
// rebuilds from the new notes before anything reads the old ones.
template <typename Edit>
auto EditPattern(CModel& model, Edit edit)
{
    // Declared before the scope and so destroyed after it: what the scope does at its end still
    // falls inside this action.
    CModel::CUserAction action(model);
    CModel::CPatternModifier scope(model);
    CPattern& pattern = *scope.GetTarget();
    const auto result = edit(pattern);
    // When the scope is disabled or nothing changed, the fields and listeners are left alone, but
    // the caller still gets the edit's result.
    if (scope.IsEnabled() && IsChangedResult(result)) {
        scope.SetChanged(true);
        CBufferAccessor& v = CBufferAccessor::GetInstance();
        SetBufferValue(v.GetPatternLength(), pattern.length);
        SetBufferValue(v.GetPatternTimeSig(), pattern.timeSignature);
        SetBufferString(v.GetPatternName(), pattern.name, kPatternNameWidth);
        model.NotifyListeners(CModelEvent::kPatternRestored, -1, -1);
    }
    return result;
}

template <typename Edit>
bool EditArrange(CModel& model, Edit edit)
{
    CModel::CUserAction action(model);
    CModel::CArrangeModifier scope(model);
    // An edit that reports no change leaves before the scope is marked, and no listener hears of
    // it.
    if (!edit(*scope.GetTarget()))
        return false;
    scope.SetChanged(true);
    model.NotifyListeners(CModelEvent::kArrangeRestored, -1, -1);
    return true;
}

// What a paste finds on the clipboard: the clip, and why a kind it lacks cannot be
// pasted (nothing of the program's own form, or not that kind read whole).
struct CHeldClip {
    CParsedClip clip;
    EClipEdit missing = EClipEdit::kEmptyClipboard;
};

// The reason is filled in even when parsing succeeds; callers read it only if the kind they want
// is absent. Without bytes the default kEmptyClipboard stands, with bytes it is kForeignClip.
CHeldClip ReadHeldClip(const CClipboardBytes& clipboard)
{
    if (!clipboard)
        return {};
    return {ParseClip(*clipboard), EClipEdit::kForeignClip};
}

// Steps that play a song pattern need a song, as typed ones do.
bool StepsPlayable(const CModel& model, const CStepClip& clip)
{
    // Without a song, a single step of bank 1 makes the whole clip unplayable; the other steps are
    // not pasted on their own.
    return model.HasSong() ||
           std::none_of(clip.steps.begin(), clip.steps.end(), [](const CArrange::CMap& step) { return step.bank == 1; });
}

EClipEdit InsertSteps(CModel& model, const CStepClip& clip, int before)
{
    // Both refusals come before EditArrange, so neither opens a user action.
    if (clip.steps.empty())
        return EClipEdit::kNothing;
    if (!StepsPlayable(model, clip))
        return EClipEdit::kNoSong;
    // EditArrange gives back only true or false, so the exact reason is carried out through this
    // captured variable.
    EClipEdit result = EClipEdit::kNothing;
    EditArrange(model, [&](CArrange& arrange) {
        result = ::PasteSteps(arrange, clip, before);
        return result == EClipEdit::kDone;
    });
    return result;
}

} // namespace

bool EditWorkingPattern(CModel& model, const std::function<bool(CPattern&)>& edit)
{
    return EditPattern(model, edit);
}

CClipboardForms FormsOf(const CNoteClip& clip) { return {FormatClip(clip), FormatClipText(clip)}; }

CClipboardForms FormsOf(const CStepClip& clip) { return {FormatClip(clip), FormatClipText(clip)}; }

CClipboardForms CClipboardEdits::CopyNotes(CModel& model, const CNoteSelection& selection)
{
    // The leading `::` is needed here and in the methods below: the member of the same name hides
    // the free function that does the work.
    const CNoteClip clip = ::CopyNotes(model.GetWorkingPattern(), selection);
    // Tests the span, not the notes, so a clip that covers ticks without holding a note still goes
    // on to be formatted.
    if (clip.spanTicks == 0)
        return {}; // nothing the pattern has
    return FormsOf(clip);
}

CClipboardForms CClipboardEdits::CutNotes(CModel& model, const CNoteSelection& selection)
{
    // The copy must come first, as the deletion removes what it reads. The forms are returned
    // whatever DeleteNotes answers.
    CClipboardForms forms = CopyNotes(model, selection);
    if (!forms.IsEmpty())
        DeleteNotes(model, selection);
    return forms;
}

bool CClipboardEdits::DeleteNotes(CModel& model, const CNoteSelection& selection)
{
    return EditPattern(model, [&](CPattern& pattern) { return ::DeleteNotes(pattern, selection); }) > 0;
}

CNotePaste CClipboardEdits::PasteNotes(CModel& model, const CClipboardBytes& clipboard, std::uint32_t tick)
{
    const CHeldClip held = ReadHeldClip(clipboard);
    // Refused before EditPattern runs, so the result carries just the reason and the model is
    // untouched.
    if (!held.clip.notes) {
        CNotePaste refused;
        refused.result = held.missing;
        return refused;
    }
    return EditPattern(model, [&](CPattern& pattern) { return ::PasteNotes(pattern, *held.clip.notes, tick); });
}

CNotePaste CClipboardEdits::DuplicateNotes(CModel& model, const CNoteSelection& selection, CNoteSelection& copy)
{
    return EditPattern(model, [&](CPattern& pattern) { return ::DuplicateNotes(pattern, selection, copy); });
}

EClipEdit CClipboardEdits::InsertMeasures(CModel& model, int measure, int count)
{
    return EditPattern(model, [&](CPattern& pattern) { return ::InsertMeasures(pattern, measure, count); });
}

EClipEdit CClipboardEdits::DeleteMeasures(CModel& model, int firstMeasure, int count)
{
    return EditPattern(model, [&](CPattern& pattern) { return ::DeleteMeasures(pattern, firstMeasure, count); });
}

bool CClipboardEdits::SetVelocity(CModel& model, const CNoteSelection& selection, int velocity)
{
    return EditPattern(model, [&](CPattern& pattern) { return SetSelectionVelocity(pattern, selection, velocity); }) > 0;
}

bool CClipboardEdits::ChangeVelocity(CModel& model, const CNoteSelection& selection, int delta)
{
    return EditPattern(model, [&](CPattern& pattern) { return ChangeSelectionVelocity(pattern, selection, delta); }) > 0;
}

EClipEdit CClipboardEdits::PastePattern(CModel& model, const CClipboardBytes& clipboard)
{
    const CHeldClip held = ReadHeldClip(clipboard);
    if (!held.clip.notes)
        return held.missing;
    const CNoteClip& clip = *held.clip.notes;
    // A clip of selected notes parses well but does not stand for a pattern, so it gets the same
    // answer as foreign data.
    if (!clip.wholePattern)
        return EClipEdit::kForeignClip;
    const bool changed = EditPattern(model, [&](CPattern& pattern) {
        // Whether anything changed is found by comparing with this snapshot. Pasting a pattern
        // equal to the present one thus gives kNothing and leaves the scope unmarked.
        const CPattern before = pattern;
        ::PastePattern(pattern, clip);
        return !(pattern.name == before.name && pattern.timeSignature == before.timeSignature &&
                 pattern.length == before.length && pattern.notes == before.notes);
    });
    return changed ? EClipEdit::kDone : EClipEdit::kNothing;
}

CClipboardForms CClipboardEdits::CopySteps(CModel& model, int first, int count)
{
    const CStepClip clip = ::CopySteps(model.GetWorkingArrange(), first, count);
    if (clip.steps.empty())
        return {};
    return FormsOf(clip);
}

CClipboardForms CClipboardEdits::CutSteps(CModel& model, int first, int count)
{
    CClipboardForms forms = CopySteps(model, first, count);
    // Unlike CutNotes, this gives back forms only if the steps were really deleted, so a failed
    // cut hands the caller nothing to put on the clipboard.
    if (forms.IsEmpty() || !DeleteSteps(model, first, count))
        return {};
    return forms;
}

bool CClipboardEdits::DeleteSteps(CModel& model, int first, int count)
{
    return EditArrange(model, [&](CArrange& arrange) { return ::DeleteSteps(arrange, first, count); });
}

EClipEdit CClipboardEdits::PasteSteps(CModel& model, const CClipboardBytes& clipboard, int before)
{
    const CHeldClip held = ReadHeldClip(clipboard);
    if (!held.clip.steps)
        return held.missing;
    return InsertSteps(model, *held.clip.steps, before);
}

EClipEdit CClipboardEdits::DuplicateSteps(CModel& model, int first, int count)
{
    // The copy is taken before the edit opens and goes in right behind its originals: with first 2
    // and count 2, steps 2 and 3 are repeated before step 4.
    return InsertSteps(model, ::CopySteps(model.GetWorkingArrange(), first, count), first + count);
}

bool CClipboardEdits::CanPasteNotes(const CClipboardBytes& clipboard)
{
    // Parses the bytes just as PasteNotes does, so both accept the same clips, whole patterns
    // included.
    return ReadHeldClip(clipboard).clip.notes.has_value();
}

bool CClipboardEdits::CanPastePattern(const CClipboardBytes& clipboard)
{
    const CParsedClip clip = ReadHeldClip(clipboard).clip;
    return clip.notes && clip.notes->wholePattern;
}

bool CClipboardEdits::CanPasteSteps(const CClipboardBytes& clipboard)
{
    // Looks at the clip alone: PasteSteps can still answer kNoSong or kNothing for a clip accepted
    // here.
    return ReadHeldClip(clipboard).clip.steps.has_value();
}

bool CClipboardEdits::CanInsertMeasure(const CModel& model)
{
    // Asks about the length after the insertion, so a pattern already at the longest allowed
    // length gives false.
    return CPattern::IsAllowedLength(model.GetWorkingPattern().length + 1);
}
