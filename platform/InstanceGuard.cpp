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

enum class EMade { Made, Existed, Failed };

// Makes name in at with mode 0700 whatever the umask, open as folder.
EMade MakeInPlace(int at, const std::string& name, CGuardFd& folder, std::string& why) {
    if (::mkdirat(at, name.c_str(), 0700) != 0) {
        if (errno == EEXIST) {
            return EMade::Existed;
        }
        why = "cannot be made (" + ErrorText(errno) + ")";
        return EMade::Failed;
    }
    folder.Reset(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (folder.Get() < 0 || ::chmod(ThroughDescriptor(folder.Get()).c_str(), 0700) != 0) {
        why = "cannot be made private (" + ErrorText(errno) + ")";
        folder.Reset();
        return EMade::Failed;
    }
    return EMade::Made;
}

// Makes name in at, private to the user whatever the umask: it is made under a name of its
// own and put in place only once it is 0700, so that a start racing this one never finds it
// with fewer rights (it could not make or open what goes in it).
EMade MakeFolder(int at, const std::string& name, CGuardFd& folder, std::string& why) {
    const std::string making = name + ".making-" + UniqueSuffix();
    const EMade made = MakeInPlace(at, making, folder, why);
    if (made != EMade::Made) {
        ::unlinkat(at, making.c_str(), AT_REMOVEDIR);
        if (made == EMade::Existed) {
            why = "cannot be made (" + ErrorText(EEXIST) + ")";
        }
        return EMade::Failed;
    }
    if (::renameat2(at, making.c_str(), at, name.c_str(), RENAME_NOREPLACE) == 0) {
        return EMade::Made;
    }
    const int error = errno;
    folder.Reset();
    ::unlinkat(at, making.c_str(), AT_REMOVEDIR);
    if (error == EEXIST) {
        return EMade::Existed;
    }
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the rename that never replaces: made in place, where a
        // racing start may find it for a moment with the rights the umask left.
        return MakeInPlace(at, name, folder, why);
    }
    why = "cannot be made (" + ErrorText(error) + ")";
    return EMade::Failed;
}

// Opens the folder name (relative to at) as a descriptor that only names what is in it,
// whatever its mode, when it is a folder of uid under rule; otherwise says why not.
std::string OpenUsersFolder(int at, const std::string& name, uid_t uid, SFolderRule rule, CGuardFd& folder) {
    const auto open = [&] {
        folder.Reset(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (rule.privateOnly ? O_NOFOLLOW : 0)));
    };
    open();
    if (folder.Get() < 0 && errno == ENOENT && rule.make) {
        std::string why;
        switch (MakeFolder(at, name, folder, why)) {
            case EMade::Failed:
                return why;
            case EMade::Existed:
                open();
                break;
            case EMade::Made:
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

// Reads from fd up to limit bytes, until a line ends, the peer closes or the deadline.
std::string ReadLine(int fd, std::size_t limit, CClock::time_point deadline) {
    std::string line;
    while (line.size() < limit && line.find('\n') == std::string::npos) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - CClock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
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

SUserGuard AcquireUserInstanceGuard(const std::string& name, const SLockHome& home, const std::string& host,
                                    uid_t uid, const std::vector<std::string>& elsewhere) {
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
    auto guard = std::make_unique<CInstanceGuard>(lockFolder.Release(), name, uid, elsewhere);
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
    CGuardFd lock;
    CGuardFd listener;
    // Where the socket is when the folder took none: a folder of its own, the folder that
    // holds it and its name there.
    CGuardFd socketFolder;
    CGuardFd socketParent;
    std::string socketLeaf;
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

    // The lock file, of the owner and readable and writable for the owner, or why not.
    int OpenLockFile() {
        // A new lock file is made private before it takes its name, so that a start racing
        // this one under a narrow umask never finds it unreadable.
        CGuardFd made(::openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (made.Get() >= 0 && ::fchmod(made.Get(), 0600) == 0 &&
            ::linkat(AT_FDCWD, ThroughDescriptor(made.Get()).c_str(), folder.Get(), lockName.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return made.Release();
        }
        // It is there already, or the file system makes no unnamed files.
        const int fd = ::openat(folder.Get(), lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            problem = "the lock file cannot be opened (" + ErrorText(errno) + ")";
            return -1;
        }
        struct stat info{};
        if (::fstat(fd, &info) != 0) {
            problem = "the lock file cannot be read (" + ErrorText(errno) + ")";
        } else if (info.st_uid != owner) {
            problem = "the lock file is owned by another user";
        } else if ((info.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0) {
            // A file made under a narrow umask could not be opened by the next start.
            problem = "the lock file cannot be made private (" + ErrorText(errno) + ")";
        }
        if (!problem.empty()) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The folder the record beside the lock names, or empty.
    std::string Recorded() const {
        std::array<char, PATH_MAX> target{};
        const ssize_t size = ::readlinkat(folder.Get(), recordName.c_str(), target.data(), target.size());
        return size > 0 && static_cast<std::size_t>(size) < target.size() ? std::string(target.data(), size) : "";
    }

    // Opens a recorded folder, and the folder that holds it, when it is a private folder of
    // the owner.
    bool OpenRecorded(const std::string& path, CGuardFd& parent, std::string& leaf, CGuardFd& opened) const {
        const std::size_t slash = path.rfind('/');
        if (path.empty() || path[0] != '/' || slash + 1 == path.size()) {
            return false;
        }
        leaf = path.substr(slash + 1);
        parent.Reset(::open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return parent.Get() >= 0 && OpenUsersFolder(parent.Get(), leaf, owner, kRecordedRule, opened).empty();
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
        const std::string stale = Recorded();
        ::unlinkat(folder.Get(), recordName.c_str(), 0);
        const std::string here = ListenIn(folder.Get());
        if (here.empty()) {
            return;
        }
        problem = "no socket can be made here (" + here + ")";
        // The folder an earlier holder made is used again, so that holders that ended
        // without a word do not leave one folder after another.
        if (!stale.empty() && OpenRecorded(stale, socketParent, socketLeaf, socketFolder) &&
            ListenElsewhere(stale).empty()) {
            problem.clear();
            return;
        }
        for (const std::string& root : elsewhere) {
            socketParent.Reset(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            socketLeaf = "zte-" + UniqueSuffix();
            std::string why = socketParent.Get() < 0 ? "cannot be opened (" + ErrorText(errno) + ")"
                                                     : OpenUsersFolder(socketParent.Get(), socketLeaf, owner,
                                                                       kPrivateRule, socketFolder);
            if (why.empty()) {
                why = ListenElsewhere(Below(root, socketLeaf));
            }
            if (why.empty()) {
                problem.clear();
                return;
            }
            problem += " nor below " + root + " (" + why + ")";
        }
        socketFolder.Reset();
        socketParent.Reset();
    }

    // Listens in socketFolder, recorded as path; why not, having removed what it made.
    std::string ListenElsewhere(const std::string& path) {
        std::string why = ListenIn(socketFolder.Get());
        if (why.empty() && ::symlinkat(path.c_str(), folder.Get(), recordName.c_str()) != 0) {
            why = "cannot be recorded (" + ErrorText(errno) + ")";
        }
        if (!why.empty()) {
            EndListening();
        }
        return why;
    }

    // Removes the socket, and a folder made for it with its record.
    void EndListening() {
        const bool aside = socketFolder.Get() >= 0;
        if (listener.Get() >= 0) {
            listener.Reset();
            if (aside) {
                ::unlinkat(folder.Get(), recordName.c_str(), 0);
            }
            ::unlinkat(aside ? socketFolder.Get() : folder.Get(), socketName.c_str(), 0);
        }
        if (aside) {
            ::unlinkat(socketParent.Get(), socketLeaf.c_str(), AT_REMOVEDIR);
            socketFolder.Reset();
        }
    }

    enum class EHandOver { Taken, NotYet, Refused };
    // One attempt to hand the request to the listener and read its answer by the deadline.
    EHandOver TryHandOver(CClock::time_point deadline) {
        CGuardFd parent;
        CGuardFd recorded;
        std::string leaf;
        const std::string path = Recorded();
        if (!path.empty() && !OpenRecorded(path, parent, leaf, recorded)) {
            return EHandOver::NotYet;
        }
        const int at = path.empty() ? folder.Get() : recorded.Get();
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
        return ReadLine(fd.Get(), kTaken.size(), deadline) == kTaken ? EHandOver::Taken : EHandOver::NotYet;
    }

    // Hands the request over until the deadline; a holder that ends meanwhile leaves the
    // lock to this start.
    EResult HandOver(const CGuardFd& lockFile) {
        const auto deadline = CClock::now() + kAnswerWait;
        for (;;) {
            switch (TryHandOver(deadline)) {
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

CInstanceGuard::CInstanceGuard(int folderFd, std::string name, uid_t ownerUid, std::vector<std::string> elsewhere)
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
