/*
 * Shows a bound number as text, but puts dashes in its place while a second bound value is
 * non-zero.
 */
#include "Editor/shell/controls/NumberStatic.h"

#include "Editor/shell/controls/ControlAttributes.h"
#include "framework/values/PimBuffer.h"

const std::string& CNumberStatic::GetTypeName() const {
    static const std::string name = "numberStatic";
    return name;
}

bool CNumberStatic::Read(CPimTags& tags) {
    return CPimStaticTextControl::Read(tags) &&
           TakeRequiredValueReference(tags, "isEditValueRef", *this, m_references, m_isEditValue);
}

void CNumberStatic::Refresh() {
    // The early return skips the base refresh, so the dashes stay until a refresh finds zero.
    if (m_isEditValue && m_isEditValue->GetInteger() != 0) {
        SetText("---");
        return;
    }
    CPimStaticTextControl::Refresh();
}
