#pragma once

#include <string>

namespace Platform {

// Opening a document with the program the desktop associates with it.
class IShell {
public:
    virtual ~IShell() = default;
    // Hands the file to the desktop as a file URL; no command line is ever built, so
    // nothing in the path can act as a shell word. False when the desktop refuses.
    virtual bool OpenDocument(const std::string& path) = 0;
};

class CDesktopShell final : public IShell {
public:
    bool OpenDocument(const std::string& path) override;
};

// The desktop shell unless a test installed another; null restores it.
IShell& GetShell();
void InstallShell(IShell* shell);

}  // namespace Platform
