#include "Editor/domain/transfer/WavExport.h"

#include "Editor/domain/control/Domain.h"
#include "Editor/domain/transfer/ExportVerbs.h"
#include "framework/core/PimFunctor.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimManagers.h"
#include "platform/fakes/FakeFileDialogs.h"
#include "platform/fakes/FakeSettings.h"

#include "Editor/domain/model/GrooveEdits.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "Editor/domain/tests/RunProgram.h"
#include "Editor/domain/tests/WavFileSupport.h"
#include "audio/Player.h"
#include "audio/tests/PlayerFixture.h"
#include "platform/FileSystem.h"
#include "platform/fakes/TempFolder.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace WavFileTest;

constexpr std::int64_t kRate = CPreviewRender::kSampleRate;

// The frame the beat after `ticks` ticks at `tempo` starts on.
std::int64_t FramesOf(std::int64_t ticks, int tempo)
{
    return static_cast<std::int64_t>(TicksToFrames(static_cast<double>(ticks), 96, static_cast<std::uint32_t>(tempo),
                                                   static_cast<std::int32_t>(kRate)));
}

// What the editor's play buttons and cursors hear of the previews.
struct CPreviewStates : CPreview::IListener {
    void OnPreviewState(int state) override { states.push_back(state); }
    std::vector<int> states;
};

// The songs of the device generator, with the player's generator pulled by a
// fake output device, the editor's previews playing through it.
class WavExportTest : public CModelFixture {
protected:
    WavExportTest()
    {
        CAudioAccess::GetInstance().Install(&player, &player.GetGenerator(), &playerPreview, &playerPatterns,
                                            &playerArranges);
        CToneFile::SetTemporaryFolder(m_files.Path());
    }
    ~WavExportTest() override { CToneFile::SetTemporaryFolder({}); }

    void SetUp() override
    {
        CModelFixture::SetUp();
        ASSERT_TRUE(DeviceGen::GenerateDevice(m_root.Path(), kWaveDataFile));
        std::string current;
        ASSERT_TRUE(model.ReloadSongList(m_root.Path() + "/QUORIX/ZT0/", current));
        ASSERT_TRUE(player.PlayGenerator(nullptr));
    }
    void TearDown() override { player.Stop(); }

    int IndexOf(const std::string& folder)
    {
        const CSongInfos& infos = model.GetSongInfos();
        for (std::size_t i = 0; i < infos.size(); ++i)
            if (infos[i].folder == m_root.Path() + "/QUORIX/ZT0/" + folder + "/")
                return static_cast<int>(i);
        ADD_FAILURE() << "no song " << folder;
        return -1;
    }

    // A song's first kit with a tone made from a WAV file on note 36: a
    // steady square wave, loud from its first sample, `seconds` long.
    void ImportSquareTone(const std::string& seconds) { ImportTone(seconds, "square", "441"); }

    // The same with a wave of another shape and frequency (sox's synth names).
    void ImportTone(const std::string& seconds, const std::string& shape, const std::string& frequency)
    {
        ASSERT_TRUE(model.ReadSong(IndexOf("SONGFRGN.ZT0"), false, false, false));
        ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
        SetBufferValue(V(&CBufferAccessor::GetDrumKitNoteNumber), 36, nullptr, false, true);
        const std::string wave = m_files / "tone.wav";
        ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wave, "synth", seconds, shape,
                              frequency, "vol", "0.5"}),
                  0);
        ASSERT_TRUE(model.ImportTone(wave));
        ASSERT_EQ(model.GetWorkingDrumKit().FindNote(36)->toneGroup, 1);
    }

    // What the player sends to the sound card over `frames` frames.
    std::vector<std::int16_t> PullPlayer(std::int64_t frames)
    {
        std::vector<std::int16_t> samples;
        facade->last->Pull(static_cast<int>(frames), &samples);
        return samples;
    }

    // Writes the render to a file of the test's folder and reads it back.
    CWavFile Write(CPreviewRender& render, const std::string& name)
    {
        std::string why;
        const std::string path = m_files / name;
        EXPECT_TRUE(WriteExportFile(
            path, [&](IExportSink& sink, std::string& reason) { return WriteRenderAsWav(render, sink, nullptr, reason); },
            why))
            << why;
        CWavFile file = ReadWav(path);
        EXPECT_TRUE(file.read);
        ExpectOutsideReadersAgree(path, static_cast<std::int64_t>(file.samples.size() / 2));
        return file;
    }

    // The file holds the player's output from the item's start, sample by
    // sample; after the file's end the player puts out silence until
    // `quietUntil` (the next notes); the file ends on a sound when it goes
    // past the item's end.
    static void ExpectSameAsPlayer(const CWavFile& file, const std::vector<std::int16_t>& played,
                                   std::int64_t itemFrames, std::int64_t quietUntil)
    {
        const std::int64_t frames = static_cast<std::int64_t>(file.samples.size() / 2);
        ASSERT_GE(frames, itemFrames);
        ASSERT_LE(frames, itemFrames + CPreviewRender::kLongestTail);
        ASSERT_GE(static_cast<std::int64_t>(played.size()), 2 * quietUntil);
        std::int64_t firstDifference = -1;
        for (std::int64_t i = 0; i < 2 * frames && firstDifference < 0; ++i)
            if (file.samples[static_cast<std::size_t>(i)] != played[static_cast<std::size_t>(i)])
                firstDifference = i / 2;
        EXPECT_EQ(firstDifference, -1) << "of " << frames << " frames";
        std::int64_t soundAfter = -1;
        for (std::int64_t i = 2 * frames; i < 2 * quietUntil && soundAfter < 0; ++i)
            if (played[static_cast<std::size_t>(i)] != 0)
                soundAfter = i / 2;
        EXPECT_EQ(soundAfter, -1) << "the file ends at " << frames << " while a voice still sounds";
        if (frames > itemFrames) {
            EXPECT_TRUE(file.samples[file.samples.size() - 1] != 0 || file.samples[file.samples.size() - 2] != 0)
                << "the tail ends with its last sound";
        }
    }

    Platform::CTempFolder m_root{ZTE_BINARY_DIR, "wav-device"};
    Platform::CTempFolder m_files{ZTE_BINARY_DIR, "wav-files"};
    std::shared_ptr<PlayerTest::CFakeFacade> facade = std::make_shared<PlayerTest::CFakeFacade>();
    CPlayerWin player{facade};
    CPreview playerPreview{&player};
    CPatternPreviewer playerPatterns{playerPreview};
    CArrangePreviewer playerArranges{playerPreview};
};

// A built-in pattern, as the pattern editor's preview plays it, at tempos
// whose ticks fall on whole frames and at ones whose do not, at full volume
// and at a lower one, and loud enough to be clipped.
TEST_F(WavExportTest, APatternFileHoldsWhatThePreviewPlaysAndEndsWithItsLastSound)
{
    struct CCase {
        int kit;
        int pattern;
        int tempo;
        double level;
        // Eight loud notes at once in place of the pattern's: the sum passes the 16-bit range.
        bool stacked = false;
    };
    for (const CCase c : {CCase{0, 0, 1200, 1.0}, CCase{0, 5, 1337, 1.0}, CCase{3, 40, 873, 0.35},
                          CCase{8, 200, 2500, 0.8}, CCase{1, 0, 1200, 1.0, true}}) {
        SCOPED_TRACE(testing::Message() << "kit " << c.kit << ", pattern " << c.pattern << ", tempo " << c.tempo);
        ASSERT_TRUE(model.SelectDrumKit(0, c.kit, false, false, false));
        ASSERT_TRUE(model.SelectPattern(0, c.pattern, false, true));
        if (c.stacked) {
            CModel::CPatternModifier scope(model);
            scope.Edit()->notes.clear();
            for (const std::uint8_t note : {36, 38, 42, 46, 49, 51, 50, 48})
                scope.Edit()->notes.push_back({0, 24, note, 127});
        }
        const CPattern& pattern = model.GetWorkingPattern();
        ASSERT_FALSE(pattern.notes.empty());
        const std::int64_t ticks = std::int64_t{pattern.GetMeasureTicks()} * pattern.length;
        const std::int64_t itemFrames = FramesOf(ticks, c.tempo);

        std::string why;
        CPreviewStates heard;
        auto render = MakePatternRender(pattern, model.GetWorkingDrumKit(), c.tempo, c.level, why);
        ASSERT_NE(render, nullptr) << why;
        EXPECT_EQ(render->GetItemFrames(), itemFrames);
        const CWavFile file = Write(*render, "pattern.wav");
        render.reset();
        EXPECT_EQ(heard.states, std::vector<int>{}) << "the editor's previews neither started nor stopped";

        // The editor's preview of the same pattern, run on past its end into
        // silence for longer than any tail.
        {
            CSynthesizeGenerator::CModifier scope(player.GetGenerator());
            scope.ClearVoices();
            scope.SetMasterLevel(c.level);
        }
        // A block without voices: the level stands where the volume put it.
        PullPlayer(16);
        const std::int64_t quiet = (itemFrames + CPreviewRender::kLongestTail + kRate) / 16 * 16;
        playerPatterns.SetEndTick(static_cast<std::int32_t>(ticks + 96 * 100));
        ASSERT_TRUE(playerPatterns.Start(c.tempo));
        const std::vector<std::int16_t> played = PullPlayer(quiet);
        playerPatterns.Stop();
        playerPatterns.SetEndTick(0);
        ExpectSameAsPlayer(file, played, itemFrames, quiet);
        if (c.stacked) {
            EXPECT_NE(std::find(file.samples.begin(), file.samples.end(), 32767), file.samples.end())
                << "the file is clipped where the preview is";
        }
    }
}

// An arrangement with tempo changes and a step longer than its pattern, as
// the arrangement editor's preview plays it, up to its closing step, which
// marks the end and is not played; the preview plays on into a closing step
// of silence, which the file leaves out.
TEST_F(WavExportTest, AnArrangementFileHoldsEveryStepAtItsTempoAsThePreviewPlaysIt)
{
    ASSERT_TRUE(model.SelectDrumKit(0, 2, false, false, false));
    CArrange arrange;
    arrange.steps = {{0, 1200, 0, 3, 2}, {2, 1730, 0, 17, 3}, {5, 650, 0, 120, 1}, {6, 2210, 0, 3, 2},
                     {8, 900, 0, 40, 1}};
    const CPatterns& presets = model.GetPreset().patterns;
    double exact = 0.0;
    for (std::size_t i = 0; i + 1 < arrange.steps.size(); ++i)
        exact += TicksToFrames(static_cast<double>(presets[arrange.steps[i].pattern].GetMeasureTicks()) *
                                   arrange.steps[i].measureCount,
                               96, arrange.steps[i].tempo, static_cast<std::int32_t>(kRate));
    const std::int64_t itemFrames = static_cast<std::int64_t>(exact);

    std::string why;
    auto render = MakeArrangeRender(arrange, &presets, nullptr, model.GetWorkingDrumKit(), 1.0, why);
    ASSERT_NE(render, nullptr) << why;
    EXPECT_EQ(render->GetItemFrames(), itemFrames);
    const CWavFile file = Write(*render, "arrangement.wav");

    CPatterns silence(1);
    silence[0].length = 16;
    CArrange played = arrange;
    played.steps.back() = {8, 600, 1, 0, 16};
    playerArranges.SetArrange(MakeArrangeSnapshot(played, &presets, &silence));
    playerArranges.SetStartStep(0);
    ASSERT_TRUE(playerArranges.Start(1200));
    const std::int64_t quiet = itemFrames + CPreviewRender::kLongestTail + kRate;
    const std::vector<std::int16_t> sound = PullPlayer(quiet);
    playerArranges.Stop();
    ExpectSameAsPlayer(file, sound, itemFrames, quiet);
}

// A tone loaded from a WAV file onto a pad sounds in the file at its note's tick.
TEST_F(WavExportTest, ASongToneSoundsAtItsNotesTick)
{
    ASSERT_NO_FATAL_FAILURE(ImportSquareTone("0.25"));

    CPattern pattern;
    pattern.length = 1;
    pattern.notes.push_back({200, 24, 36, 127});
    std::string why;
    auto render = MakePatternRender(pattern, model.GetWorkingDrumKit(), 1200, 1.0, why);
    ASSERT_NE(render, nullptr) << why;
    const CWavFile file = Write(*render, "tone.wav.out.wav");
    const std::int64_t at = FramesOf(200, 1200);
    std::int64_t first = -1;
    for (std::size_t i = 0; i < file.samples.size() && first < 0; ++i)
        if (file.samples[i] != 0)
            first = static_cast<std::int64_t>(i / 2);
    // The previews start a note with the block its frame falls in.
    EXPECT_EQ(first, at / 16 * 16);
    std::int64_t loud = 0;
    for (std::int64_t f = first; f < first + kRate / 5; ++f)
        loud += std::max(std::abs(file.samples[static_cast<std::size_t>(2 * f)]),
                         std::abs(file.samples[static_cast<std::size_t>(2 * f + 1)])) > 1000;
    EXPECT_GT(loud, kRate / 6) << "the tone sounds through its 0.25 s";
}

// A straight row of 1/16 notes at 60 BPM swung to 66% in the working pattern: each note
// of the rendered file starts where its tick says, the offbeats a triplet's sixteenth
// late, within a millisecond, measured on the file.
TEST_F(WavExportTest, ASwungPatternSoundsItsOffbeatsWhereTheirTicksSay)
{
    ASSERT_NO_FATAL_FAILURE(ImportSquareTone("0.1"));
    CPattern straight;
    straight.length = 1;
    for (std::uint32_t tick = 0; tick < 384; tick += 24)
        straight.notes.push_back({tick, 12, 36, 127});
    {
        CModel::CPatternModifier scope(model);
        *scope.Edit() = straight;
    }
    ASSERT_EQ(CGrooveEdits::Swing(model, CNoteSelection{}, {66, 24}).result.changed, 8u);
    std::vector<std::int64_t> expected;
    for (const CPattern::CNote& note : model.GetWorkingPattern().notes)
        expected.push_back(FramesOf(note.tick, 600));
    EXPECT_EQ(model.GetWorkingPattern().notes[1].tick, 32u) << "24 + 8: the triplet";

    std::string why;
    auto render = MakePatternRender(model.GetWorkingPattern(), model.GetWorkingDrumKit(), 600, 1.0, why);
    ASSERT_NE(render, nullptr) << why;
    const CWavFile file = Write(*render, "swung.wav");
    // A sound's onset: the first frame that is not silent after at least 5 ms of silence.
    std::vector<std::int64_t> onsets;
    std::int64_t quiet = kRate;
    for (std::size_t f = 0; 2 * f + 1 < file.samples.size(); ++f) {
        const bool silent = file.samples[2 * f] == 0 && file.samples[2 * f + 1] == 0;
        if (!silent && quiet >= kRate / 200)
            onsets.push_back(static_cast<std::int64_t>(f));
        quiet = silent ? quiet + 1 : 0;
    }
    ASSERT_EQ(onsets.size(), expected.size());
    for (std::size_t i = 0; i < onsets.size(); ++i)
        EXPECT_LE(std::abs(onsets[i] - expected[i]), kRate / 1000) << "note " << i << " at frame " << expected[i];
}

// A choke note fades the choke notes sounding out over the choke's few
// milliseconds: an open hi-hat cut by the closed one leaves no step in the
// file larger than the fade and the sound's own slope make. The open hat holds
// a 50 Hz sine at full level; the closed one comes near a crest of it, where a
// cut would drop from near the peak to nothing.
TEST_F(WavExportTest, AChokedVoiceFadesOutWithoutAStep)
{
    ASSERT_NO_FATAL_FAILURE(ImportTone("1", "sine", "50"));
    CDrumKit kit = model.GetWorkingDrumKit();
    CTone* tone = kit.GetTone(*kit.FindNote(36));
    ASSERT_NE(tone, nullptr);
    tone->envelope = CTone().envelope;
    const CDrumKit::CNote sine = *kit.FindNote(36);
    for (const int note : {42, 46}) {
        CDrumKit::CNote* record = kit.FindNote(note);
        ASSERT_NE(record, nullptr);
        record->toneGroup = sine.toneGroup;
        record->tone = sine.tone;
        record->choke = true;
    }
    CPattern closedOnly;
    closedOnly.length = 1;
    // 0.125 s: about 6.25 periods.
    closedOnly.notes.push_back({24, 24, 42, 127});
    CPattern pattern = closedOnly;
    pattern.notes.insert(pattern.notes.begin(), {0, 24, 46, 127});
    std::string why;
    auto render = MakePatternRender(closedOnly, kit, 1200, 1.0, why);
    ASSERT_NE(render, nullptr) << why;
    const CWavFile alone = Write(*render, "closed.out.wav");
    render = MakePatternRender(pattern, kit, 1200, 1.0, why);
    ASSERT_NE(render, nullptr) << why;
    const CWavFile file = Write(*render, "choke.out.wav");

    // The closed hat starts, and chokes the open one, with its block.
    const auto sounding = std::find_if(alone.samples.begin(), alone.samples.end(), [](std::int16_t v) { return v != 0; });
    const std::int64_t choke = (sounding - alone.samples.begin()) / 2;
    ASSERT_NEAR(choke, FramesOf(24, 1200), 16);
    const std::int64_t over = choke + CSynthesizeGenerator::kChokeFadeFrames;
    ASSERT_GT(std::min(alone.samples.size(), file.samples.size()), static_cast<std::size_t>(2 * (over + kRate / 10)));
    int peak = 0;
    for (std::int64_t i = 0; i < 2 * choke; ++i)
        peak = std::max(peak, std::abs(int{file.samples[static_cast<std::size_t>(i)]}));
    ASSERT_GT(peak, 5000);
    // Two sines' slopes (the closed hat starts while the open one fades), the
    // fade's fall per frame, and the rounding.
    const double slope = 2.0 * 3.141592653589793 * 50.0 / static_cast<double>(kRate);
    const double allowed = peak * (2.0 * slope + 1.0 / CSynthesizeGenerator::kChokeFadeFrames) + 2.0;
    int largest = 0;
    std::int64_t where = -1;
    for (std::int64_t f = choke - 16; f < over + 16; ++f) {
        for (int c = 0; c < 2; ++c) {
            const int step = std::abs(file.samples[static_cast<std::size_t>(2 * (f + 1) + c)] -
                                      file.samples[static_cast<std::size_t>(2 * f + c)]);
            if (step > largest) {
                largest = step;
                where = f;
            }
        }
    }
    EXPECT_LE(largest, allowed) << "at frame " << where << " of a choke at " << choke << ", peak " << peak;
    // Once the fade is over the open hat has gone: the file holds what the
    // closed hat alone gives.
    const auto differs = std::mismatch(file.samples.begin() + 2 * over, file.samples.begin() + 2 * (over + kRate / 10),
                                       alone.samples.begin() + 2 * over);
    EXPECT_EQ(differs.first, file.samples.begin() + 2 * (over + kRate / 10))
        << "frame " << (differs.first - file.samples.begin()) / 2 << ": " << *differs.first << " against "
        << *differs.second;
}

// A tone that loops sounds on past the item's end: the file stops 15 s after
// it, fading the tone out over its last tenth of a second.
TEST_F(WavExportTest, ALoopedToneIsFadedOutFifteenSecondsAfterTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(ImportSquareTone("0.1"));
    CDrumKit kit = model.GetWorkingDrumKit();
    CTone* tone = kit.GetTone(*kit.FindNote(36));
    ASSERT_NE(tone, nullptr);
    // Looped forward over the whole sound, held at full level.
    tone->loopMode = 1;
    tone->envelope = CTone().envelope;
    tone->loopStart = 0;
    tone->loopValue3 = -1;

    CPattern pattern;
    pattern.length = 1;
    pattern.notes.push_back({0, 24, 36, 127});
    std::string why;
    auto render = MakePatternRender(pattern, kit, 1200, 1.0, why);
    ASSERT_NE(render, nullptr) << why;
    const CWavFile file = Write(*render, "loop.out.wav");
    const std::int64_t end = FramesOf(384, 1200) + CPreviewRender::kLongestTail;
    ASSERT_EQ(static_cast<std::int64_t>(file.samples.size() / 2), end);
    auto peak = [&](std::int64_t from, std::int64_t to) {
        int most = 0;
        for (std::int64_t i = 2 * from; i < 2 * to; ++i)
            most = std::max(most, std::abs(int{file.samples[static_cast<std::size_t>(i)]}));
        return most;
    };
    const int steady = peak(end - 2 * CPreviewRender::kTailFade, end - CPreviewRender::kTailFade);
    EXPECT_GT(steady, 5000);
    EXPECT_LT(peak(end - CPreviewRender::kTailFade / 2, end), steady * 6 / 10);
    EXPECT_LT(peak(end - 50, end), steady / 50);
}

// Every failure says why and leaves neither the file nor a temporary; an
// existing file stays as it was.
TEST_F(WavExportTest, AFailedOrCancelledWriteLeavesNoFile)
{
    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
    ASSERT_TRUE(model.SelectPattern(0, 0, false, true));
    const std::string folder = m_files / "out";
    std::filesystem::create_directories(folder);
    const std::string existing = folder + "/kept.wav";
    std::ofstream(existing) << "kept";

    struct CCase {
        const char* name;
        std::string path;
        CExportProgress progress;
        std::function<void()> before;
        const char* why;
    };
    Platform::CWriteCall original = Platform::AtomicFileWriteCall();
    int calls = 0;
    const std::vector<CCase> cases = {
        {"a folder that does not exist", folder + "/missing/x.wav", nullptr, [] {}, "No such file or directory"},
        {"a cancel at once", folder + "/x.wav", [](std::int64_t, std::int64_t) { return false; }, [] {}, "cancelled"},
        {"a cancel half way", folder + "/x.wav",
         [](std::int64_t made, std::int64_t expected) { return made < expected / 2; }, [] {}, "cancelled"},
        {"a full disk", existing, nullptr,
         [&] {
             Platform::AtomicFileWriteCall() = [](int, const void*, size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "No space left"},
        {"a disk that fills on the way", existing, nullptr,
         [&] {
             calls = 0;
             static int* count = nullptr;
             count = &calls;
             Platform::AtomicFileWriteCall() = [](int fd, const void* bytes, size_t size) -> ssize_t {
                 if (++*count > 5) {
                     errno = ENOSPC;
                     return -1;
                 }
                 return ::write(fd, bytes, size);
             };
         },
         "No space left"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        std::string why;
        CExportContext context;
        context.kit = &model.GetWorkingDrumKit();
        context.progress = c.progress;
        EXPECT_FALSE(ExportPatternToFile(CWavExportVerb(), context, model.GetWorkingPattern(), c.path, why));
        Platform::AtomicFileWriteCall() = original;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"kept.wav"});
        std::ifstream in(existing);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "kept");
    }
}

// A tone whose sound cannot be read stops the export before anything is
// written: the reason names the tone's file and says what is wrong with it.
// Only the notes the item plays are looked at.
TEST_F(WavExportTest, AToneThatCannotBeReadIsNamedWithWhatIsWrong)
{
    // The song of three tones, SOUND000 to SOUND002, played by its kits'
    // notes in turn: note 24 plays slot 0, note 25 slot 1, note 26 slot 2.
    const std::string song = m_root.Path() + "/QUORIX/ZT0/SONGFRGN.ZT0/";
    std::filesystem::resize_file(song + "SOUND001.ZT0", 200);
    std::filesystem::remove(song + "SOUND002.ZT0");
    ASSERT_TRUE(model.ReadSong(IndexOf("SONGFRGN.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    CDrumKit kit = model.GetWorkingDrumKit();
    ASSERT_EQ(kit.FindNote(25)->tone, 1);
    ASSERT_EQ(kit.FindNote(26)->tone, 2);
    CTones presetTones = model.GetPreset().tones;
    presetTones[0].FileName = "GONE.WAV";
    presetTones[0].waveName = m_files / "gone.wav";
    kit.presetTones = &presetTones;
    kit.FindNote(38)->toneGroup = 0;
    kit.FindNote(38)->tone = 0;

    struct CCase {
        int note;
        const char* why; // empty: the item can be bounced
    };
    for (const CCase c : {CCase{24, ""}, CCase{25, "the tone \"SOUND001.ZT0\" cannot be read: it ends before its last sample"},
                          CCase{26, "the tone \"SOUND002.ZT0\" cannot be read: the song has no such file"},
                          CCase{38, "the tone \"GONE.WAV\" cannot be read: No such file or directory"}}) {
        SCOPED_TRACE(c.note);
        CPattern pattern;
        pattern.notes.push_back({0, 24, 24, 100});
        pattern.notes.push_back({96, 24, static_cast<std::uint8_t>(c.note), 100});
        std::string why;
        const auto render = MakePatternRender(pattern, kit, 1200, 1.0, why);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(render == nullptr, !why.empty());
    }
}

// The progress bar of the framework as a musician watching it: it records
// what it is shown and presses Cancel once the bar passes `cancelAt`.
class CWatchedProgress final : public CPimProgressBar {
public:
    void Begin(std::int32_t steps, const std::string& text, bool cancelable) override
    {
        ++begins;
        m_range = steps;
        m_text = text;
        m_cancelable = cancelable;
    }
    void End() override { ++ends; }
    void SetPos(std::int32_t position) override
    {
        positions.push_back(position);
        m_position = position;
    }
    bool IsCancelled() override { return m_position >= cancelAt; }

    std::int32_t cancelAt = INT32_MAX;
    int begins = 0;
    int ends = 0;
    std::vector<std::int32_t> positions;
};

class WavExportActionTest : public WavExportTest {
protected:
    WavExportActionTest() { PimGetFramework().SetProgressBar(progress = new CWatchedProgress); }
    ~WavExportActionTest() override { PimGetFramework().SetProgressBar(nullptr); }

    std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope{dialogs};
    CWatchedProgress* progress = nullptr;
    CPimFunctorManager functors;
    CDomain domain{model, &functors};
};

// The menu item's road: the previews stop, the save question offers the
// pattern's name, the progress moves to its end, and the song, the edited
// marks and the previews are as they were.
TEST_F(WavExportActionTest, ThePatternItemWritesTheFileAndChangesNothingElse)
{
    ASSERT_TRUE(model.SelectDrumKit(0, 1, false, false, false));
    ASSERT_TRUE(model.SelectPattern(0, 12, false, true));
    const CPattern before = model.GetWorkingPattern();
    ASSERT_TRUE(playerPatterns.Start(1200));
    const std::string folder = m_files / "bounce";
    std::filesystem::create_directories(folder);
    dialogs.answers.push_back({{}, {true, {folder + "/groove.wav"}, 0}});

    domain.Export(FindExportVerb("wav"), false, 1.0);

    EXPECT_FALSE(playerPatterns.IsRunning()) << "the previews stop first";
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_FALSE(dialogs.requests[0].open);
    EXPECT_EQ(dialogs.requests[0].fileName, ExportDefaultFileName(before.name, ".wav"));
    EXPECT_EQ(progress->begins, 1);
    EXPECT_EQ(progress->ends, 1);
    EXPECT_TRUE(progress->IsCancelable());
    ASSERT_FALSE(progress->positions.empty());
    EXPECT_EQ(progress->positions.back(), progress->GetRange());
    EXPECT_EQ(TakeShown(), "");
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"groove.wav"});
    ExpectOutsideReadersAgree(folder + "/groove.wav",
                              static_cast<std::int64_t>((std::filesystem::file_size(folder + "/groove.wav") - 46) / 4));
    EXPECT_EQ(Number(&CBufferAccessor::GetPatternIsEdit), 0);
    EXPECT_EQ(model.GetWorkingPattern().notes, before.notes);
}

// After the name, the render dialog offers the choice made last; what it
// answers is written (here stems of the pattern, 48 kHz float, under an
// AIFF name), and its Cancel writes nothing.
TEST_F(WavExportActionTest, TheRenderDialogsChoiceIsWrittenAndRemembered)
{
    ASSERT_TRUE(model.SelectDrumKit(0, 1, false, false, false));
    ASSERT_TRUE(model.SelectPattern(0, 12, false, true));
    const std::string folder = m_files / "chosen";
    std::filesystem::create_directories(folder);
    std::vector<CRenderChoice> offered;
    CRenderChoice answer{48000, ERenderSamples::kFloat, true};
    bool accept = true;
    domain.SetRenderQuestion([&](CRenderChoice& choice) {
        offered.push_back(choice);
        choice = answer;
        return accept;
    });
    dialogs.answers.push_back({{}, {true, {folder + "/Groove.aiff"}, 0}});
    domain.Export(FindExportVerb("wav"), false, 1.0);
    ASSERT_EQ(TakeShown(), "");
    const std::vector<std::string> names = FilesIn(folder);
    ASSERT_GE(names.size(), 2u);
    for (const std::string& name : names) {
        EXPECT_TRUE(name.starts_with("Groove - ") && name.ends_with(".aiff")) << name;
        std::string type;
        ASSERT_EQ(RunProgram({"soxi", "-t", folder + "/" + name}, &type), 0);
        EXPECT_EQ(type, "aifc\n");
    }
    EXPECT_TRUE(std::find(names.begin(), names.end(), "Groove - KICK.aiff") != names.end());

    // Asked again, the dialog offers that choice; Cancel there writes nothing.
    accept = false;
    dialogs.answers.push_back({{}, {true, {folder + "/again.wav"}, 0}});
    domain.Export(FindExportVerb("wav"), false, 1.0);
    EXPECT_EQ(TakeShown(), "");
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], CRenderChoice{});
    EXPECT_EQ(offered[1], answer);
    EXPECT_EQ(FilesIn(folder), names);
    EXPECT_EQ(progress->begins, 1) << "no bounce starts after Cancel";
}

// Cancel in the progress leaves no file, not even a temporary, and says
// nothing; the editor goes on, and a preview plays as before.
TEST_F(WavExportActionTest, CancelLeavesNoFileAndThePreviewPlaysOn)
{
    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
    ASSERT_TRUE(model.SelectPattern(0, 0, false, true));
    const std::string folder = m_files / "bounce";
    std::filesystem::create_directories(folder);
    progress->cancelAt = 300;
    dialogs.answers.push_back({{}, {true, {folder + "/groove.wav"}, 0}});
    domain.Export(FindExportVerb("wav"), false, 1.0);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(TakeShown(), "");
    EXPECT_EQ(progress->ends, 1);

    // A question answered with Cancel writes nothing either.
    dialogs.answers.push_back({{}, {false, {}, 0}});
    domain.Export(FindExportVerb("wav"), true, 1.0);
    EXPECT_EQ(progress->begins, 1);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});

    ASSERT_TRUE(playerPatterns.Start(1200));
    EXPECT_GT(facade->last->Pull(44100), 0);
    playerPatterns.Stop();
}

// A failure says why in message 18 and leaves no file and no temporary; an
// arrangement of song patterns without a song gives message 26 before any
// question. The editor goes on: the next export writes its file.
TEST_F(WavExportActionTest, AFailureSaysWhyAndLeavesNothing)
{
    const std::string folder = m_files / "bounce";
    std::filesystem::create_directories(folder);
    CArrange songSteps;
    songSteps.steps = {{0, 1200, 1, 0, 1}, {1, 1200, 0, 0, 1}};
    struct CCase {
        const char* name;
        std::function<void()> before;
        bool arrangement;
        std::string path; // empty: no question is asked
        std::string shown;
    };
    const std::vector<CCase> cases = {
        {"a folder that does not exist", [] {}, true, m_files / "missing/folder/groove.wav", "No such file or directory."},
        {"a song tone that cannot be read",
         [&] {
             std::filesystem::resize_file(m_root.Path() + "/QUORIX/ZT0/SONGFRGN.ZT0/SOUND001.ZT0", 200);
             ASSERT_TRUE(model.ReadSong(IndexOf("SONGFRGN.ZT0"), false, false, false));
             ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
             CModel::CPatternModifier scope(model);
             scope.Edit()->notes = {{0, 24, 25, 100}};
         },
         false, folder + "/tone.wav",
         "The tone \"SOUND001.ZT0\" cannot be read: it ends before its last sample."},
        {"song steps without a song",
         [&] {
             model.ClearSong(false, true);
             CModel::CArrangeModifier scope(model);
             scope.Edit()->steps = songSteps.steps;
         },
         true, "", PimGetLocalizedStrings().GetString(26)},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        dialogs.requests.clear();
        if (!c.path.empty())
            dialogs.answers.push_back({{}, {true, {c.path}, 0}});
        domain.Export(FindExportVerb("wav"), c.arrangement, 1.0);
        EXPECT_EQ(dialogs.requests.size(), c.path.empty() ? 0u : 1u);
        const std::string shown = TakeShown();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        if (!c.path.empty()) {
            EXPECT_EQ(shown.find(PimGetLocalizedStrings().GetString(18) + "\n"), 0u) << shown;
        }
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
    }
    ASSERT_TRUE(model.SelectPattern(0, 3, false, true));
    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
    dialogs.answers.push_back({{}, {true, {folder + "/after.wav"}, 0}});
    domain.Export(FindExportVerb("wav"), false, 1.0);
    EXPECT_EQ(TakeShown(), "");
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"after.wav"});
    ExpectOutsideReadersAgree(folder + "/after.wav", static_cast<std::int64_t>(ReadWav(folder + "/after.wav").samples.size() / 2));
}

// A damaged tone file that is restored on the device is read again when the
// render needs it: the export that failed writes its file, without reading
// the song again.
TEST_F(WavExportActionTest, ARestoredToneIsReadAgainWhenTheRenderNeedsIt)
{
    const std::string folder = m_files / "bounce";
    std::filesystem::create_directories(folder);
    const std::string tone = m_root.Path() + "/QUORIX/ZT0/SONGFRGN.ZT0/SOUND001.ZT0";
    const std::string kept = m_files / "SOUND001.ZT0";
    std::filesystem::copy_file(tone, kept);
    std::filesystem::resize_file(tone, 200);
    ASSERT_TRUE(model.ReadSong(IndexOf("SONGFRGN.ZT0"), false, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
    {
        CModel::CPatternModifier scope(model);
        scope.Edit()->notes = {{0, 24, 25, 100}};
    }
    dialogs.answers.push_back({{}, {true, {folder + "/damaged.wav"}, 0}});
    domain.Export(FindExportVerb("wav"), false, 1.0);
    EXPECT_NE(TakeShown().find("cannot be read"), std::string::npos);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});

    std::filesystem::copy_file(kept, tone, std::filesystem::copy_options::overwrite_existing);
    dialogs.answers.push_back({{}, {true, {folder + "/restored.wav"}, 0}});
    domain.Export(FindExportVerb("wav"), false, 1.0);
    EXPECT_EQ(TakeShown(), "");
    ASSERT_EQ(FilesIn(folder), std::vector<std::string>{"restored.wav"});
    const auto samples = ReadWav(folder + "/restored.wav").samples;
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](auto sample) { return sample != 0; }))
        << "the restored tone sounds";
}

// The previews read a restored tone file again as they start, as the render
// does: the pattern's and the arrangement's alike.
TEST_F(WavExportActionTest, ARestoredToneIsReadAgainWhenAPreviewStarts)
{
    const std::string tone = m_root.Path() + "/QUORIX/ZT0/SONGFRGN.ZT0/SOUND001.ZT0";
    const std::string kept = m_files / "SOUND001.ZT0";
    std::filesystem::copy_file(tone, kept);
    struct CCase {
        const char* name;
        std::function<void()> start;
    };
    const CCase cases[] = {
        {"the pattern's preview", [this] { domain.StartPatternPreview(false); }},
        {"the arrangement's preview", [this] { domain.StartArrangePreview(false); }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::resize_file(tone, 200);
        ASSERT_TRUE(model.ReadSong(IndexOf("SONGFRGN.ZT0"), false, false, false));
        ASSERT_TRUE(model.SelectDrumKit(1, 0, false, false, false));
        ASSERT_TRUE(model.GetSong().tones[1].unreadable);
        std::filesystem::copy_file(kept, tone, std::filesystem::copy_options::overwrite_existing);
        c.start();
        EXPECT_FALSE(model.GetSong().tones[1].unreadable);
        ASSERT_TRUE(CToneSampleCache::GetInstance().Get(1));
        EXPECT_FALSE(CToneSampleCache::GetInstance().Get(1)->empty());
        domain.StopPreviews();
    }
}

// Under Japanese every text of the export is Japanese: the save question's
// caption and file types, and the reason after message 18, system error included.
TEST_F(WavExportActionTest, UnderJapaneseTheQuestionAndTheReasonAreJapanese)
{
    PimGetLocalizedStrings().SetLanguage(GT::CLanguageStringTable::kJapanese);
    const std::string missing = m_files / "missing/groove.wav";
    dialogs.answers.push_back({{}, {true, {missing}, 0}});
    domain.Export(FindExportVerb("wav"), false, 1.0);
    const std::string shown = TakeShown();
    PimGetLocalizedStrings().SetLanguage(GT::CLanguageStringTable::kEnglish);

    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "名前を付けて保存");
    std::vector<std::string> types;
    for (const Platform::FileFilter& filter : dialogs.requests[0].filters)
        types.push_back(filter.description);
    EXPECT_EQ(types, (std::vector<std::string>{"オーディオファイル (*.wav;*.aif;*.aiff)", "すべてのファイル (*.*)"}));
    EXPECT_EQ(shown, "操作を完了できませんでした。\n\"" + missing +
                         "\" に書き込めません: そのようなファイルやフォルダはありません。");
}

// zte-export's wav verb writes, byte for byte, the file the File menu writes
// for the same item, kit and tempo at full volume: for a pattern the kit the
// editor works with after reading the song, a song kit or a built-in kit
// --kit names, built-in kit 1 without a song; for an arrangement its own kit.
TEST_F(WavExportActionTest, TheCommandWritesWhatTheMenuWrites)
{
    const std::string folder = m_files / "same";
    std::filesystem::create_directories(folder);
    const auto tempo = [this] {
        const int t = Number(&CBufferAccessor::GetTempo);
        return std::to_string(t / 10) + "." + std::to_string(t % 10);
    };
    const auto song = [this](const char* folderName) {
        EXPECT_TRUE(model.ReadSong(IndexOf(folderName), false, false, false));
        return std::to_string(IndexOf(folderName) + 1);
    };
    struct CCase {
        const char* name;
        bool arrangement;
        // Selects in the editor what the arguments name; the arguments after the target.
        std::function<std::vector<std::string>()> select;
        std::vector<std::string> item;
    };
    const std::vector<CCase> cases = {
        {"a song pattern with the song's tones", false,
         [&] {
             const std::string number = song("SONGFRGN.ZT0");
             EXPECT_TRUE(model.SelectPattern(1, 1, false, true));
             return std::vector<std::string>{"--song", number, "--tempo", tempo()};
         },
         {"pattern", "2"}},
        {"a song arrangement with a song kit of its own", true,
         [&] {
             const std::string number = song("SONGFRGN.ZT0");
             EXPECT_TRUE(model.SelectArrange(1, 1, false, false, true));
             {
                 CModel::CArrangeModifier scope(model);
                 scope.Edit()->kitGroup = 1;
                 scope.Edit()->kitNumber = 1;
             }
             EXPECT_TRUE(model.WriteArrangeToSong(1));
             EXPECT_TRUE(model.SelectArrange(1, 1, false, false, true));
             EXPECT_EQ(model.GetWorkingDrumKit().name, model.GetSong().drumKits[1].name);
             return std::vector<std::string>{"--song", number};
         },
         {"arrangement", "2"}},
        {"a song pattern with another song kit", false,
         [&] {
             const std::string number = song("SONGFRGN.ZT0");
             EXPECT_TRUE(model.SelectPattern(1, 2, false, true));
             EXPECT_TRUE(model.SelectDrumKit(1, 1, false, false, false));
             return std::vector<std::string>{"--song", number, "--kit", "2", "--tempo", tempo()};
         },
         {"pattern", "3"}},
        {"a built-in pattern with a built-in kit", false,
         [&] {
             EXPECT_TRUE(model.SelectPattern(0, 11, false, true));
             EXPECT_TRUE(model.SelectDrumKit(0, 3, false, false, false));
             SetBufferValue(V(&CBufferAccessor::GetTempo), 965, nullptr, false, true);
             return std::vector<std::string>{"--kit", "preset:4", "--tempo", "96.5"};
         },
         {"pattern", "preset:12"}},
        {"a built-in pattern without a song", false,
         [&] {
             model.ClearSong(false, true);
             EXPECT_TRUE(model.SelectPattern(0, 4, false, true));
             EXPECT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
             SetBufferValue(V(&CBufferAccessor::GetTempo), 1200, nullptr, false, true);
             return std::vector<std::string>{};
         },
         {"pattern", "preset:5"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> options = c.select();
        const std::string menu = folder + "/menu.wav";
        dialogs.answers.push_back({{}, {true, {menu}, 0}});
        domain.Export(FindExportVerb("wav"), c.arrangement, 1.0);
        ASSERT_EQ(TakeShown(), "");
        std::vector<std::string> command{ZTE_EXPORT_PATH, "wav", c.item[0], c.item[1], folder + "/command.wav",
                                         "--device", m_root.Path()};
        command.insert(command.end(), options.begin(), options.end());
        std::string out;
        ASSERT_EQ(RunProgram(command, &out), 0);
        EXPECT_EQ(out, folder + "/command.wav\n");
        const CWavFile fromMenu = ReadWav(menu);
        const CWavFile fromCommand = ReadWav(folder + "/command.wav");
        ASSERT_TRUE(fromMenu.read && fromCommand.read);
        EXPECT_EQ(fromCommand.header, fromMenu.header);
        EXPECT_TRUE(fromCommand.samples == fromMenu.samples);
        EXPECT_GT(std::count_if(fromMenu.samples.begin(), fromMenu.samples.end(), [](std::int16_t v) { return v != 0; }),
                  10000)
            << "the item sounds";
        ExpectOutsideReadersAgree(folder + "/command.wav", static_cast<std::int64_t>(fromCommand.samples.size() / 2));
    }
}

}  // namespace

namespace {

// A measure of kick, snare and closed hi-hat.
CPattern ThreeRowPattern()
{
    CPattern pattern;
    pattern.length = 1;
    pattern.SetName("ROWS");
    for (std::uint32_t tick = 0; tick < 384; tick += 48)
        pattern.notes.push_back({tick, 24, 42, 90});
    for (const std::uint32_t tick : {0u, 192u})
        pattern.notes.push_back({tick, 24, 36, 127});
    for (const std::uint32_t tick : {96u, 288u})
        pattern.notes.push_back({tick, 24, 38, 110});
    // In time order, as a pattern keeps them.
    std::stable_sort(pattern.notes.begin(), pattern.notes.end(),
                     [](const CPattern::CNote& a, const CPattern::CNote& b) { return a.tick < b.tick; });
    return pattern;
}

// Muted rows, or every row but the soloed ones, are left out of the pattern preview and of the
// rendered file, sample for sample as if the pattern had none of their notes; listening marks
// nothing edited and leaves no Undo step, and a song read clears it.
TEST_F(WavExportTest, MutedAndUnsoloedRowsSoundAsIfThePatternHadNoneOfTheirNotes)
{
    // A kit that sounds all three rows.
    ASSERT_TRUE(model.SelectDrumKit(0, 1, false, false, false));
    const CPattern full = ThreeRowPattern();
    const std::int64_t frames = FramesOf(384, 1200) / 16 * 16 + 16 * 16;
    const auto preview = [&](const CPattern& pattern) {
        {
            CModel::CPatternModifier scope(model);
            *scope.Edit() = pattern;
        }
        {
            CSynthesizeGenerator::CModifier scope(player.GetGenerator());
            scope.ClearVoices();
        }
        PullPlayer(16);
        EXPECT_TRUE(playerPatterns.Start(1200));
        std::vector<std::int16_t> played = PullPlayer(frames);
        playerPatterns.Stop();
        return played;
    };
    const auto rendered = [&](const CPattern& pattern, const CListening* listening, const std::string& name) {
        std::string why;
        auto render = MakePatternRender(pattern, model.GetWorkingDrumKit(), 1200, 1.0, why, listening);
        EXPECT_NE(render, nullptr) << why;
        return render ? Write(*render, name).samples : std::vector<std::int16_t>{};
    };
    struct CCase {
        const char* what;
        std::vector<int> muted, soloed;
        std::vector<int> sounding;
    };
    const CCase cases[] = {
        {"snare muted", {38}, {}, {36, 42}},
        {"hi-hat soloed", {}, {42}, {42}},
        {"kick and snare soloed, snare muted", {38}, {36, 38}, {36}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPattern without = full;
        std::erase_if(without.notes, [&](const CPattern::CNote& note) {
            return std::find(c.sounding.begin(), c.sounding.end(), note.note) == c.sounding.end();
        });
        model.ClearListening();
        const std::vector<std::int16_t> expectedPreview = preview(without);
        const std::vector<std::int16_t> expectedFile = rendered(without, nullptr, "without.wav");

        {
            CModel::CPatternModifier scope(model);
            *scope.Edit() = full;
        }
        const bool modified = model.GetWorkingPattern().modified;
        const int undo = model.GetUndoCopy();
        for (const int note : c.muted)
            model.SetRowMuted(note, true);
        for (const int note : c.soloed)
            model.SetRowSoloed(note, true);
        EXPECT_EQ(model.GetWorkingPattern().modified, modified);
        EXPECT_EQ(model.GetUndoCopy(), undo);
        EXPECT_EQ(model.GetWorkingPattern().notes.size(), full.notes.size()) << "the notes stay";
        EXPECT_EQ(preview(full), expectedPreview);
        EXPECT_EQ(rendered(full, &model.GetListening(), "listened.wav"), expectedFile);
        EXPECT_NE(rendered(full, nullptr, "all.wav"), expectedFile) << "without the listening every row sounds";
    }
    // A song read: every row sounds again.
    ASSERT_TRUE(model.GetListening().Filters());
    ASSERT_TRUE(model.ReadSong(IndexOf("SONGFRGN.ZT0"), false, false, false));
    EXPECT_FALSE(model.GetListening().Filters());
}

}  // namespace
