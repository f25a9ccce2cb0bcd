#pragma once

#include <string>

namespace Platform {

// The system clipboard, plain text only. Texts are UTF-8.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Replaces whatever the clipboard holds. Failures are ignored: the user simply
    // finds the old content.
    virtual void SetText(const std::string& text) = 0;
};

// Qt clipboard; does nothing without a GUI application object.
class CQtClipboard final : public IClipboard {
public:
    void SetText(const std::string& text) override;
};

// Passing null restores the Qt clipboard.
IClipboard& GetClipboard();
void InstallClipboard(IClipboard* clipboard);

}  // namespace Platform
