#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Platform {

// The running program's file, from /proc/self/exe; empty when it cannot be read.
std::string GetExecutablePath();

// The user's folders after the XDG rules: the variable when it holds an absolute path,
// else the default below the home folder. No trailing "/".
std::string GetHomeFolder();
std::string GetDataHome();    // $XDG_DATA_HOME or ~/.local/share
std::string GetConfigHome();  // $XDG_CONFIG_HOME or ~/.config
std::string GetDocumentsFolder();

// Creates the folder and every missing parent with the given mode (the umask still
// applies); folders that exist keep theirs. True when the path is a folder afterwards.
bool CreateFolders(const std::string& path, mode_t mode);

// The unit in which the volume holding the path allocates space.
bool GetAllocationUnit(const std::string& path, std::uint64_t& unit);

// The write call of CAtomicFile; tests replace it to play a device that takes nothing.
using CWriteCall = ssize_t (*)(int fd, const void* bytes, size_t count);
CWriteCall& AtomicFileWriteCall();

// Writes a file so that a failure leaves the old one untouched: the bytes go to a new
// file beside the target, are flushed to the device, and the new file then replaces
// the target by rename. The destructor removes the new file unless Commit succeeded.
// Where the file system makes files without a name (O_TMPFILE) the new file has none
// until Commit links it beside the target for the rename, so a process killed while
// it writes leaves nothing; elsewhere it is ".<target>.<process id>.<number>.tmp", the
// target's name cut short where the whole would be longer than the folder takes.
// An allocation that fails in Open or Commit throws std::bad_alloc before the target
// is replaced, and the destructor still finds the new file to remove.
class CAtomicFile {
public:
    explicit CAtomicFile(std::string target);
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the new file with the mode (the umask applies); when it replaces a regular
    // file, with that file's permission bits instead.
    bool Open(mode_t mode);
    bool Write(const void* bytes, std::size_t count);
    // Writes over bytes written before (a header whose sizes are known last),
    // leaving the place of the next Write where it was.
    bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t count);
    bool Commit();
    void Abandon();
    // The errno of the step that failed last (0 when none did): why the file was not made.
    int GetError() const { return m_error; }

private:
    bool NameUnnamed();

    std::string m_target;
    std::string m_temporary;  // empty while the new file has no name
    int m_slot = -1;          // where RemoveNamedTemporaries finds it
    int m_fd = -1;
    bool m_failed = false;
    int m_error = 0;
};

// Whether atomic writes may make files without a name; tests switch it off to try the
// named temporaries a file system without them gets.
bool& AtomicFileUnnamedAllowed();

// Removes the named temporaries of this process's atomic writes under way. Safe in a
// signal handler: a program that ends on a signal calls it before the signal ends it.
void RemoveNamedTemporaries();

// The temporaries our atomic writes make beside a target are ".<target>.<six letters or
// digits>.tmp" and ".<target>.<process id>.<number>.tmp". For such a name, the target's name;
// empty for any other name.
std::string TargetOfTemporary(std::string_view name);

// Removes the temporaries that interrupted writes (a crash, a pulled medium) left in the
// folder: only names of the pattern above whose target passes `isTarget`, only regular files
// (never a link or a folder), and never one of this process's own. Returns how many went.
int RemoveLeftoverTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTarget);

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// Copies a regular file over the target through CAtomicFile: a replaced regular file keeps
// its permission bits; a new one, as one put in place of a link, gets 0666 less the umask.
bool CopyFileAtomically(const std::string& source, const std::string& target);

}  // namespace Platform
