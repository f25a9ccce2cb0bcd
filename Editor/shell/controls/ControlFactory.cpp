/*
 * Turns a type name from a script into a new control object. Create scans one constant table of
 * names and creation functions and hands a name it does not find there to the base factory. The
 * table is the only data here, so an editor control becomes available by including its header and
 * adding a row. GetEditorTypes exposes the same table for reading, and GetInstance supplies the
 * shared factory object.
 */
#include "Editor/shell/controls/ControlFactory.h"

#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/shell/controls/Buttons.h"
#include "Editor/shell/controls/Combos.h"
#include "Editor/shell/controls/DragSymbol.h"
#include "Editor/shell/controls/DrumPads.h"
#include "Editor/shell/controls/EditorKeys.h"
#include "Editor/shell/controls/Edits.h"
#include "Editor/shell/controls/KnobAndZoom.h"
#include "Editor/shell/controls/NameLists.h"
#include "Editor/shell/controls/NumberStatic.h"
#include "Editor/shell/controls/PatternMatrixEdit.h"
#include "Editor/shell/controls/ValueListeners.h"
#include "Editor/shell/controls/SilkText.h"

namespace {

// A row holds the address of a PimNewControl instantiation, so no control is built until a lookup
// hits its row. Order matters only if a name appears twice: the later row would never be reached.
const CPimControlFactory::CControlType kEditorTypes[] = {
    // the free-rects editors
    {"patternMatrixEdit", &PimNewControl<CPatternMatrixEdit>},
    {"arrangeEdit", &PimNewControl<CArrangeEdit>},
    // buttons, edits, pads, knob and zoom controls
    {"connectButton", &PimNewControl<CConnectButton>},
    {"nameEdit", &PimNewControl<CNameEdit>},
    {"noteDrumPad", &PimNewControl<CNoteDrumPad>},
    {"tempoKnob", &PimNewControl<CTempoKnob>},
    {"zoomBar", &PimNewControl<CZoomBar>},
    {"zoomButton", &PimNewControl<CZoomButton>},
    {"decimalEdit", &PimNewControl<CDecimalEditControl>},
    // combos
    {"combo", &PimNewControl<CComboControl>},
    {"selectBankPattern", &PimNewControl<CSelectPatternBankCombo>},
    {"selectBankArrange", &PimNewControl<CSelectArrangeBankCombo>},
    {"selectBankDrumKit", &PimNewControl<CSelectDrumKitBankCombo>},
    {"selectPresetPattern", &PimNewControl<CSelectPresetPatternCombo>},
    {"selectPresetArrange", &PimNewControl<CSelectPresetArrangeCombo>},
    {"selectSongPattern", &PimNewControl<CSelectSongPatternCombo>},
    {"selectSongArrange", &PimNewControl<CSelectSongArrangeCombo>},
    {"selectDrumKit", &PimNewControl<CSelectDrumKitCombo>},
    {"selectKitListener", &PimNewControl<CSelectKitListener>},
    {"timeSigCombo", &PimNewControl<CSelectTimeSigCombo>},
    // fixed-job buttons
    {"writeButton", &PimNewControl<CWriteButton>},
    {"commandButton", &PimNewControl<CCommandButton>},
    {"playButton", &PimNewControl<CPlayButton>},
    // value listeners and texts
    {"playControl", &PimNewControl<CPlayControl>},
    {"panControl", &PimNewControl<CPanControl>},
    {"levelControl", &PimNewControl<CLevelControl>},
    {"chokeControl", &PimNewControl<CChokeControl>},
    {"currentToneListener", &PimNewControl<CCurrentToneListener>},
    {"modifiedListener", &PimNewControl<CModifiedListener>},
    {"numberStatic", &PimNewControl<CNumberStatic>},
    {"velocityEdit", &PimNewControl<CVelocityEdit>},
    // plain buttons
    {"rectButton", &PimNewControl<CRectButton>},
    {"circleButton", &PimNewControl<CCircleButton>},
    {"currentKitTone", &PimNewControl<CCurrentKitTone>},
    {"dragSymbol", &PimNewControl<CDragSymbol>},
    // name lists
    {"songNameList", &PimNewControl<CReadSongModalList>},
    {"patternNameList", &PimNewControl<CWritePatternModalList>},
    {"arrangeNameList", &PimNewControl<CWriteArrangeModalList>},
    {"drumKitNameList", &PimNewControl<CWriteDrumKitModalList>},
    {"selectToneCopyList", &PimNewControl<CToneCopyModalList>},
    // texts
    {"silkText", &PimNewControl<CSilkText>},
    {"voiceMonitor", &PimNewControl<CVoiceMonitor>},
    // the main window's own keys and focus frame
    {"editorKeys", &PimNewControl<CEditorKeys>},
    {"focusFrame", &PimNewControl<CFocusFrame>},
};

}  // namespace

// The local static is built once, even if first calls race, and destroyed at program exit.
// Construction registers the factory, so a script that uses the editor's names has to be read
// after it.
CControlFactory& CControlFactory::GetInstance() {
    static CControlFactory factory;
    return factory;
}

// The CRegister argument selects the base constructor that registers this object.
CControlFactory::CControlFactory() : CPimControlFactory(CRegister{}) {}

CControlFactory::~CControlFactory() = default;

// The span points into the static table, so it stays valid and the caller owns nothing.
std::span<const CPimControlFactory::CControlType> CControlFactory::GetEditorTypes() { return kEditorTypes; }

std::unique_ptr<CPimControl> CControlFactory::Create(std::string_view typeName) {
    for (const CControlType& type : kEditorTypes) {
        // The whole name has to match: "combo" stops at the tenth row, while "Combo" or "zoom"
        // match none.
        if (typeName == type.name) {
            // A matching row ends the search even without a creation function; the result is then
            // null and the base factory is not asked.
            return type.create ? type.create() : nullptr;
        }
    }
    // The call must name the base class: a plain Create would be this override again and recurse
    // without end.
    return CPimControlFactory::Create(typeName);
}
