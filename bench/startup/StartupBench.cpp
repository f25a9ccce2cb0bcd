// From process start to the main window's first paint: the editor over its own
// script (`zte-editor --quit-after-start` says "painted" right after that paint),
// against a minimal Qt program painting a window of the same size, run
// alternately in the same loop. Each run has an empty home (no profile, no
// window positions, no device). Run under an X server (xvfb-run) for the figure
// a user sees; without one both run offscreen.
#include "Editor/domain/tests/ValueScript.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program to its end; the milliseconds from its start to the line
// "painted" on its standard output, or -1 when it never said so or failed.
double MillisecondsToFirstPaint(const std::string& program, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Their sound and X chatter would only fill the report.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    double painted = -1;
    std::string said;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(got));
        if (painted < 0 && said.find("painted\n") != std::string::npos) {
            painted = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return painted;
}

// An empty home for each run, so nothing of the last run is read.
class CEmptyHome {
public:
    CEmptyHome() {
        m_path = fs::path(ZTE_BINARY_DIR) / "bench-startup-home";
        fs::remove_all(m_path);
        fs::create_directories(m_path / "run");
        fs::permissions(m_path / "run", fs::perms::owner_all);
        setenv("HOME", m_path.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_path / "run").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("ZTE_DEVICE_FOLDER");
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
    }
    ~CEmptyHome() { fs::remove_all(m_path); }

private:
    fs::path m_path;
};

void Measure(benchmark::State& state, const std::string& editor) {
    double editorTotal = 0.0;
    double baselineTotal = 0.0;
    for (auto _ : state) {
        double editorMs = 0.0;
        double baselineMs = 0.0;
        {
            CEmptyHome home;
            editorMs = MillisecondsToFirstPaint(editor, {"--quit-after-start"});
        }
        {
            CEmptyHome home;
            baselineMs = MillisecondsToFirstPaint(ZTE_MINIMAL_WINDOW_PATH, {"1000", "680"});
        }
        if (editorMs < 0 || baselineMs < 0) {
            state.SkipWithError(editorMs < 0 ? "the editor did not start and end cleanly"
                                             : "the minimal window did not run");
            return;
        }
        state.SetIterationTime(editorMs / 1000.0);
        editorTotal += editorMs;
        baselineTotal += baselineMs;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["editor_ms"] = editorTotal / runs;
    state.counters["baseline_ms"] = baselineTotal / runs;
    state.counters["ratio"] = baselineTotal > 0 ? editorTotal / baselineTotal : 0.0;
}

// The program as built, over the editor's own script.
void BM_StartToFirstPaint(benchmark::State& state) { Measure(state, ZTE_EDITOR_PATH); }
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A copy of the program over a script of the editor's thirty values and an
// empty main panel of the same size: what start-up costs without the controls.
void BM_StartToFirstPaintEmptyPanel(benchmark::State& state) {
    const fs::path built = fs::path(ZTE_EDITOR_PATH).parent_path();
    const fs::path program = fs::path(ZTE_BINARY_DIR) / "bench-startup-program";
    fs::remove_all(program);
    fs::create_directories(program / "Script/ZTE");
    fs::copy_file(ZTE_EDITOR_PATH, program / "zte-editor");
    fs::copy_file(built / "Script/ZTE/zt315wavE.dat", program / "Script/ZTE/zt315wavE.dat");
    fs::copy(built / "Resources", program / "Resources", fs::copy_options::recursive);
    std::ofstream(program / "Script/ZTE/Script.xml")
        << "<script>" << EditorValueScript()
        << "<panelType><type>mainPanel</type><name>main</name><size>1000,680</size>"
           "<windowPosition>12,12</windowPosition></panelType><panel><type>mainPanel</type></panel></script>";
    Measure(state, (program / "zte-editor").string());
    fs::remove_all(program);
}
BENCHMARK(BM_StartToFirstPaintEmptyPanel)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
