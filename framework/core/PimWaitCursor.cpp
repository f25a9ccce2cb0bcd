/*
 * Switches the platform's busy cursor on and off through a shared count of live scopes, so that an
 * inner scope's end leaves the cursor on for the outer one.
 */
#include "framework/core/PimWaitCursor.h"

#include "platform/WaitCursor.h"

namespace {

int g_nesting = 0;

}  // namespace

void PimBeginWaitCursor() { Platform::GetWaitCursor().Begin(); }

void PimEndWaitCursor() { Platform::GetWaitCursor().End(); }

CPimWaitCursor::CPimWaitCursor() {
    if (g_nesting == 0) {
        PimBeginWaitCursor();
    }
    ++g_nesting;
}

CPimWaitCursor::CPimWaitCursor(std::int32_t /*delayMilliseconds*/) : CPimWaitCursor() {}

CPimWaitCursor::~CPimWaitCursor() {
    --g_nesting;
    if (g_nesting == 0) {
        PimEndWaitCursor();
    }
}

int CPimWaitCursor::GetNestingCount() { return g_nesting; }
