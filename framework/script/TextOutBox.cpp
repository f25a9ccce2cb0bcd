/*
 * Maps the plain numbers of the text output interface to the platform's message box and its answer
 * back to a number. Ask and Output both go through the same Show call; Output ignores the answer.
 */
#include "framework/script/TextOutBox.h"

#include "platform/MessageBox.h"

using Platform::EMessageAnswer;
using Platform::EMessageButtons;
using Platform::EMessageIcon;

int CTextOutBox::Ask(int buttons, std::string_view text, int icon) {
    EMessageButtons shown = EMessageButtons::Ok;
    switch (buttons) {
    case 1: shown = EMessageButtons::OkCancel; break;
    case 2: shown = EMessageButtons::YesNo; break;
    case 3: shown = EMessageButtons::YesNoCancel; break;
    // Any other number keeps the plain OK box set above.
    default: break;
    }
    const EMessageIcon shownIcon = icon == 0 ? EMessageIcon::Question
                                   : icon == 2 ? EMessageIcon::Error
                                               : EMessageIcon::Warning;
    switch (Platform::GetMessageBox().Show(std::string(text), shown, shownIcon)) {
    case EMessageAnswer::Ok: return 0;
    case EMessageAnswer::Yes: return 2;
    case EMessageAnswer::No: return 3;
    // Whatever is not OK, Yes or No counts as Cancel, so a caller sees 1.
    default: return 1;
    }
}

void CTextOutBox::Output(std::string_view text) {
    Platform::GetMessageBox().Show(std::string(text), EMessageButtons::Ok, EMessageIcon::Warning);
}
