#pragma once

#include "platform/Installed.h"
#include "platform/WaitCursor.h"

namespace Platform {

// Counts the calls and remembers whether the busy cursor is showing.
class CFakeWaitCursor final : public IWaitCursor {
public:
    void Begin() override {
        ++begins;
        shown = true;
    }
    void End() override {
        ++ends;
        shown = false;
    }

    int begins = 0;
    int ends = 0;
    bool shown = false;
};

using CWaitCursorScope = CInstallScope<IWaitCursor>;

}  // namespace Platform
