#include "Editor/shell/controls/EditorKeys.h"
#include "Editor/shell/controls/Buttons.h"
#include "Editor/shell/controls/DrumPads.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/PreviewSnapshots.h"
#include "Editor/domain/song/Tone.h"
#include "audio/Previewers.h"
#include "audio/tests/PreviewFixture.h"
#include "audio/tests/SynthFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AudioTest::VoiceNames;

// Virtual-key codes as the window system hands them over.
enum : std::int32_t { kTab = 9, kReturn = 13, kEscape = 27, kSpace = 32, kLeft = 37, kRight = 39 };

// Recording text writers, and drawers that draw.
class CDrawingResourceFactory final : public IPimResourceFactory {
public:
    std::unique_ptr<CPimTextWriter> CreateTextWriter() override {
        return std::make_unique<ShellTest::CRecordingTextWriter>();
    }
    std::unique_ptr<CPimGraphDrawer> CreateGraphDrawer() override { return std::make_unique<CGraphDrawer>(); }
};

// A main panel with two buttons, a stand-in for the pattern grid and one for the
// arrangement editor, a knob beside the grid's stop, three pads in cells of their own, and the keys;
// a modal dialog with an OK button below "buttons" and a focus frame, as the choosers have.
class EditorKeysTest : public ShellTest::CShellFixture {
protected:
    EditorKeysTest() {
        sounds.AddRamp("kick", 400);
        tones.resize(1);
        tones[0].waveName = "kick";
        ShellTest::AddPadNotes(kit, tones, {{36, 0}, {38, 0}, {42, 0}});
        preview.SetDrumKit(MakeDrumKitSnapshot(kit));
        CAudioAccess::GetInstance().Install(nullptr, &generator, &preview, &pattern, &arrange);
    }
    ~EditorKeysTest() override {
        pattern.Stop();
        arrange.Stop();
        NoAudio();
    }
    void SetUp() override {
        factory.Add("noteDrumPad", &PimNewControl<CNoteDrumPad>);
        factory.Add("editorKeys", &PimNewControl<CEditorKeys>);
        factory.Add("focusFrame", &PimNewControl<CFocusFrame>);
        factory.Add("rectButton", &PimNewControl<CRectButton>);
        PimGetFramework().GetResourceManager().SetResourceFactory(std::make_unique<CDrawingResourceFactory>());
        ShellTest::WriteSolidBitmap(folder, "pad", 30, 30, 4);
        ASSERT_TRUE(Build(FixtureScript(R"(
<bitmap><name>pad</name><stateCount>4</stateCount></bitmap>
<panelType><type>padCell</type><name>$padName</name><position>$at</position><size>40,40</size>
  <control><type>noteDrumPad</type><name>pad</name><position>5,5</position><bitmapRef>pad</bitmapRef>
    <valueRef>wq.v.pick</valueRef><pressValue>$note</pressValue></control>
</panelType>
<panelType><type>okButtons</type><name>buttons</name><position>10,10</position><size>60,40</size>
  <control><type>rectButton</type><name>ok</name><position>0,0</position><bitmapRef>pad</bitmapRef>
    <valueRef>wq.v.answer</valueRef><releaseValue>1</releaseValue><action>1</action></control>
</panelType>
<panelType><type>p</type><name>main</name><size>300,200</size>
  <panel><type>padCell</type><padName>kick</padName><at>0,100</at><note>36</note></panel>
  <panel><type>padCell</type><padName>snare</padName><at>50,100</at><note>38</note></panel>
  <panel><type>padCell</type><padName>hat</padName><at>100,100</at><note>42</note></panel>
  <control><type>rectButton</type><name>apply</name><position>10,10</position><bitmapRef>pad</bitmapRef>
    <valueRef>wq.v.level</valueRef><releaseValue>7</releaseValue><action>1</action></control>
  <control><type>test</type><name>grid</name><position>60,10</position><size>40,30</size></control>
  <control><type>test</type><name>steps</name><position>110,10</position><size>40,30</size></control>
  <control><type>test</type><name>knob</name><position>160,10</position><size>30,30</size></control>
  <control><type>rectButton</type><name>later</name><position>200,10</position><bitmapRef>pad</bitmapRef>
    <valueRef>wq.v.pan</valueRef><releaseValue>3</releaseValue><action>1</action></control>
  <control><type>editorKeys</type><name>keys</name>
    <focusOrder>apply, grid, missing, steps, pads, later</focusOrder>
    <padOrder>kick.pad, snare.pad, hat.pad</padOrder><reachedBy>knob=grid</reachedBy>
    <confirmControl>buttons.ok</confirmControl><arrangeEditor>steps</arrangeEditor></control>
</panelType>
<panel><type>p</type></panel>
<panelType><type>d</type><name>dialog</name><size>120,80</size><windowPosition>300,200</windowPosition>
  <openCondition>wq.v.showDialog</openCondition><closeValueRef>wq.v.showDialog</closeValueRef><modal>1</modal>
  <panel><type>okButtons</type></panel>
  <control><type>focusFrame</type><name>frame</name></control>
</panelType>
<panel><type>d</type></panel>)"))) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
    }

    void Key(std::int32_t code, unsigned flags = 0, const char* window = "main") {
        Client(window).OnFrameKey(CPimKeyInfo::kDown, code, flags);
        Client(window).OnFrameKey(CPimKeyInfo::kUp, code, flags);
    }
    // The full name of the view that has the focus, "" for none.
    std::string Focused() {
        const CPimView* focus = Views().GetFocusView();
        return focus ? focus->GetFullName() : "";
    }
    std::uint32_t PixelAt(CPimPoint point) { return ShellTest::PaintedPixel(Client("main"), point); }

    AudioTest::CSounds sounds;
    CSynthesizeGenerator generator{AudioTest::OutputFormat(2), 16, sounds.cache};
    PreviewTest::CFakeOutput output;
    CPreview preview{&output};
    CPatternPreviewer pattern{preview};
    CArrangePreviewer arrange{preview};
    CTones tones;
    CDrumKit kit;
};

TEST_F(EditorKeysTest, TabAndShiftTabGoRoundTheOrderAndEnterThePadsAtTheCurrentOne) {
    Set("wq.v.pick", 38);
    struct Step {
        unsigned flags;
        const char* focused;
    };
    // "missing" names nothing and is passed over; the pads are one stop.
    const Step steps[] = {
        {0, "main.apply"},        {0, "main.grid"},          {0, "main.steps"},
        {0, "main.snare.pad"},    {0, "main.later"},         {0, "main.apply"},
        {kPimShiftFlag, "main.later"}, {kPimShiftFlag, "main.snare.pad"}, {kPimShiftFlag, "main.steps"},
    };
    for (const Step& step : steps) {
        Key(kTab, step.flags);
        EXPECT_EQ(Focused(), step.focused) << (step.flags ? "Shift+Tab" : "Tab");
    }
    // Once the keys were elsewhere (a chooser's window), Tab goes on from where the focus was.
    Views().KillFocus();
    Key(kTab);
    EXPECT_EQ(Focused(), "main.snare.pad");
    // A closed control is no stop.
    Set("wq.v.pick", 42);
    Panel("main.hat")->SetOpenWithChildren(false);
    Key(kTab);
    Key(kTab, kPimShiftFlag);
    EXPECT_EQ(Focused(), "main.kick.pad") << "the current pad is closed: the first open one";
}

// A control that took the focus by a click beside a stop of the same value (a knob beside its
// field) goes on with Tab from that stop, not from the order's start.
TEST_F(EditorKeysTest, TabFromAControlBesideAStopGoesOnFromThatStop) {
    Find<CPimControl>("main.knob")->SetFocus(true);
    Key(kTab);
    EXPECT_EQ(Focused(), "main.steps");
    Find<CPimControl>("main.knob")->SetFocus(true);
    Key(kTab, kPimShiftFlag);
    EXPECT_EQ(Focused(), "main.apply");
    // Once a chooser had the keys, from the stop too.
    Find<CPimControl>("main.knob")->SetFocus(true);
    Client("main").OnFrameTimer();
    Views().KillFocus();
    Key(kTab);
    EXPECT_EQ(Focused(), "main.steps");
}

// A chooser's control with the focus is framed as the main window's are.
TEST_F(EditorKeysTest, AModalPanelsFocusedControlIsFramed) {
    Set("wq.v.showDialog", 1);
    ASSERT_TRUE(Root("dialog")->IsOpen());
    const CPimPoint besideOk{8, 20};  // left of the OK button at (10, 10) of the dialog
    const std::uint32_t plain = ShellTest::PaintedPixel(Client("dialog"), besideOk);
    Find<CPimControl>("dialog.buttons.ok")->SetFocus(true);
    Client("dialog").OnFrameTimer();
    EXPECT_NE(ShellTest::PaintedPixel(Client("dialog"), besideOk), plain);
    Views().KillFocus();
    Client("dialog").OnFrameTimer();
    EXPECT_EQ(ShellTest::PaintedPixel(Client("dialog"), besideOk), plain);
}

TEST_F(EditorKeysTest, TheFocusedControlIsFramedAndTheFrameFollowsTheFocus) {
    const CPimPoint besideApply{8, 20};  // a pixel left of the button, inside the frame
    const CPimPoint besideGrid{58, 20};
    const std::uint32_t plainApply = PixelAt(besideApply);
    const std::uint32_t plainGrid = PixelAt(besideGrid);
    Key(kTab);
    ASSERT_EQ(Focused(), "main.apply");
    const std::uint32_t frame = PixelAt(besideApply);
    EXPECT_NE(frame, plainApply);
    EXPECT_EQ(PixelAt(besideGrid), plainGrid);
    const std::size_t before = Frame("main")->invalidated.size();
    Key(kTab);
    EXPECT_GT(Frame("main")->invalidated.size(), before) << "the old and the new frame are repainted";
    EXPECT_EQ(PixelAt(besideApply), plainApply);
    EXPECT_EQ(PixelAt(besideGrid), frame);
    // A click elsewhere that takes the focus moves the frame at the next timer tick.
    Views().KillFocus();
    Client("main").OnFrameTimer();
    EXPECT_EQ(PixelAt(besideGrid), plainGrid);
}

TEST_F(EditorKeysTest, ReturnWorksTheFocusedButtonAndKeepsTheFocusThere) {
    Key(kTab);
    Key(kReturn);
    EXPECT_EQ(Value("wq.v.level").GetInteger(), 7);
    EXPECT_EQ(Focused(), "main.apply");
    // A control that takes Return itself keeps it.
    Key(kTab);
    auto* grid = Find<CTestControl>("main.grid");
    grid->keys.clear();
    Key(kReturn);
    ASSERT_FALSE(grid->keys.empty());
    EXPECT_EQ(grid->keys[0].code, kPimKeyEnter);
    EXPECT_TRUE(grid->mice.empty()) << "no click into it";
}

TEST_F(EditorKeysTest, ArrowsChooseThePadBesideWithoutSoundAndReturnPlaysIt) {
    Set("wq.v.pick", 36);
    for (int i = 0; i < 4; ++i)
        Key(kTab);
    ASSERT_EQ(Focused(), "main.kick.pad");
    Key(kLeft);
    EXPECT_EQ(Focused(), "main.kick.pad") << "the first pad stays";
    Key(kRight);
    EXPECT_EQ(Focused(), "main.snare.pad");
    EXPECT_EQ(Value("wq.v.pick").GetInteger(), 38);
    Key(kRight);
    Key(kRight);
    EXPECT_EQ(Focused(), "main.hat.pad") << "the last pad stays";
    EXPECT_EQ(Value("wq.v.pick").GetInteger(), 42);
    EXPECT_TRUE(VoiceNames(generator).empty());
    Key(kReturn);
    EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"pad42"}));
    EXPECT_EQ(Focused(), "main.hat.pad");
}

TEST_F(EditorKeysTest, SpaceStartsAndStopsThePreviewOfTheFocusedEditor) {
    struct Case {
        const char* focused;  // "" for none
        bool arrangement;
    };
    for (const Case c : {Case{"", false}, Case{"main.grid", false}, Case{"main.steps", true},
                         Case{"main.snare.pad", false}}) {
        SCOPED_TRACE(c.focused);
        Views().KillFocus();
        if (*c.focused) {
            Find<CPimControl>(c.focused)->SetFocus(true);
        }
        APreviewer& heard = c.arrangement ? static_cast<APreviewer&>(arrange) : pattern;
        APreviewer& other = c.arrangement ? static_cast<APreviewer&>(pattern) : arrange;
        Key(kSpace);
        EXPECT_TRUE(heard.IsRunning());
        EXPECT_FALSE(other.IsRunning());
        Key(kSpace);
        EXPECT_FALSE(heard.IsRunning());
        EXPECT_FALSE(other.IsRunning());
    }
    // With Ctrl or Shift, Space is not the preview's.
    Key(kSpace, kPimControlFlag);
    EXPECT_FALSE(pattern.IsRunning());
}

TEST_F(EditorKeysTest, InAModalPanelReturnIsItsOkAndEscapeItsCancel) {
    Set("wq.v.showDialog", 1);
    ASSERT_TRUE(Root("dialog")->IsOpen());
    Key(kTab, 0, "dialog");
    Key(kSpace, 0, "dialog");
    EXPECT_FALSE(pattern.IsRunning()) << "the main window's keys wait";
    Key(kReturn, 0, "dialog");
    EXPECT_EQ(Value("wq.v.answer").GetInteger(), 1);
    Set("wq.v.answer", 0);
    Key(kEscape, 0, "dialog");
    EXPECT_EQ(Value("wq.v.answer").GetInteger(), 0) << "Escape is no OK";
    EXPECT_EQ(Value("wq.v.showDialog").GetInteger(), 0);
    EXPECT_FALSE(Root("dialog")->IsOpen());
    // Closed, the keys are the main window's again.
    Key(kSpace);
    EXPECT_TRUE(pattern.IsRunning());
}

}  // namespace
