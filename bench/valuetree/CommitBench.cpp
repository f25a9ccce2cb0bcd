// A commit after a large edit (a song read sets every bound value) takes the change
// road for each value, then hands the whole list to the views. The views are
// modelled as the view manager will run them: batches of 8192 changed values, each
// bound reference checking whether its value is in the batch. The counter
// "x_plain" is how many times slower than writing the same bytes straight into a
// plain array the commit is; "ms" is one commit's time (goal: under 5 ms).
#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/values/PimValueReference.h"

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

std::string Script() {
    std::string script = "<structType><type>cell</type><name>$name</name><address>$address</address>";
    for (int v = 0; v < kValuesPerCell; ++v) {
        script += "<value><type>int1x7</type><name>v" + std::to_string(v) + "</name></value>";
    }
    script += "</structType><structType><type>bank</type><name>$name</name><struct><type>cell</type><name>c</name>";
    for (int c = 0; c < kCells; ++c) {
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
    CPimValueReferences references;
    std::size_t refreshed = 0;
};

void BM_Commit(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    CPimResourceManager resources;
    CPimBufferManager buffers;
    CPimResourceManager::Publish(&resources);
    CPimBufferManager::Publish(&buffers);
    CBoundViews views;
    CPimScriptDefinitions& definitions = PimGetFramework().GetScriptDefinitions();
    definitions = {};
    std::istringstream input(Script());
    if (!PimGetFramework().ReadScript(input)) {
        state.SkipWithError("script");
        return;
    }
    buffers.TakeDefinitions(definitions);
    if (!resources.Create() || !buffers.Create(&views, &resources)) {
        state.SkipWithError("build");
        return;
    }
    std::vector<CPimValue*> values;
    for (int c = 0; c < kCells; ++c) {
        for (int v = 0; v < kValuesPerCell; ++v) {
            CPimValue* value = nullptr;
            buffers.FindValue("b.c[" + std::to_string(c) + "].v" + std::to_string(v), value);
            values.push_back(value);
        }
    }
    for (int r = 0; r < kBoundReferences; ++r) {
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
        ++round;
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < plain.size(); ++i) {
            plain[i] = static_cast<std::uint8_t>((static_cast<std::int32_t>(i) + round) & 0x7F);
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (std::size_t i = 0; i < values.size(); ++i) {
            buffers.SetValue(*values[i], (static_cast<std::int32_t>(i) + round) & 0x7F);
        }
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
    state.counters["ms"] = 1000.0 * commitSeconds / static_cast<double>(state.iterations());
    buffers.Close();
    CPimBufferManager::Publish(nullptr);
    CPimResourceManager::Publish(nullptr);
}

BENCHMARK(BM_Commit)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
