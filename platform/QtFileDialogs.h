#pragma once

#include "platform/FileDialogs.h"

namespace Platform {

// QFileDialog, always Qt's own widget dialog. Patterns become Qt's name filters
// ("Wave Files (*.wav *.aif)").
class CQtFileDialogs final : public IFileDialogs {
public:
    FileDialogResult Run(const FileDialogRequest& request) override;
};

}  // namespace Platform
