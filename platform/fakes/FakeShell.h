#pragma once

#include "platform/Installed.h"
#include "platform/Shell.h"

#include <string>
#include <vector>

namespace Platform {

// Records the documents it is asked to open.
class CFakeShell final : public IShell {
public:
    std::vector<std::string> opened;
    bool result = true;
    // What CanOpenDocument answers: whether the desktop has a program for the file.
    bool canOpen = true;

    bool OpenDocument(const std::string& path) override {
        opened.push_back(path);
        return result;
    }
    bool CanOpenDocument(const std::string&) override { return canOpen; }
};

// Installs the fake for the life of a scope.
using CShellScope = CInstallScope<IShell>;

}  // namespace Platform
