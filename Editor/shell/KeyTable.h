#pragma once

// The one table of the main window's actions and keys: for each action its keys, where they
// work, who takes them, and its menu item. The menus (their items and the keys they show), the
// main frame's dispatch of keys and the manual's Keys table are made from it or checked against
// it (Editor/shell/tests/KeyTableTest.cpp), so a key added here is one row.

#include "Editor/shell/controls/EditCommands.h"
#include "Editor/shell/controls/PatternCommands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The menus of the bar, in their order.
enum class EMenu { kNone, kFile, kEdit, kView, kPattern, kSetup, kHelp };

struct SMenuTitle {
    EMenu menu;
    const char* text[2];  // English, Japanese; "&" before the letter Alt opens it with
};
const std::vector<SMenuTitle>& GetMenuTitles();

// Where a key works, as the manual's Keys table says it (its "Where" column).
enum class EKeyPlace {
    kMainWindow,      // anywhere in the main window
    kPatternGrid,     // the pattern grid with the focus
    kArrangeEditor,   // the arrangement editor with the focus
    kEditors,         // either editor with the focus
    kSelection,       // a selection in either editor
    kFocusedControl,  // a button, a field or a chooser with the focus
    kFocusedPad,      // a pad with the focus
    kChooserWindow,   // READ SONG, WRITE and COPY TONE windows
    kChooserList,     // the list of those windows
    kOpenList,        // a chooser's open list
    kQuestion,        // a question
    kDragging,        // while a drag is under way
};
// The manual's words for the place (0 English, 1 Japanese).
const char* KeyPlaceText(EKeyPlace place, int language);

// Who takes the key.
enum class EKeyTaker {
    kWindow,   // the main frame, before any control, whatever has the focus: it runs the command
    kFocus,    // the main frame, only while the place (an editor) has the focus; else the key goes on
    kControl,  // a control of the panel, a chooser, the menu bar or a box; the row only tells of it
};

struct SKeyRow {
    std::int32_t command;  // the menu command it runs or shows; 0 for a key a control takes alone
    // The keys in QKeySequence's portable text ("Ctrl+Shift+Z", "Alt+Left", "Ctrl++", "F1"); the
    // first is the one the menu item shows. Keys a control takes may be words ("arrow keys").
    std::vector<const char*> keys;
    EKeyPlace place;
    EKeyTaker taker;
    EMenu menu;            // kNone: no menu item
    const char* item[2];   // the item's text, "&" before its mnemonic; null without an item
    bool lineBefore;       // a line above the item in its menu
    // The manual's Key column where it is not the keys joined (words, arrows in Japanese); null
    // for the joined keys.
    const char* keyText[2];
    std::optional<EEditCommand> edit;  // the editors' command the item runs
    std::optional<EPatternCommand> pattern;  // the pattern editor's groove edit the item runs
};

// Every row, in the menus' order; the rows of keys without an item follow.
const std::vector<SKeyRow>& GetKeyRows();
// The row of the command; null when none has it.
const SKeyRow* FindKeyRow(std::int32_t command);

// The manual's Key column of the row (0 English, 1 Japanese).
std::string KeyColumnText(const SKeyRow& row, int language);

// A key as the main frame gets it: a virtual-key code and the Platform flags (Shift, Ctrl, Alt).
struct SKeyStroke {
    std::int32_t code = 0;
    unsigned flags = 0;
    bool anyShift = false;  // a sign that Shift may give (Ctrl++ is Ctrl+Shift+= on most keyboards)
    bool operator==(const SKeyStroke&) const = default;
};
// The stroke of a key in portable text; nothing for words and keys the table cannot name.
std::optional<SKeyStroke> ParseKeyStroke(const std::string& keys);

// What has the keyboard focus in the main window, for the rows of EKeyTaker::kFocus.
enum class EKeyFocus { kOther, kPatternGrid, kArrangeEditor };

// The command the main frame runs for a key pressed in the main window; 0: the key goes on to
// the panel.
std::int32_t CommandOfKey(std::int32_t code, unsigned flags, EKeyFocus focus);
// The same over other rows (a table's check).
std::int32_t CommandOfKey(const std::vector<SKeyRow>& rows, std::int32_t code, unsigned flags, EKeyFocus focus);
