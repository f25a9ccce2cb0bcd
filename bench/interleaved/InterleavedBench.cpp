// The builders between channels and interleaved file bytes, as tone import and
// song writing use them: two channels, 4 MiB of interleaved bytes. Each run is
// timed beside a memcpy of those bytes in the same iteration; "x_memcpy" is
// how many times slower than that copy the builder is. "ms_4.5MiB" scales the
// time to the largest tone file a user can import (4.5 MiB of sample bytes).
// BM_Deinterleave fills the same channels in every iteration, as the memcpy
// fills the same bytes, so both measure the copy and not the page faults of
// fresh memory; BM_DeinterleaveNewChannels is the allocating builder.
// "memcpy_ms" is the copy's mean time per iteration (4 MiB), beside the
// builder's own time.
#include "sound/interleaved/Deinterleave.h"
#include "sound/interleaved/Interleave.h"
#include "sound/formats/ChannelUtility.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kBytes = 4u << 20;
constexpr std::int32_t kChannels = 2;
constexpr double kLargestTone = 4.5 * (1u << 20);

// Both sides are timed by this thread's CPU time: on a shared machine the
// wall time of a side says more about the other programs than about it.
struct Clock
{
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
};

double Seconds(double from, double to)
{
    return to - from;
}

// Audio-like bytes: random full-scale samples in the file format.
std::vector<unsigned char> RandomBytes()
{
    std::mt19937 random(8);
    std::vector<unsigned char> bytes(kBytes);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// Times run() beside a memcpy of kBytes in each iteration. What run returns
// is released after its time is taken.
template <class F>
void RunBesideMemcpy(benchmark::State& state, F&& run)
{
    const std::vector<unsigned char> from = RandomBytes();
    std::vector<unsigned char> to(kBytes);
    double runSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        auto result = run();
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        copySeconds += Seconds(t0, t1);
        runSeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
    state.counters["x_memcpy"] = copySeconds > 0.0 ? runSeconds / copySeconds : 0.0;
    const double perRun = state.iterations() > 0 ? runSeconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["ms_4.5MiB"] = perRun * 1000.0 * kLargestTone / static_cast<double>(kBytes);
    const double copyPerRun = state.iterations() > 0 ? copySeconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["memcpy_ms"] = copyPerRun * 1000.0;
}

template <SL::SampleFormatCode ChannelCode, SL::SampleFormatCode BufferCode>
boost::shared_ptr<SL::CTypedChannelCollection<ChannelCode>> Channels(const std::vector<unsigned char>& bytes)
{
    return SL::DeinterleaveChannels<ChannelCode, BufferCode>(SL::CWaveFormat::WAVE, bytes, 1, kChannels);
}

template <SL::SampleFormatCode ChannelCode, SL::SampleFormatCode BufferCode>
void BM_Deinterleave(benchmark::State& state)
{
    const auto bytes = RandomBytes();
    const auto channels = Channels<ChannelCode, BufferCode>(bytes);
    RunBesideMemcpy(state, [&] {
        SL::DeinterleaveChannelsInto<ChannelCode, BufferCode>(*channels, bytes, 1, kChannels);
        return (*channels)[0]->GetPeakLevel();
    });
}

template <SL::SampleFormatCode ChannelCode, SL::SampleFormatCode BufferCode>
void BM_DeinterleaveNewChannels(benchmark::State& state)
{
    const auto bytes = RandomBytes();
    RunBesideMemcpy(state, [&] { return Channels<ChannelCode, BufferCode>(bytes); });
}

// The peak-level pass of a channel utility alone over the same channels (the
// deinterleave finds its peak levels during the copy).
template <SL::SampleFormatCode ChannelCode, SL::SampleFormatCode BufferCode>
void BM_PeakLevelPass(benchmark::State& state)
{
    const auto channels = Channels<ChannelCode, BufferCode>(RandomBytes());
    RunBesideMemcpy(state, [&] {
        for (std::uint32_t i = 0; i < channels->Size(); ++i)
            SL::CChannelUtility<ChannelCode>(*(*channels)[i]).UpdatePeakLevel();
        return (*channels)[0]->GetPeakLevel();
    });
}

// Writes the channels that 4 MiB of bytes in the buffer format give.
template <SL::SampleFormatCode ChannelCode, SL::SampleFormatCode BufferCode>
void BM_Interleave(benchmark::State& state)
{
    const auto channels = Channels<ChannelCode, BufferCode>(RandomBytes());
    const SL::CLocationRange range = channels->GetRange();
    RunBesideMemcpy(state, [&] { return SL::InterleaveChannels<ChannelCode, BufferCode>(*channels, range, 1); });
}

BENCHMARK(BM_Deinterleave<SL::INTEGER16, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deinterleave<SL::INTEGER24, SL::INTEGER24>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deinterleave<SL::FLOAT64, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deinterleave<SL::FLOAT64, SL::INTEGER24>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeinterleaveNewChannels<SL::INTEGER16, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeinterleaveNewChannels<SL::FLOAT64, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakLevelPass<SL::INTEGER16, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakLevelPass<SL::FLOAT64, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interleave<SL::FLOAT64, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interleave<SL::INTEGER16, SL::INTEGER16>)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
