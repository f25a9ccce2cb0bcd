/*
 * Builds the menu bar's popups as plain data from the key table's rows and the registered export
 * verbs, and looks up an item's text or key. GetMainMenu joins each row's text to its key under
 * the row's title and puts the export items in front; GetMenuItemText searches a menu built that
 * way, while GetEditItemText has Undo and Redo texts of its own. Items hold bare pointers, so
 * their texts must outlive the menu: they are literals, strings kept by KeptText or strings inside
 * the export verbs' entries.
 */
#include "Editor/shell/MainMenu.h"

#include "Editor/domain/transfer/ExportVerbs.h"
#include "Editor/shell/KeyTable.h"

#include <set>

bool IsExportCommand(std::int32_t command, std::size_t& verb, bool& arrangement) {
    // ExportCommand(100, false) is 33200, so 33000 to 33199 pass here. 33003 gives offset 3: verb
    // 1, its arrangement item. On false both outputs are left as they were.
    if (command < kCommandExportFirst || command >= ExportCommand(kMostExportVerbs, false))
        return false;
    const auto offset = static_cast<std::size_t>(command - kCommandExportFirst);
    if (offset / 2 >= ExportVerbEntries().size())
        return false;
    verb = offset / 2;
    arrangement = offset % 2 == 1;
    return true;
}

namespace {

// The texts the menus point at: each kept once for the life of the program.
const char* KeptText(const std::string& text) {
    // A set never moves its strings, so the pointers stay good as it grows, and building the menu
    // again reuses the equal texts.
    static std::set<std::string> kept;
    return kept.insert(text).first->c_str();
}

}  // namespace

std::string GetShownKey(std::int32_t command) {
    const SKeyRow* row = FindKeyRow(command);
    return row && !row->keys.empty() ? row->keys.front() : std::string();
}

std::vector<SMenuPopup> GetMainMenu(int language) {
    const int text = language == 1 ? 1 : 0;
    std::vector<SMenuPopup> menu;
    for (const SMenuTitle& title : GetMenuTitles()) {
        SMenuPopup popup{title.text[text], {}};
        for (const SKeyRow& row : GetKeyRows()) {
            if (row.menu != title.menu || !row.item[text]) {
                continue;
            }
            if (row.lineBefore) {
                popup.items.push_back({"", kMenuSeparator});
            }
            const std::string key = GetShownKey(row.command);
            popup.items.push_back({KeptText(key.empty() ? std::string(row.item[text])
                                                        : std::string(row.item[text]) + "\t" + key),
                                   row.command});
        }
        menu.push_back(std::move(popup));
    }
    // The export items open the File menu, before its line and Exit.
    std::vector<SMenuItem> exports;
    const std::deque<CExportVerbEntry>& verbs = ExportVerbEntries();
    for (std::size_t verb = 0; verb < verbs.size() && verb < kMostExportVerbs; ++verb) {
        // The item points into the verb's own string; a deque keeps its entries in place when more
        // are added at its end.
        exports.push_back({verbs[verb].patternItem[static_cast<std::size_t>(text)].c_str(), ExportCommand(verb, false)});
        exports.push_back({verbs[verb].arrangeItem[static_cast<std::size_t>(text)].c_str(), ExportCommand(verb, true)});
    }
    // Counts on the first title being File's.
    menu[0].items.insert(menu[0].items.begin(), exports.begin(), exports.end());
    return menu;
}

std::string GetMenuItemText(int language, std::int32_t command) {
    for (const SMenuPopup& popup : GetMainMenu(language)) {
        for (const SMenuItem& item : popup.items) {
            if (item.command == command) {
                return item.text;
            }
        }
    }
    return {};
}

std::string GetEditItemText(int language, std::int32_t command, int copy) {
    const bool undo = command == kCommandUndo;
    // Column 0 is the plain text, so a copy of 2 takes column 3 (Drum Kit), and -1 or a number out
    // of range takes 0.
    const int kind = copy >= 0 && copy <= 2 ? copy + 1 : 0;
    static const char* const english[2][4] = {
        {"&Redo", "&Redo Pattern Edit", "&Redo Arrangement Edit", "&Redo Drum Kit Edit"},
        {"&Undo", "&Undo Pattern Edit", "&Undo Arrangement Edit", "&Undo Drum Kit Edit"},
    };
    static const char* const japanese[2][4] = {
        {"やり直し(&R)", "パターンの編集をやり直す(&R)", "アレンジの編集をやり直す(&R)",
         "ドラムキットの編集をやり直す(&R)"},
        {"元に戻す(&U)", "パターンの編集を元に戻す(&U)", "アレンジの編集を元に戻す(&U)",
         "ドラムキットの編集を元に戻す(&U)"},
    };
    const char* const text = (language == 1 ? japanese : english)[undo ? 1 : 0][kind];
    return std::string(text) + "\t" + GetShownKey(command);
}

const std::vector<SMetronomeChoice>& GetMetronomeChoices() {
    static const std::vector<SMetronomeChoice> choices{
        {kCommandCountInNone, "CountIn", 0}, {kCommandCountInOne, "CountIn", 1}, {kCommandCountInTwo, "CountIn", 2},
        {kCommandClickSoft, "Level", 40},    {kCommandClickMedium, "Level", 70}, {kCommandClickLoud, "Level", 100},
    };
    return choices;
}
