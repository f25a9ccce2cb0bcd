// The key table against what is made from it or must agree with it: the menus and the keys their
// items show, the main frame's dispatch of keys, and the manual's Keys table in both languages.
#include "Editor/shell/KeyTable.h"
#include "Editor/shell/MainMenu.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A menu text as a sentence names it: without "&", a trailing "(&X)" and "...".
std::string PlainMenuText(std::string text) {
    if (const std::size_t open = text.find("(&"); open != std::string::npos) {
        text.erase(open, 4);
    }
    if (const std::size_t amp = text.find('&'); amp != std::string::npos) {
        text.erase(amp, 1);
    }
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) {
        text.erase(text.size() - 3);
    }
    return text;
}

char Mnemonic(const std::string& text) {
    const std::size_t amp = text.find('&');
    return amp == std::string::npos || amp + 1 >= text.size() ? '\0' : static_cast<char>(std::toupper(text[amp + 1]));
}

const char* TitleOf(EMenu menu, int language) {
    for (const SMenuTitle& title : GetMenuTitles()) {
        if (title.menu == menu) {
            return title.text[language];
        }
    }
    return "";
}

// The rows of the manual's table under its Keys heading, keyed by key and place.
std::map<std::pair<std::string, std::string>, std::string> ManualKeys(const std::string& file, const std::string& heading) {
    std::ifstream in(std::string(ZTE_SOURCE_DIR) + "/assets/manual/" + file);
    std::map<std::pair<std::string, std::string>, std::string> rows;
    bool inside = false;
    int header = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0) {
            inside = line == heading;
            continue;
        }
        if (!inside || line.rfind("|", 0) != 0) {
            continue;
        }
        if (header++ < 2) {
            continue;  // the column names and the line under them
        }
        std::vector<std::string> cells;
        std::stringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');) {
            const std::size_t first = cell.find_first_not_of(' ');
            const std::size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        EXPECT_EQ(cells.size(), 3u) << line;
        if (cells.size() == 3) {
            EXPECT_TRUE(rows.emplace(std::make_pair(cells[0], cells[1]), cells[2]).second) << "twice: " << line;
        }
    }
    return rows;
}

}  // namespace

// Every key of the table is a row of the manual's Keys table, under the same place; a menu item's
// row says its menu and item; each menu's Alt key is there; and the manual has no other row.
TEST(KeyTable, TheManualsKeysTableIsTheTablesInBothLanguages) {
    const struct {
        const char* file;
        const char* heading;
        int language;
        const char* opens;  // the words of a menu's Alt key
    } manuals[] = {{"ManualE.md", "# Keys", 0, "opens the %s menu"}, {"ManualJ.md", "# キー操作", 1, "%s メニューを開く"}};
    for (const auto& manual : manuals) {
        SCOPED_TRACE(manual.file);
        std::map<std::pair<std::string, std::string>, std::string> rows = ManualKeys(manual.file, manual.heading);
        ASSERT_GT(rows.size(), 20u) << "no Keys table under " << manual.heading;
        const std::string window = KeyPlaceText(EKeyPlace::kMainWindow, manual.language);
        for (const SMenuTitle& title : GetMenuTitles()) {
            const std::string key = std::string("Alt+") + Mnemonic(title.text[manual.language]);
            const auto found = rows.find({key, window});
            ASSERT_NE(found, rows.end()) << "the manual lacks " << key;
            char opens[200];
            std::snprintf(opens, sizeof opens, manual.opens, PlainMenuText(title.text[manual.language]).c_str());
            EXPECT_EQ(found->second, opens);
            rows.erase(found);
        }
        for (const SKeyRow& row : GetKeyRows()) {
            if (row.keys.empty()) {
                continue;
            }
            const std::string key = KeyColumnText(row, manual.language);
            const std::string where = KeyPlaceText(row.place, manual.language);
            const auto found = rows.find({key, where});
            if (found == rows.end()) {
                ADD_FAILURE() << "the manual lacks | " << key << " | " << where << " |";
                continue;
            }
            if (row.menu != EMenu::kNone) {
                EXPECT_EQ(found->second, PlainMenuText(TitleOf(row.menu, manual.language)) + " › " +
                                             PlainMenuText(row.item[manual.language]))
                    << key;
            }
            rows.erase(found);
        }
        for (const auto& [row, what] : rows) {
            ADD_FAILURE() << "the key table lacks the manual's | " << row.first << " | " << row.second << " | " << what << " |";
        }
    }
}

// Every item of the table is in its menu with the key the table gives it first, in both
// languages; every item of the menus but the export items is a row; the Alt letters of the
// menus, and the letters of the items in each menu, are each one item's.
TEST(KeyTable, TheMenusAreTheTablesItemsWithTheirKeys) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        const std::vector<SMenuPopup> menus = GetMainMenu(language);
        ASSERT_EQ(menus.size(), GetMenuTitles().size());
        std::set<char> titleLetters;
        std::set<std::int32_t> shown;
        for (std::size_t m = 0; m < menus.size(); ++m) {
            EXPECT_STREQ(menus[m].text, GetMenuTitles()[m].text[language]);
            EXPECT_TRUE(titleLetters.insert(Mnemonic(menus[m].text)).second) << "Alt letter twice: " << menus[m].text;
            std::set<char> letters;
            for (const SMenuItem& item : menus[m].items) {
                std::size_t verb = 0;
                bool arrangement = false;
                if (item.command == kMenuSeparator || IsExportCommand(item.command, verb, arrangement)) {
                    continue;
                }
                const SKeyRow* row = FindKeyRow(item.command);
                ASSERT_NE(row, nullptr) << item.text << " is no row of the key table";
                EXPECT_EQ(row->menu, GetMenuTitles()[m].menu) << item.text;
                const std::string key = row->keys.empty() ? "" : std::string("\t") + row->keys.front();
                EXPECT_EQ(item.text, std::string(row->item[language]) + key);
                EXPECT_TRUE(letters.insert(Mnemonic(item.text)).second) << "letter twice in a menu: " << item.text;
                shown.insert(item.command);
            }
        }
        for (const SKeyRow& row : GetKeyRows()) {
            EXPECT_EQ(row.menu == EMenu::kNone, row.item[language] == nullptr) << row.command;
            if (row.menu != EMenu::kNone) {
                EXPECT_EQ(shown.count(row.command), 1u) << row.item[language] << " is in no menu";
            }
        }
    }
}

// The main frame runs a row's command for each of its keys, a row that works in an editor only
// while that editor has the focus, and nothing for the keys the controls take.
TEST(KeyTable, EachKeyOfTheWindowRunsItsRowsCommandWhereItApplies) {
    std::set<std::pair<std::int32_t, unsigned>> strokes;
    for (const SKeyRow& row : GetKeyRows()) {
        for (const char* keys : row.keys) {
            const std::optional<SKeyStroke> stroke = ParseKeyStroke(keys);
            if (row.taker == EKeyTaker::kControl) {
                continue;
            }
            ASSERT_TRUE(stroke) << keys << " is no key the frame knows";
            EXPECT_TRUE(strokes.insert({stroke->code, stroke->flags}).second) << keys << " runs two commands";
            const EKeyFocus focus =
                row.place == EKeyPlace::kArrangeEditor ? EKeyFocus::kArrangeEditor : EKeyFocus::kPatternGrid;
            EXPECT_EQ(CommandOfKey(stroke->code, stroke->flags, focus), row.command) << keys;
        }
    }
    using Platform::kAltKey;
    using Platform::kControlKey;
    using Platform::kShiftKey;
    const struct {
        std::int32_t code;
        unsigned flags;
        EKeyFocus focus;
        std::int32_t command;
    } cases[] = {
        {'Z', kControlKey, EKeyFocus::kOther, kCommandUndo},
        {'Z', kControlKey | kShiftKey, EKeyFocus::kOther, kCommandRedo},
        {'Y', kControlKey, EKeyFocus::kArrangeEditor, kCommandRedo},
        {'Z', 0, EKeyFocus::kPatternGrid, 0},
        {'Z', kControlKey | kAltKey, EKeyFocus::kOther, 0},
        {'C', kControlKey, EKeyFocus::kOther, kCommandCopy},  // the command itself says when nothing is focused
        {'V', kControlKey | kShiftKey, EKeyFocus::kPatternGrid, kCommandPastePattern},
        {'I', kControlKey | kShiftKey, EKeyFocus::kPatternGrid, kCommandDeleteMeasures},
        {'Q', kControlKey, EKeyFocus::kOther, kCommandExit},
        {112, 0, EKeyFocus::kOther, kCommandManual},
        {46, 0, EKeyFocus::kPatternGrid, 0},  // Delete is the editors' own
        {32, 0, EKeyFocus::kOther, 0},        // Space is the keys control's
        {9, kShiftKey, EKeyFocus::kOther, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandOfKey(c.code, c.flags, c.focus), c.command) << c.code << " " << c.flags;
    }
}

// A key added is one row. The rows below stand for keys of the kinds the table holds: one that
// works only while the pattern grid has the focus (otherwise it goes on to the panel), a sign
// with or without Shift, a single letter (the fields being typed into are windows of their own
// and keep their letters), and what the parser refuses.
TEST(KeyTable, ARowOfAnyKindOfKeyIsOneRow) {
    const std::int32_t nudge = 40001, zoom = 40002, loop = 40003;
    const std::vector<SKeyRow> rows = {
        {nudge, {"Alt+Right"}, EKeyPlace::kPatternGrid, EKeyTaker::kFocus, EMenu::kNone, {}, false, {}, {}, {}},
        {zoom, {"Ctrl++"}, EKeyPlace::kMainWindow, EKeyTaker::kWindow, EMenu::kNone, {}, false, {}, {}, {}},
        {loop, {"L"}, EKeyPlace::kMainWindow, EKeyTaker::kWindow, EMenu::kNone, {}, false, {}, {}, {}},
    };
    using Platform::kAltKey;
    using Platform::kControlKey;
    using Platform::kShiftKey;
    EXPECT_EQ(CommandOfKey(rows, 39, kAltKey, EKeyFocus::kPatternGrid), nudge);
    EXPECT_EQ(CommandOfKey(rows, 39, kAltKey, EKeyFocus::kArrangeEditor), 0);
    EXPECT_EQ(CommandOfKey(rows, 39, 0, EKeyFocus::kPatternGrid), 0);
    EXPECT_EQ(CommandOfKey(rows, 187, kControlKey | kShiftKey, EKeyFocus::kOther), zoom);
    EXPECT_EQ(CommandOfKey(rows, 187, kControlKey, EKeyFocus::kOther), zoom);
    EXPECT_EQ(CommandOfKey(rows, 'L', 0, EKeyFocus::kOther), loop);
    EXPECT_EQ(CommandOfKey(rows, 'L', kShiftKey, EKeyFocus::kOther), 0);

    const struct {
        const char* keys;
        std::optional<SKeyStroke> stroke;
    } parsed[] = {
        {"Alt+Shift+Left", SKeyStroke{37, kAltKey | kShiftKey, false}},
        {"Ctrl+-", SKeyStroke{189, kControlKey, true}},
        {"Ctrl+0", SKeyStroke{'0', kControlKey, false}},
        {"Alt+P", SKeyStroke{'P', kAltKey, false}},
        {"F12", SKeyStroke{123, 0, false}},
        {"Del", SKeyStroke{46, 0, false}},
        {"Hyper+X", std::nullopt},
        {"arrow keys", std::nullopt},
        {"F25", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& p : parsed) {
        EXPECT_EQ(ParseKeyStroke(p.keys), p.stroke) << p.keys;
    }
}
