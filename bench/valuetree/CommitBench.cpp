// A commit after a large edit (a song read sets every bound value) takes the change
// road for each value, then hands the whole list to the views. BM_Commit models the
// views (batches of 8192 changed values, each bound reference checking whether its
// value is in the batch); BM_CommitThroughViews runs the real view manager with an
// open panel of 500 bound controls, and BM_OneValueThroughViews the commit of one
// value, as a drag step makes it. The counter "x_plain" is how many times slower
// than writing the same bytes straight into a plain array the commit is; "ms" is
// one commit's time (goals: under 5 ms for the whole song, under 0.1 ms for one value).
#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidi.h"
#include "framework/core/PimResourceManager.h"
#include "framework/values/PimValueReference.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimControlFactory.h"
#include "framework/views/PimViewManager.h"

#include "platform/fakes/FakeWindowHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kValuesPerCell = 100;
constexpr int kCells = 200; // 20,000 values
constexpr int kBoundReferences = 500;
constexpr std::size_t kBatch = 8192;

// Builds one structType of 100 values, a bank holding the cells under the name c, and one bank
// named b, so a value is reached by a path such as "b.c[2].v80". Both benchmark set-ups look
// values up by such paths, so the names here and there must change together.
std::string Script() {
    std::string script = "<structType><type>cell</type><name>$name</name><address>$address</address>";
    for (int v = 0; v < kValuesPerCell; ++v) {
        script += "<value><type>int1x7</type><name>v" + std::to_string(v) + "</name></value>";
    }
    script += "</structType><structType><type>bank</type><name>$name</name><struct><type>cell</type><name>c</name>";
    for (int c = 0; c < kCells; ++c) {
        // The address is split into two 7-bit halves written as hex bytes: cell 3 starts at 300 =
        // 2 * 128 + 44, which gives "02 2C".
        const int address = c * kValuesPerCell;
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X", (address >> 7) & 0x7F, address & 0x7F);
        script += std::string("<address>") + text + "</address>";
    }
    script += "</struct></structType><struct><type>bank</type><name>b</name></struct>";
    return script;
}

class CBoundViews : public IPimViewManager {
public:
    // Each batch becomes a hash set of pointers, so a reference costs one lookup per batch instead
    // of a walk through the list. A full commit of 20,000 values makes batches of 8192, 8192 and
    // 3616, hence 1500 lookups for 500 references. An empty list runs no batch and returns false.
    bool OnBuffersChanged(const CPimValueList& changed) override {
        bool any = false;
        for (std::size_t first = 0; first < changed.size(); first += kBatch) {
            const auto last = changed.begin() + static_cast<std::ptrdiff_t>(std::min(changed.size(), first + kBatch));
            const std::unordered_set<const CPimValue*> batch(changed.begin() + static_cast<std::ptrdiff_t>(first),
                                                             last);
            for (const CPimValueReference& reference : references) {
                if (batch.contains(reference.GetValue())) {
                    ++refreshed;
                    any = true;
                }
            }
        }
        return any;
    }
    // Filled by the benchmark only after the value tree is built, since the names must resolve to
    // existing values.
    CPimValueReferences references;
    std::size_t refreshed = 0;
};

// Builds the tree with its own local managers instead of the framework's, and times only the
// commit; the script, the name lookups and the plain writes stay outside the reported time.
void BM_Commit(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    CPimResourceManager resources;
    CPimBufferManager buffers;
    CPimResourceManager::Publish(&resources);
    CPimBufferManager::Publish(&buffers);
    CBoundViews views;
    CPimScriptDefinitions& definitions = PimGetFramework().GetScriptDefinitions();
    // The framework outlives each benchmark function, so definitions read by an earlier run are
    // dropped before the script is read again.
    definitions = {};
    std::istringstream input(Script());
    if (!PimGetFramework().ReadScript(input)) {
        state.SkipWithError("script");
        return;
    }
    buffers.TakeDefinitions(definitions);
    // The buffers are given the resource manager, so it is created first; the short circuit skips
    // the buffers when that fails.
    if (!resources.Create() || !buffers.Create(&views, &resources)) {
        state.SkipWithError("build");
        return;
    }
    // Filled cell by cell, so the value at index i is v(i % 100) of cell i / 100; the references
    // below rely on this order.
    std::vector<CPimValue*> values;
    for (int c = 0; c < kCells; ++c) {
        for (int v = 0; v < kValuesPerCell; ++v) {
            CPimValue* value = nullptr;
            buffers.FindValue("b.c[" + std::to_string(c) + "].v" + std::to_string(v), value);
            values.push_back(value);
        }
    }
    for (int r = 0; r < kBoundReferences; ++r) {
        // Spreads the references evenly over the tree, 40 values apart: r = 7 gives index 280,
        // which is "b.c[2].v80".
        const int index = r * static_cast<int>(values.size()) / kBoundReferences;
        views.references.emplace_back("b.c[" + std::to_string(index / kValuesPerCell) + "].v" +
                                      std::to_string(index % kValuesPerCell));
    }
    PimResolveValueReferences(views.references);

    std::vector<std::uint8_t> plain(values.size());
    double commitSeconds = 0.0;
    double plainSeconds = 0.0;
    std::int32_t round = 0;
    for (auto _ : state) {
        // The round shifts every written number by one, modulo 128, so from the second pass on
        // each write differs from what the last pass left and counts as a real change.
        ++round;
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < plain.size(); ++i) {
            plain[i] = static_cast<std::uint8_t>((static_cast<std::int32_t>(i) + round) & 0x7F);
        }
        // Nothing reads the plain array, so without these two lines the compiler could drop the
        // writes and the comparison would have no base.
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (std::size_t i = 0; i < values.size(); ++i) {
            buffers.SetValue(*values[i], (static_cast<std::int32_t>(i) + round) & 0x7F);
        }
        // The order matters: the changes are processed, the views then get the list, and only then
        // is it cleared, so the next round starts with its own changes alone. All three steps are
        // part of the measured commit.
        buffers.ProcessChanges();
        buffers.UpdateViews();
        buffers.ClearChanged();
        const auto t2 = Clock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double commit = std::chrono::duration<double>(t2 - t1).count();
        commitSeconds += commit;
        state.SetIterationTime(commit);
    }
    benchmark::DoNotOptimize(views.refreshed);
    state.counters["x_plain"] = plainSeconds > 0.0 ? commitSeconds / plainSeconds : 0.0;
    // The mean over all passes: 0.04 s in total over 10 iterations gives 4 ms.
    state.counters["ms"] = 1000.0 * commitSeconds / static_cast<double>(state.iterations());
    // The buffers are closed while the views and resources they were given still exist, and both
    // managers are unpublished before these locals go out of scope.
    buffers.Close();
    CPimBufferManager::Publish(nullptr);
    CPimResourceManager::Publish(nullptr);
}

BENCHMARK(BM_Commit)->UseManualTime()->Unit(benchmark::kMillisecond);

// A control bound to one value that only counts its refreshes.
class CBoundControl final : public CPimControl {
public:
    const std::string& GetTypeName() const override {
        static const std::string name = "bound";
        return name;
    }
    // Draws nothing, so the cost of painting does not enter the figure.
    void Draw(const CDrawInfo&) override {}
    void Refresh() override { ++refreshes; }
    // Shared by all the controls and never reset, so it runs on across benchmarks; it serves only
    // as a result the compiler must keep.
    static inline std::size_t refreshes = 0;
};

// Adds the type name "bound" used in the bench script and leaves every other name to the base
// factory.
class CBenchFactory final : public CPimControlFactory {
public:
    CBenchFactory() : CPimControlFactory(CRegister{}) {}
    std::unique_ptr<CPimControl> Create(std::string_view name) override {
        return name == "bound" ? std::make_unique<CBoundControl>() : CPimControlFactory::Create(name);
    }
};

// The value tree and one open root panel of 500 bound controls, built by the root.
class CViewsBench {
public:
    // The members are initialised before this body runs, so the fake window host and the factory
    // are in place when the panel and its controls are built.
    CViewsBench() {
        CPimFramework& root = PimGetFramework();
        root.GetScriptDefinitions() = {};
        auto views = std::make_unique<CPimViewManager>();
        // The framework takes ownership of the view manager; this plain pointer is kept to open
        // the panel and is valid only until the destructor replaces the manager.
        m_views = views.get();
        root.SetViewManager(std::move(views));
        root.SetMidiManager(std::make_unique<CPimMidiManager>());
        std::string script = Script() + "<panelType><type>p</type><name>main</name><size>800,600</size>";
        for (int r = 0; r < kBoundReferences; ++r) {
            // The same spacing of 40 as in BM_Commit, so control 0 is bound to the very first
            // value, the one that the single-value benchmark changes.
            const int index = r * kValuesPerCell * kCells / kBoundReferences;
            script += "<control><type>bound</type><name>c" + std::to_string(r) + "</name><valueRef>b.c[" +
                      std::to_string(index / kValuesPerCell) + "].v" + std::to_string(index % kValuesPerCell) +
                      "</valueRef></control>";
        }
        script += "</panelType><panel><type>p</type></panel>";
        std::istringstream input(script);
        // Each step needs the one before it, and the first failure leaves ok false; the value
        // lookup is then skipped and values stays empty, so callers check ok first.
        ok = root.ReadScript(input) && root.CreateManagers() && m_views->OpenRootPanel("main");
        for (int c = 0; ok && c < kCells; ++c) {
            for (int v = 0; v < kValuesPerCell; ++v) {
                CPimValue* value = nullptr;
                root.GetBufferManager().FindValue("b.c[" + std::to_string(c) + "].v" + std::to_string(v), value);
                values.push_back(value);
            }
        }
    }
    // Runs after a failed build too. The managers are destroyed while the view and MIDI managers
    // are still set, and the host and factory members outlive this body.
    ~CViewsBench() {
        PimGetFramework().DestroyManagers();
        PimGetFramework().SetViewManager(nullptr);
        PimGetFramework().SetMidiManager(nullptr);
    }
    // The object stands for state set in the one framework, which a copy's destructor would tear
    // down a second time.
    CViewsBench(const CViewsBench&) = delete;
    CViewsBench& operator=(const CViewsBench&) = delete;

    bool ok = false;
    std::vector<CPimValue*> values;

private:
    Platform::CFakeWindowHost m_host;
    // Declared after the host it refers to, so it is built later and destroyed earlier.
    Platform::CWindowHostScope m_hostScope{m_host};
    CBenchFactory m_factory;
    CPimViewManager* m_views = nullptr;
};

// Commits the first count values per pass, through the framework's own managers. The tree and
// panel are rebuilt on every call, outside the measured time.
void RunThroughViews(benchmark::State& state, std::size_t count) {
    using Clock = std::chrono::steady_clock;
    CViewsBench bench;
    if (!bench.ok) {
        state.SkipWithError("build");
        return;
    }
    CPimBufferManager& buffers = PimGetFramework().GetBufferManager();
    const std::size_t n = std::min(count, bench.values.size());
    std::vector<std::uint8_t> plain(n);
    double commitSeconds = 0.0;
    double plainSeconds = 0.0;
    std::int32_t round = 0;
    for (auto _ : state) {
        ++round;
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < n; ++i) {
            plain[i] = static_cast<std::uint8_t>((static_cast<std::int32_t>(i) + round) & 0x7F);
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (std::size_t i = 0; i < n; ++i) {
            buffers.SetValue(*bench.values[i], (static_cast<std::int32_t>(i) + round) & 0x7F);
        }
        // One call takes the place of the separate process, update and clear steps of BM_Commit.
        PimCommitChanges();
        const auto t2 = Clock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double commit = std::chrono::duration<double>(t2 - t1).count();
        commitSeconds += commit;
        state.SetIterationTime(commit);
    }
    benchmark::DoNotOptimize(CBoundControl::refreshes);
    // With a single value the plain side is little more than the reading of the clock, so there
    // the ratio says less than the time itself.
    state.counters["x_plain"] = plainSeconds > 0.0 ? commitSeconds / plainSeconds : 0.0;
    state.counters["ms"] = 1000.0 * commitSeconds / static_cast<double>(state.iterations());
}

void BM_CommitThroughViews(benchmark::State& state) { RunThroughViews(state, kValuesPerCell * kCells); }
void BM_OneValueThroughViews(benchmark::State& state) { RunThroughViews(state, 1); }

BENCHMARK(BM_CommitThroughViews)->UseManualTime()->Unit(benchmark::kMillisecond);
// The benchmark's time column is in microseconds here, while the counter "ms" stays in
// milliseconds: 50 in the one is 0.05 in the other.
BENCHMARK(BM_OneValueThroughViews)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
