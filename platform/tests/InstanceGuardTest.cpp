#include "platform/InstanceGuard.h"
#include "platform/fakes/PumpUntil.h"
#include "platform/fakes/TempFolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Platform::CInstanceGuard;
using EResult = CInstanceGuard::EResult;

mode_t EntryModeOf(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Another user's uid for names the test gives away; chown works only for root, and rows
// that need it are left out elsewhere.
uid_t Stranger() { return ::geteuid() + 4242; }
bool GiveAway(const std::string& path) { return ::lchown(path.c_str(), Stranger(), static_cast<gid_t>(-1)) == 0; }

std::string Folder(const std::string& path, mode_t mode) {
    ::mkdir(path.c_str(), mode);
    ::chmod(path.c_str(), mode);
    return path;
}

std::string PrivateFile(const Platform::CTempFolder& tmp, const std::string& name) {
    const std::string path = tmp.Write(name, "not a folder");
    ::chmod(path.c_str(), 0600);
    return path;
}

// Every runtime folder is taken by one rule: a real folder (not a link) of the user with no
// rights for group or others. A folder that is missing is made private; one that exists is
// never narrowed, as whatever was put in it while it was open would stay.
TEST(InstanceGuard, RuntimeFolderIsTheUsersOwn) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "runtime");
    const uid_t me = ::geteuid();
    Folder(tmp / "elsewhere", 0700);
    std::filesystem::create_directory_symlink(tmp / "elsewhere", tmp / "link");
    struct SCase {
        std::string folder;
        bool make;
        std::string problem;
        mode_t modeAfter;
    };
    std::vector<SCase> cases = {
        {tmp / "missing", true, "", 0700},
        {tmp / "missing-not-made", false, "not found", 0},
        {Folder(tmp / "own", 0700), true, "", 0700},
        {Folder(tmp / "readonly", 0500), true, "", 0500},
        {Folder(tmp / "open", 0777), true, "open to group or others (mode 0777)", 0777},
        {Folder(tmp / "group", 0750), false, "open to group or others (mode 0750)", 0750},
        {Folder(tmp / "others", 0701), true, "open to group or others (mode 0701)", 0701},
        // Of the user and private but for what it is: the link and the file alone refuse them.
        {tmp / "link", true, "a link", 0777},
        {PrivateFile(tmp, "file"), true, "not a folder", 0600},
        {tmp / "no-root/folder", true, "cannot be made (No such file or directory)", 0},
    };
    if (const std::string stranger = Folder(tmp / "stranger", 0700); GiveAway(stranger)) {
        cases.push_back({stranger, true, "owned by another user", 0700});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(Platform::RuntimeFolderProblem(c.folder, me, c.make), c.problem);
        EXPECT_EQ(EntryModeOf(c.folder), c.modeAfter);
    }
    // Made private whatever the umask leaves of it.
    const mode_t umask = ::umask(0277);
    const std::string problem = Platform::RuntimeFolderProblem(tmp / "narrow-umask", me, true);
    ::umask(umask);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(EntryModeOf(tmp / "narrow-umask"), 0700u);
}

// $XDG_RUNTIME_DIR is taken only as an absolute path to a real folder of the user that
// nobody else may enter, and never made; anything else (a stale or foreign value after su,
// a missing folder in a container) falls back to the private folder below the temporary
// root, and says so.
TEST(InstanceGuard, AnXdgRuntimeFolderThatIsNotPrivateFallsBackWithAWarning) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "xdg");
    const uid_t me = ::geteuid();
    const std::string fallback = tmp / ("zte-runtime-" + std::to_string(me));
    const std::string own = Folder(tmp / "own", 0700);
    std::filesystem::create_directory_symlink(own, tmp / "link");
    struct SCase {
        std::string xdg;
        bool taken;
        std::string why;
        std::string refusedAtStart;
    };
    // Private but read-only: only root can make the lock file in it; for anyone else it cannot hold it.
    const bool root = me == 0;
    std::vector<SCase> cases = {
        {own, true, "", ""},
        {Folder(tmp / "readonly", 0500), root, root ? "" : "the lock file cannot be opened (Permission denied)", ""},
        {tmp / "missing", false, "not found", ""},
        // Missing when the program started, made since by the toolkit.
        {own, false, "not found when the program started", "not found when the program started"},
        // A private folder of the user, named relative to the working folder.
        {std::filesystem::relative(own).string(), false, "not an absolute path", ""},
        {PrivateFile(tmp, "file"), false, "not a folder", ""},
        {Folder(tmp / "open", 0755), false, "open to group or others (mode 0755)", ""},
        {Folder(tmp / "group", 0770), false, "open to group or others (mode 0770)", ""},
        {Folder(tmp / "others", 0701), false, "open to group or others (mode 0701)", ""},
        {tmp / "link", false, "a link", ""},
    };
    if (const std::string stranger = Folder(tmp / "stranger", 0700); GiveAway(stranger)) {
        cases.push_back({stranger, false, "owned by another user", ""});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg);
        Platform::SRuntimeRoots roots;
        roots.xdgRuntimeDir = c.xdg;
        roots.xdgProblem = c.refusedAtStart;
        roots.tmpRoot = tmp.Path();
        ::testing::internal::CaptureStderr();
        const Platform::SUserGuard taken = Platform::AcquireUserInstanceGuard("Xdg", roots, me);
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(taken.result, EResult::First);
        EXPECT_EQ(taken.folder, c.taken ? c.xdg : fallback);
        if (c.taken) {
            EXPECT_EQ(warning, "");
            EXPECT_TRUE(taken.passedOver.empty());
        } else {
            const std::string line = "XDG_RUNTIME_DIR (" + c.xdg + "): " + c.why;
            EXPECT_EQ(taken.passedOver, std::vector<std::string>{line});
            EXPECT_EQ(warning, line + "; using " + fallback + " instead.\n");
        }
    }
}

// Anyone may create names below /tmp. When the user's name there is not the user's private
// folder, the lock goes to a folder of the user's cache, which only the user can make names
// in: the start goes on, and a second start finds the first there.
TEST(InstanceGuard, WhenTheTemporaryFolderIsNotTheUsersTheLockGoesToTheCacheFolder) {
    const Platform::CTempFolder tmp("/tmp", "zte-cache");  // socket paths must stay short
    const uid_t me = ::geteuid();
    const std::string name = "zte-runtime-" + std::to_string(me);
    const auto planted = [&](const std::string& root) {
        std::filesystem::create_directories(tmp / root);
        return tmp / (root + "/" + name);
    };
    struct SCase {
        std::string root;
        std::string why;
    };
    std::vector<SCase> cases;
    Folder(tmp / "elsewhere", 0700);
    std::filesystem::create_directory_symlink(tmp / "elsewhere", planted("link"));
    cases.push_back({"link", "a link"});
    PrivateFile(tmp, "file/" + name);
    cases.push_back({"file", "not a folder"});
    Folder(planted("open"), 0777);
    cases.push_back({"open", "open to group or others (mode 0777)"});
    if (GiveAway(Folder(planted("foreign-folder"), 0700))) {
        cases.push_back({"foreign-folder", "owned by another user"});
    }
    if (GiveAway(PrivateFile(tmp, "foreign-file/" + name))) {
        cases.push_back({"foreign-file", "not a folder"});
    }
    std::filesystem::create_directory_symlink(tmp / "elsewhere", planted("foreign-link"));
    if (GiveAway(planted("foreign-link"))) {
        cases.push_back({"foreign-link", "a link"});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.root);
        Platform::SRuntimeRoots roots;
        roots.tmpRoot = tmp / c.root;
        roots.cacheRoot = tmp / ("home-" + c.root + "/.cache");  // its parents are made too
        const std::string cache = roots.cacheRoot + "/zte-runtime";
        ::testing::internal::CaptureStderr();
        Platform::SUserGuard first = Platform::AcquireUserInstanceGuard("Cache", roots, me);
        const std::string warning = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(first.guard);
        EXPECT_EQ(first.result, EResult::First);
        EXPECT_EQ(first.folder, cache);
        EXPECT_EQ(EntryModeOf(cache), 0700u);
        EXPECT_EQ(EntryModeOf(roots.cacheRoot), 0700u);
        const std::vector<std::string> passedOver = {"XDG_RUNTIME_DIR: not set", planted(c.root) + ": " + c.why};
        EXPECT_EQ(first.passedOver, passedOver);
        EXPECT_EQ(warning, passedOver[0] + "; " + passedOver[1] + "; using " + cache + " instead.\n");

        ::testing::internal::CaptureStderr();
        const Platform::SUserGuard second = Platform::AcquireUserInstanceGuard("Cache", roots, me);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(second.result, EResult::Second);
        EXPECT_EQ(first.guard->ServeRequests(5000), 1);
    }

    // No folder at all can hold the lock: each one tried says why.
    Platform::SRuntimeRoots roots;
    roots.xdgRuntimeDir = tmp / "missing";
    roots.tmpRoot = tmp / "file";
    roots.cacheRoot = PrivateFile(tmp, "cache-file");
    ::testing::internal::CaptureStderr();
    const Platform::SUserGuard none = Platform::AcquireUserInstanceGuard("Cache", roots, me);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(none.guard);
    EXPECT_EQ(none.result, EResult::Failed);
    const std::vector<std::string> passedOver = {
        "XDG_RUNTIME_DIR (" + tmp / "missing" + "): not found",
        tmp / ("file/" + name) + ": not a folder",
        roots.cacheRoot + "/zte-runtime: cannot be made (Not a directory)",
    };
    EXPECT_EQ(none.passedOver, passedOver);
}

// A socket path longer than a local address holds would leave the first instance deaf and
// a later one ending without a word: such a folder is passed over like any other unusable one.
TEST(InstanceGuard, AFolderWhoseSocketCannotBeNamedIsPassedOver) {
    const Platform::CTempFolder tmp("/tmp", "zte-long");
    const uid_t me = ::geteuid();
    Platform::SRuntimeRoots roots;
    roots.tmpRoot = tmp / std::string(100, 'd');
    roots.cacheRoot = tmp / "cache";
    Folder(roots.tmpRoot, 0700);
    const std::string tooLong = roots.tmpRoot + "/zte-runtime-" + std::to_string(me);
    ::testing::internal::CaptureStderr();
    Platform::SUserGuard first = Platform::AcquireUserInstanceGuard("Long", roots, me);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first.guard);
    EXPECT_EQ(first.result, EResult::First);
    EXPECT_EQ(first.folder, roots.cacheRoot + "/zte-runtime");
    EXPECT_EQ(first.passedOver,
              (std::vector<std::string>{"XDG_RUNTIME_DIR: not set", tooLong + ": the socket's path is too long"}));

    ::testing::internal::CaptureStderr();
    const Platform::SUserGuard second = Platform::AcquireUserInstanceGuard("Long", roots, me);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.result, EResult::Second);
    EXPECT_EQ(first.guard->ServeRequests(5000), 1);
}

TEST(InstanceGuard, AcceptsOnlyTheActivateRequestOfItsOwnUser) {
    const struct {
        uid_t peer;
        std::string_view message;
        bool accepted;
    } cases[] = {
        {1000, "activate", true},
        {1000, "activate\n", true},
        {1001, "activate\n", false},
        {0, "activate\n", false},  // not even root's
        {1000, "", false},
        {1000, "activate\n\n", false},
        {1000, "Activate", false},
        {1000, "activate now", false},
        {1000, "quit", false},
        {1000, std::string_view("activate\0", 9), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CInstanceGuard::IsAcceptedRequest(c.peer, 1000, c.message), c.accepted) << c.peer << " " << c.message;
    }
}

class Guards : public ::testing::Test {
protected:
    Platform::CTempFolder m_folder{"/tmp", "zte-guard"};  // socket paths must stay short
};

TEST_F(Guards, TheSecondGuardAsksTheFirstToActivate) {
    CInstanceGuard first(m_folder.Path(), "InstanceManagerEditor", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    int activations = 0;
    first.SetActivateHandler([&] { ++activations; });

    CInstanceGuard second(m_folder.Path(), "InstanceManagerEditor", ::geteuid());
    EXPECT_EQ(second.Acquire(), EResult::Second);
    EXPECT_EQ(first.ServeRequests(5000), 1);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(first.ServeRequests(0), 0);

    CInstanceGuard other(m_folder.Path(), "InstanceManagerOther", ::geteuid());
    EXPECT_EQ(other.Acquire(), EResult::First) << "another name is another guard";
    EXPECT_EQ(CInstanceGuard("", "x", 0).Acquire(), EResult::Failed);
    EXPECT_EQ(CInstanceGuard(m_folder / "missing", "x", 0).Acquire(), EResult::Failed);
}

TEST_F(Guards, RequestsBeforeAHandlerAndFromStrangersDoNothing) {
    CInstanceGuard first(m_folder.Path(), "Editor", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    CInstanceGuard early(m_folder.Path(), "Editor", ::geteuid());
    EXPECT_EQ(early.Acquire(), EResult::Second);
    EXPECT_EQ(first.ServeRequests(5000), 1);  // heard, but there is nothing to activate yet

    // A guard that belongs to another user treats us as a stranger.
    CInstanceGuard foreign(m_folder.Path(), "Foreign", ::geteuid() + 4242);
    ASSERT_EQ(foreign.Acquire(), EResult::First);
    int activations = 0;
    foreign.SetActivateHandler([&] { ++activations; });
    CInstanceGuard stranger(m_folder.Path(), "Foreign", ::geteuid());
    EXPECT_EQ(stranger.Acquire(), EResult::Second);
    EXPECT_EQ(foreign.ServeRequests(5000), 0);
    EXPECT_EQ(activations, 0);
}

// The lock file is opened only as the user's own file, never through a link.
TEST_F(Guards, TheLockFileIsTakenOnlyAsTheUsersOwnFile) {
    const std::string mine = PrivateFile(m_folder, "mine");
    std::filesystem::create_symlink(mine, m_folder / "Link.lock");
    struct SCase {
        std::string name;
        std::string problem;
    };
    std::vector<SCase> cases = {{"Link", "the lock file cannot be opened (Too many levels of symbolic links)"}};
    if (GiveAway(PrivateFile(m_folder, "Foreign.lock"))) {
        cases.push_back({"Foreign", "the lock file is owned by another user"});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstanceGuard guard(m_folder.Path(), c.name, ::geteuid());
        EXPECT_EQ(guard.Acquire(), EResult::Failed);
        EXPECT_EQ(guard.Problem(), c.problem);
    }
    CInstanceGuard own(m_folder.Path(), "Own", ::geteuid());
    EXPECT_EQ(own.Acquire(), EResult::First);
    EXPECT_EQ(own.Problem(), "");
}

// A listener of another user on the socket (only root can put one in a private folder) is not
// our first instance: it is not told that we started, and we do not end as a second copy; the
// lock goes to the next folder instead.
TEST_F(Guards, AListenerOfAnotherUserIsNotTakenForTheFirstInstance) {
    const std::string lockPath = m_folder / "Held.lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The listener: a child that names the socket and then listens as another user.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = m_folder / "Held.socket";
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool listening = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                               ::setresuid(Stranger(), Stranger(), Stranger()) == 0 && ::listen(fd, 8) == 0;
        const char said = listening ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &said, 1);
        if (listening) {
            ::pause();
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 'n';
    const bool heard = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    const auto stop = [&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(lock);
    };
    if (!heard || said != 'y') {
        stop();
        GTEST_SKIP() << "this user cannot listen as another one";
    }
    CInstanceGuard guard(m_folder.Path(), "Held", ::geteuid());
    EXPECT_EQ(guard.Acquire(), EResult::Failed);
    EXPECT_EQ(guard.Problem(), "the socket is served by another user");

    Platform::SRuntimeRoots roots;
    roots.xdgRuntimeDir = m_folder.Path();
    roots.tmpRoot = m_folder / "tmp";
    std::filesystem::create_directory(roots.tmpRoot);
    ::testing::internal::CaptureStderr();
    const Platform::SUserGuard taken = Platform::AcquireUserInstanceGuard("Held", roots, ::geteuid());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(taken.result, EResult::First);
    EXPECT_EQ(taken.folder, roots.tmpRoot + "/zte-runtime-" + std::to_string(::geteuid()));
    EXPECT_EQ(taken.passedOver, std::vector<std::string>{"XDG_RUNTIME_DIR (" + m_folder.Path() +
                                                         "): the socket is served by another user"});
    stop();
}

TEST_F(Guards, TheEventLoopServesRequestsAndAStaleSocketIsReplaced) {
    // A socket file left by an instance that crashed must not keep the next one deaf.
    m_folder.Write("Loop.socket", "stale");
    CInstanceGuard first(m_folder.Path(), "Loop", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    int activations = 0;
    first.SetActivateHandler([&] { ++activations; });
    CInstanceGuard second(m_folder.Path(), "Loop", ::geteuid());
    EXPECT_EQ(second.Acquire(), EResult::Second);
    // The request arrives through the event loop; the ceiling only stops a hang.
    EXPECT_TRUE(Platform::PumpUntil([&] { return activations > 0; }));
    EXPECT_EQ(activations, 1);
}

}  // namespace
