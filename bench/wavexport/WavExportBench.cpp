// Bounces an arrangement of 999 measures at 120.0 beats per minute (built-in
// patterns over the built-in kit, 33 minutes of music) to a WAV file through
// the "wav" verb, as File > Export Arrangement as WAV File... and zte-export
// do, and has fluidsynth's program render the same arrangement from the file
// the "midi" verb exports of it (`fluidsynth -F`, TimGM6mb, polyphony 8 = the
// previews' voice limit, reverb and chorus off), side by side, taking turns.
// Both sides are timed the same way: the processor time (user and system) of
// the process that renders, ours measured around the export in this process.
//
// Counters: wav_s (processor time of our render and write, best of the
// runs), music_s (the music's length), x_real_time (music_s / wav_s; the goal
// is at least 200), fluidsynth_s (processor time of fluidsynth's process, best
// of the runs) and x_fluidsynth (fluidsynth_s / wav_s; the goal is at least
// 2); notes is the number of notes both sides play.
//
// BM_ArrangementTo48kHz24Bit bounces the same arrangement at 48,000 Hz in 24
// bits (libsoxr's very-high-quality conversion), taking turns with the
// default 44,100 Hz 16-bit bounce: x_real_time (the goal is at least 200),
// and x_default, the 48 kHz bounce's processor time over the default's.
#include "Editor/domain/model/Model.h"
#include "Editor/domain/transfer/ExportSchedule.h"
#include "Editor/domain/transfer/SmfExport.h"
#include "Editor/domain/transfer/WavExport.h"
#include "audio/Preview.h"
#include "audio/StepSchedule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kMeasures = 999;
constexpr int kStepMeasures = 20;
constexpr int kTempo = 1200;
constexpr int kRuns = 3;
const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Processor time, user and system, of this process so far.
double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The arrangement: steps of 20 measures over the first built-in patterns
// with notes, the last one shorter, all at 120.0 beats per minute, then the
// closing step that marks the end.
CArrange MakeArrangement(const CPatterns& presets)
{
    CArrange arrange;
    int start = 0;
    for (std::uint16_t pattern = 0; start < kMeasures && pattern < presets.size(); ++pattern) {
        if (presets[pattern].notes.empty() || presets[pattern].GetMeasureTicks() != 384)
            continue;
        const int measures = std::min(kStepMeasures, kMeasures - start);
        arrange.steps.push_back({static_cast<std::uint16_t>(start), kTempo, 0, pattern, measures});
        start += measures;
    }
    arrange.steps.push_back({static_cast<std::uint16_t>(start), kTempo, 0, arrange.steps.back().pattern, 1});
    return arrange;
}

// The notes the arrangement plays, step by step as the preview schedules them.
std::int64_t PlayedNotes(const IPreviewArrange& played)
{
    std::int64_t count = 0;
    for (std::size_t i = 0; i < played.GetStepCount(); ++i) {
        const CStepSchedule step = ScheduleStep(played, i);
        if (!step.Plays())
            continue;
        for (const CPreviewNote& note : step.pattern->GetNotes()) {
            const std::int64_t tick = note.tick;
            count += (tick < step.PassTicks() ? step.fullPasses : 0) + (tick < step.RestTicks() ? 1 : 0);
        }
    }
    return count;
}

// Processor time of fluidsynth rendering the file; negative when it cannot run.
double FluidsynthSeconds(const std::string& midi, const std::string& wav)
{
    const std::vector<std::string> arguments = {
        "fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-o", "synth.polyphony=8", "-r", "44100",
        "-T", "wav", "-O", "s16", "-F", wav, kSoundFont, midi};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, "fluidsynth", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The model with the drum sounds, the arrangement, and the context the menu
// item gives the verb: the working kit, at full volume; the item's frames.
// False, with the benchmark skipped, without the sounds.
bool PrepareArrangement(benchmark::State& state, CModel& model, CArrange& arrange, CExportContext& context,
                        std::int64_t& frames)
{
    const std::string waves = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat";
    if (!model.LoadSynthesisWaves(waves)) {
        state.SkipWithError(("cannot read " + waves).c_str());
        return false;
    }
    const CPatterns& presets = model.GetPreset().patterns;
    const CDrumKit& kit = model.GetPreset().drumKits.at(0);
    arrange = MakeArrangement(presets);
    context.preset = &model.GetPreset();
    context.kit = &kit;
    std::string why;
    frames = MakeArrangeRender(arrange, &presets, nullptr, kit, 1.0, why)->GetItemFrames();
    return true;
}

void BM_ArrangementToWav(benchmark::State& state)
{
    CModel model;
    CArrange arrange;
    CExportContext context;
    std::int64_t frames = 0;
    if (!PrepareArrangement(state, model, arrange, context, frames))
        return;
    std::string why;
    const std::int64_t notes = PlayedNotes(*PlayedArrange(arrange, &model.GetPreset().patterns, nullptr, why));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zte-wav-export-bench";
    std::filesystem::create_directories(folder);
    // The file File > Export Arrangement as MIDI File... writes of it.
    const std::string midi = (folder / "arrangement.mid").string();
    if (!ExportArrangeToFile(CMidiExportVerb(), context, arrange, midi, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string ours = (folder / "ours.wav").string();
    const std::string theirs = (folder / "fluidsynth.wav").string();

    double best = std::numeric_limits<double>::max();
    double bestFluidsynth = std::numeric_limits<double>::max();
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const double start = ProcessSeconds();
            std::string why;
            if (!ExportArrangeToFile(CWavExportVerb(), context, arrange, ours, why)) {
                state.SkipWithError(why.c_str());
                return;
            }
            best = std::min(best, ProcessSeconds() - start);
            const double fluidsynth = FluidsynthSeconds(midi, theirs);
            if (fluidsynth >= 0.0)
                bestFluidsynth = std::min(bestFluidsynth, fluidsynth);
        }
    }
    const double music = static_cast<double>(frames) / CPreviewRender::kSampleRate;
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["music_s"] = music;
    state.counters["wav_s"] = best;
    state.counters["x_real_time"] = music / best;
    if (bestFluidsynth < std::numeric_limits<double>::max()) {
        state.counters["fluidsynth_s"] = bestFluidsynth;
        state.counters["x_fluidsynth"] = bestFluidsynth / best;
    } else {
        state.SetLabel("fluidsynth did not run: only our side measured");
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_ArrangementToWav)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ArrangementTo48kHz24Bit(benchmark::State& state)
{
    CModel model;
    CArrange arrange;
    CExportContext context;
    std::int64_t frames = 0;
    if (!PrepareArrangement(state, model, arrange, context, frames))
        return;
    CExportContext wide = context;
    wide.options = {{"--rate", "48000"}, {"--format", "24"}};
    std::string why;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zte-wav-48k-bench";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "out.wav").string();
    double best = std::numeric_limits<double>::max();
    double bestDefault = std::numeric_limits<double>::max();
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            for (const CExportContext* c : {&wide, &context}) {
                const double start = ThreadSeconds();
                if (!ExportArrangeToFile(CWavExportVerb(), *c, arrange, file, why)) {
                    state.SkipWithError(why.c_str());
                    return;
                }
                double& slot = c == &wide ? best : bestDefault;
                slot = std::min(slot, ThreadSeconds() - start);
            }
        }
    }
    const double music = static_cast<double>(frames) / CPreviewRender::kSampleRate;
    state.counters["music_s"] = music;
    state.counters["wav48_24_s"] = best;
    state.counters["x_real_time"] = music / best;
    state.counters["default_s"] = bestDefault;
    state.counters["x_default"] = best / bestDefault;
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_ArrangementTo48kHz24Bit)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
