// Laying out the cells of a pattern's notes and finding the cells that hold
// several notes, for a full pattern (4,999 notes) and for a small one (100),
// in the same run. "per_note" is the time per note; the ratio of the two runs'
// per-note times shows how much faster than the notes the stacked-cell check
// grows: a pairwise check would make it about 50 times larger, a sort a few
// times (the logarithm and the cache).
#include "Editor/shell/controls/PatternMatrixGrid.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Notes spread over sixteen 4/4 measures with a few stacked pairs.
std::vector<CPattern::CNote> MakeNotes(std::int32_t count) {
    std::vector<CPattern::CNote> notes;
    std::uint32_t seed = 12345;
    for (std::int32_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        CPattern::CNote note;
        note.tick = (seed >> 8) % (16 * 384);
        note.note = PatternGrid::kRows[(seed >> 20) % PatternGrid::kRowCount].note;
        note.length = 10;
        note.velocity = 100;
        notes.push_back(note);
    }
    return notes;
}

void LayOut(benchmark::State& state) {
    const auto notes = MakeNotes(static_cast<std::int32_t>(state.range(0)));
    PatternGrid::CGrid grid;
    grid.lengthTicks = 16 * 384;
    std::vector<CPimRect> cells;
    cells.reserve(notes.size());
    for (auto _ : state) {
        cells.clear();
        for (const CPattern::CNote& note : notes) {
            cells.push_back(grid.CellRect(note));
        }
        benchmark::DoNotOptimize(PatternGrid::SingleCells(cells));
    }
    state.counters["per_note"] =
        benchmark::Counter(static_cast<double>(notes.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

BENCHMARK(LayOut)->Arg(100)->Arg(4999);

}  // namespace
