#pragma once

// The editors' clipboard on the working copies: copy, and cut, delete, paste,
// duplicate, measures and velocities of a selection, each one user action (one
// step of Undo). The editors rebuild through the model's "restored" events, so a
// playing preview goes on.
//
// The edits never touch the desktop's clipboard nor tell the user anything: a
// copy hands back the clipboard's forms, a paste takes the bytes the clipboard
// holds, and each edit says what it did or why it did nothing (EClipEdit, with
// the notes a paste left out). The shell reads and writes the desktop's
// clipboard and turns the result into the one message the user sees
// (Editor/shell/controls/DesktopClip.h).

#include "Editor/domain/song/Clips.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CModel;

// What the desktop's clipboard holds of the program's own form; none when it
// holds nothing of it.
using CClipboardBytes = std::optional<std::string>;

// What a copy puts on the desktop's clipboard: the program's own form and a
// plain text for other programs. Empty when there was nothing to copy.
struct CClipboardForms {
    std::string data;
    std::string text;

    bool IsEmpty() const { return data.empty(); }
};
CClipboardForms FormsOf(const CNoteClip& clip);
CClipboardForms FormsOf(const CStepClip& clip);

// Runs an edit of the working pattern as one user action (one step of Undo) that
// the pattern's fields and editors follow; `edit` is true when it changed the
// pattern. The other note edits (GrooveEdits.h) go through here too.
bool EditWorkingPattern(CModel& model, const std::function<bool(CPattern&)>& edit);

struct CClipboardEdits {
    // The pattern editor. Each edit of a selection acts on the part of it the
    // pattern has (FitSelectionToPattern). A copy is empty when the selection
    // holds nothing to copy; a cut then deletes nothing.
    static CClipboardForms CopyNotes(CModel& model, const CNoteSelection& selection);
    static CClipboardForms CutNotes(CModel& model, const CNoteSelection& selection);
    static bool DeleteNotes(CModel& model, const CNoteSelection& selection);
    static CNotePaste PasteNotes(CModel& model, const CClipboardBytes& clipboard, std::uint32_t tick);
    static CNotePaste DuplicateNotes(CModel& model, const CNoteSelection& selection, CNoteSelection& copy);
    static EClipEdit InsertMeasures(CModel& model, int measure, int count);
    static EClipEdit DeleteMeasures(CModel& model, int firstMeasure, int count);
    static bool SetVelocity(CModel& model, const CNoteSelection& selection, int velocity);
    static bool ChangeVelocity(CModel& model, const CNoteSelection& selection, int delta);
    static EClipEdit PastePattern(CModel& model, const CClipboardBytes& clipboard);

    // The arrangement editor: steps [first, first + count) before the closing
    // step.
    static CClipboardForms CopySteps(CModel& model, int first, int count);
    static CClipboardForms CutSteps(CModel& model, int first, int count);
    static bool DeleteSteps(CModel& model, int first, int count);
    static EClipEdit PasteSteps(CModel& model, const CClipboardBytes& clipboard, int before);
    static EClipEdit DuplicateSteps(CModel& model, int first, int count);

    // What Paste can take from the clipboard's bytes.
    static bool CanPasteNotes(const CClipboardBytes& clipboard);
    static bool CanPastePattern(const CClipboardBytes& clipboard);
    static bool CanPasteSteps(const CClipboardBytes& clipboard);
    // Whether the working pattern can take one measure more.
    static bool CanInsertMeasure(const CModel& model);
};
