#pragma once

#include <optional>
#include <string>

namespace Platform {

// The system clipboard. Texts are UTF-8.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Replaces whatever the clipboard holds. Failures are ignored: the user simply
    // finds the old content.
    virtual void SetText(const std::string& text) = 0;
    // Replaces it by data of a type of the program's own together with a plain
    // text form, for other programs.
    virtual void SetData(const std::string& mimeType, const std::string& data, const std::string& text) = 0;
    // The data of that type the clipboard holds now; none when it holds none.
    virtual std::optional<std::string> GetData(const std::string& mimeType) const = 0;
};

// Qt clipboard; does nothing (and holds nothing) without a GUI application object.
class CQtClipboard final : public IClipboard {
public:
    void SetText(const std::string& text) override;
    void SetData(const std::string& mimeType, const std::string& data, const std::string& text) override;
    std::optional<std::string> GetData(const std::string& mimeType) const override;
};

// Passing null restores the Qt clipboard.
IClipboard& GetClipboard();
void InstallClipboard(IClipboard* clipboard);

}  // namespace Platform
