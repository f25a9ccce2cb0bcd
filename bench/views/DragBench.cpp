// One step of a knob or slider drag, as the window delivers it at 60 Hz: a pointer
// move reaches the control through the root panel, the control sets its value and
// commits, the real view manager updates a panel of 300 such controls (each bound to
// its own value) and the dragged control invalidates itself alone.
//
// The baseline, timed in the same run over the same panel, is the commit of the same
// value change written straight through the buffer manager (no input routing, no
// control arithmetic): "x_commit" is how many times a drag step costs that. "ms" is
// one drag step (goal: under 0.5 ms); "invalidated" the rectangles one step
// invalidates (1: only the dragged control).
#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidi.h"
#include "framework/script/PimTextOut.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"

#include "platform/fakes/BitmapFile.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeWindowHost.h"
#include "platform/fakes/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 15;  // 300 controls of 32 x 32 on a 640 x 480 panel

// 300 values of 11 indices and a panel of 300 controls of the type, each over its value.
std::string Script(const std::string& type, const std::string& attributes) {
    std::string script = "<bitmap><name>knob</name><stateCount>5</stateCount><direction>1</direction></bitmap>"
                         "<bitmap><name>thumb</name><stateCount>1</stateCount></bitmap>"
                         "<structType><type>leaf</type><name>$name</name><address>$address</address>";
    for (int v = 0; v < kColumns * kRows; ++v) {
        script += "<value><type>int1x7</type><name>v" + std::to_string(v) + "</name><range>0,10</range><default>0</default></value>";
    }
    script += "</structType><structType><type>top</type><name>$name</name><address>$address</address>"
              "<struct><type>leaf</type><name>v</name><address>00 00</address></struct></structType>"
              "<struct><type>top</type><name>d</name><address>10 00 00 00</address></struct>"
              "<panelType><type>board</type><name>main</name><size>640,480</size>";
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int n = row * kColumns + column;
            script += "<control><type>" + type + "</type><name>c" + std::to_string(n) + "</name><position>" +
                      std::to_string(column * 32) + "," + std::to_string(row * 32) +
                      "</position><size>32,32</size>" + attributes + "<valueRef>d.v.v" + std::to_string(n) +
                      "</valueRef></control>";
        }
    }
    return script + "</panelType><panel><type>board</type></panel>";
}

class CDragBench {
public:
    CDragBench(const std::string& type, const std::string& attributes) {
        m_folder.Write("knob.bmp", Platform::BitmapFile(5 * 32, 32, [](int x, int) { return 0x102030u * (x / 32); }));
        m_folder.Write("thumb.bmp", Platform::BitmapFile(8, 8, [](int, int) { return 0x804020u; }));
        CPimFramework& root = PimGetFramework();
        root.SetScriptFolder(m_folder.Path());
        root.GetScriptDefinitions() = {};
        m_errors = new CPimTextOutStringStream;
        root.SetErrorTextOut(m_errors);
        auto views = std::make_unique<CPimViewManager>();
        m_views = views.get();
        root.SetViewManager(std::move(views));
        root.SetMidiManager(std::make_unique<CPimMidiManager>());
        std::istringstream input(Script(type, attributes));
        ok = root.ReadScript(input) && root.CreateManagers() && m_views->OpenRootPanel("main");
        ok = ok && root.GetBufferManager().FindValue("d.v.v0", value);
        if (!ok) {
            std::fprintf(stderr, "%s", m_errors->GetText().c_str());
        }
        client = ok ? &dynamic_cast<CRootPanel*>(m_views->FindRootPanel("main"))->GetFrameClient() : nullptr;
    }
    ~CDragBench() {
        PimGetFramework().DestroyManagers();
        PimGetFramework().SetViewManager(nullptr);
        PimGetFramework().SetMidiManager(nullptr);
        PimGetFramework().SetScriptFolder("");
    }
    CDragBench(const CDragBench&) = delete;
    CDragBench& operator=(const CDragBench&) = delete;

    std::size_t Invalidated() { return m_host.FindLive("main")->invalidated.size(); }

    bool ok = false;
    CPimValue* value = nullptr;
    Platform::IFrameClient* client = nullptr;

private:
    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "dragbench"};
    Platform::CFakeClock m_clock{1000};
    Platform::CClockScope m_clockScope{m_clock};
    Platform::CFakeWindowHost m_host;
    Platform::CWindowHostScope m_hostScope{m_host};
    CPimViewManager* m_views = nullptr;
    CPimTextOutStringStream* m_errors = nullptr;
};

// Drags control c0 between two points whose values differ, `a` and `b`.
void RunDrag(benchmark::State& state, const std::string& type, const std::string& attributes, Platform::Point a,
             Platform::Point b) {
    using Clock = std::chrono::steady_clock;
    CDragBench bench(type, attributes);
    if (!bench.ok) {
        state.SkipWithError("build");
        return;
    }
    CPimBufferManager& buffers = PimGetFramework().GetBufferManager();
    bench.client->OnFrameMouse(0, a, 0);
    bench.client->OnFrameMouse(3, b, 0);
    const std::int32_t atA = [&] {
        bench.client->OnFrameMouse(3, a, 0);
        return bench.value->GetIndex();
    }();
    const std::int32_t atB = [&] {
        bench.client->OnFrameMouse(3, b, 0);
        return bench.value->GetIndex();
    }();
    if (atA == atB) {
        state.SkipWithError("the two points give one value");
        return;
    }
    double dragSeconds = 0.0;
    double commitSeconds = 0.0;
    std::size_t invalidated = 0;
    bool toA = true;
    for (auto _ : state) {
        const std::size_t before = bench.Invalidated();
        const auto t0 = Clock::now();
        bench.client->OnFrameMouse(3, toA ? a : b, 0);
        const auto t1 = Clock::now();
        invalidated += bench.Invalidated() - before;
        // The baseline: the same change committed straight, then back, so that the
        // drag's next step changes the value again.
        const auto t2 = Clock::now();
        buffers.SetValueIndex(*bench.value, toA ? atB : atA);
        PimCommitChanges();
        const auto t3 = Clock::now();
        buffers.SetValueIndex(*bench.value, toA ? atA : atB);
        PimCommitChanges();
        toA = !toA;
        const double drag = std::chrono::duration<double>(t1 - t0).count();
        dragSeconds += drag;
        commitSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(drag);
    }
    bench.client->OnFrameMouse(1, a, 0);
    state.counters["x_commit"] = commitSeconds > 0.0 ? dragSeconds / commitSeconds : 0.0;
    state.counters["ms"] = 1000.0 * dragSeconds / static_cast<double>(state.iterations());
    state.counters["invalidated"] = static_cast<double>(invalidated) / static_cast<double>(state.iterations());
}

// Above the centre (180 degrees) and right of it (270): indices 5 and 8.
void BM_KnobDragStep(benchmark::State& state) {
    RunDrag(state, "knob", "<bitmapRef>knob</bitmapRef>", {16, 2}, {30, 16});
}

// A horizontal slider 32 wide with an 8-pixel knob: near either end.
void BM_SliderDragStep(benchmark::State& state) {
    RunDrag(state, "slider", "<bitmapRef>thumb</bitmapRef><direction>1</direction>", {4, 16}, {28, 16});
}

BENCHMARK(BM_KnobDragStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SliderDragStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
