#pragma once

#include <string>
#include <vector>

namespace Platform {

// Named text values in sections: the application's profile. Section and entry names
// are compared without regard to ASCII case; the case first written is kept.
class ISettings {
public:
    virtual ~ISettings() = default;
    // False, with the value untouched, when the entry is missing.
    virtual bool Read(const std::string& section, const std::string& entry, std::string& value) = 0;
    virtual bool Write(const std::string& section, const std::string& entry, const std::string& value) = 0;
};

// Sections and entries kept in memory in the order first written.
class CMemorySettings : public ISettings {
public:
    bool Read(const std::string& section, const std::string& entry, std::string& value) override;
    bool Write(const std::string& section, const std::string& entry, const std::string& value) override;

    // INI text of the whole store, and the store rebuilt from such text. Lines that are
    // not a section header or "name=value" inside a section are skipped; when a name
    // repeats, the first value holds.
    std::string ToIniText() const;
    void FromIniText(const std::string& text);

protected:
    struct CEntry {
        std::string name;
        std::string value;
    };
    struct CSection {
        std::string name;
        std::vector<CEntry> entries;
    };
    std::vector<CSection> m_sections;
};

// An INI file: read once when constructed, written back whole (atomically) on every
// change, as a registry would keep a value at once. Its folder is created with mode
// 0700 on the first write.
class CIniSettingsFile final : public CMemorySettings {
public:
    explicit CIniSettingsFile(std::string path);
    bool Write(const std::string& section, const std::string& entry, const std::string& value) override;
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};

// "$XDG_CONFIG_HOME/<company>/<application title>.ini". A "/" inside either name is
// written as "_", so neither can lead out of the folder.
std::string ApplicationSettingsPath(const std::string& company, const std::string& title);

// The profile everything reads and writes. Until the application installs its file,
// an in-memory store answers (nothing is kept). Passing null restores that store.
ISettings& GetSettings();
void InstallSettings(ISettings* settings);

}  // namespace Platform
