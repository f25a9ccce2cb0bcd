/*
 * Reads and writes program settings by section and entry, with numbers stored as text. The free
 * functions pass everything to Platform::GetSettings(). CIniProfile sits on top of them and takes
 * a single path, which Split divides into section and entry before each call.
 */
#include "foundation/gt/Profile.h"

#include "foundation/gt/Text.h"
#include "platform/Settings.h"

namespace GT {

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& defaultValue) {
    std::string value;
    // The default is returned only when Read reports false, so an entry stored as empty text can
    // still win over it.
    return Platform::GetSettings().Read(section, entry, value) ? value : defaultValue;
}

bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    return Platform::GetSettings().Write(section, entry, value);
}

std::int32_t GetProfileInt(const std::string& section, const std::string& entry, std::int32_t defaultValue) {
    // The default is formatted and parsed back like a stored value, so it takes effect only for an
    // entry that cannot be read; for stored text that is no number, ToLong alone decides the
    // result.
    return ToLong(GetProfileString(section, entry, FormatLong(defaultValue, 0)));
}

void WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t value) {
    WriteProfileString(section, entry, FormatLong(value, 0));
}

void CIniProfile::Split(const std::string& path, std::string& section, std::string& entry) {
    // Only the first separator divides, so later ones stay part of the entry. A path without any
    // names both the section and the entry.
    const std::size_t separator = path.find(kSeparator);
    if (separator == std::string::npos) {
        section = path;
        entry = path;
    } else {
        section = path.substr(0, separator);
        entry = path.substr(separator + 1);
    }
}

std::int32_t CIniProfile::GetInt(const std::string& path, std::int32_t defaultValue) {
    std::string section;
    std::string entry;
    Split(path, section, entry);
    return GetProfileInt(section, entry, defaultValue);
}

std::string CIniProfile::GetString(const std::string& path, const std::string& defaultValue) {
    std::string section;
    std::string entry;
    Split(path, section, entry);
    return GetProfileString(section, entry, defaultValue);
}

void CIniProfile::WriteInt(const std::string& path, std::int32_t value) {
    std::string section;
    std::string entry;
    Split(path, section, entry);
    WriteProfileInt(section, entry, value);
}

void CIniProfile::WriteString(const std::string& path, const std::string& value) {
    std::string section;
    std::string entry;
    Split(path, section, entry);
    WriteProfileString(section, entry, value);
}

CIniProfile& CIniProfile::GetInstance() {
    // Built on the first call, which the language makes thread-safe, and shared by all callers
    // afterwards.
    static CIniProfile profile;
    return profile;
}

}  // namespace GT
