#pragma once

// The editor's fixed messages to the user, in English and Japanese, and the
// ways it shows them or asks with them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace GT {
class CLanguageStringTable;
}

struct CAppMessageEntry {
    std::int32_t id;
    const char* english;
    const char* japanese;
};

// 31 records: ids 10 to 39, then id 9 (the manual's path).
int GetAppMessageCount();
// None outside 0 .. count - 1.
const CAppMessageEntry* GetAppMessageEntry(int index);
// Puts every text into the table under its id, in both languages.
void LoadAppMessages(GT::CLanguageStringTable& table);

// A text the program says in its language: the Japanese one while Japanese is
// chosen, else the English one (as the command line always says it).
std::string AppText(const char* english, const char* japanese);
// What a system error number says, in the program's language.
std::string AppErrorText(int error);

// The tip bar's texts of the editors' clipboard, in the program's language: how
// many pasted notes were left out and why (past the end of their measure, of the
// pattern; empty when none was), and how long a pattern may be.
std::string PasteLeftOutText(std::size_t pastMeasure, std::size_t pastEnd);
std::string PatternLengthLimitText(int maxMeasures);

// What stops the previews before a message is shown or a question asked; the
// start-up installs it.
void SetAppMessagePreviewStop(std::function<void()> stop);

// Queues the text for the next idle turn. Only one message waits: while one is
// queued a further one is dropped, so the first failure of an operation is the
// one the user sees.
void ShowAppMessageText(std::string_view text);
void ShowAppMessage(int id);
// Buttons 0 OK, 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel; icon 0 question, 2
// error, else warning. Answers 0 OK, 2 Yes, 3 No, 1 anything else, also when
// there is no message box to ask with.
int AskAppQuestion(int buttons, std::string_view text, int icon);
int AskAppMessage(int buttons, int id, int icon);
