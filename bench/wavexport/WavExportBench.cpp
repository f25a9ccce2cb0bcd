// Bounces an arrangement of 999 measures at 120.0 beats per minute (built-in
// patterns over the built-in kit, 33 minutes of music) to a WAV file through
// the "wav" verb, as File > Export Arrangement as WAV File... and zte-export
// do, and has fluidsynth's program render the same notes from a Standard MIDI
// File to a WAV file (`fluidsynth -F`, TimGM6mb, polyphony 8 = the previews'
// voice limit, reverb and chorus off), side by side, taking turns.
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
#include "Editor/domain/transfer/WavExport.h"
#include "audio/Preview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace {

constexpr int kMeasures = 999;
constexpr int kStepMeasures = 20;
constexpr int kTempo = 1200;
constexpr int kRuns = 3;
const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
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

// The notes the arrangement plays, as the arrangement preview plays them:
// each step's pattern over the step's measures, the last pass cut short.
struct CTimedNote {
    std::int64_t tick;
    int note;
    int velocity;
};

std::vector<CTimedNote> ArrangementNotes(const CArrange& arrange, const CPatterns& presets)
{
    std::vector<CTimedNote> notes;
    std::int64_t stepStart = 0;
    for (const CArrange::CMap& step : std::span(arrange.steps).first(arrange.steps.size() - 1)) {
        const CPattern& pattern = presets[step.pattern];
        const std::int64_t measureTicks = pattern.GetMeasureTicks();
        const std::int64_t passTicks = measureTicks * pattern.length;
        for (std::int64_t tick = 0; tick < step.measureCount * measureTicks; tick += passTicks)
            for (const CPattern::CNote& note : pattern.notes)
                if (tick + note.tick < step.measureCount * measureTicks && note.tick < passTicks)
                    notes.push_back({stepStart + tick + note.tick, note.note, note.velocity});
        stepStart += step.measureCount * measureTicks;
    }
    return notes;
}

void PutVariable(std::string& out, std::uint32_t value)
{
    std::uint8_t bytes[5];
    int count = 0;
    do {
        bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out += static_cast<char>(bytes[--count] | 0x80);
    out += static_cast<char>(bytes[0]);
}

// The same notes as a format 0 file of 96 ticks a quarter on the drum
// channel, each note a sixteenth long, at 120.0 beats per minute.
std::string SmfBytes(std::vector<CTimedNote> notes, std::int64_t endTick)
{
    struct CEvent {
        std::int64_t tick;
        int order; // offs before ons at the same tick
        std::uint8_t status, key, velocity;
    };
    std::vector<CEvent> events;
    for (const CTimedNote& note : notes) {
        events.push_back({note.tick, 1, 0x99, static_cast<std::uint8_t>(note.note),
                          static_cast<std::uint8_t>(std::max(note.velocity, 1))});
        events.push_back({note.tick + 24, 0, 0x89, static_cast<std::uint8_t>(note.note), 0});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const CEvent& a, const CEvent& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::string track;
    track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7); // 500,000 microseconds a quarter
    std::int64_t last = 0;
    for (const CEvent& event : events) {
        PutVariable(track, static_cast<std::uint32_t>(event.tick - last));
        last = event.tick;
        track += static_cast<char>(event.status);
        track += static_cast<char>(event.key);
        track += static_cast<char>(event.velocity);
    }
    PutVariable(track, static_cast<std::uint32_t>(std::max<std::int64_t>(endTick - last, 0)));
    track += std::string("\xFF\x2F\x00", 3);
    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
    file += "MTrk";
    const auto size = static_cast<std::uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file += static_cast<char>((size >> shift) & 0xFF);
    return file + track;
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
    const std::vector<CTimedNote> notes = ArrangementNotes(arrange, model.GetPreset().patterns);
    const std::int64_t endTick = std::int64_t{kMeasures} * 384;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zte-wav-export-bench";
    std::filesystem::create_directories(folder);
    const std::string midi = (folder / "arrangement.mid").string();
    std::ofstream(midi, std::ios::binary) << SmfBytes(notes, endTick);
    const std::string ours = (folder / "ours.wav").string();
    const std::string theirs = (folder / "fluidsynth.wav").string();

    double best = std::numeric_limits<double>::max();
    double bestFluidsynth = std::numeric_limits<double>::max();
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const double start = ThreadSeconds();
            std::string why;
            if (!ExportArrangeToFile(CWavExportVerb(), context, arrange, ours, why)) {
                state.SkipWithError(why.c_str());
                return;
            }
            best = std::min(best, ThreadSeconds() - start);
            const double fluidsynth = FluidsynthSeconds(midi, theirs);
            if (fluidsynth >= 0.0)
                bestFluidsynth = std::min(bestFluidsynth, fluidsynth);
        }
    }
    const double music = static_cast<double>(frames) / CPreviewRender::kSampleRate;
    state.counters["notes"] = static_cast<double>(notes.size());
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
