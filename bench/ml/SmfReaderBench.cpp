// Reading a Standard MIDI File of the import limit (2 MiB), against midicsv on the same file in
// the same run. "vs_midicsv" is how many times faster than midicsv the reader is (target: 5);
// "allocs_per_KiB" shows that reading does not allocate per byte.

#include "bench/ml/SmfBenchFile.h"
#include "foundation/ml/SmfReader.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using ML::ByteVector;

// A drum-part-like file: every track on its own channel, notes across the drum range.
ByteVector MakeFile()
{
    // The 16 tracks take channels 0 to 15, and notes run from 35 to 81. A delta is nonzero only
    // when a first draw divides by 4: draws of 8 and 4100 give 4100 % 2000 = 100 ticks, while a
    // first draw of 5 gives 0 without a second draw.
    return BenchSmf::MakeFile([](int track) { return track; },
                              [](auto& next) -> std::uint32_t { return next() % 4 == 0 ? next() % 2000 : 0; },
                              [](auto& next) { return static_cast<std::uint8_t>(35 + next() % 47); });
}

// Built on first use and unchanged until the process ends, which lets the reader below keep a view
// of it.
const ByteVector& File()
{
    static const ByteVector file = MakeFile();
    return file;
}

const std::filesystem::path& FileOnDisk()
{
    static const std::filesystem::path path = [] {
        // mkdtemp replaces the X characters in place, so afterwards pattern holds the real folder
        // name.
        std::string pattern = std::string(ZTE_BINARY_DIR) + "/ml-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        const std::filesystem::path file = std::filesystem::path(pattern) / "2MiB.mid";
        // The temporary stream closes at the end of this statement, so the bytes are flushed
        // before midicsv opens the file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(File().data()), static_cast<std::streamsize>(File().size()));
        return file;
    }();
    return path;
}

// Does as little as possible per event, so that the time is the parsing's. The base class fetches
// bytes through ReadBytes and reports events to the On methods, which add each delta and a part of
// the event to sum.
class CCountingReader : public ML::CSmfReader
{
public:
    // Runs on across iterations; being unsigned, it may wrap without harm, since only its being
    // used matters.
    std::uint64_t sum = 0;

protected:
    void OnShortMessage(std::int32_t delta, const ML::CShortMessage& message) override
    {
        sum += static_cast<std::uint32_t>(delta) + message.GetData1();
    }
    void OnSysEx(std::int32_t delta, const ML::CLongMessage& message) override
    {
        sum += static_cast<std::uint32_t>(delta) + message.GetBytes().size();
    }
    void OnMetaEvent(std::int32_t delta, const CMetaEvent& event) override
    {
        sum += static_cast<std::uint32_t>(delta) + event.GetDataSize();
    }
    // Serves the base class from memory, so the reader's time holds no disk access.
    void ReadBytes(ByteVector& out, std::uint32_t position, std::uint32_t count) override
    {
        ML::CopySourceBytes(m_file, out, position, count);
    }

private:
    // A view and not a copy: it stays valid because File() returns a static.
    std::span<const std::uint8_t> m_file = File();
};

// Written by BM_Midicsv and read by BM_SmfReader, so the midicsv benchmark has to be registered
// first. It stays 0 when that one is filtered out or fails, and the ratio is then left out.
double g_midicsvSecondsPerFile = 0;

void BM_Midicsv(benchmark::State& state)
{
    const std::string file = FileOnDisk().string();
    // The casts satisfy posix_spawnp's parameter type; file must outlive argv, which points into
    // it.
    char* const argv[] = {const_cast<char*>("midicsv"), const_cast<char*>(file.c_str()),
                          const_cast<char*>("/dev/null"), nullptr};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "midicsv", nullptr, nullptr, argv, environ) != 0)
        {
            state.SkipWithError("midicsv cannot be started");
            return;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A quick failure would otherwise count as a fast conversion and spoil the baseline.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("midicsv failed on the file");
            return;
        }
    }
    // Mean wall time per file: 2 s over 40 iterations gives 0.05 s. The library may run this
    // function several times with different iteration counts; the last run's value stays.
    g_midicsvSecondsPerFile =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().size()));
}
// midicsv works in a child process, so real time is used: this process's CPU time would miss that
// work.
BENCHMARK(BM_Midicsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void BM_SmfReader(benchmark::State& state)
{
    // Made before the counter and used for all iterations, so its construction is not counted.
    CCountingReader reader;
    const ZteTest::CAllocationCounter probe;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (!reader.Read())
        {
            state.SkipWithError("the reader refused the file");
            return;
        }
        benchmark::DoNotOptimize(reader.sum);
    }
    // Taken before the counters are filled in, because adding those can allocate too.
    const std::size_t allocations = probe.GetAllocations();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().size()));
    // Allocations per iteration over the file's KiB: 200 allocations in 40 iterations are 5 per
    // read, or about 0.0024 per KiB for 2 MiB.
    state.counters["allocs_per_KiB"] = static_cast<double>(allocations) /
                                       static_cast<double>(state.iterations()) /
                                       (static_cast<double>(File().size()) / 1024.0);
    // The baseline is on top, so larger is better: 0.05 s against 0.01 s gives 5.
    if (g_midicsvSecondsPerFile > 0)
        state.counters["vs_midicsv"] = g_midicsvSecondsPerFile / seconds;
}
BENCHMARK(BM_SmfReader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace
