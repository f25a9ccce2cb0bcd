// Sample conversion runs once per sample when a tone is imported or written.
// Each conversion is timed beside a memcpy of the same source bytes in the same
// iterations; the counter "x_memcpy" is how many times slower than that copy
// the conversion is, which holds steady across machines where raw times do not.
#include "sound/formats/SampleConversion.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kSamples = 1 << 16;

template <SL::SampleFormatCode Code>
std::vector<SL::SampleElement<Code>> Source()
{
    using T = SL::SampleElement<Code>;
    std::mt19937 random(6);
    std::vector<T> samples(kSamples);
    if constexpr (Code == SL::FLOAT64) {
        std::uniform_real_distribution<double> spread(-1.1, 1.1);
        for (auto& s : samples)
            s = spread(random);
    } else {
        using Traits = SL::CSampleFormatTraits<Code>;
        std::uniform_int_distribution<long long> spread(Traits::floor, Traits::maximum);
        for (auto& s : samples)
            s = static_cast<T>(spread(random));
    }
    return samples;
}

template <SL::SampleFormatCode From, SL::SampleFormatCode To>
void BM_Convert(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto source = Source<From>();
    std::vector<SL::SampleElement<To>> target(kSamples);
    std::vector<unsigned char> copy(source.size() * sizeof(source[0]));
    double convertSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::memcpy(copy.data(), source.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (std::size_t i = 0; i < kSamples; ++i)
            target[i] = SL::ConvertSample<From, To>(source[i]);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        copySeconds += std::chrono::duration<double>(t1 - t0).count();
        const double convert = std::chrono::duration<double>(t2 - t1).count();
        convertSeconds += convert;
        state.SetIterationTime(convert);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
    state.counters["x_memcpy"] = copySeconds > 0.0 ? convertSeconds / copySeconds : 0.0;
}

BENCHMARK(BM_Convert<SL::INTEGER16, SL::FLOAT64>)->UseManualTime();
BENCHMARK(BM_Convert<SL::FLOAT64, SL::INTEGER16>)->UseManualTime();
BENCHMARK(BM_Convert<SL::INTEGER24, SL::FLOAT64>)->UseManualTime();

} // namespace
