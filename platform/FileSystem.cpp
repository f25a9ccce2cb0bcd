#include "platform/FileSystem.h"

#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform {

namespace {

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return WithoutTrailingSlash(value);
    }
    return GetHomeFolder() + fallbackBelowHome;
}

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = AtomicFileWriteCall()(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing would take nothing again: retrying would never end.
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;  // what a device that takes nothing more is short of
            }
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The named temporaries of this process's atomic writes, for a signal handler to
// remove: fixed slots, filled and emptied without allocating.
struct SNamedTemporary {
    std::atomic<bool> taken{false};
    std::atomic<bool> named{false};
    char path[PATH_MAX] = {};
};
SNamedTemporary g_namedTemporaries[16];

// A slot holding the path, or -1 when none is free or the path is too long (the
// temporary then only goes the usual way).
int RecordNamedTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < static_cast<int>(std::size(g_namedTemporaries)); ++slot) {
        SNamedTemporary& entry = g_namedTemporaries[slot];
        bool expected = false;
        if (entry.taken.compare_exchange_strong(expected, true)) {
            std::memcpy(entry.path, path.c_str(), path.size() + 1);
            entry.named.store(true);
            return slot;
        }
    }
    return -1;
}

void ForgetNamedTemporary(int& slot) {
    if (slot >= 0) {
        g_namedTemporaries[slot].named.store(false);
        g_namedTemporaries[slot].taken.store(false);
        slot = -1;
    }
}

// The longest name the folder takes (NAME_MAX where it does not say).
std::size_t LongestName(const std::string& folder) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// ".<target>.<process>.<number>.tmp", the target's name cut (at a whole UTF-8
// character) where the whole would be longer than the folder takes.
std::string TemporaryName(const std::string& folder, const std::string& name, unsigned number) {
    const std::string tail = "." + std::to_string(::getpid()) + "." + std::to_string(number) + ".tmp";
    const std::size_t longest = LongestName(folder);
    std::size_t kept = name.size();
    if (1 + kept + tail.size() > longest) {
        kept = longest > 1 + tail.size() ? longest - 1 - tail.size() : 0;
        while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
            --kept;
        }
    }
    return folder + "/." + name.substr(0, kept) + tail;
}

// Makes a temporary beside `target` under the first free name: `make` answers 0 once it made
// the file, else its errno (EEXIST: the name is taken, and the next one is tried). Each name is
// recorded before it exists, so that a signal meanwhile finds it. Answers 0 with the name and
// its record's slot, else the error.
int MakeNamedTemporary(const std::string& target, const std::function<int(const std::string&)>& make,
                       std::string& made, int& slot) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    const std::string name = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = TemporaryName(folder, name, counter.fetch_add(1));
        int record = RecordNamedTemporary(candidate);
        const int error = make(candidate);
        if (error == 0) {
            // Moved, not copied: once the file exists nothing may fail before it is known, or
            // it would stay behind.
            made = std::move(candidate);
            slot = record;
            return 0;
        }
        ForgetNamedTemporary(record);
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

}  // namespace

void RemoveNamedTemporaries() {
    for (SNamedTemporary& entry : g_namedTemporaries) {
        if (entry.named.load()) {
            ::unlink(entry.path);
        }
    }
}

CWriteCall& AtomicFileWriteCall() {
    static CWriteCall call = ::write;
    return call;
}

std::string GetExecutablePath() {
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string GetHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return WithoutTrailingSlash(home);
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/') {
        return WithoutTrailingSlash(entry->pw_dir);
    }
    return "/";
}

std::string GetDataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string GetConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string GetDocumentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? GetHomeFolder() : WithoutTrailingSlash(folder.toStdString());
}

bool CreateFolders(const std::string& path, mode_t mode) {
    if (path.empty()) {
        return false;
    }
    std::size_t next = 0;
    while (next != std::string::npos) {
        next = path.find('/', next + 1);
        const std::string part = path.substr(0, next);
        if (part.empty() || part.back() == '/') {
            continue;
        }
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool GetAllocationUnit(const std::string& path, std::uint64_t& unit) {
    struct statvfs info{};
    if (::statvfs(path.c_str(), &info) != 0) {
        return false;
    }
    unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    return unit != 0;
}

CAtomicFile::CAtomicFile(std::string target) : m_target(std::move(target)) {}

CAtomicFile::~CAtomicFile() { Abandon(); }

bool CAtomicFile::Open(mode_t mode) {
    Abandon();
    const std::string folder = FolderOf(m_target);
    // A replaced file keeps its permissions, as a write in place would. A file
    // system without them (FAT) may refuse: that changes nothing.
    const auto keepPermissions = [this](int fd) {
        struct stat replaced{};
        if (::lstat(m_target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
            (void)::fchmod(fd, replaced.st_mode & 07777);
        }
    };
    // A file without a name where the file system makes one: whatever ends the
    // process (a kill, a crash), nothing stays behind. It gets its name at Commit.
    if (AtomicFileUnnamedAllowed()) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            keepPermissions(fd);
            m_fd = fd;
            m_failed = false;
            m_error = 0;
            return true;
        }
    }
    int fd = -1;
    const int error = MakeNamedTemporary(
        m_target,
        [&](const std::string& candidate) {
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            return fd >= 0 ? 0 : errno;
        },
        m_temporary, m_slot);
    if (error != 0) {
        m_error = error;
        return false;
    }
    keepPermissions(fd);
    m_fd = fd;
    m_failed = false;
    m_error = 0;
    return true;
}

bool CAtomicFile::Write(const void* bytes, std::size_t count) {
    if (m_fd < 0 || m_failed) {
        return false;
    }
    m_failed = !WriteAll(m_fd, static_cast<const char*>(bytes), count);
    if (m_failed) {
        m_error = errno;
    }
    return !m_failed;
}

bool CAtomicFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t count) {
    if (m_fd < 0 || m_failed) {
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::pwrite(m_fd, next, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            m_failed = true;
            return false;
        }
        next += written;
        offset += static_cast<std::uint64_t>(written);
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CAtomicFile::Commit() {
    if (m_fd < 0 || m_failed) {
        Abandon();
        return false;
    }
    // Taken before the rename: past it the target is replaced, and nothing may
    // fail any more.
    const std::string folderPath = FolderOf(m_target);
    const bool flushed = ::fsync(m_fd) == 0;
    int error = flushed ? 0 : errno;
    // A file without a name gets one beside the target for the moment of the rename.
    if (flushed && m_temporary.empty() && !NameUnnamed()) {
        error = errno;
        Abandon();
        m_error = error;
        return false;
    }
    const bool closed = ::close(m_fd) == 0;
    if (!closed && error == 0) {
        error = errno;
    }
    m_fd = -1;
    if (!flushed || !closed || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_error = error != 0 ? error : errno;
        Abandon();
        return false;
    }
    m_temporary.clear();
    ForgetNamedTemporary(m_slot);
    // The rename itself must reach the device too; some file systems cannot sync a folder.
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool CAtomicFile::NameUnnamed() {
    const std::string descriptor = "/proc/self/fd/" + std::to_string(m_fd);
    const int error = MakeNamedTemporary(
        m_target,
        [&](const std::string& candidate) {
            if (::linkat(m_fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0) {
                return 0;
            }
            // Without the right to link by descriptor, through the process's own descriptor folder.
            if (errno == EEXIST) {
                return EEXIST;
            }
            return ::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                                          : errno;
        },
        m_temporary, m_slot);
    errno = error;
    return error == 0;
}

void CAtomicFile::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    ForgetNamedTemporary(m_slot);
}

bool& AtomicFileUnnamedAllowed() {
    static bool allowed = true;
    return allowed;
}

namespace {

bool AllOf(std::string_view text, int (*test)(int)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [test](char c) {
        return test(static_cast<unsigned char>(c)) != 0;
    });
}

int IsDigit(int c) { return c >= '0' && c <= '9'; }
int IsLetterOrDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string TargetOfTemporary(std::string_view name) {
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= 1 + suffix.size() || name.front() != '.' || name.substr(name.size() - suffix.size()) != suffix) {
        return {};
    }
    const std::string_view middle = name.substr(1, name.size() - 1 - suffix.size());
    const std::size_t last = middle.rfind('.');
    if (last == std::string_view::npos || last == 0) {
        return {};
    }
    const std::string_view tail = middle.substr(last + 1);
    if (tail.size() == 6 && AllOf(tail, IsLetterOrDigit)) {
        return std::string(middle.substr(0, last));
    }
    const std::size_t before = middle.rfind('.', last - 1);
    if (AllOf(tail, IsDigit) && before != std::string_view::npos && before > 0 &&
        AllOf(middle.substr(before + 1, last - before - 1), IsDigit)) {
        return std::string(middle.substr(0, before));
    }
    return {};
}

int RemoveLeftoverTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTarget) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return 0;
    }
    DIR* listing = ::fdopendir(folderFd);
    if (listing == nullptr) {
        ::close(folderFd);
        return 0;
    }
    const std::string ownProcess = "." + std::to_string(::getpid()) + ".";
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        const std::string target = TargetOfTemporary(name);
        if (target.empty() || !isTarget(target)) {
            continue;
        }
        // A write of this process may be under way.
        if (name.substr(1 + target.size()).rfind(ownProcess, 0) == 0) {
            continue;
        }
        struct stat info{};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            leftovers.emplace_back(name);
        }
    }
    int removed = 0;
    for (const std::string& name : leftovers) {
        // unlinkat never follows a link, should one have taken the name meanwhile.
        if (::unlinkat(folderFd, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    CAtomicFile file(path);
    return file.Open(mode) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

bool CopyFileAtomically(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat info{};
    bool ok = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode);
    CAtomicFile file(target);
    // A new file gets the mode any new file gets, whatever the source's (a private temporary, say).
    ok = ok && file.Open(0666);
    std::array<char, 65536> buffer{};
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = file.Write(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(in);
    return ok && file.Commit();
}

}  // namespace Platform
