// Builds panels of the editor's control types from arbitrary script text through
// the editor's control factory (attributes of every kind: numbers, pairs,
// expressions, value references, bitmap and text writer names), opens every root
// panel, writes the number of the input's last line into every value a view is
// bound to, commits, routes a press, a drag, a double click, a key, a tick, a drop
// and a release, and closes.
#include "Editor/shell/controls/ControlFactory.h"
#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidi.h"
#include "framework/script/PimScan.h"
#include "framework/script/PimTextOut.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"
#include "fuzz/BoundValues.h"

#include "platform/fakes/FakeWindowHost.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Platform::CFakeWindowHost host;
    Platform::CWindowHostScope hostScope(host);
    CControlFactory factory;
    CPimFramework& root = PimGetFramework();
    root.GetScriptDefinitions() = {};
    root.SetErrorTextOut(new CPimTextOutBuffer);
    auto owned = std::make_unique<CPimViewManager>();
    CPimViewManager& views = *owned;
    root.SetViewManager(std::move(owned));
    root.SetMidiManager(std::make_unique<CPimMidiManager>());
    std::istringstream input(text);
    if (root.ReadScript(input) && root.CreateManagers()) {
        for (std::int32_t i = 0; i < views.GetRootPanelCount(); ++i) {
            views.OpenRootPanel(views.GetRootPanelName(i));
        }
        const std::size_t lastLine = text.rfind('\n');
        std::int32_t number = 0;
        PimScanLong(lastLine == std::string::npos ? text : text.substr(lastLine + 1), number);
        for (const auto& panel : views.GetRootPanels()) {
            TouchBoundValues(*panel, number, root.GetBufferManager());
        }
        PimCommitChanges();
        for (const auto& panel : views.GetRootPanels()) {
            const auto far = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) * 3u);
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftDown, {number, number}, 0});
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kMove, {number, number}, 0});
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kMove, {number / 2, far}, 0});
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftDoubleClick, {number, number}, 0});
            panel->OnKey(CPimKeyInfo{CPimKeyInfo::kDown, kPimKeyEscape, 0});
            panel->OnTimer(CPimTimerInfo{});
            panel->OnDragDrop(CPimDragDropInfo{CPimDragDropInfo::kDrop, {number, number}, 0, text.substr(0, 64), true});
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftUp, {far, number}, 0});
            panel->RequestClose();
        }
    }
    root.DestroyManagers();
    root.SetViewManager(nullptr);
    root.SetMidiManager(nullptr);
    return 0;
}
