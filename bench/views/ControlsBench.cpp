// Costs of two drawing controls while the user works them.
// - An LFO refresh and draw (227 x 43: 225 columns, both polylines), as a rate knob
//   dragged at 60 Hz asks for (goal: under 0.5 ms). Baseline: the same drawing from a
//   curve computed once (fill, axis, markers, both polylines), so "x_draw" is what
//   the refresh adds to the drawing it cannot avoid.
// - A keyboard drag step (two commits of the key states, the redraw of the two keys;
//   goal: under 1 ms). Baseline: the same two data writes and commits made directly,
//   and the same two key images copied, so "x_direct" is what the control adds.
// "us" is one step's time.
#include "framework/core/PimFramework.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/midi/PimMidi.h"
#include "framework/script/PimTextOut.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimKeyboardControl.h"
#include "framework/views/PimLfoControl.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"
#include "framework/views/tests/PictureFiles.h"

#include "platform/fakes/FakeWindowHost.h"
#include "platform/fakes/FakeWindowSystem.h"
#include "platform/fakes/PaintSurface.h"
#include "platform/fakes/TempFolder.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

// The names here are a contract with the code below: the constructor finds "main.lfo" and
// "main.keys", and the benchmarks look up "c.p.wave", "keys.ch[0].note" and the bitmap "keys". The
// key rectangles cut up a 36 x 24 picture; each pressed one is its unpressed partner moved 12
// down, so the C key's 0,0,4,8 becomes 0,12,4,20. Change the picture and these rectangles
// together.
const char* const kValues = R"(
<structType><type>params</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>wave</name><range>0,10</range><default>0</default></value>
  <value><type>int1x7</type><name>rate</name><default>64</default></value>
  <value><type>int1x7</type><name>offset</name><range>0,4</range><default>2</default></value>
  <value><type>int1x7</type><name>delay</name><default>40</default></value>
  <value><type>int1x7</type><name>fadeMode</name><range>0,3</range><default>0</default></value>
  <value><type>int1x7</type><name>fadeTime</name><default>60</default></value>
  <value><type>int1x7</type><name>octave</name><default>64</default></value>
  <value><type>int1x7</type><name>velocity</name><default>100</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>params</type><name>p</name><address>00 00</address></struct>
</structType>
<struct><type>root</type><name>c</name><address>10 00 00 00</address></struct>
<midiStruct><name>keys</name></midiStruct>
<bitmap><name>keys</name></bitmap>
<panelType><type>board</type><name>main</name><size>400,100</size>
  <control><type>lfo</type><name>lfo</name><position>0,0</position><size>227,43</size>
    <waveFormValueRef>c.p.wave</waveFormValueRef><rateValueRef>c.p.rate</rateValueRef>
    <offsetValueRef>c.p.offset</offsetValueRef><delayTimeValueRef>c.p.delay</delayTimeValueRef>
    <fadeModeValueRef>c.p.fadeMode</fadeModeValueRef><fadeTimeValueRef>c.p.fadeTime</fadeTimeValueRef></control>
  <control><type>keyboard</type><name>keys</name><position>0,50</position><bitmapRef>keys</bitmapRef>
    <valueRef>keys.ch[0].note</valueRef><octaveValueRef>c.p.octave</octaveValueRef>
    <onVelocityValueRef>c.p.velocity</onVelocityValueRef><physicalKeyRange>21,108</physicalKeyRange>
    <cKeyUpsideRectangle>0,0,4,8</cKeyUpsideRectangle><dKeyUpsideRectangle>4,0,6,8</dKeyUpsideRectangle>
    <eKeyUpsideRectangle>6,0,10,8</eKeyUpsideRectangle><fKeyUpsideRectangle>10,0,14,8</fKeyUpsideRectangle>
    <gKeyUpsideRectangle>14,0,16,8</gKeyUpsideRectangle><aKeyUpsideRectangle>16,0,18,8</aKeyUpsideRectangle>
    <bKeyUpsideRectangle>18,0,22,8</bKeyUpsideRectangle><ebonyKeyRectangle>22,0,26,8</ebonyKeyRectangle>
    <lowestKeyUpsideRectangle>26,0,30,8</lowestKeyUpsideRectangle>
    <highestKeyUpsideRectangle>30,0,36,8</highestKeyUpsideRectangle>
    <ivoryKeyDownsideRectangle>0,8,6,12</ivoryKeyDownsideRectangle>
    <lowestKeyDownsideRectangle>6,8,12,12</lowestKeyDownsideRectangle>
    <highestKeyDownsideRectangle>12,8,18,12</highestKeyDownsideRectangle>
    <cKeyUpsideRectanglePressed>0,12,4,20</cKeyUpsideRectanglePressed>
    <dKeyUpsideRectanglePressed>4,12,6,20</dKeyUpsideRectanglePressed>
    <eKeyUpsideRectanglePressed>6,12,10,20</eKeyUpsideRectanglePressed>
    <fKeyUpsideRectanglePressed>10,12,14,20</fKeyUpsideRectanglePressed>
    <gKeyUpsideRectanglePressed>14,12,16,20</gKeyUpsideRectanglePressed>
    <aKeyUpsideRectanglePressed>16,12,18,20</aKeyUpsideRectanglePressed>
    <bKeyUpsideRectanglePressed>18,12,22,20</bKeyUpsideRectanglePressed>
    <ebonyKeyRectanglePressed>22,12,26,20</ebonyKeyRectanglePressed>
    <lowestKeyUpsideRectanglePressed>26,12,30,20</lowestKeyUpsideRectanglePressed>
    <highestKeyUpsideRectanglePressed>30,12,36,20</highestKeyUpsideRectanglePressed>
    <ivoryKeyDownsideRectanglePressed>0,20,6,24</ivoryKeyDownsideRectanglePressed>
    <lowestKeyDownsideRectanglePressed>6,20,12,24</lowestKeyDownsideRectanglePressed>
    <highestKeyDownsideRectanglePressed>12,20,18,24</highestKeyDownsideRectanglePressed></control>
</panelType>
<panel><type>board</type></panel>
)";

// The framework built from the script with the real view manager, the panel open.
class CBoard {
public:
    CBoard() {
        // The picture must be in the folder before the script is read and the managers are
        // created. Its upper 12 rows are the unpressed keys and its lower 12 the pressed ones; the
        // two small rectangles cover the areas the script names for the ebony key.
        m_folder.Write("keys.bmp", BitmapFile(36, 24, {{0, 0, 36, 12, 0xE0E0D0}, {0, 12, 36, 24, 0x808070},
                                                       {22, 0, 26, 8, 0x202020}, {22, 12, 26, 20, 0x404040}}));
        CPimFramework& root = PimGetFramework();
        // Installed before the script is read, so that Errors() can give the build's messages to a
        // benchmark that has to skip.
        m_errors = new CPimTextOutStringStream;
        root.SetErrorTextOut(m_errors);
        root.SetScriptFolder(m_folder.Path());
        // The framework is reached through a global accessor and is used by one board after
        // another, so the definitions start empty for this script.
        root.GetScriptDefinitions() = {};
        auto views = std::make_unique<CPimViewManager>();
        // The plain pointer is taken before the move, because the unique_ptr is null afterwards.
        // It is good until the destructor sets the view manager to null.
        m_views = views.get();
        root.SetViewManager(std::move(views));
        root.SetMidiManager(std::make_unique<CPimMidiManager>());
        root.SetResourceFactory(std::make_unique<CResourceFactory>());
        std::istringstream input(kValues);
        CPimControl* lfo = nullptr;
        CPimControl* keyboard = nullptr;
        // The chain stops at the first step that fails, and each step needs the one before it:
        // definitions, then managers, then the open panel, then its controls. After a failure the
        // control pointers that were not reached are still null.
        m_ok = root.ReadScript(input) && root.CreateManagers() && m_views->OpenRootPanel("main") &&
               m_views->FindControl("main.lfo", lfo) && m_views->FindControl("main.keys", keyboard);
        // The cast gives null for a null pointer as well as for a control of another class, so the
        // check that follows covers both cases.
        m_lfo = dynamic_cast<CPimLfoControl*>(lfo);
        m_keyboard = dynamic_cast<CPimKeyboardControl*>(keyboard);
        m_ok = m_ok && m_lfo && m_keyboard;
    }
    // The body runs before any member is destroyed, so the managers go while the fake windows and
    // the temporary folder still exist.
    ~CBoard() {
        CPimFramework& root = PimGetFramework();
        root.DestroyManagers();
        root.SetViewManager(nullptr);
        root.SetMidiManager(nullptr);
        root.SetScriptFolder("");
    }
    // Callers must test this first: Lfo(), Keyboard() and Client() dereference their pointers
    // without a check.
    bool IsOk() const { return m_ok; }
    std::string Errors() const { return m_errors->GetText(); }
    CPimLfoControl& Lfo() { return *m_lfo; }
    CPimKeyboardControl& Keyboard() { return *m_keyboard; }
    // Gives null for a name the buffer manager does not find. The benchmarks use the result
    // unchecked, so a value renamed in the script must be renamed there too.
    CPimValue* Find(const char* name) {
        CPimValue* value = nullptr;
        return PimGetFramework().GetBufferManager().FindValue(name, value) ? value : nullptr;
    }
    // The panel is looked up and cast on every call. The keyboard benchmark calls this inside its
    // timed step, so that cost counts towards the control and not the baseline.
    Platform::IFrameClient& Client() { return dynamic_cast<CRootPanel*>(m_views->FindRootPanel("main"))->GetFrameClient(); }

private:
    // Frames that only record: the panel draws where it is told.
    Platform::CFakeWindowSystem m_windows;
    // Each scope is declared after the fake it refers to. Members are destroyed in reverse order,
    // so the scope ends first and never refers to a fake that is gone.
    Platform::CWindowSystemScope m_windowsScope{m_windows};
    Platform::CFakeWindowHost m_host{&m_windows};
    Platform::CWindowHostScope m_hostScope{m_host};
    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "controls-bench"};
    CPimTextOutStringStream* m_errors = nullptr;
    CPimViewManager* m_views = nullptr;
    CPimLfoControl* m_lfo = nullptr;
    CPimKeyboardControl* m_keyboard = nullptr;
    bool m_ok = false;
};

// Returns the total for all the steps, not the time of one; callers divide by the number of steps.
// The index is passed on so that a step can alternate between two states.
template <class Step>
double Seconds(Step step, int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        step(i);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LfoRefreshAndDraw(benchmark::State& state) {
    CBoard board;
    if (!board.IsOk()) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed before the board's null pointers are used.
        state.SkipWithError(("the board does not build: " + board.Errors()).c_str());
        return;
    }
    CPimValue* wave = board.Find("c.p.wave");
    // The argument is the wave form, 0 or 5 from the registration. It is committed before the
    // curve is taken below, so that the baseline's polyline belongs to the same wave form.
    PimGetFramework().GetBufferManager().SetValue(*wave, static_cast<std::int32_t>(state.range(0)));
    PimCommitChanges();
    CPimLfoControl& lfo = board.Lfo();
    // A little larger than the 227 x 43 control at 0,0, so the whole control fits on the surface.
    Platform::CPaintSurface surface(230, 45);
    const CDrawInfo info(surface.GetPainter());
    const CPimRect rect = lfo.GetRect();
    const CPimPoints curve = lfo.GetCurve();
    const std::unique_ptr<CPimGraphDrawer> drawer = PimCreateGraphDrawer();
    const CPimColor background{0x2B00, 0x1300, 0x5800};
    const CPimColor axis{0xDE00, 0, 0xFF00};
    const CPimColor line{0, 0xFF00, 0xDE00};
    const int count = 500;
    double control = 0;
    double baseline = 0;
    for (auto _ : state) {
        // Control and baseline take turns within each iteration, so both meet similar machine
        // conditions. The library's own time column therefore covers the two together; only the
        // counters tell them apart.
        control += Seconds(
            [&](int) {
                lfo.Refresh();
                lfo.Draw(info);
            },
            count);
        baseline += Seconds(
            [&](int) {
                drawer->FillRect(info, rect, background);
                // 21 is the middle row of a control 43 high that starts at 0.
                drawer->MoveTo(info, {rect.left, 21});
                drawer->LineTo(info, {rect.right, 21}, 1, axis);
                // The marker positions are constants: the baseline pays for the two lines but not
                // for working out where they go.
                for (const std::int32_t x : {40, 120}) {
                    drawer->MoveTo(info, {x, rect.top});
                    drawer->LineTo(info, {x, rect.bottom}, 1, axis);
                }
                // The wide, blended line goes first and the thin one over it; the other way round
                // the wide line would cover the thin one.
                drawer->DrawPolyline(info, curve, 3, background.Interpolate(line, 0.3));
                drawer->DrawPolyline(info, curve, 1, line);
            },
            count);
    }
    // With 5 iterations of 500 steps this is 2,500, so a total of 1 second would give 400 us. The
    // ratio below needs no division by steps, since both sums cover the same number.
    const double steps = static_cast<double>(state.iterations()) * count;
    state.counters["us"] = control / steps * 1e6;
    state.counters["x_draw"] = control / baseline;
}

void BM_KeyboardDragStep(benchmark::State& state) {
    CBoard board;
    if (!board.IsOk()) {
        state.SkipWithError(("the board does not build: " + board.Errors()).c_str());
        return;
    }
    CPimKeyboardControl& keyboard = board.Keyboard();
    CPimBufferManager& buffers = PimGetFramework().GetBufferManager();
    // The value's data is indexed by key number, so the baseline writes entries 60 and 62
    // directly.
    CPimValue* notes = board.Find("keys.ch[0].note");
    CPimStateBitmap* bitmap = PimGetFramework().GetResourceManager().GetBitmaps().Find("keys");
    Platform::CPaintSurface surface(400, 100);
    // Two neighbouring white keys, played in turn.
    const std::int32_t keys[2] = {60, 62};
    CPimPoint points[2];
    std::vector<CPimRect> updates[2];
    for (int n = 0; n < 2; ++n) {
        CPimKeyboardControl::CKeyImage rect = keyboard.GetKeyRect(keys[n]);
        // Key rectangles are moved by the control's own position, 0,50 in the script, because both
        // the mouse points and the update rectangles are given in panel coordinates.
        rect.upside.Offset(keyboard.GetRect().left, keyboard.GetRect().top);
        rect.downside.Offset(keyboard.GetRect().left, keyboard.GetRect().top);
        // Two pixels in and one down from the corner of the lower part, which only a white key
        // has, so no black key can be hit instead.
        points[n] = {rect.downside.left + 2, rect.downside.top + 1};
        updates[n] = {rect.upside, rect.downside};
    }
    // The button goes down on key 60 before any timing, so each timed move is a drag from one held
    // key to the other.
    board.Client().OnFrameMouse(CPimMouseInfo::kLeftDown, {points[0].x, points[0].y}, 0);
    const int count = 500;
    double control = 0;
    double baseline = 0;
    for (auto _ : state) {
        control += Seconds(
            [&](int i) {
                // Step 0 moves to key 62, step 1 back to key 60, and so on. The count must stay
                // even: step 499 then ends on key 60, and the next batch again starts with a real
                // change. With an odd count its first move would stay on the same key.
                const CPimPoint to = points[(i + 1) % 2];
                board.Client().OnFrameMouse(CPimMouseInfo::kMove, {to.x, to.y}, 0);
                // Both keys are redrawn, the one left and the one entered, each with its own list
                // of two update rectangles. The loop goes over pointers, which avoids copying the
                // vectors inside the timed step.
                for (const std::vector<CPimRect>* update : {&updates[0], &updates[1]}) {
                    keyboard.Draw(CDrawInfo(surface.GetPainter(), update));
                }
            },
            count);
        baseline += Seconds(
            [&](int i) {
                CPimNumbers states = notes->GetData();
                // Two separate commits, first the key left and then the key entered, to match the
                // two the control makes. Step 0 writes -100 for key 60, then 100 for key 62; after
                // step 499 key 60 holds 100 again, as at the start of the batch.
                states[static_cast<std::size_t>(keys[i % 2])] = -100;
                buffers.SetData(*notes, states);
                PimCommitChanges();
                states[static_cast<std::size_t>(keys[(i + 1) % 2])] = 100;
                buffers.SetData(*notes, states);
                PimCommitChanges();
                const CDrawInfo info(surface.GetPainter());
                for (const std::vector<CPimRect>* update : {&updates[0], &updates[1]}) {
                    for (const CPimRect& part : *update) {
                        // Four copies in all, an upper and a lower part for each key, in the sizes
                        // of the real parts. Only the amount of copying matters here, not which
                        // part of the picture is shown.
                        bitmap->DrawUnmasked(info, {part.left, part.top}, {part.Width(), part.Height()}, {0, 0});
                    }
                }
            },
            count);
    }
    // Ends the drag while the board still exists, at the point where an even count leaves the
    // pointer.
    board.Client().OnFrameMouse(CPimMouseInfo::kLeftUp, {points[0].x, points[0].y}, 0);
    const double steps = static_cast<double>(state.iterations()) * count;
    state.counters["us"] = control / steps * 1e6;
    state.counters["x_direct"] = control / baseline;
}

// Wave forms 0 (sine) and 5 (random, the most work per column).
BENCHMARK(BM_LfoRefreshAndDraw)->Arg(0)->Arg(5)->Iterations(5)->Unit(benchmark::kMillisecond);
// The iteration count is fixed because each iteration already runs 500 steps of the control and
// 500 of the baseline.
BENCHMARK(BM_KeyboardDragStep)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so the variable has
    // to be set before that. A value the user has set is kept; otherwise no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Must exist before the benchmarks paint and stay alive until they end. Qt takes its own
    // options out of argc and argv first, and the benchmark library then reads what is left.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
