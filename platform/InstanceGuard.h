#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Platform {

// Why folder cannot hold a user's lock and socket, empty when it can: it must be a real
// folder (not a link) owned by uid, with no rights for group or others. With make, a
// missing folder is made first, with mode 0700; an existing one is never changed.
std::string RuntimeFolderProblem(const std::string& folder, uid_t uid, bool make);

// Where the lock and socket of a user may go, tried in this order: $XDG_RUNTIME_DIR (empty:
// unset), "<tmpRoot>/zte-runtime-<uid>" and, when cacheRoot is not empty,
// "<cacheRoot>/zte-runtime".
struct SRuntimeRoots {
    std::string xdgRuntimeDir;
    // Why $XDG_RUNTIME_DIR was refused before the process could change it (see
    // CheckRuntimeFolderBeforeQt); empty: it is checked when it is tried.
    std::string xdgProblem;
    std::string tmpRoot = "/tmp";
    std::string cacheRoot;
};

// The roots of this process: $XDG_RUNTIME_DIR with what CheckRuntimeFolderBeforeQt found of
// it; $TMPDIR when it is an absolute path, else /tmp; $XDG_CACHE_HOME when it is an absolute
// path, else $HOME/.cache when HOME is one, else no cache folder.
SRuntimeRoots UserRuntimeRoots();

// Qt makes a missing $XDG_RUNTIME_DIR while the application object starts. Called before
// that, this keeps why the folder was refused as the session left it, for UserRuntimeRoots.
void CheckRuntimeFolderBeforeQt();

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
    // to the holder (Second; also when the holder is not listening yet). The lock file is
    // opened only when it is not a link and belongs to this process's user, and the request
    // goes only to a listener of ownerUid.
    EResult Acquire();
    // Why the last Acquire failed: the lock file cannot be opened or is another user's,
    // or the socket of the holder is served by another user.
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

// A user's guard, acquired in the first folder that could hold it.
struct SUserGuard {
    std::unique_ptr<CInstanceGuard> guard;  // null when no folder could
    CInstanceGuard::EResult result = CInstanceGuard::EResult::Failed;
    std::string folder;
    // Each folder passed over and why, e.g. "/tmp/zte-runtime-1000: owned by another user".
    std::vector<std::string> passedOver;
};

// Tries the folders of roots in their order. A folder is passed over when it fails
// RuntimeFolderProblem ($XDG_RUNTIME_DIR must also be an absolute path and is never made;
// the two others are made when missing, the cache root with its missing parents, mode 0700)
// or when the guard "name" of uid fails in it (a lock file that cannot be opened or is
// another user's, a socket served by another user). When a later folder holds the guard,
// the ones passed over are said on standard error.
SUserGuard AcquireUserInstanceGuard(const std::string& name, const SRuntimeRoots& roots, uid_t uid);

}  // namespace Platform
