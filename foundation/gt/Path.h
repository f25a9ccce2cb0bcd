#pragma once

// Spelling and splitting of paths. Paths are UTF-8 byte strings written with '/'; on
// this system '\' is an ordinary file-name character, so nothing here converts to it
// on the way to the file system.

#include <cstddef>
#include <string>

namespace GT {

// A copy with every '\' turned into '/' (toForward) or every '/' into '\'. UTF-8 never
// uses these bytes inside a multi-byte character, so a plain byte walk is safe.
std::string ConvertPathSeparators(const std::string& path, bool toForward);

// Folder (with its final '/'), title and extension (with its '.', from the last dot of the
// file name, so ".mid" has an empty title) of a path; each output may be null. There are
// no drive letters here, so drive is always empty.
void SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* title,
               std::string* extension);
// The same into character arrays of at least these sizes; longer parts are cut to fit.
inline constexpr std::size_t kMaxDrive = 3;
inline constexpr std::size_t kMaxFolder = 256;
inline constexpr std::size_t kMaxTitle = 256;
inline constexpr std::size_t kMaxExtension = 256;
void SplitPathSz(const char* path, char* drive, char* folder, char* title, char* extension);

// Adds a final '/' (an empty path becomes "/"), or removes one, except from the root "/".
std::string SetTrailingBackslash(const std::string& path, bool add);
// Removes one final '/', also from the root (which then becomes the empty text that
// joins to "/" again).
std::string StripTrailingBackslash(const std::string& path);

// Any non-empty path without NUL bytes can be handed to the file system.
bool IsValidPath(const std::string& path);

// A path split at a separator into folder (every part but the last, each followed by the
// separator), title and extension. The file name is cut at its dots, a run of dots counting
// as one: the extension is '.' and the last part, the title the other parts joined with
// '.'. So "song.tar.gz" is title "song.tar" and extension ".gz", "file..txt" title "file"
// and extension ".txt", ".mid" an empty title with extension ".mid". GetFileName gives
// title + extension, which for a name with a run of dots is not the name itself.
class CPath {
public:
    explicit CPath(const std::string& path = std::string(), char separator = '/') { Set(path, separator); }
    void Set(const std::string& path, char separator = '/');

    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetExtension() const { return m_extension; }
    char GetSeparator() const { return m_separator; }
    std::string GetFileName() const { return m_title + m_extension; }

private:
    std::string m_folder;
    std::string m_title;
    std::string m_extension;
    char m_separator = '/';
};

// The normalised path ("." and ".." resolved as text) when absolute, else the current
// folder joined with it and normalised; empty on any error.
std::string MakeAbsolutePath(const std::string& path);

// Add or remove one final character.
void AppendIfMissing(std::string& text, char character);
void RemoveTrailingChar(std::string& text, char character);

// Ends with ".lnk", case ignored.
bool IsShortcutPath(const std::string& path);

// A name the user may give to a file: not empty, not starting with '.', none of
// " * / : < > ? \ | and no NUL. A list name also has no ',' or ';'.
bool IsValidFileName(const std::string& name);
bool IsValidListName(const std::string& name);

// Media types by extension, case ignored: 0 wave, 1 AIFF, 2 MP3, 3 MIDI, 4 BMP, 5 JPEG,
// 6 PNG, 7 GIF, 8 anything else.
int GetMediaFileType(const std::string& extension);
std::string GetMediaFileExtension(int type);
int GetMediaFileTypeOfPath(const std::string& path);

}  // namespace GT
