/*
 * Tests popup menus from two sides: building an item tree from a list of numbers, split into
 * submenus of limited size, and showing such a tree, where the choice comes back as a path of
 * child positions or as a leaf number. The builder is handed one creator per level, and a separate
 * step removes a lone submenu. For showing, a fake menu records its entries and answers with a
 * command picked by the test, and a fake cursor gives the pointer position. Leaves are numbered
 * depth first, which ties commands, leaf numbers and paths together.
 */
#include "framework/core/PimPopupMenu.h"
#include "framework/core/PimPopupMenuBuilder.h"
#include "framework/values/PimTable.h"
#include "platform/fakes/FakeCursor.h"
#include "platform/fakes/FakePopupMenu.h"

#include <gtest/gtest.h>

#include <ranges>

namespace {

using Platform::MenuEntry;
using Utility = CPimStringTablePopupMenuUtility;

// The combo's menu of `count` numbered leaves in divisions of at most `size`.
std::unique_ptr<CPimPopupMenuItem> NumberedMenu(std::int32_t count, std::int32_t size) {
    // The printer takes a minimum width and a number to add to the index: (0, 0) prints 25 without
    // padding, and (3, 0) puts one blank before it.
    Utility::CElementItemCreator leaves(std::make_unique<Utility::CDivisionItemPrinter>(0, 0));
    Utility::CDivisionItemCreator divisions(std::make_unique<Utility::CDivisionItemPrinter>(3, 0), count, size);
    // The builder gets the addresses of the creators, the leaves first and then the divisions that
    // hold them, so both must live until Build is done.
    Utility::CBuilder builder({&leaves, &divisions});
    auto root = std::make_unique<CPimPopupMenuItem>();
    builder.Build(*root, std::views::iota(0, count));
    // A list that fits into one division would otherwise show a single submenu; this step moves
    // its leaves up to the root.
    PimCollapseSingleSubmenus(*root);
    return root;
}

// Gives 0 for a top-level leaf. The root must have children, because the result of FindChildren is
// used at once.
std::vector<std::size_t> SubmenuSizes(const CPimPopupMenuItem& root) {
    std::vector<std::size_t> sizes;
    for (const auto& item : *root.FindChildren()) {
        sizes.push_back(item->HasChildren() ? item->FindChildren()->size() : 0);
    }
    return sizes;
}

TEST(PimPopupMenuBuilderTest, LongListsSplitIntoEvenDivisions) {
    struct Case {
        std::int32_t count;
        std::vector<std::size_t> sizes;
    };
    // The number of divisions is the count divided by the limit, rounded up, and the leaves are
    // then spread evenly. So 100 leaves make 4 divisions of 25, not three of 32 and one of 4, and
    // 33 leaves make 17 and 16.
    for (const Case& c : {Case{100, {25, 25, 25, 25}}, Case{96, {32, 32, 32}}, Case{33, {17, 16}},
                          Case{64, {32, 32}}}) {
        const auto root = NumberedMenu(c.count, 32);
        EXPECT_EQ(SubmenuSizes(*root), c.sizes) << c.count;
    }
    const auto root = NumberedMenu(100, 32);
    const CPimPopupMenuItems& top = *root->FindChildren();
    EXPECT_EQ(top[1]->GetText(), " 25...");
    EXPECT_EQ((*top[1]->FindChildren())[0]->GetText(), "25...") << "leaves follow their division's start";
}

TEST(PimPopupMenuBuilderTest, OneDivisionIsFlattened) {
    // 32 equals the limit and is the largest count that still fits into one division.
    for (const std::int32_t count : {1, 20, 32}) {
        const auto root = NumberedMenu(count, 32);
        ASSERT_EQ(root->FindChildren()->size(), static_cast<std::size_t>(count));
        EXPECT_FALSE((*root->FindChildren())[0]->HasChildren());
    }
}

TEST(PimPopupMenuBuilderTest, StringTablePrintersShowEntriesAndLabels) {
    CPimStringTable table;
    for (const char* text : {"Kick", "Snare", "Hat"}) {
        table.Append(text);
    }
    Utility::CElementItemPrinter element(table);
    Utility::CDivisionItemPrinter label(table);
    Utility::CDivisionItemPrinter numbered(3, 1);
    EXPECT_EQ(element.Print(1), "Snare");
    // Index 3 is one past the last entry and gives an empty text.
    EXPECT_EQ(element.Print(3), "");
    EXPECT_EQ(label.Print(2), "Hat...");
    EXPECT_EQ(numbered.Print(0), "  1...");
    // The width of 3 is a minimum, so the four digits of 1234 + 1 are not cut.
    EXPECT_EQ(numbered.Print(1234), "1235...");
}

// A menu: Intro, a division of six leaves, a separator, another division.
class PimPopupMenuTrackTest : public ::testing::Test {
protected:
    // Builds one leaf and two submenus of six leaves, so the leaf numbers are 0 for the first
    // item, 1 to 6 under Pop and 7 to 12 under Jazz. Leaf 4, the fourth under Pop, is disabled.
    PimPopupMenuTrackTest() {
        items.Append("Rock & Roll");
        for (const char* name : {"Pop", "Jazz"}) {
            CPimPopupMenuItem& division = items.Append(name);
            for (int i = 0; i < 6; ++i) {
                division.GetChildren().Append(std::string(name) + std::to_string(i));
            }
        }
        (*items[1]->FindChildren())[3]->SetEnabled(false);
    }

    // The command the fake menu shows for the entry at `path`.
    std::int32_t CommandAt(const std::vector<int>& at) {
        const std::vector<MenuEntry>* level = &menu.shown.back();
        const MenuEntry* entry = nullptr;
        for (const int i : at) {
            entry = &(*level)[static_cast<std::size_t>(i)];
            level = &entry->children;
        }
        return entry->command;
    }

    CPimPopupMenuItems items;
    Platform::CFakePopupMenu menu;
    Platform::CPopupMenuScope menuScope{menu};
    Platform::CFakeCursor cursor;
    Platform::CCursorScope cursorScope{cursor};
    CPopupMenu popup;
};

TEST_F(PimPopupMenuTrackTest, ThePathMarksItsItemsAndAChoiceReplacesIt) {
    CPimPopupMenuPath path{2, 5};
    menu.answer = [](const std::vector<MenuEntry>& shown) { return shown[1].children[2].command; };
    // The answer takes the third leaf under Pop, whose number is 1 + 2 = 3.
    EXPECT_EQ(popup.Track(items, path, std::nullopt, false), 3);
    EXPECT_EQ(path, (CPimPopupMenuPath{1, 2}));

    const std::vector<MenuEntry>& shown = menu.shown.back();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Rock && Roll") << "an ampersand shows as written";
    EXPECT_EQ(shown[2].kind, MenuEntry::EKind::Submenu);
    // The path {2, 5} leads through Jazz to its sixth leaf, so the submenu on the way is checked
    // as well as the leaf itself.
    EXPECT_TRUE(shown[2].checked);
    EXPECT_FALSE(shown[1].checked);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(shown[2].children[i].checked, i == 5) << i;
    }
    EXPECT_FALSE(shown[1].children[3].enabled);
    EXPECT_TRUE(shown[1].children[2].enabled);
}

TEST_F(PimPopupMenuTrackTest, DismissingGivesMinusOneAndKeepsThePath) {
    CPimPopupMenuPath path{1, 4};
    // Neither an answer nor a choice is set on the fake menu, which stands for the user closing
    // it.
    EXPECT_EQ(popup.Track(items, path, std::nullopt, false), -1);
    EXPECT_EQ(path, (CPimPopupMenuPath{1, 4}));
    // A number that names no leaf is no choice either.
    menu.choice = 1000 + 13;
    EXPECT_EQ(popup.Track(items, path, std::nullopt, false), -1);
    EXPECT_EQ(path, (CPimPopupMenuPath{1, 4}));
}

TEST_F(PimPopupMenuTrackTest, ALeafAfterASeparatorIsReportedAsItsOwnNumber) {
    // An empty text (an empty string-table entry) makes a separator; every
    // leaf after it must still come back as itself.
    CPimPopupMenuItems list;
    for (const char* text : {"Kick", "", "Snare", "Hat"}) {
        list.Append(text);
    }
    // This item has a child but no text, so it is shown as a separator without children. Its child
    // still takes a leaf number.
    CPimPopupMenuItem& hidden = list.Append("");
    hidden.GetChildren().Append("under a separator");
    list.Append("Clap");

    menu.answer = [](const std::vector<MenuEntry>& shown) {
        EXPECT_EQ(shown[1].kind, MenuEntry::EKind::Separator);
        EXPECT_EQ(shown[4].kind, MenuEntry::EKind::Separator);
        EXPECT_TRUE(shown[4].children.empty());
        return shown[3].command;
    };
    // TrackIndex takes the current leaf by number and returns the chosen one the same way. The
    // separator counts as leaf 1, so Snare is 2 and Hat is 3.
    EXPECT_EQ(popup.TrackIndex(list, 2, std::nullopt, false), 3);
    EXPECT_TRUE(menu.shown.back()[2].checked) << "leaf 2 is Snare";

    CPimPopupMenuPath path;
    menu.answer = [](const std::vector<MenuEntry>& shown) { return shown[5].command; };
    // Clap is leaf 5, because the child under the separator is leaf 4 although the menu never
    // shows it.
    EXPECT_EQ(popup.Track(list, path, std::nullopt, false), 5);
    EXPECT_EQ(path, (CPimPopupMenuPath{5}));
}

TEST_F(PimPopupMenuTrackTest, TheMenuOpensNearThePointerOrAtTheGivenPoint) {
    cursor.position = {300, 200};
    CPimPopupMenuPath path;
    // Without a point the menu opens 10 to the right of and below the pointer, so (300, 200) gives
    // (310, 210). When the last argument is true the point is counted from the pointer, so (-5,
    // 40) gives (295, 240); when it is false, (7, 8) is used as it stands.
    popup.Track(items, path, std::nullopt, false);
    popup.Track(items, path, CPimPoint{-5, 40}, true);
    popup.Track(items, path, CPimPoint{7, 8}, false);
    EXPECT_EQ(menu.points, (std::vector<Platform::Point>{{310, 210}, {295, 240}, {7, 8}}));
}

TEST(PimLeafIndexToPathTest, CountsEveryLeafDepthFirst) {
    CPimPopupMenuItems items;
    items.Append("a");
    CPimPopupMenuItem& sub = items.Append("sub");
    sub.GetChildren().Append("b");
    sub.GetChildren().Append("");
    items.Append("c");
    struct Case {
        std::int32_t leaf;
        bool found;
        CPimPopupMenuPath path;
    };
    // There are four leaves: a is 0, b is 1, the empty text is 2 and c is 3. The item sub has no
    // number of its own, as it only holds leaves. Leaves 4 and -1 do not exist.
    for (const Case& c : {Case{0, true, {0}}, Case{1, true, {1, 0}}, Case{2, true, {1, 1}}, Case{3, true, {2}},
                          Case{4, false, {9}}, Case{-1, false, {9}}}) {
        // A failed lookup must leave this starting value in place.
        CPimPopupMenuPath path{9};
        EXPECT_EQ(PimLeafIndexToPath(items, c.leaf, path), c.found) << c.leaf;
        EXPECT_EQ(path, c.path) << c.leaf;
    }
}

}  // namespace
