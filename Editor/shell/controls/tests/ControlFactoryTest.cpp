/*
 * Checks the factory that turns a script's type names into the editor's controls, first by direct
 * calls and then through whole panel builds. Constructing a CControlFactory makes it the one that
 * CPimControlFactory::GetInstance() returns, which is why the fixtures need only hold one as a
 * member. Good scripts must give controls of the right class and size, while faulty ones must fail
 * the build and leave their reason in Errors(). Bitmap files are written to the test folder before
 * the script that names them is built.
 */
#include "Editor/shell/controls/ControlFactory.h"
#include "Editor/shell/controls/Combos.h"
#include "Editor/shell/controls/DragSymbol.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The whole list is compared, order included, so adding, removing or moving a type in the table
// fails here until this list follows.
TEST(ControlFactoryTest, KnowsTheEditorsNamesInTableOrder) {
    const std::vector<std::string> expected = {
        "patternMatrixEdit", "arrangeEdit", "connectButton", "nameEdit", "noteDrumPad", "tempoKnob", "zoomBar", "zoomButton", "decimalEdit", "combo",
        "selectBankPattern", "selectBankArrange", "selectBankDrumKit", "selectPresetPattern",
        "selectPresetArrange", "selectSongPattern", "selectSongArrange", "selectDrumKit", "selectKitListener",
        "timeSigCombo", "writeButton", "commandButton", "playButton", "playControl", "panControl", "levelControl",
        "chokeControl",
        "currentToneListener", "modifiedListener", "numberStatic", "velocityEdit", "rectButton", "circleButton",
        "currentKitTone", "dragSymbol", "songNameList", "patternNameList", "arrangeNameList", "drumKitNameList",
        "selectToneCopyList", "silkText", "voiceMonitor", "editorKeys", "focusFrame"};
    std::vector<std::string> names;
    for (const auto& type : CControlFactory::GetEditorTypes()) {
        names.push_back(type.name);
    }
    EXPECT_EQ(names, expected);
}

// Each built type answers its own name; names differing only in case, and the
// names of the abstract and intermediate classes, create nothing.
TEST(ControlFactoryTest, CreatesByExactNameOnly) {
    CControlFactory factory;
    // The constructor alone has put this factory in place; no separate call installs it.
    EXPECT_EQ(&CPimControlFactory::GetInstance(), &factory);
    for (const auto& type : CControlFactory::GetEditorTypes()) {
        const auto control = factory.Create(type.name);
        ASSERT_NE(control, nullptr) << type.name;
        // Ties the table's name to the class behind it: an entry that made the wrong class would
        // answer with another name.
        EXPECT_EQ(control->GetTypeName(), type.name);
    }
    // Create returns an owning pointer, and the temporary lives to the end of this statement, long
    // enough for the cast to look at the control.
    EXPECT_NE(dynamic_cast<CDragSymbol*>(factory.Create("dragSymbol").get()), nullptr);
    // "combo" is also a framework name: the editor's combo wins.
    EXPECT_NE(dynamic_cast<CComboControl*>(factory.Create("combo").get()), nullptr);
    // Matching is exact to the last character: the trailing blank in "dragSymbol " is enough to
    // miss, and an empty name gives null as well.
    for (const char* name : {"DragSymbol", "dragsymbol", "dragSymbol ", "selectBank", "button", "drumPad", ""}) {
        EXPECT_EQ(factory.Create(name), nullptr) << name;
    }
}

// The base class is constructed before the member, so the editor's factory registers last and
// replaces the fixture's own. Panels built in these tests therefore get the real editor controls.
class ControlFactoryPanelTest : public ShellTest::CShellFixture {
protected:
    // After the fixture's own factory: this one is asked.
    CControlFactory editorFactory;
};

// Apart from <colour> the control is written like the dragSymbol that builds in the next test, so
// the extra tag alone is to blame for the failure.
TEST_F(ControlFactoryPanelTest, AnAttributeNoClassReadsFailsThePanel) {
    ShellTest::WriteCodedBitmap(folder, "sym", 12, 10, 3, true);
    const std::string script = FixtureScript(R"(
<bitmap><name>sym</name><stateCount>3</stateCount><direction>1</direction></bitmap>
<panelType><type>p</type><name>main</name><size>200,100</size>
  <control><type>dragSymbol</type><name>d</name><position>10,10</position><bitmapRef>sym</bitmapRef>
    <colour>red</colour></control>
</panelType>
<panel><type>p</type></panel>)");
    EXPECT_FALSE(Build(script));
    // Two separate checks, one for the reason and one for the tag's name, so the wording between
    // them is left open.
    EXPECT_NE(Errors().find("unknown tags"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("colour"), std::string::npos) << Errors();
}

TEST_F(ControlFactoryPanelTest, BuildsEditorControlsFromTheScript) {
    // One state is 12 x 10 and there are three of them. The script gives dragSymbol no size, so
    // from position 10,10 its rectangle must end at 10 + 12 = 22 and 10 + 10 = 20.
    ShellTest::WriteCodedBitmap(folder, "sym", 12, 10, 3, true);
    ASSERT_TRUE(Build(FixtureScript(R"(
<bitmap><name>sym</name><stateCount>3</stateCount><direction>1</direction></bitmap>
<textWriter><name>label</name></textWriter>
<panelType><type>p</type><name>main</name><size>200,100</size>
  <control><type>dragSymbol</type><name>d</name><position>10,10</position><bitmapRef>sym</bitmapRef></control>
  <control><type>silkText</type><name>t</name><position>50,10</position><size>40,12</size>
    <text>TEMPO</text><textWriterRef>label</textWriterRef></control>
</panelType>
<panel><type>p</type></panel>)"))) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    auto* symbol = Find<CDragSymbol>("main.d");
    // Find yields null for a control that is missing or of another class, so this guards the use
    // below.
    ASSERT_NE(symbol, nullptr);
    // Sized to one state of its bitmap.
    EXPECT_EQ(symbol->GetRect(), (CPimRect{10, 10, 22, 20}));
}

}  // namespace

namespace {

// One row of the table: the script text that is put into the control, and the text that Errors()
// must then contain. The control text leaves out name and position, since the test adds them.
struct CMalformed {
    const char* control;  // the control element's inside
    const char* error;    // a line the build writes
};

// Malformed attributes of the editor's controls, each through the real factory.
class MalformedControlTest : public ShellTest::CShellFixture, public ::testing::WithParamInterface<CMalformed> {
protected:
    // Constructed after the fixture's own factory and so used in its place; the error lines then
    // come from the real control classes.
    CControlFactory editorFactory;
};

// The row's text is spliced in after the name "c" and the position, so messages name the control
// as c, or as main.c where the full path is given. The bitmap "b" and the text writer "w" are
// declared for every row, and rows that need a missing one use "nosuch".
TEST_P(MalformedControlTest, FailsThePanelWithItsReason) {
    // One state is 20 wide and 10 high, and the omitSize row with 21,10 is built on that: it is
    // one pixel too wide.
    ShellTest::WriteSolidBitmap(folder, "b", 20, 10, 4);
    EXPECT_FALSE(Build(FixtureScript(std::string(R"(
<bitmap><name>b</name><stateCount>4</stateCount></bitmap>
<textWriter><name>w</name></textWriter>
<panelType><type>p</type><name>main</name><size>200,100</size>
  <control><name>c</name><position>10,10</position>)") + GetParam().control + R"(</control>
</panelType>
<panel><type>p</type></panel>)")));
    // A search for a part, so other lines may stand around it.
    EXPECT_NE(Errors().find(GetParam().error), std::string::npos) << Errors();
}

// Each row is meant to fail for one reason, so it supplies whatever else its type needs: the
// arrangeEdit rows with a bad reference give both embankments, and only the last arrangeEdit row
// leaves one out. Most messages have the form reason, control name, offending text, and the line
// break at the end makes sure that nothing follows. "5," and "1,+" are pairs whose second number
// cannot be read. The last two rows name types that cannot be created, selectBank and a name that
// differs from arrangeEdit only in its first letter.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedControlTest,
    ::testing::Values(
        CMalformed{"<type>dragSymbol</type>", "There is no bitmap reference for dragSymbol. : c\n"},
        CMalformed{"<type>dragSymbol</type><bitmapRef>nosuch</bitmapRef>",
                   "bitmapRef is invalid for dragSymbol. : c : nosuch\n"},
        CMalformed{"<type>circleButton</type><bitmapRef>b</bitmapRef><halfMode>x</halfMode>",
                   "halfMode is invalid for circleButton. : c : x\n"},
        CMalformed{"<type>rectButton</type><bitmapRef>b</bitmapRef><omitSize>5,</omitSize>",
                   "omitSize is invalid for rectButton. : c : 5,\n"},
        CMalformed{"<type>rectButton</type><bitmapRef>b</bitmapRef><omitSize>21,10</omitSize>",
                   "less than 'omitSize'. : rectButton : main.c\n"},
        CMalformed{"<type>playButton</type><bitmapRef>b</bitmapRef><releaseValue>1,+</releaseValue>",
                   "releaseValue is invalid for playButton. : c : 1,+\n"},
        CMalformed{"<type>numberStatic</type><textWriterRef>w</textWriterRef><valueRef>wq.v.level</valueRef>"
                   "<isEditValueRef>wq.v.nothing</isEditValueRef>",
                   "isEditValueRef is invalid for numberStatic. : c : wq.v.nothing\n"},
        CMalformed{"<type>silkText</type><textWriterRef>nosuch</textWriterRef>",
                   "textWriterRef is invalid for silkText. : c : nosuch\n"},
        CMalformed{"<type>noteDrumPad</type><bitmapRef>b</bitmapRef><pressValue>wq.v.none</pressValue>",
                   "pressValue is invalid for noteDrumPad. : c : wq.v.none\n"},
        CMalformed{"<type>arrangeEdit</type><embankmentLeft>50</embankmentLeft><embankmentRight>50</embankmentRight>"
                   "<cellWidthValueRef>wq.v.nothing</cellWidthValueRef>",
                   "cellWidthValueRef is invalid for arrangeEdit. : c : wq.v.nothing\n"},
        CMalformed{"<type>arrangeEdit</type><embankmentLeft>50</embankmentLeft><embankmentRight>50</embankmentRight>"
                   "<itemPictureRef>nosuch</itemPictureRef>",
                   "itemPictureRef is invalid for arrangeEdit. : c : nosuch\n"},
        CMalformed{"<type>arrangeEdit</type><embankmentLeft>50</embankmentLeft>",
                   "The width of a 'embankmentLeft' or 'embankmentRight' is inadequate! for arrangeEdit. : c \n"},
        CMalformed{"<type>selectBank</type>", "Unable to create child control"},
        CMalformed{"<type>ArrangeEdit</type>", "Unable to create child control"}));

}  // namespace
