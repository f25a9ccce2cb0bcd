// Lists and combos.
// - A name list of 100 rows, 20 shown in 4 columns, repainted whole on an image with
//   real text writers, and one wheel notch (commit, refill of the rows, repaint).
//   The baseline paints the same cells with QPainter alone (fill, then the text in
//   the same font), so "x_plain" is what the list adds to Qt's own text drawing.
//   "ms" is one repaint (goal: under 2 ms; a wheel notch well inside a 60 Hz frame).
// - A combo's menu tree over 1,024 indices (32 divisions of 32). The baseline
//   appends the same tree of items directly. Goal: under 5 ms.
#include "QtBenchMain.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimPopupMenu.h"
#include "framework/midi/PimMidi.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimControlFactory.h"
#include "framework/views/PimListControl.h"
#include "framework/views/PimPopControl.h"
#include "framework/views/PimViewManager.h"

#include "platform/QtFont.h"
#include "platform/Installed.h"
#include "platform/QtWindowHost.h"
#include "platform/TextPainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

// These sizes repeat numbers in the script and must change with them: rowHeight 16, 20 visible
// rows and a list of 400 x 336. The height is 16 * (20 + 1) = 336, the extra row being the header.
constexpr int kRowHeight = 16;
constexpr int kVisible = 20;
constexpr int kWidth = 400;
constexpr int kHeight = kRowHeight * (kVisible + 1);
// The widths add up to kWidth: 40 + 220 + 60 + 80 = 400. The script names only the first three,
// and the last column is the 80 that remain.
const int kColumnWidths[] = {40, 220, 60, 80};

// Adds one type name, protoListControl, to those the base factory knows and passes every other
// name on, so the combo still comes from the base. The board holds it as a member, so it exists
// before the constructor's body creates the controls.
class CListFactory final : public CPimControlFactory {
public:
    CListFactory() : CPimControlFactory(CRegister{}) {}
    std::unique_ptr<CPimControl> Create(std::string_view typeName) override {
        return typeName == "protoListControl" ? PimNewControl<CPimProtoListControl>()
                                              : CPimControlFactory::Create(typeName);
    }
};

// The rows run from first 0 to last 100, with 0 to 20 visible and row 3 current, and PaintPlain
// repeats these numbers. The range of pick, 0 to 1023, gives the combo the 1,024 indices its
// benchmark insists on.
const char* const kScript = R"(
<structType><type>rows</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>first</name><default>0</default></value>
  <value><type>int1x7</type><name>last</name><default>100</default></value>
  <value><type>int1x7</type><name>current</name><default>3</default></value>
  <value><type>int1x7</type><name>firstVisible</name><default>0</default></value>
  <value><type>int1x7</type><name>lastVisible</name><default>20</default></value>
  <value><type>int2x7</type><name>pick</name><range>0,1023</range><default>0</default></value>
</structType>
<structType><type>top</type><name>$name</name><address>$address</address>
  <struct><type>rows</type><name>r</name><address>00 00</address></struct>
</structType>
<struct><type>top</type><name>ls</name><address>10 00 00 00</address></struct>
<textWriter><name>plain</name><fontFaceName>DejaVu Sans</fontFaceName><fontHeight>12</fontHeight></textWriter>
<textWriter><name>head</name><fontFaceName>DejaVu Sans</fontFaceName><fontHeight>12</fontHeight><backgroundColor>50000,50000,50000</backgroundColor></textWriter>
<textWriter><name>cur</name><fontFaceName>DejaVu Sans</fontFaceName><fontHeight>12</fontHeight><backgroundColor>0,0,40000</backgroundColor></textWriter>
<panelType><type>board</type><name>main</name><size>420,360</size>
  <control><type>protoListControl</type><name>list</name><position>0,0</position><size>400,336</size>
    <textWriterRef>plain</textWriterRef><headerWriterRef>head</headerWriterRef><currentWriterRef>cur</currentWriterRef>
    <selectWriterRef>cur</selectWriterRef><inactiveCurrentWriterRef>cur</inactiveCurrentWriterRef>
    <inactiveSelectWriterRef>cur</inactiveSelectWriterRef>
    <firstRowValueRef>ls.r.first</firstRowValueRef><lastRowValueRef>ls.r.last</lastRowValueRef>
    <currentRowValueRef>ls.r.current</currentRowValueRef><firstVisibleRowValueRef>ls.r.firstVisible</firstVisibleRowValueRef>
    <lastVisibleRowValueRef>ls.r.lastVisible</lastVisibleRowValueRef>
    <rowHeight>16</rowHeight><columnWidths>40,220,60</columnWidths><headerTexts>No,Name,Kind,Tempo</headerTexts></control>
  <control><type>combo</type><name>combo</name><position>0,340</position><size>100,16</size>
    <textWriterRef>plain</textWriterRef><valueRef>ls.r.pick</valueRef></control>
</panelType>
<panel><type>board</type></panel>
)";

// The framework with the panel built and opened in a Qt window, for one benchmark.
class CBoard {
public:
    // The host is declared before the scope that refers to it, so it is constructed first and
    // destroyed last.
    CBoard() : m_hostScope(m_host) {
        CPimFramework& root = PimGetFramework();
        root.GetScriptDefinitions() = {};
        root.SetResourceFactory(std::make_unique<CResourceFactory>());
        auto views = std::make_unique<CPimViewManager>();
        m_views = views.get();
        root.SetViewManager(std::move(views));
        root.SetMidiManager(std::make_unique<CPimMidiManager>());
        std::istringstream input(kScript);
        // If a step fails, both public pointers stay null. Each benchmark tests the one it needs
        // and skips itself, so this constructor reports nothing.
        if (root.ReadScript(input) && root.CreateManagers() && m_views->OpenRootPanel("main")) {
            CPimControl* control = nullptr;
            m_views->FindControl("main.list", control);
            // A control of another class gives null here, which the benchmarks treat like a failed
            // build.
            list = dynamic_cast<CPimListControl*>(control);
            m_views->FindControl("main.combo", control);
            combo = dynamic_cast<CPimPopComboControl*>(control);
        }
    }
    // The managers are destroyed in the body, while the factory, the host scope and the host are
    // still there; the members go only afterwards, in reverse order.
    ~CBoard() {
        CPimFramework& root = PimGetFramework();
        root.DestroyManagers();
        root.SetViewManager(nullptr);
        root.SetMidiManager(nullptr);
    }

    CPimListControl* list = nullptr;
    CPimPopComboControl* combo = nullptr;

private:
    Platform::CQtWindowHost m_host;
    Platform::CInstallScope<Platform::IWindowHost> m_hostScope;
    CListFactory m_factory;
    CPimViewManager* m_views = nullptr;
};

// The same cells painted with QPainter alone.
void PaintPlain(QPainter& painter, const QFont& font, int firstRow) {
    painter.setFont(font);
    int left = 0;
    for (int c = 0; c < 4; ++c) {
        // Header cells are 2 narrower and 1 lower than their column and row, which leaves a gap
        // between them: the second one starts at 40 and is 218 wide, not 220.
        const QRect cell(left, 0, kColumnWidths[c] - 2, kRowHeight - 1);
        painter.fillRect(cell, QColor(195, 195, 195));
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, " Name");
        left += kColumnWidths[c];
    }
    char number[32];
    char name[32];
    for (int r = 0; r < kVisible; ++r) {
        const int row = firstRow + r;
        // snprintf never writes past the 32 bytes and always ends the text. The leading space sets
        // the text in from the cell's left edge.
        std::snprintf(number, sizeof number, " %d", row);
        std::snprintf(name, sizeof name, " Test Item %3d", row);
        const char* texts[] = {number, name, " M", " 100"};
        left = 0;
        for (int c = 0; c < 4; ++c) {
            // The header takes the first 16 pixels, so row r starts at 16 * (r + 1): the last, r =
            // 19, covers 320 to 336 and ends exactly at kHeight.
            const QRect cell(left, kRowHeight * (r + 1), kColumnWidths[c], kRowHeight);
            // Row 3 is the script's current row and gets the dark fill. Once firstRow is above 3,
            // no row has it.
            painter.fillRect(cell, row == 3 ? QColor(0, 0, 156) : QColor(255, 255, 255));
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(texts[c]));
            left += kColumnWidths[c];
        }
    }
}

// Gives the total of all calls in seconds, on a clock that never goes backwards; the callers work
// out the time of one.
template <class Work>
double Seconds(Work work, int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        work(i);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunList(benchmark::State& state, bool wheel) {
    CBoard board;
    if (!board.list) {
        state.SkipWithError("the list does not build");
        return;
    }
    // Done once outside the timing: without the wheel, the timed loop only draws and never
    // refreshes the list.
    board.list->Refresh();
    // Qt's raster painting is fastest in premultiplied formats such as this one. The list and the
    // baseline share the image and its painter, so neither has the better target. The painter is
    // declared after the image because it must end before the image is destroyed.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const std::unique_ptr<Platform::IFont> font = Platform::GetTextPainter().CreateFont("DejaVu Sans", 12);
    // The same face and height as the script's text writers, so that both sides draw the same kind
    // of text. The baseline gets its own QFont copy, made before the timing starts.
    const QFont qfont = *Platform::ToQFont(font.get());
    const CDrawInfo info(&painter);
    constexpr int count = 200;
    double framework = 0, baseline = 0;
    for (auto _ : state) {
        framework += Seconds(
            [&](int i) {
                if (wheel) {
                    CPimWheelInfo notch;
                    // A point inside the list and below the header, since 100 lies past the first
                    // 16 pixels.
                    notch.point = {10, 100};
                    // The direction turns every 40 notches: steps 0 to 39 send -1000, 40 to 79
                    // send 1000, and so on, so the list goes back and forth and does not run one
                    // way for the whole batch.
                    notch.delta = i % 80 < 40 ? -1000.0 : 1000.0;
                    board.list->OnWheel(notch);
                }
                board.list->Draw(info);
            },
            count);
        // In the wheel case the first row goes through 0 to 39, so that the baseline too draws
        // different numbers at each step; otherwise it repaints the same rows, as the list does.
        baseline += Seconds([&](int i) { PaintPlain(painter, qfont, wheel ? i % 40 : 0); }, count);
    }
    // 3 iterations of 200 make 600 repaints, so a framework total of 0.9 seconds would show as 1.5
    // ms.
    const double repaints = static_cast<double>(state.iterations()) * count;
    state.counters["ms"] = framework / repaints * 1000.0;
    state.counters["x_plain"] = framework / baseline;
}

void BM_NameListRepaint(benchmark::State& state) { RunList(state, false); }
void BM_NameListWheelNotch(benchmark::State& state) { RunList(state, true); }

// The tree a combo of 1,024 numbers shows, built by hand.
void BuildPlainTree(CPimPopupMenuItem& root) {
    char label[32];
    for (int division = 0; division < 32; ++division) {
        std::snprintf(label, sizeof label, "%4d...", division * 32);
        // The reference points into the root's items, so it is used only until the next division
        // is appended. Division 1 is labelled "  32..." and holds 32 to 63; division 31 ends with
        // 1023.
        CPimPopupMenuItems& leaves = root.GetChildren().Append(label).GetChildren();
        for (int i = 0; i < 32; ++i) {
            std::snprintf(label, sizeof label, "%d", division * 32 + i);
            leaves.Append(label);
        }
    }
}

void BM_ComboMenuTree1024(benchmark::State& state) {
    CBoard board;
    // The count is checked as well as the pointer: with another range in the script the combo
    // would build a tree of another size, and the comparison with the fixed 32 x 32 one would mean
    // nothing.
    if (!board.combo || board.combo->GetValueCount() != 1024) {
        state.SkipWithError("the combo does not build");
        return;
    }
    constexpr int count = 200;
    double framework = 0, baseline = 0;
    for (auto _ : state) {
        framework += Seconds(
            [&](int) {
                // Each step starts from an empty root and destroys it at the end, so freeing the
                // tree is timed on both sides. DoNotOptimize keeps the compiler from dropping a
                // result nobody reads.
                CPimPopupMenuItem root;
                std::vector<std::int32_t> leafIndexes;
                board.combo->BuildMenu(root, leafIndexes);
                benchmark::DoNotOptimize(root);
            },
            count);
        baseline += Seconds(
            [&](int) {
                CPimPopupMenuItem root;
                BuildPlainTree(root);
                benchmark::DoNotOptimize(root);
            },
            count);
    }
    const double builds = static_cast<double>(state.iterations()) * count;
    state.counters["ms"] = framework / builds * 1000.0;
    state.counters["x_plain"] = framework / baseline;
}

// Three iterations are enough because each one runs 200 steps of both sides. The library's time
// column is for those 400 together, so read the counters for the cost of one step.
BENCHMARK(BM_NameListRepaint)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameListWheelNotch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComboMenuTree1024)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
