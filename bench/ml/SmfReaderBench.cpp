// Reading a Standard MIDI File of the import limit (2 MiB), against midicsv on the same file in
// the same run. "vs_midicsv" is how many times faster than midicsv the reader is (target: 5);
// "allocs_per_KiB" shows that reading does not allocate per byte.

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

constexpr std::size_t kFileSize = 2 * 1024 * 1024;

void AppendVlq(ByteVector& to, std::uint32_t value)
{
    std::uint8_t groups[4];
    int count = 0;
    do
    {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        to.push_back(0x80 | groups[--count]);
    to.push_back(groups[0]);
}

void AppendBigEndian(ByteVector& to, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A drum-part-like file: 16 tracks of notes under running status, with a tempo, a text and
// a short system-exclusive event now and then; about 2 MiB.
ByteVector MakeFile()
{
    constexpr int kTracks = 16;
    ByteVector file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x01, 0xE0};
    const std::size_t trackBytes = kFileSize / kTracks - 64;
    std::uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int t = 0; t < kTracks; ++t)
    {
        ByteVector events;
        const std::uint8_t status = 0x90 | (t & 0x0F);
        events.insert(events.end(), {0x00, status, 36, 100});
        while (events.size() < trackBytes)
        {
            const unsigned kind = next() % 64;
            AppendVlq(events, next() % 4 == 0 ? next() % 2000 : 0);
            if (kind == 0)
                events.insert(events.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, status});
            else if (kind == 1)
                events.insert(events.end(), {0xFF, 0x01, 0x04, 'f', 'i', 'l', 'l', 0x00, status});
            else if (kind == 2)
                events.insert(events.end(), {0xF0, 0x05, 0x41, 0x10, 0x42, 0x12, 0xF7, 0x00, status});
            events.push_back(static_cast<std::uint8_t>(35 + next() % 47));
            events.push_back(static_cast<std::uint8_t>(next() % 128));
        }
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        AppendBigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
        file.insert(file.end(), events.begin(), events.end());
    }
    return file;
}

const ByteVector& File()
{
    static const ByteVector file = MakeFile();
    return file;
}

const std::filesystem::path& FileOnDisk()
{
    static const std::filesystem::path path = [] {
        std::string pattern = std::string(ZTE_BINARY_DIR) + "/ml-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        const std::filesystem::path file = std::filesystem::path(pattern) / "2MiB.mid";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(File().data()), static_cast<std::streamsize>(File().size()));
        return file;
    }();
    return path;
}

class CCountingReader : public ML::CSmfReader
{
public:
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
    void ReadBytes(ByteVector& out, std::uint32_t position, std::uint32_t count) override
    {
        ML::CopySourceBytes(m_file, out, position, count);
    }

private:
    std::span<const std::uint8_t> m_file = File();
};

double g_midicsvSecondsPerFile = 0;

void BM_Midicsv(benchmark::State& state)
{
    const std::string file = FileOnDisk().string();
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
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("midicsv failed on the file");
            return;
        }
    }
    g_midicsvSecondsPerFile =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().size()));
}
BENCHMARK(BM_Midicsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void BM_SmfReader(benchmark::State& state)
{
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
    const std::size_t allocations = probe.GetAllocations();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().size()));
    state.counters["allocs_per_KiB"] = static_cast<double>(allocations) /
                                       static_cast<double>(state.iterations()) /
                                       (static_cast<double>(File().size()) / 1024.0);
    if (g_midicsvSecondsPerFile > 0)
        state.counters["vs_midicsv"] = g_midicsvSecondsPerFile / seconds;
}
BENCHMARK(BM_SmfReader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace
