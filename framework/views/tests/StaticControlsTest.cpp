// Static text, static text picture, label and picture: texts as the recording text
// painter saw them, pictures as generated bitmap states.

#include "ControlsFixture.h"

#include "framework/values/PimTable.h"
#include "framework/views/PimStaticControls.h"

#include <string>
#include <vector>

namespace {

class StaticControlsTest : public CControlsFixture {
protected:
    // Reports the build errors here and returns false, so a test wraps the call in ASSERT_TRUE and
    // stops before it looks up a control that was never created. Where the build is meant to fail,
    // BuildControls has to be called directly, since this helper would record a test failure.
    bool Open(const std::string& control, const std::string& definitions = "") {
        if (!BuildControls(definitions, control)) {
            ADD_FAILURE() << Errors();
            return false;
        }
        return true;
    }
};

// Runs each source of the text through the same control: a number plus offsetValue (12 + 1 gives
// "13 ms"), an entry of a string table, and a text value. The unit is appended to whichever source
// was used.
TEST_F(StaticControlsTest, StaticTextShowsNumberTableEntryOrTextWithTheUnit) {
    struct CCase {
        const char* value;
        const char* attributes;
        std::int32_t index;
        const char* shown;
    };
    // Index 9 lies past the end of the table "four", so its last entry "w3" stands in. In the
    // stepped case 2 - 5 would be -3; the expected 35 means the offset is added to the value's own
    // number at index 2, which is 40, and not to the index. The title keeps its trailing blanks in
    // front of the unit.
    const CCase cases[] = {
        {"c.v.twenty", "<offsetValue>1</offsetValue><unit> ms</unit>", 12, "13 ms"},
        {"c.v.ten", "<stringTableRef>four</stringTableRef><unit>!</unit>", 9, "w3!"},
        {"c.v.ten", "<stringTableRef>four</stringTableRef>", 1, "w1"},
        {"c.v.stepped", "<offsetValue>-5</offsetValue>", 2, "35"},
        {"c.v.title", "<unit>.</unit>", 0, "AB  ."},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Open(std::string("<control><type>staticText</type><name>t</name><position>10,10</position>"
                                     "<size>60,12</size><textWriterRef>tw</textWriterRef><valueRef>") +
                         c.value + "</valueRef>" + c.attributes + "</control>"));
        // The title holds text, so it has no index to choose and is shown as it stands.
        if (std::string(c.value) != "c.v.title") {
            SetIndex(c.value, c.index);
        }
        EXPECT_EQ(DrawnTexts(), std::vector<std::string>{c.shown});
        EXPECT_EQ(Find<CPimStaticTextControl>("c.t")->GetText(), c.shown);
        // Drawn in the control's rectangle.
        ASSERT_EQ(text.drawn.size(), 1u);
        // The clip is given as edges, not as a size: 10 + 60 = 70 and 10 + 12 = 22.
        EXPECT_EQ(text.drawn[0].drawing.clip, (Platform::Rect{10, 10, 70, 22}));
        Reset();
    }
}

// An index past the end normally falls back to the last entry, but an empty table has no last
// entry either. The entry part must then be empty, leaving the unit alone.
TEST_F(StaticControlsTest, AnEmptiedStringTableShowsNoEntry) {
    ASSERT_TRUE(Open("<control><type>staticText</type><name>t</name><size>60,12</size><textWriterRef>tw</textWriterRef>"
                     "<valueRef>c.v.ten</valueRef><stringTableRef>four</stringTableRef><unit>u</unit></control>"));
    // Emptied only after the build, so the control already refers to the table and has to cope
    // with its entries disappearing. The table itself stays registered.
    CPimResourceManager::GetInstance()->GetStringTables().Find("four")->Clear();
    SetIndex("c.v.ten", 2);
    EXPECT_EQ(DrawnTexts(), std::vector<std::string>{"u"});
}

TEST_F(StaticControlsTest, StaticTextPictureShowsTextBelowTheTopIndicesAndStatesForThem) {
    // Value of 10 indices, bitmap of 3 states 6 x 4; the control is 40 x 10 at (10, 10):
    // a state is drawn at x 44 .. 50, y 13 .. 17.
    ASSERT_TRUE(Open("<control><type>staticTextPicture</type><name>t</name><position>10,10</position><size>40,10</size>"
                     "<textWriterRef>tw</textWriterRef><bitmapRef>tp</bitmapRef><valueRef>c.v.ten</valueRef>"
                     "<unit>x</unit></control>",
                     Bitmap("tp", 6, 4, {"a", "b", "c"})));
    // One build serves all ten indices, so this pointer stays good through the loop, and the
    // control must switch from text to picture while it lives.
    auto* control = Find<CPimStaticTextPictureControl>("c.t");
    for (std::int32_t index = 0; index < 10; ++index) {
        SCOPED_TRACE(index);
        SetIndex("c.v.ten", index);
        const std::vector<std::string> texts = DrawnTexts();
        // The states take the top indices: 10 indices less 3 states leaves 0 to 6 for text, and 7,
        // 8 and 9 show states 0, 1 and 2. State -1 means that no picture is shown.
        if (index < 7) {
            EXPECT_EQ(texts, std::vector<std::string>{std::to_string(index) + "x"});
            EXPECT_EQ(control->GetPictureState(), -1);
            continue;
        }
        EXPECT_TRUE(texts.empty());
        // Index 7 gives 'a', 8 gives 'b' and 9 gives 'c', the letters the three states are filled
        // with.
        const char letter = static_cast<char>('a' + index - 7);
        // The expected picture is relative to the control's corner. The state sits flush right, at
        // 50 - 6 = 44, hence column 34, and is centred in height, at 10 + (10 - 4) / 2 = 13, hence
        // rows 3 to 6.
        std::vector<std::string> expected(10, std::string(40, '.'));
        for (int y = 3; y < 7; ++y) {
            expected[static_cast<std::size_t>(y)].replace(34, 6, std::string(6, letter));
        }
        EXPECT_EQ(Picture({10, 10, 50, 20}), expected);
    }
}

// With 2 states the pictures begin at index 8, so index 6 is still text. It is past the end of the
// table and falls back to "w3". Unlike plain static text, this control adds its unit to numbers
// but not to table entries.
TEST_F(StaticControlsTest, StaticTextPictureTableEntriesGoWithoutTheUnit) {
    ASSERT_TRUE(Open("<control><type>staticTextPicture</type><name>t</name><size>40,10</size>"
                     "<textWriterRef>tw</textWriterRef><bitmapRef>tp</bitmapRef><valueRef>c.v.ten</valueRef>"
                     "<stringTableRef>four</stringTableRef><unit>x</unit></control>",
                     Bitmap("tp", 6, 4, {"a", "b"})));
    SetIndex("c.v.ten", 6);
    EXPECT_EQ(DrawnTexts(), std::vector<std::string>{"w3"});
}

TEST_F(StaticControlsTest, PictureShowsTheStateOfItsIndexPlusTheOffset) {
    struct CCase {
        const char* offset;
        std::int32_t index;
        char shown;
    };
    // The sum of index and offset is held within the 5 states: 0 - 1 gives the first, 3 - 1 the
    // third, while 4 + 2 and 9 + 0 both end at the last.
    const CCase cases[] = {{"-1", 0, 'a'}, {"-1", 3, 'c'}, {"0", 4, 'e'}, {"2", 4, 'e'}, {"0", 9, 'e'}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.offset) + " at " + std::to_string(c.index));
        ASSERT_TRUE(Open(std::string("<control><type>picture</type><name>p</name><position>10,10</position>"
                                     "<bitmapRef>pic</bitmapRef><valueRef>c.v.ten</valueRef><offsetIndex>") +
                             c.offset + "</offsetIndex></control>",
                         Bitmap("pic", 5, 3, {"a", "b", "c", "d", "e"}, false)));
        // The script gives no size, so the control takes that of one bitmap state, 5 x 3.
        EXPECT_EQ(Find<CPimPictureControl>("c.p")->GetRect(), (CPimRect{10, 10, 15, 13}));
        SetIndex("c.v.ten", c.index);
        // The area looked at is one pixel wider than the control on each side, so a state drawn
        // too large or out of place would show in the border of dots.
        const std::vector<std::string> expected{".......", "." + std::string(5, c.shown) + ".",
                                                "." + std::string(5, c.shown) + ".",
                                                "." + std::string(5, c.shown) + ".", "......."};
        EXPECT_EQ(Picture({9, 9, 16, 14}), expected);
        Reset();
    }
}

// A label without text still makes a draw call, with an empty string, so two texts are seen and
// not one. Changing the first label afterwards must leave the second alone.
TEST_F(StaticControlsTest, LabelDrawsItsTextEmptyWithoutOne) {
    ASSERT_TRUE(Open("<control><type>label</type><name>l</name><size>30,10</size><textWriterRef>tw</textWriterRef>"
                     "</control><control><type>label</type><name>m</name><position>0,20</position><size>30,10</size>"
                     "<textWriterRef>tw</textWriterRef><label>Tempo</label></control>"));
    EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"", "Tempo"}));
    Find<CPimLabelControl>("c.l")->SetText("Set");
    EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"Set", "Tempo"}));
}

TEST_F(StaticControlsTest, MissingOrUnknownReferencesFailWithTheirLine) {
    struct CCase {
        const char* control;
        const char* error;
    };
    // Some entries lack more than one thing, such as the first, which has no value either. The
    // expected line is the one that must be reported whatever else is wrong.
    const CCase cases[] = {
        {"<type>staticText</type><name>t</name><textWriterRef>none</textWriterRef>", "Unable to find text writer none.\n"},
        {"<type>staticText</type><name>t</name><textWriterRef>tw</textWriterRef><offsetValue>z</offsetValue>",
         "StaticText t offsetValue is invalid. : z\n"},
        {"<type>staticText</type><name>t</name><textWriterRef>tw</textWriterRef><stringTableRef>no</stringTableRef>",
         "Unable to find string table no.\n"},
        {"<type>staticText</type><name>t</name><textWriterRef>tw</textWriterRef>", "There is no value reference.\n"},
        {"<type>staticText</type><name>t</name><valueRef>c.v.ten</valueRef>", "There is no text writer reference.\n"},
        {"<type>staticTextPicture</type><name>t</name><valueRef>c.v.ten</valueRef><textWriterRef>tw</textWriterRef>",
         "There is no bitmap reference for static text picture. : c.t\n"},
        {"<type>staticTextPicture</type><name>t</name><bitmapRef>x</bitmapRef>",
         "Unable to find bitmap for static text picture. : t : x.\n"},
        {"<type>label</type><name>l</name>", "There is no text writer reference for label control. : c.l\n"},
        {"<type>label</type><name>l</name><textWriterRef>q</textWriterRef>", "Unable to find text writer for label. : l : q.\n"},
        {"<type>picture</type><name>p</name><bitmapRef>pic</bitmapRef>", "There is no value reference for picture control p.\n"},
        {"<type>picture</type><name>p</name><valueRef>c.v.ten</valueRef>", "There is no bitmap reference for picture control p.\n"},
        {"<type>picture</type><name>p</name><bitmapRef>pic</bitmapRef><offsetIndex>.</offsetIndex>",
         "Offset index is invalid for picture. : p : .\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.error);
        // The bitmap "pic" is defined for each case, so a picture that refers to it fails for its
        // other fault and not for a missing bitmap.
        EXPECT_FALSE(BuildControls(Bitmap("pic", 5, 3, {"a"}), std::string("<control>") + c.control + "</control>"));
        EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        Reset();
    }
}

// The bitmap is defined but has no image to load. That must not fail the build: the reference
// resolves, and the control is merely blank.
TEST_F(StaticControlsTest, APictureWhoseFileIsMissingIsCreatedAndDrawsNothing) {
    ASSERT_TRUE(Open("<control><type>picture</type><name>p</name><position>10,10</position><bitmapRef>gone</bitmapRef>"
                     "<valueRef>c.v.ten</valueRef></control>",
                     "<bitmap><name>gone</name><stateCount>2</stateCount></bitmap>"));
    // The area takes in the control's position at (10, 10), so anything drawn there would break
    // the rows of dots.
    const std::vector<std::string> picture = Picture({0, 0, 30, 30});
    EXPECT_EQ(picture, std::vector<std::string>(30, std::string(30, '.')));
}

}  // namespace
