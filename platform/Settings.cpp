/*
 * Keeps named text values in sections, in memory or backed by an INI file. A section or entry with
 * a new name goes to the end, so the order of first writing is kept. CIniSettingsFile parses its
 * file once through FromIniText; reads then come from memory, while Write changes memory and saves
 * the output of ToIniText. Escape and Unescape must stay a matching pair, or saved values come
 * back changed.
 */
#include "platform/Settings.h"

#include "platform/FileSystem.h"
#include "platform/Installed.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Platform {

namespace {

// Independent of the locale. Bytes outside ASCII stay as they are, so accented letters that differ
// in case make different names.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Values may hold any byte; the file keeps one per line. Control bytes, backslashes and
// blanks at either end (which reading trims) are written as \xHH or \\; names also
// escape the characters that carry the INI syntax.
std::string Escape(const std::string& text, bool isName) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool atEdge = i == 0 || i + 1 == text.size();
        // In a name, "=" would split the line early, brackets could make it a section header, and
        // a leading ";" or "#" a comment. A value starts after the first "=", so it needs none of
        // this.
        const bool syntax = isName && (c == '=' || c == '[' || c == ']' || (i == 0 && (c == ';' || c == '#')));
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || syntax || (atEdge && IsBlank(static_cast<char>(c)))) {
            out += "\\x";
            // High half first: a tab (9) becomes \x09, and the name a=b becomes a\x3Db.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = AsciiLower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One pass from left to right, so decoded text is not decoded again: \\x41 gives the four
// characters \x41, not the letter A.
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
                   HexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            out += text[i];  // not one of ours: kept as it stands
        }
    }
    return out;
}

// Makes one path component that is neither empty nor a step to another folder: an empty name
// becomes "_" and ".." becomes "_..".
std::string SafeName(const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '/', '_');
    if (out.empty() || out == "." || out == "..") {
        out = "_" + out;
    }
    return out;
}

}  // namespace

bool CMemorySettings::Read(const std::string& section, const std::string& entry, std::string& value) {
    for (const CSection& s : m_sections) {
        if (!SameName(s.name, section)) {
            continue;
        }
        for (const CEntry& e : s.entries) {
            if (SameName(e.name, entry)) {
                value = e.value;
                return true;
            }
        }
        // Section names are unique, because Write and FromIniText reuse a section whose name
        // matches, so there is no other to look in.
        return false;
    }
    return false;
}

bool CMemorySettings::Write(const std::string& section, const std::string& entry, const std::string& value) {
    auto s = std::find_if(m_sections.begin(), m_sections.end(),
                          [&](const CSection& x) { return SameName(x.name, section); });
    if (s == m_sections.end()) {
        m_sections.push_back({section, {}});
        s = m_sections.end() - 1;
    }
    auto e = std::find_if(s->entries.begin(), s->entries.end(), [&](const CEntry& x) { return SameName(x.name, entry); });
    if (e == s->entries.end()) {
        s->entries.push_back({entry, value});
    } else {
        e->value = value;
    }
    return true;
}

std::string CMemorySettings::ToIniText() const {
    std::string text;
    for (const CSection& s : m_sections) {
        if (!text.empty()) {
            text += '\n';
        }
        text += "[" + Escape(s.name, true) + "]\n";
        for (const CEntry& e : s.entries) {
            text += Escape(e.name, true) + "=" + Escape(e.value, false) + "\n";
        }
    }
    return text;
}

void CMemorySettings::FromIniText(const std::string& text) {
    m_sections.clear();
    CSection* current = nullptr;
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        // getline keeps the '\r' of a CRLF line end. When the line holds nothing else,
        // find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty line.
        const std::string_view line = TrimBlanks(std::string_view(raw).substr(0, raw.find_last_not_of('\r') + 1));
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            // Trimming must come before Unescape: outer blanks are layout, while escaped ones
            // belong to the text, so \x20a still gives a name that starts with a blank.
            const std::string name = Unescape(TrimBlanks(line.substr(1, line.size() - 2)));
            auto s = std::find_if(m_sections.begin(), m_sections.end(),
                                  [&](const CSection& x) { return SameName(x.name, name); });
            if (s == m_sections.end()) {
                m_sections.push_back({name, {}});
                s = m_sections.end() - 1;
            }
            // Adding a section may move the vector's storage and invalidate this pointer, but that
            // happens only on a header line, which sets it again here.
            current = &*s;
            continue;
        }
        // The first "=" divides the line: a=b=c gives the name a and the value b=c.
        const std::size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos) {
            continue;
        }
        const std::string name = Unescape(TrimBlanks(line.substr(0, equals)));
        const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                       [&](const CEntry& x) { return SameName(x.name, name); });
        if (!name.empty() && !known) {
            current->entries.push_back({name, Unescape(TrimBlanks(line.substr(equals + 1)))});
        }
    }
}

// A file that cannot be opened leaves the store empty, with no error reported.
CIniSettingsFile::CIniSettingsFile(std::string path) : m_path(std::move(path)) {
    std::ifstream in(m_path, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        FromIniText(text.str());
    }
}

bool CIniSettingsFile::Write(const std::string& section, const std::string& entry, const std::string& value) {
    // Memory changes first because the file is written from the whole store. After a false result
    // Read still gives the new value, though it was not saved.
    CMemorySettings::Write(section, entry, value);
    const std::size_t slash = m_path.rfind('/');
    // A bare file name, or one directly under "/", has no folder to create.
    if (slash != std::string::npos && slash > 0 && !CreateFolders(m_path.substr(0, slash), 0700)) {
        return false;
    }
    // Earlier writes cut short by a crash left their temporaries beside the file.
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    RemoveLeftoverTemporaries(slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash),
                              [&name](std::string_view target) { return target == name; });
    return WriteFileAtomically(m_path, ToIniText(), 0600);
}

std::string ApplicationSettingsPath(const std::string& company, const std::string& title) {
    // The company "a/b" with the title "x" gives a_b/x.ini below the configuration folder.
    return GetConfigHome() + "/" + SafeName(company) + "/" + SafeName(title) + ".ini";
}

ISettings& GetSettings() { return InstalledOr<ISettings, CMemorySettings>(); }

void InstallSettings(ISettings* settings) { InstalledSlot<ISettings>() = settings; }

}  // namespace Platform
