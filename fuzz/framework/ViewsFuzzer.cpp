// Builds views from arbitrary script text through the root: panel types with child
// panels and controls, positions, sizes, conditions, value references and window
// attributes; then opens every root panel, writes the number of the input's last
// line into every value a view is bound to, commits, routes a press, a drag, a
// wheel turn, a key, a tick and a release, and dumps the views. Popups answer from
// the input: an edit accepts the last line as typed text, a menu chooses the leaf of
// that number.
#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidi.h"
#include "framework/script/PimScan.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimControlFactory.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"
#include "fuzz/BoundValues.h"

#include "framework/core/PimTextWriter.h"

#include "platform/fakes/FakePopupEdit.h"
#include "platform/fakes/FakePopupMenu.h"
#include "platform/fakes/FakeTextPainter.h"
#include "platform/fakes/FakeWindowHost.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

class CPlainControl final : public CPimControl {
public:
    const std::string& GetTypeName() const override {
        static const std::string name = "plain";
        return name;
    }
    void Draw(const CDrawInfo&) override {}
};

class CFuzzFactory final : public CPimControlFactory {
public:
    CFuzzFactory() : CPimControlFactory(CRegister{}) {}
    std::unique_ptr<CPimControl> Create(std::string_view name) override {
        return name == "plain" ? std::make_unique<CPlainControl>() : CPimControlFactory::Create(name);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Platform::CFakeWindowHost host;
    Platform::CWindowHostScope hostScope(host);
    CFuzzFactory factory;
    const std::size_t lastLine = text.rfind('\n');
    const std::string lastText = lastLine == std::string::npos ? text : text.substr(lastLine + 1);
    std::int32_t number = 0;
    PimScanLong(lastText, number);
    Platform::CFakePopupEdit popupEdit;
    popupEdit.typed = lastText;
    Platform::CPopupEditScope popupEditScope(popupEdit);
    Platform::CFakePopupMenu popupMenu;
    popupMenu.choice = static_cast<std::int32_t>(1000u + static_cast<std::uint32_t>(number));
    Platform::CPopupMenuScope popupMenuScope(popupMenu);
    // Text writers over fonts that need no display, so controls that require one build.
    Platform::CFakeTextPainter textPainter;
    Platform::CTextPainterScope textPainterScope(textPainter);
    CPimFramework& root = PimGetFramework();
    root.GetScriptDefinitions() = {};
    root.SetErrorTextOut(new CPimTextOutBuffer);
    auto owned = std::make_unique<CPimViewManager>();
    CPimViewManager& views = *owned;
    root.SetViewManager(std::move(owned));
    root.SetMidiManager(std::make_unique<CPimMidiManager>());
    root.SetResourceFactory(std::make_unique<CResourceFactory>());
    std::istringstream input(text);
    if (root.ReadScript(input) && root.CreateManagers()) {
        root.SetPopupMenu(new CPopupMenu);
        for (std::int32_t i = 0; i < views.GetRootPanelCount(); ++i) {
            views.OpenRootPanel(views.GetRootPanelName(i));
        }
        for (const auto& panel : views.GetRootPanels()) {
            TouchBoundValues(*panel, number, root.GetBufferManager());
        }
        PimCommitChanges();
        for (const auto& panel : views.GetRootPanels()) {
            // Press, drag, turn the wheel, press a key, tick and release: what the
            // controls do with input reaches every value they are bound to.
            const auto far = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) * 3u);
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftDown, {number, number}, 0});
            panel->OnWheel(CPimWheelInfo{0, {number, number}, 0, number * 1000.0});
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kMove, {number / 2, far}, 0});
            panel->OnWheel(CPimWheelInfo{0, {number, number}, kPimShiftFlag, static_cast<double>(number)});
            panel->OnKey(CPimKeyInfo{CPimKeyInfo::kDown, number, 0});
            panel->OnTimer(CPimTimerInfo{});
            panel->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftUp, {far, number}, 0});
            panel->RequestClose();
        }
        CPimTextOutBuffer dump;
        root.Dump(dump);
        root.DumpNames(dump);
    }
    root.DestroyManagers();
    root.SetViewManager(nullptr);
    root.SetMidiManager(nullptr);
    return 0;
}
