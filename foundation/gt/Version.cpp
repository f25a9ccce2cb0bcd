/*
 * Answers version queries by name from build constants and keeps the file version text in the
 * profile to detect a change. Ask IsVersionChanged before calling StoreVersionInProfile, because
 * storing overwrites the text that the check compares with.
 */
#include "foundation/gt/Version.h"

#include "foundation/gt/Profile.h"

#include <ZteVersion.h>

namespace GT {

namespace {

std::string VersionNumbers(const char* separator) {
    return std::to_string(ZteVersion::kMajor) + separator + std::to_string(ZteVersion::kMinor) + separator +
           std::to_string(ZteVersion::kPatch) + separator + std::to_string(ZteVersion::kBuild);
}

}  // namespace

std::string GetExeVersionString(const std::string& name) {
    if (name == "FileVersion") {
        return VersionNumbers(".");
    }
    if (name == "ProductVersion") {
        return VersionNumbers(", ");
    }
    if (name == "ProductName" || name == "FileDescription") {
        return ZteVersion::kApplicationTitle;
    }
    if (name == "CompanyName") {
        return ZteVersion::kCompanyKey;
    }
    if (name == "LegalCopyright") {
        return std::string("Copyright (C) ") + ZteVersion::kCompanyKey;
    }
    return {};
}

std::string GetInstanceVersionString(const std::string& name) { return GetExeVersionString(name); }

std::string GetStoredVersion() { return GetProfileString("Version", "FileVersion", ""); }

void StoreVersionInProfile() { WriteProfileString("Version", "FileVersion", GetExeVersionString("FileVersion")); }

// Compares for equality only, so an older program version counts as changed just like a newer one.
bool IsVersionChanged() { return GetStoredVersion() != GetExeVersionString("FileVersion"); }

}  // namespace GT
