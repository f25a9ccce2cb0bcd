#pragma once

#include "platform/Clipboard.h"
#include "platform/Installed.h"

#include <string>

namespace Platform {

// Holds the clipboard text in memory and counts how often it was replaced.
class CFakeClipboard final : public IClipboard {
public:
    void SetText(const std::string& newText) override {
        text = newText;
        ++writes;
    }

    std::string text;
    int writes = 0;
};

using CClipboardScope = CInstallScope<IClipboard>;

}  // namespace Platform
