#include "Editor/domain/model/ClipboardEdits.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "platform/Clipboard.h"

#include <cstdio>

namespace {

constexpr int kPatternNameWidth = 8;

bool IsChangedResult(bool changed) { return changed; }
bool IsChangedResult(std::size_t changed) { return changed > 0; }
bool IsChangedResult(EClipEdit result) { return result == EClipEdit::kDone; }
bool IsChangedResult(const CNotePaste& paste) { return paste.result == EClipEdit::kDone; }

bool Japanese() { return PimGetLocalizedStrings().GetLanguage() == 1; }

// Runs an edit of the working pattern as one user action. The values the
// pattern's fields show follow before the scope commits them, and the editor
// rebuilds from the new notes before anything reads the old ones.
template <typename Edit>
auto EditPattern(CModel& model, Edit edit)
{
    CModel::CUserAction action(model);
    CModel::CPatternModifier scope(model);
    CPattern& pattern = *scope.GetTarget();
    const auto result = edit(pattern);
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
    if (!edit(*scope.GetTarget()))
        return false;
    scope.SetChanged(true);
    model.NotifyListeners(CModelEvent::kArrangeRestored, -1, -1);
    return true;
}

bool ShowStepCode(int code)
{
    if (code == 2)
        ShowAppMessage(33);
    else if (code == 3)
        ShowAppMessage(32);
    return code == 0;
}

// Steps that play a song pattern need a song, as typed ones do.
bool StepsPlayable(const CModel& model, const CStepClip& clip)
{
    for (const CArrange::CMap& step : clip.steps) {
        if (step.bank == 1 && !model.HasSong()) {
            ShowAppMessage(26);
            return false;
        }
    }
    return true;
}

bool InsertSteps(CModel& model, const CStepClip& clip, int before)
{
    if (clip.steps.empty() || !StepsPlayable(model, clip))
        return false;
    int code = 1;
    const bool done = EditArrange(model, [&](CArrange& arrange) { return PasteSteps(arrange, clip, before, code); });
    ShowStepCode(code);
    return done;
}

} // namespace

bool EditWorkingPattern(CModel& model, const std::function<bool(CPattern&)>& edit)
{
    return EditPattern(model, edit);
}

CParsedClip ReadClipboardClip()
{
    const std::optional<std::string> data = Platform::GetClipboard().GetData(kClipMimeType);
    return data ? ParseClip(*data) : CParsedClip{};
}

void WriteClipboardClip(const CNoteClip& clip)
{
    Platform::GetClipboard().SetData(kClipMimeType, FormatClip(clip), FormatClipText(clip));
}

void WriteClipboardClip(const CStepClip& clip)
{
    Platform::GetClipboard().SetData(kClipMimeType, FormatClip(clip), FormatClipText(clip));
}

bool CClipboardEdits::CopyNotes(CModel& model, const CNoteSelection& selection)
{
    const CNoteClip clip = ::CopyNotes(model.GetWorkingPattern(), selection);
    if (clip.spanTicks == 0)
        return false; // nothing the pattern has
    WriteClipboardClip(clip);
    return true;
}

bool CClipboardEdits::CutNotes(CModel& model, const CNoteSelection& selection)
{
    if (!CopyNotes(model, selection))
        return false;
    DeleteNotes(model, selection);
    return true;
}

bool CClipboardEdits::DeleteNotes(CModel& model, const CNoteSelection& selection)
{
    return EditPattern(model, [&](CPattern& pattern) { return ::DeleteNotes(pattern, selection); }) > 0;
}

CNotePaste CClipboardEdits::PasteNotes(CModel& model, std::uint32_t tick)
{
    const CParsedClip clip = ReadClipboardClip();
    if (!clip.notes)
        return {};
    const CNotePaste paste = EditPattern(model, [&](CPattern& pattern) { return ::PasteNotes(pattern, *clip.notes, tick); });
    if (paste.result == EClipEdit::kTooManyNotes)
        ShowAppMessage(35);
    return paste;
}

CNotePaste CClipboardEdits::DuplicateNotes(CModel& model, const CNoteSelection& selection, CNoteSelection& copy)
{
    const CNotePaste paste =
        EditPattern(model, [&](CPattern& pattern) { return ::DuplicateNotes(pattern, selection, copy); });
    if (paste.result == EClipEdit::kTooManyNotes)
        ShowAppMessage(35);
    return paste;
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

bool CClipboardEdits::PastePattern(CModel& model)
{
    const CParsedClip clip = ReadClipboardClip();
    if (!clip.notes || !clip.notes->wholePattern)
        return false;
    return EditPattern(model, [&](CPattern& pattern) {
        const CPattern before = pattern;
        ::PastePattern(pattern, *clip.notes);
        return !(pattern.name == before.name && pattern.timeSignature == before.timeSignature &&
                 pattern.length == before.length && pattern.notes == before.notes);
    });
}

bool CClipboardEdits::CopySteps(CModel& model, int first, int count)
{
    const CStepClip clip = ::CopySteps(model.GetWorkingArrange(), first, count);
    if (clip.steps.empty())
        return false;
    WriteClipboardClip(clip);
    return true;
}

bool CClipboardEdits::CutSteps(CModel& model, int first, int count)
{
    return CopySteps(model, first, count) && DeleteSteps(model, first, count);
}

bool CClipboardEdits::DeleteSteps(CModel& model, int first, int count)
{
    return EditArrange(model, [&](CArrange& arrange) { return ::DeleteSteps(arrange, first, count); });
}

bool CClipboardEdits::PasteSteps(CModel& model, int before)
{
    const CParsedClip clip = ReadClipboardClip();
    return clip.steps && InsertSteps(model, *clip.steps, before);
}

bool CClipboardEdits::DuplicateSteps(CModel& model, int first, int count)
{
    return InsertSteps(model, ::CopySteps(model.GetWorkingArrange(), first, count), first + count);
}

bool CClipboardEdits::CanPasteNotes() { return ReadClipboardClip().notes.has_value(); }

bool CClipboardEdits::CanPastePattern()
{
    const CParsedClip clip = ReadClipboardClip();
    return clip.notes && clip.notes->wholePattern;
}

bool CClipboardEdits::CanPasteSteps() { return ReadClipboardClip().steps.has_value(); }

std::string CClipboardEdits::LeftOutText(const CNotePaste& paste)
{
    char text[256];
    const bool japanese = Japanese();
    if (paste.pastMeasure > 0 && paste.pastEnd > 0)
        std::snprintf(text, sizeof text,
                      japanese ? "小節の終わりを越える %zu 個の音とパターンの終わりを越える %zu 個の音は貼り付けませんでした。"
                               : "%zu note(s) past the end of their measure and %zu past the end of the pattern "
                                 "were left out.",
                      paste.pastMeasure, paste.pastEnd);
    else if (paste.pastMeasure > 0)
        std::snprintf(text, sizeof text,
                      japanese ? "小節の終わりを越える %zu 個の音は貼り付けませんでした。"
                               : "%zu note(s) past the end of their measure were left out.",
                      paste.pastMeasure);
    else if (paste.pastEnd > 0)
        std::snprintf(text, sizeof text,
                      japanese ? "パターンの終わりを越える %zu 個の音は貼り付けませんでした。"
                               : "%zu note(s) past the end of the pattern were left out.",
                      paste.pastEnd);
    else
        return {};
    return text;
}

std::string CClipboardEdits::TooManyMeasuresText()
{
    return Japanese() ? "パターンの長さは 999 小節までです。" : "A pattern can be up to 999 measures long.";
}
