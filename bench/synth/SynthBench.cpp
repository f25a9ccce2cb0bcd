// Renders 600 s of a dense drum pattern (eight instruments, 13,800 notes) to
// 16-bit stereo in memory, twice in one run: through the synthesizer's stream,
// as the player pulls it, and through fluidsynth's C API with the TimGM6mb
// sound font, reverb and chorus off and its polyphony limited to our voice
// limit (the argument: 8 as the preview uses, and 32). Our sounds last a few
// seconds and every hit adds a voice, so both sides play at their limit.
//
// Counters: synth_s and fluidsynth_s (best of five renders each, the sides
// taking turns; processor time of the rendering thread), x_fluidsynth
// (how many times faster we are; the goal is at least 2), voices_synth and
// voices_fluidsynth (mean voices sounding per frame), ns_voice_frame and
// fluidsynth_ns_voice_frame (time per voice and frame; our goal is at most
// 4 ns); the label gives a hash of our output, to show that a change of the
// mixing leaves the sound as it was.
#include "audio/SynthesizeGenerator.h"

#include <benchmark/benchmark.h>

#ifdef ZTE_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <time.h>

namespace {

constexpr int kSeconds = 600;
constexpr std::int32_t kRate = 44100;
constexpr std::int32_t kFrames = kSeconds * kRate;
constexpr int kStepsPerSecond = 8; // sixteenths at 120 beats per minute
constexpr double kFramesPerStep = static_cast<double>(kRate) / kStepsPerSecond;
constexpr int kIterations = 5;

struct CInstrument
{
    const char* name;
    int key; // General MIDI drum key for fluidsynth
    int frames;
    double cycle;
    double decay;
    unsigned noise;
    int loopMode;
    bool envelope;
    unsigned pattern; // one bit per sixteenth of a bar
};

// Sounds of 2 to 3 s, some looped (they sound until the limit cuts them),
// some shaped by an envelope.
const CInstrument kInstruments[] = {
    {"kick", 36, 110000, 180.0, 25000.0, 0, 0, false, 0x1111},
    {"snare", 38, 100000, 90.0, 18000.0, 7, 0, true, 0x1010},
    {"hat", 42, 90000, 12.0, 9000.0, 99, 0, false, 0xFFFF},
    {"openhat", 46, 96000, 11.0, 15000.0, 5, 1, true, 0x4444},
    {"ride", 51, 120000, 30.0, 1.0e9, 3, 3, true, 0x5555},
    {"tom", 45, 105000, 140.0, 15000.0, 0, 0, false, 0x0808},
    {"clap", 39, 92000, 60.0, 9000.0, 11, 0, true, 0x2020},
    {"shaker", 70, 88200, 8.0, 1.0e9, 17, 1, true, 0xAAAA},
};

struct CNote
{
    std::int32_t frame;
    int instrument;
    double gain;
};

std::vector<CNote> Notes()
{
    std::vector<CNote> notes;
    for (int step = 0; step < kSeconds * kStepsPerSecond; ++step) {
        for (int i = 0; i < 8; ++i) {
            if ((kInstruments[i].pattern >> (step % 16) & 1u) == 0)
                continue;
            const double gain = step % 4 == 0 ? 1.0 : 0.6 + 0.1 * (step % 3);
            notes.push_back({static_cast<std::int32_t>(step * kFramesPerStep), i, gain});
        }
    }
    return notes;
}

// Starts the notes of each block from the block hook, as the preview does,
// each as a new voice beside the ones still sounding; counts the voices.
class CPatternPlayer : public CSynthesizeGenerator
{
public:
    CPatternPlayer(const std::vector<CNote>& notes, CBufferedWaveSamples& cache, std::int32_t limit)
        : CSynthesizeGenerator(SL::CSampleAttribute(SL::CBitDepth::INTEGER16, 44100.0, 2, 0, 1), 16, cache)
        , m_notes(notes)
    {
        CModifier scope(*this);
        scope.SetVoiceLimit(limit);
    }

    void OnBlock(std::int32_t start, std::int32_t frames, std::int32_t) override
    {
        CModifier scope(*this);
        for (; m_next < m_notes.size() && m_notes[m_next].frame < start + frames; ++m_next) {
            const CInstrument& instrument = kInstruments[m_notes[m_next].instrument];
            CVoiceRequest request;
            request.name = instrument.name;
            request.waveName = instrument.name;
            request.gain = m_notes[m_next].gain;
            request.pan = static_cast<std::uint8_t>(16 * m_notes[m_next].instrument);
            request.level = 9000.0;
            request.loopModeId = instrument.loopMode;
            if (instrument.loopMode != 0) {
                request.start = 20;
                request.loopStart = instrument.frames / 3;
                request.loopEnd = instrument.frames - 10;
            }
            if (instrument.envelope) {
                request.attackTime = 40;
                request.decayTime = 4000;
                request.decayLevel = 0.6;
                request.secondDecayTime = instrument.frames;
                request.sustainLevel = 0.0;
                request.releaseLevel = 0.0;
            }
            scope.PlayVoice(request, 2);
        }
        m_voiceFrames += static_cast<double>(GetVoiceCount(scope.GetLocker())) * frames;
    }

    double GetVoiceFrames() const { return m_voiceFrames; }

private:
    const std::vector<CNote>& m_notes;
    std::size_t m_next = 0;
    double m_voiceFrames = 0.0;
};

void Fill(CBufferedWaveSamples& cache, std::vector<std::vector<double>>& keep)
{
    for (const CInstrument& instrument : kInstruments) {
        std::vector<double>& values = keep.emplace_back(static_cast<std::size_t>(instrument.frames));
        unsigned state = instrument.noise;
        for (int f = 0; f < instrument.frames; ++f) {
            double value = std::sin(f * 6.283185307179586 / instrument.cycle);
            if (instrument.noise != 0) {
                state = state * 1103515245u + 12345u;
                value = 0.3 * value + 0.7 * ((state >> 8 & 0xFFFF) / 32768.0 - 1.0);
            }
            values[static_cast<std::size_t>(f)] = value * std::exp(-f / instrument.decay);
        }
        cache.AddNew()->Assign(values.data(), static_cast<std::uint32_t>(values.size()),
                               SL::CSampleAttribute(SL::CBitDepth::FLOAT64, 44100.0, 1, instrument.frames, 1),
                               instrument.name);
    }
}

struct CSide
{
    double seconds = std::numeric_limits<double>::infinity();
    double voices = 0.0; // mean voices per frame
    std::uint32_t hash = 0;
    bool ran = false;
};

// The thread's own processor time: on a busy machine the time the thread
// waits for a processor would count against whichever side it hit.
double Now()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

CSide RenderOurs(const std::vector<CNote>& notes, std::int32_t limit)
{
    CSide side;
    CBufferedWaveSamples cache;
    std::vector<std::vector<double>> keep;
    Fill(cache, keep);
    std::vector<std::int16_t> out(static_cast<std::size_t>(kFrames) * 2);
    CPatternPlayer player(notes, cache, limit);
    CSynthesizeGenerator::CSampleIterator stream(player);
    const double t0 = Now();
    for (std::int16_t& value : out) {
        value = stream.Get();
        stream.Next();
    }
    const double t1 = Now();
    benchmark::DoNotOptimize(out.data());
    side.seconds = t1 - t0;
    side.voices = player.GetVoiceFrames() / kFrames;
    // FNV-1a over the values.
    std::uint32_t hash = 2166136261u;
    for (const std::int16_t value : out) {
        const auto bits = static_cast<std::uint16_t>(value);
        hash = (hash ^ (bits & 0xFFu)) * 16777619u;
        hash = (hash ^ (bits >> 8)) * 16777619u;
    }
    side.hash = hash;
    side.ran = true;
    return side;
}

#ifdef ZTE_HAVE_FLUIDSYNTH
constexpr const char* kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The same notes on the drum channel, each released a sixteenth later,
// rendered between events into the same kind of buffer.
CSide RenderFluidsynth(const std::vector<CNote>& notes, std::int32_t limit)
{
    CSide side;
    if (!std::filesystem::exists(kFont))
        return side;
    struct CEvent
    {
        std::int32_t frame;
        bool on;
        int key;
        int velocity;
    };
    std::vector<CEvent> events;
    for (const CNote& note : notes) {
        const int key = kInstruments[note.instrument].key;
        events.push_back({note.frame, true, key, static_cast<int>(std::lround(note.gain * 127.0))});
        events.push_back({static_cast<std::int32_t>(note.frame + kFramesPerStep), false, key, 0});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const CEvent& a, const CEvent& b) { return a.frame < b.frame; });
    std::vector<std::int16_t> out(static_cast<std::size_t>(kFrames) * 2);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setint(settings, "synth.polyphony", limit);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth == nullptr || fluid_synth_sfload(synth, kFont, 1) == FLUID_FAILED) {
        if (synth)
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return side;
    }
    double voiceFrames = 0.0;
    std::size_t next = 0;
    std::int32_t done = 0;
    const double t0 = Now();
    while (done < kFrames) {
        for (; next < events.size() && events[next].frame <= done; ++next) {
            if (events[next].on)
                fluid_synth_noteon(synth, 9, events[next].key, events[next].velocity);
            else
                fluid_synth_noteoff(synth, 9, events[next].key);
        }
        std::int32_t until = next < events.size() ? std::min(events[next].frame, kFrames) : kFrames;
        // Voices are counted at least every 64 frames, as often as ours.
        until = std::min(until, done + 64);
        const std::int32_t count = until - done;
        std::int16_t* at = out.data() + static_cast<std::size_t>(done) * 2;
        fluid_synth_write_s16(synth, count, at, 0, 2, at, 1, 2);
        voiceFrames += static_cast<double>(fluid_synth_get_active_voice_count(synth)) * count;
        done = until;
    }
    const double t1 = Now();
    benchmark::DoNotOptimize(out.data());
    side.seconds = t1 - t0;
    side.voices = voiceFrames / kFrames;
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    side.ran = true;
    return side;
}
#endif

void BM_DrumPattern(benchmark::State& state)
{
    const auto limit = static_cast<std::int32_t>(state.range(0));
    const std::vector<CNote> notes = Notes();
    CSide ours;
    CSide theirs;
    // The two sides take turns, so that a busy spell of the machine falls on
    // both rather than on whichever side ran through it; each keeps its best.
    const auto keepBest = [](CSide& best, const CSide& side) {
        if (side.ran && (!best.ran || side.seconds < best.seconds))
            best = side;
    };
    for (auto _ : state) {
        for (int i = 0; i < kIterations; ++i) {
            keepBest(ours, RenderOurs(notes, limit));
#ifdef ZTE_HAVE_FLUIDSYNTH
            keepBest(theirs, RenderFluidsynth(notes, limit));
#endif
        }
        state.SetIterationTime(ours.seconds);
    }
    const double voiceFrames = ours.voices * kFrames;
    state.counters["notes"] = static_cast<double>(notes.size());
    state.counters["synth_s"] = ours.seconds;
    state.counters["voices_synth"] = ours.voices;
    state.counters["ns_voice_frame"] = voiceFrames > 0.0 ? ours.seconds * 1e9 / voiceFrames : 0.0;
    char hash[32];
    std::snprintf(hash, sizeof hash, "output %08x", static_cast<unsigned>(ours.hash));
    std::string label = hash;
    if (theirs.ran) {
        state.counters["fluidsynth_s"] = theirs.seconds;
        state.counters["voices_fluidsynth"] = theirs.voices;
        state.counters["fluidsynth_ns_voice_frame"] =
            theirs.voices > 0.0 ? theirs.seconds * 1e9 / (theirs.voices * kFrames) : 0.0;
        state.counters["x_fluidsynth"] = ours.seconds > 0.0 ? theirs.seconds / ours.seconds : 0.0;
    } else {
#ifdef ZTE_HAVE_FLUIDSYNTH
        label += "; fluidsynth side skipped: the TimGM6mb sound font is missing (tools/setup.sh installs it)";
#else
        label += "; fluidsynth side not built: libfluidsynth-dev is missing (tools/setup.sh installs it)";
#endif
    }
    state.SetLabel(label);
}

BENCHMARK(BM_DrumPattern)->Arg(8)->Arg(32)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
