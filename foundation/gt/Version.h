#pragma once

// The program's version texts, built from the constants the build generates, and the
// check whether the version changed since the last run.

#include <string>

namespace GT {

// The version text of that name: "FileVersion" ("1.0.0.0"), "ProductVersion"
// ("1, 0, 0, 0"), "ProductName", "FileDescription", "CompanyName", "LegalCopyright".
// Empty for any other name. The program is one file, so both forms give the same.
std::string GetExeVersionString(const std::string& name);
std::string GetInstanceVersionString(const std::string& name);

// Section "Version", entry "FileVersion" of the profile.
std::string GetStoredVersion();
void StoreVersionInProfile();
// True when the stored version differs from this program's (also when none is stored).
bool IsVersionChanged();

}  // namespace GT
