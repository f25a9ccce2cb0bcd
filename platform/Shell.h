#pragma once

#include <string>
#include <vector>

namespace Platform {

// Opening a document with the program the desktop associates with it.
class IShell {
public:
    virtual ~IShell() = default;
    // Hands the file to the desktop as a file URL; no command line is ever built, so
    // nothing in the path can act as a shell word. False when the desktop refuses.
    virtual bool OpenDocument(const std::string& path) = 0;
    // Whether the desktop names a program for the file's type. Opening hands the file to a
    // launcher that starts at once and fails later, out of sight, where nothing can show the
    // type: asked first, so the user can be told where the file is instead.
    virtual bool CanOpenDocument(const std::string& path) = 0;
};

class CDesktopShell final : public IShell {
public:
    bool OpenDocument(const std::string& path) override;
    bool CanOpenDocument(const std::string& path) override;
};

// Whether a desktop association names a program for the MIME type: a "type=program;..." line
// in the mimeapps.list files of the configuration folders, or in the mimeapps.list and
// applications/mimeinfo.cache files of the data folders (each list most important first, as
// the XDG base directories give them). A type removed for every program counts as none.
bool HasDesktopApplicationFor(const std::string& mimeType, const std::vector<std::string>& configFolders,
                              const std::vector<std::string>& dataFolders);

// The desktop shell unless a test installed another; null restores it.
IShell& GetShell();
void InstallShell(IShell* shell);

}  // namespace Platform
