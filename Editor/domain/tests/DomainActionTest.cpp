// The domain's named actions, transfer functors, play states, preferences and
// file questions, against a device generator's folder.
#include "Editor/domain/tests/DomainFixture.h"
#include "Editor/domain/tests/FolderBytes.h"
#include "Editor/domain/tests/RunProgram.h"

#include "Editor/domain/transfer/SmfExport.h"
#include "foundation/gt/Profile.h"
#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"
#include "platform/Settings.h"
#include "platform/fakes/FakeFileDialogs.h"
#include "platform/fakes/FakeSettings.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

using Platform::EMessageAnswer;
using A = CBufferAccessor;
using CHeard = CRecordingModelListener::CHeard;

// Drives the domain the way the editor does, through named actions, transfer functors and direct
// calls, against a connected device folder built on disk. Checks look at four places: the message
// texts shown, the panel values in the buffer, the model's working items and song, and the bytes
// in the song folders. Answers to questions are put into box.answers before the call that asks
// them. File choices go through fake dialogs in the same way.
class DomainActionTest : public CDomainFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because StartConnected works on what it prepares. The
        // folder it returns is the root under which SongFolder finds the songs.
        CDomainFixture::SetUp();
        root = StartConnected();
        box.shown.clear();
        // Connecting may leave messages queued that are shown only when the queue is flushed.
        // Clearing before and after the flush lets a test compare Shown() with an exact list.
        PimFlushMessages();
        box.shown.clear();
    }

    // The closing slash is part of the result: tests compare it as a plain string with info.folder
    // and append file names to it directly.
    std::string SongFolder(const std::string& name) const { return root + "/QUORIX/ZT0/" + name + "/"; }
    // Gives 1 for an open panel and 0 for a closed one, read from the buffer value the getter
    // names.
    int Panel(CPimValue* (CBufferAccessor::*getter)() const) { return Number(getter); }
    std::string root;
    // Declared before the listener that records into it, so it exists when the listener is
    // constructed and is destroyed after it.
    std::vector<CHeard> heard;
    CRecordingModelListener listener{"editor", heard};
};

TEST_F(DomainActionTest, UnknownAndEmptyNamesDoNothing)
{
    // The running preview is a witness: a name that wrongly reached an action which stops playback
    // would show here. It starts before the listener is added, so its own start events do not end
    // up in heard.
    domain.StartPatternPreview(false);
    ASSERT_TRUE(patternPreviewer.IsRunning());
    model.AddListener(&listener);
    // Names must match exactly. "connect" differs from a real action only in case and
    // "ReadSongPanel " only by a trailing blank, and neither is folded or trimmed into a match.
    for (const char* name : {"", "NoSuchAction", "connect", "ReadSongPanel "}) {
        domain.DoNamedAction(name);
        EXPECT_TRUE(patternPreviewer.IsRunning()) << name;
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(domain.IsConnected());
}

TEST_F(DomainActionTest, ClearArrangeAsksAndResetsTheTempoOnlyOnOk)
{
    // 900 differs from the 1200 that clearing sets, so the test can tell a kept tempo from a reset
    // one.
    SetBufferValue(V(&A::GetTempo), 900, nullptr, false, true);
    const std::size_t steps = model.GetWorkingArrange().steps.size();
    ASSERT_GT(steps, 1u) << "the song's first arrangement has steps to clear";

    // Cancel comes first because it must leave the tempo and the steps as they were, which gives
    // the Ok round something to clear.
    box.answers = {EMessageAnswer::Cancel};
    domain.DoNamedAction("ClearArrange");
    EXPECT_EQ(box.shown.back().text, Message(10));
    EXPECT_EQ(Number(&A::GetTempo), 900);
    EXPECT_EQ(model.GetWorkingArrange().steps.size(), steps);

    box.answers = {EMessageAnswer::Ok};
    domain.DoNamedAction("ClearArrange");
    EXPECT_EQ(Number(&A::GetTempo), 1200);
    // A cleared arrangement is not empty: one step remains.
    EXPECT_EQ(model.GetWorkingArrange().steps.size(), 1u);
}

TEST_F(DomainActionTest, PanelsOpenOnlyWhenTheirChecksPass)
{
    // An unnamed working pattern cannot be written.
    {
        // The inner braces end the modifier before the action runs, so the edit is complete when
        // the name is checked.
        CModel::CPatternModifier scope(model);
        scope.Edit()->name.clear();
    }
    domain.DoNamedAction("WritePatternPanel");
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(31)});
    EXPECT_EQ(Panel(&A::GetWritePatternPanel), 0);
    // A refused chooser must also leave the chosen slot at -1, so that no target is left selected
    // for a later write.
    EXPECT_EQ(ChosenWritePatternIndex, -1);

    domain.DoNamedAction("WriteArrangePanel");
    EXPECT_EQ(Panel(&A::GetWriteArrangePanel), 1);
    EXPECT_EQ(ChosenWriteArrangeIndex, 0) << "the song's first arrangement is being edited";

    box.answers = {EMessageAnswer::Ok};  // whether to discard the edits
    // This action asks before it opens the panel, so the answer has to be waiting already. After
    // Ok the panel proposes the song that is loaded now.
    domain.DoNamedAction("ReadSongPanel");
    EXPECT_EQ(box.shown.back().text, Message(13));
    EXPECT_EQ(Panel(&A::GetReadSongPanel), 1);
    EXPECT_EQ(ChosenSongIndex, model.GetSongIndex());

    domain.DoNamedAction("ToneCopyPanel");
    EXPECT_EQ(Panel(&A::GetToneCopyPanel), 1);
    // This action closes the tone copy panel itself; no functor is run for it.
    domain.DoNamedAction("ToneToNoAssign");
    EXPECT_EQ(Panel(&A::GetToneCopyPanel), 0);
}

// A name of blanks shows nothing on the device, nor do the NULs a device file
// pads a name with: it is no name. The WRITE button opens no chooser for it, and
// a write that gets past the button stores nothing either.
TEST_F(DomainActionTest, ANameOfBlanksIsNoNameForEveryWrite)
{
    // The folder's bytes are taken before the first attempt and compared after the last, so a
    // single check at the end covers the refused writes of all three kinds.
    const std::string folder = model.GetSong().info.folder;
    const CFolderBytes before = FolderBytes(folder);
    struct Kind {
        const char* what;
        // The references lead to the live working item and the live chosen index, so one loop can
        // rename, choose and write for each kind without copying anything back.
        AZTEntity& entity;
        const char* action;
        CPimValue* (CBufferAccessor::*panel)() const;
        int& chosen;
        bool (CDomain::*write)();
    };
    const Kind kinds[] = {
        {"pattern", model.GetWorkingPattern(), "WritePatternPanel", &A::GetWritePatternPanel,
         ChosenWritePatternIndex, &CDomain::WriteSelectedPattern},
        {"arrangement", model.GetWorkingArrange(), "WriteArrangePanel", &A::GetWriteArrangePanel,
         ChosenWriteArrangeIndex, &CDomain::WriteSelectedArrange},
        {"drum kit", model.GetWorkingDrumKit(), "WriteDrumKitPanel", &A::GetWriteDrumKitPanel,
         ChosenWriteDrumKitIndex, &CDomain::WriteSelectedDrumKit},
    };
    // The last two names need an explicit length. Built from a plain C string, "  \0\0" would end
    // at its first NUL and only repeat the case of blanks, here with two characters instead of
    // four.
    const std::string names[] = {"", std::string(8, ' '), std::string(12, ' '), std::string(8, '\0'),
                                 std::string("  \0\0", 4)};
    for (const Kind& kind : kinds) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(kind.what) + " named \"" + name + "\" of " + std::to_string(name.size()));
            kind.entity.name = name;
            box.shown.clear();
            domain.DoNamedAction(kind.action);
            EXPECT_EQ(Shown(), std::vector<std::string>{Message(31)});
            EXPECT_EQ(Panel(kind.panel), 0);
            EXPECT_EQ(kind.chosen, -1);

            box.shown.clear();
            // Slot 0 stands for a choice made in the chooser. With a target set, the refusal that
            // follows must come from the name and not from a missing slot.
            kind.chosen = 0;
            EXPECT_FALSE((domain.*kind.write)());
            EXPECT_EQ(Shown(), std::vector<std::string>{Message(31)});
            // The next name expects the action to leave -1, so the slot forced above must not stay
            // behind.
            kind.chosen = -1;
        }
        kind.entity.name = " x";  // one character the device shows is a name
        box.shown.clear();
        domain.DoNamedAction(kind.action);
        EXPECT_TRUE(Shown().empty()) << kind.what;
        EXPECT_EQ(Panel(kind.panel), 1) << kind.what;
        // The successful action opened the panel and chose a slot. Both are put back by hand, as
        // no functor runs here to close the panel.
        SetBufferValue(V(kind.panel), 0, nullptr, false, true);
        kind.chosen = -1;
    }
    EXPECT_EQ(ChangedFiles(before, FolderBytes(folder)), std::vector<std::string>{});
}

// A write chooser proposes the song slot the working copy was loaded from:
// proposing any other invites overwriting a slot the user never touched. A
// working copy from the presets gets the number last written, or none.
TEST_F(DomainActionTest, AWriteChooserProposesTheSongSlotBeingEdited)
{
    // Songs are found by folder, so the test does not depend on the order in which the model lists
    // them. -1 means not found and is caught by the assertions below.
    int song = -1;
    int otherSong = -1;
    for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i) {
        if (model.GetSongInfos()[i].folder == SongFolder("SONG0001.ZT0"))
            song = static_cast<int>(i);
        if (model.GetSongInfos()[i].folder == SongFolder("SONG0002.ZT0"))
            otherSong = static_cast<int>(i);
    }
    ASSERT_GE(song, 0);
    ASSERT_GE(otherSong, 0);
    struct Kind {
        const char* action;
        const int& chosen;
        CPimValue* (CBufferAccessor::*panel)() const;
        // The song slot to load and write. 9 and 3 differ from the preset number 2 and from the
        // first slot 0, so a proposal taken from the wrong source gives a different number.
        int edited;
        // Bank 0 selects from the presets and bank 1 from the loaded song. The lambdas hide that
        // the three select calls take different numbers of arguments.
        std::function<bool(int bank, int number)> select;
        std::function<bool(int number)> write;
    };
    const Kind kinds[] = {
        {"WritePatternPanel", ChosenWritePatternIndex, &A::GetWritePatternPanel, 9,
         [&](int bank, int number) { return model.SelectPattern(bank, number, false, false); },
         [&](int number) { return model.WritePatternToSong(number); }},
        {"WriteArrangePanel", ChosenWriteArrangeIndex, &A::GetWriteArrangePanel, 3,
         [&](int bank, int number) { return model.SelectArrange(bank, number, false, false, false); },
         [&](int number) { return model.WriteArrangeToSong(number); }},
        {"WriteDrumKitPanel", ChosenWriteDrumKitIndex, &A::GetWriteDrumKitPanel, 3,
         [&](int bank, int number) { return model.SelectDrumKit(bank, number, false, false, false); },
         [&](int number) { return model.WriteDrumKitToSong(number); }},
    };
    // The panel is closed first, so the 1 read afterwards can only come from this action and not
    // from the previous call.
    const auto proposed = [&](const Kind& kind) {
        SetBufferValue(V(kind.panel), 0, nullptr, false, true);
        domain.DoNamedAction(kind.action);
        EXPECT_EQ(Number(kind.panel), 1);
        return kind.chosen;
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.action);
        // The previous kind left the other song loaded, so each pass starts again from SONG0001.
        // For patterns the proposals then run -1, 9, 9, 0, 9.
        ASSERT_TRUE(model.ReadSong(song, true, false, false));
        ASSERT_TRUE(kind.select(0, 2));
        EXPECT_EQ(proposed(kind), -1) << "a preset item, nothing written yet";
        ASSERT_TRUE(kind.select(1, kind.edited));
        EXPECT_EQ(proposed(kind), kind.edited) << "the song item being edited";
        // Writing to the slot being edited must not change the proposal, but it sets the number
        // that a preset item gets at the end of the pass.
        ASSERT_TRUE(kind.write(kind.edited));
        EXPECT_EQ(proposed(kind), kind.edited);

        // Another song: its first item is being edited, not the slot written before.
        ASSERT_TRUE(model.ReadSong(otherSong, true, false, false));
        ASSERT_TRUE(kind.select(1, 0));
        EXPECT_EQ(proposed(kind), 0);
        ASSERT_TRUE(kind.select(0, 2));
        // The remembered number outlives the change of song: a pattern written to slot 9 of the
        // first song makes 9 the proposal in the second one too.
        EXPECT_EQ(proposed(kind), kind.edited) << "a preset item: the number last written";
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(DomainActionTest, WithoutTheDeviceReadingASongSaysNotConnected)
{
    box.answers = {EMessageAnswer::Ok};
    // While connected, this action takes the connection down, so it works as a toggle; the
    // assertion below makes sure of that.
    domain.DoNamedAction("Connect");
    ASSERT_FALSE(domain.IsConnected());
    box.shown.clear();
    // The panel is opened by hand, since the action would refuse without a device. The functor
    // must close it even though its read cannot go ahead.
    SetBufferValue(V(&A::GetReadSongPanel), 1, nullptr, false, true);
    functors.Find("ReadSong")->Execute("");
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(28)});
    EXPECT_EQ(Panel(&A::GetReadSongPanel), 0);

    // The action makes the same check earlier: it reports the missing connection and does not open
    // the panel at all.
    domain.DoNamedAction("ReadSongPanel");
    EXPECT_EQ(Shown().back(), Message(28));
    EXPECT_EQ(Panel(&A::GetReadSongPanel), 0);
}

TEST_F(DomainActionTest, EachFunctorClosesItsPanelAndRunsItsOperation)
{
    // A song with room for more notes.
    for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i)
        if (model.GetSongInfos()[i].folder == SongFolder("SONG0001.ZT0"))
            ChosenSongIndex = static_cast<int>(i);
    ASSERT_TRUE(domain.ReadSelectedSong(false, true));
    // The three targets are set directly, as the choosers would set them. Each differs from the
    // others, so a functor using the wrong index would write to a slot the checks do not look at.
    ChosenWritePatternIndex = 7;
    ChosenWriteArrangeIndex = 3;
    ChosenWriteDrumKitIndex = 2;
    {
        // Each edit below leaves a mark that its case looks for later in the song: a pattern name,
        // an arrangement name and a pan of 5 on note 40.
        CModel::CPatternModifier scope(model);
        scope.Edit()->SetName("Written!");
    }
    {
        CModel::CArrangeModifier scope(model);
        scope.Edit()->name = "ArrWrit!";
    }
    {
        CModel::CDrumKitModifier scope(model);
        scope.Edit()->FindNote(40)->pan = 5;
    }
    const std::string otherSong = SongFolder("SONG0002.ZT0");
    int otherIndex = -1;
    for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i)
        if (model.GetSongInfos()[i].folder == otherSong)
            otherIndex = static_cast<int>(i);
    ASSERT_GE(otherIndex, 0);

    struct Case {
        const char* functor;
        CPimValue* (CBufferAccessor::*panel)() const;
        // Runs just before the functor, for state that must not be set while earlier cases run,
        // such as a new ChosenSongIndex.
        std::function<void()> prepare;
        std::function<bool()> done;
    };
    // A copy of the song's kit 4, so that changing the pan to 99 touches neither the song nor the
    // working kit. It is declared outside the loop because ToneCopySourceKit points at it while
    // the functor runs.
    CDrumKit source = model.GetSong().drumKits[4];
    source.FindNote(41)->pan = 99;
    // ReadSong has to stay last: it replaces the song in which the three write cases look for
    // their results.
    const Case cases[] = {
        {"WritePattern", &A::GetWritePatternPanel, [] {},
         [&] { return model.GetSong().patterns[7].name == "Written!"; }},
        {"WriteArrange", &A::GetWriteArrangePanel, [] {},
         [&] { return model.GetSong().arranges[3].name == "ArrWrit!"; }},
        {"WriteDrumKit", &A::GetWriteDrumKitPanel, [] {},
         [&] { return model.GetSong().drumKits[2].FindNote(40)->pan == 5; }},
        {"ToneCopy", &A::GetToneCopyPanel,
         [&] {
             // Source kit and note number are both needed: the copy lands on note 41 of the
             // working kit, where the check expects the 99.
             ToneCopySourceKit = &source;
             SetBufferValue(V(&A::GetDrumKitNoteNumber), 41, nullptr, false, true);
         },
         [&] { return model.GetWorkingDrumKit().FindNote(41)->pan == 99; }},
        {"ReadSong", &A::GetReadSongPanel, [&] { ChosenSongIndex = otherIndex; },
         [&] { return model.GetSong().info.folder == otherSong; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functor);
        c.prepare();
        // Questions whether to discard other edits are answered with OK.
        box.answers.assign(4, EMessageAnswer::Ok);
        box.shown.clear();
        // Opening the panel by hand gives the functor something to close, whichever case ran
        // before.
        SetBufferValue(V(c.panel), 1, nullptr, false, true);
        ASSERT_NE(functors.Find(c.functor), nullptr);
        // The argument has no influence on the result, and the empty return value is part of what
        // the functors promise.
        EXPECT_EQ(functors.Find(c.functor)->Execute("ignored"), "");
        EXPECT_EQ(Number(c.panel), 0);
        EXPECT_TRUE(c.done());
        // Questions about discarding edits are allowed here, so only these five texts are ruled
        // out. Other tests see 22 when a song cannot be read and 26 when there is no song.
        EXPECT_THAT(Shown(), testing::Each(testing::Not(testing::AnyOf(Message(21), Message(22), Message(23),
                                                                        Message(26), Message(34)))));
    }
    // The written files hold what was written.
    CSong reread(&model.GetPreset());
    CSong::CInfo info;
    info.SetFolder(SongFolder("SONG0001.ZT0"));
    ASSERT_TRUE(reread.ReadFromFolder(info));
    EXPECT_EQ(reread.patterns[7].name, "Written!");
    EXPECT_EQ(reread.arranges[3].name, "ArrWrit!");

    // The export functors stop the previews before they ask for a file.
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
    for (const char* name : {"ExportPattern", "ExportArrange"}) {
        // The arrangement preview is the one running for both exports, so the pattern export has
        // to stop it too and not just its own preview.
        domain.StartArrangePreview(false);
        ASSERT_TRUE(arrangePreviewer.IsRunning());
        EXPECT_EQ(functors.Find(name)->Execute(""), "");
        EXPECT_FALSE(arrangePreviewer.IsRunning()) << name;
    }
    // No answers were queued, so both questions count as cancelled, but each was asked and
    // recorded.
    EXPECT_EQ(dialogs.requests.size(), 2u);
}

// An export asks for the file with a save question that offers the item's
// name, writes the file the command line would write, and changes nothing
// in the model; a failure says why and leaves no file.
TEST_F(DomainActionTest, ExportsTheWorkingItemsThroughASaveQuestion)
{
    // Settings and dialogs live in memory and are declared before their scopes. Locals are
    // destroyed in reverse order, so each scope ends while the object it refers to still exists.
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
    Platform::CTempFolder out(ZTE_BINARY_DIR, "export-domain");
    // This entry decides the folder in which the save question starts; the requests are checked
    // against it below, closing slash included.
    GT::WriteProfileString("MIDI", "InitialDirectory", out.Path() + "/");
    ASSERT_TRUE(model.SelectPattern(1, 2, false, false));
    ASSERT_TRUE(model.SelectArrange(1, 0, false, false, false));
    // The pattern export takes its tempo from this buffer value, so the same 965 is handed to
    // BuildPatternSmf when the expected bytes are made.
    SetBufferValue(V(&A::GetTempo), 965, nullptr, true, true);
    {
        CModel::CPatternModifier scope(model);
        scope.Edit()->notes.push_back({0, 10, 60, 99}); // an edit not yet written goes out too
    }
    // Copies and not references: they hold the state before the exports, and both the expected
    // files and the unchanged checks are worked out from them.
    const CPattern pattern = model.GetWorkingPattern();
    const CArrange arrange = model.GetWorkingArrange();
    const bool patternEdited = model.IsPatternEdited();
    const bool arrangeEdited = model.IsArrangeEdited(true);

    // An accepted answer carries true and the chosen path, a cancelled one false and no path. Each
    // export takes one, so it is queued just before the call.
    dialogs.answers.push_back({{}, {true, {out / "pattern.mid"}, 0}});
    EXPECT_TRUE(domain.ExportWorkingPattern());
    dialogs.answers.push_back({{}, {true, {out / "arrangement.mid"}, 0}});
    EXPECT_TRUE(domain.ExportWorkingArrange());
    ASSERT_EQ(dialogs.requests.size(), 2u);
    for (const Platform::FileDialogRequest& request : dialogs.requests) {
        EXPECT_FALSE(request.open);
        EXPECT_TRUE(request.confirmOverwrite);
        EXPECT_EQ(request.folder, out.Path() + "/");
        EXPECT_EQ(request.defaultSuffix, "mid");
        EXPECT_EQ(request.filters.at(0).patterns, std::vector<std::string>{"*.mid"});
    }
    EXPECT_EQ(dialogs.requests[0].fileName, ExportDefaultFileName(pattern.name, ".mid"));
    EXPECT_EQ(dialogs.requests[1].fileName, ExportDefaultFileName(arrange.name, ".mid"));
    EXPECT_EQ(TakeShown(), "");

    std::vector<std::uint8_t> bytes;
    std::string why;
    // The expected bytes are built directly from the copies, with the command's default hit
    // length. A difference in tempo, notes or hit length would show in the comparison of whole
    // files.
    ASSERT_TRUE(BuildPatternSmf(pattern, 965, bytes, why, CMidiExportVerb::kDefaultHitLength));
    EXPECT_EQ(FolderBytes(out.Path()).at("pattern.mid"), std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(BuildArrangeSmf(arrange, model.GetPreset().patterns, &model.GetSong().patterns, bytes, why, CMidiExportVerb::kDefaultHitLength));
    EXPECT_EQ(FolderBytes(out.Path()).at("arrangement.mid"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(model.GetWorkingPattern().notes, pattern.notes);
    EXPECT_EQ(model.GetWorkingArrange().steps, arrange.steps);
    // An export is not a write into the song, so an edited item must still count as edited
    // afterwards.
    EXPECT_EQ(model.IsPatternEdited(), patternEdited);
    EXPECT_EQ(model.IsArrangeEdited(true), arrangeEdited);

    // A name that is a folder, a folder that cannot be written: why, and nothing left behind.
    std::filesystem::create_directories(out / "folder.mid");
    const std::string locked = out / "locked";
    std::filesystem::create_directories(locked);
    // Without the write right nothing can be created inside, while read and execute still allow
    // the folder to be listed for the checks below.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const CFolderBytes before = FolderBytes(out.Path());
    Platform::WithAndWithoutRootsRights([&] {
        for (const auto& [target, reason] : {std::pair<std::string, std::string>{out / "folder.mid", "Is a directory"},
                                             {locked + "/x.mid", "Permission denied"}}) {
            // access() asks for the rights the process has at this moment, so the row is skipped
            // only where the write would succeed. The row with folder.mid runs in either case.
            if (target.starts_with(locked) && ::access(locked.c_str(), W_OK) == 0)
                continue; // root's rights write anywhere: the row is for the run without them
            dialogs.answers.push_back({{}, {true, {target}, 0}});
            EXPECT_FALSE(domain.ExportWorkingPattern());
            const std::string shown = TakeShown();
            // The shown text starts with message 18 on its own line, followed by the system's
            // reason. Only the reason's wording is looked for, wherever it stands in the rest.
            EXPECT_TRUE(shown.starts_with(Message(18) + "\n")) << shown;
            EXPECT_NE(shown.find(reason), std::string::npos) << shown;
        }
    });
    EXPECT_EQ(ChangedFiles(before, FolderBytes(out.Path())), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);

    // Cancel writes nothing and says nothing.
    const std::size_t asked = dialogs.requests.size();
    // With no answer queued the fake dialog reports a cancel, but the request is still counted.
    EXPECT_FALSE(domain.ExportWorkingPattern());
    EXPECT_EQ(dialogs.requests.size(), asked + 1);
    EXPECT_EQ(TakeShown(), "");

    // Without the song, an arrangement of song patterns cannot be exported: message 26, no question.
    domain.Disconnect(false, false);
    // The steps are put back from the copy after disconnecting, so the check does not depend on
    // what that did to the working arrangement. Bank 1 then makes the first step point into the
    // song that is gone.
    model.GetWorkingArrange().steps = arrange.steps;
    model.GetWorkingArrange().steps.front().bank = 1;
    EXPECT_FALSE(domain.ExportWorkingArrange());
    EXPECT_EQ(TakeShown(), Message(26));
    // The count has not moved, which shows that the missing song is noticed before a file is asked
    // for.
    EXPECT_EQ(dialogs.requests.size(), asked + 1);
    // The closing step is not played: a song pattern named there needs no song, as in the command.
    model.GetWorkingArrange().steps = {{0, 1200, 0, 0, 1}, {1, 1200, 1, 0, 1}};
    dialogs.answers.push_back({{}, {false, {}, 0}});
    EXPECT_FALSE(domain.ExportWorkingArrange());
    EXPECT_EQ(TakeShown(), "");
    EXPECT_EQ(dialogs.requests.size(), asked + 2);
    // A built-in pattern goes out without a device; a name of blanks offers "untitled.mid".
    ASSERT_TRUE(model.SelectPattern(0, 0, false, false));
    // The name is emptied after the selection, because selecting a pattern brings its own name
    // along.
    model.GetWorkingPattern().SetName("");
    dialogs.answers.push_back({{}, {true, {out / "untitled.mid"}, 0}});
    EXPECT_TRUE(domain.ExportWorkingPattern());
    EXPECT_EQ(dialogs.requests.back().fileName, "untitled.mid");
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "untitled.mid"));
}

// A MIDI export under the name of another kind of file ("take.wav") is asked about: Yes writes
// it as "take.mid" (asking before that replaces a file), No as typed, Cancel not at all. A name
// of no kind the program knows, or of the export's own, is taken without a word.
TEST_F(DomainActionTest, AnExportUnderAnotherKindsExtensionAsksWhichNameToWrite)
{
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
    Platform::CTempFolder out(ZTE_BINARY_DIR, "export-extension");
    // A built-in pattern is used because it can be exported without help from the song; only the
    // file's name matters in this test.
    ASSERT_TRUE(model.SelectPattern(0, 0, false, false));
    const std::string question = "“take.wav” ends in .wav, but the file written is of the type "
                                 "Standard MIDI Files (*.mid).\nSave it as “take.mid” instead?";
    using A = EMessageAnswer;
    // One row per typed name. For "old.wav" the first Yes turns the name into "old.mid", which
    // exists, so a second question follows: No leaves the file alone, Yes replaces it.
    const struct {
        const char* typed;
        // Inside this test A stands for the message answers and hides the file-wide alias for the
        // buffer accessor.
        std::vector<A> answers;
        bool written;
        std::set<std::string> files; // in the folder afterwards, which held "old.mid"
        std::size_t questions;
    } rows[] = {
        {"take.wav", {A::Yes}, true, {"old.mid", "take.mid"}, 1},
        {"take.WAV", {A::No}, true, {"old.mid", "take.WAV"}, 1},
        {"take.wav", {A::Cancel}, false, {"old.mid"}, 1},
        {"take.wav", {A::Closed}, false, {"old.mid"}, 1},
        {"take.aiff", {A::Yes}, true, {"old.mid", "take.mid"}, 1},
        {"take.mid", {}, true, {"old.mid", "take.mid"}, 0},
        {"take.v2", {}, true, {"old.mid", "take.v2"}, 0},
        {"old.wav", {A::Yes, A::No}, false, {"old.mid"}, 2},
        {"old.wav", {A::Yes, A::Yes}, true, {"old.mid"}, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        // The folder is emptied and made again for each row, so the names found afterwards come
        // from that row alone.
        std::filesystem::remove_all(out.Path());
        std::filesystem::create_directories(out.Path());
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the export looks at the folder.
        std::ofstream(out / "old.mid") << "old";
        box.answers.assign(row.answers.begin(), row.answers.end());
        // box.shown keeps growing over the rows. The earlier size gives both the number of new
        // questions and the index of the row's first one.
        const std::size_t before = box.shown.size();
        dialogs.answers.push_back({{}, {true, {out / row.typed}, 0}});
        EXPECT_EQ(domain.ExportWorkingPattern(), row.written);
        EXPECT_EQ(box.shown.size() - before, row.questions);
        // The full text is compared only for the exact spelling "take.wav", since the question
        // quotes the typed name and its extension.
        if (row.questions > 0 && std::string(row.typed) == "take.wav")
        {
            EXPECT_EQ(box.shown[before].text, question);
        }
        if (row.questions > 1)
        {
            EXPECT_EQ(box.shown.back().text, "“old.mid” already exists.\nDo you want to replace it?");
        }
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, row.files);
        // Both sides are truth values: "old" must survive unless the row wrote a file after two
        // questions. Only the last row has written true and questions 2, so there the content must
        // have changed.
        EXPECT_EQ(FolderBytes(out.Path()).at("old.mid") == "old", !(row.written && row.questions == 2));
    }
}

TEST_F(DomainActionTest, AProtectedSongAsksBeforeEveryWrite)
{
    ChosenWritePatternIndex = 1;
    // The flag is set in memory only, which is enough: the write looks at the loaded song's info.
    model.GetSong().info.protect = true;
    const std::string before = model.GetSong().patterns[1].name;
    box.answers = {EMessageAnswer::Cancel};
    EXPECT_FALSE(domain.WriteSelectedPattern());
    // The question comes before the song is touched, so after Cancel slot 1 still has its former
    // name.
    EXPECT_EQ(box.shown.back().text, Message(15));
    EXPECT_EQ(model.GetSong().patterns[1].name, before);
}

// A tone goes into the song folder the moment it is loaded: a protected song
// asks before the file is chosen, as every write into it does, and Cancel
// leaves the folder as it was. Without a song there is nothing to load into.
TEST_F(DomainActionTest, LoadingAToneIntoAProtectedSongAsksFirst)
{
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
    Platform::CTempFolder files{ZTE_BINARY_DIR, "action-tone"};
    const std::string wave = files / "snare.wav";
    // The sox program makes a real file to load: a mono, 16-bit sine tone of 0.2 seconds at 44100
    // Hz. It must be installed, or the test stops here.
    ASSERT_EQ(RunProgram({"sox", "-r", "44100", "-n", "-r", "44100", "-c", "1", "-b", "16", wave, "synth", "0.2",
                          "sine", "440"}),
              0);

    // This song of the generated folder is already marked as protected, which is asserted after it
    // has been read.
    const std::string folder = SongFolder("SONG0005.ZT0");
    for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i)
        if (model.GetSongInfos()[i].folder == folder)
            ChosenSongIndex = static_cast<int>(i);
    box.answers = {EMessageAnswer::Ok};  // whether to discard the edits
    ASSERT_TRUE(domain.ReadSelectedSong(false, true));
    ASSERT_TRUE(model.GetSong().info.protect);
    // The working kit must come from the song, as bank 1 does, and the note must be chosen, since
    // the loaded tone is assigned to that note.
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    constexpr int kNote = 38;
    SetBufferValue(V(&A::GetDrumKitNoteNumber), kNote, nullptr, false, true);
    // A copy, because the second ToneLoad changes this note in the working kit; the bytes taken
    // next serve the same purpose for the folder.
    const CDrumKit::CNote before = *model.GetWorkingDrumKit().FindNote(kNote);
    const CFolderBytes bytes = FolderBytes(folder);
    box.shown.clear();

    // The file answer is queued before the cancelled attempt on purpose. That attempt must not ask
    // for a file, so the answer is still there for the second one.
    dialogs.answers.push_back({{}, {true, {wave}, 0}});
    box.answers = {EMessageAnswer::Cancel};
    domain.DoNamedAction("ToneLoad");
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(14)});
    EXPECT_TRUE(dialogs.requests.empty()) << "no file is asked for";
    EXPECT_EQ(ChangedFiles(bytes, FolderBytes(folder)), std::vector<std::string>{});
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(kNote)->tone, before.tone);
    // Besides the folder and the tone, the edited mark has to stay off, or a later action would
    // ask about an edit that was never made.
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0);

    box.shown.clear();
    box.answers = {EMessageAnswer::Ok};
    domain.DoNamedAction("ToneLoad");
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(14)});
    EXPECT_EQ(dialogs.requests.size(), 1u);
    const CDrumKit::CNote& after = *model.GetWorkingDrumKit().FindNote(kNote);
    // Group 1 marks a tone of the song, so the note's tone number can be turned into the name of
    // the file that should now be in the song folder.
    ASSERT_EQ(after.toneGroup, 1);
    const std::string toneFile = CToneFile::SlotFileName(after.tone);
    const CFolderBytes loaded = FolderBytes(folder);
    ASSERT_EQ(loaded.count(toneFile), 1u) << "the tone's file is written";
    // Exactly one file differs: the tone goes to disk at once, while the kit that refers to it
    // stays an unsaved edit.
    EXPECT_EQ(ChangedFiles(bytes, loaded), std::vector<std::string>{toneFile}) << "nothing else is written yet";

    // No kit of the song uses the new tone, yet reading another song keeps
    // its file: nobody agreed to a deletion.
    for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i)
        if (model.GetSongInfos()[i].folder == SongFolder("SONG0001.ZT0"))
            ChosenSongIndex = static_cast<int>(i);
    box.answers.assign(4, EMessageAnswer::Ok);  // whether to discard the edited kit
    ASSERT_TRUE(domain.ReadSelectedSong(false, true));
    // Compared with the folder after loading and not with the first state, so both a deleted tone
    // and a kit saved along the way would show.
    EXPECT_EQ(ChangedFiles(loaded, FolderBytes(folder)), std::vector<std::string>{});

    domain.Disconnect(false, false);
    box.shown.clear();
    domain.DoNamedAction("ToneLoad");
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(26)});
    // Still the single request from the successful load: without a song the action stops at
    // message 26 and opens no dialog.
    EXPECT_EQ(dialogs.requests.size(), 1u);
}

TEST_F(DomainActionTest, ASongThatFailsToReadDisconnectsWithoutEject)
{
    // The song was listed when the device was connected, so it can still be chosen, and the
    // missing file is met only while reading.
    std::filesystem::remove(SongFolder("SONG0002.ZT0") + "PATTERN.ZT0");
    for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i)
        if (model.GetSongInfos()[i].folder == SongFolder("SONG0002.ZT0"))
            ChosenSongIndex = static_cast<int>(i);
    EXPECT_FALSE(domain.ReadSelectedSong(false, true));
    EXPECT_FALSE(domain.IsConnected());
    // The connection is dropped because the read failed, not because the user asked for it, so the
    // volume must not be ejected.
    EXPECT_TRUE(volumes.ejected.empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(22)});
}

TEST_F(DomainActionTest, PlayStatesFollowStartsAndStops)
{
    model.AddListener(&listener);
    // Keeps only the play state events, codes 12 to 15, each with its first value. It empties
    // heard as well, so a call reports just what happened since the one before.
    const auto fired = [&] {
        std::vector<std::pair<int, int>> states;
        for (const CHeard& h : heard)
            if (h.code >= 12 && h.code <= 15)
                states.push_back({h.code, h.a});
        heard.clear();
        return states;
    };
    // Stopping a running preview must give the same events either way; the button flag matters
    // only once the preview has stopped.
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "stopped by the button" : "stopped otherwise");
        PatternStopByButton = byButton;
        domain.StartPatternPreview(false);
        ASSERT_TRUE(patternPreviewer.IsRunning());
        EXPECT_EQ(domain.GetPlayState(), 15);
        // The output counts single values, two per frame, so this stands for 22050 frames.
        output.values = 2 * 22050;  // half a second into the round
        // The reported position is in ticks of the whole pattern. A sliced preview plays from the
        // slice start, which therefore has to be added.
        const int expected = preview.FramesToTicks(22050) +
                             (patternPreviewer.IsSliced() ? patternPreviewer.GetSliceStart() : 0);
        ASSERT_GT(expected, 0);
        domain.StopPatternPreview();
        EXPECT_FALSE(patternPreviewer.IsRunning());
        // The start reports 15 with no position, given as -1, and the stop reports 12 with the
        // tick where playback ended.
        EXPECT_EQ(fired(), (std::vector<std::pair<int, int>>{{15, -1}, {12, expected}}));
    }
    // From 12 a stop moves on only when the user asked for it.
    PatternStopByButton = false;
    domain.StopPatternPreview();
    EXPECT_TRUE(fired().empty());
    // From 12 the first stop moves to 13 and the second to 14. The third stays at 14 but is still
    // reported, so listeners hear three events.
    PatternStopByButton = true;
    domain.StopPatternPreview();
    domain.StopPatternPreview();
    domain.StopPatternPreview();
    EXPECT_EQ(fired(), (std::vector<std::pair<int, int>>{{13, -1}, {14, -1}, {14, -1}}));
}

TEST_F(DomainActionTest, OnlyOnePreviewPlaysAtATime)
{
    model.AddListener(&listener);
    domain.StartPatternPreview(false);
    // Starting either preview must stop the other; both directions are tried, as each start is a
    // call of its own.
    domain.StartArrangePreview(false);
    EXPECT_FALSE(patternPreviewer.IsRunning());
    EXPECT_TRUE(arrangePreviewer.IsRunning());
    domain.StartPatternPreview(false);
    EXPECT_TRUE(patternPreviewer.IsRunning());
    EXPECT_FALSE(arrangePreviewer.IsRunning());

    // A restart only restarts what plays.
    domain.StopPreviews();
    domain.StartPatternPreview(true);
    domain.StartArrangePreview(true);
    EXPECT_FALSE(patternPreviewer.IsRunning());
    EXPECT_FALSE(arrangePreviewer.IsRunning());

    // Earlier events are dropped first. The stopped event must come last even though no preview is
    // running at this point.
    heard.clear();
    domain.StopPreviewsForArrange(false);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().code, CModelEvent::kPreviewsStopped);

    // Without a song, working items that point into one do not play.
    box.answers = {EMessageAnswer::Ok};
    // The action takes the connection down here, as the fixture starts connected. Only then is the
    // arrangement's kit group set to 1, which points into the song that is gone.
    domain.DoNamedAction("Connect");
    {
        CModel::CArrangeModifier scope(model);
        scope.Edit()->kitGroup = 1;
    }
    domain.StartPatternPreview(false);
    domain.StartArrangePreview(false);
    EXPECT_FALSE(patternPreviewer.IsRunning());
    EXPECT_FALSE(arrangePreviewer.IsRunning());
}

// A press of a play button that cannot sound says so, once; a restart of a
// running preview never asks for sound and never says anything.
TEST_F(DomainActionTest, APlayRequestThatCannotSoundSaysSoOncePerPress)
{
    struct Case {
        const char* what;
        // Sets up the state of the audio before the presses; only the first case leaves something
        // that can sound.
        std::function<void()> audio;
        bool sounds;
    };
    const Case cases[] = {
        {"a running stream", [&] { UsePlayer(0); player->PlayGenerator(nullptr); }, true},
        {"a stream the device refused", [&] { UsePlayer(3); player->PlayGenerator(nullptr); }, false},
        {"a stream that failed", [&] { UsePlayer(1); player->PlayGenerator(nullptr); }, false},
        {"a stream stopped since", [&] { UsePlayer(0); player->PlayGenerator(nullptr); player->Stop(); }, false},
        {"no audio at all", [] { CAudioAccess::GetInstance().Install(nullptr, nullptr, nullptr, nullptr, nullptr); },
         false},
    };
    // What one request shows, the queued message shown as at the next idle time.
    const auto shownBy = [&](const std::function<void()>& request) {
        box.shown.clear();
        request();
        return Shown();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previews are stopped while the former player is still in place, before the next case
        // replaces it.
        domain.StopPreviews();
        c.audio();
        // The result is dropped on purpose: the call shows what is still queued, so that changing
        // the audio adds nothing to the first press.
        Shown();
        const std::vector<std::string> said = c.sounds ? std::vector<std::string>{} : std::vector{Message(36)};
        // Two presses, because the message must come back on each one. Saying it only the first
        // time would pass a single round.
        for (int press = 0; press < 2; ++press) {
            EXPECT_EQ(shownBy([&] { domain.StartPatternPreview(false); }), said);
            EXPECT_EQ(patternPreviewer.IsRunning(), c.sounds);
            EXPECT_EQ(shownBy([&] { domain.StartArrangePreview(false); }), said);
            EXPECT_EQ(arrangePreviewer.IsRunning(), c.sounds);
        }
        EXPECT_TRUE(shownBy([&] {
                        // In the case with sound the arrangement is still playing and is
                        // restarted; in the others nothing plays. Neither may produce a message.
                        domain.StartPatternPreview(true);
                        domain.StartArrangePreview(true);
                    }).empty());
    }
}

// ---- Preferences -------------------------------------------------------------------------------------------

class DomainPreferenceTest : public CDomainFixture {
protected:
    // Gives back the path of the written file, so the result can be passed straight to
    // ReadPreferences.
    std::string Write(const std::string& text) { return userData.Write("Pref.$$$", text); }
    // Reads byte for byte, line ends included. A file that cannot be opened gives an empty string.
    std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DomainPreferenceTest, WrittenPreferencesReadBack)
{
    const std::string path = userData / "Pref.$$$";
    SetBufferValue(V(&A::GetVolume), 77, nullptr, false, true);
    SetBufferValue(V(&A::GetArrangeCellWidth), 40, nullptr, false, true);
    ASSERT_TRUE(domain.WritePreferences(path));
    // The whole text is compared, which fixes the order of the tags and the closing "--" line. The
    // song path keeps its tag even when it is empty.
    EXPECT_EQ(Read(path), "<volume>77</volume>\n<arrangeItemCellWidth>40</arrangeItemCellWidth>\n<songPath></songPath>\n--\n");
    // Masks out the group's read bit, which must not be set on the written file.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);

    // Both values are changed in between, so 77 and 40 can only come back from the file.
    SetBufferValue(V(&A::GetVolume), 10, nullptr, false, true);
    SetBufferValue(V(&A::GetArrangeCellWidth), 8, nullptr, false, true);
    ASSERT_TRUE(domain.ReadPreferences(path));
    EXPECT_EQ(Number(&A::GetVolume), 77);
    EXPECT_EQ(Number(&A::GetArrangeCellWidth), 40);
}

TEST_F(DomainPreferenceTest, MalformedLinesAreSkippedAndTheRestStillRead)
{
    struct Case {
        const char* what;
        const char* text;
        // The volume expected afterwards. A value outside the range is held to its nearest end,
        // 5000 to 127 and -7 to 0, but -1 is special and leaves the current 10.
        int volume;
        // The cell width expected afterwards. 2 is raised to 4, while 999999999999 does not fit a
        // 32-bit int and is skipped like unreadable text, so the 8 stays.
        int cellWidth;
    };
    // The values start at volume 10 and cell width 8 (range 4..64; volume 0..127).
    const Case cases[] = {
        {"both", "<volume>90</volume>\n<arrangeItemCellWidth>30</arrangeItemCellWidth>\n<songPath>/x/</songPath>\n--\n", 90, 30},
        {"volume -1 leaves it", "<volume>-1</volume>\n<arrangeItemCellWidth>30</arrangeItemCellWidth>\n", 10, 30},
        {"unparsable volume", "<volume>loud</volume>\n<arrangeItemCellWidth>30</arrangeItemCellWidth>\n", 10, 30},
        {"volume too large", "<volume>5000</volume>\n<arrangeItemCellWidth>30</arrangeItemCellWidth>\n", 127, 30},
        {"volume below range", "<volume>-7</volume>\n", 0, 8},
        {"cell width too large", "<volume>90</volume>\n<arrangeItemCellWidth>999999999999</arrangeItemCellWidth>\n", 90, 8},
        {"cell width held to range", "<volume>90</volume>\n<arrangeItemCellWidth>2</arrangeItemCellWidth>\n", 90, 4},
        {"empty file", "", 10, 8},
        {"only the volume", "<volume>3</volume>", 3, 8},
        {"binary garbage", "\x01\x02\xff\xfe <volume>", 10, 8},
        {"tags without value", "<volume></volume>\n<arrangeItemCellWidth></arrangeItemCellWidth>\n", 10, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both values are reset for each row; otherwise a skipped line would show the row before
        // it instead of the start value.
        SetBufferValue(V(&A::GetVolume), 10, nullptr, false, true);
        SetBufferValue(V(&A::GetArrangeCellWidth), 8, nullptr, false, true);
        // Even an empty or garbled file counts as read. Only a file that is not there gives false,
        // as checked after the loop.
        EXPECT_TRUE(domain.ReadPreferences(Write(c.text)));
        EXPECT_EQ(Number(&A::GetVolume), c.volume);
        EXPECT_EQ(Number(&A::GetArrangeCellWidth), c.cellWidth);
    }
    EXPECT_FALSE(domain.ReadPreferences(userData / "missing"));
    EXPECT_EQ(Number(&A::GetVolume), 10);
}

// ---- File questions ----------------------------------------------------------------------------------------

class FileQuestionTest : public ::testing::Test {
protected:
    // Fresh settings for each test, so a folder remembered by one cannot become the starting
    // folder of another.
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
};

TEST_F(FileQuestionTest, AChosenFileGivesItsPathAndItsFolderIsRemembered)
{
    GT::WriteProfileString("MIDI", "InitialDirectory", "/music/");
    // The backslash is part of the file's name here. The path must come back unchanged, and the
    // remembered folder ends at the last forward slash, giving "/music/drums/".
    dialogs.answers.push_back({{"/music/drums"}, {true, {"/music/drums/a\\b.mid"}, 0}});
    std::string path = "untouched";
    ASSERT_TRUE(AskOpenSmfFileName(true, path));
    EXPECT_EQ(path, "/music/drums/a\\b.mid");
    EXPECT_EQ(GT::GetProfileString("MIDI", "InitialDirectory", ""), "/music/drums/");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const Platform::FileDialogRequest& request = dialogs.requests[0];
    EXPECT_TRUE(request.open);
    // The question started in the folder stored beforehand; the new one is stored only after the
    // choice.
    EXPECT_EQ(request.folder, "/music/");
    EXPECT_EQ(request.fileName, "");
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_EQ(request.defaultSuffix, "mid");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"*.mid"});
    EXPECT_EQ(request.filters[1].patterns, std::vector<std::string>{"*.*"});

    dialogs.answers.push_back({{}, {true, {"/samples/kick.aif"}, 0}});
    ASSERT_TRUE(AskOpenAudioFileName(true, path));
    EXPECT_EQ(path, "/samples/kick.aif");
    EXPECT_EQ(dialogs.requests[1].filters[0].patterns,
              (std::vector<std::string>{"*.wav", "*.aif", "*.aiff", "*.aifc", "*.flac", "*.ogg", "*.oga", "*.opus",
                                        "*.mp3"}));
    EXPECT_EQ(dialogs.requests[1].defaultSuffix, "wav");
    // Audio files remember their folder in a section of their own, so opening a sample leaves the
    // MIDI folder where it was.
    EXPECT_EQ(GT::GetProfileString("WAV", "InitialDirectory", ""), "/samples/");
    EXPECT_EQ(GT::GetProfileString("MIDI", "InitialDirectory", ""), "/music/drums/");
}

TEST_F(FileQuestionTest, CancelGivesFalseAndStoresNothing)
{
    // The user looked into another folder before cancelling. Neither that folder nor the filter
    // may be stored, and the caller's path keeps its old text.
    dialogs.answers.push_back({{"/elsewhere"}, {false, {}, 1}});
    std::string path = "untouched";
    EXPECT_FALSE(AskOpenAudioFileName(true, path));
    EXPECT_EQ(path, "untouched");
    std::string stored;
    // A false from Read means that no entry exists, which is stricter than finding an empty one.
    EXPECT_FALSE(settings.Read("WAV", "InitialDirectory", stored));
    EXPECT_FALSE(settings.Read("WAV", "InitialFilterIndex", stored));
}

}  // namespace
