// The peak level is measured after every fill of a channel by the builders:
// one pass over the samples, no allocation. It is timed beside a plain
// absolute-maximum loop over the same samples in the same iterations; the
// counter "x_plain" is how many times slower the channel's own pass is.
#include "sound/formats/ChannelUtility.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

constexpr std::int32_t kSamples = 1 << 16;

template <SL::SampleFormatCode Code>
void BM_UpdatePeakLevel(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using T = SL::SampleElement<Code>;
    SL::CChannel<Code> channel(SL::CWaveFormat::WAVE);
    channel.SetRange({0, kSamples});
    std::mt19937 random(7);
    std::uniform_int_distribution<int> spread(-32767, 32767);
    for (T* sample = channel.GetData(); sample != channel.GetEnd(); ++sample)
        *sample = static_cast<T>(spread(random));

    SL::CChannelUtility<Code> utility(channel);
    double peakSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        double largest = 0.0;
        for (const T* sample = channel.GetData(); sample != channel.GetEnd(); ++sample)
            largest = std::max(largest, std::fabs(static_cast<double>(*sample)));
        benchmark::DoNotOptimize(largest);
        const auto t1 = Clock::now();
        utility.UpdatePeakLevel();
        benchmark::DoNotOptimize(channel.GetPeakLevel());
        const auto t2 = Clock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double peak = std::chrono::duration<double>(t2 - t1).count();
        peakSeconds += peak;
        state.SetIterationTime(peak);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSamples);
    state.counters["x_plain"] = plainSeconds > 0.0 ? peakSeconds / plainSeconds : 0.0;
}

BENCHMARK(BM_UpdatePeakLevel<SL::INTEGER16>)->UseManualTime();
BENCHMARK(BM_UpdatePeakLevel<SL::FLOAT64>)->UseManualTime();

} // namespace
