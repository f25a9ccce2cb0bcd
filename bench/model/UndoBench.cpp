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
// Last the clipboard's edits of a selection of n notes (cut, copy, paste, duplicate),
// each against the Undo of the same change in the same iterations: goal "x_to_undo" at
// most 5; and the 4,999-note runs against the 500-note ones: goal at most 15. The groove
// edits (swing, quantize, humanize, a velocity ramp, nudge, roll, flam) the same way.
#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/ClipboardEdits.h"
#include "Editor/domain/model/GrooveEdits.h"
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
    // 4,998 notes 6 ticks apart; or `count` notes spread over the pattern's 20 measures.
    void FillPattern(std::uint32_t count = 0)
    {
        CModel::CPatternModifier scope(*m_model);
        CPattern* pattern = scope.Edit();
        pattern->length = 20;
        pattern->notes.clear();
        const std::uint32_t notes = count > 0 ? count : CPattern::MaxNotes - 1;
        for (std::uint32_t i = 0; i < notes; ++i) {
            const std::uint32_t tick = count > 0 ? static_cast<std::uint32_t>(std::uint64_t{i} * 20 * 384 / count) : i * 6;
            pattern->notes.push_back({tick, 10, static_cast<std::uint8_t>(36 + i % 12), 100});
        }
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

// The edit's time against the Undo of the same change, over all iterations.
void ReportAgainstUndo(benchmark::State& state, double edit, double undo)
{
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_to_undo"] = undo > 0.0 ? edit / undo : 0.0;
    state.counters["edit_us"] = edit * 1e6 / n;
    state.counters["undo_us"] = undo * 1e6 / n;
}

enum class EClipOp { kCut, kCopy, kPaste, kDuplicate };

// One clipboard edit of a selection of `notes` notes and the Undo of that change, per
// iteration. Copy changes nothing; it is held against the Undo of a cut of the same
// selection. A paste replaces as many notes (the copied ones at other velocities), so
// that its Undo puts them all back. A duplicate can take at most half the pattern's notes (the copy adds as many),
// so it runs on half of them, over the first ten measures.
void BM_ClipboardEdit(benchmark::State& state, EClipOp op)
{
    using Clock = std::chrono::steady_clock;
    const auto notes = static_cast<std::uint32_t>(state.range(0));
    CUndoBench bench;
    if (!bench.IsReady()) {
        state.SkipWithError("the values or the pattern were not built");
        return;
    }
    CModel& model = bench.Model();
    bench.FillPattern(notes);
    const CPattern& pattern = model.GetWorkingPattern();
    const CNoteSelection all = SelectWholePattern(pattern);
    const CClipboardBytes copied =
        CClipboardEdits::CopyNotes(model, op == EClipOp::kDuplicate ? SelectMeasures(pattern, 0, 10) : all).data;
    if (op == EClipOp::kPaste)
        CClipboardEdits::SetVelocity(model, all, 1);
    double edit = 0.0;
    double undo = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bool changed = true;
        switch (op) {
        case EClipOp::kCut: changed = !CClipboardEdits::CutNotes(model, all).IsEmpty(); break;
        case EClipOp::kCopy: benchmark::DoNotOptimize(CClipboardEdits::CopyNotes(model, all)); break;
        case EClipOp::kPaste:
            changed = CClipboardEdits::PasteNotes(model, copied, 0).result == EClipEdit::kDone;
            break;
        case EClipOp::kDuplicate: {
            CNoteSelection copy;
            changed = CClipboardEdits::DuplicateNotes(model, SelectMeasures(pattern, 0, 10), copy).result ==
                      EClipEdit::kDone;
            break;
        }
        }
        const auto t1 = Clock::now();
        if (op == EClipOp::kCopy) {
            state.PauseTiming();
            CClipboardEdits::DeleteNotes(model, all);
            state.ResumeTiming();
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(model.Undo());
        const auto t3 = Clock::now();
        if (!changed) {
            state.SkipWithError("the edit changed nothing");
            return;
        }
        edit += std::chrono::duration<double>(t1 - t0).count();
        undo += std::chrono::duration<double>(t3 - t2).count();
    }
    ReportAgainstUndo(state, edit, undo);
}

enum class EGrooveOp { kSwing, kQuantize, kHumanize, kRamp, kNudge, kRoll, kFlam };

// One groove edit of the whole pattern of `notes` notes and the Undo of that change, per
// iteration. A roll of two hits and a flam double the notes they take, so they run on a
// pattern of half as many and end with `notes`.
void BM_GrooveEdit(benchmark::State& state, EGrooveOp op)
{
    using Clock = std::chrono::steady_clock;
    const auto notes = static_cast<std::uint32_t>(state.range(0));
    CUndoBench bench;
    if (!bench.IsReady()) {
        state.SkipWithError("the values or the pattern were not built");
        return;
    }
    CModel& model = bench.Model();
    const bool adds = op == EGrooveOp::kRoll || op == EGrooveOp::kFlam;
    bench.FillPattern(adds ? notes / 2 : notes);
    const CNoteSelection all = SelectWholePattern(model.GetWorkingPattern());
    CVelocitySettings ramp;
    ramp.shape = EVelocityShape::kRamp;
    double edit = 0.0;
    double undo = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CGrooveDone done;
        switch (op) {
        case EGrooveOp::kSwing: done = CGrooveEdits::Swing(model, all, {66, 24}); break;
        case EGrooveOp::kQuantize: done = CGrooveEdits::Quantize(model, all, {24, 100, 50}); break;
        case EGrooveOp::kHumanize: done = CGrooveEdits::Humanize(model, all, {10, 20, 7, false}); break;
        case EGrooveOp::kRamp: done = CGrooveEdits::ShapeVelocity(model, all, ramp); break;
        case EGrooveOp::kNudge: done = CGrooveEdits::Nudge(model, all, 1); break;
        case EGrooveOp::kRoll: done = CGrooveEdits::Roll(model, all, {2, 6, 0}); break;
        case EGrooveOp::kFlam: done = CGrooveEdits::Flam(model, all, {2, 60}); break;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(model.Undo());
        const auto t2 = Clock::now();
        if (done.result.result != EClipEdit::kDone) {
            state.SkipWithError("the edit changed nothing");
            return;
        }
        edit += std::chrono::duration<double>(t1 - t0).count();
        undo += std::chrono::duration<double>(t2 - t1).count();
    }
    ReportAgainstUndo(state, edit, undo);
}

BENCHMARK_CAPTURE(BM_GrooveEdit, Swing, EGrooveOp::kSwing)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GrooveEdit, Quantize, EGrooveOp::kQuantize)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GrooveEdit, Humanize, EGrooveOp::kHumanize)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GrooveEdit, VelocityRamp, EGrooveOp::kRamp)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GrooveEdit, Nudge, EGrooveOp::kNudge)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GrooveEdit, Roll, EGrooveOp::kRoll)->Arg(500)->Arg(4998)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GrooveEdit, Flam, EGrooveOp::kFlam)->Arg(500)->Arg(4998)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_ClipboardEdit, Cut, EClipOp::kCut)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClipboardEdit, Copy, EClipOp::kCopy)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClipboardEdit, Paste, EClipOp::kPaste)->Arg(500)->Arg(4999)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClipboardEdit, Duplicate, EClipOp::kDuplicate)->Arg(500)->Arg(4998)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_UndoAndRedoOfAnEditOfAFullPattern)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullHistory, OfAFullPattern, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FullHistory, OfTheLargestCopiesSharingNothing, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
