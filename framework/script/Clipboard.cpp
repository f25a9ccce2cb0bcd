/*
 * Copies the text into a string for the platform clipboard.
 */
#include "framework/script/Clipboard.h"

#include "platform/Clipboard.h"

void CClipboard::Output(std::string_view text) { Platform::GetClipboard().SetText(std::string(text)); }
