#pragma once

#include "platform/FileDialogs.h"
#include "platform/Installed.h"

#include <deque>

namespace Platform {

// A file dialog that plays back scripted answers: the folders the user walks
// through, then the result. Every request is kept for the test to inspect.
class CFakeFileDialogs final : public IFileDialogs {
public:
    struct Answer {
        std::vector<std::string> folders;
        FileDialogResult result;
    };
    std::deque<Answer> answers;
    std::vector<FileDialogRequest> requests;

    FileDialogResult Run(const FileDialogRequest& request) override {
        requests.push_back(request);
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (request.folderChanged) {
            std::vector<std::string> folders{request.folder};
            folders.insert(folders.end(), answer.folders.begin(), answer.folders.end());
            for (const std::string& folder : folders) {
                request.folderChanged(nullptr, folder);
            }
        }
        return answer.result;
    }
};

using CFileDialogsScope = CInstallScope<IFileDialogs>;

}  // namespace Platform
