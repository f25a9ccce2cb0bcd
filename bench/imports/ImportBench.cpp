// Importing a Standard MIDI File of the import limit (2 MiB) into a pattern, against a bare
// pass of the SMF reader over the same bytes in the same run. "vs_reader" is the import's time
// over the reader's (goal: at most 1.5). Two files: one whose every event is a drum note the
// import must place, and one of sixteen instruments of which only one is drums.

#include "Editor/domain/transfer/PatternImporter.h"
#include "bench/ml/SmfBenchFile.h"
#include "bench/SecondsPerIteration.h"
#include "foundation/ml/SmfReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

using ML::ByteVector;

// The drum file has every track on channel 10 and sixteenth notes, which keep its drums
// inside 999 measures; the other has one channel per track.
ByteVector MakeFile(bool allDrums)
{
    static const std::uint8_t drums[] = {35, 36, 38, 40, 42, 46, 49, 51, 45, 48, 50, 37, 56, 60};
    if (allDrums)
        return BenchSmf::MakeFile([](int) { return 9; },
                                  [](auto& next) -> std::uint32_t { return next() % 3 == 0 ? 120 : 0; },
                                  [](auto& next) { return drums[next() % std::size(drums)]; });
    return BenchSmf::MakeFile([](int track) { return track; },
                              [](auto& next) -> std::uint32_t { return next() % 4 == 0 ? next() % 2000 : 0; },
                              [](auto& next) { return static_cast<std::uint8_t>(35 + next() % 47); });
}

const ByteVector& File(bool allDrums)
{
    static const ByteVector drums = MakeFile(true);
    static const ByteVector mixed = MakeFile(false);
    return allDrums ? drums : mixed;
}

class CBareReader : public ML::CSmfReader {
public:
    explicit CBareReader(std::span<const std::uint8_t> file) : m_file(file) {}

protected:
    void ReadBytes(ByteVector& out, std::uint32_t position, std::uint32_t count) override
    {
        ML::CopySourceBytes(m_file, out, position, count);
    }

private:
    std::span<const std::uint8_t> m_file;
};

double g_readerSeconds[2] = {0, 0};

void BM_Reader(benchmark::State& state)
{
    const bool allDrums = state.range(0) != 0;
    CBareReader reader(File(allDrums));
    g_readerSeconds[allDrums] = SecondsPerIteration(state, [&] {
        if (!reader.Read())
            state.SkipWithError("the reader refused the file");
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File(allDrums).size()));
}
BENCHMARK(BM_Reader)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void BM_ImportPattern(benchmark::State& state)
{
    const bool allDrums = state.range(0) != 0;
    const std::string bytes(File(allDrums).begin(), File(allDrums).end());
    // The importer reads the stream from its start each time, as from an open file.
    std::istringstream stream(bytes, std::ios::binary);
    std::size_t notes = 0;
    const double seconds = SecondsPerIteration(state, [&] {
        CPattern pattern;
        // The drum file holds more than 4,999 notes: the import reads it all, then refuses it.
        ImportSmfPattern(stream, pattern);
        notes = pattern.notes.size();
        benchmark::DoNotOptimize(notes);
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["notes"] = static_cast<double>(notes);
    if (g_readerSeconds[allDrums] > 0)
        state.counters["vs_reader"] = seconds / g_readerSeconds[allDrums];
}
BENCHMARK(BM_ImportPattern)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace
