/*
 * Checks the conversions between shown percentages and stored pan and level bytes, then the
 * controls that carry values between the panel and the model. Each panel test builds a small
 * script, opens its main panel, which already causes a first refresh, and then sets values as a
 * user or a selection would. The results are read from the values, the working drum kit, the
 * previewers and the model's events. The model, the audio access and the kit selection flag are
 * global, so the fixture's destructor has to put them back for the next test.
 */
#include "Editor/shell/controls/NumberStatic.h"
#include "Editor/shell/controls/SilkText.h"
#include "Editor/shell/controls/ValueListeners.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/tests/ValueScript.h"
#include "audio/Previewers.h"
#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The ends are exact and the middle lies far below one half. The three points fit (10^(v/100) - 1)
// / 9: for 50 that is (3.1623 - 1) / 9, about 0.24025.
TEST(LevelAndPanTest, VolumeGivesAnExponentialMasterLevel) {
    EXPECT_DOUBLE_EQ(MasterLevelFromVolume(0), 0.0);
    EXPECT_DOUBLE_EQ(MasterLevelFromVolume(100), 1.0);
    EXPECT_NEAR(MasterLevelFromVolume(50), 0.2403, 0.00005);
}

TEST(LevelAndPanTest, PanPercentAndMidiRoundHalvesUp) {
    // 50 % is 63.5 of 127 and goes up to 64; 25 % is 31.75 and gives 32; 99 % is 125.73 and gives
    // 126.
    const std::pair<int, int> toMidi[] = {{0, 0}, {50, 64}, {100, 127}, {1, 1}, {25, 32}, {99, 126}};
    for (const auto& [percent, midi] : toMidi) {
        EXPECT_EQ(PanPercentToMidi(percent), midi) << percent << " %";
    }
    const std::pair<int, int> toPercent[] = {{0, 0}, {64, 50}, {127, 100}, {1, 1}, {32, 25}, {126, 99}};
    for (const auto& [midi, percent] : toPercent) {
        EXPECT_EQ(PanMidiToPercent(midi), percent) << midi;
    }
    // Every percentage survives the way there and back.
    for (int percent = 0; percent <= 100; ++percent) {
        // One percent is 1.27 steps, so rounding to a step moves the value by at most 0.5 / 1.27,
        // about 0.39 %, too little to reach another percentage.
        EXPECT_EQ(PanMidiToPercent(PanPercentToMidi(percent)), percent);
    }
}

// A level and its percent agree both ways: every percent gives the attenuation byte
// nearest to it and shows again as that percent, and every byte shows as its nearest
// percent, halves up.
TEST(LevelAndPanTest, LevelPercentAndTheStoredByteAgreeBothWays) {
    struct Case {
        int percent;
        int attenuation;
    };
    // 50 % is 127.5 steps of 255: halves up, 128 steps, attenuation 127.
    for (const Case c : {Case{100, 0}, Case{0, 255}, Case{50, 127}, Case{1, 252}, Case{99, 3}, Case{93, 18}}) {
        // 1 % is 2.55 steps, rounded to 3, so the attenuation is 255 - 3 = 252. 93 % is 237.15
        // steps, rounded to 237, which gives 18.
        EXPECT_EQ(KitLevelAttenuation(LevelOfPercent(c.percent)), c.attenuation) << c.percent << " %";
        EXPECT_EQ(LevelToPercent(KitLevelOfAttenuation(c.attenuation)), c.percent) << c.attenuation;
    }
    for (int percent = 0; percent <= 100; ++percent) {
        EXPECT_EQ(LevelToPercent(LevelOfPercent(percent)), percent);
    }
    for (int attenuation = 0; attenuation <= 255; ++attenuation) {
        // There are 256 bytes for 101 percentages, so several bytes share one. Attenuation 1 is
        // 254 of 255, or 99.6 %, and shows as 100 just as attenuation 0 does.
        const double exact = (255 - attenuation) * 100.0 / 255.0;
        EXPECT_EQ(LevelToPercent(KitLevelOfAttenuation(attenuation)), static_cast<int>(std::floor(exact + 0.5)))
            << attenuation;
    }
    // Percentages outside 0 to 100 are held to the ends of the range.
    EXPECT_EQ(LevelOfPercent(130), 1.0);
    EXPECT_EQ(LevelOfPercent(-5), 0.0);
}

// Keeps the events in the order they arrive. The model outlives the test, so the listener must
// take itself out before it is destroyed. Create it before the panel is built, or events of the
// opening refresh go unheard.
class CHeardEvents final : public IModelEventListener {
public:
    CHeardEvents() { CModel::GetInstance().AddListener(this); }
    ~CHeardEvents() override { CModel::GetInstance().RemoveListener(this); }
    bool OnModelEvent(const CModelEvent& event, int a, int b) override {
        heard.push_back({event.code, a, b});
        return true;
    }
    std::vector<std::array<int, 3>> heard;
};

// The editor's values with a panel of listeners; previews without sound.
class ValueListenersTest : public ShellTest::CShellFixture {
protected:
    ValueListenersTest() : patternPreviewer(preview), arrangePreviewer(preview) {
        CAudioAccess::GetInstance().Install(nullptr, nullptr, &preview, &patternPreviewer, &arrangePreviewer);
    }
    ~ValueListenersTest() override {
        // This body runs while the previewers still exist; they are destroyed after it. Notes or a
        // raised flag left behind would reach the next test.
        NoAudio();
        CModel::GetInstance().GetWorkingDrumKit().notes.clear();
        SuppressKitSelect = false;
    }
    // The names are the control types that the scripts use, so they have to be registered before
    // BuildPanel reads one.
    void SetUp() override {
        factory.Add("playControl", &PimNewControl<CPlayControl>);
        factory.Add("currentToneListener", &PimNewControl<CCurrentToneListener>);
        factory.Add("selectKitListener", &PimNewControl<CSelectKitListener>);
        factory.Add("silkText", &PimNewControl<CSilkText>);
        factory.Add("panControl", &PimNewControl<CPanControl>);
        factory.Add("levelControl", &PimNewControl<CLevelControl>);
        factory.Add("chokeControl", &PimNewControl<CChokeControl>);
        factory.Add("numberStatic", &PimNewControl<CNumberStatic>);
    }
    // Puts the controls into a main panel of 200 by 100, after the editor's values and a text
    // writer called label. The result is false when the script does not build, and then no panel
    // is opened; the tests of invalid scripts rely on that.
    bool BuildPanel(const std::string& controls) {
        const bool built = Build(EditorValueScript() + R"(
<textWriter><name>label</name></textWriter>
<panelType><type>p</type><name>main</name><size>200,100</size>)" + controls + R"(
</panelType>
<panel><type>p</type></panel>)");
        // The accessor is attached between the two steps: the script's values have been read by
        // then, and the controls have not yet had their opening refresh.
        CBufferAccessor::GetInstance().AttachToFramework();
        return built && Views().OpenRootPanel("main");
    }

    // A record of the note in the working kit; the kit is returned.
    static CDrumKit& AddKitNote(int number, std::uint8_t pan) {
        // The reference is to the kit and not to the new record, so it stays good when more notes
        // are added. The edited flag is left alone, and a number already present is not looked
        // for.
        CDrumKit& kit = CModel::GetInstance().GetWorkingDrumKit();
        CDrumKit::CNote note;
        note.kit = &kit;
        note.note = number;
        note.pan = pan;
        kit.notes.push_back(note);
        return kit;
    }

    // Members are built in this order and destroyed in reverse, so the preview exists for as long
    // as the two previewers constructed with it.
    CPreview preview;
    CPatternPreviewer patternPreviewer;
    CArrangePreviewer arrangePreviewer;
};

TEST_F(ValueListenersTest, TheFirstTempoRefreshSetsThePreviewersQuietlyLaterOnesTellTheModel) {
    CHeardEvents events;
    ASSERT_TRUE(BuildPanel(R"(<control><type>playControl</type><name>play</name>
        <valueRef>wq.common.volume</valueRef></control>)")) << Errors();
    EXPECT_EQ(patternPreviewer.GetTempo(), 1200);
    EXPECT_EQ(arrangePreviewer.GetTempo(), 1200);
    // The control's valueRef names the volume, yet a change of the tempo reaches the previewers
    // through it too.
    Set("wq.common.tempo", 900);
    EXPECT_EQ(patternPreviewer.GetTempo(), 900);
    EXPECT_EQ(arrangePreviewer.GetTempo(), 900);
    Set("wq.common.volume", 50);  // the tempo did not change: nothing said
    // One event in all: neither the opening refresh with 1200 nor the change of volume added
    // another.
    EXPECT_EQ(events.heard, (std::vector<std::array<int, 3>>{{CModelEvent::kTempo, 900, -1}}));
}

TEST_F(ValueListenersTest, TheFirstRefreshAfterStartSendsNoEvent) {
    // Starting from a different tempo makes the first refresh change the previewer, from 500 to
    // 1200, so the silence below is not just for want of a change.
    patternPreviewer.SetTempo(500);
    CHeardEvents events;
    ASSERT_TRUE(BuildPanel(R"(<control><type>playControl</type><name>play</name>
        <valueRef>wq.common.volume</valueRef></control>)")) << Errors();
    EXPECT_EQ(patternPreviewer.GetTempo(), 1200);
    EXPECT_TRUE(events.heard.empty());
}

TEST_F(ValueListenersTest, TheCurrentToneShowsItsPanInPercent) {
    // 32 of 127 is 25.2 %, shown as 25.
    AddKitNote(40, 32);
    ASSERT_TRUE(BuildPanel(R"(<control><type>currentToneListener</type><name>tone</name>
        <valueRef>wq.drumKitEdit.noteNumber</valueRef></control>)")) << Errors();
    Set("wq.drumKitEdit.noteNumber", 40);
    EXPECT_EQ(Value("wq.drumKitEdit.pan").GetInteger(), 25);
    EXPECT_FALSE(KitNoteLoadingFlag());
    // A note the kit has no record of leaves the pan as it is.
    Set("wq.drumKitEdit.noteNumber", 41);
    EXPECT_EQ(Value("wq.drumKitEdit.pan").GetInteger(), 25);
}

// The tone listener shows the note's pan; choosing the note leaves the kit's pan as
// it is, also where the percent shown does not lead back to it (2 shows as 2 %, which
// is 3), and the kit unedited. A pan the user sets is stored as an edit.
TEST_F(ValueListenersTest, PanTravelsBetweenTheKitAndThePanel) {
    CDrumKit& kit = AddKitNote(40, 64);
    AddKitNote(41, 2);
    kit.modified = false;
    ASSERT_TRUE(BuildPanel(R"(<control><type>currentToneListener</type><name>tone</name>
        <valueRef>wq.drumKitEdit.noteNumber</valueRef></control>
        <control><type>panControl</type><name>pan</name><valueRef>wq.drumKitEdit.pan</valueRef></control>)"))
        << Errors();
    kit.modified = false;  // the panel's opening refresh stored the default pan
    Set("wq.drumKitEdit.noteNumber", 40);
    EXPECT_EQ(Value("wq.drumKitEdit.pan").GetInteger(), 50);
    EXPECT_EQ(kit.FindNote(40)->pan, 64);
    EXPECT_FALSE(kit.modified);
    Set("wq.drumKitEdit.noteNumber", 41);
    EXPECT_EQ(Value("wq.drumKitEdit.pan").GetInteger(), 2);
    EXPECT_EQ(kit.FindNote(41)->pan, 2);
    EXPECT_FALSE(kit.modified);
    // Back on note 40, the pan set next has to land in that note's record: 100 % is stored as 127.
    Set("wq.drumKitEdit.noteNumber", 40);
    Set("wq.drumKitEdit.pan", 100);
    EXPECT_EQ(kit.FindNote(40)->pan, 127);
    EXPECT_TRUE(kit.modified);
}

// LEVEL and CHOKE travel as PAN does: choosing a pad shows its level in percent and its
// choke flag without storing them back, also where the percent does not lead back to
// the kit's byte (an attenuation of 1 shows as 100 %), and leaves the kit unedited; a
// level or a choke flag the user sets is stored as an edit, byte-exact.
TEST_F(ValueListenersTest, LevelAndChokeTravelBetweenTheKitAndThePanel) {
    CDrumKit& kit = AddKitNote(40, 64);
    AddKitNote(41, 64);
    kit.FindNote(40)->level = KitLevelOfAttenuation(1);
    // Attenuation 18 leaves 237 of 255, or 92.9 %, which shows as 93.
    kit.FindNote(41)->level = KitLevelOfAttenuation(18);
    kit.FindNote(41)->choke = true;
    ASSERT_TRUE(BuildPanel(R"(<control><type>currentToneListener</type><name>tone</name>
        <valueRef>wq.drumKitEdit.noteNumber</valueRef></control>
        <control><type>levelControl</type><name>level</name><valueRef>wq.drumKitEdit.level</valueRef></control>
        <control><type>chokeControl</type><name>choke</name><valueRef>wq.drumKitEdit.choke</valueRef></control>)"))
        << Errors();
    // Cleared after the panel has opened, so that only what follows can mark the kit as edited.
    kit.modified = false;
    // Going to note 41 first makes the step to note 40 change both shown values, 93 to 100 and 1
    // to 0. A control that stored what it is shown would then alter the kit.
    Set("wq.drumKitEdit.noteNumber", 41);
    EXPECT_EQ(Value("wq.drumKitEdit.level").GetInteger(), 93);
    EXPECT_EQ(Value("wq.drumKitEdit.choke").GetInteger(), 1);
    Set("wq.drumKitEdit.noteNumber", 40);
    EXPECT_EQ(Value("wq.drumKitEdit.level").GetInteger(), 100);
    EXPECT_EQ(Value("wq.drumKitEdit.choke").GetInteger(), 0);
    // The 100 % shown, if stored back, would turn the attenuation of 1 into 0.
    EXPECT_EQ(KitLevelAttenuation(kit.FindNote(40)->level), 1) << "looking at a pad keeps its level";
    EXPECT_FALSE(kit.modified);

    Set("wq.drumKitEdit.level", 50);
    EXPECT_EQ(KitLevelAttenuation(kit.FindNote(40)->level), 127);
    // Compared exactly: the kit holds the level that byte 127 stands for, not an unrounded half.
    EXPECT_EQ(kit.FindNote(40)->level, KitLevelOfAttenuation(127)) << "a level the file stores as it plays";
    EXPECT_TRUE(kit.modified);
    // Cleared again so that the choke flag has to mark the kit by itself.
    kit.modified = false;
    Set("wq.drumKitEdit.choke", 1);
    EXPECT_TRUE(kit.FindNote(40)->choke);
    EXPECT_TRUE(kit.modified);
    EXPECT_TRUE(kit.FindNote(41)->choke) << "the other pad is left alone";
    EXPECT_EQ(KitLevelAttenuation(kit.FindNote(41)->level), 18);
}

TEST_F(ValueListenersTest, TheKitListenerSelectsUnlessKitSelectionIsSuppressed) {
    // The script gives this control no valueRef; it follows the current kit number all the same.
    ASSERT_TRUE(BuildPanel(R"(<control><type>selectKitListener</type><name>kits</name></control>)")) << Errors();
    auto* listener = Find<CSelectKitListener>("main.kits");
    ASSERT_NE(listener, nullptr);
    // Opening the panel already selected the kit the values name.
    EXPECT_EQ(listener->GetLastNumber(), 0);
    SuppressKitSelect = true;
    Set("wq.drumKitEdit.currentNumber", 3);
    EXPECT_EQ(listener->GetLastNumber(), 0);
    SuppressKitSelect = false;
    // The value already holds 3 from the suppressed change, so a different number is needed for
    // the listener to have a change to act on.
    Set("wq.drumKitEdit.currentNumber", 2);
    EXPECT_EQ(listener->GetLastBank(), 0);
    EXPECT_EQ(listener->GetLastNumber(), 2);
}

TEST_F(ValueListenersTest, TheNumberReadsDashesWhileItsEntityIsEdited) {
    ASSERT_TRUE(BuildPanel(R"(<control><type>numberStatic</type><name>n</name><size>40,12</size>
        <textWriterRef>label</textWriterRef><offsetValue>1</offsetValue>
        <valueRef>wq.patternEdit.currentNumber</valueRef><isEditValueRef>wq.patternEdit.isEdit</isEditValueRef>
        </control>)")) << Errors();
    auto* number = Find<CNumberStatic>("main.n");
    // The offsetValue of 1 is added for display only, so 56 reads as 57.
    Set("wq.patternEdit.currentNumber", 56);
    EXPECT_EQ(number->GetText(), "57");
    Set("wq.patternEdit.isEdit", 1);
    EXPECT_EQ(number->GetText(), "---");
    Set("wq.patternEdit.isEdit", 0);
    EXPECT_EQ(number->GetText(), "57");
}

TEST_F(ValueListenersTest, TheNumberNeedsItsEditValue) {
    EXPECT_FALSE(BuildPanel(R"(<control><type>numberStatic</type><name>n</name><size>40,12</size>
        <textWriterRef>label</textWriterRef><valueRef>wq.patternEdit.currentNumber</valueRef></control>)"));
    // The tag is absent, so the message ends with an empty reference after the control's name. It
    // is searched for because the error text may hold more than this message.
    EXPECT_NE(Errors().find("isEditValueRef is invalid for numberStatic. : n : \n"), std::string::npos) << Errors();
}

TEST_F(ValueListenersTest, SilkTextDrawsItsTextWithItsWriter) {
    // The second text names no writer. That is accepted when the script is read, but the control
    // then writes nothing, so one text is expected below and not two.
    ASSERT_TRUE(BuildPanel(R"(<control><type>silkText</type><name>t</name><position>50,10</position>
        <size>40,12</size><text>TEMPO</text><textWriterRef>label</textWriterRef></control>
        <control><type>silkText</type><name>bare</name><position>0,0</position><size>10,10</size>
        <text>NONE</text></control>)")) << Errors();
    Platform::CPaintSurface surface(200, 100);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 200, 100}});
    ASSERT_EQ(ShellTest::WrittenTexts().size(), 1u);
    EXPECT_EQ(ShellTest::WrittenTexts()[0].text, "TEMPO");
    // Position 50,10 and size 40,12 give the right and bottom edges 90 and 22.
    EXPECT_EQ(ShellTest::WrittenTexts()[0].rect, (CPimRect{50, 10, 90, 22}));
}

TEST_F(ValueListenersTest, SilkTextWithAnUnknownWriterFailsToRead) {
    // A writer that is named but not defined stops the build, unlike one that is left out.
    EXPECT_FALSE(BuildPanel(R"(<control><type>silkText</type><name>t</name><size>40,12</size>
        <text>TEMPO</text><textWriterRef>nosuch</textWriterRef></control>)"));
    EXPECT_NE(Errors().find("textWriterRef is invalid for silkText. : t : nosuch"), std::string::npos)
        << Errors();
}

}  // namespace
