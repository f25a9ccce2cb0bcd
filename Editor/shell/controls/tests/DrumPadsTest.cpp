#include "Editor/shell/controls/DrumPads.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "Editor/domain/AudioAccess.h"
#include "Editor/domain/PreviewSnapshots.h"
#include "Editor/domain/Tone.h"
#include "audio/tests/SynthFixture.h"
#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

namespace {

using ShellTest::CodedPixel;

using AudioTest::VoiceNames;

// A kit of note 36 ("pad36", tone "kick" that the synthesizer has) and note 38
// ("pad38", a tone without wave); the preview holds a snapshot of it.
class DrumPadsTest : public ShellTest::CShellFixture {
protected:
    DrumPadsTest() {
        sounds.AddRamp("kick", 400);
        tones.resize(2);
        tones[0].waveName = "kick";
        kit.presetTones = &tones;
        for (const auto& [number, tone] : {std::pair{36, 0}, std::pair{38, 1}}) {
            CDrumKit::CNote note;
            note.note = number;
            note.toneGroup = 0;
            note.tone = static_cast<std::uint8_t>(tone);
            note.name = "pad" + std::to_string(number);
            kit.notes.push_back(note);
        }
        for (auto& note : kit.notes)
            note.kit = &kit;
        preview.SetDrumKit(MakeDrumKitSnapshot(kit));
        CAudioAccess::GetInstance().Install(nullptr, &generator, &preview, nullptr, nullptr);
    }
    ~DrumPadsTest() override { NoAudio(); }
    void SetUp() override {
        factory.Add("noteDrumPad", &PimNewControl<CNoteDrumPad>);
        ShellTest::WriteSolidBitmap(folder, "pad", 30, 30, 4);
        ASSERT_TRUE(Build(FixtureScript(R"(
<bitmap><name>pad</name><stateCount>4</stateCount></bitmap>
<panelType><type>p</type><name>main</name><size>300,200</size>
  <control><type>noteDrumPad</type><name>a</name><position>0,0</position><bitmapRef>pad</bitmapRef>
    <valueRef>wq.v.pick</valueRef></control>
  <control><type>noteDrumPad</type><name>b</name><position>50,0</position><bitmapRef>pad</bitmapRef>
    <valueRef>wq.v.level</valueRef><pressValue>37</pressValue></control>
</panelType>
<panel><type>p</type></panel>)"))) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        padA = Find<CNoteDrumPad>("main.a");
        padB = Find<CNoteDrumPad>("main.b");
        ASSERT_TRUE(padA && padB);
    }
    void Press(CPimPoint point) {
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {point.x, point.y}, 0);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {point.x, point.y}, 0);
    }
    std::uint32_t PixelAt(CPimPoint point) {
        Platform::CPaintSurface surface(300, 200);
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 300, 200}});
        surface.Finish();
        return surface.GetPixel(point.x, point.y);
    }

    AudioTest::CSounds sounds;
    CSynthesizeGenerator generator{AudioTest::OutputFormat(2), 16, sounds.cache};
    CPreview preview;
    CTones tones;
    CDrumKit kit;
    CNoteDrumPad* padA = nullptr;
    CNoteDrumPad* padB = nullptr;
};

TEST_F(DrumPadsTest, APadSoundsItsNoteOfThePreviewsKit) {
    Set("wq.v.pick", 36);
    ASSERT_TRUE(padA->HasNote());
    Press({15, 15});
    EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"pad36"}));
    EXPECT_EQ(PixelAt({15, 15}), CodedPixel(0, 0, 0));
}

// The pad keeps the kit its note came from: replacing the preview's kit (the
// preview then lets the old one go) leaves the pad's copy and its owner whole.
TEST_F(DrumPadsTest, APadStillSoundsAfterThePreviewsKitWasReplaced) {
    Set("wq.v.pick", 36);
    CDrumKit empty;
    preview.SetDrumKit(MakeDrumKitSnapshot(empty));
    Press({15, 15});
    EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"pad36"}));
    // A refresh that finds no record in the new kit keeps the copy but plays nothing.
    padA->Refresh();
    EXPECT_FALSE(padA->HasNote());
    EXPECT_EQ(padA->GetNote().note, 36);
}

TEST_F(DrumPadsTest, ANoteWithoutSoundPlaysNothingAndLooksDisabled) {
    Set("wq.v.pick", 38);
    Press({15, 15});
    EXPECT_TRUE(VoiceNames(generator).empty());
    EXPECT_EQ(PixelAt({15, 15}), CodedPixel(0, 0, 2));
}

TEST_F(DrumPadsTest, APadWhoseNoteTheKitLacksStillWritesItsPressValue) {
    EXPECT_EQ(padB->GetNoteNumber(), 37);
    Press({65, 15});
    EXPECT_TRUE(VoiceNames(generator).empty());
    EXPECT_EQ(Value("wq.v.level").GetInteger(), 37);
}

// A four-state bitmap has no current look: the pad keeps its plain one.
TEST_F(DrumPadsTest, WithoutTheCurrentStatesThePadKeepsItsPlainLook) {
    Set("wq.v.level", 37);
    EXPECT_TRUE(padB->IsCurrentNote());
    EXPECT_EQ(PixelAt({65, 15}), CodedPixel(0, 0, 2));
}

// Pads of notes 36 and 38 over the current note value, with an eight-state
// bitmap: the pad of the current note shows states 4 to 7.
class DrumPadsCurrentTest : public DrumPadsTest {
protected:
    void SetUp() override {
        factory.Add("noteDrumPad", &PimNewControl<CNoteDrumPad>);
        ShellTest::WriteSolidBitmap(folder, "pad8", 30, 30, 8);
        ASSERT_TRUE(Build(FixtureScript(R"(
<bitmap><name>pad8</name><stateCount>8</stateCount></bitmap>
<panelType><type>p</type><name>main</name><size>300,200</size>
  <control><type>noteDrumPad</type><name>kick</name><position>0,0</position><bitmapRef>pad8</bitmapRef>
    <valueRef>wq.v.pick</valueRef><pressValue>36</pressValue></control>
  <control><type>noteDrumPad</type><name>snare</name><position>50,0</position><bitmapRef>pad8</bitmapRef>
    <valueRef>wq.v.pick</valueRef><pressValue>38</pressValue></control>
</panelType>
<panel><type>p</type></panel>)"))) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
    }
};

TEST_F(DrumPadsCurrentTest, ThePadOfTheCurrentNoteShowsItsCurrentLook) {
    struct Case {
        CPimPoint press;
        std::int32_t kickState, snareState;
    };
    // The kick sounds (0, current 4); the snare's tone has no wave (2, current 6).
    const Case cases[] = {{{15, 15}, 4, 2}, {{65, 15}, 0, 6}, {{15, 15}, 4, 2}};
    for (const Case& c : cases) {
        Press(c.press);
        EXPECT_EQ(PixelAt({15, 15}), CodedPixel(0, 0, c.kickState)) << c.press.x;
        EXPECT_EQ(PixelAt({65, 15}), CodedPixel(0, 0, c.snareState)) << c.press.x;
    }
}

}  // namespace
