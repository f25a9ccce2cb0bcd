#pragma once

#include <string>

namespace Platform {

// Qt's own texts (standard buttons, the file dialog, edit menus) in the program's
// language: "ja" loads Qt's Japanese catalogue from the Qt installation's
// translations folder, an empty or "en" language removes it again. False when the
// catalogue is missing: Qt's texts then stay English.
bool InstallQtTranslations(const std::string& language);

// The language whose catalogue is installed; empty when none.
std::string GetInstalledQtTranslations();

}  // namespace Platform
