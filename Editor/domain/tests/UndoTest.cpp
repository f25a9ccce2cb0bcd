// Undo and Redo of the working copies' edits: each kind of edit goes back to
// the copy before it (as the entity and as the bytes of its file) and forward
// to the copy after it, with the edited flag following; one user action is
// one step; a copy's history ends when another item replaces it.
#include "Editor/domain/control/TapTempo.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/tests/DomainFixture.h"
#include "Editor/domain/tests/FolderBytes.h"
#include "Editor/domain/tests/RunProgram.h"
#include "Editor/domain/tests/WorkingCopies.h"

#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeFileDialogs.h"
#include "platform/fakes/FakeSettings.h"
#include "platform/Settings.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using Platform::EMessageAnswer;
using A = CBufferAccessor;

using WorkingCopiesTest::CCopies;

class UndoTest : public CDomainFixture {
protected:
    void SetUp() override
    {
        CDomainFixture::SetUp();
        root = StartConnected();
        ASSERT_TRUE(model.HasSong());
        ASSERT_TRUE(model.SelectPattern(1, 0, false, true));
        ASSERT_TRUE(model.SelectArrange(1, 0, false, true, true));
        ASSERT_TRUE(model.SelectDrumKit(1, 0, false, true, true));
        SetBufferValue(V(&A::GetDrumKitNoteNumber), 38, nullptr, false, true);
        ASSERT_FALSE(model.CanUndo());
        box.shown.clear();
    }

    CCopies Copies() { return WorkingCopiesTest::TakeCopies(model); }
    void ExpectCopies(const CCopies& expected, const char* when) { WorkingCopiesTest::ExpectCopies(model, expected, when); }

    std::string SongFolder(const std::string& name) const { return root + "/QUORIX/ZT0/" + name + "/"; }

    std::string root;
    Platform::CTempFolder files{ZTE_BINARY_DIR, "undo-files"};
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
};

// One note of kit sound 36 at tick 0, and the end of the track.
const std::string kSmf("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0C\0\x99\x24\x64\x30\x89\x24\0\0\xFF\x2F\0", 34);

TEST_F(UndoTest, EachKindOfEditGoesBackAndForwardWithTheEditedFlag)
{
    const std::string smf = files / "imported.mid";
    std::ofstream(smf, std::ios::binary) << kSmf;
    const std::string wave = files / "tone.wav";
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wave, "synth", "0.2", "sine", "440"}), 0);
    CDrumKit source = model.GetSong().drumKits[1];
    source.FindNote(38)->pan = 3;
    source.FindNote(38)->tone = 7;
    source.FindNote(38)->toneGroup = 0;
    const std::string folder = model.GetSong().info.folder;

    struct Case {
        const char* edit;
        int copy;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a note added in a cell", kEditedPattern,
         [&] {
             CModel::CPatternModifier scope(model);
             int code = 1;
             scope.Edit()->AddNote({48, 10, 38, 100}, code);
         }},
        {"a note's velocity", kEditedPattern,
         [&] {
             CModel::CPatternModifier scope(model);
             CPattern* pattern = scope.Edit();
             ASSERT_FALSE(pattern->notes.empty());
             pattern->SetNoteVelocity(&pattern->notes.front(), 5);
         }},
        {"a typed name and length", kEditedPattern,
         [&] {
             SetBufferString(V(&A::GetPatternName), "Typed", 8);
             SetBufferValue(V(&A::GetPatternLength), 3);
             CModel::CPatternModifier scope(model);
             scope.Edit()->SetName("Typed");
             scope.Edit()->length = 3;
         }},
        {"CLEAR", kEditedPattern,
         [&] {
             box.answers = {EMessageAnswer::Ok};
             domain.DoNamedAction("ClearPattern");
         }},
        {"IMPORT", kEditedPattern,
         [&] {
             dialogs.answers.push_back({{}, {true, {smf}, 0}});
             domain.DoNamedAction("ImportPattern");
             EXPECT_EQ(model.GetWorkingPattern().notes.size(), 1u);
         }},
        {"a step's tempo typed", kEditedArrange,
         [&] {
             CModel::CArrangeModifier scope(model);
             EXPECT_NE(scope.Edit()->SetStepTempo(scope.GetTarget()->steps.front().start, 1444), nullptr);
         }},
        {"the TEMPO field", kEditedArrange,
         [&] {
             const int previous = Number(&A::GetTempo);
             SetBufferValue(V(&A::GetTempo), 1555, nullptr, false, true);
             EXPECT_TRUE(model.ApplyTempoToArrange(1555, previous));
         }},
        {"CLEAR of the arrangement", kEditedArrange,
         [&] {
             box.answers = {EMessageAnswer::Ok};
             domain.DoNamedAction("ClearArrange");
             EXPECT_EQ(Number(&A::GetTempo), 1200);
         }},
        {"a pad's pan", kEditedDrumKit, [&] { EXPECT_TRUE(model.SetKitNotePan(12, true)); }},
        {"a pad's level", kEditedDrumKit, [&] { EXPECT_TRUE(model.SetKitNoteLevel(51.0 / 255.0, true)); }},
        {"a pad's choke flag", kEditedDrumKit,
         [&] { EXPECT_TRUE(model.SetKitNoteChoke(model.GetKitNoteChoke(Number(&A::GetDrumKitNoteNumber)) != 1, true)); }},
        {"COPY TONE", kEditedDrumKit, [&] { model.ToneCopy(&source); }},
        {"LOAD TONE", kEditedDrumKit,
         [&] {
             dialogs.answers.push_back({{}, {true, {wave}, 0}});
             domain.DoNamedAction("ToneLoad");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // Each edit starts from the copies as the song holds them.
        ASSERT_TRUE(model.SelectPattern(1, 1, false, true));
        ASSERT_TRUE(model.SelectArrange(0, 1, false, true, false));
        ASSERT_TRUE(model.SelectDrumKit(1, 1, false, true, true));
        SetBufferValue(V(&A::GetTempo), 1000, nullptr, false, true);
        ASSERT_FALSE(model.CanUndo());
        const CCopies before = Copies();
        ASSERT_EQ(before.edited, (std::array<int, 3>{0, 0, 0}));

        c.run();
        const CCopies after = Copies();
        EXPECT_EQ(after.edited[static_cast<std::size_t>(c.copy)], 1);
        ASSERT_TRUE(model.CanUndo());
        EXPECT_EQ(model.GetUndoCopy(), c.copy);
        const CFolderBytes written = FolderBytes(folder);

        ASSERT_TRUE(model.Undo());
        ExpectCopies(before, "after Undo");
        EXPECT_EQ(Copies().edited, before.edited) << "back where it was loaded";
        EXPECT_FALSE(model.CanUndo());
        EXPECT_EQ(model.GetRedoCopy(), c.copy);
        // What went to the device stays there (LOAD TONE's tone file).
        EXPECT_EQ(FolderBytes(folder), written);

        ASSERT_TRUE(model.Redo());
        ExpectCopies(after, "after Redo");
        EXPECT_EQ(Copies().edited, after.edited);
        EXPECT_FALSE(model.CanRedo());
    }
}

// Writing a pattern that the working arrangement's closing step plays makes that step follow
// the pattern's new length: a change of the arrangement like any other, which marks it edited
// and which one Undo takes back.
TEST_F(UndoTest, AWriteThatResizesTheArrangementsLastStepIsOneStepOfUndo)
{
    {
        SetBufferString(V(&A::GetArrangeName), "Closing", 8);
        CModel::CArrangeModifier scope(model);
        CArrange* arrange = scope.Edit();
        arrange->name = "Closing";
        arrange->steps = {{0, 1200, 0, 1, 1}, {1, 1200, 1, 0, 1}};
        arrange->Renumber();
    }
    ASSERT_TRUE(model.WriteArrangeToSong(0));
    ASSERT_EQ(Number(&A::GetArrangeIsEdit), 0);
    const std::vector<CArrange::CMap> written = model.GetWorkingArrange().steps;
    ASSERT_EQ(written.size(), 2u);
    const int length = written.back().measureCount;
    {
        CModel::CPatternModifier scope(model);
        scope.Edit()->length = length + 1;
    }
    ASSERT_TRUE(model.WritePatternToSong(0));
    EXPECT_EQ(model.GetWorkingArrange().steps.back().measureCount, length + 1);
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 1) << "the steps are not what the device holds";
    EXPECT_TRUE(model.IsEdited());
    ASSERT_EQ(model.GetUndoCopy(), kEditedArrange);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.GetWorkingArrange().steps, written);
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 0);
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(model.GetWorkingArrange().steps.back().measureCount, length + 1);
}

// The first change of a copy after the last write or load is what Undo
// gives back to an unedited copy; any other state is edited, and writing
// keeps the history, its state becoming the unedited one.
TEST_F(UndoTest, TheEditedFlagFollowsTheHistoryAcrossAWrite)
{
    const auto addNote = [&](std::uint32_t tick) {
        CModel::CPatternModifier scope(model);
        int code = 1;
        scope.Edit()->AddNote({tick, 10, 36, 90}, code);
    };
    const CPattern loaded = model.GetWorkingPattern();
    addNote(0);
    addNote(96);
    const CPattern twoNotes = model.GetWorkingPattern();
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 1);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 0);
    EXPECT_FALSE(model.IsEdited()) << "Exit would not ask";
    ASSERT_TRUE(model.Redo());
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 1);

    ASSERT_TRUE(model.WritePatternToSong(0));
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 0);
    ASSERT_TRUE(model.CanUndo()) << "a write keeps the history";
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 1) << "one note is not what the device holds";
    EXPECT_EQ(model.GetWorkingPattern().notes.size(), loaded.notes.size() + 1);
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 0) << "the written state";
    EXPECT_TRUE(SamePattern(model.GetWorkingPattern(), twoNotes));

    // So it goes for the arrangement and the kit.
    {
        SetBufferString(V(&A::GetArrangeName), "Written", 8);
        CModel::CArrangeModifier scope(model);
        scope.Edit()->name = "Written";
    }
    ASSERT_TRUE(model.WriteArrangeToSong(0));
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 0);
    ASSERT_EQ(model.GetUndoCopy(), kEditedArrange);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 1);
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 0);
    EXPECT_TRUE(model.SetKitNotePan(3, true));
    ASSERT_TRUE(model.WriteDrumKitToSong(0));
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0);
    ASSERT_EQ(model.GetUndoCopy(), kEditedDrumKit);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 1);
    ASSERT_TRUE(model.Undo());
    ASSERT_TRUE(model.Undo());
    // A write whose reselection the user refuses (to keep the kit's edits) still makes the
    // written arrangement the unedited one.
    ASSERT_TRUE(model.Redo());
    EXPECT_TRUE(model.SetKitNotePan(4, true));
    {
        SetBufferString(V(&A::GetArrangeName), "Second", 8);
        CModel::CArrangeModifier scope(model);
        scope.Edit()->name = "Second";
    }
    box.answers = {EMessageAnswer::No};
    ASSERT_TRUE(model.WriteArrangeToSong(0));
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 1) << "the kit's edits are kept";
    ASSERT_EQ(model.GetUndoCopy(), kEditedArrange);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 1) << "not what was written";
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 0);

    // A new edit drops what Redo would give back.
    ASSERT_TRUE(model.Undo());
    addNote(192);
    EXPECT_FALSE(model.CanRedo());
}

// Everything one user action changes is one step: a drag through twenty
// cells, a knob turned through thirty values, the TEMPO knob through thirty
// tempos (the field comes back with the steps).
TEST_F(UndoTest, OneUserActionIsOneStep)
{
    const CCopies before = Copies();
    {
        CModel::CUserAction drag(model);
        for (std::uint32_t cell = 0; cell < 20; ++cell) {
            CModel::CPatternModifier scope(model);
            int code = 1;
            scope.Edit()->AddNote({cell * 24, 10, 42, 80}, code);
        }
    }
    model.BeginUserAction();
    for (int pan = 10; pan < 40; ++pan)
        EXPECT_TRUE(model.SetKitNotePan(pan, true));
    model.EndUserAction();
    {
        CModel::CUserAction knob(model);
        for (int tempo = 1000; tempo < 1300; tempo += 10) {
            const int previous = Number(&A::GetTempo);
            SetBufferValue(V(&A::GetTempo), tempo, nullptr, false, true);
            model.ApplyTempoToArrange(tempo, previous);
        }
    }
    EXPECT_EQ(model.GetHistory().CountSteps(), 3u);
    EXPECT_EQ(model.GetWorkingPattern().notes.size(), before.pattern.notes.size() + 20);
    EXPECT_EQ(model.GetUndoCopy(), kEditedArrange);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetTempo), before.tempo);
    EXPECT_EQ(model.GetUndoCopy(), kEditedDrumKit);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.GetUndoCopy(), kEditedPattern);
    ASSERT_TRUE(model.Undo());
    ExpectCopies(before, "after three Undos");
    EXPECT_FALSE(model.CanUndo());

    // A knob turned and brought back where it was leaves no step, and the kit's
    // edited flag as it was: unedited as loaded, edited after another change.
    const int loadedPan = before.kit.FindNote(38)->pan;
    for (const int from : {loadedPan, 20}) {
        SCOPED_TRACE(from);
        if (from != loadedPan) {
            EXPECT_TRUE(model.SetKitNotePan(from, true));
        }
        {
            CModel::CUserAction knob(model);
            EXPECT_TRUE(model.SetKitNotePan(100, true));
            EXPECT_TRUE(model.SetKitNotePan(from, true));
        }
        EXPECT_EQ(Number(&A::GetDrumKitIsEdit), from == loadedPan ? 0 : 1);
        EXPECT_EQ(model.GetWorkingDrumKit().modified, from != loadedPan);
    }
    // The one step left is the pan set to 20.
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(38)->pan, loadedPan);
    EXPECT_FALSE(model.CanUndo());
}

TEST_F(UndoTest, UndosGoBackInTheOrderOfTheEditsAcrossTheCopies)
{
    const CCopies start = Copies();
    const auto patternEdit = [&](std::uint32_t tick) {
        CModel::CPatternModifier scope(model);
        int code = 1;
        scope.Edit()->AddNote({tick, 10, 36, 90}, code);
    };
    patternEdit(0);
    const CCopies first = Copies();
    EXPECT_TRUE(model.SetKitNotePan(1, true));
    const CCopies second = Copies();
    {
        // As the NAME field types it.
        SetBufferString(V(&A::GetArrangeName), "Steps!!!", 8);
        CModel::CArrangeModifier scope(model);
        scope.Edit()->name = "Steps!!!";
    }
    const CCopies third = Copies();
    patternEdit(96);

    const int expected[] = {kEditedPattern, kEditedArrange, kEditedDrumKit, kEditedPattern};
    const CCopies* states[] = {&third, &second, &first, &start};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.GetUndoCopy(), expected[i]);
        ASSERT_TRUE(model.Undo());
        ExpectCopies(*states[i], "after the Undo");
    }
    EXPECT_FALSE(model.Undo());
}

TEST_F(UndoTest, AHistoryEndsWhenItsCopyIsReplaced)
{
    const auto editAll = [&] {
        {
            CModel::CPatternModifier scope(model);
            scope.Edit()->SetName("Edited");
        }
        EXPECT_TRUE(model.SetKitNotePan(1, true));
        CModel::CArrangeModifier scope(model);
        scope.Edit()->name = "Edited";
    };
    struct Case {
        const char* replacement;
        std::function<void()> run;
        std::vector<int> left;  // the copies whose changes stay, oldest first
    };
    const Case cases[] = {
        {"choosing another pattern", [&] { ASSERT_TRUE(model.SelectPattern(1, 2, false, true)); },
         {kEditedDrumKit, kEditedArrange}},
        {"choosing another kit", [&] { ASSERT_TRUE(model.SelectDrumKit(1, 2, false, true, true)); },
         {kEditedPattern, kEditedArrange}},
        {"READ SONG", [&] {
             ChosenSongIndex = model.GetSongIndex();
             box.answers.assign(4, EMessageAnswer::Ok);
             ASSERT_TRUE(domain.ReadSelectedSong(false, true));
         }, {}},
        {"disconnecting", [&] { domain.Disconnect(false, false); }, {}},
        {"connecting, the copies edited while disconnected kept",
         [&] {
             domain.Disconnect(false, false);
             editAll();
             ASSERT_TRUE(domain.Connect(false));
             EXPECT_TRUE(model.IsPatternEdited()) << "the edits are kept";
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        editAll();
        c.run();
        std::vector<int> left;
        while (model.CanUndo()) {
            left.insert(left.begin(), model.GetUndoCopy());
            ASSERT_TRUE(model.Undo());
        }
        EXPECT_EQ(left, c.left);
        // The next case starts connected, from the song's items, with nothing to undo.
        if (!domain.IsConnected()) {
            ASSERT_TRUE(domain.Connect(false));
        }
        ASSERT_TRUE(model.SelectPattern(1, 0, false, true));
        ASSERT_TRUE(model.SelectArrange(1, 0, false, true, true));
        ASSERT_TRUE(model.SelectDrumKit(1, 0, false, true, true));
        ASSERT_FALSE(model.CanUndo() || model.CanRedo());
    }
}

// The arrangement plays the kit chosen: that is no step of its own, and the
// arrangement's Undo leaves it as chosen.
TEST_F(UndoTest, AChosenKitIsNoStepAndStaysThroughUndo)
{
    const std::string name = model.GetWorkingArrange().name;
    {
        SetBufferString(V(&A::GetArrangeName), "Renamed", 8);
        CModel::CArrangeModifier scope(model);
        scope.Edit()->name = "Renamed";
    }
    ASSERT_TRUE(model.SelectDrumKit(0, 3, false, true, true));
    // As the arrangement editor follows the choice.
    model.SetArrangeKit(0, 3);
    EXPECT_EQ(model.GetHistory().CountSteps(), 1u);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.GetWorkingArrange().name, name);
    EXPECT_EQ(model.GetWorkingArrange().kitGroup, 0);
    EXPECT_EQ(model.GetWorkingArrange().kitNumber, 3);
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 1) << "the device's arrangement plays another kit";
    EXPECT_FALSE(model.CanUndo());
}

// A pattern preview that plays on through Undo plays the notes put back.
TEST_F(UndoTest, APlayingPatternPreviewPlaysTheRestoredNotes)
{
    {
        CModel::CPatternModifier scope(model);
        CPattern* pattern = scope.Edit();
        pattern->notes = {{0, 24, 36, 127}, {96, 24, 38, 127}};
        pattern->length = 1;
    }
    {
        CModel::CPatternModifier scope(model);
        int code = 1;
        scope.Edit()->AddNote({192, 24, 42, 127}, code);
    }
    domain.StartPatternPreview(false);
    ASSERT_TRUE(patternPreviewer.IsRunning());
    ASSERT_TRUE(model.Undo());
    EXPECT_TRUE(patternPreviewer.IsRunning()) << "Undo does not stop the preview";
    EXPECT_EQ(PatternPreviewTicks(), (std::vector<std::int32_t>{0, 96}));
    ASSERT_TRUE(model.Redo());
    EXPECT_EQ(PatternPreviewTicks(), (std::vector<std::int32_t>{0, 96, 192}));
}

// LOAD TONE writes a tone file that Undo leaves on the device: the pad goes
// back to its earlier tone, which must still sound as before, so the new tone
// takes a slot of its own even where it could have taken the pad's.
TEST_F(UndoTest, UndoOfALoadedToneGivesThePadItsEarlierSound)
{
    const std::string wave = files / "tone.wav";
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wave, "synth", "0.2", "sine", "440"}), 0);
    // A pad with a song tone of its own, which no other record plays.
    dialogs.answers.push_back({{}, {true, {wave}, 0}});
    domain.DoNamedAction("ToneLoad");
    const CDrumKit::CNote first = *model.GetWorkingDrumKit().FindNote(38);
    ASSERT_EQ(first.toneGroup, 1);
    const CTone firstTone = model.GetSong().tones[first.tone];

    dialogs.answers.push_back({{}, {true, {wave}, 0}});
    domain.DoNamedAction("ToneLoad");
    const CDrumKit::CNote second = *model.GetWorkingDrumKit().FindNote(38);
    EXPECT_NE(second.tone, first.tone) << "the earlier tone is kept for Undo";
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(38)->tone, first.tone);
    EXPECT_EQ(model.GetSong().tones[first.tone], firstTone);
    EXPECT_TRUE(std::filesystem::exists(model.GetSong().info.folder + CToneFile::SlotFileName(second.tone)));

    // Without a history the pad's own slot is taken again, as before.
    model.SelectDrumKit(1, 2, false, true, true);
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, true, true));
    ASSERT_FALSE(model.CanUndo());
}

// The history keeps a hundred changes of each copy, the oldest going first,
// and its states share what consecutive changes have in common.
TEST_F(UndoTest, AHundredChangesOfEachCopyAreKept)
{
    // A change of the kit older than every change of the pattern: the pattern's bound drops the pattern's own.
    EXPECT_TRUE(model.SetKitNotePan(2, true));
    for (int i = 0; i < 130; ++i) {
        CModel::CPatternModifier scope(model);
        int code = 1;
        scope.Edit()->AddNote({static_cast<std::uint32_t>(i) * 12, 10, 36, 90}, code);
    }
    EXPECT_TRUE(model.SetKitNotePan(1, true));
    const CEditHistory& history = model.GetHistory();
    EXPECT_EQ(history.CountChanges(kEditedPattern), CEditHistory::kChangesPerCopy);
    EXPECT_EQ(history.CountChanges(kEditedDrumKit), 2u);
    int undone = 0;
    while (model.Undo())
        ++undone;
    EXPECT_EQ(undone, 102);
    EXPECT_EQ(model.GetWorkingPattern().notes.size() - model.GetSong().patterns[0].notes.size(), 30u);
    // 101 states of the pattern, each shared by two changes, and three of the kit.
    const std::size_t pattern = StateFootprint(std::make_shared<const CPattern>(model.GetWorkingPattern()));
    EXPECT_LT(history.Footprint(), 103 * (pattern + 130 * sizeof(CPattern::CNote)) + 4 * 16384);
}

}  // namespace

namespace {

// Taps at the times given (ms) give TEMPO in tenths: none for the first of a run.
TEST(TapTempo, TheAverageOfTheLastTapsHeldToTempoRange)
{
    const struct {
        const char* name;
        std::vector<std::uint32_t> taps;
        std::vector<int> tempos; // -1: no tempo
    } cases[] = {
        {"steady at 120", {1000, 1500, 2000, 2500}, {-1, 1200, 1200, 1200}},
        {"the average, to a tenth", {0, 600, 1100, 1650}, {-1, 1000, 1091, 1091}},
        {"a pause of 2 s starts over", {0, 500, 1000, 3000, 3400}, {-1, 1200, 1200, -1, 1500}},
        {"just under the pause goes on", {0, 1999}, {-1, 300}},
        {"too fast: held to 250.0", {0, 100, 200}, {-1, 2500, 2500}},
        {"the same instant", {7, 7}, {-1, 2500}},
        {"the last eight only", {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 7500, 8000, 8500}, {-1, 600, 600, 600, 600, 600, 600, 600, 646, 700, 764}},
        {"across the clock's wrap", {0xFFFFFF00u, 0xFFFFFF00u + 500, 744}, {-1, 1200, 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTapTempo taps;
        std::vector<int> got;
        for (const std::uint32_t at : c.taps)
            got.push_back(taps.Tap(at).value_or(-1));
        EXPECT_EQ(got, c.tempos);
    }
}

// TAP sets TEMPO as a typed tempo, the arrangement's steps with it, while the
// preview plays on; a run of taps is one step of Undo, a new run another.
TEST_F(UndoTest, ARunOfTapsIsOneStepOfUndo)
{
    Platform::CFakeClock clock(10000);
    Platform::CClockScope clockScope(clock);
    {
        CModel::CUserAction typed(model);
        SetBufferValue(V(&A::GetTempo), 900, nullptr, false, true);
        model.ApplyTempoToArrange(900, 1200);
    }
    const std::size_t steps = model.GetHistory().CountSteps();
    domain.StartPatternPreview(false);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            clock.Advance(500);
        domain.DoNamedAction("TapTempo");
    }
    EXPECT_EQ(Number(&A::GetTempo), 1200);
    EXPECT_TRUE(patternPreviewer.IsRunning());
    for (const CArrange::CMap& step : model.GetWorkingArrange().steps)
        EXPECT_EQ(step.tempo, 1200);
    clock.Advance(3000);
    domain.DoNamedAction("TapTempo");
    clock.Advance(400);
    domain.DoNamedAction("TapTempo");
    EXPECT_EQ(Number(&A::GetTempo), 1500);
    EXPECT_EQ(model.GetHistory().CountSteps(), steps + 2);
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetTempo), 1200) << "the second run";
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Number(&A::GetTempo), 900) << "the first run";
    for (const CArrange::CMap& step : model.GetWorkingArrange().steps)
        EXPECT_EQ(step.tempo, 900);
}

// A tap takes the time of its key press or click, not the time it is handled:
// four taps handled all at once (a busy program) whose events lie half a
// second apart give 120.0; taps outside an input event take the clock's time.
TEST_F(UndoTest, TapsTakeTheTimeOfTheirInputEvents)
{
    Platform::CFakeClock clock(10000);
    Platform::CClockScope clockScope(clock);
    for (const std::uint32_t at : {70000u, 70500u, 71000u, 71500u}) {
        const Platform::CInputEventTimeScope event(at);
        domain.DoNamedAction("TapTempo");
    }
    EXPECT_EQ(Number(&A::GetTempo), 1200);
    EXPECT_FALSE(Platform::GetInputEventTime()) << "the event's time outlives its handling";
    clock.Advance(5000);
    domain.DoNamedAction("TapTempo");
    clock.Advance(400);
    domain.DoNamedAction("TapTempo");
    EXPECT_EQ(Number(&A::GetTempo), 1500);
}

}  // namespace
