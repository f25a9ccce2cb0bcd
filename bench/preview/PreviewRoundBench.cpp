// The longest round the audio thread may have to write at a round's end: a
// full list of 8,192 note events, each finding its kit record. It is timed
// beside a memcpy of the same bytes in the same iterations; "x_memcpy" is how
// many times slower than that floor the round is, "round_us" its time (the
// budget is well under a millisecond).
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "audio/Preview.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

std::shared_ptr<const CDrumKitSnapshot> Kit()
{
    CDrumKit kit;
    for (int number = CDrumKit::FirstNote; number < CDrumKit::FirstNote + CDrumKit::NoteCount; ++number) {
        CDrumKit::CNote note;
        note.note = number;
        note.name = "preset note " + std::to_string(number);
        note.toneGroup = 0;
        note.tone = static_cast<std::uint8_t>(number - CDrumKit::FirstNote);
        kit.notes.push_back(note);
    }
    return MakeDrumKitSnapshot(kit);
}

void WriteRound(CPreview& preview)
{
    preview.ClearBuild();
    preview.AddTempoEvent(1200, 0, 0, 0, 0);
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(CPreview::kListCapacity); ++i) {
        const CPreviewNote note{static_cast<std::uint32_t>(i), 24,
                                   static_cast<std::uint8_t>(CDrumKit::FirstNote + i % CDrumKit::NoteCount), 100};
        preview.AddNoteEvent(note, 1, i, i, -1);
    }
}

void BM_WriteFullRound(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    CPreview preview;
    preview.SetDrumKit(Kit());
    const std::size_t bytes = CPreview::kListCapacity * sizeof(CPreview::CEvent);
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes);
    double copySeconds = 0.0;
    double roundSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        WriteRound(preview);
        benchmark::DoNotOptimize(preview.GetBuildList().data());
        const auto t2 = Clock::now();
        copySeconds += std::chrono::duration<double>(t1 - t0).count();
        roundSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_memcpy"] = copySeconds > 0.0 ? roundSeconds / copySeconds : 0.0;
    state.counters["round_us"] = roundSeconds * 1e6 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(CPreview::kListCapacity));
}

BENCHMARK(BM_WriteFullRound)->Unit(benchmark::kMicrosecond);

}  // namespace
