/*
 * Splits, joins, checks and classifies paths as plain text; only MakeAbsolutePath may consult the
 * system, for the current folder. There are two ways to cut a file name: SplitPath and SplitPathSz
 * cut at the last dot and keep every character, while CPath goes through the tokenizer and merges
 * runs of dots. Media types come from one table whose positions are the type numbers, and
 * GetMediaFileTypeOfPath feeds it the extension that CPath finds.
 */
#include "foundation/gt/Path.h"

#include "foundation/gt/Text.h"
#include "foundation/gt/Tokenizer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace GT {

namespace {

// The extension runs from the name's last dot, also when that dot is the name's first
// character: ".mid" is the extension ".mid" without a title, as the pattern "*.mid" matches
// it, and title + extension always give the name back. std::filesystem splits
// otherwise: it gives ".mid" no extension (the whole name is its stem), nor "." and "..".
void SplitFileName(const std::string& name, std::string& title, std::string& extension) {
    // For "a..b" the last dot is at 2, giving title "a." and extension ".b"; "name." gives "name"
    // and ".".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        title = name;
        extension.clear();
    } else {
        title = name.substr(0, dot);
        extension = name.substr(dot);
    }
}

// A run of dots counts as one: "file..txt" is title "file" and extension ".txt". The name is escaped
// first so that quotes in it never open a quoted section of the tokenizer.
void SplitFileNameAtDots(const std::string& name, std::string& title, std::string& extension) {
    const CTokenizer tokens(EscapeQuotes(name), '.', true);
    const int last = tokens.GetCount() - 1;
    // With fewer than two tokens there is no extension, and the untouched name is used, so nothing
    // needs unescaping.
    if (last <= 0) {
        title = name;
        extension.clear();
        return;
    }
    std::string joined = tokens.GetToken(0);
    for (int i = 1; i < last; ++i) {
        joined += '.';
        joined += tokens.GetToken(i);
    }
    // The tokens are still in escaped form here, so the quotes are restored only after joining.
    title = UnescapeQuotes(joined);
    extension = "." + UnescapeQuotes(tokens.GetToken(last));
}

void CopyCut(const std::string& text, char* out, std::size_t size) {
    if (!out) {
        return;
    }
    // One byte is kept for the NUL, so size must be at least 1; a 256-byte array takes 255 bytes
    // of text.
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

}  // namespace

std::string ConvertPathSeparators(const std::string& path, bool toForward) {
    std::string out = path;
    const char from = toForward ? '\\' : '/';
    const char to = toForward ? '/' : '\\';
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

void SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* title,
               std::string* extension) {
    const std::size_t slash = path.rfind('/');
    // For "/a/b.txt" the slash is at 2 and the name starts at 3, so the folder is "/a/". Without a
    // slash the folder is empty and the whole path is the name.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string t;
    std::string e;
    SplitFileName(path.substr(nameStart), t, e);
    if (drive) {
        drive->clear();
    }
    if (folder) {
        *folder = path.substr(0, nameStart);
    }
    if (title) {
        *title = t;
    }
    if (extension) {
        *extension = e;
    }
}

void SplitPathSz(const char* path, char* drive, char* folder, char* title, char* extension) {
    std::string d;
    std::string f;
    std::string t;
    std::string e;
    // A null path is split as an empty one, which gives four empty parts.
    SplitPath(path ? path : "", &d, &f, &t, &e);
    CopyCut(d, drive, kMaxDrive);
    CopyCut(f, folder, kMaxFolder);
    CopyCut(t, title, kMaxTitle);
    CopyCut(e, extension, kMaxExtension);
}

std::string SetTrailingBackslash(const std::string& path, bool add) {
    std::string out = path;
    if (add) {
        AppendIfMissing(out, '/');
    } else if (out != "/") {
        RemoveTrailingChar(out, '/');
    }
    return out;
}

std::string StripTrailingBackslash(const std::string& path) {
    std::string out = path;
    RemoveTrailingChar(out, '/');
    return out;
}

bool IsValidPath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

// Cutting at the separator first keeps dots in folder names out of the extension: "v1.2/readme"
// has none.
void CPath::Set(const std::string& path, char separator) {
    m_separator = separator;
    const std::size_t last = path.rfind(separator);
    const std::size_t nameStart = last == std::string::npos ? 0 : last + 1;
    m_folder = path.substr(0, nameStart);
    SplitFileNameAtDots(path.substr(nameStart), m_title, m_extension);
}

std::string MakeAbsolutePath(const std::string& path) {
    if (!IsValidPath(path)) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Normalising is purely textual, so "/a/link/../b" becomes "/a/b" even when link is a symbolic
    // link to somewhere else. The path need not exist.
    return error ? std::string() : absolute.lexically_normal().string();
}

void AppendIfMissing(std::string& text, char character) {
    if (text.empty() || text.back() != character) {
        text.push_back(character);
    }
}

void RemoveTrailingChar(std::string& text, char character) {
    if (!text.empty() && text.back() == character) {
        text.pop_back();
    }
}

bool IsShortcutPath(const std::string& path) {
    // The length test comes first because size() - 4 is unsigned and would wrap for shorter texts.
    return path.size() >= 4 && ToLower(std::string_view(path).substr(path.size() - 4)) == ".lnk";
}

bool IsValidFileName(const std::string& name) {
    // The explicit length 10 keeps the NUL in the set; without it the string would end before that
    // character.
    return !name.empty() && name.front() != '.' && name.find_first_of(std::string("\"*/:<>?\\|\0", 10)) == std::string::npos;
}

bool IsValidListName(const std::string& name) {
    return IsValidFileName(name) && name.find_first_of(",;") == std::string::npos;
}

namespace {
// The position is the type number that callers see, so the order must stay, and the literal 8 in
// the functions below must match the length.
const char* const kMediaExtensions[] = {".wav", ".aif", ".mp3", ".mid", ".bmp", ".jpg", ".png", ".gif"};
}

int GetMediaFileType(const std::string& extension) {
    const std::string lower = ToLower(extension);
    for (int type = 0; type < 8; ++type) {
        if (lower == kMediaExtensions[type]) {
            return type;
        }
    }
    // Alternative spellings are only recognised, never produced: ".jpeg" gives 5, and
    // GetMediaFileExtension(5) gives ".jpg".
    if (lower == ".aiff") {
        return 1;
    }
    if (lower == ".jpe" || lower == ".jpeg") {
        return 5;
    }
    return 8;
}

std::string GetMediaFileExtension(int type) { return type >= 0 && type < 8 ? kMediaExtensions[type] : ""; }

int GetMediaFileTypeOfPath(const std::string& path) { return GetMediaFileType(CPath(path, '/').GetExtension()); }

}  // namespace GT
