#include "Editor/shell/controls/DrumPads.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"
#include "Editor/shell/controls/ValueListeners.h"

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/tests/ValueScript.h"
#include "Editor/domain/song/Tone.h"
#include "audio/tests/SynthFixture.h"
#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <tuple>

namespace {

using ShellTest::CodedPixel;

using AudioTest::VoiceNames;

// The bitmap of `states` states and a panel of the KICK (36) and SNARE (38) pads over `value`.
std::string KickAndSnarePads(const std::string& bitmap, int states, const std::string& value) {
    std::string script = "<bitmap><name>" + bitmap + "</name><stateCount>" + std::to_string(states) +
                         "</stateCount></bitmap><panelType><type>p</type><name>main</name><size>300,200</size>";
    for (const auto& [name, left, note] : {std::tuple{"kick", 0, 36}, std::tuple{"snare", 50, 38}}) {
        script += std::string("<control><type>noteDrumPad</type><name>") + name + "</name><position>" +
                  std::to_string(left) + ",0</position><bitmapRef>" + bitmap + "</bitmapRef><valueRef>" + value +
                  "</valueRef><pressValue>" + std::to_string(note) + "</pressValue></control>";
    }
    return script + "</panelType><panel><type>p</type></panel>";
}

// A kit of note 36 ("pad36", tone "kick" that the synthesizer has) and note 38
// ("pad38", a tone without wave); the preview holds a snapshot of it.
class DrumPadsTest : public ShellTest::CShellFixture {
protected:
    DrumPadsTest() {
        sounds.AddRamp("kick", 400);
        tones.resize(2);
        tones[0].waveName = "kick";
        ShellTest::AddPadNotes(kit, tones, {{36, 0}, {38, 1}});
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
    std::uint32_t PixelAt(CPimPoint point) { return ShellTest::PaintedPixel(Client("main"), point); }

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

// The pad's LEVEL is the gain its voice starts at: the kick's ramp sounds in proportion, and
// a silent level starts a voice that gives nothing.
TEST_F(DrumPadsTest, APadSoundsAtItsLevel) {
    Set("wq.v.pick", 36);
    const auto peak = [&](int attenuation) {
        kit.FindNote(36)->level = KitLevelOfAttenuation(attenuation);
        preview.SetDrumKit(MakeDrumKitSnapshot(kit));
        padA->Refresh();
        Press({15, 15});
        double loudest = 0.0;
        for (const double value : AudioTest::Pull(generator, 400)) {
            loudest = std::max(loudest, std::abs(value));
        }
        return loudest;
    };
    const double full = peak(0);
    ASSERT_GT(full, 0.0);
    EXPECT_NEAR(peak(128) / full, KitLevelOfAttenuation(128), 1e-9);
    EXPECT_EQ(peak(255), 0.0);
}

// A pad shows at a glance what sets its note apart: a level below 100 % as a bar filled
// as far as the level, the choke flag as a lit lamp. A pad at full level without the
// flag shows its picture alone, as does a level that shows as 100 %.
TEST_F(DrumPadsTest, APadShowsALevelBelowFullAndAChokeFlag) {
    Set("wq.v.pick", 36);
    const CPimRect pad = padA->GetRect();
    const CPimRect bar = CNoteDrumPad::LevelBarRect(pad);
    const CPimRect lamp = CNoteDrumPad::ChokeLampRect(pad);
    const CPimPoint barStart{bar.left + 1, bar.top + 1};
    const CPimPoint barEnd{bar.right - 2, bar.top + 1};
    const CPimPoint lampMiddle{(lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2};
    constexpr std::uint32_t kDark = 0xFF141418u;
    constexpr std::uint32_t kLight = 0xFFFAFAFAu;
    constexpr std::uint32_t kLamp = 0xFF5AD2FFu;
    const std::uint32_t plain = CodedPixel(0, 0, 0);
    struct Case {
        const char* what;
        int attenuation;
        bool choke;
        std::uint32_t start, end, lampColour;
    };
    const Case cases[] = {
        {"full level", 0, false, plain, plain, plain},
        {"a level that shows as 100 %", 1, false, plain, plain, plain},
        {"half level", 128, false, kLight, kDark, plain},
        {"silent", 255, false, kDark, kDark, plain},
        {"choke", 0, true, plain, plain, kLamp},
        {"both, 93 % short of the end", 18, true, kLight, kDark, kLamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit.FindNote(36)->level = KitLevelOfAttenuation(c.attenuation);
        kit.FindNote(36)->choke = c.choke;
        preview.SetDrumKit(MakeDrumKitSnapshot(kit));
        padA->Refresh();
        EXPECT_EQ(PixelAt(barStart), c.start);
        EXPECT_EQ(PixelAt(barEnd), c.end);
        EXPECT_EQ(PixelAt(lampMiddle), c.lampColour);
    }
}

// KICK and SNARE pads over the editor's current-note value, the model's own kits and
// history, and a preview that plays nowhere: two kits of the built-in bank stand in for
// the device's, KIT A with KICK at half level, KIT B with SNARE at half level.
class DrumPadsKitTest : public ShellTest::CShellFixture {
protected:
    DrumPadsKitTest() {
        CModel& model = CModel::GetInstance();
        std::swap(savedKits, model.GetPreset().drumKits);
        for (const char* name : {"KIT A", "KIT B"}) {
            CDrumKit kit;
            kit.name = name;
            ShellTest::AddPadNotes(kit, tones, {{36, 0}, {38, 0}});
            kit.FindNote(name[4] == 'A' ? 36 : 38)->level = KitLevelOfAttenuation(128);
            model.GetPreset().drumKits.push_back(kit);
        }
        CAudioAccess::GetInstance().Install(nullptr, nullptr, &preview, nullptr, nullptr);
    }
    ~DrumPadsKitTest() override {
        CModel& model = CModel::GetInstance();
        model.SelectDrumKit(0, 0, false, false, false); // ends the kit's history
        model.GetWorkingDrumKit().notes.clear();
        std::swap(savedKits, model.GetPreset().drumKits);
        NoAudio();
    }
    void SetUp() override {
        factory.Add("noteDrumPad", &PimNewControl<CNoteDrumPad>);
        ShellTest::WriteSolidBitmap(folder, "pad", 30, 30, 4);
        ASSERT_TRUE(Build(EditorValueScript() + KickAndSnarePads("pad", 4, "wq.drumKitEdit.noteNumber"))) << Errors();
        CBufferAccessor::GetInstance().AttachToFramework();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
    }
    // What the pad at `left` shows: whether its level bar and its choke lamp are drawn.
    std::pair<bool, bool> Marks(std::int32_t left) {
        const CPimRect pad{left, 0, left + 30, 30};
        const CPimRect bar = CNoteDrumPad::LevelBarRect(pad);
        const CPimRect lamp = CNoteDrumPad::ChokeLampRect(pad);
        return {ShellTest::PaintedPixel(Client("main"), {bar.left + 1, bar.top + 1}) == 0xFFFAFAFAu,
                ShellTest::PaintedPixel(Client("main"), {(lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2}) ==
                    0xFF5AD2FFu};
    }

    CDrumKits savedKits;
    CTones tones{1};
    CPreview preview;
};

// Every pad shows the marks of the kit the preview plays, whatever changed the kit: another
// kit chosen, Undo and Redo of an edit of a pad that is not the current one.
TEST_F(DrumPadsKitTest, EveryPadFollowsEveryChangeOfTheKit) {
    CModel& model = CModel::GetInstance();
    using Shown = std::pair<bool, bool>;
    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, true));
    EXPECT_EQ(Marks(0), Shown(true, false)) << "KIT A: KICK's bar";
    EXPECT_EQ(Marks(50), Shown(false, false));
    ASSERT_TRUE(model.SelectDrumKit(0, 1, false, false, true));
    EXPECT_EQ(Marks(0), Shown(false, false)) << "KIT B: not KIT A's bar";
    EXPECT_EQ(Marks(50), Shown(true, false)) << "KIT B: SNARE's bar";

    Set("wq.drumKitEdit.noteNumber", 38);
    ASSERT_TRUE(model.SetKitNoteChoke(true, true));
    ASSERT_TRUE(model.SetKitNoteLevel(1.0, true));
    EXPECT_EQ(Marks(50), Shown(false, true));
    Set("wq.drumKitEdit.noteNumber", 36);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Marks(50), Shown(true, true)) << "SNARE's bar again";
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Marks(50), Shown(true, false)) << "SNARE's lamp out";
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(Marks(50), Shown(true, true));
    EXPECT_EQ(Marks(0), Shown(false, false));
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
        ASSERT_TRUE(Build(FixtureScript(KickAndSnarePads("pad8", 8, "wq.v.pick")))) << Errors();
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

// Pads of notes 36 (sounds) and 38 (no wave) over bitmaps of 10, 8, 4 and 2
// states, all bound to the current note value.
class DrumPadsLooksTest : public DrumPadsTest {
protected:
    static constexpr std::int32_t kCounts[] = {10, 8, 4, 2};
    void SetUp() override {
        factory.Add("noteDrumPad", &PimNewControl<CNoteDrumPad>);
        std::string script;
        for (const std::int32_t count : kCounts) {
            const std::string name = "pad" + std::to_string(count);
            ShellTest::WriteSolidBitmap(folder, name, 30, 30, count);
            script += "<bitmap><name>" + name + "</name><stateCount>" + std::to_string(count) +
                      "</stateCount></bitmap>";
        }
        script += "<panelType><type>p</type><name>main</name><size>400,200</size>";
        for (std::size_t i = 0; i < std::size(kCounts); ++i) {
            for (const int note : {36, 38}) {
                script += "<control><type>noteDrumPad</type><name>" + PadName(kCounts[i], note) +
                          "</name><position>" + std::to_string(i * 40) + "," + (note == 36 ? "0" : "40") +
                          "</position><bitmapRef>pad" + std::to_string(kCounts[i]) +
                          "</bitmapRef><valueRef>wq.v.pick</valueRef><pressValue>" + std::to_string(note) +
                          "</pressValue></control>";
            }
        }
        // A pad the script turns off while wq.v.answer is 0.
        script += "<control><type>noteDrumPad</type><name>gated</name><position>0,100</position><bitmapRef>pad10"
                  "</bitmapRef><valueRef>wq.v.pick</valueRef><pressValue>38</pressValue>"
                  "<enableCondition>wq.v.answer</enableCondition></control>";
        script += "</panelType><panel><type>p</type></panel>";
        ASSERT_TRUE(Build(FixtureScript(script))) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
    }
    static std::string PadName(std::int32_t count, int note) {
        return "pad" + std::to_string(count) + "for" + std::to_string(note);
    }
};

// Every state of the button (up, pressed, disabled, disabled while held) with
// and without a sound, current or not, shows its own picture; a bitmap without
// that picture shows a plainer look, never another one's.
TEST_F(DrumPadsLooksTest, EachStateShowsItsOwnPicture) {
    using P = CNoteDrumPad;
    struct Case {
        std::int32_t count;
        int note;
        std::int32_t buttonState;
        bool current;
        std::int32_t picture;
    };
    const Case cases[] = {
        {10, 36, 0, false, P::kSounds},          {10, 36, 1, false, P::kSoundsPressed},
        {10, 38, 0, false, P::kSilent},          {10, 38, 1, false, P::kSilentPressed},
        {10, 36, 0, true, P::kSounds + P::kCurrent}, {10, 36, 1, true, P::kSoundsPressed + P::kCurrent},
        {10, 38, 0, true, P::kSilent + P::kCurrent}, {10, 38, 1, true, P::kSilentPressed + P::kCurrent},
        {10, 36, 2, false, P::kDisabled},        {10, 38, 2, false, P::kDisabled},
        {10, 38, 3, false, P::kDisabled},        {10, 36, 2, true, P::kDisabledCurrent},
        {10, 38, 3, true, P::kDisabledCurrent},
        // Without the disabled pictures a disabled pad looks as one without a sound,
        // not pressed and not ringed unless it is the current note's.
        {8, 38, 2, false, P::kSilent},           {8, 36, 3, false, P::kSilent},
        {8, 38, 2, true, P::kSilent + P::kCurrent}, {8, 38, 1, true, P::kSilentPressed + P::kCurrent},
        // Without the ring, the plain looks.
        {4, 38, 2, true, P::kSilent},            {4, 36, 1, true, P::kSoundsPressed},
        {4, 38, 1, false, P::kSilentPressed},
        // Without the looks of a pad without a sound, the sounding ones.
        {2, 38, 0, false, P::kSounds},           {2, 38, 1, true, P::kSoundsPressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " states, note " << c.note << ", state " << c.buttonState
                                          << (c.current ? ", current" : ""));
        Set("wq.v.pick", c.current ? c.note : 0);
        auto* pad = Find<CNoteDrumPad>("main." + PadName(c.count, c.note));
        ASSERT_NE(pad, nullptr);
        pad->SetState(c.buttonState);
        ASSERT_EQ(pad->GetState(), c.buttonState);
        const auto column =
            static_cast<std::int32_t>(std::find(std::begin(kCounts), std::end(kCounts), c.count) - std::begin(kCounts));
        EXPECT_EQ(PixelAt({column * 40 + 15, c.note == 36 ? 15 : 55}), CodedPixel(0, 0, c.picture));
    }
}

// The road a script takes: the enable condition turns the pad off.
TEST_F(DrumPadsLooksTest, APadTurnedOffByItsConditionShowsTheDisabledPicture) {
    using P = CNoteDrumPad;
    Set("wq.v.answer", 0);
    EXPECT_EQ(PixelAt({15, 115}), CodedPixel(0, 0, P::kDisabled));
    Set("wq.v.pick", 38);
    EXPECT_EQ(PixelAt({15, 115}), CodedPixel(0, 0, P::kDisabledCurrent));
    Set("wq.v.answer", 1);
    EXPECT_EQ(PixelAt({15, 115}), CodedPixel(0, 0, P::kSilent + P::kCurrent));
}

}  // namespace
