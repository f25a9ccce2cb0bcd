// Combo, edit, edit double and display driven through their panel, with the
// scripted popup menu and popup edit.

#include "ControlsFixture.h"

#include "foundation/gt/Text.h"
#include "framework/values/PimTable.h"
#include "framework/views/PimPopControl.h"

#include "platform/fakes/FakePopupEdit.h"
#include "platform/fakes/FakePopupMenu.h"

#include <clocale>
#include <string>
#include <vector>

namespace {

// Values of the pop controls below "pv", and their tables.
std::string PopDefinitions() {
    // Grows to n0,n1,...,n99; the comma goes in front of each name but the first, so no empty
    // entry appears at either end. The hundred names match the hundred value's range 0,99, one
    // name for each index.
    std::string hundred;
    for (int i = 0; i < 100; ++i) {
        hundred += (i ? "," : "") + std::string("n") + std::to_string(i);
    }
    // The tests address these values as pv.v followed by the name, and several sizes are chosen on
    // purpose. n32 has 32 indices and n33 has 33, the two sides of the limit for a flat menu. In a
    // division table an entry with a plus opens a label and a number says how many string table
    // entries go under it: div counts 3 + 2 = 5, as many as kits has, while divShort counts only 3
    // and must be refused.
    return R"(
<stringTable><name>hundred</name><table>)" + hundred + R"(</table></stringTable>
<stringTable><name>kits</name><table>k0, k1, k2, s3, s4</table></stringTable>
<stringTable><name>div</name><table>+Drums, +Kicks, 3, +Snares, 2</table></stringTable>
<stringTable><name>divAgain</name><table>+Drums, 2, +Snares, 2, +Drums, 1</table></stringTable>
<stringTable><name>divShort</name><table>+Drums, 3</table></stringTable>
<stringTable><name>sounds</name><table>Bass, Kick, Snare</table></stringTable>
<stringTable><name>levels</name><table>0, 10, 20</table></stringTable>
<stringTable><name>pics</name><table>Full, Mute</table></stringTable>
<structType><type>pvLeaf</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>hundred</name><range>0,99</range><default>0</default></value>
  <value><type>int1x7</type><name>n32</name><range>0,31</range><default>0</default></value>
  <value><type>int1x7</type><name>n33</name><range>0,32</range><default>0</default></value>
  <value><type>int1x7</type><name>kit</name><range>0,4</range><default>0</default></value>
  <value><type>int2x7</type><name>big</name><range>0,1023</range><default>0</default></value>
  <value><type>int2x7</type><name>dbl</name><range>0,2000</range><default>0</default></value>
  <value><type>int1x7</type><name>disp</name><range>0,9</range><default>0</default></value>
  <value><type>string</type><name>name</name><size>00 04</size><range>32,90</range><default>AB</default></value>
</structType>
<structType><type>pvRoot</type><name>$name</name><address>$address</address>
  <struct><type>pvLeaf</type><name>v</name><address>00 00</address></struct>
</structType>
<struct><type>pvRoot</type><name>pv</name><address>40 00 00 00</address></struct>
)";
}

// The menu as text: submenus as "label>[...]", commands by text, "*" marking
// the checked entry.
std::string MenuText(const std::vector<Platform::MenuEntry>& entries) {
    // Each level of the menu builds its own string, so the comma test starts afresh inside every
    // submenu. Entries of any other kind than Submenu add just their text.
    std::string text;
    for (const Platform::MenuEntry& entry : entries) {
        if (!text.empty()) {
            text += ",";
        }
        // The star comes before the bracket, so a checked submenu with a checked entry reads
        // Snares*>[s3*,s4].
        text += entry.text + (entry.checked ? "*" : "");
        if (entry.kind == Platform::MenuEntry::EKind::Submenu) {
            text += ">[" + MenuText(entry.children) + "]";
        }
    }
    return text;
}

// The command of the entry with the text, depth first; -1 when absent.
std::int32_t CommandOf(const std::vector<Platform::MenuEntry>& entries, const std::string& text) {
    for (const Platform::MenuEntry& entry : entries) {
        // A submenu's own label never matches, only the commands inside it. With the same text in
        // two places the first one met wins.
        if (entry.kind == Platform::MenuEntry::EKind::Command && entry.text == text) {
            return entry.command;
        }
        // A result of -1 from a submenu means not found there, so the search goes on with the next
        // sibling. This relies on command numbers being 0 or more.
        if (const std::int32_t found = CommandOf(entry.children, text); found >= 0) {
            return found;
        }
    }
    return -1;
}

// Fixture for one pop control and the two popups it can open. Open builds a panel c holding the
// control p and a watching test control. Choose and Type then script a fake popup and press the
// mouse on p, so a choice or a typed text takes the same way through the control as a user's. A
// test that opens a second control calls Reset in between.
class PopControlsTest : public CControlsFixture {
protected:
    // One control "p" at (10, 10), 40 x 10, of the type with the attributes.
    template <typename Control>
    Control* Open(const std::string& type, const std::string& attributes, const std::string& size = "40,10") {
        // The root lets go of its popup menu with the managers.
        PimGetFramework().SetPopupMenu(new CPopupMenu);
        // p covers x 10 to 50 and y 10 to 20, the base of the coordinates in the tests. Both
        // bitmaps have two states drawn in letters: btn is a when up and b when pressed, pic is c
        // and d. The watch control sits far from p and is bound to pv.v.hundred, so it can count
        // the commits of that value.
        if (!BuildControls(PopDefinitions() + Bitmap("btn", 6, 4, {"a", "b"}) + Bitmap("pic", 4, 4, {"c", "d"}),
                           "<control><type>" + type + "</type><name>p</name><position>10,10</position><size>" + size +
                               "</size><textWriterRef>tw</textWriterRef>" + attributes + "</control>"
                               "<control><type>test</type><name>watch</name><position>150,100</position>"
                               "<size>5,5</size><valueRef>pv.v.hundred</valueRef></control>")) {
            // ASSERT macros work only in functions returning void, so the failure is recorded here
            // and null returned. Callers must check for null before they use the control.
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        return Find<Control>("c.p");
    }
    // Pops the control with a press at the point and answers the menu with the
    // entry of that text (dismissed when empty); returns the menu shown.
    std::string Choose(CPimPoint at, const std::string& entry) {
        // The script has to be in place before the press, because the menu is shown and answered
        // while Press is still running.
        menu.answer = [&](const std::vector<Platform::MenuEntry>& entries) {
            return entry.empty() ? -1 : CommandOf(entries, entry);
        };
        // Menus pile up in menu.shown over a whole test. Comparing the count before and after
        // tells whether this press opened one; otherwise back() would pass off an older menu as
        // the answer.
        const std::size_t shown = menu.shown.size();
        Press(at);
        Release(at);
        return menu.shown.size() > shown ? MenuText(menu.shown.back()) : std::string("(none)");
    }
    // Pops an edit and types the text.
    void Type(const std::string& typed) {
        // The point lies 2 px inside the control's top left corner. That hits an edit with or
        // without a bitmap, since its button sits at the left.
        edit.typed = typed;
        Press({12, 12});
        Release({12, 12});
    }
    std::int32_t Index(const std::string& name) { return Value(name).GetIndex(); }
    std::string Text(CPimPopControl* control) { return control->GetText(); }

    // Each scope is built from the fake declared just before it. Members are destroyed in reverse
    // order, so a scope is gone before its fake; keep this order when adding another pair.
    Platform::CFakePopupMenu menu;
    Platform::CPopupMenuScope menuScope{menu};
    Platform::CFakePopupEdit edit;
    Platform::CPopupEditScope editScope{edit};
};

// Checks the default layout in panel coordinates, one freshly built control per row.
TEST_F(PopControlsTest, ButtonAndTextTakeTheirPlacesWhenNotGiven) {
    // The button width comes from btn, 6 px. A combo's button therefore starts at 50 - 6 = 44, and
    // an edit's text at 10 + 6 = 16. Without a bitmap the width counts as 0: the combo's button
    // falls on the right edge, 50, and the text fills the control. The given position 2,3 with
    // size 20,5 becomes 10 + 2 = 12 and 10 + 3 = 13, up to 32 and 18.
    struct Case {
        const char* type;
        const char* attributes;
        CPimPoint button;
        CPimRect text;
    } const cases[] = {
        // a combo's button sits at the right edge, its text left of it
        {"combo", "<bitmapRef>btn</bitmapRef><valueRef>pv.v.kit</valueRef>", {44, 10}, {10, 10, 44, 20}},
        {"combo", "<valueRef>pv.v.kit</valueRef>", {50, 10}, {10, 10, 50, 20}},
        // an edit's at the left, its text right of it
        {"edit", "<bitmapRef>btn</bitmapRef><valueRef>wq.v.level</valueRef>", {10, 10}, {16, 10, 50, 20}},
        {"display", "<valueRef>pv.v.disp</valueRef>", {10, 10}, {10, 10, 50, 20}},
        // given positions and sizes stay, relative to the control
        {"edit", "<valueRef>wq.v.level</valueRef><textPosition>2,3</textPosition><textSize>20,5</textSize>",
         {10, 10}, {12, 13, 32, 18}},
        // a size that does not fully read keeps what did
        {"combo", "<valueRef>pv.v.kit</valueRef><textPosition>4</textPosition><textSize>20,x</textSize>", {50, 10},
         {10, 10, 50, 20}},
    };
    for (const Case& c : cases) {
        auto* control = Open<CPimPopControl>(c.type, c.attributes);
        ASSERT_NE(control, nullptr) << c.type << " " << c.attributes;
        EXPECT_EQ(control->GetButtonPosition(), c.button) << c.type << " " << c.attributes;
        EXPECT_EQ(control->GetTextArea(), c.text) << c.type << " " << c.attributes;
        // Every row builds a control of the same name, so the panel of the last one must go first.
        Reset();
    }
}

TEST_F(PopControlsTest, SetRectKeepsTextAndButtonAttached) {
    auto* combo = Open<CPimPopComboControl>("combo", "<bitmapRef>btn</bitmapRef><valueRef>pv.v.kit</valueRef>");
    ASSERT_NE(combo, nullptr);
    // The text's right edge grows with the control, 44 + 30 = 74, and its bottom goes from 20 to
    // 45. The button only shifts by the move of the corner, from (44, 10) to (54, 30), so after
    // widening it no longer touches the right edge.
    combo->SetRect({20, 30, 80, 45});  // moved by (10, 20), 20 wider and 5 higher
    EXPECT_EQ(combo->GetTextArea(), (CPimRect{20, 30, 74, 45})) << "right and bottom follow the control's";
    EXPECT_EQ(combo->GetButtonPosition(), (CPimPoint{54, 30})) << "the button follows the top-left";
}

// Each script breaks one rule, and the message must match byte for byte, odd punctuation and the
// final line break included.
TEST_F(PopControlsTest, BadScriptsFailWithTheirLine) {
    // Several rows sit on a limit. The control is 40 wide, so a display's button at 40 starts just
    // outside it, and an edit's button at 39 pushes the text to 39 + 6 = 45. The last row pairs
    // the two states of btn with the five entries of kits.
    struct Case {
        const char* type;
        std::string attributes;
        const char* message;
    } const cases[] = {
        {"combo", "<valueRef>pv.v.kit</valueRef><useWheel>3</useWheel>",
         "useWheel value must be [0,2] for pop control. : p : 3\n"},
        {"combo", "<valueRef>pv.v.kit</valueRef><useWheel>x</useWheel>", "useWheel is invalid for pop control. : p : x\n"},
        {"combo", "<valueRef>pv.v.kit</valueRef><stringTableRef>none</stringTableRef>",
         "Unable to find string table for pop control\xEF\xBC\x8E: p : none\n"},
        {"combo", "<valueRef>pv.v.kit</valueRef><textPosition>50,0</textPosition>",
         "Text position is invalid for combo control. : c.p\n"},
        {"edit", "<valueRef>wq.v.level</valueRef><bitmapRef>btn</bitmapRef><buttonPosition>39,0</buttonPosition>",
         "Text position is invalid for edit control. : c.p\n"},
        {"display", "<valueRef>pv.v.disp</valueRef><bitmapRef>btn</bitmapRef><buttonPosition>40,0</buttonPosition>",
         "Button position is invalid for display control. : c.p\n"},
        {"combo", "<valueRef>pv.v.name</valueRef>", "Referred value type must be integer for combo control. : c.p\n"},
        {"combo", "<valueRef>pv.v.kit</valueRef><divisionStringTableRef>div</divisionStringTableRef>",
         "String table must be specified when using division string table for combo control. : c.p\n"},
        {"combo",
         "<valueRef>pv.v.kit</valueRef><stringTableRef>kits</stringTableRef><divisionStringTableRef>divShort</divisionStringTableRef>",
         "Summation of element count in division string table must be same as string table element count for combo "
         "control. : c.p\n"},
        {"editDouble", "<valueRef>pv.v.dbl</valueRef><divisionValue>0</divisionValue>", "p divisionValue is invalid. : 0\n"},
        {"editDouble", "<valueRef>pv.v.name</valueRef>", "value type is not integer.\n"},
        {"display", "<pictorialStringTableRef>pics</pictorialStringTableRef>",
         "There is no value reference for display control. : c.p\n"},
        {"display", "<valueRef>pv.v.disp</valueRef><pictorialStringTableRef>pics</pictorialStringTableRef>",
         "The pictorial bitmap reference is necessary for pictorial string table on display control. : c.p\n"},
        {"display",
         "<valueRef>pv.v.disp</valueRef><pictorialBitmapRef>btn</pictorialBitmapRef><pictorialStringTableRef>kits</pictorialStringTableRef>",
         "'Pictorial bitmap state count and pictorial string table element count must be same for display control. : "
         "c.p\n"},
    };
    for (const Case& c : cases) {
        // Calls BuildControls directly, because Open would record the expected failure as a test
        // failure.
        EXPECT_FALSE(BuildControls(PopDefinitions() + Bitmap("btn", 6, 4, {"a", "b"}),
                                   std::string("<control><type>") + c.type +
                                       "</type><name>p</name><position>10,10</position><size>40,10</size>"
                                       "<textWriterRef>tw</textWriterRef>" + c.attributes + "</control>"))
            << c.message;
        // A search rather than a comparison: other errors may stand around the expected one. The
        // whole list is printed when it is missing.
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
        Reset();
    }
}

TEST_F(PopControlsTest, WithAButtonOnlyTheButtonPopsAndShowsPressedMeanwhile) {
    auto* combo = Open<CPimPopComboControl>("combo", "<bitmapRef>btn</bitmapRef><valueRef>pv.v.kit</valueRef>");
    ASSERT_NE(combo, nullptr);
    SetIndex("pv.v.kit", 4);
    // Drops what was drawn so far, so that only the text drawn for the next picture is counted.
    text.drawn.clear();
    // The picture spans x 40 to 52, hence four blank columns, the button's six from 44 to 50, and
    // two blank ones right of the control.
    EXPECT_EQ(Picture({40, 10, 52, 12}), (std::vector<std::string>{"....aaaaaa..", "....aaaaaa.."}));
    ASSERT_EQ(text.drawn.size(), 1u);
    EXPECT_EQ(text.drawn[0].text, "4");
    EXPECT_EQ(text.drawn[0].drawing.clip, (Platform::Rect{10, 10, 44, 20})) << "the text left of the button";
    EXPECT_EQ(Choose({20, 12}, "3"), "(none)") << "the text part does not pop";
    std::vector<std::string> pressed;
    // The picture has to be taken inside the answer, the only moment at which the menu is up.
    // Returning -1 dismisses the menu, so the value stays.
    menu.answer = [&](const std::vector<Platform::MenuEntry>&) {
        pressed = Picture({44, 10, 50, 11});
        return -1;
    };
    Press({46, 12});
    Release({46, 12});
    EXPECT_EQ(pressed, std::vector<std::string>{"bbbbbb"}) << "pressed while the menu is up";
    EXPECT_EQ(Picture({44, 10, 50, 11}), std::vector<std::string>{"aaaaaa"}) << "and up again after";
    // Exactly one menu position: the earlier press on the text must not have asked for a menu at
    // all. The expected y is the text's bottom 20 plus 2, and the fake gets it in screen
    // coordinates.
    ASSERT_EQ(menu.points.size(), 1u);
    const CPimPoint below = Root("c")->ClientToScreen({10, 22});
    EXPECT_EQ(menu.points[0], (Platform::Point{below.x, below.y})) << "2 px below the text area's left edge";
    EXPECT_FALSE(combo->HasFocus()) << "the focus goes with the popup";

    Reset();
    ASSERT_NE(Open<CPimPopComboControl>("combo", "<valueRef>pv.v.kit</valueRef>"), nullptr);
    // The rebuilt value starts at 0 again, hence the star there, although the first half of the
    // test had set 4.
    EXPECT_EQ(Choose({20, 12}, "3"), "0*,1,2,3,4") << "without a bitmap anywhere pops";
    EXPECT_EQ(Index("pv.v.kit"), 3);
}

// Covers when a combo's menu is cut into submenus, how evenly, and what the submenus are called.
TEST_F(PopControlsTest, LongMenusSplitIntoDivisions) {
    // Up to 32 entries stay in one flat menu. 100 entries give 4 submenus of 25, and 33 give 2,
    // where the first takes the odd one: 17 and 16. A label comes from the first entry of its
    // submenu. With a string table, divisionItemOffset 1 counts from one, so index 25 reads 26,
    // while 2 uses the entry's name, n25. The blanks before the numbers are part of the expected
    // text.
    struct Case {
        const char* attributes;
        std::size_t submenus;
        std::vector<std::string> labels;
        std::vector<std::size_t> sizes;
    } const cases[] = {
        {"<valueRef>pv.v.hundred</valueRef>", 4, {" 0...", "25...", "50...", "75..."}, {25, 25, 25, 25}},
        {"<valueRef>pv.v.hundred</valueRef><stringTableRef>hundred</stringTableRef><divisionItemOffset>1</divisionItemOffset>",
         4, {"  1...", " 26...", " 51...", " 76..."}, {25, 25, 25, 25}},
        {"<valueRef>pv.v.hundred</valueRef><stringTableRef>hundred</stringTableRef><divisionItemOffset>2</divisionItemOffset>",
         4, {"n0...", "n25...", "n50...", "n75..."}, {25, 25, 25, 25}},
        {"<valueRef>pv.v.hundred</valueRef><offsetValue>1</offsetValue>", 4, {" 1...", "26...", "51...", "76..."},
         {25, 25, 25, 25}},
        {"<valueRef>pv.v.n32</valueRef>", 0, {}, {}},
        {"<valueRef>pv.v.n33</valueRef>", 2, {" 0...", "17..."}, {17, 16}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Open<CPimPopComboControl>("combo", c.attributes), nullptr);
        // An empty choice dismisses the menu; only the entries kept in menu.shown matter here.
        Choose({20, 12}, "");
        ASSERT_FALSE(menu.shown.empty());
        const std::vector<Platform::MenuEntry>& entries = menu.shown.back();
        std::vector<std::string> labels;
        std::vector<std::size_t> sizes;
        for (const Platform::MenuEntry& entry : entries) {
            // Only top level submenus are collected, so a flat menu leaves both lists empty, as
            // its row expects. The check on 32 entries below then proves that there was a menu
            // with everything in it.
            if (entry.kind == Platform::MenuEntry::EKind::Submenu) {
                labels.push_back(entry.text);
                sizes.push_back(entry.children.size());
            }
        }
        EXPECT_EQ(labels, c.labels) << c.attributes;
        EXPECT_EQ(sizes, c.sizes) << c.attributes;
        if (c.submenus == 0) {
            EXPECT_EQ(entries.size(), 32u) << "one flat menu";
        }
        Reset();
    }
}

TEST_F(PopControlsTest, DivisionTablesNameThePathAndChooseTheirOwnIndex) {
    auto* combo = Open<CPimPopComboControl>(
        "combo", "<valueRef>pv.v.kit</valueRef><stringTableRef>kits</stringTableRef>"
                 "<divisionStringTableRef>div</divisionStringTableRef><delimiter>/</delimiter>");
    ASSERT_NE(combo, nullptr);
    // In div the labels Drums and Kicks follow each other without a number between them, so Kicks
    // nests in Drums and holds indices 0 to 2. The number 3 closes that path, and Snares starts
    // again at the top with indices 3 and 4.
    SetIndex("pv.v.kit", 1);
    EXPECT_EQ(Text(combo), "Drums/Kicks/k1");
    SetIndex("pv.v.kit", 3);
    EXPECT_EQ(Text(combo), "Snares/s3");
    // The menu is written down as it was shown, with index 3 still current, so the stars are on s3
    // and on the submenu leading to it. The choice of k2 takes effect only afterwards.
    EXPECT_EQ(Choose({20, 12}, "k2"), "Drums>[Kicks>[k0,k1,k2]],Snares*>[s3*,s4]");
    EXPECT_EQ(Index("pv.v.kit"), 2);
    EXPECT_EQ(Text(combo), "Drums/Kicks/k2");

    // Drums is named again: its later entry joins the first Drums submenu, out
    // of table order, and still writes its own index.
    Reset();
    // divAgain gives Drums the indices 0 and 1, Snares 2 and 3, and Drums again 4. So s4 stands
    // third in the menu but must write 4: an entry's place in the menu cannot serve as its index.
    combo = Open<CPimPopComboControl>("combo", "<valueRef>pv.v.kit</valueRef><stringTableRef>kits</stringTableRef>"
                                               "<divisionStringTableRef>divAgain</divisionStringTableRef>");
    ASSERT_NE(combo, nullptr);
    SetIndex("pv.v.kit", 2);
    EXPECT_EQ(Choose({20, 12}, "s4"), "Drums>[k0,k1,s4],Snares*>[k2*,s3]");
    EXPECT_EQ(Index("pv.v.kit"), 4);
    EXPECT_EQ(Text(combo), "s4") << "no delimiter: the entry alone";
    // The way back matters as well: k2 is the fourth command in menu order and has index 2.
    Choose({20, 12}, "k2");
    EXPECT_EQ(Index("pv.v.kit"), 2);
}

// Labels may begin with a marker of several bytes. Cutting off a single byte would leave a broken
// UTF-8 sequence in the text.
TEST_F(PopControlsTest, ALabelsMarkerIsOneWholeCharacter) {
    auto* combo = Open<CPimPopComboControl>(
        "combo", "<valueRef>pv.v.kit</valueRef><stringTableRef>kits</stringTableRef>"
                 "<divisionStringTableRef>div</divisionStringTableRef><delimiter>/</delimiter>");
    ASSERT_NE(combo, nullptr);
    // Tables the editor fills at run time: a full-width plus (three bytes) as the
    // marker, and an empty label.
    CPimStringTable* division = CPimResourceManager::GetInstance()->GetStringTables().Find("div");
    // The same table object is emptied and refilled after the control was built, and the control's
    // text must follow it. The new counts, 4 + 1, still add up to the five entries of kits.
    division->Clear();
    for (const char* entry : {"\xEF\xBC\x8B\xE5\xA4\xAA\xE9\xBC\x93", "4", "", "1"}) {
        division->Append(entry);
    }
    SetIndex("pv.v.kit", 2);
    EXPECT_EQ(Text(combo), "\xE5\xA4\xAA\xE9\xBC\x93/k2");
    // Index 4 falls under the empty label. The label adds no characters, but its delimiter stays,
    // which gives /s4.
    SetIndex("pv.v.kit", 4);
    EXPECT_EQ(Text(combo), "/s4") << "an empty label";
}

// Two separate rules: how useWheel turns a wheel delta into steps, and that setting a combo
// commits even without a change.
TEST_F(PopControlsTest, TheWheelStepsByItsModeAndTheComboCommitsEvenTheSameIndex) {
    // Every row starts at index 2 of 0 to 4. Without useWheel a delta of 1000 goes one up, to 3.
    // Mode 1 keeps that direction, so -2000 ends at 0. Mode 2 turns it round and the same 1000
    // leads to 1, and mode 0 ignores the wheel.
    struct Case {
        const char* wheel;
        double delta;
        std::int32_t want;
    } const cases[] = {
        {"", 1000.0, 3},
        {"<useWheel>1</useWheel>", -2000.0, 0},
        {"<useWheel>2</useWheel>", 1000.0, 1},
        {"<useWheel>0</useWheel>", 1000.0, 2},
    };
    for (const Case& c : cases) {
        auto* combo = Open<CPimPopComboControl>("combo", std::string("<valueRef>pv.v.kit</valueRef>") + c.wheel);
        ASSERT_NE(combo, nullptr);
        SetIndex("pv.v.kit", 2);
        Wheel({20, 12}, c.delta);
        EXPECT_EQ(Index("pv.v.kit"), c.want) << c.wheel;
        EXPECT_FALSE(combo->HasFocus()) << "the wheel lends the focus only while it steps";
        Reset();
    }
    // This part uses pv.v.hundred because the watch control listens to that value. It still has
    // its default 0, so SetValue(0) changes nothing, and yet one more batch must arrive.
    auto* combo = Open<CPimPopComboControl>("combo", "<valueRef>pv.v.hundred</valueRef>");
    ASSERT_NE(combo, nullptr);
    const std::size_t batches = Find("c.watch")->batchSizes.size();
    combo->SetValue(0);
    EXPECT_EQ(Find("c.watch")->batchSizes.size(), batches + 1) << "an unchanged index is committed too";
}

TEST_F(PopControlsTest, EditTurnsTypedTextIntoTheValue) {
    // offsetValue is added for display and taken off again when text is read, so the stored 0
    // shows as 1.
    auto* control = Open<CPimPopEditControl>("edit", "<valueRef>wq.v.level</valueRef><offsetValue>1</offsetValue>");
    ASSERT_NE(control, nullptr);
    Set("wq.v.level", 0);
    EXPECT_EQ(Text(control), "1");
    EXPECT_EQ(DrawnTexts(), std::vector<std::string>{"1"});
    // An edit without a typed text stands for a cancelled popup: it is recorded with its rectangle
    // and first text, but the value must not change.
    edit.typed.reset();
    Press({12, 12});
    ASSERT_EQ(edit.edits.size(), 1u);
    // The text area is the whole control, 10 to 20 in height. Moved down by 10 + 2 it starts at y
    // 22 and keeps its size of 40 x 10.
    const CPimPoint at = Root("c")->ClientToScreen({10, 22});
    EXPECT_EQ(edit.edits[0].rect, (Platform::Rect{at.x, at.y, at.x + 40, at.y + 10})) << "moved down by height + 2";
    EXPECT_EQ(edit.edits[0].text, "1");
    EXPECT_EQ(Value("wq.v.level").GetInteger(), 0) << "cancelled";
    Release({12, 12});
    // The typed number loses the offset 1 and is then held within 0 to 127. 65 gives 64, and 200
    // gives 199, cut to 127. abc reads as 0, so -1 becomes 0. The smallest 32-bit number must not
    // wrap round when 1 is taken off, and 4294967297, which is 2^32 + 1, must not shrink to 1 by
    // losing its upper bits. In the last row the blank is skipped and reading stops at x: 7 - 1 =
    // 6.
    struct Case {
        const char* typed;
        std::int32_t want;
    } const cases[] = {
        {"200", 127}, {"65", 64}, {"abc", 0}, {"-2147483648", 0}, {"99999999999", 127}, {"4294967297", 127}, {" 7x", 6},
    };
    for (const Case& c : cases) {
        // Starting from 50, which no row expects, shows that even a result of 0 was really
        // written.
        Set("wq.v.level", 50);
        Type(c.typed);
        EXPECT_EQ(Value("wq.v.level").GetInteger(), c.want) << c.typed;
    }
}

TEST_F(PopControlsTest, AnEditDrawsItsButtonLeftOfTheText) {
    auto* control = Open<CPimPopEditControl>("edit", "<valueRef>wq.v.level</valueRef><bitmapRef>btn</bitmapRef>");
    ASSERT_NE(control, nullptr);
    Set("wq.v.level", 42);
    text.drawn.clear();
    // The window begins 2 px left of the button and 1 px above it, so the blank frame proves the
    // button's place at (10, 10) and its size of 6 x 4.
    EXPECT_EQ(Picture({8, 9, 18, 15}), (std::vector<std::string>{"..........", "..aaaaaa..", "..aaaaaa..",
                                                                  "..aaaaaa..", "..aaaaaa..", ".........."}));
    ASSERT_EQ(text.drawn.size(), 1u);
    EXPECT_EQ(text.drawn[0].text, "42");
    EXPECT_EQ(text.drawn[0].drawing.clip, (Platform::Rect{16, 10, 50, 20}));
    Press({30, 12});
    EXPECT_TRUE(edit.edits.empty()) << "with a button only the button pops";
    Press({12, 12});
    EXPECT_EQ(edit.edits.size(), 1u);
}

TEST_F(PopControlsTest, StringAndTableEdits) {
    auto* control = Open<CPimPopEditControl>("edit", "<valueRef>pv.v.name</valueRef>");
    ASSERT_NE(control, nullptr);
    // The value holds 4 characters from 32 to 90. b is 98 and drops to 90, which is Z; the two
    // places left over get 32, a blank. A longer text is cut to 4 characters.
    Type("Ab");
    EXPECT_EQ(Value("pv.v.name").GetString(), "AZ  ") << "padded with the minimum, each character clamped";
    Type("ABCDEF");
    EXPECT_EQ(Value("pv.v.name").GetString(), "ABCD");
    EXPECT_EQ(Text(control), "ABCD");

    Reset();
    control = Open<CPimPopEditControl>("edit", "<valueRef>pv.v.kit</valueRef><stringTableRef>levels</stringTableRef>");
    ASSERT_NE(control, nullptr);
    // levels holds 0, 10 and 20. 15 lies between the last two, and the entry not above it wins,
    // index 1.
    Type("15");
    EXPECT_EQ(Index("pv.v.kit"), 1) << "the floor entry";
    EXPECT_EQ(Text(control), "10");
    // The editor may empty a table while the program runs.
    CPimResourceManager::GetInstance()->GetStringTables().Find("levels")->Clear();
    // 20 would have chosen index 2 in the full table, so the 1 left from before shows that nothing
    // was written.
    Type("20");
    EXPECT_EQ(Index("pv.v.kit"), 1) << "an empty table sets nothing";
    SetIndex("pv.v.kit", 3);
    EXPECT_EQ(Text(control), "");
}

TEST_F(PopControlsTest, EditDoubleShowsAndStoresTheTypedDecimal) {
    auto* control = Open<CPimEditDoubleControl>(
        "editDouble", "<valueRef>pv.v.dbl</valueRef><divisionValue>10</divisionValue><precision>1</precision>");
    ASSERT_NE(control, nullptr);
    // The text is the value over divisionValue: 125 / 10 = 12.5. Back again, 3.33 x 10 = 33.3 is
    // stored as 33.
    Set("pv.v.dbl", 125);
    EXPECT_EQ(Text(control), "12.5");
    Type("3.33");
    EXPECT_EQ(Value("pv.v.dbl").GetInteger(), 33);

    Reset();
    control = Open<CPimEditDoubleControl>("editDouble",
                                          "<valueRef>pv.v.dbl</valueRef><divisionValue>100</divisionValue>"
                                          "<precision>2</precision><offsetValue>5</offsetValue>");
    ASSERT_NE(control, nullptr);
    // The offset counts in stored units, after the multiplication: 0.34 gives 34 - 5 = 29. The
    // range 0 to 2000 catches the rest. Huge and infinite numbers end at 2000. Negative ones, text
    // and nan end at 0; nan compares false with everything, so plain range checks alone would not
    // catch it.
    struct Case {
        const char* typed;
        std::int32_t want;
    } const cases[] = {
        {"0.34", 29}, {"1.20", 115}, {"1e300", 2000}, {"inf", 2000}, {"-inf", 0}, {"nan", 0}, {"x", 0}, {"-3", 0},
    };
    for (const Case& c : cases) {
        Set("pv.v.dbl", 50);
        Type(c.typed);
        EXPECT_EQ(Value("pv.v.dbl").GetInteger(), c.want) << c.typed;
    }
    // The other way round the offset is added before dividing: (120 + 5) / 100 = 1.25.
    Set("pv.v.dbl", 120);
    EXPECT_EQ(Text(control), "1.25");
}

// Many decimals have no exact binary form. 0.29 x 100 comes out just below 29, and cutting off the
// fraction would store 28, so all hundredths from 0.00 to 19.99 are tried.
TEST_F(PopControlsTest, EveryTypedHundredthIsStoredAsTyped) {
    auto* control =
        Open<CPimEditDoubleControl>("editDouble", "<valueRef>pv.v.dbl</valueRef><divisionValue>100</divisionValue>");
    ASSERT_NE(control, nullptr);
    int wrong = 0;
    for (int i = 0; i < 2000; ++i) {
        // ApplyText skips the popup, which is not the point here. For i = 1234 the text is 12.34,
        // and all results stay below the range's end of 2000, so no limit hides an error.
        control->ApplyText(GT::Format("%d.%02d", i / 100, i % 100));
        // Misses are counted, so a rounding error shows up as one failure with its extent instead
        // of up to 2000 failures.
        wrong += Value("pv.v.dbl").GetInteger() != i;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PopControlsTest, NumbersIgnoreTheLocale) {
    // Copied into a string, because later setlocale calls may overwrite the text that the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The second locale is tried only if the first is not installed. A failed setlocale leaves the
    // locale as it was, so skipping needs no restoring.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no locale with a decimal comma";
    }
    auto* control = Open<CPimEditDoubleControl>(
        "editDouble", "<valueRef>pv.v.dbl</valueRef><divisionValue>10</divisionValue><precision>1</precision>");
    // A plain if instead of ASSERT: a fatal failure would return at once and leave the decimal
    // comma set for the tests that follow in this process. The null check comes after the locale
    // is restored.
    if (control) {
        Set("pv.v.dbl", 125);
        EXPECT_EQ(Text(control), "12.5");
        // Read by the rules of such a locale, the number would end at the point: 7 instead of 7.5,
        // and 70 stored instead of 75.
        control->ApplyText("7.5");
        EXPECT_EQ(Value("pv.v.dbl").GetInteger(), 75);
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_NE(control, nullptr);
}

TEST_F(PopControlsTest, DisplayShowsTheLastIndicesAsPictures) {
    auto* display = Open<CPimDisplayControl>("display",
                                             "<valueRef>pv.v.disp</valueRef><pictorialBitmapRef>pic</pictorialBitmapRef>"
                                             "<pictorialStringTableRef>pics</pictorialStringTableRef><unit> ms</unit>");
    ASSERT_NE(display, nullptr);
    // The value has ten indices and pics two entries, which take the last two: 10 - 2 = 8 is state
    // 0 and 9 is state 1. Below that the state is -1 and the index itself is the text.
    struct Case {
        std::int32_t index;
        std::int32_t state;
        const char* text;
    } const cases[] = {{0, -1, "0"}, {7, -1, "7"}, {8, 0, "Full"}, {9, 1, "Mute"}};
    for (const Case& c : cases) {
        SetIndex("pv.v.disp", c.index);
        EXPECT_EQ(display->GetPictorialState(), c.state) << c.index;
        EXPECT_EQ(Text(display), c.text) << c.index;
    }
    SetIndex("pv.v.disp", 7);
    EXPECT_EQ(DrawnTexts(), std::vector<std::string>{"7 ms"}) << "text and unit over the whole control";
    EXPECT_EQ(Picture({44, 11, 52, 19}), std::vector<std::string>(8, "........"));
    SetIndex("pv.v.disp", 9);
    // With a picture neither text nor unit is drawn, although GetText still answers Mute.
    EXPECT_TRUE(DrawnTexts().empty());
    // The picture's right edge on the control's (50), centred: (10 + 20) / 2 - 2.
    EXPECT_EQ(Picture({44, 12, 52, 18}), (std::vector<std::string>{"........", "..dddd..", "..dddd..", "..dddd..",
                                                                     "..dddd..", "........"}));
}

// Typed text is matched against what the display can show, and the index of the nearest entry is
// stored.
TEST_F(PopControlsTest, DisplayEditsFindTheNearestEntry) {
    // With pics alone the choices are the numbers on 0 to 7, then Full on 8 and Mute on 9.
    // offsetValue 1 makes index 4 show 5, so typing 5 stores 4. Without any table the text is read
    // as a number: zzz gives 0, and 12 is cut to 9. sounds and pics together put the sounds on 0
    // to 2 and the pictures still on 8 and 9.
    struct Case {
        const char* attributes;
        const char* typed;
        std::int32_t want;
    } const cases[] = {
        // numbers and the pictured entries without a string table
        {"<pictorialBitmapRef>pic</pictorialBitmapRef><pictorialStringTableRef>pics</pictorialStringTableRef>", "5", 5},
        {"<pictorialBitmapRef>pic</pictorialBitmapRef><pictorialStringTableRef>pics</pictorialStringTableRef>", "mut", 9},
        {"<pictorialBitmapRef>pic</pictorialBitmapRef><pictorialStringTableRef>pics</pictorialStringTableRef><offsetValue>1</offsetValue>",
         "5", 4},
        {"<pictorialBitmapRef>pic</pictorialBitmapRef><pictorialStringTableRef>pics</pictorialStringTableRef>", "1.5", 1},
        {"", "zzz", 0},
        {"", "12", 9},
        // a string table, alone and joined with the pictured entries on the last indices
        {"<stringTableRef>sounds</stringTableRef>", "kid", 1},
        {"<stringTableRef>sounds</stringTableRef>", "SNAKE", 2},
        {"<stringTableRef>sounds</stringTableRef><pictorialBitmapRef>pic</pictorialBitmapRef>"
         "<pictorialStringTableRef>pics</pictorialStringTableRef>",
         "full", 8},
        {"<stringTableRef>sounds</stringTableRef><pictorialBitmapRef>pic</pictorialBitmapRef>"
         "<pictorialStringTableRef>pics</pictorialStringTableRef>",
         "bass", 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Open<CPimDisplayControl>("display", std::string("<valueRef>pv.v.disp</valueRef>") + c.attributes),
                  nullptr)
            << c.attributes;
        // No row expects 3, so a popup that wrote nothing would show up in each of them.
        SetIndex("pv.v.disp", 3);
        Type(c.typed);
        EXPECT_EQ(Index("pv.v.disp"), c.want) << c.attributes << " typed " << c.typed;
        Reset();
    }
}

// Calls the search by itself, without a panel. The entries are compared in sorted order, but the
// result is the position in the list as given: for 8, 2, 4 the smallest entry, 2, has index 1.
TEST(NearestEntryTest, OrdersNumbersBeforeTextsAndMeasuresCharacterDistance) {
    // Numbers take the entry below even if the one above is closer: 7 chooses 4, not 8. Numbers
    // sort before texts, so in the row with zz the order is 10, Bass, Snare and the last is Snare,
    // index 0. nan must count as text, since as a number it has no place in any order. An empty
    // list gives -1, which is no index.
    struct Case {
        std::vector<std::string> entries;
        const char* typed;
        std::int32_t want;
    } const cases[] = {
        {{"Bass", "Kick", "Snare"}, "kid", 1},   // 3 steps from Kick, 21 from Snare
        {{"Bass", "Kick", "Snare"}, "KICK", 1},  // case does not count
        {{"2", "4", "8"}, "7", 1},               // a number takes the entry below
        {{"8", "2", "4"}, "1", 1},               // before all: the first in sorted order
        {{"Snare", "Bass"}, "a", 1},
        {{"Snare", "10", "Bass"}, "zz", 0},      // past every entry: the last
        {{"abc", "abe"}, "abd", 1},              // equally far: the later one
        {{"nan", "5", "x"}, "6", 1},             // a "nan" entry is a text
        {{"5", "nab", "nbz"}, "nan", 1},         // and so is a typed "nan"
        {{}, "x", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PimFindNearestEntry(c.entries, c.typed), c.want) << c.typed;
    }
}

TEST_F(PopControlsTest, EmptiedTablesShowNothingAndChooseNothing) {
    auto* combo = Open<CPimPopComboControl>("combo", "<valueRef>pv.v.kit</valueRef><stringTableRef>kits</stringTableRef>");
    ASSERT_NE(combo, nullptr);
    SetIndex("pv.v.kit", 2);
    EXPECT_EQ(Text(combo), "k2");
    CPimResourceManager::GetInstance()->GetStringTables().Find("kits")->Clear();
    // The index changes after the table was emptied, so the text cannot be left over from k2. The
    // value's own range still allows 3.
    SetIndex("pv.v.kit", 3);
    EXPECT_EQ(Text(combo), "");
    EXPECT_EQ(Choose({20, 12}, "k0"), "(none)") << "no entries, no menu";
    // The range 0 to 4 would leave room for a step up, yet without entries the wheel must not move
    // the index.
    Wheel({20, 12}, 1000.0);
    EXPECT_EQ(Index("pv.v.kit"), 3);

    Reset();
    auto* display = Open<CPimDisplayControl>("display", "<valueRef>pv.v.disp</valueRef><stringTableRef>sounds</stringTableRef>");
    ASSERT_NE(display, nullptr);
    CPimResourceManager::GetInstance()->GetStringTables().Find("sounds")->Clear();
    SetIndex("pv.v.disp", 4);
    EXPECT_EQ(Text(display), "");
    // The typed text would have matched Kick, index 1, in the full table. With no entry to be
    // nearest, the 4 must stay.
    Type("kick");
    EXPECT_EQ(Index("pv.v.disp"), 4);
}

TEST_F(PopControlsTest, ARootWithoutAPopupMenuChoosesNothing) {
    auto* combo = Open<CPimPopComboControl>("combo", "<valueRef>pv.v.kit</valueRef>");
    ASSERT_NE(combo, nullptr);
    // Open has just set a popup menu, so it is taken away only now. The fake menu remains ready to
    // answer, and (none) means that it was never asked.
    PimGetFramework().SetPopupMenu(nullptr);
    EXPECT_EQ(Choose({20, 12}, "3"), "(none)");
    EXPECT_EQ(Index("pv.v.kit"), 0);
    // The press ends in the normal way even though no menu came, and the focus must not stay with
    // the control.
    EXPECT_FALSE(combo->HasFocus());
}

}  // namespace

namespace {

// The popup runs a nested loop in which the panel may close; the control then
// finishes its press without a window.
TEST_F(PopControlsTest, APanelClosedWhileTheMenuIsUpEndsThePopCleanly) {
    auto* combo = Open<CPimPopComboControl>("combo", "<bitmapRef>btn</bitmapRef><valueRef>pv.v.kit</valueRef>");
    ASSERT_NE(combo, nullptr);
    // Closes the control's own panel from inside the answer, while the control's handling of the
    // press is still waiting for the menu's result.
    menu.answer = [&](const std::vector<Platform::MenuEntry>& entries) {
        for (std::int32_t i = 0; i < Views().GetRootPanelCount(); ++i) {
            if (Views().GetRootPanelName(i) == "c") {
                Views().CloseRootPanel(i);
            }
        }
        // The menu has entries here, so the answer is -1 and nothing is chosen.
        return entries.empty() ? 0 : -1;
    };
    Press({46, 12});
    // The panel and the control are still used after the close, so closing a panel must not
    // destroy them. Button state 0 is the button up again: the control has to undo its pressed
    // look and give up the focus without a window to help it.
    EXPECT_FALSE(Root("c")->IsOpen()) << "the panel closed under the menu";
    EXPECT_EQ(combo->GetButtonState(), 0);
    EXPECT_FALSE(combo->HasFocus());
}

}  // namespace
