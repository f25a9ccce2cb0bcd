#include "platform/InstanceGuard.h"

#include "platform/DescriptorWatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace Platform {

// A descriptor closed when it goes.
class CGuardFd {
public:
    CGuardFd() = default;
    explicit CGuardFd(int fd) : m_fd(fd) {}
    ~CGuardFd() { Reset(); }
    CGuardFd(const CGuardFd&) = delete;
    CGuardFd& operator=(const CGuardFd&) = delete;
    CGuardFd(CGuardFd&& other) noexcept : m_fd(other.Release()) {}
    CGuardFd& operator=(CGuardFd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }

    int Get() const { return m_fd; }
    void Reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

namespace {

using CClock = std::chrono::steady_clock;

constexpr std::string_view kActivate = "activate";
// What the first instance says once it has taken a request.
constexpr std::string_view kTaken = "taken\n";
constexpr std::size_t kMaxRequest = 64;
// How often a later instance tries again while the first is between taking the lock and
// listening, or has more connections waiting than its queue holds.
constexpr auto kRetry = std::chrono::milliseconds(20);
// A peer of our own user that connects and says nothing is not waited for long.
constexpr auto kReadWait = std::chrono::milliseconds(200);
constexpr int kBacklog = 8;

std::string ErrorText(int error) { return std::strerror(error); }

// The path through which the kernel reaches name inside the folder open as fd, whatever
// the folder's own path: a local socket's address holds about a hundred bytes.
std::string ThroughDescriptor(int fd, const std::string& name = "") {
    return "/proc/self/fd/" + std::to_string(fd) + (name.empty() ? "" : "/" + name);
}

std::string ModeText(mode_t mode) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
    return text.data();
}

// A name no other start takes at the same moment.
std::string UniqueSuffix() {
    std::random_device random;
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "%08x%08x", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random()));
    return text.data();
}

// "<folder>/<name>", with no doubled '/' for a folder given with a final one.
std::string Below(std::string folder, const std::string& name) {
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + "/" + name;
}

struct SFolderRule {
    bool make = false;         // a missing folder is made, mode 0700
    bool privateOnly = false;  // a real folder, not a link, with no rights for group or others
};
constexpr SFolderRule kHomeRule{false, false};
constexpr SFolderRule kCacheRule{true, false};
constexpr SFolderRule kPrivateRule{true, true};
// A folder that a first instance made and recorded: found, never made.
constexpr SFolderRule kRecordedRule{false, true};

// How long a start waits for another start to give what it made in place its user's rights:
// far above the few calls in between, even on a loaded machine.
constexpr auto kMakerWait = std::chrono::seconds(1);

SGuardFileCalls g_calls;

int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    return g_calls.renameNoReplace ? g_calls.renameNoReplace(fromFolder, from, toFolder, to)
                                   : ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

int OpenUnnamed(int folder) {
    return g_calls.openUnnamed ? g_calls.openUnnamed(folder)
                               : ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

void MadeInPlace(const std::string& name) {
    if (g_calls.madeInPlace) {
        g_calls.madeInPlace(name.c_str());
    }
}

// After EACCES from name in at (at itself when name is empty, or when name is missing): waits
// a millisecond and says to try again, as long as that is the owner's and the deadline has
// not passed. What another start made in place lacks some of its owner's rights until that
// start makes it private; a folder or file its user narrowed on purpose looks the same, and
// costs the wait.
bool PauseToTryAgain(int at, const std::string& name, uid_t owner, CClock::time_point deadline) {
    const int error = errno;  // for the caller's reason when it gives up
    struct stat info{};
    const bool found = !name.empty() && ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (CClock::now() >= deadline || (!found && ::fstat(at, &info) != 0) || info.st_uid != owner) {
        errno = error;
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Makes name in at as a private folder of owner, whatever the umask, open as folder. It is
// made under a name of its own and put in place only once it is 0700, so that a start racing
// this one never finds it with fewer rights; on a file system that cannot rename without
// replacing, it is made in place, and a racing start waits for it (PauseToTryAgain). True when
// the folder is there: made (folder open), or made by another start meanwhile (folder not
// open); false with why.
bool MakePrivateFolder(int at, const std::string& name, uid_t owner, CClock::time_point deadline, CGuardFd& folder,
                       std::string& why) {
    const std::string making = name + ".making-" + UniqueSuffix();
    bool whole = true;
    for (;;) {
        const std::string& made = whole ? making : name;
        if (::mkdirat(at, made.c_str(), 0700) != 0) {
            if (errno == EACCES && PauseToTryAgain(at, "", owner, deadline)) {
                continue;
            }
            if (!whole && errno == EEXIST) {
                return true;
            }
            why = "cannot be made (" + ErrorText(errno) + ")";
            return false;
        }
        folder.Reset(::openat(at, made.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (!whole) {
            MadeInPlace(name);
        }
        if (folder.Get() < 0 || ::chmod(ThroughDescriptor(folder.Get()).c_str(), 0700) != 0) {
            why = "cannot be made private (" + ErrorText(errno) + ")";
            folder.Reset();
            ::unlinkat(at, made.c_str(), AT_REMOVEDIR);
            return false;
        }
        if (!whole || RenameNoReplace(at, making.c_str(), at, name.c_str()) == 0) {
            return true;
        }
        const int error = errno;
        folder.Reset();
        ::unlinkat(at, making.c_str(), AT_REMOVEDIR);
        if (error == EEXIST) {
            return true;
        }
        if (error != EINVAL && error != ENOSYS) {
            why = "cannot be made (" + ErrorText(error) + ")";
            return false;
        }
        whole = false;
    }
}

// Opens the folder name (relative to at) as a descriptor that only names what is in it,
// whatever its mode, when it is a folder of uid under rule; otherwise says why not. Where the
// folder may be made, at may be one that another start is making: a refusal by at, when it is
// uid's, is tried again for a moment (PauseToTryAgain).
std::string OpenUsersFolder(int at, const std::string& name, uid_t uid, SFolderRule rule, CGuardFd& folder) {
    const auto deadline = CClock::now() + kMakerWait;
    for (;;) {
        folder.Reset(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (rule.privateOnly ? O_NOFOLLOW : 0)));
        if (folder.Get() >= 0 || !rule.make) {
            break;
        }
        if (errno == EACCES && PauseToTryAgain(at, "", uid, deadline)) {
            continue;
        }
        if (errno != ENOENT) {
            break;
        }
        if (std::string why; !MakePrivateFolder(at, name, uid, deadline, folder, why)) {
            return why;
        }
        if (folder.Get() >= 0) {
            break;
        }
    }
    if (folder.Get() < 0) {
        const int error = errno;
        struct stat entry{};
        if (error == ENOENT) {
            return "not found";
        }
        if (error == ENOTDIR && ::fstatat(at, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            return "a link";
        }
        return error == ENOTDIR ? "not a folder" : "cannot be opened (" + ErrorText(error) + ")";
    }
    struct stat info{};
    if (::fstat(folder.Get(), &info) != 0) {
        return "cannot be read (" + ErrorText(errno) + ")";
    }
    if (info.st_uid != uid) {
        return "owned by another user";
    }
    if (rule.privateOnly && (info.st_mode & 077) != 0) {
        // Not narrowed and used: whatever was put in it while it was open would stay.
        return "open to group or others (mode " + ModeText(info.st_mode) + ")";
    }
    return "";
}

// Why another user could rename what is in the folder open as fd, or empty: it must be the
// owner's or root's, and others may write in it only when it is sticky (as /tmp).
std::string RenamesProblem(int fd, uid_t owner) {
    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        return "cannot be read (" + ErrorText(errno) + ")";
    }
    if (info.st_uid != owner && info.st_uid != 0) {
        return "owned by another user";
    }
    if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0) {
        return "others may rename in it (mode " + ModeText(info.st_mode) + ")";
    }
    return "";
}

}  // namespace

// The private folder a first instance listens in when its lock folder takes no socket, and
// the folder that holds it, where no other user can rename: as made by a first instance, or
// as found where a record names it. Outside the unnamed namespace: the guard's state holds one.
class CSocketFolder {
public:
    // Opens the folder at path, an absolute path to a private folder of owner; why not, or
    // empty.
    std::string Open(const std::string& path, uid_t owner) {
        Close();
        const std::size_t slash = path.rfind('/');
        if (path.empty() || path[0] != '/' || slash + 1 == path.size()) {
            return "not an absolute path to a folder";
        }
        return OpenIn(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), owner, kRecordedRule);
    }
    // Makes a private folder of owner with a name of its own below root; why not, or empty.
    std::string Make(const std::string& root, uid_t owner) {
        Close();
        return OpenIn(root, "zte-" + UniqueSuffix(), owner, kPrivateRule);
    }

    bool IsOpen() const { return m_folder.Get() >= 0; }
    int Fd() const { return m_folder.Get(); }
    const std::string& Path() const { return m_path; }

    // Removes the socket name in it and the folder itself.
    void Remove(const std::string& socketName) {
        if (IsOpen()) {
            ::unlinkat(m_folder.Get(), socketName.c_str(), 0);
            ::unlinkat(m_parent.Get(), m_leaf.c_str(), AT_REMOVEDIR);
        }
        Close();
    }
    void Close() {
        m_folder.Reset();
        m_parent.Reset();
    }

private:
    std::string OpenIn(const std::string& parent, const std::string& leaf, uid_t owner, SFolderRule rule) {
        m_parent.Reset(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (m_parent.Get() < 0) {
            return "cannot be opened (" + ErrorText(errno) + ")";
        }
        std::string why = RenamesProblem(m_parent.Get(), owner);
        if (why.empty()) {
            why = OpenUsersFolder(m_parent.Get(), leaf, owner, rule, m_folder);
        }
        if (!why.empty()) {
            Close();
            return why;
        }
        m_leaf = leaf;
        m_path = Below(parent, leaf);
        return "";
    }

    CGuardFd m_parent;
    CGuardFd m_folder;
    std::string m_leaf;
    std::string m_path;
};

namespace {

// Reads from fd up to limit bytes, until a line ends, the peer closes or the deadline.
std::string ReadLine(int fd, std::size_t limit, CClock::time_point deadline) {
    std::string line;
    while (line.size() < limit && line.find('\n') == std::string::npos) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - CClock::now());
        pollfd readable{fd, POLLIN, 0};
        // What comes after the deadline is not read: the wait is the wait given.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0 ||
            CClock::now() >= deadline) {
            break;
        }
        std::array<char, kMaxRequest> buffer{};
        const ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), limit - line.size()));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        line.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return line;
}

}  // namespace

SLockHome LockHomeFromEnvironment() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        return {"", "HOME: not set"};
    }
    if (home[0] != '/') {
        return {"", std::string("HOME (") + home + "): not an absolute path"};
    }
    return {home, ""};
}

std::string LockHostPart(std::string_view machineName) {
    std::string host(machineName);
    for (char& c : host) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        if (!kept) {
            c = '_';
        }
    }
    return host;
}

SLockHost LockHostName(int (*readName)(char*, std::size_t)) {
    // A name of HOST_NAME_MAX characters and its NUL.
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (readName(name.data(), name.size()) != 0) {
        return {"", "the machine's name cannot be read (" + ErrorText(errno) + ")"};
    }
    name.back() = '\0';
    return {LockHostPart(name.data()), ""};
}

std::string LockFolderBelow(const std::string& home, const std::string& host) {
    return Below(home, ".cache/zte-runtime-" + host);
}

std::vector<std::string> SocketFoldersFromEnvironment() {
    std::vector<std::string> folders;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        folders.emplace_back(runtime);
    }
    folders.emplace_back("/tmp");
    return folders;
}

bool LocalSocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void SetGuardFileCalls(const SGuardFileCalls& calls) { g_calls = calls; }

SUserGuard AcquireUserInstanceGuard(const std::string& name, const SLockHome& home, const std::string& host,
                                    uid_t uid, const std::vector<std::string>& elsewhere,
                                    std::chrono::milliseconds answerWait) {
    // After su or sudo the home may be another user's: nothing is made there, and a start
    // that may not use its home does not look elsewhere, where a start with another
    // environment would not find it.
    SUserGuard taken;
    const std::string notTried = "; the lock's folder below it was not tried";
    if (!home.problem.empty()) {
        taken.problem = home.problem + notTried;
        return taken;
    }
    CGuardFd homeFolder;
    if (const std::string why = OpenUsersFolder(AT_FDCWD, home.home, uid, kHomeRule, homeFolder); !why.empty()) {
        taken.problem = "HOME (" + home.home + "): " + why + notTried;
        return taken;
    }
    CGuardFd cacheFolder;
    if (const std::string why = OpenUsersFolder(homeFolder.Get(), ".cache", uid, kCacheRule, cacheFolder);
        !why.empty()) {
        taken.problem = Below(home.home, ".cache") + ": " + why;
        return taken;
    }
    const std::string folder = LockFolderBelow(home.home, host);
    CGuardFd lockFolder;
    const std::string leaf = folder.substr(folder.rfind('/') + 1);
    if (const std::string why = OpenUsersFolder(cacheFolder.Get(), leaf, uid, kPrivateRule, lockFolder);
        !why.empty()) {
        taken.problem = folder + ": " + why;
        return taken;
    }
    // The folder just checked is the one the guard uses.
    auto guard = std::make_unique<CInstanceGuard>(lockFolder.Release(), name, uid, elsewhere, answerWait);
    taken.result = guard->Acquire();
    if (!guard->Problem().empty()) {
        taken.problem = folder + ": " + guard->Problem();
    }
    if (taken.result == CInstanceGuard::EResult::First || taken.result == CInstanceGuard::EResult::Second) {
        taken.guard = std::move(guard);
        taken.folder = folder;
    }
    return taken;
}

struct CInstanceGuard::CImpl {
    CGuardFd folder;
    std::string lockName;
    std::string socketName;
    std::string recordName;
    uid_t owner = 0;
    std::vector<std::string> elsewhere;
    std::chrono::milliseconds answerWait = kAnswerWait;
    CGuardFd lock;
    CGuardFd listener;
    // Where the socket is when the lock folder took none.
    CSocketFolder socketFolder;
    std::function<void()> handler;
    CDescriptorWatch watch;
    std::string problem;

    enum class ELock { Taken, Held, Failed };
    ELock TakeLock(int fd) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return ELock::Taken;
        }
        if (errno == EWOULDBLOCK) {
            return ELock::Held;
        }
        problem = "the lock cannot be taken (" + ErrorText(errno) + ")";
        return ELock::Failed;
    }

    // One attempt at the lock file: the one there opened, or a new one made; -1 with errno
    // when neither, or with problem when the file made cannot be made private. Once the file
    // system has made no unnamed file (unnamed false), the file is made in place.
    int TryLockFile(bool& unnamed) {
        CGuardFd fd(::openat(folder.Get(), lockName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (fd.Get() >= 0 || errno != ENOENT) {
            return fd.Release();
        }
        if (unnamed) {
            // Made private before it takes its name, so that a start racing this one under a
            // narrow umask never finds it unreadable.
            fd.Reset(OpenUnnamed(folder.Get()));
            if (fd.Get() >= 0 && ::fchmod(fd.Get(), 0600) == 0 &&
                ::linkat(AT_FDCWD, ThroughDescriptor(fd.Get()).c_str(), folder.Get(), lockName.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                return fd.Release();
            }
            if (errno == EACCES || errno == EEXIST) {
                return -1;
            }
            // No unnamed files here (or no link to one): the file is made in place and private
            // at once; a start that finds it before then tries again for a moment.
            unnamed = false;
        }
        fd.Reset(::openat(folder.Get(), lockName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.Get() >= 0) {
            MadeInPlace(lockName);
            if (::fchmod(fd.Get(), 0600) != 0) {
                problem = "the lock file cannot be made private (" + ErrorText(errno) + ")";
                return -1;
            }
        }
        return fd.Release();
    }

    // The lock file, of the owner and readable and writable for the owner, or why not.
    int OpenLockFile() {
        const auto deadline = CClock::now() + kMakerWait;
        bool unnamed = true;
        CGuardFd fd;
        for (;;) {
            fd.Reset(TryLockFile(unnamed));
            if (fd.Get() >= 0 || !problem.empty()) {
                break;
            }
            // EEXIST: another start made it meanwhile; EACCES: it or its folder may be one that
            // another start is making.
            if ((errno == EEXIST && CClock::now() < deadline) ||
                (errno == EACCES && PauseToTryAgain(folder.Get(), lockName, owner, deadline))) {
                continue;
            }
            problem = "the lock file cannot be opened (" + ErrorText(errno) + ")";
            break;
        }
        if (!problem.empty()) {
            return -1;
        }
        struct stat info{};
        if (::fstat(fd.Get(), &info) != 0) {
            problem = "the lock file cannot be read (" + ErrorText(errno) + ")";
        } else if (info.st_uid != owner) {
            problem = "the lock file is owned by another user";
        } else if ((info.st_mode & 0777) != 0600 && ::fchmod(fd.Get(), 0600) != 0) {
            // A file made under a narrow umask could not be opened by the next start.
            problem = "the lock file cannot be made private (" + ErrorText(errno) + ")";
        }
        return problem.empty() ? fd.Release() : -1;
    }

    // The folder the record beside the lock names, or empty.
    std::string Recorded() const {
        std::array<char, PATH_MAX> target{};
        const ssize_t size = ::readlinkat(folder.Get(), recordName.c_str(), target.data(), target.size());
        return size > 0 && static_cast<std::size_t>(size) < target.size() ? std::string(target.data(), size) : "";
    }

    // Listens in the folder open as at; why not, or empty.
    std::string ListenIn(int at) {
        // Whoever listened there before held the lock before us and is gone.
        ::unlinkat(at, socketName.c_str(), 0);
        sockaddr_un address{};
        if (!LocalSocketAddress(ThroughDescriptor(at, socketName), address)) {
            return "the socket's name is too long";
        }
        CGuardFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.Get() < 0 || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            return ErrorText(errno);
        }
        // Whatever the umask left of it, a later start of the user must be able to connect.
        if (::fchmodat(at, socketName.c_str(), 0600, 0) != 0 || ::listen(fd.Get(), kBacklog) != 0) {
            const int error = errno;
            ::unlinkat(at, socketName.c_str(), 0);
            return ErrorText(error);
        }
        listener.Reset(fd.Release());
        return "";
    }

    // Listens in the lock folder, or where it takes no socket, in a folder of its own
    // elsewhere, which the record beside the lock names.
    void Listen() {
        // The folder an earlier holder made and recorded is used again, so that holders that
        // ended without a word do not leave one folder after another.
        CSocketFolder earlier;
        if (const std::string recorded = Recorded(); !recorded.empty()) {
            earlier.Open(recorded, owner);
        }
        ::unlinkat(folder.Get(), recordName.c_str(), 0);
        const std::string here = ListenIn(folder.Get());
        if (here.empty()) {
            earlier.Remove(socketName);
            return;
        }
        problem = "no socket can be made here (" + here + ")";
        if (earlier.IsOpen()) {
            socketFolder = std::move(earlier);
            if (ListenElsewhere().empty()) {
                problem.clear();
                return;
            }
        }
        for (const std::string& root : elsewhere) {
            std::string why = socketFolder.Make(root, owner);
            if (why.empty()) {
                why = ListenElsewhere();
            }
            if (why.empty()) {
                problem.clear();
                return;
            }
            problem += " nor below " + root + " (" + why + ")";
        }
    }

    // Listens in socketFolder and records it; why not, having removed what it made.
    std::string ListenElsewhere() {
        std::string why = ListenIn(socketFolder.Fd());
        if (why.empty() && ::symlinkat(socketFolder.Path().c_str(), folder.Get(), recordName.c_str()) != 0) {
            why = "cannot be recorded (" + ErrorText(errno) + ")";
        }
        if (!why.empty()) {
            EndListening();
        }
        return why;
    }

    // Removes the socket, and a folder made for it with its record.
    void EndListening() {
        if (listener.Get() >= 0) {
            listener.Reset();
            ::unlinkat(folder.Get(), (socketFolder.IsOpen() ? recordName : socketName).c_str(), 0);
        }
        socketFolder.Remove(socketName);
    }

    // A socket file as bound by one listener: another listener binds another.
    struct SSocketFile {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const SSocketFile&) const = default;
    };

    enum class EHandOver { Taken, NotYet, Refused };
    // One attempt to hand the request to the listener and read its answer by the deadline.
    // A listener that was handed it (handedTo) is not handed it again.
    EHandOver TryHandOver(CClock::time_point deadline, std::optional<SSocketFile>& handedTo) {
        CSocketFolder recorded;
        const std::string path = Recorded();
        if (!path.empty() && !recorded.Open(path, owner).empty()) {
            return EHandOver::NotYet;
        }
        const int at = path.empty() ? folder.Get() : recorded.Fd();
        struct stat file{};
        if (::fstatat(at, socketName.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
            return EHandOver::NotYet;
        }
        const SSocketFile socketFile{file.st_dev, file.st_ino};
        if (handedTo == socketFile) {
            return EHandOver::NotYet;
        }
        sockaddr_un address{};
        if (!LocalSocketAddress(ThroughDescriptor(at, socketName), address)) {
            return EHandOver::NotYet;
        }
        // Never blocking: a first instance that is stopped keeps a full queue for ever.
        CGuardFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.Get() < 0 || ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            return EHandOver::NotYet;
        }
        // Only root can put a listener of someone else in a private folder: not our first
        // instance, and it is not told that we started.
        ucred listening{};
        socklen_t size = sizeof(listening);
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &listening, &size) != 0) {
            problem = "the socket's user cannot be read (" + ErrorText(errno) + ")";
            return EHandOver::Refused;
        }
        if (listening.uid != owner) {
            problem = "the socket is served by another user";
            return EHandOver::Refused;
        }
        const std::string request = std::string(kActivate) + "\n";
        if (::send(fd.Get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            return EHandOver::NotYet;
        }
        handedTo = socketFile;
        return ReadLine(fd.Get(), kTaken.size(), deadline) == kTaken ? EHandOver::Taken : EHandOver::NotYet;
    }

    // Hands the request over until the deadline; a holder that ends meanwhile leaves the
    // lock to this start.
    EResult HandOver(const CGuardFd& lockFile) {
        const auto deadline = CClock::now() + answerWait;
        std::optional<SSocketFile> handedTo;
        for (;;) {
            switch (TryHandOver(deadline, handedTo)) {
                case EHandOver::Taken:
                    return EResult::Second;
                case EHandOver::Refused:
                    return EResult::Failed;
                case EHandOver::NotYet:
                    break;
            }
            switch (TakeLock(lockFile.Get())) {
                case ELock::Taken:
                    return EResult::First;
                case ELock::Failed:
                    return EResult::Failed;
                case ELock::Held:
                    break;
            }
            const auto left = deadline - CClock::now();
            if (left <= CClock::duration::zero()) {
                problem = "the instance holding the lock does not answer";
                return EResult::Unanswered;
            }
            std::this_thread::sleep_for(std::min<CClock::duration>(kRetry, left));
        }
    }
};

CInstanceGuard::CInstanceGuard(int folderFd, std::string name, uid_t ownerUid, std::vector<std::string> elsewhere,
                               std::chrono::milliseconds answerWait)
    : m_impl(std::make_unique<CImpl>()) {
    m_impl->folder.Reset(folderFd);
    std::replace(name.begin(), name.end(), '/', '_');
    if (!name.empty()) {
        m_impl->lockName = name + ".lock";
        m_impl->socketName = name + ".socket";
        m_impl->recordName = name + ".socket-folder";
    }
    m_impl->owner = ownerUid;
    m_impl->elsewhere = std::move(elsewhere);
    m_impl->answerWait = answerWait;
}

CInstanceGuard::~CInstanceGuard() {
    m_impl->watch.Reset();
    m_impl->EndListening();
    m_impl->lock.Reset();  // releases the lock
}

CInstanceGuard::EResult CInstanceGuard::Acquire() {
    CImpl& impl = *m_impl;
    impl.problem.clear();
    if (impl.folder.Get() < 0 || impl.lockName.empty() || impl.lock.Get() >= 0) {
        impl.problem = impl.lock.Get() >= 0 ? "already acquired" : "no folder or name";
        return EResult::Failed;
    }
    // The socket is named through the open folder, so the folder's path may be of any
    // length; the name itself must fit.
    if (sockaddr_un address{}; !LocalSocketAddress(ThroughDescriptor(impl.folder.Get(), impl.socketName), address)) {
        impl.problem = "the socket's name is too long";
        return EResult::Failed;
    }
    CGuardFd lockFile(impl.OpenLockFile());
    if (lockFile.Get() < 0) {
        return EResult::Failed;
    }
    switch (impl.TakeLock(lockFile.Get())) {
        case CImpl::ELock::Failed:
            return EResult::Failed;
        case CImpl::ELock::Held:
            // A holder that ends while this start waits leaves the lock to it.
            if (const EResult result = impl.HandOver(lockFile); result != EResult::First) {
                return result;
            }
            break;
        case CImpl::ELock::Taken:
            break;
    }
    impl.lock.Reset(lockFile.Release());
    impl.Listen();
    if (impl.listener.Get() >= 0) {
        impl.watch.Watch(impl.listener.Get(), QSocketNotifier::Read, [this] { ServeRequests(0); });
    }
    return EResult::First;
}

const std::string& CInstanceGuard::Problem() const { return m_impl->problem; }

void CInstanceGuard::SetActivateHandler(std::function<void()> handler) { m_impl->handler = std::move(handler); }

int CInstanceGuard::ServeRequests(int timeoutMs) {
    const int listener = m_impl->listener.Get();
    if (listener < 0) {
        return 0;
    }
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, std::max(timeoutMs, 0)) <= 0) {
        return 0;
    }
    int taken = 0;
    for (;;) {
        CGuardFd peer(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (peer.Get() < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // A stranger's bytes are not even read.
        ucred credentials{};
        socklen_t size = sizeof(credentials);
        if (::getsockopt(peer.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            credentials.uid != m_impl->owner) {
            continue;
        }
        if (!IsRequest(ReadLine(peer.Get(), kMaxRequest, CClock::now() + kReadWait))) {
            continue;
        }
        ++taken;
        if (m_impl->handler) {
            m_impl->handler();
        }
        // The later start ends once it reads this: it brought us forward.
        [[maybe_unused]] const ssize_t sent = ::send(peer.Get(), kTaken.data(), kTaken.size(), MSG_NOSIGNAL);
    }
    return taken;
}

bool CInstanceGuard::IsRequest(std::string_view message) {
    if (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    return message == kActivate;
}

}  // namespace Platform
