// Whole edits in the pattern matrix editor (its velocity lane hidden, as the program starts): an insert (Enter on an empty cell),
// a velocity change (the bound value typed) and a delete (Delete on the note),
// each with the rebuild of the editor's items and a redraw of its 600 x 240
// panel, in a pattern of 4,999 notes and in one of 100 notes, in the same run.
// "small_ms" and "large_ms" are one edit's time; "x_small" is their ratio
// (goal: at most 3, and under 16 ms for the large pattern).
//
// BM_ZoomedRepaint: a repaint of the panel (grid, ruler and velocity lane) showing
// a pattern of 999 measures and 4,999 notes zoomed out to the whole pattern,
// against a repaint showing one measure of five notes zoomed in as far as it goes,
// the two taking turns. "x_zoomed_in" is their ratio (goal: at most 2: the repaint
// draws what shows, not what the pattern holds). Both are timed by the thread's processor time.
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/tests/ValueScript.h"
#include "Editor/shell/controls/ControlFactory.h"
#include "Editor/shell/controls/PatternMatrixEdit.h"
#include "Editor/shell/controls/ViewOptions.h"
#include "bench/views/QtBenchMain.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimTextWriter.h"
#include "framework/midi/PimMidi.h"
#include "framework/script/PimTextOut.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"
#include "framework/views/tests/PictureFiles.h"

#include "platform/fakes/FakeWindowHost.h"
#include "platform/fakes/FakeWindowSystem.h"
#include "platform/fakes/PaintSurface.h"
#include "platform/fakes/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Script() {
    return PatternEditorValueScript() + R"(
<bitmap><name>note</name><stateCount>5</stateCount></bitmap>
<bitmap><name>mark</name><stateCount>1</stateCount></bitmap>
<textWriter><name>grid</name><fontHeight>12</fontHeight></textWriter>
<panelType><type>p</type><name>main</name><size>600,240</size>
  <control><type>patternMatrixEdit</type><name>pe</name><position>0,0</position><size>600,240</size>
    <textWriterRef>grid</textWriterRef>
    <noteItemPictureRef>note</noteItemPictureRef><maskCurrentPictureRef>mark</maskCurrentPictureRef>
    <tickResolutionValueRef>wq.patternEdit.tickResolution</tickResolutionValueRef>
    <cellWidthValueRef>wq.patternEdit.cellWidth</cellWidthValueRef>
    <cellHeightValueRef>wq.patternEdit.cellHeight</cellHeightValueRef>
    <embankmentLeft>100</embankmentLeft><embankmentTop>20</embankmentTop>
    <velocityLaneRows>4</velocityLaneRows>
  </control>
</panelType>
<panel><type>p</type></panel>
)";
}

// The editor built from the script with the real view manager, its panel open.
class CBoard {
public:
    CBoard() {
        CAudioAccess::GetInstance().Install(nullptr, nullptr, nullptr, nullptr, nullptr);
        m_folder.Write("note.bmp", BitmapFile(16, 5 * 14, {{0, 0, 16, 70, 0x3060C0}}));
        m_folder.Write("mark.bmp", BitmapFile(19, 8, {{0, 0, 19, 8, 0x2040FF}}));
        CPimFramework& root = PimGetFramework();
        m_errors = new CPimTextOutStringStream;
        root.SetErrorTextOut(m_errors);
        root.SetScriptFolder(m_folder.Path());
        root.GetScriptDefinitions() = {};
        auto views = std::make_unique<CPimViewManager>();
        m_views = views.get();
        root.SetViewManager(std::move(views));
        root.SetMidiManager(std::make_unique<CPimMidiManager>());
        root.SetResourceFactory(std::make_unique<CResourceFactory>());
        std::istringstream input(Script());
        CPimControl* control = nullptr;
        m_ok = root.ReadScript(input) && root.CreateManagers();
        CBufferAccessor::GetInstance().AttachToFramework();
        m_ok = m_ok && m_views->OpenRootPanel("main") && m_views->FindControl("main.pe", control);
        m_edit = dynamic_cast<CPatternMatrixEdit*>(control);
        m_ok = m_ok && m_edit;
    }
    ~CBoard() {
        CModel::GetInstance().GetWorkingPattern() = CPattern();
        CPimFramework& root = PimGetFramework();
        root.DestroyManagers();
        root.SetViewManager(nullptr);
        root.SetMidiManager(nullptr);
        root.SetScriptFolder("");
        CAudioAccess::GetInstance().Reset();
    }
    bool IsOk() const { return m_ok; }
    std::string Errors() const { return m_errors->GetText(); }
    CPatternMatrixEdit& Edit() { return *m_edit; }
    CPimValue* Find(const char* name) {
        CPimValue* value = nullptr;
        return PimGetFramework().GetBufferManager().FindValue(name, value) ? value : nullptr;
    }
    Platform::IFrameClient& Client() {
        return dynamic_cast<CRootPanel*>(m_views->FindRootPanel("main"))->GetFrameClient();
    }

private:
    Platform::CFakeWindowSystem m_windows;
    Platform::CWindowSystemScope m_windowsScope{m_windows};
    Platform::CFakeWindowHost m_host{&m_windows};
    Platform::CWindowHostScope m_hostScope{m_host};
    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "pattern-edit-bench"};
    CControlFactory m_factory;
    CPimTextOutStringStream* m_errors = nullptr;
    CPimViewManager* m_views = nullptr;
    CPatternMatrixEdit* m_edit = nullptr;
    bool m_ok = false;
};

// `count` notes over 64 measures of 4/4, each in a cell of its own, tick 0 of
// the top row left free for the edits.
void ChoosePattern(std::int32_t count) {
    CPattern& pattern = CModel::GetInstance().GetWorkingPattern();
    pattern = CPattern();
    pattern.SetName("BENCH");
    pattern.length = 64;
    for (std::int32_t i = 1; i <= count; ++i) {
        CPattern::CNote note;
        note.tick = static_cast<std::uint32_t>(i / 12 * 24);
        note.note = PatternGrid::kRows[i % 12].note;
        note.length = 10;
        note.velocity = static_cast<std::uint8_t>(20 + i % 100);
        pattern.notes.push_back(note);
    }
    CModel::GetInstance().UpdatePatternValues(0, 0, true);
}

struct CTimes {
    double insert = 0;
    double velocity = 0;
    double remove = 0;
};

// One insert, one velocity change and one delete at tick 0 of the top row,
// each followed by a repaint of the panel.
void Edits(CBoard& board, Platform::CPaintSurface& surface, CPimValue* velocity, int rounds, CTimes& times) {
    CPatternMatrixEdit& edit = board.Edit();
    const auto paint = [&] { board.Client().OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}}); };
    const auto timed = [&](double& total, auto&& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        paint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    CPimKeyInfo enter;
    enter.code = kPimKeyEnter;
    CPimKeyInfo remove;
    remove.code = kPimKeyDelete;
    for (int i = 0; i < rounds; ++i) {
        timed(times.insert, [&] { edit.OnKey(enter); });
        timed(times.velocity, [&] {
            PimGetFramework().GetBufferManager().SetValue(*velocity, 60 + i % 40);
            PimCommitChanges();
        });
        timed(times.remove, [&] { edit.OnKey(remove); });
    }
}

void BM_PatternEdits(benchmark::State& state) {
    CBoard board;
    if (!board.IsOk()) {
        state.SkipWithError(("the board does not build: " + board.Errors()).c_str());
        return;
    }
    CPimValue* velocity = board.Find("wq.patternEdit.velocity");
    Platform::CPaintSurface surface(600, 240);
    const int rounds = 20;
    CTimes small;
    CTimes large;
    for (auto _ : state) {
        for (const std::int32_t count : {100, 4999}) {
            ChoosePattern(count - 1);  // one more comes and goes with each round
            board.Edit().Cache().SetCurrentCellAt({5, 3});
            Edits(board, surface, velocity, rounds, count == 100 ? small : large);
        }
        if (CModel::GetInstance().GetWorkingPattern().notes.size() != 4998u) {
            state.SkipWithError("an edit did not happen");
            return;
        }
    }
    const double edits = static_cast<double>(state.iterations()) * rounds;
    const auto report = [&](const char* name, double smallTotal, double largeTotal) {
        state.counters[std::string(name) + "_small_ms"] = smallTotal / edits * 1e3;
        state.counters[std::string(name) + "_large_ms"] = largeTotal / edits * 1e3;
        state.counters[std::string(name) + "_x_small"] = largeTotal / smallTotal;
    };
    report("insert", small.insert, large.insert);
    report("velocity", small.velocity, large.velocity);
    report("delete", small.remove, large.remove);
}

BENCHMARK(BM_PatternEdits)->Unit(benchmark::kMillisecond)->Iterations(5);

// `count` notes spread evenly over `measures` measures of 4/4, the rows in turn.
void ChooseSpread(std::int32_t measures, std::int32_t count) {
    CPattern& pattern = CModel::GetInstance().GetWorkingPattern();
    pattern = CPattern();
    pattern.SetName("ZOOM");
    pattern.length = measures;
    const std::int64_t ticks = std::int64_t{measures} * 384;
    for (std::int32_t i = 0; i < count; ++i) {
        CPattern::CNote note;
        note.tick = static_cast<std::uint32_t>(ticks * i / count);
        note.note = PatternGrid::kRows[i % 12].note;
        note.length = 10;
        note.velocity = static_cast<std::uint8_t>(20 + i % 100);
        pattern.notes.push_back(note);
    }
    CModel::GetInstance().UpdatePatternValues(0, 0, true);
}

void BM_ZoomedRepaint(benchmark::State& state) {
    CBoard board;
    if (!board.IsOk()) {
        state.SkipWithError(("the board does not build: " + board.Errors()).c_str());
        return;
    }
    Platform::CPaintSurface surface(600, 240);
    CPatternMatrixEdit& edit = board.Edit();
    ViewOptions::SetVelocityLaneShown(true);
    const int paints = 50;
    double zoomedOut = 0;
    double zoomedIn = 0;
    // The thread's processor time: a shared machine's load does not lengthen one side more than the other.
    const auto threadSeconds = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    };
    const auto timed = [&](double& total) {
        const double start = threadSeconds();
        for (int i = 0; i < paints; ++i) {
            board.Client().OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
        }
        total += threadSeconds() - start;
    };
    for (auto _ : state) {
        ChooseSpread(999, 4999);
        edit.ZoomAtCell(CPatternMatrixEdit::EZoom::kFit);
        if (edit.Cache().grid.Width() > edit.Cache().VisibleWidth()) {
            state.SkipWithError("the whole pattern is not in view");
            return;
        }
        timed(zoomedOut);
        ChooseSpread(1, 5);
        while (edit.ZoomAtCell(CPatternMatrixEdit::EZoom::kIn)) {
        }
        timed(zoomedIn);
        while (edit.ZoomAtCell(CPatternMatrixEdit::EZoom::kOut)) {
        }
    }
    const double count = static_cast<double>(state.iterations()) * paints;
    state.counters["zoomed_out_ms"] = zoomedOut / count * 1e3;
    state.counters["zoomed_in_ms"] = zoomedIn / count * 1e3;
    state.counters["x_zoomed_in"] = zoomedOut / zoomedIn;
}

BENCHMARK(BM_ZoomedRepaint)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
