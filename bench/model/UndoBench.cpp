// Undo and Redo of an edit of a pattern of 4,999 notes against the edit itself,
// side by side in the same iterations: the edit adds the 4,999th note in a
// pattern scope (the values committed, the preview handed a fresh copy, the
// change handed to the history); Undo and Redo put the pattern back and
// forward the same way. Goal: "x_undo_to_edit" and "x_redo_to_edit" at most 2.
// Then a full history (100 changes of such a pattern): the bytes its states and
// steps hold against the bound docs/decisions.md states (10 MiB for the three copies);
// and the worst case of the bound: full histories of the largest pattern, kit and
// arrangement at once, each change starting from a copy the history has not seen (as a
// change made outside the scopes leaves it), so that no two changes share a state.
#include "Editor/domain/control/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/tests/ValueScript.h"
#include "audio/Previewers.h"
#include "audio/tests/PreviewFixture.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/values/PimBufferManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sstream>

namespace {

constexpr double kHistoryBoundBytes = 10.0 * 1024 * 1024;

class CQuietViews : public IPimViewManager {
public:
    bool OnBuffersChanged(const CPimValueList&) override { return true; }
};

// The editor's values, a model whose previews play nowhere, and a working
// pattern of 4,998 notes.
class CUndoBench {
public:
    CUndoBench()
    {
        CPimResourceManager::Publish(&m_resources);
        CPimBufferManager::Publish(&m_buffers);
        std::istringstream script(EditorValueScript());
        CPimScriptDefinitions& definitions = PimGetFramework().GetScriptDefinitions();
        m_ready = PimGetFramework().ReadScript(script);
        m_resources.TakeDefinitions(definitions);
        m_buffers.TakeDefinitions(definitions);
        m_ready = m_ready && m_resources.Create() && m_buffers.Create(&m_views, &m_resources);
        CBufferAccessor::GetInstance().Attach(&m_buffers);
        LoadAppMessages(PimGetLocalizedStrings());
        CAudioAccess::GetInstance().Install(nullptr, nullptr, &m_preview, &m_patterns, &m_arranges);
        m_model = std::make_unique<CModel>();
        m_ready = m_ready && m_model->SelectPattern(0, 0, false, true);
        FillPattern();
    }
    ~CUndoBench()
    {
        m_model.reset();
        CAudioAccess::GetInstance().Reset();
        CPimBufferManager::Publish(nullptr);
        CPimResourceManager::Publish(nullptr);
    }

    bool IsReady() const { return m_ready; }
    void FillPattern()
    {
        CModel::CPatternModifier scope(*m_model);
        CPattern* pattern = scope.Edit();
        pattern->length = 20;
        pattern->notes.clear();
        for (std::uint32_t i = 0; i + 1 < CPattern::MaxNotes; ++i)
            pattern->notes.push_back({i * 6, 10, static_cast<std::uint8_t>(36 + i % 12), 100});
    }
    CModel& Model() { return *m_model; }

    // Adds the 4,999th note as the grid does.
    void AddNote()
    {
        CModel::CPatternModifier scope(*m_model);
        int code = 1;
        scope.GetTarget()->AddNote({3, 10, 42, 90}, code);
        scope.SetChanged(code == 0);
    }
    // The largest arrangement (50 steps) and kit (65 notes, as a start without the wave data
    // file makes the preset kits, with their voice names) as the working ones, each a history
    // of its own. False when no preset kit has notes.
    bool FillKitAndArrangement()
    {
        m_model->SelectArrange(0, 1, false, true, false);
        {
            CModel::CArrangeModifier scope(*m_model);
            CArrange* arrange = scope.Edit();
            arrange->steps.assign(CArrange::MaxSteps, CArrange::CMap{});
            arrange->Renumber();
        }
        LoadSynthesisWaves(m_model->GetPreset(), std::nullopt);
        const CDrumKit* largest = nullptr;
        for (const CDrumKit& kit : m_model->GetPreset().drumKits)
            if (!largest || kit.notes.size() > largest->notes.size())
                largest = &kit;
        if (!largest || largest->notes.empty())
            return false;
        CModel::CDrumKitModifier scope(*m_model);
        *scope.Edit() = *largest;
        return true;
    }
    // Changes of the three copies outside the scopes: the next change of each starts from a
    // copy the history has not seen.
    void ChangeOutsideTheScopes()
    {
        m_model->GetWorkingPattern().notes[0].velocity ^= 1;
        m_model->GetWorkingDrumKit().notes.front().level += 0.5;
        m_model->GetWorkingArrange().steps.front().tempo ^= 1;
    }
    void ChangeKitAndArrangement()
    {
        {
            CModel::CDrumKitModifier scope(*m_model);
            scope.Edit()->notes.back().pan ^= 1;
        }
        CModel::CArrangeModifier scope(*m_model);
        scope.Edit()->steps.back().tempo ^= 2;
    }
    // Takes the last note away (a change of its own).
    void RemoveNote()
    {
        CModel::CPatternModifier scope(*m_model);
        CPattern* pattern = scope.Edit();
        pattern->RemoveNote(&pattern->notes[1]);
    }

private:
    CPimResourceManager m_resources;
    CPimBufferManager m_buffers;
    CQuietViews m_views;
    PreviewTest::CFakeOutput m_output;
    CPreview m_preview{&m_output};
    CPatternPreviewer m_patterns{m_preview};
    CArrangePreviewer m_arranges{m_preview};
    std::unique_ptr<CModel> m_model;
    bool m_ready = false;
};

void BM_UndoAndRedoOfAnEditOfAFullPattern(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    CUndoBench bench;
    if (!bench.IsReady()) {
        state.SkipWithError("the values or the pattern were not built");
        return;
    }
    CModel& model = bench.Model();
    double edit = 0.0;
    double undo = 0.0;
    double redo = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bench.AddNote();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(model.Undo());
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(model.Redo());
        const auto t3 = Clock::now();
        edit += std::chrono::duration<double>(t1 - t0).count();
        undo += std::chrono::duration<double>(t2 - t1).count();
        redo += std::chrono::duration<double>(t3 - t2).count();
        // Back to 4,998 notes for the next edit, untimed.
        state.PauseTiming();
        model.Undo();
        state.ResumeTiming();
    }
    if (model.GetWorkingPattern().notes.size() + 1 != CPattern::MaxNotes)
        state.SkipWithError("the pattern did not come back");
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_undo_to_edit"] = edit > 0.0 ? undo / edit : 0.0;
    state.counters["x_redo_to_edit"] = edit > 0.0 ? redo / edit : 0.0;
    state.counters["edit_us"] = edit * 1e6 / n;
    state.counters["undo_us"] = undo * 1e6 / n;
    state.counters["redo_us"] = redo * 1e6 / n;
}

// 120 changes of the full pattern, a note added and taken away in turn; with `worst`, of the
// largest kit and arrangement too, each change starting from a copy of its own.
void BM_FullHistory(benchmark::State& state, bool worst)
{
    CUndoBench bench;
    if (!bench.IsReady()) {
        state.SkipWithError("the values or the pattern were not built");
        return;
    }
    CModel& model = bench.Model();
    double held = 0.0;
    double counted = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Histories of their own: other items end the last ones, then the full ones again.
        model.SelectPattern(0, 1, false, true);
        bench.FillPattern();
        if (worst && !bench.FillKitAndArrangement()) {
            state.SkipWithError("no preset kit has notes");
            return;
        }
        state.ResumeTiming();
        for (int change = 0; change < 120; ++change) {
            if (worst)
                bench.ChangeOutsideTheScopes();
            if (change % 2 == 0)
                bench.AddNote();
            else
                bench.RemoveNote();
            if (worst)
                bench.ChangeKitAndArrangement();
        }
        held = static_cast<double>(model.GetHistory().Footprint());
        counted = static_cast<double>(model.GetHistory().CountChanges(kEditedPattern));
    }
    state.counters["history_MB"] = held / 1e6;
    state.counters["changes"] = counted;
    state.counters["x_bound"] = held / kHistoryBoundBytes;
}

BENCHMARK(BM_UndoAndRedoOfAnEditOfAFullPattern)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullHistory, OfAFullPattern, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FullHistory, OfTheLargestCopiesSharingNothing, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
