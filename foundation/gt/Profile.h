#pragma once

// The application profile: text values by section and entry, kept in the settings file
// the application installed (an INI file below $XDG_CONFIG_HOME). Section and entry
// names are compared without case. Integers are stored as decimal text.

#include <cstdint>
#include <string>

namespace GT {

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& defaultValue);
bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
// A stored text is read as a number the way ToLong reads it: "12abc" gives 12, "abc" 0;
// only a missing entry gives the default.
std::int32_t GetProfileInt(const std::string& section, const std::string& entry, std::int32_t defaultValue);
void WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t value);

// The profile addressed by one path «Section/Entry»; a path without '/' names section
// and entry alike.
class IProfile {
public:
    virtual ~IProfile() = default;
    virtual std::int32_t GetInt(const std::string& path, std::int32_t defaultValue) = 0;
    virtual std::string GetString(const std::string& path, const std::string& defaultValue) = 0;
    virtual void WriteInt(const std::string& path, std::int32_t value) = 0;
    virtual void WriteString(const std::string& path, const std::string& value) = 0;
};

class CIniProfile : public IProfile {
public:
    std::int32_t GetInt(const std::string& path, std::int32_t defaultValue) override;
    std::string GetString(const std::string& path, const std::string& defaultValue) override;
    void WriteInt(const std::string& path, std::int32_t value) override;
    void WriteString(const std::string& path, const std::string& value) override;

    static CIniProfile& GetInstance();

private:
    static constexpr char kSeparator = '/';
    static void Split(const std::string& path, std::string& section, std::string& entry);
};

}  // namespace GT
