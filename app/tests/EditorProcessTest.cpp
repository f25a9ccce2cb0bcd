// The program itself, started as a user starts it, on a real X server (Xvfb):
// a copy of it in a program folder of its own with a fixture script, and an
// empty home (no profile, no preferences, no window positions, no device).
#include "Editor/domain/tests/ValueScript.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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
        process.start(QString::fromStdString(program / "zte-editor"), arguments);
        EXPECT_TRUE(process.waitForFinished(kCeilingMs)) << "still running";
        SResult result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = process.readAllStandardOutput().toStdString();
        result.errors = process.readAllStandardError().toStdString();
        return result;
    }

    // The first copy is up once its guard exists.
    static bool WaitForTheGuard(QProcess& first, const fs::path& guardFolder) {
        const fs::path socket = guardFolder / "InstanceManagerZT-315MX Rhythm Editor.socket";
        Platform::Eventually([&] { return first.waitForFinished(100) || fs::exists(socket); });
        return first.state() == QProcess::Running && fs::exists(socket);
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
    first.start(QString::fromStdString(program / "zte-editor"), {});
    ASSERT_TRUE(first.waitForStarted(kCeilingMs));
    // The first one is up once its guard exists.
    const fs::path lock = folder / "run";
    ASSERT_TRUE(Platform::Eventually([&] {
        first.waitForFinished(100);
        return !fs::is_empty(lock);
    }));
    const SResult second = Run({"--quit-after-start"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.errors.find("Could not connect"), std::string::npos) << second.errors;
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(kCeilingMs)) {
        first.kill();
        first.waitForFinished(kCeilingMs);
    }
}

// The toolkit makes a missing $XDG_RUNTIME_DIR while the program starts: the guard judges the
// folder as the session left it, and takes its place below the temporary folder instead.
TEST_F(EditorProcess, AMissingRuntimeFolderIsPassedOverWithAWarning) {
    const Platform::CTempFolder tmp("/tmp", "zte-process-tmp");  // socket paths must stay short
    const std::string missing = folder / "run-missing";
    changes["XDG_RUNTIME_DIR"] = missing;
    changes["TMPDIR"] = tmp.Path();
    const std::string fallback = tmp / ("zte-runtime-" + std::to_string(::geteuid()));
    const SResult result = Run({"--quit-after-start"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.errors.find("XDG_RUNTIME_DIR (" + missing + "): not found when the program started; using " +
                                 fallback + " instead.\n"),
              std::string::npos)
        << result.errors;
    EXPECT_TRUE(fs::exists(fallback + "/InstanceManagerZT-315MX Rhythm Editor.lock"));
}

// Anyone may create names below /tmp: with XDG_RUNTIME_DIR unset, another user's folder, file
// or link where the fallback folder goes sends the lock to the user's cache folder; the editor
// starts, and a second copy finds the first there.
TEST_F(EditorProcess, AnotherUsersNameBelowTheTemporaryFolderDoesNotKeepItFromStarting) {
    const std::string uid = std::to_string(::geteuid());
    const struct {
        std::string planted;
        std::string why;
    } cases[] = {{"folder", "owned by another user"}, {"file", "not a folder"}, {"link", "a link"}};
    for (const auto& [planted, why] : cases) {
        SCOPED_TRACE(planted);
        const Platform::CTempFolder tmp("/tmp", "zte-process-tmp");  // socket paths must stay short
        const Platform::CTempFolder home("/tmp", "zte-process-home");
        const std::string name = tmp / ("zte-runtime-" + uid);
        if (planted == "folder") {
            fs::create_directory(name);
        } else if (planted == "file") {
            tmp.Write("zte-runtime-" + uid, "");
        } else {
            fs::create_directory_symlink(tmp / "elsewhere", name);
            fs::create_directory(tmp / "elsewhere");
        }
        // Only root may give a name away; a link of the user's own is refused all the same.
        if (::lchown(name.c_str(), 65534, 65534) != 0 && planted != "link") {
            continue;
        }
        changes["XDG_RUNTIME_DIR"] = std::nullopt;
        changes["TMPDIR"] = tmp.Path();
        changes["HOME"] = home.Path();
        const fs::path cache = home / ".cache/zte-runtime";

        QProcess first;
        first.setProcessEnvironment(Environment());
        first.start(QString::fromStdString(program / "zte-editor"), {});
        ASSERT_TRUE(first.waitForStarted(kCeilingMs));
        ASSERT_TRUE(WaitForTheGuard(first, cache)) << first.readAllStandardError().toStdString();
        const SResult second = Run({"--quit-after-start"});
        EXPECT_EQ(second.exitCode, 0) << second.errors;
        EXPECT_EQ(second.output, "");  // it never opened a window of its own
        EXPECT_NE(second.errors.find("XDG_RUNTIME_DIR: not set; " + name + ": " + why + "; using " + cache.string() +
                                     " instead.\n"),
                  std::string::npos)
            << second.errors;
        EXPECT_EQ(first.state(), QProcess::Running);
        End(first);
    }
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
