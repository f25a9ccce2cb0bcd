// A tone import loads a WAV file of up to 4.5 MiB into double channels. Each
// load is timed beside libsndfile's sf_readf_double of the same file in the
// same iterations, both sides opening the file and writing into memory they
// allocate then and do not clear first; "load_ms" and "sndfile_ms" are the
// mean times of the two sides, "x_sndfile" is how many times slower the load
// is,
// "largest_block" the largest block it allocates and "allocated_bytes" all it
// allocates (about its peak: the sample bytes and the channels live together).
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"

#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <ctime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 4718592 / 4 - 16; // just under 4.5 MiB of 16-bit stereo

void PutLe(std::string& bytes, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

const std::string& TestFile()
{
    static const std::string path = [] {
        const std::string folder = std::string(ZTE_BINARY_DIR) + "/bench-tmp";
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/44100-2-16.wav";
        std::string bytes = "RIFF";
        const std::uint32_t dataSize = kFrames * 4;
        PutLe(bytes, 4 + 8 + 16 + 8 + dataSize, 4);
        bytes += "WAVEfmt ";
        PutLe(bytes, 16, 4);
        PutLe(bytes, 1, 2);
        PutLe(bytes, 2, 2);
        PutLe(bytes, 44100, 4);
        PutLe(bytes, 44100 * 4, 4);
        PutLe(bytes, 4, 2);
        PutLe(bytes, 16, 2);
        bytes += "data";
        PutLe(bytes, dataSize, 4);
        std::uint32_t noise = 12345;
        for (std::uint32_t i = 0; i < kFrames * 2; ++i) {
            noise = noise * 1664525u + 1013904223u;
            PutLe(bytes, noise >> 16, 2);
        }
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }();
    return path;
}

void ReadWithSndfile(const std::string& path)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // Not zero-filled: the load writes its channels without clearing them too.
    std::unique_ptr<double[]> samples(new double[static_cast<std::size_t>(info.frames * info.channels)]);
    benchmark::DoNotOptimize(sf_readf_double(file, samples.get(), info.frames));
    sf_close(file);
}

// Both sides are timed by this thread's CPU time (kernel time of its reads
// included): on a shared machine the wall time of a side says more about the
// other programs than about it.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_LoadWave16ToFloat64(benchmark::State& state)
{
    const std::string& path = TestFile();
    double loadSeconds = 0.0;
    double baselineSeconds = 0.0;
    std::size_t largest = 0;
    std::size_t total = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        ReadWithSndfile(path);
        const double t1 = ThreadSeconds();
        {
            auto wave = SL::CWaveFile(true).Load(path, true, SL::CBitDepth::FLOAT64);
            benchmark::DoNotOptimize(wave.get());
            if (!wave)
                state.SkipWithError("the file did not load");
        }
        const double t2 = ThreadSeconds();
        baselineSeconds += t1 - t0;
        const double load = t2 - t1;
        loadSeconds += load;
        state.SetIterationTime(load);
    }
    {
        // Counted in a load of its own, outside the timed ones.
        ZteTest::CAllocationCounter counter;
        benchmark::DoNotOptimize(SL::CWaveFile(true).Load(path, true, SL::CBitDepth::FLOAT64).get());
        largest = counter.GetLargest();
        total = counter.GetTotal();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames * 4);
    state.counters["x_sndfile"] = baselineSeconds > 0.0 ? loadSeconds / baselineSeconds : 0.0;
    const double runs = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["load_ms"] = loadSeconds * 1000.0 / runs;
    state.counters["sndfile_ms"] = baselineSeconds * 1000.0 / runs;
    state.counters["largest_block"] = static_cast<double>(largest);
    state.counters["allocated_bytes"] = static_cast<double>(total);
}

BENCHMARK(BM_LoadWave16ToFloat64)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
