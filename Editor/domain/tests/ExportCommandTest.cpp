// The export command as a script runs it: the program itself, with no display
// and no window system named, on a generated device.

#include "Editor/domain/Domain.h"
#include "Editor/domain/ExportCommand.h"
#include "Editor/domain/InfoFiles.h"
#include "Editor/domain/Preset.h"
#include "Editor/domain/SmfExport.h"
#include "Editor/domain/Song.h"
#include "Editor/domain/tests/SmfExportSupport.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/TempFolder.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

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
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> command{ZTE_EXPORT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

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
CRun RunInProcess(const std::vector<std::string>& arguments)
{
    Platform::CEnvironmentVariablesScope environment;
    environment.Unset(DeviceFolderVariable);
    const CMidiExportVerb midi;
    std::ostringstream out;
    std::ostringstream err;
    CRun run;
    run.status = RunExportCommand("zte-export", arguments, {&midi}, out, err);
    run.out = out.str();
    run.err = err.str();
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

    static Platform::CTempFolder* s_device;
    Platform::CTempFolder m_out{ZTE_BINARY_DIR, "export-out"};
};

Platform::CTempFolder* ExportCommand::s_device = nullptr;

TEST_F(ExportCommand, WritesOnePatternOrArrangementAsTheEditorWould)
{
    CPreset preset;
    const CSong song = ReadSong(2, preset);
    std::string thirdName;
    const CSong third = ReadSong(3, preset, &thirdName);
    struct CCase {
        std::vector<std::string> arguments;
        std::string path;
        std::string expected;
    };
    std::vector<std::uint8_t> bytes;
    std::string why;
    std::vector<CCase> cases;
    ASSERT_TRUE(BuildPatternSmf(song.patterns[2], 1200, bytes, why));
    cases.push_back({{"midi", "pattern", "3", m_out / "groove.mid", "--song", "2", "--device", s_device->Path()},
                     m_out / "groove.mid", AsText(bytes)});
    ASSERT_TRUE(BuildPatternSmf(preset.patterns[11], 965, bytes, why));
    cases.push_back({{"midi", "pattern", "preset:12", m_out / "rock.mid", "--tempo=96.5"}, m_out / "rock.mid", AsText(bytes)});
    ASSERT_TRUE(BuildArrangeSmf(third.arranges[0], preset.patterns, &third.patterns, bytes, why));
    cases.push_back({{"--device", s_device->Path(), "--song", thirdName, "midi", "arrangement", "1", m_out / "song.mid"},
                     m_out / "song.mid", AsText(bytes)});
    ASSERT_TRUE(BuildArrangeSmf(preset.arranges[4], preset.patterns, nullptr, bytes, why));
    cases.push_back({{"midi", "arrangement", "preset:5", m_out / "built-in.mid"}, m_out / "built-in.mid", AsText(bytes)});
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
            SmfExportTest::ExpectImportsBack(ExportedText(patternFolder + "/" + name), song.patterns[i]);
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

TEST_F(ExportCommand, AnswersAUsageErrorWithTheUsage)
{
    const std::string file = m_out / "out.mid";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"wav", "pattern", "1", file},
        {"midi", "drumkit", "1", file},
        {"midi", "pattern", "0", file},
        {"midi", "pattern", "three", file},
        {"midi", "pattern", "preset:", file},
        {"midi", "pattern", "1"},
        {"midi", "pattern", "1", file, "extra"},
        {"midi", "pattern", "1", file, "--tempo", "300"},
        {"midi", "pattern", "1", file, "--tempo", "12O"},
        {"midi", "pattern", "1", file, "--tempo"},
        {"midi", "arrangement", "1", file, "--tempo", "100"},
        {"midi", "pattern", "1", file, "--colour", "red"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string text;
        for (const std::string& a : arguments)
            text += a + " ";
        SCOPED_TRACE(text);
        const CRun run = &arguments == &cases.back() ? RunExport(arguments) : RunInProcess(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("zte-export: ")) << run.err;
        EXPECT_NE(run.err.find("\nUsage: zte-export midi pattern N|preset:N|all TARGET"), std::string::npos);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(NamesIn(m_out.Path()).empty());
    }
    const CRun help = RunExport({"midi", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: zte-export")) << help.out;
    EXPECT_EQ(help.err, "");
}

}  // namespace
