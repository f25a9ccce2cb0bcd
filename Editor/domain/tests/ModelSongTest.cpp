/*
 * Drives the editor's model against a generated device folder and checks what ends up in the
 * working copies, the song in memory, the files on disk, the message queue and the voices of the
 * player's generator. A test usually reads a song by its folder, selects or edits a pattern,
 * arrangement or kit, calls one model operation and then compares those places with each other.
 * Sound is checked without hardware: the test pulls samples from a fake output itself. The import
 * tests build on the same fixture and add sound and MIDI files made on the spot. Editor values,
 * queued messages and device files carry over between the steps of one test, so the steps depend
 * on their order.
 */
#include "Editor/domain/medium/MediumIo.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/tests/FolderBytes.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "audio/Player.h"
#include "audio/tests/PlayerFixture.h"
#include "platform/fakes/TempFolder.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/transfer/ToneImport.h"
#include "Editor/domain/tests/RunProgram.h"
#include "audio/AudioThread.h"
#include "foundation/ml/tests/SmfTestSupport.h"
#include "tools/devicegen/DeviceGenerator.h"
#include "tools/testsupport/AllocationCounter.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

using Platform::EMessageAnswer;
using A = CBufferAccessor;
using CHeard = CRecordingModelListener::CHeard;

// The voices sounding on, or (`choked`) those a choke fades out.
std::vector<std::string> VoiceNames(CSynthesizeGenerator& generator, bool choked = false)
{
    // The names keep the order in which the generator reports its voices, and the tests compare
    // whole lists, so the order in which voices were started matters in their expectations. A
    // voice being faded out by a choke is left out unless `choked` is set, and then it is the only
    // kind returned.
    std::vector<std::pair<std::string, CSynthesizeGenerator::CVoiceState>> states;
    CSynthesizeGenerator::CModifier scope(generator);
    scope.GetVoiceStates(states);
    std::vector<std::string> names;
    for (const auto& [name, state] : states)
        if (state.choked == choked)
            names.push_back(name);
    return names;
}

// The songs of the device generator, with the player's generator pulled by
// a fake output device, and the previews playing through it.
class ModelSongTest : public CModelFixture {
protected:
    // The base constructor has already installed previewers that play nowhere; this second
    // installation replaces them with ones that sound through `player`. It can take the members'
    // addresses because they are constructed before this body runs.
    ModelSongTest()
    {
        CAudioAccess::GetInstance().Install(&player, &player.GetGenerator(), &playerPreview, &playerPatterns,
                                            &playerArranges);
    }
    // Puts back the table of file calls, so that a test which replaced one, such as the failing
    // rename, does not pass it on to the next test in the process.
    ~ModelSongTest() override { GetMediumCalls() = m_calls; }

    // The base step must come first: it builds the value tree and loads the synthesis waves the
    // model works with. The device folder has to be generated before the song list is read, since
    // IndexOf searches that list.
    void SetUp() override
    {
        CModelFixture::SetUp();
        ASSERT_TRUE(DeviceGen::GenerateDevice(m_root.Path(), kWaveDataFile));
        std::string current;
        ASSERT_TRUE(model.ReloadSongList(Device(), current));
    }

    // Ends in a slash, because song folder names and file names are appended to it directly.
    std::string Device() const { return m_root.Path() + "/QUORIX/ZT0/"; }
    // Finds a song by its full folder path, closing slash included, so the tests do not depend on
    // the order of the song list. An unknown folder records a failure but does not stop the test,
    // which goes on with -1.
    int IndexOf(const std::string& folder) const
    {
        const CSongInfos& infos = const_cast<CModel&>(model).GetSongInfos();
        for (std::size_t i = 0; i < infos.size(); ++i)
            if (infos[i].folder == Device() + folder + "/")
                return static_cast<int>(i);
        ADD_FAILURE() << "no song " << folder;
        return -1;
    }

    Platform::CTempFolder m_root{ZTE_BINARY_DIR, "model-device"};
    // A copy of the file calls as they stood when the fixture was constructed; the destructor
    // writes it back.
    CMediumCalls m_calls = GetMediumCalls();
    // Its `last` is the output opened most recently. Nothing sounds until a test calls Pull on it,
    // which makes the amount of sound produced repeatable.
    std::shared_ptr<PlayerTest::CFakeFacade> facade = std::make_shared<PlayerTest::CFakeFacade>();
    // The player and the three previewers below are declared in the order they refer to each
    // other, so each is constructed after the one it uses and destroyed before it.
    CPlayerWin player{facade};
    CPreview playerPreview{&player};
    CPatternPreviewer playerPatterns{playerPreview};
    CArrangePreviewer playerArranges{playerPreview};
    std::vector<CHeard> heard;
};

// Follows one read through its effects: the event, the song index, the combo rebuild, the
// selections and the working pattern. The two reads at the end fail by their return value, one on
// an index past the list and one on a folder that does not exist.
TEST_F(ModelSongTest, ReadingASongNamesItsKitsAndResetsTheSelections)
{
    CRecordingModelListener listener("editor", heard);
    model.AddListener(&listener);
    int rebuilt = 0;
    model.SetSongCombosRebuildHook([&] { ++rebuilt; });
    const int index = IndexOf("SONG0002.ZT0");
    ASSERT_TRUE(model.ReadSong(index, false, false, false));
    for (int k = 0; k < CSong::DrumKitCount; ++k)
        EXPECT_EQ(model.GetSong().drumKits[static_cast<std::size_t>(k)].name, "SongKit" + std::to_string(k + 1));
    ASSERT_FALSE(heard.empty());
    // Just the first event is pinned down: listeners hear of the new song before anything else the
    // read may send.
    EXPECT_EQ(heard[0], (CHeard{"editor", CModelEvent::kSongRead, index, -1}));
    EXPECT_EQ(model.GetSongIndex(), index);
    EXPECT_EQ(rebuilt, 1);
    // Bank 1 is the song's own bank and bank 0 the built-in one, while numbers count from 0. The
    // read therefore selects the song's first pattern and first arrangement, and the working
    // pattern holds the same notes as patterns[0].
    EXPECT_EQ(Number(&A::GetPatternCurrentBank), 1);
    EXPECT_EQ(Number(&A::GetPatternCurrentNumber), 0);
    EXPECT_EQ(Number(&A::GetArrangeCurrentBank), 1);
    EXPECT_EQ(model.GetWorkingPattern().notes, model.GetSong().patterns[0].notes);
    EXPECT_EQ(V(&A::GetSongName)->GetString(), model.GetSong().info.name.substr(0, 8));
    // The update value is raised although the pattern does not count as edited: a fresh selection
    // has to be shown, but there is nothing to save.
    EXPECT_EQ(Number(&A::GetPatternUpdate), 1);
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 0);
    // The listener is a local object and the model outlives the test body, so it has to be taken
    // off the model before it goes out of scope.
    model.RemoveListener(&listener);

    EXPECT_FALSE(model.ReadSong(99, false, false, false));
    EXPECT_FALSE(model.ReadSongByFolder("/no/such/", false, false, false));
}

// The tempo follows the first step of the song's first arrangement; an empty
// arrangement has no tempo to give, and the tempo stays what it was.
TEST_F(ModelSongTest, ASongReadTakesTheTempoOfItsFirstArrangementsFirstStep)
{
    // Tempos are in tenths of a beat per minute, so 1200 is 120.0. The order of the rows matters:
    // the last song's first arrangement is empty, and its expected 600 is what the song before it
    // left behind.
    const struct {
        const char* folder;
        int tempo;
    } reads[] = {{"SONG0001.ZT0", 1200}, {"SONG0004.ZT0", 600}, {"SONG0002.ZT0", 600}, {"SONGFRGN.ZT0", 600}};
    for (const auto& read : reads) {
        SCOPED_TRACE(read.folder);
        ASSERT_TRUE(model.ReadSong(IndexOf(read.folder), false, false, false));
        EXPECT_EQ(Number(&A::GetTempo), read.tempo);
    }
    EXPECT_TRUE(model.GetWorkingArrange().IsEmpty()) << "the last song's first arrangement has no tempo of its own";
}

// Edits the working pattern, then reads a song with the flags that suppress questions. The edit
// must survive, still marked as edited, and no message box may have appeared.
TEST_F(ModelSongTest, ReadingWithoutQuestionsKeepsEditedWorkingCopies)
{
    ASSERT_TRUE(model.SelectPattern(0, 3, false, true));
    {
        // The inner block ends the modifier, and with it the edit, before the song is read.
        CModel::CPatternModifier scope(model);
        scope.Edit()->notes = {{0, 24, 36, 100}};
    }
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), true, true, false));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(model.GetWorkingPattern().notes, (std::vector<CPattern::CNote>{{0, 24, 36, 100}}));
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 1);
    // The quiet read leaves no stored answer and no raised no-ask flag, which would otherwise also
    // silence the questions of later operations.
    EXPECT_EQ(model.StoredAnswerSlot(), -1);
    EXPECT_FALSE(model.NoAskFlag());
}

// Checks the limit from both sides. A used pattern takes one record per note and one for its end,
// and all patterns of the song share the file's 5,000 records.
TEST_F(ModelSongTest, APatternFileHoldsFiveThousandNoteRecords)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    // Empties the whole song first, so that the records counted below are just those this test
    // puts in.
    for (CPattern& pattern : model.GetSong().patterns)
        pattern.notes.clear();
    // One note and its end take two records. With the 4,999 notes of the working pattern and their
    // end that makes 4,999 + 1 + 2 = 5,002, two more than fit.
    model.GetSong().patterns[7].notes = {{0, 24, 36, 100}};
    CPattern& working = model.GetWorkingPattern();
    working.name = "FULL    ";
    working.notes.assign(CPattern::MaxNotes, {0, 24, 36, 100});
    EXPECT_FALSE(model.WritePatternToSong(3)) << "4,999 notes, their end and two records of pattern 8";
    EXPECT_EQ(TakeShown(), Message(34));

    // Leaves 4,999 + 1 = 5,000 records. That this fits also shows that an empty pattern takes no
    // record at all, not even one for its end, since the other 99 patterns are empty now.
    model.GetSong().patterns[7].notes.clear();
    CRecordingModelListener listener("editor", heard);
    model.AddListener(&listener);
    ASSERT_TRUE(model.WritePatternToSong(3)) << "5,000 records fit";
    EXPECT_EQ(TakeShown(), "");
    // After the write the working pattern counts as the song's pattern 3, and the selection moves
    // to bank 1, number 3, to match.
    EXPECT_EQ(model.GetSongPatternNumber(), 3);
    EXPECT_EQ(model.GetSong().patterns[3].notes.size(), CPattern::MaxNotes);
    EXPECT_EQ(Number(&A::GetPatternCurrentBank), 1);
    EXPECT_EQ(Number(&A::GetPatternCurrentNumber), 3);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), (CHeard{"editor", CModelEvent::kPatternWritten, 3, -1}));
    model.RemoveListener(&listener);
}

// Makes the write fail at the file level, after the model has accepted the edit. Both the
// arrangement and the pattern must then report the failure and keep their edited state, so that
// the user can try again without losing work.
TEST_F(ModelSongTest, AFailedWriteShowsItsMessageAndStaysEdited)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    {
        CModel::CArrangeModifier scope(model);
        scope.Edit()->name = "CHANGED ";
    }
    {
        CModel::CPatternModifier scope(model);
        scope.Edit()->notes.clear();
    }
    // Stands in for a disk error at the moment the written file takes its final name. errno is set
    // because a failing rename reports its reason there. The fixture's destructor restores the
    // real call.
    GetMediumCalls().rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(model.WriteArrangeToSong(0));
    EXPECT_EQ(TakeShown(), Message(23));
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 1);
    EXPECT_FALSE(model.WritePatternToSong(0));
    EXPECT_EQ(TakeShown(), Message(23));
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 1);
    // A failed write must not make the working arrangement pass for the song's arrangement 0.
    EXPECT_EQ(model.GetSongArrangeNumber(), -1);
}

// A song file may declare more entries than the device keeps, and the song
// reads them all; the file's writer stores only the device's number. A write
// to an entry past it is refused with the write-failed message, the file as it
// was: written, it would store nothing and say it had.
TEST_F(ModelSongTest, AWriteToAnEntryItsFileCannotHoldIsRefusedWithItsMessage)
{
    // Each widening declares one entry more in the count at `countAt` and adds
    // a copy of the last entry's record (and of its own block at the file's end).
    const struct {
        const char* file;
        std::size_t countAt;
        std::size_t records;    // where the records start
        std::size_t recordSize; // in bytes
        std::size_t stored;     // the entries the file stores
        std::size_t blockSize;  // an entry's block at the end, 0 for none
        std::function<std::size_t()> readCount;
        std::function<bool()> write;
    } cases[] = {
        {"PATTERN.ZT0", 52, 64, 28, CPatternFile::PatternCount, 0,
         [&] { return model.GetSong().patterns.size(); }, [&] { return model.WritePatternToSong(100); }},
        {"ARRANGE2.ZT0", 52, 64, 16, CArrangeFile::ArrangeCount, CArrangeFile::StepCount * 12,
         [&] { return model.GetSong().arranges.size(); }, [&] { return model.WriteArrangeToSong(5); }},
        {"DRUMKIT.ZT0", 48, 52, 16, CDrumKitFile::DrumKitCount, CDrumKit::NoteCount * 8,
         [&] { return model.GetSong().drumKits.size(); }, [&] { return model.WriteDrumKitToSong(5); }},
    };
    // Reduces a kit to tone group, tone and pan, which can be compared across two copies of a
    // song. The note's pointer to its kit is left out, as it would tell the copies apart.
    const auto KitTones = [](const CDrumKit& kit) {
        std::vector<std::tuple<int, int, int>> tones;
        for (const CDrumKit::CNote& note : kit.notes)
            tones.emplace_back(note.toneGroup, note.tone, note.pan);
        return tones;
    };
    // The widened files stay in SONG0001 from one round to the next, so by the last round the
    // pattern and arrangement files declare an extra entry as well. Each write goes to the index
    // equal to the stored count, the first one past the end: 100, 5 and 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Device() + "SONG0001.ZT0/" + c.file;
        std::string bytes = Platform::ReadWholeFile(path);
        // Confirms that `countAt` really points at the entry count before it is changed; with a
        // different layout the patch below would damage some other field. Raising the low byte is
        // enough, as 100 and 5 become 101 and 6 without a carry.
        ASSERT_EQ(static_cast<unsigned char>(bytes[c.countAt]), c.stored);
        ++bytes[c.countAt];
        // Arrangements and kits keep one block per entry at the end of the file, so the new entry
        // gets a copy of the last block. Pattern records point to their notes by an offset, and
        // the copied record brings its offset along.
        if (c.blockSize != 0)
            bytes += bytes.substr(bytes.size() - c.blockSize);
        // The first byte after the existing records. For arrangements it is 64 + 5 * 16 = 144, so
        // bytes 128 to 143, the fifth record, are inserted again at 144 as the sixth.
        const std::size_t end = c.records + c.stored * c.recordSize;
        bytes.insert(end, bytes.substr(end - c.recordSize, c.recordSize));
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before the model reads it.
        ASSERT_TRUE(std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes);
        ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), true, false, false));
        ASSERT_EQ(c.readCount(), c.stored + 1) << "the song reads every entry the file declares";
        // A full copy, taken before the refused write, to show that memory stays as unchanged as
        // the file.
        const CSong before = model.GetSong();
        // Empties the message queue, so that the message checked after the write can come from
        // nowhere else.
        ASSERT_EQ(TakeShown(), "");

        EXPECT_FALSE(c.write());
        EXPECT_EQ(TakeShown(), Message(23));
        // Compared inside EXPECT_TRUE, which keeps a failure from printing two whole binary files.
        EXPECT_TRUE(Platform::ReadWholeFile(path) == bytes) << "the file is as it was";
        const CSong& after = model.GetSong();
        EXPECT_EQ(after.patterns.back().notes, before.patterns.back().notes);
        EXPECT_EQ(after.arranges.back().steps, before.arranges.back().steps);
        EXPECT_EQ(KitTones(after.drumKits.back()), KitTones(before.drumKits.back()));
    }
}

// Cancelling the question about a protected song makes RequireDrumKitName return false. The test
// first confirms that the generated song is protected, without which no question would be
// expected.
TEST_F(ModelSongTest, AProtectedSongIsWrittenOnlyAfterTheQuestion)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0005.ZT0"), false, false, false));
    ASSERT_TRUE(model.GetSong().info.protect);
    box.answers = {EMessageAnswer::Cancel};
    EXPECT_FALSE(model.RequireDrumKitName(true));
    EXPECT_EQ(box.shown.back().text, Message(14));
}

// A selected kit's working copy has no tone on notes 27, 35, 40 and 75, a
// song kit's as a preset kit's; a song kit written back is stored so, in the
// song and in its file.
TEST_F(ModelSongTest, ASongKitWrittenBackHasNoToneOnTheNotesASelectionSilences)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    int kit = -1;
    std::vector<int> sounding;
    // Looks for the first song kit with a tone on at least one of the four notes. The loop stops
    // as soon as something is found, so `kit` then names that kit and `sounding` lists those of
    // its notes that must fall silent.
    for (int k = 0; k < CSong::DrumKitCount && sounding.empty(); ++k) {
        for (const int note : {27, 35, 40, 75})
            if (const CDrumKit::CNote* record = model.GetSong().drumKits[k].FindNote(note);
                record && record->tone != 255)
                sounding.push_back(note);
        kit = k;
    }
    ASSERT_FALSE(sounding.empty()) << "no song kit sounds one of those notes";

    // Selecting makes the working copy in which the notes are silenced; writing it back to the
    // same place carries the silence into the song.
    ASSERT_TRUE(model.SelectDrumKit(1, kit, false, false, false));
    ASSERT_TRUE(model.WriteDrumKitToSong(kit));
    // The file is parsed again on its own, so the check below covers what reached the disk and not
    // just the model's memory.
    CDrumKits stored;
    std::ifstream file(model.GetSong().info.folder + "DRUMKIT.ZT0", std::ios::binary);
    ASSERT_TRUE(ReadDrumKitFile(file, stored));
    for (const int note : sounding) {
        SCOPED_TRACE(note);
        for (const CDrumKit* written : {&model.GetSong().drumKits[kit], &stored[kit]}) {
            const CDrumKit::CNote* record = written->FindNote(note);
            ASSERT_NE(record, nullptr);
            // 255 in both tone group and tone is how a note without a sound is stored.
            EXPECT_EQ(record->toneGroup, 255);
            EXPECT_EQ(record->tone, 255);
        }
    }
}

// The kit file holds the device's names for the song kits: writing a kit names every song kit
// after its place, SONG KIT 1 to SONG KIT 5, whatever the written kit's NAME; the editor
// shows them as SongKit1 to SongKit5.
TEST_F(ModelSongTest, WritingAKitNamesEverySongKitAfterItsPlace)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    // A name that can be told from the device's names, so that finding it anywhere in the file
    // would show that the working kit's name leaked through.
    model.GetWorkingDrumKit().name = "MYKIT";
    ASSERT_TRUE(model.WriteDrumKitToSong(2));
    const std::string bytes = Platform::ReadWholeFile(model.GetSong().info.folder + "DRUMKIT.ZT0");
    EXPECT_EQ(bytes.find("MYKIT"), std::string::npos);
    ASSERT_EQ(model.GetSong().drumKits.size(), static_cast<std::size_t>(CSong::DrumKitCount));
    for (int k = 1; k <= CSong::DrumKitCount; ++k) {
        SCOPED_TRACE(k);
        // A name field of 12 bytes, filled with blanks.
        EXPECT_NE(bytes.find("SONG KIT " + std::to_string(k) + "  "), std::string::npos);
        // The names in memory keep the editor's spelling, although the file just written spells
        // them differently.
        EXPECT_EQ(model.GetSong().drumKits[static_cast<std::size_t>(k - 1)].name, "SongKit" + std::to_string(k));
    }
}

// A tone file that no kit of the song uses, as the device leaves one when a
// tone loaded there went to no pad. Leaving the song releases the tone; only
// an unprotected song loses the file, since nobody was asked.
TEST_F(ModelSongTest, LeavingAProtectedSongKeepsItsUnusedToneFiles)
{
    struct Case {
        const char* what;
        const char* folder;
        bool clear;
        bool deleted;
    };
    // `deleted` is also the opposite of the song's protection, which is asserted below, so the two
    // must change together when a case is added.
    const Case cases[] = {
        {"protected, another song read", "SONG0005.ZT0", false, false},
        {"protected, song cleared", "SONG0005.ZT0", true, false},
        {"unprotected, another song read", "SONG0001.ZT0", false, true},
        {"unprotected, song cleared", "SONG0001.ZT0", true, true},
    };
    const std::string unusedTone = CToneFile::SlotFileName(42);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Device() + c.folder + "/";
        // Borrows a real tone file and stores it under the name of slot 42. Overwriting has to be
        // allowed because each folder is used twice, and in the protected song the file from the
        // first round is still there.
        std::filesystem::copy_file(Device() + "SONG0200.ZT0/SOUND007.ZT0", folder + unusedTone,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(model.ReadSong(IndexOf(c.folder), true, false, true));
        // Shows that the tone was picked up from its file although no kit refers to it; otherwise
        // there would be nothing to release when the song is left.
        ASSERT_EQ(model.GetSong().tones[42].Id, "songTone.042");
        ASSERT_EQ(model.GetSong().info.protect, !c.deleted);
        // Taken after the read, so that a change made by reading the song is not counted as one
        // made by leaving it.
        const CFolderBytes before = FolderBytes(folder);

        if (c.clear)
            model.ClearSong(true, true);
        else
            ASSERT_TRUE(model.ReadSong(IndexOf("SONG0003.ZT0"), true, false, true));
        // Compares the whole folder: the unused tone is the one file that may differ, which also
        // catches a kit or pattern file rewritten along the way.
        EXPECT_EQ(ChangedFiles(before, FolderBytes(folder)),
                  c.deleted ? std::vector<std::string>{unusedTone} : std::vector<std::string>{});
        EXPECT_EQ(std::filesystem::exists(folder + unusedTone), !c.deleted);
    }
}

// A kit of three notes sounding one cached wave; 42 and 46 choke each other.
class CChokeKit {
public:
    // The kit points at `tones` and every note points back at `kit`, both members of this object,
    // so an instance has to stay where it was built: a copy would still point into the original.
    CChokeKit()
    {
        CTone tone;
        tone.waveName = "preview-click";
        tones.push_back(tone);
        kit.presetTones = &tones;
        for (auto [number, name, choke] : {std::tuple{36, "kick", false}, std::tuple{42, "hat.closed", true},
                                           std::tuple{46, "hat.open", true}, std::tuple{49, "silent", false}}) {
            CDrumKit::CNote note;
            note.note = number;
            note.name = name;
            note.choke = choke;
            // Note 49 gets 255 for group and tone, which marks it as having no sound; the others
            // use tone 0 of group 0, the single tone above.
            note.toneGroup = number == 49 ? 255 : 0;
            note.tone = number == 49 ? 255 : 0;
            kit.notes.push_back(note);
        }
        kit.name = "choke";
        for (CDrumKit::CNote& note : kit.notes)
            note.kit = &kit;
    }

    // The number must be one of the kit's four notes, since the result of the search is
    // dereferenced directly.
    const CDrumKit::CNote& Note(int number) const { return *kit.FindNote(number); }

    CTones tones;
    CDrumKit kit;
};

// Starts voices straight from kit notes, without a preview. A note without a tone starts nothing
// and returns false, and a choke note cuts the other choke note while the kick, which has no choke
// flag, plays on.
TEST_F(ModelSongTest, KitNoteVoices)
{
    // Caches a sound under the name used by the tone in CChokeKit, so no file is needed. It is
    // declared first and therefore outlives the kit.
    const PlayerTest::CCachedSound click("preview-click", 4000);
    CChokeKit choke;
    CSynthesizeGenerator& generator = player.GetGenerator();
    EXPECT_FALSE(LoadKitNoteVoice(&generator, choke.Note(49), 1)) << "no tone";
    EXPECT_TRUE(VoiceNames(generator).empty());

    ASSERT_TRUE(LoadKitNoteVoice(&generator, choke.Note(46), 1));
    ASSERT_TRUE(LoadKitNoteVoice(&generator, choke.Note(36), 1));
    EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"hat.open", "kick"}));
    ASSERT_TRUE(LoadKitNoteVoice(&generator, choke.Note(42), 1));
    EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"kick", "hat.closed"}))
        << "the closed hat cut the open one before it sounded";
    EXPECT_EQ(VoiceNames(generator, true), std::vector<std::string>{"hat.open.000"}) << "faded out under its own name";
}

// A pad's level and choke flag set while a preview plays are what its next notes play
// with: the preview's kit takes them at once, and a pad given the choke flag is cut by
// the kit's other choke pads, as an open hi-hat by a closed one.
TEST_F(ModelSongTest, ALevelAndAChokeSetOnAPadAreHeardAtOnce)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    // Asks the preview for its kit on every call, because an edit may hand it a new one and a
    // pointer kept from before would show the old state. Gives null when the preview's kit is no
    // snapshot or lacks the note.
    const auto previewNote = [&](int note) {
        const auto* snapshot = dynamic_cast<const CDrumKitSnapshot*>(playerPreview.GetDrumKit().get());
        return snapshot ? snapshot->GetKit().FindNote(note) : nullptr;
    };
    // Makes pad 36 the current one, the pad that the two setters below work on.
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, &buffers);
    ASSERT_NE(previewNote(36), nullptr);
    // The starting state gives the test its meaning: pad 36 must not choke yet and pad 42 must, or
    // the cut at the end would prove nothing about the new flag.
    ASSERT_FALSE(previewNote(36)->choke);
    ASSERT_TRUE(previewNote(42) && previewNote(42)->choke);

    ASSERT_TRUE(model.SetKitNoteLevel(128.0 / 255.0, true));
    ASSERT_TRUE(model.SetKitNoteChoke(true, true));
    ASSERT_NE(previewNote(36), nullptr);
    // An exact comparison of doubles is right here, as the level must arrive as it was given,
    // without passing through a rounded form.
    EXPECT_EQ(previewNote(36)->level, 128.0 / 255.0);
    EXPECT_TRUE(previewNote(36)->choke);

    CSynthesizeGenerator& generator = player.GetGenerator();
    ASSERT_TRUE(LoadKitNoteVoice(&generator, *previewNote(36), 1));
    EXPECT_EQ(VoiceNames(generator), std::vector<std::string>{"songVoice.036"});
    ASSERT_TRUE(LoadKitNoteVoice(&generator, *previewNote(42), 1));
    EXPECT_EQ(VoiceNames(generator), std::vector<std::string>{"songVoice.042"}) << "the closed hat cut the kick";
    EXPECT_EQ(VoiceNames(generator, true), std::vector<std::string>{"songVoice.036.000"});
}

// Every pad's level and choke flag reach the device as the kit holds them and come back
// so: each kit of every generated song written back into its place, and each built-in
// kit written into the song, is read back from the kit file with the same levels (the
// same attenuation bytes) and choke flags.
TEST_F(ModelSongTest, EveryKitsLevelsAndChokesRoundTripThroughTheDevice)
{
    // Goes through the device file in both directions: the raw bytes are compared with what the
    // kit's levels and flags should give, and the parsed kit is compared with the kit that was
    // written.
    for (const DeviceGen::CSongSpec& spec : DeviceGen::ListSongs()) {
        SCOPED_TRACE(spec.folder);
        ASSERT_TRUE(model.ReadSong(IndexOf(spec.folder), true, false, false));
        // Lifts the protection in memory, so that writing to a protected song does not wait for an
        // answer to its question.
        model.GetSong().info.protect = false;
        struct Source {
            int bank;
            int number;
            int slot;
        };
        std::vector<Source> sources;
        // The song's own kits are written first, each into its own place, because the built-in
        // kits then overwrite those places. The nine built-in kits share the five places by
        // remainder: kit 4 goes to place 4, kit 5 to place 0 and kit 8 to place 3.
        for (int k = 0; k < CSong::DrumKitCount; ++k)
            sources.push_back({1, k, k});
        for (int k = 0; k < 9; ++k)
            sources.push_back({0, k, k % CSong::DrumKitCount});
        for (const Source& source : sources) {
            SCOPED_TRACE(std::string(source.bank ? "song kit " : "built-in kit ") + std::to_string(source.number));
            ASSERT_TRUE(model.SelectDrumKit(source.bank, source.number, false, false, false));
            // Copied before the write, so that the comparison uses the kit as it was selected,
            // whatever writing does to the working copy.
            const CDrumKit kit = model.GetWorkingDrumKit();
            ASSERT_EQ(kit.notes.size(), static_cast<std::size_t>(CDrumKit::NoteCount));
            ASSERT_TRUE(model.WriteDrumKitToSong(source.slot));
            const std::string bytes = Platform::ReadWholeFile(model.GetSong().info.folder + "DRUMKIT.ZT0");
            CDrumKits stored;
            std::istringstream file(bytes);
            ASSERT_TRUE(ReadDrumKitFile(file, stored));
            for (std::size_t i = 0; i < kit.notes.size(); ++i) {
                const CDrumKit::CNote& given = kit.notes[i];
                const CDrumKit::CNote& back = stored[static_cast<std::size_t>(source.slot)].notes[i];
                // Note records start at 132: 48 bytes of header, 4 of counts and range, and 5 kit
                // names of 16 bytes. Each kit has 65 records of 8 bytes, so note 3 of place 2 lies
                // at 132 + (2 * 65 + 3) * 8 = 1196. Byte 2 of a record is the attenuation and byte
                // 4 the choke flag, where 0x00 means on and 0xFF off.
                const std::size_t record = 132 + (static_cast<std::size_t>(source.slot) * 65 + i) * 8;
                ASSERT_LT(record + 4, bytes.size());
                EXPECT_EQ(static_cast<unsigned char>(bytes[record + 2]), KitLevelAttenuation(given.level)) << i;
                EXPECT_EQ(static_cast<unsigned char>(bytes[record + 4]), given.choke ? 0x00 : 0xFF) << i;
                EXPECT_EQ(back.level, given.level) << i;
                EXPECT_EQ(back.choke, given.choke) << i;
            }
        }
    }
}

// A tone may name a wave file the cache lacks: a voice reads it before it
// locks the voices, and a preview's kit copy reads it ahead of the audio
// thread, which reads no file, and keeps it.
TEST_F(ModelSongTest, ATonesWaveFileIsReadBeforeItsVoiceOrItsPreviewNeedsIt)
{
    const PlayerTest::CWaveFileOnDisk file(1000, 400);
    ASSERT_FALSE(file.GetPath().empty());
    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    CChokeKit choke;
    // The kit reaches its tones through a pointer to this vector, so changing the name here is
    // enough for every note that uses tone 0.
    choke.tones[0].waveName = file.GetPath();
    // The file must not be in the cache yet, or finding it there after the voice starts would
    // prove nothing.
    ASSERT_EQ(cache.Find(file.GetPath()), nullptr);
    CSynthesizeGenerator& generator = player.GetGenerator();
    ASSERT_TRUE(LoadKitNoteVoice(&generator, choke.Note(36), 1));
    EXPECT_EQ(VoiceNames(generator), std::vector<std::string>{"kick"});
    ASSERT_NE(cache.Find(file.GetPath()), nullptr);
    EXPECT_EQ(cache.Find(file.GetPath())->GetSampleCount(), 400u);

    // Ends the voice and empties the cache entry, so that the preview's half of the test starts
    // with a file that has to be read again.
    CSynthesizeGenerator::CModifier(generator).ClearVoices();
    ASSERT_TRUE(cache.Remove(file.GetPath()));
    // Making the snapshot is what reads the file, on the calling thread, well before any sound is
    // pulled.
    playerPreview.SetDrumKit(MakeDrumKitSnapshot(choke.kit));
    EXPECT_NE(cache.Find(file.GetPath()), nullptr);

    // The audio thread does not even look in the cache: the preview plays the
    // sound the kit copy holds, whatever the cache did with it meanwhile.
    ASSERT_TRUE(cache.Remove(file.GetPath()));
    ASSERT_TRUE(player.PlayGenerator(nullptr));
    CPattern pattern;
    pattern.notes.push_back({0, 24, 36, 127});
    playerPatterns.SetPattern(MakePatternSnapshot(pattern));
    ASSERT_TRUE(playerPatterns.Start(1200));
    std::int64_t sounding = 0;
    // Pulls on a second thread that marks itself as the audio thread for the length of the scope,
    // so that whatever the code does differently there takes effect. The join comes before
    // `sounding` is read.
    std::thread audio([&] {
        const CAudioThread::CScope mark;
        sounding = facade->last->Pull(4410);
    });
    audio.join();
    playerPatterns.Stop();
    EXPECT_GT(sounding, 0);
    EXPECT_EQ(cache.Find(file.GetPath()), nullptr) << "the audio thread cached nothing";
}

// Runs a built-in pattern on a built-in kit through the player and counts memory allocations
// during the pull. Allocating there could hold up the audio thread, so the count has to be exactly
// zero.
TEST_F(ModelSongTest, PreviewNotesStartThroughTheModelWithoutAllocating)
{
    ASSERT_TRUE(player.PlayGenerator(nullptr));
    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
    ASSERT_TRUE(model.SelectPattern(0, 0, false, true));
    ASSERT_FALSE(model.GetWorkingPattern().notes.empty());
    playerPatterns.Start(1200);
    std::int64_t sounding = 0;
    {
        // The counter lives just around the pull: Start, which prepares the preview, may allocate
        // and is left outside.
        ZteTest::CAllocationCounter counter;
        sounding = facade->last->Pull(44100 * 2);
        EXPECT_EQ(counter.GetAllocations(), 0u);
    }
    playerPatterns.Stop();
    // Guards the zero above: a pull that played nothing would also allocate nothing.
    EXPECT_GT(sounding, 0) << "the preset kit's tones sounded";
}

// Reading another song replaces every song wave in the cache; a voice that
// sounds one of them plays on from the samples it holds (the cache keeps the
// old wave retired until the voice lets go of it).
TEST_F(ModelSongTest, AVoiceOfASongTonePlaysOnFromItsOwnSamplesWhenAnotherSongIsRead)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0200.ZT0"), false, false, false));
    const CDrumKit::CNote& note = model.GetSong().drumKits[0].notes[0];
    ASSERT_EQ(note.toneGroup, 1);
    const std::string wave = model.GetSong().tones[note.tone].waveName;
    // A plain address is kept, so that the test itself does not hold the old wave alive. The
    // comparison after the second read is sound because the playing voice still holds the old
    // samples, and their address cannot be given to the new wave meanwhile.
    const CBufferedWaveSamples::CSample* old = CBufferedWaveSamples::GetInstance().Find(wave).get();
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(player.PlayGenerator(nullptr));
    CSynthesizeGenerator& generator = player.GetGenerator();
    ASSERT_TRUE(LoadKitNoteVoice(&generator, note, 1));
    // Some samples are pulled before the song changes, so that the voice is in the middle of its
    // sound when its wave is replaced.
    EXPECT_GT(facade->last->Pull(64), 0);
    const std::vector<std::string> sounding = VoiceNames(generator);
    ASSERT_EQ(sounding.size(), 1u);

    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    EXPECT_NE(CBufferedWaveSamples::GetInstance().Find(wave).get(), old) << "the slot's wave was replaced";
    EXPECT_GT(CBufferedWaveSamples::GetInstance().GetRetiredCount(), 0u);
    EXPECT_GT(facade->last->Pull(1000), 0);
    EXPECT_EQ(VoiceNames(generator), sounding);
    player.Stop();
}

// Releasing a song tone that no kit uses any more stops no voice: a voice
// sounding another tone of the song plays on, whichever way the release comes.
TEST_F(ModelSongTest, ReleasingAnUnusedSongToneLetsAVoiceOfAnotherTonePlayOn)
{
    // In SONG0200 the note at index i of kit k sounds tone (65 k + i) % 200:
    // tone 150 only at index 20 of kit 2, tone 0 at index 0 of kit 0 (and of kit 3).
    constexpr int ReleasedKit = 2;
    constexpr int ReleasedIndex = 20;
    constexpr std::uint8_t ReleasedTone = 150;
    // Removes the one use of the tone by giving the note 255 for group and tone, the mark of a
    // note without a sound.
    const auto unuse = [](CDrumKit::CNote& note) {
        note.toneGroup = 255;
        note.tone = 255;
    };
    // Three ways in which a tone loses its last user. The first goes through the working kit and a
    // write; the other two change the song's kit directly and let leaving the song do the release.
    const struct {
        const char* what;
        std::function<void()> release;
    } cases[] = {
        {"the kit written without the tone",
         [&] {
             ASSERT_TRUE(model.SelectDrumKit(1, ReleasedKit, false, false, false));
             // The modifier is a temporary that ends with this statement, so the edit is complete
             // before the kit is written.
             unuse(CModel::CDrumKitModifier(model).Edit()->notes[ReleasedIndex]);
             ASSERT_TRUE(model.WriteDrumKitToSong(ReleasedKit));
         }},
        {"another song read",
         [&] {
             unuse(model.GetSong().drumKits[ReleasedKit].notes[ReleasedIndex]);
             ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), true, false, true));
         }},
        {"the song cleared",
         [&] {
             unuse(model.GetSong().drumKits[ReleasedKit].notes[ReleasedIndex]);
             model.ClearSong(true, true);
         }},
    };
    const std::string folder = Device() + "SONG0200.ZT0/";
    const std::string releasedFile = folder + CToneFile::SlotFileName(ReleasedTone);
    const std::string kitFile = folder + std::string(CDrumKitFile::FileName);
    // Both files are saved once, before the rounds: each round deletes the tone file and the first
    // also rewrites the kit file, so both are restored before the song is read again.
    const std::string tone = Platform::ReadWholeFile(releasedFile);
    const std::string kits = Platform::ReadWholeFile(kitFile);
    ASSERT_FALSE(tone.empty());
    ASSERT_TRUE(player.PlayGenerator(nullptr));
    CSynthesizeGenerator& generator = player.GetGenerator();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [path, bytes] : {std::pair{releasedFile, tone}, std::pair{kitFile, kits}})
            ASSERT_TRUE(std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes);
        ASSERT_TRUE(model.ReadSong(IndexOf("SONG0200.ZT0"), true, false, false));
        ASSERT_EQ(model.GetSong().drumKits[ReleasedKit].notes[ReleasedIndex].tone, ReleasedTone);
        const CDrumKit::CNote& note = model.GetSong().drumKits[0].notes[0];
        ASSERT_EQ(note.toneGroup, 1);
        // The voice sounds tone 0, not the tone to be released, so nothing about the release gives
        // a reason to stop it.
        ASSERT_EQ(note.tone, 0);
        ASSERT_TRUE(LoadKitNoteVoice(&generator, note, 1));
        ASSERT_GT(facade->last->Pull(64), 0);
        const std::vector<std::string> sounding = VoiceNames(generator);
        ASSERT_EQ(sounding.size(), 1u);

        c.release();
        EXPECT_FALSE(std::filesystem::exists(releasedFile)) << "the tone was released and its file deleted";
        EXPECT_EQ(VoiceNames(generator), sounding);
        EXPECT_GT(facade->last->Pull(1000), 0);
        // The next round expects exactly one voice, so the one still playing has to go first.
        CSynthesizeGenerator::CModifier(generator).ClearVoices();
    }
    player.Stop();
}

// ---- Imports into the working copies ----------------------------------------------------------------------

class ModelImportTest : public ModelSongTest {
protected:
    // Keeps the tone files' temporary folder inside the test's own one, which exists by the time
    // this body runs. The destructor resets the setting before that folder is removed with the
    // member.
    ModelImportTest() { CToneFile::SetTemporaryFolder(m_files.Path()); }
    ~ModelImportTest() override { CToneFile::SetTemporaryFolder({}); }

    std::string SmfFile(const std::string& name, const MlTest::Bytes& bytes)
    {
        return m_files.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Makes a mono 16-bit sine with sox. The default of 0.2 seconds is above the 100 ms a tone
    // needs. The check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    std::string Wave(const std::string& name, const std::string& seconds = "0.2")
    {
        const std::string path = m_files / name;
        EXPECT_EQ(RunProgram({"sox", "-r", "44100", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", seconds,
                              "sine", "440"}),
                  0);
        return path;
    }

    // Message 20 with the reason in its second line.
    std::string WithReason(const std::string& reason)
    {
        // Puts the reason between the first line and the rest, keeping the line break on both
        // sides: "A\nB" with reason R becomes "A\nR\nB". Message 20 must therefore contain a line
        // break. The text is fetched in the language set at the time of the call.
        const std::string text = Message(20);
        return text.substr(0, text.find('\n') + 1) + reason + text.substr(text.find('\n'));
    }

    Platform::CTempFolder m_files{ZTE_BINARY_DIR, "model-import"};
};

// Imports a format 0 file with two notes on MIDI channel 10. The second has no note-off before the
// track ends and must still be imported. The pattern then counts as edited, and listeners hear of
// it.
TEST_F(ModelImportTest, ASmfFillsTheWorkingPatternAndNamesItAfterTheFile)
{
    using namespace MlTest;
    const std::string path = SmfFile("Groove.mid", Concat({Header(0, 1, 96),
                                                           Track(Concat({Bytes{0x00, 0x99, 36, 100, 0x30, 0x89, 36, 0},
                                                                         Bytes{0x00, 0x99, 38, 90}, kEndOfTrack}))}));
    CRecordingModelListener listener("editor", heard);
    model.AddListener(&listener);
    ASSERT_TRUE(model.ImportPattern(path));
    // The extension is dropped and the name filled with blanks to eight characters.
    EXPECT_EQ(model.GetWorkingPattern().name, "Groove  ");
    EXPECT_EQ(model.GetWorkingPattern().notes.size(), 2u);
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 1);
    EXPECT_TRUE(model.GetWorkingPattern().modified);
    EXPECT_EQ(TakeShown(), "");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().code, CModelEvent::kPattern);

    // A run of dots in the file name counts as one.
    ASSERT_TRUE(model.ImportPattern(SmfFile("Fill..mid", Concat({Header(0, 1, 96), Track(kEndOfTrack)}))));
    EXPECT_EQ(model.GetWorkingPattern().name, "Fill    ");
}

// Tries two failures, a file of MIDI format 2 and one that does not exist, each on an untouched
// and on an edited pattern. The import must put back the earlier state, so an edited pattern stays
// edited and an untouched one does not become so.
TEST_F(ModelImportTest, AFailedSmfImportRestoresThePatternItsNameAndItsEditState)
{
    using namespace MlTest;
    const std::string refused = SmfFile("Refused.mid", Concat({Header(2, 1, 96), Track(kEndOfTrack)}));
    for (const bool edited : {false, true}) {
        for (const std::string& path : {refused, m_files / "missing.mid"}) {
            SCOPED_TRACE(path + (edited ? " (edited)" : ""));
            ASSERT_TRUE(model.SelectPattern(0, 5, false, false));
            if (edited) {
                CModel::CPatternModifier scope(model);
                // Leaves a change that can be recognised, which a failed import must neither undo
                // nor overwrite.
                scope.Edit()->length = 7;
            }
            const CPattern before = model.GetWorkingPattern();
            EXPECT_FALSE(model.ImportPattern(path));
            EXPECT_EQ(TakeShown(), Message(19));
            EXPECT_EQ(model.GetWorkingPattern().name, before.name);
            EXPECT_EQ(model.GetWorkingPattern().notes, before.notes);
            EXPECT_EQ(model.GetWorkingPattern().length, before.length);
            EXPECT_EQ(Number(&A::GetPatternIsEdit), edited ? 1 : 0);
            // The value may hold more characters than the name, so just the part as long as the
            // name is compared.
            EXPECT_EQ(V(&A::GetPatternName)->GetString().substr(0, before.name.size()), before.name);
            // The selection is left without a question next time.
            SetBufferValue(V(&A::GetPatternIsEdit), 0, nullptr, false, true);
        }
    }
}

// Replacing a pad's sound has to stop the voice still playing the old one, and no other. Voices
// are started on pads 36 and 38, and a tone is then imported onto 36.
TEST_F(ModelImportTest, AToneBecomesTheCurrentNotesSoundAndSilencesItsVoice)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONGFRGN.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, nullptr, false, true);
    const CDrumKit::CNote* record = model.GetWorkingDrumKit().FindNote(36);
    const CDrumKit::CNote* other = model.GetWorkingDrumKit().FindNote(38);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(other, nullptr);
    CSynthesizeGenerator& generator = player.GetGenerator();
    ASSERT_TRUE(LoadKitNoteVoice(&generator, *record, 1));
    ASSERT_TRUE(LoadKitNoteVoice(&generator, *other, 1));
    // Copied now, so that the expectation after the import does not read through a pointer into a
    // kit that has changed.
    const std::string otherName = other->name;
    ASSERT_EQ(VoiceNames(generator), (std::vector<std::string>{record->name, otherName}));
    CRecordingModelListener listener("editor", heard);
    model.AddListener(&listener);

    ASSERT_TRUE(model.ImportTone(Wave("kick.wav")));
    EXPECT_EQ(TakeShown(), "");
    // Looked up again, because the import may have replaced the record found earlier.
    record = model.GetWorkingDrumKit().FindNote(36);
    EXPECT_EQ(record->toneGroup, 1);
    // The tone file is already in the song's folder at this point, although the kit itself is
    // merely marked as edited.
    EXPECT_TRUE(std::filesystem::exists(model.GetSong().info.folder + CToneFile::SlotFileName(record->tone)));
    EXPECT_EQ(VoiceNames(generator), std::vector<std::string>{otherName}) << "only the note's own voice goes";
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().code, CModelEvent::kDrumKit);
}

// The file begins like a WAV file but holds no sound. The import must name the reason and leave
// the pad, the edit flag and the kit's own modified flag untouched.
TEST_F(ModelImportTest, AFailedToneImportSaysSoAndLeavesTheKitAsItWas)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, nullptr, false, true);
    ASSERT_EQ(Number(&A::GetDrumKitIsEdit), 0);
    const CDrumKit::CNote before = *model.GetWorkingDrumKit().FindNote(36);
    EXPECT_FALSE(model.ImportTone(m_files.Write("not-a-wave.wav", "RIFF? no")));
    EXPECT_EQ(TakeShown(), WithReason("The file is not a sound file of a type that can be read, or it is damaged."));
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0);
    EXPECT_FALSE(model.GetWorkingDrumKit().modified);
    const CDrumKit::CNote& after = *model.GetWorkingDrumKit().FindNote(36);
    EXPECT_EQ(after.toneGroup, before.toneGroup);
    EXPECT_EQ(after.tone, before.tone);
}

// A short tone fits into every kit of the generated songs, as into a kit the
// device made, except where all 200 tone slots of the song are in use.
TEST_F(ModelImportTest, AShortToneFitsIntoEveryKitOfTheGeneratedSongs)
{
    // One tone is just above the 100 ms minimum and the other about three times as long.
    const std::string tones[] = {Wave("short.wav", "0.11"), Wave("hit.wav", "0.35")};
    for (const DeviceGen::CSongSpec& spec : DeviceGen::ListSongs()) {
        const std::string& folder = spec.folder;
        const bool slotsFree = folder != "SONG0200.ZT0";
        for (int kit = 0; kit < CSong::DrumKitCount; ++kit) {
            for (const std::string& tone : tones) {
                SCOPED_TRACE(folder + " kit " + std::to_string(kit + 1) + " " + tone);
                // Reading the song again before every import drops the previous one from the
                // working kit, so that the tones do not add up until the kit is full.
                ASSERT_TRUE(model.ReadSong(IndexOf(folder), true, false, false));
                ASSERT_TRUE(model.SelectDrumKit(1, kit, false, false, false));
                SetBufferValue(V(&A::GetDrumKitNoteNumber), 38, nullptr, false, true);
                EXPECT_EQ(model.ImportTone(tone), slotsFree);
                // The song whose slots are all in use has some kits full too: that reason comes first there.
                const std::string shown = TakeShown();
                if (slotsFree) {
                    EXPECT_EQ(shown, "");
                } else {
                    EXPECT_TRUE(shown == WithReason("All 200 tones of the song are in use.") ||
                                shown.starts_with("The tone load operation failed.\nThe sound is"))
                        << shown;
                }
                if (slotsFree) {
                    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(38)->toneGroup, 1);
                }
            }
        }
    }
}

// A tone longer than the kit's room is offered cut to what fits: Cancel leaves
// everything as it was, OK takes the first part with a fade at its end, and
// Undo gives the note its earlier sound.
TEST_F(ModelImportTest, ATooLongToneIsOfferedCutToTheRoomLeft)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, nullptr, false, true);
    const std::string path = m_files / "long.wav";
    // Fifteen seconds are more than a kit can take. The stereo, 24-bit, 48 kHz source also means
    // that the lengths checked below are those of the converted tone and not of the file.
    ASSERT_EQ(RunProgram({"sox", "-r", "48000", "-n", "-r", "48000", "-c", "2", "-b", "24", path, "synth", "15",
                          "sine", "440"}),
              0);
    // The argument names a note to leave out, here the one whose sound is about to be replaced and
    // whose frames become free. With -1, as used further down, nothing is left out.
    const long long others = model.GetWorkingDrumKit().GetTotalToneFrames(36);
    const long long room = CDrumKit::MaxToneFrames - others;
    // The offer needs room for at least the shortest tone; with less there would be no part to
    // load.
    ASSERT_GE(room, ToneImport::MinFrames);
    const CDrumKit::CNote before = *model.GetWorkingDrumKit().FindNote(36);
    const std::string folder = model.GetSong().info.folder;
    const auto files = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string() + ":" + std::to_string(entry.file_size()));
        // A directory is listed in no fixed order, so the entries are sorted before two listings
        // are compared. The sizes are included to notice a file rewritten under the same name.
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto filesBefore = files();

    box.answers = {EMessageAnswer::Cancel};
    EXPECT_FALSE(model.ImportTone(path));
    ASSERT_EQ(box.shown.size(), 1u);
    const std::string question = box.shown.back().text;
    EXPECT_NE(question.find("The sound is 15.00 seconds long"), std::string::npos) << question;
    EXPECT_NE(question.find("Load its first"), std::string::npos) << question;
    EXPECT_EQ(TakeShown(), "") << "Cancel is no failure";
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->tone, before.tone);
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->toneGroup, before.toneGroup);
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0);
    EXPECT_EQ(files(), filesBefore);

    box.answers = {EMessageAnswer::Ok};
    ASSERT_TRUE(model.ImportTone(path));
    const CDrumKit::CNote& record = *model.GetWorkingDrumKit().FindNote(36);
    ASSERT_EQ(record.toneGroup, 1);
    CTone tone;
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile::Read(folder + CToneFile::SlotFileName(record.tone), tone, samples));
    // The length is cut to a multiple of 16 frames, so a room of 1,000 frames would give 992.
    EXPECT_EQ(static_cast<long long>(samples.size()), room / 16 * 16);
    EXPECT_EQ(model.GetWorkingDrumKit().GetTotalToneFrames(-1), others + room / 16 * 16);
    EXPECT_EQ(samples.back(), 0.0) << "the fade ends in silence";
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 1);

    // A single Undo takes back the whole import, the pad's earlier tone included.
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->tone, before.tone);
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->toneGroup, before.toneGroup);
}

// Each case fails for a different reason, and the reason has to appear with the measured figure in
// the language in use. The edit flag must stay clear after both attempts.
TEST_F(ModelImportTest, ARefusedToneSaysWhyWithItsFigures)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, nullptr, false, true);
    const auto sox = [this](const std::string& name, const std::string& rate, const std::string& length) {
        const std::string path = m_files / name;
        EXPECT_EQ(RunProgram({"sox", "-r", rate, "-n", "-r", rate, "-c", "1", "-b", "16", path, "synth", length,
                              "sine", "440"}),
                  0);
        return path;
    };
    struct Case {
        std::string path;
        const char* english;
        const char* japanese;
    };
    const Case cases[] = {
        {sox("short.wav", "48000", "0.05"), "The sound is 50 ms long; a tone lasts 100 ms or more.",
         "サウンドの長さは 50 ms です。100 ms 以上必要です。"},
        {sox("slow.wav", "4000", "1"), "Its sampling rate, 4000 Hz, is outside 8 kHz to 384 kHz.",
         "サンプリング周波数 4000 Hz は 8 kHz から 384 kHz の範囲にありません。"},
        {m_files.Write("text.flac", "fLaC, they say"),
         "The file is not a sound file of a type that can be read, or it is damaged.",
         "このファイルは読み込める種類のサウンドファイルではないか、壊れています。"},
        {m_files.Path(), "It is not a file: a folder, a device or a pipe cannot be a tone.",
         "これはファイルではありません（フォルダー、デバイス、パイプはトーンにできません）。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_FALSE(model.ImportTone(c.path));
        EXPECT_EQ(TakeShown(), WithReason(c.english));
        // The language is switched before the import, since the reason is put into words then.
        // WithReason reads message 20 afterwards and so gets its Japanese frame as well. English
        // is restored at the end for the next case.
        environment.SetLanguage(GT::CLanguageStringTable::kJapanese);
        EXPECT_FALSE(model.ImportTone(c.path));
        EXPECT_EQ(TakeShown(), WithReason(c.japanese));
        environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
        EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0);
    }
}

// A WAV file cut short is offered as the part it holds, saying how much its
// header promised: Cancel leaves everything as it was, OK takes the part. A
// damaged file is refused, saying how much of it could be read.
TEST_F(ModelImportTest, AFileCutShortIsOfferedAsThePartItHoldsAndADamagedOneIsRefused)
{
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, nullptr, false, true);
    const auto sox = [this](const std::string& name) {
        const std::string path = m_files / name;
        EXPECT_EQ(RunProgram({"sox", "-r", "44100", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", "1",
                              "sine", "440"}),
                  0);
        return Platform::ReadWholeFile(path);
    };
    const std::string whole = sox("whole.wav");
    // 44 bytes of header and 44,100 frames of 2 bytes. The cut below relies on this size.
    ASSERT_EQ(whole.size(), 88244u);
    // A third of the file is 29,414 bytes; without the 44 of the header that leaves 29,370, or
    // 14,685 frames, which is 0.33 seconds at 44,100 Hz.
    const std::string cut = m_files.Write("cut.wav", whole.substr(0, whole.size() / 3)); // 14,685 frames
    const CDrumKit::CNote before = *model.GetWorkingDrumKit().FindNote(36);

    box.answers = {EMessageAnswer::Cancel};
    EXPECT_FALSE(model.ImportTone(cut));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown.back().text, "The file is cut short: its header promises 1.00 seconds, and it holds 0.33 "
                                     "seconds.\nLoad the 0.33 seconds it holds?");
    EXPECT_EQ(TakeShown(), "") << "Cancel is no failure";
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->tone, before.tone);
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->toneGroup, before.toneGroup);
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0);

    box.answers = {EMessageAnswer::Ok};
    ASSERT_TRUE(model.ImportTone(cut));
    const CDrumKit::CNote& record = *model.GetWorkingDrumKit().FindNote(36);
    ASSERT_EQ(record.toneGroup, 1);
    CTone tone;
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile::Read(model.GetSong().info.folder + CToneFile::SlotFileName(record.tone), tone, samples));
    // Rounded down to a multiple of 16, 14,685 frames become 14,672.
    EXPECT_EQ(samples.size(), 14685u / 16 * 16);

    environment.SetLanguage(GT::CLanguageStringTable::kJapanese);
    box.answers = {EMessageAnswer::Cancel};
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 38, nullptr, false, true);
    EXPECT_FALSE(model.ImportTone(cut));
    EXPECT_EQ(box.shown.back().text, "ファイルが途中で切れています。ヘッダーの長さは 1.00 秒ですが、ファイルには 0.33 "
                                     "秒しかありません。\nファイルにある 0.33 秒を読み込みますか？");
    environment.SetLanguage(GT::CLanguageStringTable::kEnglish);

    // A FLAC file with 500 bytes of its audio overwritten.
    const std::string flacPath = m_files / "whole.flac";
    ASSERT_EQ(RunProgram({"sox", m_files / "whole.wav", flacPath}), 0);
    std::string flac = Platform::ReadWholeFile(flacPath);
    // Overwrites a stretch one third into the file, so the beginning stays readable and still
    // tells the full length, while the audio breaks off in the middle.
    std::fill_n(flac.begin() + static_cast<std::ptrdiff_t>(flac.size() / 3), 500, '\xff');
    // A question would add an entry to the boxes shown, so an unchanged count proves that no part
    // was offered.
    const std::size_t shownBefore = box.shown.size();
    EXPECT_FALSE(model.ImportTone(m_files.Write("damaged.flac", flac)));
    EXPECT_EQ(box.shown.size(), shownBefore) << "nothing is offered";
    const std::string shown = TakeShown();
    const std::string refusal = WithReason("The file is damaged: only ");
    // Compares the first line alone. How much could be read depends on the decoder, so the figure
    // is checked below just as less than one second.
    EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), refusal.substr(0, refusal.find('\n') + 1)) << shown;
    EXPECT_NE(shown.find("\nThe file is damaged: only 0."), std::string::npos) << shown;
    EXPECT_NE(shown.find(" of its 1.00 seconds can be read.\n"), std::string::npos) << shown;
}

// An imported file's first tempo becomes TEMPO, every step of the arrangement
// follows, the tip bar says so, and one Undo gives back pattern and tempo.
TEST_F(ModelImportTest, ASmfSetsTempoToItsFirstTempoAsPartOfTheImportsUndoStep)
{
    using namespace MlTest;
    // Builds a MIDI tempo event: the delta time, FF 51 03 and the microseconds per quarter note in
    // three bytes, highest first. The tempo is 60,000,000 divided by that number, so 625,000 gives
    // 96 BPM, or 960 in TEMPO. The delta is a single byte and must stay below 128.
    const auto tempoEvent = [](std::uint8_t delta, std::uint32_t micros) {
        return Bytes{delta, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16),
                     static_cast<std::uint8_t>(micros >> 8), static_cast<std::uint8_t>(micros)};
    };
    const Bytes notes{0x00, 0x99, 36, 100, 0x30, 0x89, 36, 0};
    struct Case {
        const char* what;
        Bytes events;
        int tempo; // 0: TEMPO stays
        std::vector<std::string> notice;
    };
    // The second tempo comes 0x60 = 96 ticks after the note ends, a quarter note at the 96 ticks
    // set in the header. 427,046 microseconds make 140.5 BPM, and 6,000,000 make 10 BPM, which is
    // raised to the lowest tempo, 25.0.
    const Case cases[] = {
        {"96 BPM", Concat({tempoEvent(0, 625000), notes, kEndOfTrack}), 960,
         {"TEMPO: 96.0 (the file's first tempo)"}},
        {"140.5 BPM, changed later", Concat({tempoEvent(0, 427046), notes, tempoEvent(0x60, 500000), kEndOfTrack}),
         1405, {"TEMPO: 140.5 (the file's first tempo)", "The file changes tempo later; TEMPO takes only the first."}},
        {"the same tempo twice is no change", Concat({tempoEvent(0, 625000), notes, tempoEvent(0x60, 625000), kEndOfTrack}),
         960, {"TEMPO: 96.0 (the file's first tempo)"}},
        {"10 BPM is held to 25.0", Concat({tempoEvent(0, 6000000), notes, kEndOfTrack}), 250,
         {"TEMPO: 25.0 (the file's first tempo)"}},
        {"no tempo", Concat({notes, kEndOfTrack}), 0, {}},
    };
    ASSERT_TRUE(model.ReadSong(IndexOf("SONG0001.ZT0"), false, false, false));
    ASSERT_FALSE(model.GetWorkingArrange().steps.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read before TEMPO is overwritten, because ApplyTempoToArrange needs the old tempo beside
        // the new one.
        const int previous = Number(&A::GetTempo);
        SetBufferValue(V(&A::GetTempo), 1200, nullptr, false, true);
        model.ApplyTempoToArrange(1200, previous);
        ASSERT_EQ(model.GetWorkingArrange().GetCommonTempo(), 1200);
        const CPattern before = model.GetWorkingPattern();
        ASSERT_TRUE(model.ImportPattern(SmfFile("tempo.mid", Concat({Header(0, 1, 96), Track(c.events)}))));
        ASSERT_EQ(model.GetWorkingPattern().notes.size(), 1u);
        // With no tempo in the file the expected value is the 1200 set above, so this case also
        // shows that TEMPO is left alone.
        const int expected = c.tempo ? c.tempo : 1200;
        EXPECT_EQ(Number(&A::GetTempo), expected);
        EXPECT_EQ(model.GetWorkingArrange().GetCommonTempo(), expected);
        EXPECT_EQ(model.GetFileTempoNotice(), c.notice);
        EXPECT_EQ(TakeShown(), "");

        // One Undo has to bring back the notes, the name, TEMPO and the steps of the arrangement
        // together. If the tempo were a step of its own, part of the import would remain here.
        ASSERT_TRUE(model.Undo());
        EXPECT_EQ(Number(&A::GetTempo), 1200);
        EXPECT_EQ(model.GetWorkingArrange().GetCommonTempo(), 1200);
        EXPECT_EQ(model.GetWorkingPattern().notes.size(), before.notes.size());
        EXPECT_EQ(model.GetWorkingPattern().name, before.name);
    }
    // In Japanese the tip says it in Japanese.
    environment.SetLanguage(GT::CLanguageStringTable::kJapanese);
    ASSERT_TRUE(model.ImportPattern(SmfFile("tempo.mid", Concat({Header(0, 1, 96), Track(cases[0].events)}))));
    EXPECT_EQ(model.GetFileTempoNotice(), std::vector<std::string>{"テンポ: 96.0 (ファイルの最初のテンポ)"});
}

}  // namespace
