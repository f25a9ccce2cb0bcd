// Exporting the largest arrangement the editor can hold to a Standard MIDI File: 999 measures,
// each step playing a one-measure song pattern of 4,999 notes (about five million notes),
// against writing the same bytes with one buffered write into a file of the same folder, the
// two sides taking turns in the same run. "vs_write" is the export's time over the write's
// (goal: at most 3). Both write through a temporary that is flushed and renamed over the file.

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/transfer/ExportFiles.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/transfer/SmfExport.h"
#include "Editor/domain/song/ZTCollection.h"
#include "bench/SecondsPerIteration.h"
#include "platform/FileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A collection whose patterns are all the song's.
class CBenchSong final : public CZTCollection {
public:
    std::string GetName() const override { return "bench"; }
};

struct CMaterial {
    CBenchSong song;
    CPatterns presets;
    CArrange arrange;
    std::vector<std::uint8_t> bytes;
};

const CMaterial& Material()
{
    static const CMaterial material = [] {
        CMaterial m;
        // 4,999 notes in one measure of 4/4: thirteen numbers on each of the 384 ticks.
        m.song.patterns.resize(50);
        for (std::size_t p = 0; p < m.song.patterns.size(); ++p) {
            CPattern& pattern = m.song.patterns[p];
            pattern.SetName("Bench" + std::to_string(p));
            pattern.timeSignature = CPattern::DefaultTimeSignature;
            pattern.length = 1;
            for (std::uint32_t i = 0; i < CPattern::MaxNotes; ++i)
                pattern.notes.push_back({i / 13, static_cast<std::uint16_t>(30 + p % 7),
                                         static_cast<std::uint8_t>(30 + i % 13), static_cast<std::uint8_t>(1 + i % 127)});
        }
        // 49 steps of 20 measures and one of 19: 999 measures, then the closing step.
        int start = 0;
        for (int s = 0; s < 50; ++s) {
            const int measures = s < 49 ? 20 : 19;
            m.arrange.steps.push_back({static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(900 + 20 * s), 1,
                                       static_cast<std::uint16_t>(s), measures});
            start += measures;
        }
        m.arrange.steps.push_back({static_cast<std::uint16_t>(start), 1200, 1, 0, 1});
        m.arrange.name = "Largest ";
        std::string why;
        if (!BuildArrangeSmf(m.arrange, m.presets, &m.song.patterns, m.bytes, why, CMidiExportVerb::kDefaultHitLength))
            std::abort();
        return m;
    }();
    return material;
}

std::string TargetFolder()
{
    const char* folder = std::getenv("ZTE_BENCH_FOLDER");
    return folder && *folder ? folder : "/tmp";
}

double g_writeSeconds = 0;

// The same bytes, made beforehand, in one write.
void BM_OneBufferedWrite(benchmark::State& state)
{
    const CMaterial& m = Material();
    const std::string path = TargetFolder() + "/zte-midi-bench-write-" + std::to_string(::getpid()) + ".mid";
    g_writeSeconds = SecondsPerIteration(state, [&] {
        Platform::CAtomicFile file(path);
        if (!file.Open(0666) || !file.Write(m.bytes.data(), m.bytes.size()) || !file.Commit())
            state.SkipWithError("the write failed");
    });
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.bytes.size()));
}

void BM_ExportArrangement(benchmark::State& state)
{
    const CMaterial& m = Material();
    const std::string path = TargetFolder() + "/zte-midi-bench-export-" + std::to_string(::getpid()) + ".mid";
    CExportContext context;
    context.song = &m.song;
    const CMidiExportVerb verb;
    const double seconds = SecondsPerIteration(state, [&] {
        std::string why;
        if (!ExportArrangeToFile(verb, context, m.arrange, path, why))
            state.SkipWithError(why.c_str());
    });
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.bytes.size()));
    state.counters["MiB"] = static_cast<double>(m.bytes.size()) / (1 << 20);
    if (g_writeSeconds > 0)
        state.counters["vs_write"] = seconds / g_writeSeconds;
}

// Side by side: each export follows a write of its own.
BENCHMARK(BM_OneBufferedWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportArrangement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OneBufferedWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportArrangement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OneBufferedWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExportArrangement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
