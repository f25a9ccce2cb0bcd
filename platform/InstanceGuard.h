#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Platform {

// The folder for the user's lock and socket: $XDG_RUNTIME_DIR (xdgRuntimeDir may be null)
// when it is an absolute path to a real folder (not a link) owned by the user with no
// rights for group or others; else "<tmpRoot>/zte-runtime-<uid>", created with mode 0700
// or, when it exists, accepted only as a real folder (not a link) owned by the user, and
// narrowed to 0700. Taking that folder is reported on standard error. Empty when no safe
// folder can be had.
std::string FindRuntimeFolder(const char* xdgRuntimeDir, const std::string& tmpRoot, uid_t uid);

// The guard for the current user: in FindRuntimeFolder(getenv("XDG_RUNTIME_DIR"),
// "/tmp", effective uid), requests accepted from that uid. Null when there is no safe
// folder.
class CInstanceGuard;
std::unique_ptr<CInstanceGuard> CreateUserInstanceGuard(const std::string& name);

// The single-instance guard: a lock file that the kernel releases when its holder dies,
// and a local socket on which the first instance hears later ones. A later instance
// sends the one request there is ("activate") and ends. The first accepts that request
// only from a process of its own user.
class CInstanceGuard {
public:
    enum class EResult { First, Second, Failed };

    // The lock and socket are "<folder>/<name>.lock" and "<folder>/<name>.socket"; a '/'
    // in the name is written as '_'. ownerUid is the only user whose requests count.
    CInstanceGuard(std::string folder, std::string name, uid_t ownerUid);
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // Takes the lock and listens (First), or finds the lock taken and sends the request
    // to the holder (Second; also when the holder is not listening yet).
    EResult Acquire();

    // What a request does in the first instance; without a handler requests are
    // dropped. Requests are served from the Qt event loop when an application object
    // existed at Acquire, or by ServeRequests.
    void SetActivateHandler(std::function<void()> handler);
    // Waits up to timeoutMs for a request (0: does not wait), then serves every one that
    // is waiting. Returns how many were accepted.
    int ServeRequests(int timeoutMs);

    // Whether a request counts: exactly "activate" (with or without a final newline),
    // from a process of the owner.
    static bool IsAcceptedRequest(uid_t peerUid, uid_t ownerUid, std::string_view message);

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace Platform
