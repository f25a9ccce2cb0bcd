#include "Editor/shell/controls/ControlFactory.h"

#include "Editor/shell/controls/Buttons.h"
#include "Editor/shell/controls/DragSymbol.h"
#include "Editor/shell/controls/DrumPads.h"
#include "Editor/shell/controls/KnobAndZoom.h"
#include "Editor/shell/controls/NameLists.h"
#include "Editor/shell/controls/NumberStatic.h"
#include "Editor/shell/controls/ValueListeners.h"
#include "Editor/shell/controls/SilkText.h"

namespace {

// A line's creator stays null while its control class is not built: the name is
// then known but creates nothing, and the panel naming it fails to build.
const CPimControlFactory::CControlType kEditorTypes[] = {
    // the free-rects editors ("patternMatrixEdit", "arrangeEdit") go first
    // buttons, edits, pads, knob and zoom controls
    {"connectButton", &PimNewControl<CConnectButton>},
    {"nameEdit", nullptr},
    {"noteDrumPad", &PimNewControl<CNoteDrumPad>},
    {"tempoKnob", &PimNewControl<CTempoKnob>},
    {"zoomBar", &PimNewControl<CZoomBar>},
    {"zoomButton", &PimNewControl<CZoomButton>},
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
    {"writeButton", &PimNewControl<CWriteButton>},
    {"commandButton", &PimNewControl<CCommandButton>},
    {"playButton", &PimNewControl<CPlayButton>},
    // value listeners and texts
    {"playControl", &PimNewControl<CPlayControl>},
    {"panControl", &PimNewControl<CPanControl>},
    {"currentToneListener", &PimNewControl<CCurrentToneListener>},
    {"modifiedListener", &PimNewControl<CModifiedListener>},
    {"numberStatic", &PimNewControl<CNumberStatic>},
    {"velocityEdit", nullptr},
    // plain buttons
    {"rectButton", &PimNewControl<CRectButton>},
    {"circleButton", &PimNewControl<CCircleButton>},
    {"currentKitTone", nullptr},
    {"dragSymbol", &PimNewControl<CDragSymbol>},
    // name lists
    {"songNameList", &PimNewControl<CReadSongModalList>},
    {"patternNameList", &PimNewControl<CWritePatternModalList>},
    {"arrangeNameList", &PimNewControl<CWriteArrangeModalList>},
    {"drumKitNameList", &PimNewControl<CWriteDrumKitModalList>},
    {"selectToneCopyList", &PimNewControl<CToneCopyModalList>},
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
