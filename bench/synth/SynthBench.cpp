// Renders 600 s of a dense drum pattern (eight instruments, looped sounds,
// envelopes, the preview's voice limit of 8) through the synthesizer's 16-bit
// stream, and in the same run has fluidsynth render the same note stream
// (an SMF written with mido) with the TimGM6mb sound font to a file.
// "x_fluidsynth" is how many times faster the synthesizer is; the goal is at
// least 2. "x_realtime" is the synthesizer's speed against real time.
#include "audio/SynthesizeGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSeconds = 600;
constexpr int kStepsPerSecond = 8; // sixteenths at 120 beats per minute
constexpr double kFramesPerStep = 44100.0 / kStepsPerSecond;

struct CInstrument
{
    const char* name;
    int key; // General MIDI drum key for the baseline
    int frames;
    double cycle;
    double decay;
    unsigned noise;
    int loopMode;
    bool envelope;
    unsigned pattern; // one bit per sixteenth of a bar
};

const CInstrument kInstruments[] = {
    {"kick", 36, 9000, 180.0, 2500.0, 0, 0, false, 0x1111},
    {"snare", 38, 6000, 90.0, 1800.0, 7, 0, true, 0x1010},
    {"hat", 42, 1500, 12.0, 300.0, 99, 0, false, 0xFFFF},
    {"openhat", 46, 4000, 11.0, 1500.0, 5, 1, true, 0x4444},
    {"ride", 51, 3000, 30.0, 1.0e9, 3, 3, true, 0x5555},
    {"tom", 45, 5000, 140.0, 1500.0, 0, 0, false, 0x0808},
    {"clap", 39, 3000, 60.0, 900.0, 11, 0, true, 0x2020},
    {"shaker", 70, 2500, 8.0, 1.0e9, 17, 1, true, 0xAAAA},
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

// Starts the notes of each block, as the preview does.
class CPatternPlayer : public CSynthesizeGenerator
{
public:
    CPatternPlayer(const std::vector<CNote>& notes, CBufferedWaveSamples& cache)
        : CSynthesizeGenerator(SL::CSampleAttribute(SL::CBitDepth::INTEGER16, 44100.0, 2, 0, 1), 16, cache)
        , m_notes(notes)
    {
        CModifier scope(*this);
        scope.SetVoiceLimit(8);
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
                request.decayTime = 600;
                request.decayLevel = 0.6;
                request.secondDecayTime = 2500;
                request.sustainLevel = 0.0;
                request.releaseLevel = 0.0;
            }
            scope.PlayVoice(request, 1);
        }
    }

private:
    const std::vector<CNote>& m_notes;
    std::size_t m_next = 0;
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

// The same notes as an SMF, for fluidsynth. Empty when a tool is missing.
std::string WriteSmf(const std::vector<CNote>& notes, const std::string& folder)
{
    const std::string list = folder + "/notes.txt";
    const std::string smf = folder + "/pattern.mid";
    {
        std::ofstream out(list);
        for (const CNote& note : notes) {
            const long tick = std::lround(note.frame / kFramesPerStep) * 24;
            out << tick << ' ' << kInstruments[note.instrument].key << ' '
                << static_cast<int>(std::lround(note.gain * 127.0)) << '\n';
        }
    }
    const std::string command = std::string("/usr/bin/python3 '") + ZTE_SOURCE_DIR + "/bench/synth/write_smf.py' '" +
                                list + "' '" + smf + "'";
    return std::system(command.c_str()) == 0 ? smf : std::string();
}

void BM_RenderDrumPattern(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string folder = std::string(ZTE_BINARY_DIR) + "/bench-tmp/synth";
    std::filesystem::create_directories(folder);
    const std::vector<CNote> notes = Notes();
    const std::string smf = WriteSmf(notes, folder);
    const std::string font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (smf.empty() || !std::filesystem::exists(font)) {
        state.SkipWithError("mido or the TimGM6mb sound font is missing (tools/setup.sh installs them)");
        return;
    }
    const std::string fluid = "fluidsynth -ni -F '" + folder + "/fluidsynth.wav' -r 44100 -R 0 -C 0 '" + font +
                              "' '" + smf + "' > /dev/null 2>&1";
    double synthSeconds = 0.0;
    double fluidSeconds = 0.0;
    for (auto _ : state) {
        CBufferedWaveSamples cache;
        std::vector<std::vector<double>> keep;
        Fill(cache, keep);
        CPatternPlayer player(notes, cache);
        CSynthesizeGenerator::CSampleIterator stream(player);
        std::vector<std::int16_t> out(static_cast<std::size_t>(kSeconds) * 44100 * 2);
        const auto t0 = Clock::now();
        for (std::int16_t& value : out)
            value = stream.Get();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(out.data());
        if (std::system(fluid.c_str()) != 0)
            state.SkipWithError("fluidsynth failed");
        const auto t2 = Clock::now();
        const double synth = std::chrono::duration<double>(t1 - t0).count();
        synthSeconds += synth;
        fluidSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(synth);
    }
    state.counters["synth_s"] = synthSeconds / static_cast<double>(state.iterations());
    state.counters["fluidsynth_s"] = fluidSeconds / static_cast<double>(state.iterations());
    state.counters["x_fluidsynth"] = synthSeconds > 0.0 ? fluidSeconds / synthSeconds : 0.0;
    state.counters["x_realtime"] =
        synthSeconds > 0.0 ? kSeconds * static_cast<double>(state.iterations()) / synthSeconds : 0.0;
}

BENCHMARK(BM_RenderDrumPattern)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
