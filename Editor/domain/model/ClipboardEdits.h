#pragma once

// The editors' clipboard on the working copies: copy to the desktop's clipboard,
// and cut, delete, paste, duplicate, measures and velocities of a selection, each
// one user action (one step of Undo). The editors rebuild through the model's
// "restored" events, so a playing preview goes on.

#include "Editor/domain/song/Clips.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CModel;

// What the desktop's clipboard holds in the program's own form.
CParsedClip ReadClipboardClip();
void WriteClipboardClip(const CNoteClip& clip);
void WriteClipboardClip(const CStepClip& clip);

// Runs an edit of the working pattern as one user action (one step of Undo) that
// the pattern's fields and editors follow; `edit` is true when it changed the
// pattern. The other note edits (GrooveEdits.h) go through here too.
bool EditWorkingPattern(CModel& model, const std::function<bool(CPattern&)>& edit);

struct CClipboardEdits {
    // The pattern editor. Each edit of a selection acts on the part of it the
    // pattern has (FitSelectionToPattern). The copy functions put the selection on
    // the clipboard and are false when it holds nothing to copy.
    static bool CopyNotes(CModel& model, const CNoteSelection& selection);
    static bool CutNotes(CModel& model, const CNoteSelection& selection);
    static bool DeleteNotes(CModel& model, const CNoteSelection& selection);
    // Message 35 when the paste would pass the note limit.
    static CNotePaste PasteNotes(CModel& model, std::uint32_t tick);
    static CNotePaste DuplicateNotes(CModel& model, const CNoteSelection& selection, CNoteSelection& copy);
    static EClipEdit InsertMeasures(CModel& model, int measure, int count);
    static EClipEdit DeleteMeasures(CModel& model, int firstMeasure, int count);
    static bool SetVelocity(CModel& model, const CNoteSelection& selection, int velocity);
    static bool ChangeVelocity(CModel& model, const CNoteSelection& selection, int delta);
    static bool PastePattern(CModel& model);

    // The arrangement editor: steps [first, first + count) before the closing
    // step. Paste and Duplicate show message 33 past 50 steps, 32 past the
    // 999th measure and 26 for a song pattern without a song.
    static bool CopySteps(CModel& model, int first, int count);
    static bool CutSteps(CModel& model, int first, int count);
    static bool DeleteSteps(CModel& model, int first, int count);
    static bool PasteSteps(CModel& model, int before);
    static bool DuplicateSteps(CModel& model, int first, int count);

    // What Paste can take now.
    static bool CanPasteNotes();
    static bool CanPastePattern();
    static bool CanPasteSteps();

    // The tip bar's text, in the language of the messages: how many pasted notes
    // were left out and why (past the end of their measure, of the pattern; empty
    // when none was); why a pattern cannot grow.
    static std::string LeftOutText(const CNotePaste& paste);
    static std::string TooManyMeasuresText();
};
