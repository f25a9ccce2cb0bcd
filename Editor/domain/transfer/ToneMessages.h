#pragma once

// What the user is told when a tone file is refused (message 20 with the
// reason and its figures) or is longer than the kit has room for, in the
// language of the messages.

#include "Editor/domain/transfer/ToneImport.h"

#include <string>

// Message 20 with the reason in its second line.
std::string ToneRefusalMessage(const CToneImportResult& result);
// Says that the file is cut short, how much its header promised and how much
// it holds, and asks whether to take that part.
std::string ToneCutShortQuestion(const CToneImportResult& result);
// Asks whether to take the part of a too long tone that fits the kit.
std::string ToneTooLongQuestion(const CToneImportResult& result);
