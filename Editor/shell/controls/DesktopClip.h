#pragma once

// The editors' clipboard commands on the desktop's clipboard. The model's
// clipboard edits take and give bytes and say what they did
// (Editor/domain/model/ClipboardEdits.h); here the bytes come from and go to the
// desktop's clipboard, and the result becomes the one message the user sees.

#include "Editor/domain/model/ClipboardEdits.h"

class CPimControl;

// What the desktop's clipboard holds of the program's own form.
CClipboardBytes ReadDesktopClip();
// Puts a copy on the desktop's clipboard; false when the copy holds nothing.
bool PutOnDesktopClip(const CClipboardForms& forms);

// Tells the user what a clipboard edit refused or left out: past the note limit,
// past the arrangement's 50 steps or its last measure, a song pattern's step
// without a song as a message (35, 33, 32, 26); notes left out and a pattern at its
// longest in the tip bar below the control. A done edit that left nothing out, an
// empty selection and a clipboard without notes or steps of the program's own
// (Paste is greyed then) say nothing.
void ReportClipEdit(CPimControl& control, const CNotePaste& result);
void ReportClipEdit(CPimControl& control, EClipEdit result);
