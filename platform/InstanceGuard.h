#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace Platform {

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

struct SLockHost {
    std::string host;     // LockHostPart of the machine's name; empty when problem says why
    std::string problem;  // "the machine's name cannot be read (<error>)"
};
// This machine's name as read by readName (gethostname, or a test's stand-in).
SLockHost LockHostName(int (*readName)(char*, std::size_t) = ::gethostname);

// "<home>/.cache/zte-runtime-<host>": one folder a user and machine.
std::string LockFolderBelow(const std::string& home, const std::string& host);

// Where a first instance listens when its lock folder takes no local socket (some network
// and FUSE file systems take none): below $XDG_RUNTIME_DIR when that is an absolute path,
// else below /tmp. Such a folder that another user could rename in is passed over when the
// first listens (CInstanceGuard).
std::vector<std::string> SocketFoldersFromEnvironment();

// A local socket's address for path, when the path fits with its final NUL (at most 107
// bytes); false when it does not.
bool LocalSocketAddress(const std::string& path, sockaddr_un& address);

// How long a later instance waits for the first to take its request and answer, however
// many starts wait at once.
inline constexpr std::chrono::milliseconds kAnswerWait{5000};

// The calls in which file systems differ, for a test to play one that lacks them, and a word
// when the guard has made a folder or the lock file in place (it then still has the rights
// the umask left; it is made private next). A null member is the real call, or nothing.
struct SGuardFileCalls {
    // renameat2(..., RENAME_NOREPLACE); EINVAL or ENOSYS where the file system has none.
    int (*renameNoReplace)(int fromFolder, const char* from, int toFolder, const char* to) = nullptr;
    // An unnamed file to be linked into the folder later (O_TMPFILE), read and write, mode
    // 0600; EOPNOTSUPP or EISDIR where the file system makes none.
    int (*openUnnamed)(int folder) = nullptr;
    void (*madeInPlace)(const char* name) = nullptr;
};
// Set while no guard works on another thread; SGuardFileCalls{} gives the real calls back.
void SetGuardFileCalls(const SGuardFileCalls& calls);

class CInstanceGuard {
public:
    // Unanswered: the lock is held, but its holder did not take the request in time (it is
    // stopped, busy, or cannot listen).
    enum class EResult { First, Second, Unanswered, Failed };

    // The guard in the folder open as folderFd (a descriptor the guard takes over and
    // closes; O_PATH will do): the lock "<name>.lock" and the socket "<name>.socket" there,
    // a '/' in the name written as '_'. When that folder takes no socket, the first
    // instance listens in a private folder "zte-<random>" it makes in the first folder of
    // elsewhere in which no other user can rename (a folder of the owner's or root's that
    // others may not write in, or that is sticky; the folders above it are not checked), and
    // the link "<name>.socket-folder" beside the lock names that folder. A later instance
    // follows that link, looking its path up again, only to such a folder in such a place.
    CInstanceGuard(int folderFd, std::string name, uid_t ownerUid, std::vector<std::string> elsewhere = {},
                   std::chrono::milliseconds answerWait = kAnswerWait);
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // Takes the lock and listens (First), or finds the lock taken and hands the request to
    // the holder (Second), or not within the answer wait (Unanswered: an answer after it is
    // not taken). A holder that ends while the start waits leaves the lock to it. The lock
    // file is opened only when it is not a link and belongs to the owner, and the request goes
    // only to a listener of the owner, and never twice to one listener (one socket file).
    EResult Acquire();
    // After Failed or Unanswered, why; after First, why later instances cannot reach this
    // one (empty when they can). Failed gives one of: "no folder or name", "already
    // acquired", "the socket's name is too long", "the lock file cannot be opened
    // (<error>)", "the lock file cannot be read (<error>)", "the lock file is owned by
    // another user", "the lock file cannot be made private (<error>)", "the lock cannot be
    // taken (<error>)", "the socket's user cannot be read (<error>)", "the socket is served
    // by another user". Unanswered gives "the instance holding the lock does not answer".
    // First gives "no socket can be made here (<error>)", then " nor below <folder> (<why>)"
    // for each folder elsewhere, <why> being "owned by another user" or "others may rename
    // in it (mode <mode>)" for a place passed over, when no place elsewhere works; when one
    // works, nothing.
    const std::string& Problem() const;

    // What a request does in the first instance; without a handler requests are
    // answered and do nothing; any other message of the owner does nothing and is not
    // answered. Requests are served from the Qt event loop when an application object existed
    // at Acquire, or by ServeRequests.
    void SetActivateHandler(std::function<void()> handler);
    // Waits up to timeoutMs for a request (0: does not wait), then serves every one that
    // is waiting. Returns how many were taken.
    int ServeRequests(int timeoutMs);

    // Whether a message is the request: exactly "activate", with or without a final
    // newline. Whose it is, the listener asks before it reads a byte.
    static bool IsRequest(std::string_view message);

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
};

// A user's guard in the lock folder below the home.
struct SUserGuard {
    std::unique_ptr<CInstanceGuard> guard;  // null when it could not be taken or asked
    CInstanceGuard::EResult result = CInstanceGuard::EResult::Failed;
    std::string folder;
    // Why it could not be taken, e.g. "/home/ann/.cache/zte-runtime-studio: a link"; for a
    // first instance that later ones cannot reach, why not.
    std::string problem;
};

// Takes the guard "name" of uid in LockFolderBelow(home, host). The home must be a folder
// (a link to one will do) of uid, else nothing is made in it; its ".cache" likewise, made
// with mode 0700 when missing. The lock folder must be a real folder of uid with no rights
// for group or others, made with mode 0700 when missing and never changed when it exists.
// Whatever the umask, no start fails on a folder or lock file another start is making: it
// is put in place only once it has its user's rights, or, on a file system that cannot do
// that, a start that it refuses tries again for up to a second while its maker makes it
// private. A folder or lock file of uid's that refuses uid on purpose costs that second, and
// the start then fails with its reason. The folder checked is the folder used. elsewhere,
// answerWait: see CInstanceGuard.
SUserGuard AcquireUserInstanceGuard(const std::string& name, const SLockHome& home, const std::string& host,
                                    uid_t uid, const std::vector<std::string>& elsewhere = {},
                                    std::chrono::milliseconds answerWait = kAnswerWait);

}  // namespace Platform
