/*
 * Wraps std::filesystem, the C library and the platform layer in calls that report failure through
 * their result, using the error_code overloads for file system queries and changes. Paths are
 * generally screened by IsValidPath before the system sees them. The module path feeds the module
 * folder, which in turn feeds the data folder, and each is cached in a function-local static.
 * Folder copies are built under a temporary sibling name and then renamed into place, so the
 * destination is not filled piece by piece.
 */
#include "foundation/gt/FileSystem.h"

#include "foundation/gt/Path.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"

#include "ZteVersion.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace GT {

namespace fs = std::filesystem;

namespace {

// A name beside `path` that nothing else uses, for building a replacement.
fs::path SiblingName(const fs::path& path, const char* purpose) {
    static std::atomic<unsigned> counter{0};
    // A bare name has an empty parent, so "." stands in. Staying in the target's own folder lets
    // the finished copy be moved into place by a rename.
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    for (;;) {
        // For "/data/Kits" and "copy" the name starts "/data/.Kits.copy-", then the process id and
        // the counter. The leading dot also keeps it out of ListFolder's results.
        const fs::path candidate = parent / ("." + path.filename().string() + "." + purpose + "-" +
                                             std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)));
        std::error_code error;
        // Looks at the entry itself without following links, so a dangling link counts as a taken
        // name.
        if (!fs::exists(fs::symlink_status(candidate, error))) {
            return candidate;
        }
    }
}

// Adds the owner's write permission to a file, or to the files below a folder; the folders' own
// permissions stay as they are. Links are followed just for the path first given.
bool ClearReadOnlyOf(const fs::path& path, bool followLink) {
    std::error_code error;
    const fs::file_status status = followLink ? fs::status(path, error) : fs::symlink_status(path, error);
    if (error) {
        return false;
    }
    if (fs::is_symlink(status)) {
        return true;  // what a link inside the folder points to is not ours to change
    }
    if (!fs::is_directory(status)) {
        if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
        }
        return !error;
    }
    // The names are gathered before any change, so a listing that fails leaves the files of this
    // folder untouched.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error) {
        return false;
    }
    bool ok = true;
    for (const fs::path& entry : entries) {
        // The recursive call stands left of && so that the remaining entries are still handled
        // after one has failed.
        ok = ClearReadOnlyOf(entry, false) && ok;
    }
    return ok;
}

std::string CanonicalOrEmpty(const std::string& path) {
    std::error_code error;
    // Resolves links in the part that exists and normalises the rest, so a destination not yet
    // created still gets a comparable form.
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? std::string() : canonical.string();
}

// Compares whole path components: "/a/bc" is not inside "/a/b", because the character after the
// prefix is not a slash. The outer path must not be empty, which CopyFolder checks first.
bool IsInside(const std::string& inner, const std::string& outer) {
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (outer.back() == '/' || inner[outer.size()] == '/');
}

}  // namespace

std::string GetModulePath() {
    static std::string path;
    // An empty answer is not kept, so the next call asks the platform again.
    if (path.empty()) {
        path = Platform::GetExecutablePath();
    }
    return path;
}

std::string GetModuleDirectory() {
    static std::string folder;
    if (folder.empty()) {
        const std::string path = GetModulePath();
        const std::size_t slash = path.rfind('/');
        // "/opt/app/bin/tool" gives "/opt/app/bin"; a program directly in the root gives "/" and
        // not an empty text.
        folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    }
    return folder;
}

// A Script folder beside the program wins. Otherwise "/usr/bin" leads to "/usr/share/" plus
// dataName, and if that folder is absent the program folder is returned even though it has no
// Script.
std::string FindDataDirectory(const std::string& programFolder, const std::string& dataName) {
    if (DirectoryExists(programFolder + "/Script")) {
        return programFolder;
    }
    const std::size_t slash = programFolder.rfind('/');
    const std::string parent = slash == std::string::npos || slash == 0 ? std::string() : programFolder.substr(0, slash);
    const std::string installed = parent + "/share/" + dataName;
    return DirectoryExists(installed) ? installed : programFolder;
}

std::string GetDataDirectory() {
    // Searched once per process; folders created later do not change the answer.
    static const std::string folder = FindDataDirectory(GetModuleDirectory(), ZteVersion::kDataFolderName);
    return folder;
}

std::string GetSpecialFolderPath(ESpecialFolder folder) {
    switch (folder) {
        case ESpecialFolder::LocalAppData:
            return Platform::GetDataHome();
        case ESpecialFolder::CommonDocuments:
            return Platform::GetDocumentsFolder();
    }
    return {};
}

std::string GetTempFolder() {
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error || !fs::is_directory(temp, error)) {
        return GetModuleDirectory();
    }
    std::string text = temp.string();
    // The root has to keep its slash, or the result would be empty.
    if (text != "/") {
        RemoveTrailingChar(text, '/');
    }
    return text;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    // Anything that exists and is not a folder counts, devices included. Links are followed, so a
    // dangling one does not exist here.
    return IsValidPath(path) && fs::exists(path, error) && !fs::is_directory(path, error);
}

bool DirectoryExists(const std::string& path) {
    std::error_code error;
    return IsValidPath(path) && fs::is_directory(path, error);
}

bool RemoveFile(const std::string& path) { return IsValidPath(path) && std::remove(path.c_str()) == 0; }

bool RenameFile(const std::string& oldPath, const std::string& newPath) {
    // An existing file at newPath is replaced, and a rename between two file systems fails.
    return IsValidPath(oldPath) && IsValidPath(newPath) && std::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

bool CopyFile(const std::string& source, const std::string& destination, bool accessibleToAll) {
    if (!IsValidPath(source) || !IsValidPath(destination) || !Platform::CopyFileAtomically(source, destination)) {
        return false;
    }
    // The copy already succeeded, so a failure to change permissions is not reported.
    if (accessibleToAll) {
        MakeAccessibleToAll(destination);
    }
    return true;
}

bool CopyFileByStreams(const std::string& source, const std::string& destination) {
    return CopyFile(source, destination, false);
}

bool CreateDirectoryPath(const std::string& path, bool accessibleToAll) {
    if (!IsValidPath(path) || !Platform::CreateFolders(path, 0700)) {
        return false;
    }
    if (accessibleToAll) {
        MakeAccessibleToAll(path);
    }
    return true;
}

bool DeleteFolder(const std::string& path) {
    if (!IsValidPath(path)) {
        return false;
    }
    // The link itself is tested for existence, but the comparison with "/" follows it. A missing
    // folder is a failure, as is any error in that comparison.
    const std::string folder = StripTrailingBackslash(path);
    std::error_code error;
    // The root, however it is spelt ("/..", "//", a link to it), is never a folder to delete.
    if (folder.empty() || !fs::exists(fs::symlink_status(folder, error)) || fs::equivalent(folder, "/", error) ||
        error) {
        return false;
    }
    // remove_all does not follow symbolic links, so what they point to outside the folder
    // survives.
    fs::remove_all(folder, error);
    return !error;
}

bool CopyFolder(const std::string& source, const std::string& destination, bool accessibleToAll) {
    if (!IsValidPath(source) || !IsValidPath(destination)) {
        return false;
    }
    // Both paths are made canonical first, so that links or ".." cannot hide that the two folders
    // are the same or nested.
    const std::string from = CanonicalOrEmpty(StripTrailingBackslash(source));
    const std::string to = CanonicalOrEmpty(StripTrailingBackslash(destination));
    std::error_code error;
    // Copying a folder onto itself, into itself or over a folder holding it would lose it.
    if (from.empty() || to.empty() || to == "/" || from == to || IsInside(to, from) || IsInside(from, to) ||
        !fs::is_directory(from, error)) {
        return false;
    }
    const fs::path target(to);
    const fs::path copy = SiblingName(target, "copy");
    // Links are copied as links, not as the content they point to. The destination has not been
    // touched yet, so a failure here only needs the partial copy removed.
    fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        fs::remove_all(copy, error);
        return false;
    }
    if (fs::exists(fs::symlink_status(target, error))) {
        const fs::path old = SiblingName(target, "old");
        // The old folder is moved aside instead of deleted, so that it can be put back if the
        // second rename fails.
        fs::rename(target, old, error);
        if (!error) {
            fs::rename(copy, target, error);
            if (error) {
                std::error_code ignored;
                // Uses its own error code, so that a successful move back does not wipe out the
                // failure that is still to be reported.
                fs::rename(old, target, ignored);
            } else {
                fs::remove_all(old, error);
                error.clear();  // the copy is in place; a leftover of the old one is no failure
            }
        }
    } else {
        fs::rename(copy, target, error);
    }
    if (error) {
        std::error_code ignored;
        // Reached when either rename failed; the finished copy has no place to go and is removed.
        fs::remove_all(copy, ignored);
        return false;
    }
    if (accessibleToAll) {
        MakeAccessibleToAll(to);
    }
    return true;
}

bool ClearReadOnly(const std::string& path) { return IsValidPath(path) && ClearReadOnlyOf(path, true); }

bool MakeAccessibleToAll(const std::string& path) { return ClearReadOnly(path); }

bool GetFileSize(const std::string& path, std::uint64_t& size) {
    std::error_code error;
    // Folders and devices are refused; a link to a regular file gives the size of its target. The
    // size argument is written only on success.
    if (!IsValidPath(path) || !fs::is_regular_file(path, error)) {
        return false;
    }
    const std::uintmax_t bytes = fs::file_size(path, error);
    if (error) {
        return false;
    }
    size = bytes;
    return true;
}

bool GetSpaceRequiredOnDrive(const std::string& path, std::uint64_t& size) {
    std::uint64_t bytes = 0;
    if (!GetFileSize(path, bytes)) {
        return false;
    }
    // Set before the allocation unit is known, so when that lookup fails the caller gets false but
    // still has the plain byte count.
    size = bytes;
    std::uint64_t unit = 0;
    // The second test keeps the rounding sum below from wrapping around.
    if (!Platform::GetAllocationUnit(path, unit) || bytes > std::numeric_limits<std::uint64_t>::max() - unit) {
        return false;
    }
    // Rounds up to whole units: 5000 bytes with a unit of 4096 give 8192, and an empty file gives
    // 0.
    size = (bytes + unit - 1) / unit * unit;
    return true;
}

bool GetDiskSpace(const std::string& path, std::uint64_t& total, std::uint64_t& free) {
    const std::string absolute = MakeAbsolutePath(path);
    if (absolute.empty()) {
        return false;
    }
    std::error_code error;
    fs::path folder(absolute);
    // Climbs to the nearest existing folder, so space can be asked for a path still to be created;
    // the loop ends at the root, which has no relative part.
    while (!fs::is_directory(folder, error) && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    const fs::space_info space = fs::space(folder, error);
    if (error) {
        return false;
    }
    total = space.capacity;
    // Takes the space an unprivileged process may use, which can be less than all free blocks.
    free = space.available;
    return true;
}

bool ListFolder(const std::string& path, std::vector<std::string>& folders, std::vector<std::string>& files) {
    if (!IsValidPath(path)) {
        return false;
    }
    std::string prefix = path;
    AppendIfMissing(prefix, '/');
    // Results are collected locally and added to the caller's lists only after the whole folder
    // was read, so a failure leaves both unchanged.
    std::vector<std::string> foundFolders;
    std::vector<std::string> foundFiles;
    std::error_code error;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.')) {
            continue;
        }
        // Links to folders count as folders; an entry whose type cannot be determined, such as a
        // dangling link, goes with the files.
        std::error_code statusError;
        (it->is_directory(statusError) ? foundFolders : foundFiles).push_back(prefix + name);
    }
    if (error) {
        return false;
    }
    // Directory order is unspecified, so the new names are sorted; entries already in the caller's
    // lists stay in front and are not merged.
    std::sort(foundFolders.begin(), foundFolders.end());
    std::sort(foundFiles.begin(), foundFiles.end());
    folders.insert(folders.end(), foundFolders.begin(), foundFolders.end());
    files.insert(files.end(), foundFiles.begin(), foundFiles.end());
    return true;
}

std::string ResolveShortcut(const std::string& path) {
    std::error_code error;
    // Acts only when the last component is itself a link; a plain file reached through a linked
    // folder comes back as given. A link that cannot be resolved is also returned unchanged.
    if (!IsValidPath(path) || !fs::is_symlink(fs::symlink_status(path, error))) {
        return path;
    }
    const fs::path target = fs::canonical(path, error);
    return error ? path : target.string();
}

std::string GetShellPath(const std::string& path) {
    std::error_code error;
    if (!IsValidPath(path)) {
        return path;
    }
    // Unlike ResolveShortcut, this resolves links anywhere in the path; one that does not exist is
    // returned as given.
    const fs::path canonical = fs::canonical(path, error);
    return error ? path : canonical.string();
}

void ShellOpen(const std::string& path) {
    if (IsValidPath(path)) {
        Platform::GetShell().OpenDocument(path);
    }
}

}  // namespace GT
