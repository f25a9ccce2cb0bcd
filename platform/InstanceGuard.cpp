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

// The folder at path opened only when it is a real folder (not a link) owned by uid; -1
// otherwise. mode receives its permission bits.
int OpenOwnFolder(const char* path, uid_t uid, mode_t& mode) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info{};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)) {
        ::close(fd);
        return -1;
    }
    mode = info.st_mode & 07777;
    return fd;
}

// A real folder of uid with no rights for group or others.
bool IsPrivateFolder(const char* path, uid_t uid) {
    mode_t mode = 0;
    const int fd = OpenOwnFolder(path, uid, mode);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return (mode & 077) == 0;
}

// "<tmpRoot>/zte-runtime-<uid>", made with mode 0700 or, when it exists, taken only as a
// real folder of uid and narrowed to 0700. Empty when that cannot be had.
std::string PrivateFolderBelow(const std::string& tmpRoot, uid_t uid) {
    const std::string folder = tmpRoot + "/zte-runtime-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // Anyone may create names below /tmp: the folder must be a real folder of this user.
    mode_t mode = 0;
    const int fd = OpenOwnFolder(folder.c_str(), uid, mode);
    if (fd < 0) {
        return {};
    }
    const bool ours = (mode & 077) == 0 || ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ours ? folder : std::string();
}

}  // namespace

std::string FindRuntimeFolder(const char* xdgRuntimeDir, const std::string& tmpRoot, uid_t uid) {
    const bool named = xdgRuntimeDir && xdgRuntimeDir[0] != '\0';
    if (named && xdgRuntimeDir[0] == '/' && IsPrivateFolder(xdgRuntimeDir, uid)) {
        return xdgRuntimeDir;
    }
    // After su or sudo -E the variable may name another user's folder, in a container one that is
    // not there: the lock goes to the private folder below the temporary root instead.
    const std::string folder = PrivateFolderBelow(tmpRoot, uid);
    const std::string why = named ? "XDG_RUNTIME_DIR (" + std::string(xdgRuntimeDir) + ") is not a private folder of this user"
                                  : std::string("XDG_RUNTIME_DIR is not set");
    std::fprintf(stderr, "%s; %s.\n", why.c_str(),
                 folder.empty() ? "there is no private folder below the temporary root either"
                                : ("using " + folder + " instead").c_str());
    return folder;
}

std::unique_ptr<CInstanceGuard> CreateUserInstanceGuard(const std::string& name) {
    const uid_t uid = ::geteuid();
    const std::string folder = FindRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", uid);
    return folder.empty() ? nullptr : std::make_unique<CInstanceGuard>(folder, name, uid);
}

struct CInstanceGuard::CImpl {
    std::string lockPath;
    std::string socketPath;
    uid_t owner = 0;
    int lockFd = -1;
    int listenFd = -1;
    std::function<void()> handler;
    CDescriptorWatch watch;

    EResult SendActivate() const {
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
    if (m_impl->lockPath.empty() || m_impl->lockFd >= 0) {
        return EResult::Failed;
    }
    const int fd = ::open(m_impl->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return EResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return taken ? m_impl->SendActivate() : EResult::Failed;
    }
    m_impl->lockFd = fd;
    m_impl->Listen();
    if (m_impl->listenFd >= 0) {
        m_impl->watch.Watch(m_impl->listenFd, QSocketNotifier::Read, [this] { ServeRequests(0); });
    }
    return EResult::First;
}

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
