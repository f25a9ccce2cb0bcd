// Paint cost of a panel window: the Qt window host repaints a 640 x 480 panel of 300
// controls of 32 x 32, either one control (a value changed) or the whole panel (the
// window was uncovered). The baseline is a plain widget of the same size whose paint
// fills the same rectangles itself, so the ratio "x_plain" is what the framework adds
// to Qt's own repaint: the update rectangles, the panel walk and the visibility tests.
// "ms" is one repaint's time (goals: one control under 1 ms, the panel under 16 ms).
#include "QtBenchMain.h"

#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidi.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimControlFactory.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"

#include "platform/QtWindowHost.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 15;  // 300 controls on a 640 x 480 panel

class CBoxControl final : public CPimControl {
public:
    const std::string& GetTypeName() const override {
        static const std::string name = "box";
        return name;
    }
    void Draw(const CDrawInfo& drawInfo) override {
        const CPimRect& r = GetRect();
        if (IsOpen() && drawInfo.IsVisible(r)) {
            drawInfo.GetPainter()->fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, QColor(40, 90, 160));
        }
    }
};

class CBoxFactory final : public CPimControlFactory {
public:
    CBoxFactory() : CPimControlFactory(CRegister{}) {}
    std::unique_ptr<CPimControl> Create(std::string_view typeName) override {
        return typeName == "box" ? PimNewControl<CBoxControl>() : CPimControlFactory::Create(typeName);
    }
};

std::string Script() {
    std::string script = "<panelType><type>board</type><name>main</name><size>640,480</size>";
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            script += "<control><type>box</type><name>b" + std::to_string(row * kColumns + column) +
                      "</name><position>" + std::to_string(column * 32) + "," + std::to_string(row * 32) +
                      "</position><size>32,32</size></control>";
        }
    }
    return script + "</panelType><panel><type>board</type></panel>";
}

// The baseline: a widget that paints the same boxes without the framework.
class CPlainBoard final : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const QRect box(column * 32, row * 32, 32, 32);
                if (event->region().intersects(box)) {
                    painter.fillRect(box, QColor(40, 90, 160));
                }
            }
        }
    }
};

template <class Repaint>
double Seconds(Repaint repaint, int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        repaint(i);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunPaint(benchmark::State& state, bool whole) {
    Platform::CQtWindowHost host;
    Platform::InstallWindowHost(&host);
    CBoxFactory factory;
    CPimFramework& root = PimGetFramework();
    root.GetScriptDefinitions() = {};
    auto views = std::make_unique<CPimViewManager>();
    CPimViewManager* manager = views.get();
    root.SetViewManager(std::move(views));
    root.SetMidiManager(std::make_unique<CPimMidiManager>());
    std::istringstream input(Script());
    if (!root.ReadScript(input) || !root.CreateManagers() || !manager->OpenRootPanel("main")) {
        state.SkipWithError("the panel does not build");
        Platform::InstallWindowHost(nullptr);
        return;
    }
    auto* panel = dynamic_cast<CRootPanel*>(manager->FindRootPanel("main"));
    QWidget* view = Platform::CQtWindowHost::GetClientWidget(panel->GetWindow());
    CPlainBoard plain;
    plain.setFixedSize(640, 480);
    plain.show();
    QApplication::processEvents();

    const auto rect = [whole](int i) {
        const int box = (i * 7) % (kColumns * kRows);
        return whole ? QRect(0, 0, 640, 480) : QRect((box % kColumns) * 32, (box / kColumns) * 32, 32, 32);
    };
    const int count = whole ? 50 : 2000;
    double framework = 0, baseline = 0;
    for (auto _ : state) {
        framework += Seconds([&](int i) { view->repaint(rect(i)); }, count);
        baseline += Seconds([&](int i) { plain.repaint(rect(i)); }, count);
    }
    const double repaints = static_cast<double>(state.iterations()) * count;
    state.counters["ms"] = framework / repaints * 1000.0;
    state.counters["x_plain"] = framework / baseline;
    root.DestroyManagers();
    root.SetViewManager(nullptr);
    root.SetMidiManager(nullptr);
    Platform::InstallWindowHost(nullptr);
}

void BM_RepaintOneControl(benchmark::State& state) { RunPaint(state, false); }
void BM_RepaintWholePanel(benchmark::State& state) { RunPaint(state, true); }

BENCHMARK(BM_RepaintOneControl)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintWholePanel)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
