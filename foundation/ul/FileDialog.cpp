/*
 * Prepares a file open or save request, runs it through the platform's dialogs and keeps the
 * chosen paths. Filters travel as one "|"-separated text, which is split into descriptions and
 * patterns just before the dialog runs. The Load methods read starting values from the profile and
 * remember the keys, so they must be called before DoModal, which writes the values back under
 * those keys. The path getters all work from the first path of the latest run and are of use only
 * after DoModal has accepted.
 */
#include "foundation/ul/FileDialog.h"

#include "foundation/gt/Path.h"
#include "foundation/gt/Profile.h"
#include "foundation/ul/Dialog.h"
#include "foundation/ul/WindowServices.h"
#include "platform/FileDialogs.h"

namespace UL {

namespace {

constexpr const char kAllFilesFilter[] = "All Files (*.*)|*.*|";

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the tail.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The caption of a dialog given none, in every language.
std::string DefaultTitle(bool open) { return open ? "Open" : "Save As"; }

// Empty parts are kept, so n separators give n + 1 parts; the filter parser relies on this to see
// the closing empty description.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// "desc|pattern|desc|pattern||": pairs up to the first empty description. UTF-8
// never has "|" inside a character, so a plain split is safe.
std::vector<Platform::FileFilter> ParseFilterText(const std::string& text) {
    std::vector<Platform::FileFilter> filters;
    const std::vector<std::string> parts = Split(text, '|');
    // "Text Files (*.txt)|*.txt||" splits into four parts: the first two make a filter and the
    // empty third ends the loop. The i + 1 test drops a description with no pattern after it.
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        Platform::FileFilter filter{parts[i], {}};
        for (const std::string& pattern : Split(parts[i + 1], ';')) {
            if (!pattern.empty()) {
                filter.patterns.push_back(pattern);
            }
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace

// Tidies short forms: "Text" with ".txt" becomes "Text Files" with "*.txt", which MakeFilterText
// writes as "Text Files (*.txt)|*.txt|".
CFileFilter::CFileFilter(const std::string& description, const std::string& pattern)
    : m_description(description), m_pattern(pattern) {
    if (!EndsWith(m_description, "Files")) {
        m_description += " Files";
    }
    if (!m_pattern.empty() && m_pattern.front() == '.') {
        m_pattern.insert(0, "*");
    }
}

std::string CFileFilter::MakeFilterText(const std::vector<CFileFilter>& filters) {
    std::string text;
    for (const CFileFilter& filter : filters) {
        text += filter.m_description + " (" + filter.m_pattern + ")|" + filter.m_pattern + "|";
    }
    // The extra separator ends the list. With no filters the text is just "|", which is not empty,
    // so the string constructor doesn't put the all-files filter in its place and the dialog gets
    // no filters.
    return text + "|";
}

// Here only a null filter or title selects the default and "" is kept as given; the string
// constructor below treats "" as absent.
CFileDialogA::CFileDialogA(bool open, const char* defaultExtension, const char* fileName, std::uint32_t flags,
                           const char* filter, const char* title, Platform::WindowHandle parent)
    : m_open(open), m_parent(parent), m_fileName(Text(fileName)), m_filter(filter ? filter : kAllFilesFilter),
      m_title(title ? title : DefaultTitle(open)) {
    SetDefaultExtension(Text(defaultExtension));
    SetFlags(flags);
}

CFileDialogA::CFileDialogA(bool open, const std::string& defaultExtension, const std::string& fileName,
                           std::uint32_t flags, const std::string& filter, const std::string& title,
                           Platform::WindowHandle parent)
    : m_open(open), m_parent(parent), m_fileName(fileName), m_filter(filter.empty() ? kAllFilesFilter : filter),
      m_title(title.empty() ? DefaultTitle(open) : title) {
    SetDefaultExtension(defaultExtension);
    SetFlags(flags);
}

CFileDialogA::CFileDialogA(bool open, const std::string& defaultExtension, const std::string& fileName,
                           std::uint32_t flags, const std::vector<CFileFilter>& filters, const std::string& title,
                           Platform::WindowHandle parent)
    : CFileDialogA(open, defaultExtension, fileName, flags, CFileFilter::MakeFilterText(filters), title, parent) {}

// Stored without its leading dot: ".txt" and "txt" both give "txt".
void CFileDialogA::SetDefaultExtension(const std::string& extension) {
    m_defaultExtension = (!extension.empty() && extension.front() == '.') ? extension.substr(1) : extension;
}

void CFileDialogA::SetFlags(std::uint32_t flags) {
    // Zero means the usual set for the dialog's direction, so m_open must already be set. Any
    // other value replaces that set whole: a save dialog given its own flags asks before
    // overwriting only if they include kOfnOverwritePrompt.
    if (flags == 0) {
        flags = m_open ? (kOfnHideReadOnly | kOfnFileMustExist | kOfnEnableSizing)
                       : (kOfnHideReadOnly | kOfnOverwritePrompt | kOfnPathMustExist | kOfnEnableSizing);
    }
    m_flags = flags | kOfnExplorer | kOfnEnableHook;
}

void CFileDialogA::LoadInitialDirectory(const std::string& section, const std::string& entry,
                                        const std::string& fallback) {
    // A set key is what makes DoModal save the value again; without this call the folder is not
    // written to the profile.
    m_folderKey = {section, entry};
    m_initialFolder = GT::GetProfileString(section, entry, fallback);
}

void CFileDialogA::LoadFileName(const std::string& section, const std::string& entry, const std::string& fallback) {
    m_fileNameKey = {section, entry};
    m_fileName = GT::GetProfileString(section, entry, fallback);
}

void CFileDialogA::LoadFilterIndex(const std::string& section, const std::string& entry, std::int32_t fallback) {
    m_filterIndexKey = {section, entry};
    m_filterIndex = GT::GetProfileInt(section, entry, fallback);
}

int CFileDialogA::DoModal() {
    Platform::FileDialogRequest request;
    request.open = m_open;
    request.parent = m_parent;
    request.title = m_title;
    request.folder = m_initialFolder;
    request.fileName = m_fileName;
    request.defaultSuffix = m_defaultExtension;
    request.filters = ParseFilterText(m_filter);
    // m_filterIndex counts from 1 and the platform's index from 0, so 3 is sent as 2. Zero or less
    // selects the first filter.
    request.filterIndex = m_filterIndex > 0 ? m_filterIndex - 1 : 0;
    request.fileMustExist = m_flags & kOfnFileMustExist;
    request.confirmOverwrite = m_flags & kOfnOverwritePrompt;
    request.multiSelect = m_flags & kOfnAllowMultiSelect;
    // The folder comes back through this callback, not from the result, so m_initialFolder may
    // differ from request.folder by the time it is saved below.
    request.folderChanged = [this](Platform::WindowHandle dialog, const std::string& folder) {
        OnFolderChange(dialog, folder);
    };
    const Platform::FileDialogResult result = Platform::GetFileDialogs().Run(request);
    // Cancelling also drops the paths of an earlier run, so the getters then return empty strings.
    m_paths = result.accepted ? result.paths : std::vector<std::string>();
    // With no filters there was nothing to choose, and the previous index stays.
    if (!request.filters.empty()) {
        m_filterIndex = result.filterIndex + 1;
    }

    // The folder and the filter index are saved even after a cancel. The file name is not, because
    // m_paths is then empty and the stored name would be overwritten with nothing.
    if (m_folderKey.IsSet()) {
        GT::WriteProfileString(m_folderKey.section, m_folderKey.entry, m_initialFolder);
    }
    if (result.accepted && m_fileNameKey.IsSet()) {
        GT::WriteProfileString(m_fileNameKey.section, m_fileNameKey.entry, GetFileName());
    }
    if (m_filterIndexKey.IsSet()) {
        GT::WriteProfileInt(m_filterIndexKey.section, m_filterIndexKey.entry, m_filterIndex);
    }
    return result.accepted ? kIdOk : kIdCancel;
}

void CFileDialogA::OnFolderChange(Platform::WindowHandle dialog, const std::string& folder) {
    // An empty folder leaves the last known one in place, and the caption then shows that one.
    if (!folder.empty()) {
        m_initialFolder = folder;
    }
    if (dialog) {
        SetWindowText(dialog, MakeFolderCaption(m_title, m_initialFolder));
    }
}

// With multiple selection this is the first path only, and the getters below inherit that.
std::string CFileDialogA::GetPathName() const { return m_paths.empty() ? std::string() : m_paths.front(); }

std::string CFileDialogA::GetFileName() const {
    std::string title;
    std::string extension;
    GT::SplitPath(GetPathName(), nullptr, nullptr, &title, &extension);
    return title + extension;
}

std::string CFileDialogA::GetFileTitle() const {
    std::string title;
    GT::SplitPath(GetPathName(), nullptr, nullptr, &title, nullptr);
    return title;
}

std::string CFileDialogA::GetFileExt() const {
    std::string extension;
    GT::SplitPath(GetPathName(), nullptr, nullptr, nullptr, &extension);
    // The extension comes back from SplitPath with its dot, which is removed here; the empty case
    // is tested first because substr(1) on an empty string throws.
    return extension.empty() ? extension : extension.substr(1);
}

std::string CFileDialogA::GetFolderPath() const {
    std::string folder;
    GT::SplitPath(GetPathName(), nullptr, &folder, nullptr, nullptr);
    return folder;
}

std::string MakeFolderCaption(const std::string& title, const std::string& folder) {
    return title + " - " + GT::SetTrailingBackslash(folder, true);
}

}  // namespace UL
