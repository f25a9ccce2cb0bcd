#pragma once

// Files and folders: the program's folders, existence tests, copying, removing and
// creating, sizes and free space, listing a folder and opening a document. Every
// operation reports failure by its result and shows nothing; outputs are written only
// on success.

#include <cstdint>
#include <string>
#include <vector>

namespace GT {

// The program file and its folder ('/' separators, no final '/'), computed on first use.
std::string GetModulePath();
std::string GetModuleDirectory();
// Where the program's data lies (its script, resources, wave data and manual), without a
// final '/': the program's own folder when "Script" lies beside the program (a build
// folder), else "<program folder>/../share/<dataName>" when that folder exists (an
// installed tree, wherever it was moved to); the program's folder otherwise, so that what
// is missing is reported where the build puts it. Nothing of the build machine is kept.
std::string FindDataDirectory(const std::string& programFolder, const std::string& dataName);
// FindDataDirectory for this program, computed on first use.
std::string GetDataDirectory();

enum class ESpecialFolder {
    LocalAppData,     // $XDG_DATA_HOME, by default ~/.local/share
    CommonDocuments,  // the user's documents folder
};
// Empty for a folder that cannot be found.
std::string GetSpecialFolderPath(ESpecialFolder folder);
// The temporary folder without a final '/'; the program folder when it does not exist.
std::string GetTempFolder();

bool FileExists(const std::string& path);       // exists and is not a folder
bool DirectoryExists(const std::string& path);  // exists and is a folder

bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& oldPath, const std::string& newPath);

// Copies a file over the destination. The copy is written beside the destination,
// flushed and then renamed over it, so a failed copy (a full device, a pulled stick)
// leaves an existing destination as it was; the volume needs room for the whole new
// file while the old one still exists. With accessibleToAll the copy is then made
// writable for its owner (that result is not reported).
bool CopyFile(const std::string& source, const std::string& destination, bool accessibleToAll);
bool CopyFileByStreams(const std::string& source, const std::string& destination);

// Creates the folder and every missing parent, new ones readable only by the user
// (mode 0700); then, with accessibleToAll, makes it writable for its owner.
bool CreateDirectoryPath(const std::string& path, bool accessibleToAll);
// Removes a folder and everything in it (links inside are removed, not followed).
bool DeleteFolder(const std::string& path);
// Replaces the destination folder by a copy of the source. The copy is made beside the
// destination first, so a failed copy leaves the destination as it was. Refused when
// the two are the same folder or one lies inside the other.
bool CopyFolder(const std::string& source, const std::string& destination, bool accessibleToAll);

// Gives a file, or every file below a folder, write permission for its owner (the
// folder's own mode stays). Links inside a folder are not followed.
bool ClearReadOnly(const std::string& path);
// Never widens permissions for other users: only makes the path writable for its owner.
bool MakeAccessibleToAll(const std::string& path);

bool GetFileSize(const std::string& path, std::uint64_t& size);
// The file's size rounded up to the allocation unit of its own volume. When the unit
// cannot be had, size holds the plain file size and the result is false.
bool GetSpaceRequiredOnDrive(const std::string& path, std::uint64_t& size);
// Total bytes and bytes available to the user of the volume that holds the path, or
// would hold it: a path that does not exist yet is measured at its deepest existing
// folder.
bool GetDiskSpace(const std::string& path, std::uint64_t& total, std::uint64_t& free);

// Appends the paths of the folder's items, sorted by name, sub-folders to one list and
// everything else to the other; hidden items (names starting with '.') are left out.
// False, with nothing appended, when the folder cannot be listed.
bool ListFolder(const std::string& path, std::vector<std::string>& folders, std::vector<std::string>& files);

// A symbolic link's target; any other path unchanged.
std::string ResolveShortcut(const std::string& path);
// The path with links resolved and "." and ".." removed; the input when it does not exist.
std::string GetShellPath(const std::string& path);
// Opens a document with the program the desktop associates with it.
void ShellOpen(const std::string& path);

}  // namespace GT
