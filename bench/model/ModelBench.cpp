// Reading a song into the model against reading the song folder alone, in
// the same iterations: "x_folder_read" is how many times the model's read
// (the folder read, kit names, selections reset, values committed, previews
// handed fresh copies) takes of the bare folder read. The song is the device
// generator's first, with notes in all 100 patterns.
#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/tests/ValueScript.h"
#include "audio/Previewers.h"
#include "audio/tests/PreviewFixture.h"
#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "platform/fakes/TempFolder.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>

namespace {

// Stands in for the editor's views: it accepts each change and draws nothing, so no view work
// enters the timing.
class CNoViews : public IPimViewManager {
public:
    bool OnBuffersChanged(const CPimValueList&) override { return true; }
};

// Builds by hand the surroundings a model needs, in dependency order: device folders, value
// managers, script definitions, messages and previews. Only then does it time the two reads, and
// it takes the surroundings down in reverse.
void BM_ReadSongIntoTheModel(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string waveData = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat";
    const Platform::CTempFolder root(ZTE_BINARY_DIR, "model-bench");
    if (!DeviceGen::GenerateDevice(root.Path(), waveData)) {
        state.SkipWithError("the device folders were not written");
        return;
    }

    CPimResourceManager resources;
    CPimBufferManager buffers;
    CNoViews views;
    // The managers are locals reached through global pointers, so these pointers must be cleared
    // before the function's normal end.
    CPimResourceManager::Publish(&resources);
    CPimBufferManager::Publish(&buffers);
    std::istringstream script(EditorValueScript());
    CPimScriptDefinitions& definitions = PimGetFramework().GetScriptDefinitions();
    if (!PimGetFramework().ReadScript(script)) {
        state.SkipWithError("the script does not read");
        return;
    }
    // Both managers take their part from the one definitions object that ReadScript has just
    // filled, so this has to follow the read and precede Create.
    resources.TakeDefinitions(definitions);
    buffers.TakeDefinitions(definitions);
    // The resources come first because the buffers are created with a pointer to them; if they
    // fail, the buffers are not tried.
    if (!resources.Create() || !buffers.Create(&views, &resources)) {
        state.SkipWithError("the values were not built");
        return;
    }
    CBufferAccessor::GetInstance().Attach(&buffers);
    LoadAppMessages(PimGetLocalizedStrings());

    PreviewTest::CFakeOutput output;
    CPreview preview(&output);
    CPatternPreviewer patterns(preview);
    CArrangePreviewer arranges(preview);
    // Gives the model previewers that end in a fake output, so handing over copies is part of the
    // measured read but no sound device is needed.
    CAudioAccess::GetInstance().Install(nullptr, nullptr, &preview, &patterns, &arranges);
    {
        // The model lives in an inner block so that it is destroyed while the previews and
        // managers it uses are still installed.
        CModel model;
        model.LoadSynthesisWaves(waveData);
        std::string current;
        model.ReloadSongList(root.Path() + "/QUORIX/ZT0/", current);
        // The first song in the list, read directly here and by index 0 through the model.
        const CSong::CInfo info = model.GetSongInfos().front();
        // Uses the model's own preset, so both reads work against the same preset data.
        CSong bare(&model.GetPreset());

        double folderSeconds = 0.0;
        double modelSeconds = 0.0;
        // Each iteration does both reads back to back, so a slow spell of the machine falls on
        // both sides. The benchmark's own time covers the pair; the counters tell them apart.
        for (auto _ : state) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(bare.ReadFromFolder(info));
            // Ends the folder read and starts the model's, leaving no gap between them.
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize(model.ReadSong(0, true, false, false));
            const auto t2 = Clock::now();
            folderSeconds += std::chrono::duration<double>(t1 - t0).count();
            modelSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
        const auto n = static_cast<double>(state.iterations());
        // 0.6 s for the folder and 0.9 s for the model give 1.5; over 50 iterations the folder's
        // mean is 0.6 * 1000 / 50 = 12 ms.
        state.counters["x_folder_read"] = folderSeconds > 0.0 ? modelSeconds / folderSeconds : 0.0;
        state.counters["folder_ms"] = folderSeconds * 1e3 / n;
        state.counters["model_ms"] = modelSeconds * 1e3 / n;
    }
    // Drops the pointers to the local previews before those are destroyed.
    CAudioAccess::GetInstance().Reset();
    CPimBufferManager::Publish(nullptr);
    CPimResourceManager::Publish(nullptr);
}

BENCHMARK(BM_ReadSongIntoTheModel)->Unit(benchmark::kMillisecond);

}  // namespace
