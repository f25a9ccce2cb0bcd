// A session at the device as a musician has it: the editor connected to a
// generated device, sound through PortAudio into ALSA (routed to a file), and
// every step taken the way the panels and editors take it. What was written is
// read back by an outside reader of the device's files.
#include "Editor/domain/model/ClipboardEdits.h"
#include "Editor/domain/tests/DomainFixture.h"
#include "Editor/domain/tests/RunProgram.h"

#include "Editor/domain/song/ArrangeEditor.h"
#include "Editor/domain/medium/ToneFile.h"
#include "audio/PaAudioDeviceFacade.h"
#include "audio/Player.h"
#include "audio/tests/AlsaFileSink.h"
#include "platform/fakes/FakeFileDialogs.h"
#include "platform/fakes/FakeSettings.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

using A = CBufferAccessor;
using Platform::EMessageAnswer;

// Lines of tools/devicegen/check_medium.py for one song folder, by their first two words
// ("pattern 2", "kit 0", "tone 17").
std::map<std::string, std::string> OutsideReading(const std::string& device, const std::string& folderName)
{
    std::string printed;
    EXPECT_EQ(RunProgram({"/usr/bin/python3", std::string(ZTE_SOURCE_DIR) + "/tools/devicegen/check_medium.py", device}, &printed), 0);
    std::map<std::string, std::string> lines;
    std::istringstream in(printed);
    std::string line;
    bool inSong = false;
    while (std::getline(in, line)) {
        if (line.rfind("song ", 0) == 0) {
            inSong = line.rfind("song " + folderName + " ", 0) == 0;
            continue;
        }
        const std::size_t second = line.find(' ', line.find(' ') + 1);
        if (inSong && second != std::string::npos)
            lines[line.substr(0, second)] = line.substr(second + 1);
    }
    return lines;
}

// The part of an outside line after "<field>=", up to the next blank.
std::string Field(const std::string& line, const std::string& field)
{
    const std::size_t at = line.find(field + "=");
    if (at == std::string::npos)
        return "(no " + field + ")";
    const std::size_t from = at + field.size() + 1;
    return line.substr(from, line.find(' ', from) - from);
}

std::string NotesText(const std::vector<CPattern::CNote>& notes)
{
    std::string text;
    for (const CPattern::CNote& n : notes)
        text += (text.empty() ? "" : ",") + std::to_string(n.tick) + ":" + std::to_string(n.length) + ":" +
                std::to_string(n.note) + ":" + std::to_string(n.velocity);
    return text;
}

std::string StepsText(const std::vector<CArrange::CMap>& steps)
{
    std::string text;
    for (const CArrange::CMap& s : steps)
        text += (text.empty() ? "" : ",") + std::to_string(s.start) + ":" + std::to_string(s.tempo) + ":" +
                std::to_string(s.bank) + ":" + std::to_string(s.pattern);
    return text;
}

class DeviceScenarioTest : public CDomainFixture {
protected:
    void SetUp() override
    {
        CDomainFixture::SetUp();
        root = AddDevice("ZT315");
        CAudioAccess::GetInstance().Install(&player, &player.GetGenerator(), &soundPreview, &soundPatterns,
                                            &soundArranges);
        ASSERT_TRUE(domain.Start()) << errorOut->GetText();
        ASSERT_TRUE(domain.IsConnected());
        ASSERT_THAT(Shown(), testing::Not(testing::Contains(Message(36)))) << "the sound starts";
        box.shown.clear();
    }
    void TearDown() override
    {
        domain.StopPreviews();
        domain.Shutdown();
        CAudioAccess::GetInstance().Install(nullptr, nullptr, &preview, &patternPreviewer, &arrangePreviewer);
        for (int slot = 0; slot < ToneSlotCount; ++slot)
            CToneSampleCache::GetInstance().Set(slot, nullptr);
    }

    std::string Device() const { return root + DeviceFolderName; }
    int SongIndex(const std::string& folderName)
    {
        for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i)
            if (model.GetSongInfos()[i].folder == Device() + folderName + "/")
                return static_cast<int>(i);
        ADD_FAILURE() << "no song " << folderName;
        return -1;
    }
    // The confirm button of a modal panel: runs the panel's functor, which closes it.
    void Confirm(const char* functor, CPimValue* (CBufferAccessor::*panel)() const)
    {
        ASSERT_EQ(Number(panel), 1) << functor << "'s panel is open";
        ASSERT_NE(functors.Find(functor), nullptr);
        functors.Find(functor)->Execute("");
        EXPECT_EQ(Number(panel), 0) << functor << " closes its panel";
    }
    std::string Wave(const std::string& name)
    {
        const std::string path = files / name;
        EXPECT_EQ(RunProgram({"sox", "-r", "44100", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", "0.2",
                              "sine", "440"}),
                  0);
        return path;
    }

    // ALSA reads its configuration when PortAudio starts: the sink comes first.
    AudioTest::CAlsaFileSink sink{"scenario-sink", environment};
    std::shared_ptr<SL::CPaAudioDeviceFacade> soundFacade = std::make_shared<SL::CPaAudioDeviceFacade>();
    CPlayerWin player{soundFacade};
    CPreview soundPreview{&player};
    CPatternPreviewer soundPatterns{soundPreview};
    CArrangePreviewer soundArranges{soundPreview};
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
    Platform::CTempFolder files{ZTE_BINARY_DIR, "scenario-files"};
    std::string root;
};

TEST_F(DeviceScenarioTest, ReadEditWriteImportAndHearAPattern)
{
    const std::string songFolder = "SONGFRGN.ZT0";
    const std::string folder = Device() + songFolder + "/";
    constexpr int kNote = 36;
    const CPattern::CNote inserted{48, 12, kNote, 111};

    // Read the song the user picks in the read-song panel.
    domain.DoNamedAction("ReadSongPanel");
    ChosenSongIndex = SongIndex(songFolder);
    Confirm("ReadSong", &A::GetReadSongPanel);
    ASSERT_EQ(model.GetSong().info.folder, folder);

    // A note into the working pattern, as the pattern editor adds it; written over song pattern 3.
    {
        CModel::CPatternModifier scope(model);
        int code = 1;
        ASSERT_NE(scope.Edit()->AddNote(inserted, code), nullptr);
        ASSERT_EQ(code, 0);
    }
    const std::vector<CPattern::CNote> patternNotes = model.GetWorkingPattern().notes;
    domain.DoNamedAction("WritePatternPanel");
    ChosenWritePatternIndex = 2;
    Confirm("WritePattern", &A::GetWritePatternPanel);

    // A step playing that pattern at the start, as a drop on the arrangement inserts it;
    // written over song arrangement 2.
    {
        CModel::CArrangeModifier scope(model);
        CArrange& arrange = *scope.Edit();
        CArrange::CMap step;
        step.tempo = 1300;
        step.bank = 1;
        step.pattern = 2;
        int code = 1;
        const int start = arrange.steps.empty() ? 0 : arrange.steps.front().start;
        ASSERT_TRUE(CArrange::CEditor(arrange).InsertStep(start, &step, code, false));
        ASSERT_EQ(code, 0);
    }
    const std::vector<CArrange::CMap> steps = model.GetWorkingArrange().steps;
    ASSERT_THAT(steps, testing::Contains(testing::Field(&CArrange::CMap::tempo, 1300)));
    domain.DoNamedAction("WriteArrangePanel");
    ChosenWriteArrangeIndex = 1;
    Confirm("WriteArrange", &A::GetWriteArrangePanel);

    // A tone from a wave file onto the note of song kit 1, then the kit written back to it.
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    SetBufferValue(V(&A::GetDrumKitNoteNumber), kNote, nullptr, false, true);
    dialogs.answers.push_back({{}, {true, {Wave("tone.wav")}, 0}});
    domain.DoNamedAction("ToneLoad");
    const CDrumKit::CNote* record = model.GetWorkingDrumKit().FindNote(kNote);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->toneGroup, 1) << "the note plays a song tone";
    const int slot = record->tone;
    domain.DoNamedAction("WriteDrumKitPanel");
    ChosenWriteDrumKitIndex = 0;
    Confirm("WriteDrumKit", &A::GetWriteDrumKitPanel);
    EXPECT_EQ(Shown(), std::vector<std::string>()) << "no step failed";

    // The device's files, read by a reader that shares no code with the editor.
    std::map<std::string, std::string> written = OutsideReading(Device(), songFolder);
    EXPECT_EQ(Field(written["pattern 2"], "notes"), NotesText(patternNotes));
    EXPECT_THAT(Field(written["pattern 2"], "notes"), testing::HasSubstr("48:12:36:111"));
    EXPECT_EQ(Field(written["arrange 1"], "steps"), StepsText(steps));
    std::vector<std::string> kitNotes;
    std::istringstream kitText(Field(written["kit 0"], "notes"));
    for (std::string note; std::getline(kitText, note, ',');)
        kitNotes.push_back(note);
    ASSERT_EQ(kitNotes.size(), std::size_t{CDrumKit::NoteCount});
    EXPECT_THAT(kitNotes[kNote - CDrumKit::FirstNote], testing::StartsWith("1:" + std::to_string(slot) + ":"));
    const std::string toneLine = written["tone " + std::to_string(slot)];
    ASSERT_FALSE(toneLine.empty()) << "the tone's slot file";
    EXPECT_NE(Field(toneLine, "samples"), "0");
    EXPECT_NE(Field(toneLine, "sum"), "0");
    // The editor reads the song back the same way.
    CSong reread(&model.GetPreset());
    CSong::CInfo info;
    info.SetFolder(folder);
    ASSERT_TRUE(reread.ReadFromFolder(info));
    EXPECT_EQ(reread.patterns[2].notes, patternNotes);
    EXPECT_THAT(reread.arranges[1].steps, testing::Contains(testing::Field(&CArrange::CMap::tempo, 1300)));

    // The pattern's preview sounds: until it starts the stream carries silence only.
    ASSERT_FALSE(sink.HasSound()) << "nothing played before the preview";
    const std::uintmax_t before = sink.SinkSize();
    domain.StartPatternPreview(false);
    ASSERT_TRUE(soundPatterns.IsRunning());
    const bool heard = sink.WaitForSound(before);
    domain.StopPreviews();
    EXPECT_TRUE(heard) << "samples other than silence reached the sink";
}

// A whole pattern copied in one song, READ SONG of another, Paste Pattern, WRITE to a slot:
// the slot's bytes on the device hold the copied name, beat, length and notes, as a reader
// that shares no code with the editor reads them.
TEST_F(DeviceScenarioTest, APatternCopiedInOneSongIsWrittenIntoAnother)
{
    ASSERT_GE(model.GetSongInfos().size(), 2u);
    const auto readSong = [&](int index) {
        domain.DoNamedAction("ReadSongPanel");
        ChosenSongIndex = index;
        Confirm("ReadSong", &A::GetReadSongPanel);
        ASSERT_EQ(model.GetSong().info.folder, model.GetSongInfos()[static_cast<std::size_t>(index)].folder);
    };
    readSong(0);
    ASSERT_TRUE(model.SelectPattern(1, 0, false, true));
    const CPattern source = model.GetWorkingPattern();
    ASSERT_FALSE(source.notes.empty()) << "the generated song's first pattern has notes";
    const CClipboardForms copied = CClipboardEdits::CopyNotes(model, SelectWholePattern(source));
    ASSERT_FALSE(copied.IsEmpty());

    readSong(1);
    const std::string target = model.GetSong().info.folder;
    ASSERT_TRUE(model.SelectPattern(1, 4, false, true));
    ASSERT_EQ(CClipboardEdits::PastePattern(model, copied.data), EClipEdit::kDone);
    domain.DoNamedAction("WritePatternPanel");
    ChosenWritePatternIndex = 4;
    Confirm("WritePattern", &A::GetWritePatternPanel);
    EXPECT_EQ(Shown(), std::vector<std::string>()) << "no step failed";

    const std::string folderName = std::filesystem::path(target).parent_path().filename().string();
    std::map<std::string, std::string> written = OutsideReading(Device(), folderName);
    const std::string& line = written["pattern 4"];
    EXPECT_EQ(Field(line, "notes"), NotesText(source.notes));
    EXPECT_EQ(Field(line, "ts"), std::to_string(source.timeSignature));
    EXPECT_EQ(Field(line, "len"), std::to_string(source.length));
    EXPECT_THAT(line, testing::HasSubstr("name=" + source.name));
}

}  // namespace
