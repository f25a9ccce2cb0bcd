/*
 * Carries clipboard bytes between the desktop and the model's edits under one MIME type, and turns
 * an edit's result into at most one message or tip.
 */
#include "Editor/shell/controls/DesktopClip.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/shell/controls/EditCommands.h"
#include "platform/Clipboard.h"

CClipboardBytes ReadDesktopClip()
{
    return Platform::GetClipboard().GetData(kClipMimeType);
}

bool PutOnDesktopClip(const CClipboardForms& forms)
{
    // An empty copy returns before SetData, so it does not replace what the clipboard holds.
    if (forms.IsEmpty())
        return false;
    Platform::GetClipboard().SetData(kClipMimeType, forms.data, forms.text);
    return true;
}

void ReportClipEdit(CPimControl& control, const CNotePaste& result)
{
    switch (result.result) {
    case EClipEdit::kTooManyNotes: ShowAppMessage(35); return;
    case EClipEdit::kTooManySteps: ShowAppMessage(33); return;
    case EClipEdit::kPastLastMeasure: ShowAppMessage(32); return;
    case EClipEdit::kNoSong: ShowAppMessage(26); return;
    case EClipEdit::kTooManyMeasures: ShowEditTip(control, PatternLengthLimitText(CPattern::MaxMeasures)); return;
    case EClipEdit::kDone:
    case EClipEdit::kNothing:
        // kNothing shares this branch, so a paste that placed nothing still reports the notes it
        // left out.
        if (result.LeftOut() > 0)
            ShowEditTip(control, PasteLeftOutText(result.pastMeasure, result.pastEnd));
        return;
    case EClipEdit::kEmptyClipboard:
    case EClipEdit::kForeignClip: return;
    }
}

void ReportClipEdit(CPimControl& control, EClipEdit result)
{
    // Wrapping the bare code lets both overloads share one switch.
    CNotePaste paste;
    paste.result = result;
    ReportClipEdit(control, paste);
}
