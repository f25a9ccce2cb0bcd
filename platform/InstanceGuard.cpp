#include "platform/InstanceGuard.h"

#include "platform/DescriptorWatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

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

std::string ErrorText(int error) { return std::strerror(error); }

// Every missing folder of path, made with mode 0700.
void MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(path.c_str(), 0700);
}

// What the process found of $XDG_RUNTIME_DIR before Qt could make it.
struct SNotedXdg {
    std::string value;
    std::string problem;
};
SNotedXdg& NotedXdg() {
    static SNotedXdg noted;
    return noted;
}

}  // namespace

std::string RuntimeFolderProblem(const std::string& folder, uid_t uid, bool make) {
    const bool made = make && ::mkdir(folder.c_str(), 0700) == 0;
    if (make && !made && errno != EEXIST) {
        return "cannot be made (" + ErrorText(errno) + ")";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat entry{};
        if (error == ENOENT) {
            return "not found";
        }
        if (error == ELOOP || (error == ENOTDIR && ::lstat(folder.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))) {
            return "a link";
        }
        return error == ENOTDIR ? "not a folder" : "cannot be opened (" + ErrorText(error) + ")";
    }
    struct stat info{};
    std::string problem;
    if (::fstat(fd, &info) != 0) {
        problem = "cannot be read (" + ErrorText(errno) + ")";
    } else if (info.st_uid != uid) {
        problem = "owned by another user";
    } else if (made) {
        // Whatever the umask left of 0700.
        if (::fchmod(fd, 0700) != 0) {
            problem = "cannot be made private (" + ErrorText(errno) + ")";
        }
    } else if ((info.st_mode & 077) != 0) {
        // Not narrowed and used: whatever was put in it while it was open would stay.
        std::array<char, 8> mode{};
        std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(info.st_mode & 07777));
        problem = std::string("open to group or others (mode ") + mode.data() + ")";
    }
    ::close(fd);
    return problem;
}

SRuntimeRoots UserRuntimeRoots() {
    const auto absolute = [](const char* name) {
        const char* value = std::getenv(name);
        return value && value[0] == '/' ? std::string(value) : std::string();
    };
    SRuntimeRoots roots;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    roots.xdgRuntimeDir = xdg ? xdg : "";
    if (!roots.xdgRuntimeDir.empty() && roots.xdgRuntimeDir == NotedXdg().value) {
        roots.xdgProblem = NotedXdg().problem;
    }
    if (const std::string tmp = absolute("TMPDIR"); !tmp.empty()) {
        roots.tmpRoot = tmp;
    }
    roots.cacheRoot = absolute("XDG_CACHE_HOME");
    if (const std::string home = absolute("HOME"); roots.cacheRoot.empty() && !home.empty()) {
        roots.cacheRoot = home + "/.cache";
    }
    return roots;
}

void CheckRuntimeFolderBeforeQt() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    SNotedXdg noted;
    if (xdg && xdg[0] != '\0') {
        noted.value = xdg;
        noted.problem = RuntimeFolderProblem(xdg, ::geteuid(), false);
        if (!noted.problem.empty()) {
            noted.problem += " when the program started";
        }
    }
    NotedXdg() = noted;
}

SUserGuard AcquireUserInstanceGuard(const std::string& name, const SRuntimeRoots& roots, uid_t uid) {
    // After su or sudo -E the variable may name another user's folder, in a container one that
    // is not there; anyone may create names below /tmp: each folder is taken by the same rule.
    struct SPlace {
        std::string folder;
        std::string shown;
        std::string problem;
        bool make;
        std::string parentsToMake;
    };
    std::vector<SPlace> places;
    if (roots.xdgRuntimeDir.empty()) {
        places.push_back({"", "XDG_RUNTIME_DIR", "not set", false, ""});
    } else {
        const std::string& xdg = roots.xdgRuntimeDir;
        places.push_back({xdg, "XDG_RUNTIME_DIR (" + xdg + ")",
                          xdg[0] != '/' ? std::string("not an absolute path") : roots.xdgProblem, false, ""});
    }
    const std::string tmpFolder = roots.tmpRoot + "/zte-runtime-" + std::to_string(uid);
    places.push_back({tmpFolder, tmpFolder, "", true, ""});
    if (!roots.cacheRoot.empty()) {
        const std::string cacheFolder = roots.cacheRoot + "/zte-runtime";
        places.push_back({cacheFolder, cacheFolder, "", true, roots.cacheRoot});
    }
    SUserGuard taken;
    for (SPlace& place : places) {
        if (place.problem.empty()) {
            if (!place.parentsToMake.empty()) {
                MakeFolders(place.parentsToMake);
            }
            place.problem = RuntimeFolderProblem(place.folder, uid, place.make);
        }
        if (place.problem.empty()) {
            auto guard = std::make_unique<CInstanceGuard>(place.folder, name, uid);
            const CInstanceGuard::EResult result = guard->Acquire();
            if (result != CInstanceGuard::EResult::Failed) {
                taken.guard = std::move(guard);
                taken.result = result;
                taken.folder = place.folder;
                break;
            }
            place.problem = guard->Problem();
        }
        taken.passedOver.push_back(place.shown + ": " + place.problem);
    }
    if (taken.guard && !taken.passedOver.empty()) {
        std::string warning;
        for (const std::string& line : taken.passedOver) {
            warning += line + "; ";
        }
        std::fprintf(stderr, "%susing %s instead.\n", warning.c_str(), taken.folder.c_str());
    }
    return taken;
}

struct CInstanceGuard::CImpl {
    std::string lockPath;
    std::string socketPath;
    uid_t owner = 0;
    int lockFd = -1;
    int listenFd = -1;
    std::function<void()> handler;
    CDescriptorWatch watch;
    std::string problem;

    EResult SendActivate() {
        sockaddr_un address{};
        if (!MakeAddress(socketPath, address)) {
            return EResult::Second;
        }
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
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &listener, &size) != 0 || listener.uid != owner) {
                    ::close(fd);
                    problem = "the socket is served by another user";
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
        sockaddr_un address{};
        if (!MakeAddress(socketPath, address)) {
            return;
        }
        // Whoever held the lock before us is gone; its socket name is stale.
        ::unlink(socketPath.c_str());
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listenFd, 8) != 0) {
            CloseFd(listenFd);
        }
    }
};

CInstanceGuard::CInstanceGuard(std::string folder, std::string name, uid_t ownerUid)
    : m_impl(std::make_unique<CImpl>()) {
    std::replace(name.begin(), name.end(), '/', '_');
    if (!folder.empty() && !name.empty()) {
        m_impl->lockPath = folder + "/" + name + ".lock";
        m_impl->socketPath = folder + "/" + name + ".socket";
    }
    m_impl->owner = ownerUid;
}

CInstanceGuard::~CInstanceGuard() {
    m_impl->watch.Reset();
    if (m_impl->listenFd >= 0) {
        CloseFd(m_impl->listenFd);
        ::unlink(m_impl->socketPath.c_str());
    }
    CloseFd(m_impl->lockFd);  // releases the lock
}

CInstanceGuard::EResult CInstanceGuard::Acquire() {
    m_impl->problem.clear();
    if (m_impl->lockPath.empty() || m_impl->lockFd >= 0) {
        m_impl->problem = m_impl->lockPath.empty() ? "no folder or name" : "already acquired";
        return EResult::Failed;
    }
    // A socket that cannot be named would leave the first instance deaf and a later one
    // ending without a word: such a folder cannot hold the guard.
    sockaddr_un address{};
    if (!MakeAddress(m_impl->socketPath, address)) {
        m_impl->problem = "the socket's path is too long";
        return EResult::Failed;
    }
    const int fd = ::open(m_impl->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_impl->problem = "the lock file cannot be opened (" + ErrorText(errno) + ")";
        return EResult::Failed;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        m_impl->problem = "the lock file is owned by another user";
        return EResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            m_impl->problem = "the lock cannot be taken (" + ErrorText(error) + ")";
            return EResult::Failed;
        }
        return m_impl->SendActivate();
    }
    m_impl->lockFd = fd;
    m_impl->Listen();
    if (m_impl->listenFd >= 0) {
        m_impl->watch.Watch(m_impl->listenFd, QSocketNotifier::Read, [this] { ServeRequests(0); });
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
