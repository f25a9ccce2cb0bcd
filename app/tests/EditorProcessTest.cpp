// The program itself, started as a user starts it, on a real X server (Xvfb):
// a copy of it in a program folder of its own with a fixture script, and an
// empty home (no profile, no preferences, no window positions, no device).
#include "Editor/domain/tests/ValueScript.h"
#include "platform/InstanceGuard.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/ForkedChild.h"
#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"

#include "ZteVersion.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kCeilingMs = std::chrono::milliseconds(Platform::kTestCeiling).count();

class EditorProcess : public ::testing::Test {
protected:
    EditorProcess() {
        fs::create_directories(program / "Script/ZTE");
        fs::copy_file(ZTE_EDITOR_PATH, program / "zte-editor");
        fs::copy_file(std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat",
                      program / "Script/ZTE/zt315wavE.dat");
        fs::copy(std::string(ZTE_BINARY_DIR) + "/app/Resources", program / "Resources", fs::copy_options::recursive);
        folder.Write("program/Script/ZTE/Script.xml",
                     "<script>" + EditorValueScript() +
                         "<panelType><type>mainPanel</type><name>main</name><size>400,300</size>"
                         "<windowPosition>20,20</windowPosition></panelType>"
                         "<panel><type>mainPanel</type></panel></script>");
        fs::create_directories(folder / "home");
        ::mkdir((folder / "run").c_str(), 0700);
    }

    // However the test program ends, an editor it started ends with it (a stopped one too). It
    // takes the place of any other modifier of the child.
    static void EndsWithTheTest(QProcess& process) {
        process.setChildProcessModifier([test = ::getpid()] { Platform::EndWithTheStarter(test); });
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZTE_DEVICE_FOLDER"}) {
            environment.remove(name);
        }
        environment.insert("HOME", QString::fromStdString(folder / "home"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder / "run"));
        for (const auto& [name, value] : changes) {
            if (value) {
                environment.insert(name, QString::fromStdString(*value));
            } else {
                environment.remove(name);
            }
        }
        // A sanitizer's report ends the program with a status of its own, not with
        // the failure status the program gives itself.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const QString options = environment.value(name);
            environment.insert(name, options + (options.isEmpty() ? "" : ":") + "halt_on_error=1:exitcode=66");
        }
        return environment;
    }

    struct SResult {
        int exitCode = -1;
        std::string output;
        std::string errors;
    };
    SResult Run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(Environment());
        EndsWithTheTest(process);
        process.start(QString::fromStdString(program / "zte-editor"), arguments);
        EXPECT_TRUE(process.waitForFinished(kCeilingMs)) << "still running";
        SResult result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = process.readAllStandardOutput().toStdString();
        result.errors = process.readAllStandardError().toStdString();
        return result;
    }

    static constexpr const char* kGuardName = "InstanceManagerZT-315MX Rhythm Editor";
    // Where the lock of a start with this home lives.
    static std::string LockFolder(const std::string& home) {
        return Platform::LockFolderBelow(home, Platform::LockHostName().host);
    }
    // The first copy is up once it holds its single-instance lock, wherever that is: the
    // kernel lists the locks taken through each of its descriptors.
    static bool HoldsItsLock(const QProcess& process) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process.processId()) + "/fdinfo", ignored)) {
            // A descriptor closed since the listing reads as an error.
            std::ifstream info(entry.path());
            for (std::string line; std::getline(info, line);) {
                if (line.find("FLOCK  ADVISORY  WRITE") != std::string::npos) {
                    return true;
                }
            }
        }
        return false;
    }
    // Up once it holds its lock and takes requests: a later start asks it (and brings it
    // forward) until it answers. A start under way answers once its event loop runs.
    static bool WaitForTheGuard(QProcess& first, const std::string& home) {
        Platform::Eventually([&] { return first.waitForFinished(20) || HoldsItsLock(first); });
        const auto answers = [&] {
            return first.state() == QProcess::Running &&
                   Platform::AcquireUserInstanceGuard(kGuardName, {home, ""}, Platform::LockHostName().host,
                                                      ::geteuid())
                           .result == Platform::CInstanceGuard::EResult::Second;
        };
        Platform::Eventually(answers, std::chrono::milliseconds(1));
        return first.state() == QProcess::Running && HoldsItsLock(first);
    }
    static void End(QProcess& process) {
        process.terminate();
        if (!process.waitForFinished(kCeilingMs)) {
            process.kill();
            process.waitForFinished(kCeilingMs);
        }
    }

    Platform::CTempFolder folder{ZTE_BINARY_DIR, "editor-process"};
    fs::path program = folder / "program";
    // Variables given (or, empty, removed) for the program beside those above.
    std::map<QString, std::optional<std::string>> changes;
};

// --help and --version answer on standard output as GNU's conventions have it, with no
// display to open and no window, lock or profile made.
TEST_F(EditorProcess, HelpAndVersionNeedNoDisplay) {
    changes["DISPLAY"] = std::nullopt;
    changes["WAYLAND_DISPLAY"] = std::nullopt;
    changes["QT_QPA_PLATFORM"] = "xcb";
    const SResult version = Run({"--version", "--help"});
    EXPECT_EQ(version.exitCode, 0) << version.errors;
    EXPECT_EQ(version.output, ZteVersion::VersionText("zte-editor"));
    const SResult help = Run({"-platform", "offscreen", "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.errors;
    EXPECT_TRUE(help.output.starts_with("Usage: zte-editor [OPTION]...\n")) << help.output;
    for (const char* option : {"\n  --help ", "\n  --version ", "\n  --quit-after-start "}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.errors, "");
    EXPECT_TRUE(fs::is_empty(folder / "home"));
}

// Without a display the program says so in one line and ends with status 1, not with Qt's
// lines about its plugins and an abort; it makes nothing in the home.
TEST_F(EditorProcess, WithoutADisplayItSaysSoInOneLine) {
    changes["WAYLAND_DISPLAY"] = std::nullopt;
    changes["QT_QPA_PLATFORM"] = std::nullopt;
    const struct {
        std::optional<std::string> display;
        const char* line;
    } cases[] = {
        {std::nullopt, "zte-editor: needs a display (X11 or XWayland): DISPLAY is not set\n"},
        // A display number no server of this machine answers.
        {":731", "zte-editor: needs a display (X11 or XWayland): none could be opened at DISPLAY=:731\n"},
    };
    for (const auto& [display, line] : cases) {
        SCOPED_TRACE(display.value_or("unset"));
        changes["DISPLAY"] = display;
        const SResult result = Run({});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors, line);
        EXPECT_EQ(result.output, "");
    }
    EXPECT_TRUE(fs::is_empty(folder / "home"));
}

TEST_F(EditorProcess, StartsWithNothingButItsDefaultsAndSaysNoDeviceWasFound) {
    const SResult result = Run({"--quit-after-start"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.errors.find("Could not connect to the ZT-315MX."), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "painted\n");
    // It left its profile and its window positions behind, for its user only.
    struct stat info {};
    ASSERT_EQ(::stat((folder / "home/.local/share/KELP/ZT-315MX Rhythm Editor").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(folder / "home/.local/share/KELP/ZT-315MX Rhythm Editor/WindowPosition.txt"));
}

// The start has handed the audio library's start to a worker before it looks for
// the script; the program ends once that start has ended.
TEST_F(EditorProcess, WithoutItsScriptItSaysSoAndEnds) {
    fs::remove(program / "Script/ZTE/Script.xml");
    const SResult result = Run({"--quit-after-start"});
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_NE(result.errors.find("Unable to open script."), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");  // no window was ever painted
}

TEST_F(EditorProcess, ASecondCopyEndsSilentlyWhileTheFirstRuns) {
    QProcess first;
    first.setProcessEnvironment(Environment());
    EndsWithTheTest(first);
    first.start(QString::fromStdString(program / "zte-editor"), {});
    ASSERT_TRUE(first.waitForStarted(kCeilingMs));
    ASSERT_TRUE(WaitForTheGuard(first, folder / "home")) << first.readAllStandardError().toStdString();
    const SResult second = Run({"--quit-after-start"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "");  // it never opened a window of its own
    EXPECT_EQ(second.errors.find("Could not connect"), std::string::npos) << second.errors;
    EXPECT_EQ(first.state(), QProcess::Running);
    End(first);
}

// The lock lives below the user's home alone: whatever a start's runtime and temporary
// folders are (the toolkit makes a missing runtime folder while the first starts), and
// whatever another user made below /tmp and removed, a second start of the user finds the
// first and ends. Where the lock folder takes no socket, the first listens elsewhere and is
// found there.
TEST_F(EditorProcess, ASecondStartEndsWhileTheFirstRunsWhateverItsEnvironmentSays) {
    const std::string uid = std::to_string(::geteuid());
    const std::string user = [] {
        const passwd* entry = ::getpwuid(::geteuid());
        return entry ? std::string(entry->pw_name) : std::string();
    }();
    using SChanges = std::map<QString, std::optional<std::string>>;
    struct SCase {
        std::string name;
        SChanges first;
        SChanges second;
        bool plantedThenRemoved = false;
        bool noSocketInTheLockFolder = false;
        bool onlyRoot = plantedThenRemoved;  // only root may give the names to another user
    };
    const Platform::CTempFolder place(ZTE_BINARY_DIR, "editor-lock");
    const std::string tmp = place / "tmp";
    const std::string missing = place / "run-missing";
    const std::string longHome = place / (std::string(120, 'h') + "/home");
    const std::string longRun = place / (std::string(120, 'r') + "/run");
    const SChanges withoutRuntime = {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tmp}};
    const std::vector<SCase> cases = {
        {"every variable the guard does not read differs",
         {{"XDG_RUNTIME_DIR", missing}, {"TMPDIR", place / "ta"}, {"XDG_CACHE_HOME", place / "cache-a"}},
         {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", place / "tb"}, {"XDG_CACHE_HOME", std::nullopt}}},
        {"another user's folder below the temporary folder, removed in between", withoutRuntime, withoutRuntime, true},
        {"a long home and runtime folder", {{"HOME", longHome}, {"XDG_RUNTIME_DIR", longRun}},
         {{"HOME", longHome}, {"XDG_RUNTIME_DIR", longRun}}},
        {"a lock folder that takes no socket", {{"XDG_RUNTIME_DIR", longRun}}, {{"XDG_RUNTIME_DIR", std::nullopt}}, false,
         true},
    };
    fs::create_directories(place / "ta");
    fs::create_directories(place / "tb");
    fs::create_directories(longHome);
    fs::create_directories(longRun);
    ::chmod(longRun.c_str(), 0700);
    Platform::EachRow<SCase>(cases, place.Path(), [&](const SCase& c, std::size_t row) {
        fs::remove_all(tmp);
        fs::remove_all(missing);
        fs::create_directories(tmp);
        // Names below the temporary folder that another user may hold: one of this program's
        // own pattern and the toolkit's runtime folder.
        const std::vector<std::string> names = {tmp + "/zte-runtime-" + uid, tmp + "/runtime-" + user};
        if (c.plantedThenRemoved) {
            for (const std::string& name : names) {
                fs::create_directory(name);
                ASSERT_TRUE(Platform::GiveAway(name));
            }
        }
        // Each row's own home, so that nothing of an earlier row's copies is found.
        const std::string home = c.first.contains("HOME") ? *c.first.at("HOME") : place / ("home-" + std::to_string(row));
        fs::create_directories(home);
        if (c.noSocketInTheLockFolder) {
            fs::create_directories(LockFolder(home) + "/" + kGuardName + ".socket");
            ::chmod((home + "/.cache").c_str(), 0700);
            ::chmod(LockFolder(home).c_str(), 0700);
        }
        changes = c.first;
        changes.insert({"HOME", home});
        SChanges second = c.second;
        second.insert({"HOME", home});
        QProcess first;
        first.setProcessEnvironment(Environment());
        EndsWithTheTest(first);
        first.start(QString::fromStdString(program / "zte-editor"), {});
        ASSERT_TRUE(first.waitForStarted(kCeilingMs));
        ASSERT_TRUE(WaitForTheGuard(first, home)) << first.readAllStandardError().toStdString();
        if (c.plantedThenRemoved) {
            for (const std::string& name : names) {
                fs::remove_all(name);
            }
        }
        changes = second;
        const SResult result = Run({"--quit-after-start"});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.output, "") << "it ran as a first copy";
        EXPECT_TRUE(fs::exists(LockFolder(home) + "/" + kGuardName + ".lock"));
        EXPECT_EQ(first.state(), QProcess::Running);
        End(first);
        EXPECT_EQ(first.readAllStandardError().toStdString().find("cannot reach"), std::string::npos);
    });
}

// With the first editor stopped (as a hung or long busy one is), each of many later starts at
// once ends within its wait, says that the running editor does not answer, and fails.
TEST_F(EditorProcess, LaterStartsOfAStoppedEditorSayItDoesNotAnswerAndFail) {
    QProcess first;
    first.setProcessEnvironment(Environment());
    EndsWithTheTest(first);
    first.start(QString::fromStdString(program / "zte-editor"), {});
    ASSERT_TRUE(first.waitForStarted(kCeilingMs));
    ASSERT_TRUE(WaitForTheGuard(first, folder / "home")) << first.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
    std::vector<std::unique_ptr<QProcess>> later;
    for (int start = 0; start < 12; ++start) {
        later.push_back(std::make_unique<QProcess>());
        later.back()->setProcessEnvironment(Environment());
        EndsWithTheTest(*later.back());
        later.back()->start(QString::fromStdString(program / "zte-editor"), {"--quit-after-start"});
    }
    for (const auto& process : later) {
        EXPECT_TRUE(process->waitForFinished(kCeilingMs)) << "still running";
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 1);
        const std::string errors = process->readAllStandardError().toStdString();
        EXPECT_NE(errors.find("The editor is running already but does not answer."), std::string::npos) << errors;
        EXPECT_EQ(process->readAllStandardOutput().toStdString(), "");
    }
    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    EXPECT_EQ(first.state(), QProcess::Running);
    End(first);
}

// A first editor that can listen nowhere (its lock folder takes no socket, its runtime folder
// is unusable and /tmp read-only, in a name space of mounts of its own; the test's folder, which
// may lie below /tmp, stays writable) runs and says so.
TEST_F(EditorProcess, AnEditorThatCanListenNowhereRunsAndSaysSo) {
    const std::string home = folder / "home";
    fs::create_directories(LockFolder(home) + "/" + kGuardName + ".socket");
    ::chmod((home + "/.cache").c_str(), 0700);
    ::chmod(LockFolder(home).c_str(), 0700);
    const std::string notAFolder = folder.Write("not-a-folder", "");
    changes["XDG_RUNTIME_DIR"] = notAFolder;
    // No window system is needed to say so.
    changes["QT_QPA_PLATFORM"] = "offscreen";
    QProcess process;
    process.setProcessEnvironment(Environment());
    const std::string place = folder.Path();
    process.setChildProcessModifier([place, test = ::getpid()] {
        Platform::EndWithTheStarter(test);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("/tmp", "/tmp", nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            ::mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0 ||
            ::mount(place.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, place.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0) {
            ::_exit(77);
        }
    });
    process.start(QString::fromStdString(program / "zte-editor"), {"--quit-after-start"});
    ASSERT_TRUE(process.waitForFinished(kCeilingMs)) << process.errorString().toStdString();
    if (process.exitCode() == 77) {
        GTEST_SKIP() << "only root may have a name space of mounts of its own";
    }
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "painted\n");
    const std::string errors = process.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("A later start cannot reach this editor: " + LockFolder(home) +
                          ": no socket can be made here (Address already in use) nor below " + notAFolder +
                          " (cannot be opened (Not a directory)) nor below /tmp (cannot be made (Read-only file system))\n"),
              std::string::npos)
        << errors;
}

// Started by root with another user's home (sudo keeping HOME), the editor makes nothing
// in that home: it says why it cannot take its lock, and ends.
TEST_F(EditorProcess, WithAnotherUsersHomeItMakesNothingThereAndSaysWhy) {
    const std::string home = folder / "their-home";
    fs::create_directories(home);
    if (!Platform::GiveAway(home)) {
        GTEST_SKIP() << "only root may give a home to another user";
    }
    ::chmod(home.c_str(), 0777);
    changes["HOME"] = home;
    const SResult result = Run({"--quit-after-start"});
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_NE(result.errors.find("Unable to take the single-instance lock.\nHOME (" + home +
                                 "): owned by another user; the lock's folder below it was not tried"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(result.output, "");
    std::vector<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        made.push_back(entry.path().string());
    }
    EXPECT_EQ(made, std::vector<std::string>{});
}

// Probing for sound, ALSA and JACK write dozens of lines to the terminal on a
// machine without a card or a JACK server; they stay out of it unless the
// debug switch asks for them. The editor's own texts are printed either way.
TEST_F(EditorProcess, KeepsTheSoundLibrariesDiagnosticsOutOfTheTerminalUnlessAsked) {
    // A default device of a kind ALSA does not know makes it complain on any machine.
    std::ofstream(folder / "home/.asoundrc") << "pcm.!default { type nosuchplugin }\n";
    const auto linesWith = [](const std::string& text, std::initializer_list<const char*> marks) {
        int count = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            for (const char* mark : marks) {
                if (line.find(mark) != std::string::npos) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    };
    Platform::CEnvironmentVariablesScope environment;
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "with ZTE_AUDIO_DEBUG" : "by default");
        if (debug) {
            environment.Set("ZTE_AUDIO_DEBUG", "1");
        } else {
            environment.Unset("ZTE_AUDIO_DEBUG");
        }
        const SResult result = Run({"--quit-after-start"});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_NE(result.errors.find("Could not connect to the ZT-315MX."), std::string::npos) << result.errors;
        const int alsa = linesWith(result.errors, {"ALSA lib"});
        if (debug) {
            EXPECT_GT(alsa, 0) << result.errors;
        } else {
            EXPECT_EQ(alsa, 0) << result.errors;
            EXPECT_EQ(linesWith(result.errors, {"jack", "Jack"}), 0) << result.errors;
        }
    }
}

}  // namespace
