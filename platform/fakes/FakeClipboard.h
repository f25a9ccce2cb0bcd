#pragma once

#include "platform/Clipboard.h"
#include "platform/Installed.h"

#include <string>

namespace Platform {

// Holds the clipboard in memory and counts how often it was replaced. A text
// set alone leaves no data of the program's own type, as on the desktop.
class CFakeClipboard final : public IClipboard {
public:
    void SetText(const std::string& newText) override {
        text = newText;
        mimeType.clear();
        data.clear();
        ++writes;
    }
    void SetData(const std::string& newType, const std::string& newData, const std::string& newText) override {
        mimeType = newType;
        data = newData;
        text = newText;
        ++writes;
    }
    std::optional<std::string> GetData(const std::string& type) const override {
        if (mimeType.empty() || type != mimeType)
            return std::nullopt;
        return data;
    }

    std::string text;
    std::string mimeType;
    std::string data;
    int writes = 0;
};

using CClipboardScope = CInstallScope<IClipboard>;

}  // namespace Platform
