// The synthesizer's inner loop: per output frame of every sounding voice the
// loop frame iterator steps and picks the wave frame, and the envelope cursor
// steps and scales the sample. Each case is timed beside a hand-written loop
// over the same samples (a forward wrap and a constant gain) in the same
// iterations; "x_plain" is how many times slower than that floor the real
// step is. items_per_second counts voice-frames.
#include "sound/waves/EnvelopeCurve.h"
#include "sound/waves/LoopFrameIterator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kWaveFrames = 4096;
constexpr std::int32_t kLoopStart = 1000;
constexpr std::int32_t kLoopEnd = 3000;
constexpr std::int32_t kVoiceFrames = 44100;

std::vector<double> Samples()
{
    std::vector<double> samples(kWaveFrames);
    for (std::int32_t i = 0; i < kWaveFrames; ++i)
        samples[static_cast<std::size_t>(i)] = std::sin(i * 0.05);
    return samples;
}

// Attack, decay, sustain and release over the voice, as a drum-kit note has.
SL::CEnvelope VoiceEnvelope(const SL::IEnvelope::CCurveType& curve)
{
    SL::CEnvelope envelope(SL::CWaveFormat::AMPLITUDE_ENVELOPE);
    envelope.SetCurveType(curve);
    const double points[][2] = {{0, 0}, {200, 1}, {2000, 0.6}, {30000, 0.6}, {40000, 0.05}, {44100, 0}};
    for (const auto& p : points)
        envelope.Insert(SL::CEnvelopePoint(p[0], p[1]));
    return envelope;
}

double PlainVoice(const std::vector<double>& samples)
{
    double sum = 0.0;
    std::int32_t frame = 0;
    for (std::int32_t n = 0; n < kVoiceFrames; ++n) {
        sum += samples[static_cast<std::size_t>(frame)] * 0.5;
        if (++frame > kLoopEnd)
            frame = kLoopStart + 1;
    }
    return sum;
}

double SteppedVoice(const std::vector<double>& samples, const SL::CLoopMode& mode, const SL::CEnvelope& envelope)
{
    SL::CLoopFrameIterator loop(0, mode, kLoopStart, kLoopEnd, 1);
    SL::CEnvelopeCursor cursor(envelope, 0.0);
    double sum = 0.0;
    for (std::int32_t n = 0; n < kVoiceFrames; ++n) {
        sum += samples[static_cast<std::size_t>(loop.GetFrame())] * cursor.GetValue();
        loop.Next();
        cursor.Step();
    }
    return sum;
}

void BM_VoiceStep(benchmark::State& state, const SL::CLoopMode& mode, const SL::IEnvelope::CCurveType& curve)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<double> samples = Samples();
    const SL::CEnvelope envelope = VoiceEnvelope(curve);
    double plainSeconds = 0.0;
    double stepSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(PlainVoice(samples));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(SteppedVoice(samples, mode, envelope));
        const auto t2 = Clock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double step = std::chrono::duration<double>(t2 - t1).count();
        stepSeconds += step;
        state.SetIterationTime(step);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVoiceFrames);
    state.counters["x_plain"] = plainSeconds > 0.0 ? stepSeconds / plainSeconds : 0.0;
}

BENCHMARK_CAPTURE(BM_VoiceStep, FwdLinear, SL::CLoopMode::FWD, SL::IEnvelope::CCurveType::LIN)->UseManualTime();
BENCHMARK_CAPTURE(BM_VoiceStep, FwdLogarithmic, SL::CLoopMode::FWD, SL::IEnvelope::CCurveType::LOG)->UseManualTime();
BENCHMARK_CAPTURE(BM_VoiceStep, AltLinear, SL::CLoopMode::ALT_PLUS_MINUS, SL::IEnvelope::CCurveType::LIN)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_VoiceStep, AltLogarithmic, SL::CLoopMode::ALT_PLUS_MINUS, SL::IEnvelope::CCurveType::LOG)
    ->UseManualTime();

} // namespace
