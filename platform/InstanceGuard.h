#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Platform {

// Why folder cannot hold a user's lock and socket, empty when it can: it must be a real
// folder (not a link) owned by uid, with no rights for group or others. With make, a
// missing folder is made first, with mode 0700 whatever the umask; an existing one is never
// changed.
std::string LockFolderProblem(const std::string& folder, uid_t uid, bool make);

// The home the lock lives below: $HOME when it is an absolute path. Nothing else of the
// environment moves the lock ($XDG_RUNTIME_DIR, $TMPDIR and $XDG_CACHE_HOME differ between
// the starts of one user: a login session, a terminal, a desktop entry).
struct SLockHome {
    std::string home;     // empty when problem says why
    std::string problem;  // "HOME: not set" or "HOME (<value>): not an absolute path"
};
SLockHome LockHomeFromEnvironment();

// The part of the lock folder's name that tells machines sharing one home apart: the
// machine's name, with every character but letters, digits, '.', '-' and '_' written as '_'.
std::string LockHostPart(std::string_view machineName);
// LockHostPart of this machine's name.
std::string LockHostName();

// "<home>/.cache/zte-runtime-<host>": one folder a user and machine.
std::string LockFolderBelow(const std::string& home, const std::string& host);

// The single-instance guard: a lock file that the kernel releases when its holder dies,
// and a local socket beside it on which the first instance hears later ones. A later
// instance sends the one request there is ("activate") and ends. Everything is of one
// user, ownerUid: the lock file, the listener a later instance talks to, and the
// processes whose requests count.
class CInstanceGuard {
public:
    enum class EResult { First, Second, Failed };

    // The lock and socket are "<folder>/<name>.lock" and "<folder>/<name>.socket"; a '/'
    // in the name is written as '_'. The folder's path may be of any length.
    CInstanceGuard(std::string folder, std::string name, uid_t ownerUid);
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // Takes the lock and listens (First), or finds the lock taken and sends the request
    // to the holder (Second; also when the holder is not listening yet). The lock file is
    // opened only when it is not a link and belongs to the owner, and the request goes
    // only to a listener of the owner.
    EResult Acquire();
    // Why the last Acquire failed, one of: "no folder or name", "already acquired", "the
    // folder cannot be opened (<error>)", "the socket's name is too long", "the lock file
    // cannot be opened (<error>)", "the lock file cannot be read (<error>)", "the lock file
    // is owned by another user", "the lock file cannot be made private (<error>)", "the lock
    // cannot be taken (<error>)", "the socket's user cannot be read (<error>)", "the socket
    // is served by another user".
    const std::string& Problem() const;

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

// A user's guard in the lock folder below the home.
struct SUserGuard {
    std::unique_ptr<CInstanceGuard> guard;  // null when it could not be taken
    CInstanceGuard::EResult result = CInstanceGuard::EResult::Failed;
    std::string folder;
    // Why it could not be taken, e.g. "/home/ann/.cache/zte-runtime-studio: a link".
    std::string problem;
};

// Takes the guard "name" of uid in LockFolderBelow(home, host). The home must be a folder
// (a link to one will do) of uid, else nothing is made in it; its ".cache" likewise, made
// with mode 0700 when missing; the lock folder follows LockFolderProblem and is made when
// missing.
SUserGuard AcquireUserInstanceGuard(const std::string& name, const SLockHome& home, const std::string& host,
                                    uid_t uid);

}  // namespace Platform
