#pragma once

#include "platform/WindowSystem.h"

#include <functional>
#include <string>
#include <vector>

namespace Platform {

// One choice of a file dialog's type list: a description and its patterns ("*.wav").
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

struct FileDialogRequest {
    bool open = true;
    std::string title;
    std::string folder;
    std::string fileName;
    std::string defaultSuffix;  // without the dot
    std::vector<FileFilter> filters;
    int filterIndex = 0;  // 0-based
    bool fileMustExist = false;
    bool confirmOverwrite = false;
    bool multiSelect = false;
    WindowHandle parent = nullptr;
    // Called with the dialog window whenever it shows another folder, first when it opens.
    std::function<void(WindowHandle dialog, const std::string& folder)> folderChanged;
};

struct FileDialogResult {
    bool accepted = false;
    std::vector<std::string> paths;
    int filterIndex = 0;  // 0-based
};

// The open and save dialog.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual FileDialogResult Run(const FileDialogRequest& request) = 0;
};

// The program keeps the Qt dialog (not the desktop's own, so that it behaves
// the same everywhere); tests install a scripted one. Null restores the Qt one.
IFileDialogs& GetFileDialogs();
void InstallFileDialogs(IFileDialogs* fileDialogs);

}  // namespace Platform
