#include "Editor/shell/controls/ControlFactory.h"

#include "Editor/shell/controls/DragSymbol.h"
#include "Editor/shell/controls/KnobAndZoom.h"
#include "Editor/shell/controls/ValueListeners.h"
#include "Editor/shell/controls/SilkText.h"

namespace {

// A line's creator stays null while its control class is not built: the name is
// then known but creates nothing, and the panel naming it fails to build.
const CPimControlFactory::CControlType kEditorTypes[] = {
    // the free-rects editors ("patternMatrixEdit", "arrangeEdit") go first
    // buttons, edits, pads, knob and zoom controls
    {"connectButton", nullptr},
    {"nameEdit", nullptr},
    {"noteDrumPad", nullptr},
    {"tempoKnob", &PimNewControl<CTempoKnob>},
    {"zoomBar", &PimNewControl<CZoomBar>},
    {"zoomButton", nullptr},
    {"decimalEdit", nullptr},
    // combos
    {"combo", nullptr},
    {"selectBankPattern", nullptr},
    {"selectBankArrange", nullptr},
    {"selectBankDrumKit", nullptr},
    {"selectPresetPattern", nullptr},
    {"selectPresetArrange", nullptr},
    {"selectSongPattern", nullptr},
    {"selectSongArrange", nullptr},
    {"selectDrumKit", nullptr},
    {"selectKitListener", &PimNewControl<CSelectKitListener>},
    {"timeSigCombo", nullptr},
    // fixed-job buttons
    {"writeButton", nullptr},
    {"commandButton", nullptr},
    {"playButton", nullptr},
    // value listeners and texts
    {"playControl", &PimNewControl<CPlayControl>},
    {"panControl", &PimNewControl<CPanControl>},
    {"currentToneListener", &PimNewControl<CCurrentToneListener>},
    {"modifiedListener", &PimNewControl<CModifiedListener>},
    {"numberStatic", nullptr},
    {"velocityEdit", nullptr},
    // plain buttons
    {"rectButton", nullptr},
    {"circleButton", nullptr},
    {"currentKitTone", nullptr},
    {"dragSymbol", &PimNewControl<CDragSymbol>},
    // name lists
    {"songNameList", nullptr},
    {"patternNameList", nullptr},
    {"arrangeNameList", nullptr},
    {"drumKitNameList", nullptr},
    {"selectToneCopyList", nullptr},
    // texts
    {"silkText", &PimNewControl<CSilkText>},
    {"voiceMonitor", nullptr},
};

}  // namespace

CControlFactory& CControlFactory::GetInstance() {
    static CControlFactory factory;
    return factory;
}

CControlFactory::CControlFactory() : CPimControlFactory(CRegister{}) {}

CControlFactory::~CControlFactory() = default;

std::span<const CPimControlFactory::CControlType> CControlFactory::GetEditorTypes() { return kEditorTypes; }

std::unique_ptr<CPimControl> CControlFactory::Create(std::string_view typeName) {
    for (const CControlType& type : kEditorTypes) {
        if (typeName == type.name) {
            return type.create ? type.create() : nullptr;
        }
    }
    return CPimControlFactory::Create(typeName);
}
