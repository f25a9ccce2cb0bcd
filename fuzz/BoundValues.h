#pragma once

// Writes a number into every value a view or any view below it is bound to.

#include "framework/values/PimBufferManager.h"
#include "framework/views/PimPanel.h"

#include <cstdint>

inline void TouchBoundValues(CPimView& view, std::int32_t number, CPimBufferManager& buffers) {
    for (const CPimValueReference& reference : view.GetValueReferences()) {
        if (CPimValue* value = reference.GetValue()) {
            buffers.SetValue(*value, number);
        }
    }
    if (auto* panel = dynamic_cast<CPimPanel*>(&view)) {
        for (const auto& child : panel->GetChildPanels()) {
            TouchBoundValues(*child, number, buffers);
        }
        for (const auto& control : panel->GetControls()) {
            TouchBoundValues(*control, number, buffers);
        }
    }
}
