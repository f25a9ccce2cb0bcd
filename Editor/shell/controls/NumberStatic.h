#pragma once

#include "framework/views/PimStaticControls.h"

class CPimValue;

// A number that reads "---" while the entity it belongs to is being edited.
class CNumberStatic : public CPimStaticTextControl {
public:
    const std::string& GetTypeName() const override;
    // + "isEditValueRef" (required).
    bool Read(CPimTags& tags) override;
    void Refresh() override;

private:
    CPimValue* m_isEditValue = nullptr;
};
