#include "framework/views/PimControlFactory.h"

#include "framework/views/PimButtons.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimKnobControl.h"
// bar graph and keyboard
#include "framework/views/PimBarGraphControl.h"
#include "framework/views/PimKeyboardControl.h"
// bias, fade range, envelope and LFO
#include "framework/views/PimBiasControl.h"
#include "framework/views/PimFadeRangeControl.h"
#include "framework/views/PimListControl.h"
#include "framework/views/PimStaticControls.h"

#include <iterator>

namespace {

CPimControlFactory*& Registered() {
    static CPimControlFactory* registered = nullptr;
    return registered;
}

// Each control class returns its name from GetTypeName; a line gets its creator
// (PimNewControl<Class>) when the class is built.
const CPimControlFactory::CControlType kFrameworkTypes[] = {
    // drag controls
    {"slider", &PimNewControl<CPimSliderControl>},
    {"knob", &PimNewControl<CPimKnobControl>},
    // static texts and pictures
    {"staticText", &PimNewControl<CPimStaticTextControl>},
    {"picture", &PimNewControl<CPimPictureControl>},
    {"staticTextPicture", &PimNewControl<CPimStaticTextPictureControl>},
    // pop controls
    {"combo", nullptr},
    // buttons
    {"unlatchButton", &PimNewControl<CPimUnlatchButton>},
    {"latchButton", &PimNewControl<CPimLatchButton>},
    {"incrementButton", &PimNewControl<CPimIncrementButton>},
    // curves
    {"bias", &PimNewControl<CPimBiasControl>},
    {"envelope", nullptr},
    {"fadeRange", &PimNewControl<CPimFadeRangeControl>},
    {"lfo", nullptr},
    // keyboard
    {"keyboard", &PimNewControl<CPimKeyboardControl>},
    // lists, constructed with row selection on
    {"listControl", &PimNewControl<CPimListControl>},
    // scroll bar and its button
    {"scroll", nullptr},
    {"scrollButton", &PimNewControl<CPimScrollButton>},
    // label, empty when created
    {"label", &PimNewControl<CPimLabelControl>},
    // bar graph
    {"barGraph", &PimNewControl<CPimBarGraphControl>},
    // edits and display
    {"edit", nullptr},
    {"editDouble", nullptr},
    {"display", nullptr},
};

}  // namespace

CPimControlFactory::CPimControlFactory(CRegister) : m_registers(true) { Registered() = this; }

CPimControlFactory::~CPimControlFactory() {
    if (m_registers) {
        Registered() = nullptr;
    }
}

CPimControlFactory& CPimControlFactory::GetInstance() {
    if (CPimControlFactory* registered = Registered()) {
        return *registered;
    }
    static CPimControlFactory base;
    return base;
}

std::span<const CPimControlFactory::CControlType> CPimControlFactory::GetFrameworkTypes() { return kFrameworkTypes; }

std::unique_ptr<CPimControl> CPimControlFactory::Create(std::string_view typeName) {
    for (const CControlType& type : kFrameworkTypes) {
        if (typeName == type.name) {
            return type.create ? type.create() : nullptr;
        }
    }
    return nullptr;
}
