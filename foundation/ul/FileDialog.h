#pragma once

#include "platform/WindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UL {

// Flags of the file dialog, with the values callers have always passed.
enum FileDialogFlag : std::uint32_t {
    kOfnReadOnly = 0x00000001,
    kOfnOverwritePrompt = 0x00000002,
    kOfnHideReadOnly = 0x00000004,
    kOfnNoChangeDir = 0x00000008,
    kOfnEnableHook = 0x00000020,
    kOfnAllowMultiSelect = 0x00000200,
    kOfnPathMustExist = 0x00000800,
    kOfnFileMustExist = 0x00001000,
    kOfnExplorer = 0x00080000,
    kOfnEnableSizing = 0x00800000,
};

// One entry of a file dialog's type list. A description not ending in "Files"
// gets " Files" ("MIDI" becomes "MIDI Files"); a pattern starting with "."
// gets a "*" (".mid" becomes "*.mid").
class CFileFilter {
public:
    CFileFilter(const std::string& description, const std::string& pattern);
    const std::string& GetDescription() const { return m_description; }
    const std::string& GetPattern() const { return m_pattern; }

    // "desc (pattern)|pattern|" per entry and one more "|" at the end.
    static std::string MakeFilterText(const std::vector<CFileFilter>& filters);

private:
    std::string m_description;
    std::string m_pattern;
};

// The open and save dialog. The filter text pairs descriptions and patterns
// with "|" ("All Files (*.*)|*.*|"); several patterns of one entry are
// separated by ";". The folder, file name and type choice can be kept in the
// profile between runs.
class CFileDialogA {
public:
    // Null texts count as empty; a null filter lists all files, a null title
    // reads "Open" or "Save As". Flags 0 select the defaults of the kind.
    CFileDialogA(bool open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                 std::uint32_t flags = 0, const char* filter = nullptr, const char* title = nullptr,
                 Platform::WindowHandle parent = nullptr);
    // The same with text strings: an empty filter or title gets the default.
    CFileDialogA(bool open, const std::string& defaultExtension, const std::string& fileName, std::uint32_t flags,
                 const std::string& filter, const std::string& title = std::string(),
                 Platform::WindowHandle parent = nullptr);
    CFileDialogA(bool open, const std::string& defaultExtension, const std::string& fileName, std::uint32_t flags,
                 const std::vector<CFileFilter>& filters, const std::string& title = std::string(),
                 Platform::WindowHandle parent = nullptr);
    virtual ~CFileDialogA() = default;

    void SetDefaultExtension(const std::string& extension);
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    void SetFlags(std::uint32_t flags);
    void SetFilter(const std::string& filter) { m_filter = filter; }
    void SetTitle(const std::string& title) { m_title = title; }
    void SetInitialDirectory(const std::string& folder) { m_initialFolder = folder; }
    // Character-string forms: a null text counts as empty.
    void SetDefaultExtension(const char* extension) { SetDefaultExtension(Text(extension)); }
    void SetFileName(const char* fileName) { SetFileName(Text(fileName)); }
    void SetFilter(const char* filter) { SetFilter(Text(filter)); }
    void SetTitle(const char* title) { SetTitle(Text(title)); }
    void SetInitialDirectory(const char* folder) { SetInitialDirectory(Text(folder)); }
    void SetFilterIndex(std::int32_t index) { m_filterIndex = index; }

    // Bind a value to the profile: read now (the default when nothing is
    // stored), written back by DoModal.
    void LoadInitialDirectory(const std::string& section, const std::string& entry, const std::string& fallback);
    void LoadFileName(const std::string& section, const std::string& entry, const std::string& fallback);
    void LoadFilterIndex(const std::string& section, const std::string& entry, std::int32_t fallback);

    // kIdOk or kIdCancel. Afterwards the last folder shown and the filter index
    // are written to the profile whatever the result, the file name only on OK.
    int DoModal();

    std::string GetPathName() const;
    std::string GetFileName() const;
    // The name without, and the extension without its dot; the extension starts at the
    // name's last dot, a leading one too.
    std::string GetFileTitle() const;
    std::string GetFileExt() const;
    // The path up to the file name, with its trailing "/".
    std::string GetFolderPath() const;
    std::vector<std::string> GetPathNames() const { return m_paths; }
    // 1-based, as the type list counts.
    std::int32_t GetFilterIndex() const { return m_filterIndex; }

    bool IsOpenDialog() const { return m_open; }
    std::uint32_t GetFlags() const { return m_flags; }
    const std::string& GetDefaultExtension() const { return m_defaultExtension; }
    const std::string& GetFilter() const { return m_filter; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetInitialDirectory() const { return m_initialFolder; }
    const std::string& GetInitialFileName() const { return m_fileName; }

protected:
    // The dialog went to another folder: it becomes the initial folder, and the
    // caption shows it after the title.
    virtual void OnFolderChange(Platform::WindowHandle dialog, const std::string& folder);

private:
    static std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

    struct SProfileKey {
        std::string section;
        std::string entry;
        bool IsSet() const { return !section.empty() && !entry.empty(); }
    };

    bool m_open;
    Platform::WindowHandle m_parent;
    std::uint32_t m_flags = 0;
    std::string m_defaultExtension;
    std::string m_fileName;
    std::string m_filter;
    std::string m_title;
    std::string m_initialFolder;
    std::int32_t m_filterIndex = 0;
    std::vector<std::string> m_paths;
    SProfileKey m_folderKey;
    SProfileKey m_fileNameKey;
    SProfileKey m_filterIndexKey;
};

// Title + " - " + the folder with a trailing "/".
std::string MakeFolderCaption(const std::string& title, const std::string& folder);

}  // namespace UL
