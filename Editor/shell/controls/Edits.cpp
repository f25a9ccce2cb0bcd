/*
 * Supplies the text that several pop-edit fields display: a name reduced to what the device can
 * show, an integer shown as a decimal fraction, a velocity that can stand for a whole selection,
 * and a field whose text is empty. The decimal edit takes its division in Read and builds a table
 * with one string for each value index in Create, so Read has to come first. Velocity edits enter
 * themselves in a shared list, through which one static call repaints those that are open.
 */
#include "Editor/shell/controls/Edits.h"
#include "Editor/shell/controls/PatternMatrixEdit.h"

#include "Editor/domain/song/ModelText.h"
#include "Editor/shell/controls/Combos.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "framework/values/PimBuffer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

const std::string& CNameEdit::GetTypeName() const {
    static const std::string name = "nameEdit";
    return name;
}

void CNameEdit::ApplyText(const std::string& text) {
    // The value keeps bytes, and the framework's fitting would turn every byte
    // of a non-ASCII character into DEL: the field is to show the name as it
    // will be written, by the rule an imported name follows too.
    CPimPopEditControl::ApplyText(DeviceNameText(text));
}

// The division picks the number of decimals: 64 with division 10 gives "6.4", 64 with 100 gives
// "0.64" and 5 with 1000 gives "0.005". Above 1000, "%f" gives six decimals. Create calls this
// only with a division above 1.
std::string DecimalText(std::int32_t number, std::int32_t division) {
    const double x = static_cast<double>(number) / division;
    const char* format = division <= 10 ? "%.1f" : division <= 100 ? "%.2f" : division <= 1000 ? "%.3f" : "%f";
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

const std::string& CDecimalEditControl::GetTypeName() const {
    static const std::string name = "decimalEdit";
    return name;
}

bool CDecimalEditControl::Read(CPimTags& tags) {
    return CPimPopEditControl::Read(tags) && TakeNumberAttribute(tags, "decimalDivision", *this, m_decimalDivision);
}

bool CDecimalEditControl::Create(CPimPanel* parent) {
    if (!CPimPopEditControl::Create(parent)) {
        return false;
    }
    // Without the attribute the division is 0; then, as with 1, there is nothing to scale and the
    // base control's own text stays in use.
    if (m_decimalDivision <= 1) {
        return true;
    }
    const CPimValue* value = GetValue(0);
    if (!value) {
        return false;
    }
    const CPimValueDefinition& definition = value->GetDefinition();
    m_ownItems.Clear();
    const std::int32_t count = std::min(definition.GetIndexCount(), kMaxOwnItems);
    // Entry i has to be the text of value index i, so the strings are appended in index order.
    // Indexes from kMaxOwnItems on get no string.
    for (std::int32_t i = 0; i < count; ++i) {
        m_ownItems.Append(DecimalText(definition.IndexToValue(i), m_decimalDivision));
    }
    SetStringTable(&m_ownItems);
    return true;
}

namespace {

// Built on first use, so an edit constructed during static initialisation still finds a ready
// list.
std::vector<CVelocityEdit*>& VelocityEdits() {
    static std::vector<CVelocityEdit*> edits;
    return edits;
}

}  // namespace

CVelocityEdit::CVelocityEdit() { VelocityEdits().push_back(this); }

// Without this removal InvalidateShown would call through a dangling pointer.
CVelocityEdit::~CVelocityEdit() {
    std::vector<CVelocityEdit*>& edits = VelocityEdits();
    edits.erase(std::remove(edits.begin(), edits.end(), this), edits.end());
}

void CVelocityEdit::InvalidateShown() {
    for (CVelocityEdit* edit : VelocityEdits()) {
        if (edit->IsOpen()) {
            edit->Invalidate();
        }
    }
}

const std::string& CVelocityEdit::GetTypeName() const {
    static const std::string name = "velocityEdit";
    return name;
}

// With a minimum of 1, a value of 0 shows the selection's range text, or "---" if that is empty.
// The method returns a reference, so the fallback has to be static.
const std::string& CVelocityEdit::GetText() const {
    static const std::string none = "---";
    const CPimValue* value = GetValue(0);
    if (value && value->GetInteger() < value->GetDefinition().GetMinimum()) {
        const std::string& range = CPatternMatrixEdit::SelectionVelocityText();
        return range.empty() ? none : range;
    }
    return CDecimalEditControl::GetText();
}

const std::string& CVoiceMonitor::GetTypeName() const {
    static const std::string name = "voiceMonitor";
    return name;
}

bool CVoiceMonitor::OnTimer(const CPimTimerInfo& timer) {
    // Calls CPimView directly, which passes over the timer handling of the pop-edit classes in
    // between; its result is dropped.
    CPimView::OnTimer(timer);
    return true;
}

const std::string& CVoiceMonitor::GetText() const {
    static const std::string empty;
    return empty;
}
