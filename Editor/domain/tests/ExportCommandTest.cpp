// The export command as a script runs it: the program itself, with no display
// and no window system named, on a generated device.

#include "Editor/domain/control/Domain.h"
#include "Editor/domain/transfer/ExportCommand.h"
#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/transfer/ExportSchedule.h"
#include "Editor/domain/transfer/SmfExport.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/transfer/WavExport.h"
#include "Editor/domain/tests/RunProgram.h"
#include "Editor/domain/tests/SmfExportSupport.h"
#include "Editor/domain/tests/TestDevice.h"
#include "Editor/domain/tests/TextExportVerb.h"
#include "Editor/domain/tests/WavFileSupport.h"
#include "audio/Preview.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/TempFolder.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdlib.h>

namespace {

struct CRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadDescriptor(int fd)
{
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// The words as posix_spawn takes them: pointers into `words`, then a null.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> ExportCommandLine(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{ZTE_EXPORT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Runs zte-export without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, with
// ZTE_DEVICE_FOLDER as given (unset when empty).
CRun RunExport(const std::vector<std::string>& arguments, const std::string& deviceFolder = {})
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" && name != DeviceFolderVariable)
            environment.push_back(entry);
    }
    if (!deviceFolder.empty())
        environment.push_back(std::string(DeviceFolderVariable) + "=" + deviceFolder);
    std::vector<char*> envp = Pointers(environment);
    std::vector<std::string> command = ExportCommandLine(arguments);
    std::vector<char*> argv = Pointers(command);

    char outName[] = "/tmp/zte-export-out-XXXXXX";
    char errName[] = "/tmp/zte-export-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    ::unlink(outName);
    ::unlink(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = 0;
    CRun run;
    int status = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0 &&
        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadDescriptor(outFd);
    run.err = ReadDescriptor(errFd);
    return run;
}

// The same command in this process, ZTE_DEVICE_FOLDER unset: the tables of
// failures and usage errors need no program of their own.
CRun RunInProcess(const std::vector<std::string>& arguments, const CExportCommandSettings& settings = {})
{
    Platform::CEnvironmentVariablesScope environment;
    environment.Unset(DeviceFolderVariable);
    // The verbs as the program has them: every registered one.
    const std::vector<std::unique_ptr<IExportVerb>> made = MakeExportVerbs(kWaveDataFile);
    std::vector<const IExportVerb*> verbs;
    for (const std::unique_ptr<IExportVerb>& verb : made)
        verbs.push_back(verb.get());
    std::ostringstream out;
    std::ostringstream err;
    CRun run;
    run.status = RunExportCommand("zte-export", arguments, verbs, out, err, settings);
    // The bounce has the notes sound through the model's routine: no other test finds it left behind.
    CPreview::SetNoteRoutine(nullptr);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Runs zte-export with its error stream on a terminal of its own, as a person
// at a terminal runs it, and its output into a file; once the terminal shows
// `interruptAt`, the program gets SIGINT, as from Ctrl+C (or the signals
// given, one after the other). Waits at most `ceiling` for each.
CRun RunExportOnATerminal(const std::vector<std::string>& arguments, const std::string& interruptAt,
                          const std::vector<int>& signals = {SIGINT},
                          std::chrono::seconds ceiling = std::chrono::seconds(120))
{
    CRun run;
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
        return run;
    const std::string side = ::ptsname(terminal);
    char outName[] = "/tmp/zte-export-out-XXXXXX";
    const int outFd = ::mkstemp(outName);
    ::unlink(outName);
    std::vector<std::string> command = ExportCommandLine(arguments);
    std::vector<char*> argv = Pointers(command);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, side.c_str(), O_RDWR | O_NOCTTY, 0);
    pid_t pid = 0;
    const bool spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // What the terminal shows, read as it comes; whether anything came.
    const auto read = [&](int waitMs) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0)
            run.err.append(buffer, static_cast<std::size_t>(got));
        return got > 0;
    };
    if (spawned) {
        bool interrupted = interruptAt.empty();
        auto deadline = std::chrono::steady_clock::now() + ceiling;
        int status = 0;
        while (pid != 0 && std::chrono::steady_clock::now() < deadline) {
            read(100);
            if (!interrupted && run.err.find(interruptAt) != std::string::npos) {
                // Signals sent while it is stopped all arrive at once when it goes on: two of
                // them then reach the program one after the other, whatever the machine's load.
                const bool stopped = !signals.empty() && signals.front() == SIGSTOP;
                if (stopped && (::kill(pid, SIGSTOP) != 0 || ::waitpid(pid, &status, WUNTRACED) != pid ||
                                !WIFSTOPPED(status)))
                    break;
                for (std::size_t i = stopped ? 1 : 0; i < signals.size(); ++i)
                    ::kill(pid, signals[i]);
                if (stopped)
                    ::kill(pid, SIGCONT);
                interrupted = true;
                deadline = std::chrono::steady_clock::now() + ceiling;
            }
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid = 0;
            }
        }
        if (pid != 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // What the program wrote before it ended.
        while (read(0)) {
        }
    }
    ::close(terminal);
    run.out = ReadDescriptor(outFd);
    return run;
}

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

std::string ExportedText(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::string AsText(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

class ExportCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_device = new Platform::CTempFolder(ZTE_BINARY_DIR, "export-device");
        ASSERT_TRUE(DeviceGen::GenerateDevice(s_device->Path()));
    }
    static void TearDownTestSuite()
    {
        delete s_device;
        s_device = nullptr;
    }

    // The song of the generated device at that place of READ SONG's list, as the command reads it.
    static CSong ReadSong(std::size_t number, CPreset& preset, std::string* name = nullptr)
    {
        CSongInfos songs;
        std::string current;
        EXPECT_TRUE(BuildSongList(s_device->Path() + DeviceFolderName, songs, current));
        CSong song(&preset);
        if (number >= 1 && number <= songs.size()) {
            EXPECT_TRUE(song.ReadUnchanged(songs[number - 1]));
            if (name)
                *name = songs[number - 1].name.substr(0, songs[number - 1].name.find_last_not_of(std::string(" \0", 2)) + 1);
        }
        return song;
    }

    // A device whose first song's first arrangement plays two hours and a half.
    static void MakeLongArrangement(const Platform::CTempFolder& device)
    {
        ASSERT_TRUE(DeviceGen::GenerateDevice(device.Path()));
        CPreset preset;
        CSongInfos songs;
        std::string current;
        ASSERT_TRUE(BuildSongList(device / "QUORIX/ZT0/", songs, current));
        CSong song(&preset);
        ASSERT_TRUE(song.ReadUnchanged(songs[0]));
        CArrange slow = song.arranges[0];
        slow.steps = {{0, 250, 0, 0, 998}, {998, 1200, 0, 0, 1}};
        ASSERT_TRUE(song.WriteArrange(0, slow));
    }

    static Platform::CTempFolder* s_device;
    Platform::CTempFolder m_out{ZTE_BINARY_DIR, "export-out"};
};

Platform::CTempFolder* ExportCommand::s_device = nullptr;

TEST_F(ExportCommand, WritesOnePatternOrArrangementAsTheEditorWould)
{
    CPreset preset;
    const CSong song = ReadSong(2, preset);
    std::string namedName;
    const CSong named = ReadSong(1, preset, &namedName);
    struct CCase {
        std::vector<std::string> arguments;
        std::string path;
        std::string expected;
    };
    std::vector<std::uint8_t> bytes;
    std::string why;
    std::vector<CCase> cases;
    ASSERT_TRUE(BuildPatternSmf(song.patterns[2], 1200, bytes, why, CMidiExportVerb::kDefaultHitLength));
    cases.push_back({{"midi", "pattern", "3", m_out / "groove.mid", "--song", "2", "--device", s_device->Path()},
                     m_out / "groove.mid", AsText(bytes)});
    ASSERT_TRUE(BuildPatternSmf(preset.patterns[11], 965, bytes, why, CMidiExportVerb::kDefaultHitLength));
    cases.push_back({{"midi", "pattern", "preset:12", m_out / "rock.mid", "--tempo=96.5"}, m_out / "rock.mid", AsText(bytes)});
    // A song named by its name, its first arrangement that plays a measure.
    std::size_t played = 0;
    while (played < named.arranges.size() &&
           !BuildArrangeSmf(named.arranges[played], preset.patterns, &named.patterns, bytes, why,
                            CMidiExportVerb::kDefaultHitLength))
        ++played;
    ASSERT_LT(played, named.arranges.size()) << why;
    cases.push_back({{"--device", s_device->Path(), "--song", namedName, "midi", "arrangement", std::to_string(played + 1),
                      m_out / "song.mid"},
                     m_out / "song.mid", AsText(bytes)});
    ASSERT_TRUE(BuildArrangeSmf(preset.arranges[4], preset.patterns, nullptr, bytes, why, 0));
    cases.push_back({{"midi", "arrangement", "preset:5", m_out / "built-in.mid", "--hit-length", "0"},
                     m_out / "built-in.mid", AsText(bytes)});
    ASSERT_TRUE(BuildPatternSmf(preset.patterns[0], 250, bytes, why, 30));
    cases.push_back({{"midi", "pattern", "preset:1", m_out / "slowest.mid", "--tempo", "25", "--hit-length=30"},
                     m_out / "slowest.mid", AsText(bytes)});
    std::vector<std::string> paths;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.path);
        const CRun run = RunExport(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.path + "\n");
        EXPECT_EQ(ExportedText(c.path), c.expected);
        paths.push_back(c.path);
    }
    // The built-in items need no device; the outside readers take every file.
    EXPECT_EQ(SmfExportTest::ReadOutside(paths).size(), paths.size());
    // The default song is the device's current one, found through ZTE_DEVICE_FOLDER.
    const CRun run = RunExport({"midi", "pattern", "3", m_out / "current.mid"}, s_device->Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(m_out / "current.mid"));
}

// A verb registered once is one of the command's: in its usage, with its own
// file; gone again, its word is a usage error.
TEST_F(ExportCommand, ARegisteredVerbIsOneOfTheCommands)
{
    const std::string path = m_out / "built-in.txt";
    {
        const CTextExportVerbScope text;
        EXPECT_NE(RunInProcess({"--help"}).out.find(" midi|wav|text pattern "), std::string::npos);
        CPreset preset;
        for (const bool arrangement : {false, true}) {
            const CRun run = RunInProcess({"text", arrangement ? "arrangement" : "pattern", "preset:3", path});
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string expected =
                arrangement ? preset.arranges[2].name + " " + std::to_string(preset.arranges[2].steps.size())
                            : preset.patterns[2].name + " " + std::to_string(preset.patterns[2].notes.size());
            EXPECT_EQ(ExportedText(path), expected + "\n");
        }
    }
    EXPECT_EQ(RunInProcess({"text", "pattern", "preset:3", path}).status, 2);
}

TEST_F(ExportCommand, AllWritesEveryPatternWithNotesAndEveryArrangementWithSteps)
{
    CPreset preset;
    const CSong song = ReadSong(1, preset);
    std::set<std::string> patterns;
    for (std::size_t i = 0; i < song.patterns.size(); ++i)
        if (!song.patterns[i].notes.empty())
            patterns.insert(NumberedExportFileName(static_cast<int>(i) + 1, song.patterns[i].name, ".mid"));
    std::set<std::string> arranges;
    for (std::size_t i = 0; i < song.arranges.size(); ++i)
        if (song.arranges[i].HasSteps())
            arranges.insert(NumberedExportFileName(static_cast<int>(i) + 1, song.arranges[i].name, ".mid"));
    ASSERT_GT(patterns.size(), 1u);
    ASSERT_FALSE(arranges.empty());

    const std::string patternFolder = m_out / "patterns/new";
    CRun run = RunExport({"midi", "pattern", "all", patternFolder, "--song", "1"}, s_device->Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(NamesIn(patternFolder), patterns);
    EXPECT_EQ(SmfExportTest::Lines(run.out).size(), patterns.size());
    const std::string first = patternFolder + "/" + *patterns.begin();
    EXPECT_EQ(first.substr(patternFolder.size() + 1, 4), patterns.begin()->substr(0, 3) + " ");

    run = RunExport({"midi", "arrangement", "all", m_out.Path(), "--song", "1"}, s_device->Path());
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> written = NamesIn(m_out.Path());
    written.erase("patterns");
    // "<" and ">" of the development songs' names are no characters for a file name.
    EXPECT_EQ(written, arranges);

    // Each imports back as the song's pattern.
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        const std::string name = NumberedExportFileName(static_cast<int>(i) + 1, song.patterns[i].name, ".mid");
        if (patterns.count(name)) {
            SCOPED_TRACE(name);
            SmfExportTest::ExpectImportsBack(ExportedText(patternFolder + "/" + name), song.patterns[i],
                                             CMidiExportVerb::kDefaultHitLength);
        }
    }
    std::vector<std::string> paths;
    for (const std::string& name : patterns)
        paths.push_back(patternFolder + "/" + name);
    for (const std::string& name : arranges)
        paths.push_back(m_out / name);
    EXPECT_EQ(SmfExportTest::ReadOutside(paths).size(), paths.size());
}

TEST_F(ExportCommand, SaysWhyAndWritesNothingWhenAnExportFails)
{
    const std::string folder = m_out / "sub";
    std::filesystem::create_directories(folder);
    const std::string file = m_out / "out.mid";
    const std::string device = "--device=" + s_device->Path();
    struct CCase {
        std::vector<std::string> arguments;
        std::string deviceVariable;
        std::string reason;
    };
    const std::vector<CCase> cases = {
        {{"midi", "pattern", "3", file}, "", "no device found"},
        {{"midi", "pattern", "3", file, "--device", m_out.Path()}, "", "holds no folder QUORIX/ZT0"},
        {{"midi", "pattern", "3", file, device, "--song", "99"}, "", "no song 99"},
        {{"midi", "pattern", "3", file, device, "--song", "nosuch"}, "", "no song named \"nosuch\""},
        {{"midi", "pattern", "101", file, device}, "", "no pattern 101"},
        {{"midi", "pattern", "preset:328", file}, "", "no pattern 328"},
        {{"midi", "arrangement", "6", file, device}, "", "no arrangement 6"},
        {{"midi", "pattern", "3", folder, device}, "", "Is a directory"},
        {{"midi", "pattern", "preset:1", m_out / "missing/out.mid"}, "", "No such file or directory"},
        {{"midi", "pattern", "all", "/proc/zte-export/out", device}, "", "cannot make the folder"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.reason);
        // The first as a script meets it, the others in this process.
        const CRun run = &c == &cases.front() ? RunExport(c.arguments, c.deviceVariable) : RunInProcess(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(SmfExportTest::Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(NamesIn(m_out.Path()), std::set<std::string>{"sub"});
        EXPECT_TRUE(NamesIn(folder).empty());
    }
}

// Whatever the format and whichever front, an item gets one answer: the
// closing step is not played, so a song pattern named there needs no song
// while one in a played step does; an item that plays no measure makes no
// file, MIDI or wave.
TEST_F(ExportCommand, MidiAndWavGiveOneAnswerForAnItem)
{
    CPreset preset;
    const CMidiExportVerb midi;
    const CWavExportVerb wav(kWaveDataFile);
    std::string why;
    ASSERT_TRUE(wav.Prepare(preset, why)) << why;
    CExportContext context;
    context.preset = &preset;
    CPattern noMeasure = preset.patterns[0];
    noMeasure.length = 0;
    struct CCase {
        const char* what;
        std::vector<CArrange::CMap> steps; // none: the pattern of no measure
        std::string why;
    };
    const std::vector<CCase> cases = {
        {"a song pattern named by the closing step only", {{0, 1200, 0, 0, 1}, {1, 1200, 1, 0, 1}}, ""},
        {"a song pattern in a played step",
         {{0, 1200, 0, 0, 1}, {1, 1200, 1, 0, 1}, {2, 1200, 0, 0, 1}},
         "step 2 plays a song pattern, and no song is read"},
        {"steps of no measure and of no pattern", {{0, 1200, 0, 0, 0}, {0, 1200, 0, 9999, 2}, {2, 1200, 0, 0, 1}},
         kPlaysNoMeasure},
        {"the closing step alone", {{0, 1200, 0, 0, 1}}, kPlaysNoMeasure},
        {"a pattern of no measure", {}, kPlaysNoMeasure},
    };
    for (const CCase& c : cases)
        for (const IExportVerb* verb : std::initializer_list<const IExportVerb*>{&midi, &wav}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::string(verb->GetName()));
            CArrange arrange;
            arrange.steps = c.steps;
            const std::string path = m_out / ("item" + std::string(verb->GetExtension()));
            const bool written = c.steps.empty() ? ExportPatternToFile(*verb, context, noMeasure, path, why)
                                                 : ExportArrangeToFile(*verb, context, arrange, path, why);
            EXPECT_EQ(written, c.why.empty());
            EXPECT_EQ(written ? std::string() : why, c.why);
            EXPECT_EQ(std::filesystem::exists(path), written);
            std::filesystem::remove(path);
        }
    CPreview::SetNoteRoutine(nullptr);
    // The command, for a built-in arrangement of no played step.
    const auto none = std::find_if(preset.arranges.begin(), preset.arranges.end(),
                                   [](const CArrange& a) { return !a.HasSteps(); });
    ASSERT_NE(none, preset.arranges.end());
    const std::string item = "preset:" + std::to_string(none - preset.arranges.begin() + 1);
    for (const char* verb : {"midi", "wav"}) {
        const CRun run = RunInProcess({verb, "arrangement", item, m_out / "none"});
        EXPECT_EQ(run.status, 1) << verb;
        EXPECT_EQ(run.err, "zte-export: the item plays no measure\n") << verb;
    }
    EXPECT_TRUE(NamesIn(m_out.Path()).empty());
}

// The bounce plays an arrangement with its own kit, and any kit as the
// editor's working copy of it plays: notes 27, 35, 40 and 75 silent, as
// selecting a kit leaves them.
TEST_F(ExportCommand, ABouncePlaysTheKitAsTheEditorSelectsIt)
{
    CPreset preset;
    const CWavExportVerb wav(kWaveDataFile);
    std::string why;
    ASSERT_TRUE(wav.Prepare(preset, why)) << why;
    CPreset other;
    CSong song(&other);
    song.drumKits.assign(preset.drumKits.begin(), preset.drumKits.begin() + 3);
    CArrange arrange;
    const auto kitOf = [&](int group, int number, const CZTCollection* from) {
        arrange.kitGroup = static_cast<std::uint8_t>(group);
        arrange.kitNumber = static_cast<std::uint8_t>(number);
        return FindArrangeKit(arrange, preset, from);
    };
    EXPECT_EQ(kitOf(0, 3, nullptr), &preset.drumKits[3]);
    EXPECT_EQ(kitOf(0, 200, nullptr), &preset.drumKits.back()) << "a number past the list: its last kit";
    EXPECT_EQ(kitOf(1, 1, &song), &song.drumKits[1]);
    EXPECT_EQ(kitOf(1, 9, &song), &song.drumKits[2]);
    EXPECT_EQ(kitOf(1, 1, nullptr), &preset.drumKits[0]) << "a song kit without a song: built-in kit 1";
    EXPECT_EQ(kitOf(2, 1, &song), &preset.drumKits[0]) << "a group that names no list: built-in kit 1";
    EXPECT_EQ(FindSongWorkingKit(preset, nullptr), &preset.drumKits[0]);
    song.arranges.resize(2);
    song.arranges[0].kitGroup = 0;
    song.arranges[0].kitNumber = 5;
    EXPECT_EQ(FindSongWorkingKit(preset, &song), &preset.drumKits[5]);

    // One note of each number on a pattern, bounced with built-in kit 1.
    CExportContext context;
    context.preset = &preset;
    context.options["--kit"] = "preset:1";
    for (const int note : {27, 35, 40, 75, 36}) {
        SCOPED_TRACE(note);
        const CDrumKit::CNote* record = preset.drumKits[0].FindNote(note);
        ASSERT_TRUE(record && record->tone != 255) << "the kit has a tone for the note";
        CPattern pattern = preset.patterns[0];
        pattern.notes = {{0, 24, static_cast<std::uint8_t>(note), 127}};
        const std::string path = m_out / "note.wav";
        ASSERT_TRUE(ExportPatternToFile(wav, context, pattern, path, why)) << why;
        const WavFileTest::CWavFile file = WavFileTest::ReadWav(path);
        ASSERT_TRUE(file.read);
        const bool sounds =
            std::any_of(file.samples.begin(), file.samples.end(), [](std::int16_t v) { return v != 0; });
        EXPECT_EQ(sounds, note == 36);
    }
    CPreview::SetNoteRoutine(nullptr);
}

// A wave file's sizes are 32-bit: an item whose frames fit but whose tail
// would not is refused before a sample is made.
TEST_F(ExportCommand, ABounceThatWithItsTailPassesTwoGibibytesIsRefusedAtOnce)
{
    CPreset preset;
    const CWavExportVerb wav(kWaveDataFile);
    std::string why;
    ASSERT_TRUE(wav.Prepare(preset, why)) << why;
    preset.patterns[0].timeSignature = 19; // 4/4, one measure
    preset.patterns[0].length = 1;
    // 1,267 measures at 25.0 beats a minute: 536,397,120 frames, 473,780 below the bound, less than the tail.
    CArrange arrange;
    arrange.steps = {{0, 250, 0, 0, 999}, {999, 250, 0, 0, 268}, {1267, 1200, 0, 0, 1}};
    ASSERT_LT(CPreviewRender::ArrangeFrames(*PlayedArrange(arrange, &preset.patterns, nullptr, why)),
              (std::int64_t{INT32_MAX} - static_cast<std::int64_t>(kWavHeaderSize)) / 4);
    CExportContext context;
    context.preset = &preset;
    int told = 0;
    context.progress = [&told](std::int64_t, std::int64_t) { return ++told, false; };
    EXPECT_FALSE(ExportArrangeToFile(wav, context, arrange, m_out / "long.wav", why));
    EXPECT_EQ(why, "the item is too long for a WAV file");
    EXPECT_EQ(told, 0) << "no sample was made";
    EXPECT_TRUE(NamesIn(m_out.Path()).empty());
    CPreview::SetNoteRoutine(nullptr);
}

// On a full file system the command says so and leaves nothing behind.
TEST_F(ExportCommand, AMidiFileOnAFullFileSystemSaysWhyAndLeavesNothing)
{
    const std::string folder = m_out / "full";
    Platform::CTmpfsMount tmpfs(folder, "size=64k");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "mounting a tmpfs was refused";
    {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    const CRun run = RunExport({"midi", "arrangement", "preset:5", folder + "/song.mid"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zte-export: cannot write \"" + folder + "/song.mid\": No space left on device\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"filler"});
}

TEST_F(ExportCommand, AnswersAUsageErrorWithTheUsage)
{
    const std::string file = m_out / "out.mid";
    struct CCase {
        std::vector<std::string> arguments;
        std::string reason;
    };
    const std::vector<CCase> cases = {
        {{}, "what to export is missing"},
        {{"aiff", "pattern", "1", file}, "unknown kind of file aiff"},
        {{"midi", "drumkit", "1", file}, "not drumkit"},
        {{"midi", "pattern", "0", file}, "an item is a number"},
        {{"midi", "pattern", "three", file}, "an item is a number"},
        {{"midi", "pattern", "preset:", file}, "an item is a number"},
        {{"midi", "pattern", "1"}, "too few arguments"},
        {{"midi", "pattern", "1", file, "extra"}, "too many arguments"},
        {{"midi", "pattern", "1", file, "--tempo", "300"}, "25.0 to 250.0"},
        {{"midi", "pattern", "1", file, "--tempo", "24.9"}, "25.0 to 250.0"},
        {{"midi", "pattern", "1", file, "--hit-length", "x"}, "a hit length is a number of ticks from 0 to 65534: x"},
        {{"midi", "pattern", "1", file, "--hit-length=65535"}, "a hit length is a number of ticks from 0 to 65534"},
        {{"midi", "arrangement", "1", file, "--hit-length", "-1"}, "a hit length is a number of ticks"},
        {{"wav", "pattern", "1", file, "--hit-length", "12"}, "--hit-length is not an option of wav"},
        {{"midi", "pattern", "1", file, "--tempo", "12O"}, "25.0 to 250.0"},
        {{"midi", "pattern", "1", file, "--tempo", "120.04"}, "with at most one decimal: 120.04"},
        {{"wav", "pattern", "1", file, "--tempo=99.95"}, "with at most one decimal: 99.95"},
        {{"midi", "pattern", "1", file, "--tempo"}, "--tempo needs a value"},
        {{"midi", "arrangement", "1", file, "--tempo", "100"}, "--tempo is for patterns"},
        {{"wav", "arrangement", "1", file, "--tempo", "100"}, "--tempo is for patterns"},
        {{"midi", "pattern", "1", file, "--kit", "2"}, "--kit is not an option of midi"},
        {{"wav", "arrangement", "1", file, "--kit", "2"}, "--kit is for patterns: an arrangement plays with its own kit"},
        {{"wav", "pattern", "1", file, "--kit", "0"}, "a kit is a number from 1"},
        {{"wav", "pattern", "1", file, "--kit=preset:x"}, "a kit is a number from 1"},
        {{"wav", "pattern", "1", file, "--kit"}, "--kit needs a value"},
        {{"wav", "pattern", "1", file, "--rate", "96000"}, "the sample rate is one of 44100|48000: 96000"},
        {{"wav", "pattern", "1", file, "--format", "32"}, "the samples are one of 16|24|float: 32"},
        {{"wav", "pattern", "1", file, "--stems=yes"}, "--stems takes no value"},
        {{"midi", "pattern", "1", file, "--stems"}, "--stems is not an option of midi"},
        {{"midi", "pattern", "1", file, "--colour", "red"}, "unknown option --colour"},
    };
    for (const CCase& c : cases) {
        std::string text;
        for (const std::string& a : c.arguments)
            text += a + " ";
        SCOPED_TRACE(text);
        const CRun run = &c == &cases.back() ? RunExport(c.arguments) : RunInProcess(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("zte-export: ")) << run.err;
        EXPECT_LT(run.err.find(c.reason), run.err.find("\nUsage: ")) << "the reason comes first: " << run.err;
        EXPECT_NE(run.err.find("\nUsage: zte-export midi|wav pattern N|preset:N|all TARGET"), std::string::npos);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(NamesIn(m_out.Path()).empty());
    }
    // The help names both kinds of file and the option only the bounce has.
    const CRun help = RunExport({"midi", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: zte-export midi|wav pattern")) << help.out;
    EXPECT_NE(help.out.find("\n  --kit 1-5|preset:1-9  (wav) "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\"003 Verse A.wav\""), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\n  --stems           (wav) "), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("\n  --version "), std::string::npos) << help.out;
    // The program's version as GNU's conventions have it, whatever else the line holds.
    const CRun version = RunExport({"wav", "pattern", "--device", "/nowhere", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zte-export \\(ZT-315MX Rhythm Editor\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.err, "");
    CExportCommandSettings settings;
    settings.version = "zte-export (a package) 1.2.3\n";
    EXPECT_EQ(RunInProcess({"--version"}, settings).out, settings.version);
    // After "--" it is a word like any other.
    EXPECT_EQ(RunInProcess({"midi", "--", "--version"}, settings).status, kExportUsage);
}

// The bounce from the command line, as a script runs it: every arrangement
// with steps of a song goes into the folder as "NNN name.wav", which
// libsndfile and sox read without a word of complaint.
TEST_F(ExportCommand, BouncesEveryArrangementWithStepsIntoAWavFile)
{
    const std::string folder = m_out / "bounces";
    const CRun run = RunExport({"wav", "arrangement", "all", folder, "--song", "Foreign", "--device", s_device->Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no progress where the error stream is no terminal";
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"002 Arrange2.wav"});
    EXPECT_EQ(run.out, folder + "/002 Arrange2.wav\n");
    const WavFileTest::CWavFile file = WavFileTest::ReadWav(folder + "/002 Arrange2.wav");
    ASSERT_TRUE(file.read);
    // Its one step before the closing one: two measures of song pattern 6 at 140.0 beats per minute, and the
    // sound after them.
    CSongInfos songs;
    std::string current;
    ASSERT_TRUE(BuildSongList(s_device->Path() + DeviceFolderName, songs, current));
    const auto foreign = std::find_if(songs.begin(), songs.end(), [](const CSong::CInfo& i) { return i.name == "Foreign "; });
    ASSERT_NE(foreign, songs.end());
    CPreset preset;
    const CSong song = ReadSong(static_cast<std::size_t>(foreign - songs.begin()) + 1, preset);
    ASSERT_EQ(song.arranges[1].steps.size(), 2u);
    const auto frames = static_cast<std::int64_t>(file.samples.size() / 2);
    const auto item = static_cast<std::int64_t>(TicksToFrames(2.0 * song.patterns[5].GetMeasureTicks(), 96, 1400, 44100));
    EXPECT_GE(frames, item);
    EXPECT_LE(frames, item + CPreviewRender::kLongestTail);
    WavFileTest::ExpectOutsideReadersAgree(folder + "/002 Arrange2.wav", static_cast<std::int64_t>(file.samples.size() / 2));
}

// The rate, the samples and the container the arguments ask for, as a script
// asks: an AIFF file under an .aiff name, 48 kHz 24-bit; stems of every
// arrangement, each file printed; all read by sox as what they are.
TEST_F(ExportCommand, RendersAtTheRateAndFormatAsked)
{
    const std::string folder = m_out / "formats";
    std::filesystem::create_directories(folder);
    CRun run = RunExport({"wav", "pattern", "preset:3", folder + "/groove.aiff", "--rate", "48000", "--format", "24"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder + "/groove.aiff\n");
    std::string type;
    ASSERT_EQ(RunProgram({"soxi", "-t", folder + "/groove.aiff"}, &type), 0);
    EXPECT_EQ(type, "aiff\n");
    std::string info;
    ASSERT_EQ(RunProgram({"sndfile-info", folder + "/groove.aiff"}, &info), 0);
    EXPECT_NE(info.find("AIFF"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate : 48000"), std::string::npos) << info;
    EXPECT_EQ(info.find("arning"), std::string::npos) << info;

    const std::string stems = m_out / "stems";
    std::filesystem::create_directories(stems);
    run = RunExport({"wav", "pattern", "preset:3", stems + "/Verse A.wav", "--stems", "--format=float"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> printed = SmfExportTest::Lines(run.out);
    EXPECT_GE(printed.size(), 2u) << run.out;
    EXPECT_EQ(NamesIn(stems).size(), printed.size());
    std::set<std::string> lengths;
    for (const std::string& path : printed) {
        EXPECT_TRUE(path.starts_with(stems + "/Verse A - ") && path.ends_with(".wav")) << path;
        std::string frames;
        ASSERT_EQ(RunProgram({"soxi", "-s", path}, &frames), 0);
        lengths.insert(frames);
    }
    EXPECT_EQ(lengths.size(), 1u) << "the stems are as long as one another";
}

// --click mixes the metronome into the bounce: the file is the one without it
// plus a click starting on the frame of every beat, the first of each measure
// higher; a file without --click holds none.
TEST_F(ExportCommand, AClickIsMixedInOnlyWhenAsked)
{
    const std::string folder = m_out / "click";
    std::filesystem::create_directories(folder);
    CRun run = RunExport({"wav", "pattern", "preset:3", folder + "/plain.wav", "--tempo", "100"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunExport({"wav", "pattern", "preset:3", folder + "/click.wav", "--tempo", "100", "--click"});
    ASSERT_EQ(run.status, 0) << run.err;
    const WavFileTest::CWavFile plain = WavFileTest::ReadWav(folder + "/plain.wav");
    const WavFileTest::CWavFile click = WavFileTest::ReadWav(folder + "/click.wav");
    ASSERT_EQ(plain.samples.size(), click.samples.size());
    ASSERT_FALSE(plain.samples.empty());
    // A beat at 100 per minute is 26,460 frames.
    constexpr std::int64_t kBeat = 26460;
    const auto frames = static_cast<std::int64_t>(plain.samples.size() / 2);
    std::vector<std::int64_t> onsets;
    std::int64_t quiet = kBeat;
    for (std::int64_t f = 0; f < frames; ++f) {
        const auto at = static_cast<std::size_t>(2 * f);
        if (click.samples[at] == plain.samples[at]) {
            ++quiet;
            continue;
        }
        if (quiet > 1000)
            onsets.push_back(f);
        quiet = 0;
    }
    ASSERT_GE(onsets.size(), 3u);
    // A quarter-note beat, or an eighth in a signature of eighths.
    const std::int64_t beat = onsets[1] - onsets[0];
    EXPECT_TRUE(beat == kBeat || beat == kBeat / 2) << beat;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        EXPECT_EQ(onsets[i], static_cast<std::int64_t>(i) * beat) << "beat " << i;
}

// A kit that is not there, drum sounds that cannot be read, a song tone whose
// file cannot be read, an interruption: each says why, and no file and no
// temporary is left.
TEST_F(ExportCommand, ABounceThatCannotBeMadeSaysWhyAndLeavesNothing)
{
    Platform::CTempFolder device{ZTE_BINARY_DIR, "export-broken-device"};
    ASSERT_TRUE(DeviceGen::GenerateDevice(device.Path()));
    // Pattern 4 of the song "Foreign" plays note 46, which its first kit plays with the tone of slot 1.
    std::filesystem::resize_file(device / "QUORIX/ZT0/SONGFRGN.ZT0/SOUND001.ZT0", 200);
    const std::string folder = m_out / "target";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/x.wav";
    const std::string at = "--device=" + device.Path();
    volatile std::sig_atomic_t interrupted = 1;
    struct CCase {
        std::vector<std::string> arguments;
        std::string reason;
        CExportCommandSettings settings{};
    };
    const std::vector<CCase> cases = {
        {{"wav", "pattern", "4", file, at, "--song", "Foreign", "--kit", "1"},
         "zte-export: the tone \"SOUND001.ZT0\" cannot be read: it ends before its last sample\n"},
        {{"wav", "pattern", "4", file, at, "--song", "Foreign", "--kit", "99"},
         "zte-export: no kit 99 among the song's kits (1 to 5)\n"},
        {{"wav", "pattern", "preset:1", file, "--kit", "preset:10"},
         "zte-export: no kit 10 among the built-in kits (1 to 9)\n"},
        {{"wav", "arrangement", "1", file, at, "--song", "Foreign"}, "zte-export: the item plays no measure\n"},
        {{"wav", "pattern", "all", folder, at, "--song", "1"},
         "zte-export: interrupted before \"" + folder + "/001 ",
         {std::nullopt, &interrupted, {}}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.reason);
        // The first as a script meets it, the others in this process.
        const CRun run = &c == &cases.front() ? RunExport(c.arguments) : RunInProcess(c.arguments, c.settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with(c.reason)) << run.err;
        EXPECT_EQ(SmfExportTest::Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(NamesIn(folder).empty());
    }
    // The drum sounds lie beside the program: without them nothing is bounced.
    const CMidiExportVerb midi;
    const CWavExportVerb wav(m_out / "nowhere.dat");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunExportCommand("zte-export", {"wav", "pattern", "preset:1", file}, {&midi, &wav}, out, err), 1);
    CPreview::SetNoteRoutine(nullptr);
    EXPECT_EQ(err.str(), "zte-export: the drum sounds cannot be read from \"" + (m_out / "nowhere.dat") + "\"\n");
    EXPECT_TRUE(NamesIn(folder).empty());
}

// Where the error stream is a terminal, a bounce of more than a moment shows
// how far it is on one line, erased at the end; Ctrl+C gives the file up and
// leaves nothing behind.
TEST_F(ExportCommand, ABounceShowsItsProgressOnATerminalAndStopsAtCtrlC)
{
    // Its progress as the command writes it, from the first moment on.
    const std::string one = m_out / "one.wav";
    CRun run = RunInProcess({"wav", "pattern", "preset:1", one}, {std::chrono::milliseconds(0), nullptr, {}});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::regex line("(\r" + one + ": ([0-9]+)%)+\r +\r");
    EXPECT_TRUE(std::regex_match(run.err, line)) << run.err;
    EXPECT_NE(run.err.find("\r" + one + ": 0%\r"), std::string::npos);
    EXPECT_NE(run.err.find("\r" + one + ": 100%\r"), std::string::npos);
    WavFileTest::ExpectOutsideReadersAgree(one, static_cast<std::int64_t>(WavFileTest::ReadWav(one).samples.size() / 2));

    // The program on a terminal, on an arrangement of two hours and a half:
    // stopped with Ctrl+C once it shows how far it is.
    Platform::CTempFolder device{ZTE_BINARY_DIR, "export-long-device"};
    ASSERT_NO_FATAL_FAILURE(MakeLongArrangement(device));
    const std::string folder = m_out / "long";
    std::filesystem::create_directories(folder);
    run = RunExportOnATerminal({"wav", "arrangement", "1", folder + "/slow.wav", "--device", device.Path(), "--song", "1"},
                               "slow.wav: ");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("\rzte-export: interrupted: \"" + folder + "/slow.wav\" was not written"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(NamesIn(folder).empty()) << "no file and no temporary";
}

// A second Ctrl+C (or TERM, or HUP) ends the program at once, and a KILL ends it without a
// word: neither leaves a file or a temporary beside the target, the long name of a target
// included. The two signals come while the program is stopped, so that the second one always
// finds the first one's cancel under way.
TEST_F(ExportCommand, ASecondCtrlCOrAKillLeavesNothingBehind)
{
    Platform::CTempFolder device{ZTE_BINARY_DIR, "export-killed-device"};
    ASSERT_NO_FATAL_FAILURE(MakeLongArrangement(device));
    const std::string folder = m_out / "killed";
    std::filesystem::create_directories(folder);
    const std::string longName = std::string(246, 'k') + ".wav";
    for (const std::vector<int>& signals :
         std::vector<std::vector<int>>{{SIGSTOP, SIGINT, SIGTERM}, {SIGSTOP, SIGINT, SIGHUP}, {SIGKILL}}) {
        SCOPED_TRACE(signals.size() == 3 ? "two signals" : "a KILL");
        const CRun run = RunExportOnATerminal(
            {"wav", "arrangement", "1", folder + "/" + longName, "--device", device.Path(), "--song", "1"},
            longName + ": ", signals);
        EXPECT_NE(run.status, 0) << run.err;
        EXPECT_TRUE(NamesIn(folder).empty()) << "no file and no temporary";
    }
}

// A FAT file system in user space (fusefat), mounted for the life of the object: it makes no
// file without a name (O_TMPFILE), as the device's own disk makes none.
class CFatMount {
public:
    explicit CFatMount(const std::string& parent) : m_folder(parent, "fat")
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0 || RunProgram({"fusefat", "-h"}) < 0) {
            m_why = "no FUSE here, or no fusefat";
            return;
        }
        const std::string image = m_folder / "fat.img";
        std::filesystem::create_directories(m_folder / "mount");
        if (RunProgram({"truncate", "-s", "64M", image}) != 0 || RunProgram({"mkfs.vfat", image}) != 0 ||
            RunProgram({"fusefat", "-o", "rw+", image, m_folder / "mount"}) != 0) {
            m_why = "the FAT image could not be made or mounted";
            return;
        }
        m_mounted = true;
    }
    ~CFatMount()
    {
        if (m_mounted)
            RunProgram({"fusermount", "-u", m_folder / "mount"});
    }
    CFatMount(const CFatMount&) = delete;
    CFatMount& operator=(const CFatMount&) = delete;
    // Empty once mounted; else why not.
    const std::string& Why() const { return m_why; }
    std::string Path() const { return m_folder / "mount"; }

private:
    Platform::CTempFolder m_folder;
    bool m_mounted = false;
    std::string m_why;
};

// Where the file system makes no unnamed file the temporary has a name: the second signal
// removes it, and the program's own Ctrl+C too.
TEST_F(ExportCommand, OnAFileSystemWithoutUnnamedFilesASecondSignalLeavesNothingBehind)
{
    const CFatMount fat(ZTE_BINARY_DIR);
    if (!fat.Why().empty())
        GTEST_SKIP() << fat.Why();
    const int unnamed = ::open(fat.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_LT(unnamed, 0) << "the file system makes unnamed files: the case shows nothing here";
    Platform::CTempFolder device{ZTE_BINARY_DIR, "export-fat-device"};
    ASSERT_NO_FATAL_FAILURE(MakeLongArrangement(device));
    for (const std::vector<int>& signals : std::vector<std::vector<int>>{{SIGSTOP, SIGINT, SIGTERM}, {SIGINT}}) {
        SCOPED_TRACE(signals.size() == 3 ? "two signals" : "one Ctrl+C");
        const CRun run = RunExportOnATerminal(
            {"wav", "arrangement", "1", fat.Path() + "/song.wav", "--device", device.Path(), "--song", "1"},
            "song.wav: ", signals);
        EXPECT_NE(run.status, 0) << run.err;
        EXPECT_TRUE(NamesIn(fat.Path()).empty()) << "no file and no temporary";
    }
}

// Any name the target's folder takes is written, though the temporary's would be longer.
TEST_F(ExportCommand, ATargetNameAsLongAsTheFolderTakesIsWritten)
{
    const std::string folder = m_out / "long-name";
    std::filesystem::create_directories(folder);
    for (const char* verb : {"midi", "wav"}) {
        SCOPED_TRACE(verb);
        const std::string name = std::string(251, 'n') + (verb[0] == 'm' ? ".mid" : ".wav");
        const CRun run = RunInProcess({verb, "pattern", "preset:1", folder + "/" + name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{name});
        std::filesystem::remove(folder + "/" + name);
    }
}

// A name that two songs of the device have names neither: the command says which numbers
// they have, and writes nothing; a number then chooses.
TEST_F(ExportCommand, ASongNameThatTwoSongsHaveIsRefusedWithTheirNumbers)
{
    Platform::CTempFolder device{ZTE_BINARY_DIR, "export-twin-device"};
    ASSERT_TRUE(DeviceGen::GenerateDevice(device.Path()));
    std::filesystem::copy(device / "QUORIX/ZT0/SONGFRGN.ZT0", device / "QUORIX/ZT0/SONGFRG2.ZT0");
    CSongInfos songs;
    std::string current;
    ASSERT_TRUE(BuildSongList(device / "QUORIX/ZT0/", songs, current));
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < songs.size(); ++i)
        if (songs[i].name == "Foreign ")
            numbers.push_back(i + 1);
    ASSERT_EQ(numbers.size(), 2u);
    const std::string file = m_out / "twin.mid";
    CRun run = RunInProcess({"midi", "pattern", "4", file, "--device", device.Path(), "--song", "Foreign"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zte-export: songs " + std::to_string(numbers[0]) + ", " + std::to_string(numbers[1]) +
                           " are all named \"Foreign\": give the song's number\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    run = RunInProcess({"midi", "pattern", "4", file, "--device", device.Path(), "--song", std::to_string(numbers[1])});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
