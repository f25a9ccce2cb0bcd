#include "platform/InstanceGuard.h"

#include "platform/DescriptorWatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Platform {

namespace {

constexpr std::string_view kActivate = "activate";
constexpr std::size_t kMaxRequest = 64;
// A later instance may start while the first is between taking the lock and listening.
constexpr int kConnectAttempts = 10;
constexpr int kConnectRetryMs = 50;
// A peer of our own user that connects and says nothing is not waited for long.
constexpr int kReadTimeoutMs = 200;

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A descriptor closed when it goes.
class CFd {
public:
    CFd() = default;
    ~CFd() { CloseFd(m_fd); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;

    int Get() const { return m_fd; }
    void Reset(int fd) {
        CloseFd(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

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

struct SFolderRule {
    bool make = false;         // a missing folder is made, mode 0700
    bool followLink = false;   // a link to a folder will do
    bool privateOnly = false;  // no rights for group or others
};

// Opens the folder name (relative to at) as a descriptor that only names what is in it,
// whatever its mode, when it is a folder of uid under rule; otherwise says why not.
std::string OpenUsersFolder(int at, const std::string& name, uid_t uid, SFolderRule rule, CFd& folder) {
    const bool made = rule.make && ::mkdirat(at, name.c_str(), 0700) == 0;
    if (rule.make && !made && errno != EEXIST) {
        return "cannot be made (" + ErrorText(errno) + ")";
    }
    folder.Reset(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (rule.followLink ? 0 : O_NOFOLLOW)));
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
    if (made) {
        // Whatever the umask left of 0700: the user must be able to make names in it.
        return ::chmod(ThroughDescriptor(folder.Get()).c_str(), 0700) == 0
                   ? ""
                   : "cannot be made private (" + ErrorText(errno) + ")";
    }
    if (rule.privateOnly && (info.st_mode & 077) != 0) {
        // Not narrowed and used: whatever was put in it while it was open would stay.
        return "open to group or others (mode " + ModeText(info.st_mode) + ")";
    }
    return "";
}

constexpr SFolderRule kLockFolderRule{true, false, true};

// Reads what a peer sends, up to kMaxRequest bytes, until it closes or a line ends.
std::string ReadRequest(int fd) {
    std::string message;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    while (message.size() < kMaxRequest && message.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        std::array<char, kMaxRequest> buffer{};
        const ssize_t got = ::read(fd, buffer.data(), kMaxRequest - message.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        message.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return message;
}

}  // namespace

std::string LockFolderProblem(const std::string& folder, uid_t uid, bool make) {
    SFolderRule rule = kLockFolderRule;
    rule.make = make;
    CFd opened;
    return OpenUsersFolder(AT_FDCWD, folder, uid, rule, opened);
}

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

std::string LockHostName() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        name[0] = '\0';
    }
    return LockHostPart(name.data());
}

std::string LockFolderBelow(const std::string& home, const std::string& host) {
    return home + "/.cache/zte-runtime-" + host;
}

SUserGuard AcquireUserInstanceGuard(const std::string& name, const SLockHome& home, const std::string& host,
                                    uid_t uid) {
    // After su or sudo the home may be another user's: nothing is made there, and a start
    // that may not use its home does not look elsewhere, where a start with another
    // environment would not find it.
    SUserGuard taken;
    const std::string notTried = "; the lock's folder below it was not tried";
    if (!home.problem.empty()) {
        taken.problem = home.problem + notTried;
        return taken;
    }
    CFd homeFolder;
    if (const std::string why = OpenUsersFolder(AT_FDCWD, home.home, uid, {false, true, false}, homeFolder);
        !why.empty()) {
        taken.problem = "HOME (" + home.home + "): " + why + notTried;
        return taken;
    }
    CFd cacheFolder;
    if (const std::string why = OpenUsersFolder(homeFolder.Get(), ".cache", uid, {true, true, false}, cacheFolder);
        !why.empty()) {
        taken.problem = home.home + "/.cache: " + why;
        return taken;
    }
    const std::string folder = LockFolderBelow(home.home, host);
    CFd lockFolder;
    const std::string leaf = folder.substr(folder.rfind('/') + 1);
    if (const std::string why = OpenUsersFolder(cacheFolder.Get(), leaf, uid, kLockFolderRule, lockFolder);
        !why.empty()) {
        taken.problem = folder + ": " + why;
        return taken;
    }
    auto guard = std::make_unique<CInstanceGuard>(folder, name, uid);
    taken.result = guard->Acquire();
    if (taken.result == CInstanceGuard::EResult::Failed) {
        taken.problem = folder + ": " + guard->Problem();
        return taken;
    }
    taken.guard = std::move(guard);
    taken.folder = folder;
    return taken;
}

struct CInstanceGuard::CImpl {
    std::string folder;
    std::string lockName;
    std::string socketName;
    uid_t owner = 0;
    int folderFd = -1;
    sockaddr_un address{};
    int lockFd = -1;
    int listenFd = -1;
    std::function<void()> handler;
    CDescriptorWatch watch;
    std::string problem;

    EResult SendActivate() {
        for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                break;
            }
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
                // Only root can put a listener of someone else in a private folder: not our
                // first instance, and it is not told that we started.
                ucred listener{};
                socklen_t size = sizeof(listener);
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &listener, &size) != 0) {
                    problem = "the socket's user cannot be read (" + ErrorText(errno) + ")";
                } else if (listener.uid != owner) {
                    problem = "the socket is served by another user";
                }
                if (!problem.empty()) {
                    ::close(fd);
                    return EResult::Failed;
                }
                const std::string request = std::string(kActivate) + "\n";
                [[maybe_unused]] const ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                ::close(fd);
                break;
            }
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryMs));
        }
        return EResult::Second;
    }

    void Listen() {
        // Whoever held the lock before us is gone; its socket name is stale.
        ::unlinkat(folderFd, socketName.c_str(), 0);
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Whatever the umask left of it, a later start of the user must be able to connect.
        if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::fchmodat(folderFd, socketName.c_str(), 0600, 0) != 0 || ::listen(listenFd, 8) != 0) {
            CloseFd(listenFd);
        }
    }

    // The lock file, of the owner and readable and writable for the owner, or why not.
    int OpenLockFile() {
        const int fd = ::openat(folderFd, lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
};

CInstanceGuard::CInstanceGuard(std::string folder, std::string name, uid_t ownerUid)
    : m_impl(std::make_unique<CImpl>()) {
    std::replace(name.begin(), name.end(), '/', '_');
    if (!folder.empty() && !name.empty()) {
        m_impl->folder = std::move(folder);
        m_impl->lockName = name + ".lock";
        m_impl->socketName = name + ".socket";
    }
    m_impl->owner = ownerUid;
}

CInstanceGuard::~CInstanceGuard() {
    m_impl->watch.Reset();
    if (m_impl->listenFd >= 0) {
        CloseFd(m_impl->listenFd);
        ::unlinkat(m_impl->folderFd, m_impl->socketName.c_str(), 0);
    }
    CloseFd(m_impl->lockFd);  // releases the lock
    CloseFd(m_impl->folderFd);
}

CInstanceGuard::EResult CInstanceGuard::Acquire() {
    CImpl& impl = *m_impl;
    impl.problem.clear();
    if (impl.folder.empty() || impl.lockFd >= 0) {
        impl.problem = impl.folder.empty() ? "no folder or name" : "already acquired";
        return EResult::Failed;
    }
    if (impl.folderFd < 0) {
        impl.folderFd = ::open(impl.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (impl.folderFd < 0) {
            impl.problem = "the folder cannot be opened (" + ErrorText(errno) + ")";
            return EResult::Failed;
        }
    }
    // The socket is named through the open folder, so the folder's path may be of any
    // length; the name itself must fit.
    const std::string socketPath = ThroughDescriptor(impl.folderFd, impl.socketName);
    if (socketPath.size() >= sizeof(impl.address.sun_path)) {
        impl.problem = "the socket's name is too long";
        return EResult::Failed;
    }
    impl.address = {};
    impl.address.sun_family = AF_UNIX;
    std::memcpy(impl.address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const int fd = impl.OpenLockFile();
    if (fd < 0) {
        return EResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            impl.problem = "the lock cannot be taken (" + ErrorText(error) + ")";
            return EResult::Failed;
        }
        return impl.SendActivate();
    }
    impl.lockFd = fd;
    impl.Listen();
    if (impl.listenFd >= 0) {
        impl.watch.Watch(impl.listenFd, QSocketNotifier::Read, [this] { ServeRequests(0); });
    }
    return EResult::First;
}

const std::string& CInstanceGuard::Problem() const { return m_impl->problem; }

void CInstanceGuard::SetActivateHandler(std::function<void()> handler) { m_impl->handler = std::move(handler); }

int CInstanceGuard::ServeRequests(int timeoutMs) {
    if (m_impl->listenFd < 0) {
        return 0;
    }
    pollfd waiting{m_impl->listenFd, POLLIN, 0};
    if (::poll(&waiting, 1, std::max(timeoutMs, 0)) <= 0) {
        return 0;
    }
    int accepted = 0;
    for (;;) {
        const int fd = ::accept4(m_impl->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        ucred peer{};
        socklen_t size = sizeof(peer);
        // A stranger's bytes are not even read.
        const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == m_impl->owner;
        const std::string message = known ? ReadRequest(fd) : std::string();
        ::close(fd);
        if (known && IsAcceptedRequest(peer.uid, m_impl->owner, message)) {
            ++accepted;
            if (m_impl->handler) {
                m_impl->handler();
            }
        }
    }
    return accepted;
}

bool CInstanceGuard::IsAcceptedRequest(uid_t peerUid, uid_t ownerUid, std::string_view message) {
    if (peerUid != ownerUid) {
        return false;
    }
    if (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    return message == kActivate;
}

}  // namespace Platform
