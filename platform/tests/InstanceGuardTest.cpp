#include "platform/InstanceGuard.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/PumpUntil.h"
#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <optional>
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
namespace fs = std::filesystem;

mode_t EntryModeOf(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string Folder(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
}

std::string PrivateFile(const Platform::CTempFolder& tmp, const std::string& name) {
    const std::string path = tmp.Write(name, "not a folder");
    ::chmod(path.c_str(), 0600);
    return path;
}

// Every name below folder.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The address of name in the folder open as folderFd, as the guard names it.
sockaddr_un AddressIn(int folderFd, const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d/%s", folderFd, name.c_str());
    return address;
}

// The lock folder takes one rule: a real folder (not a link) of the user with no rights for
// group or others. A folder that is missing is made private; one that exists is never
// narrowed, as whatever was put in it while it was open would stay.
TEST(InstanceGuard, TheLockFolderIsTheUsersOwn) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "lock-folder");
    const uid_t me = ::geteuid();
    Folder(tmp / "elsewhere", 0700);
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "link");
    fs::create_directory_symlink(tmp / "nowhere", tmp / "dangling");
    struct SCase {
        std::string folder;
        bool make;
        std::string problem;
        mode_t modeAfter;
        bool onlyRoot = false;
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
        {tmp / "dangling", true, "a link", 0777},
        {PrivateFile(tmp, "file"), true, "not a folder", 0600},
        {tmp / "no-root/folder", true, "cannot be made (No such file or directory)", 0},
        {Folder(tmp / "stranger", 0700), true, "owned by another user", 0700, true},
        {PrivateFile(tmp, "stranger-file"), true, "not a folder", 0600, true},
    };
    Platform::CRowsNotRun notRun;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.onlyRoot && !Platform::GiveAway(c.folder)) {
            notRun.Add(c.folder);
            continue;
        }
        EXPECT_EQ(Platform::LockFolderProblem(c.folder, me, c.make), c.problem);
        EXPECT_EQ(EntryModeOf(c.folder), c.modeAfter);
    }
    // A folder it makes is private and usable whatever the umask leaves of 0700.
    for (const mode_t mask : {0077, 0277, 0477, 0777}) {
        SCOPED_TRACE(mask);
        const std::string made = tmp / ("umask-" + std::to_string(mask));
        const mode_t before = ::umask(mask);
        const std::string problem = Platform::LockFolderProblem(made, me, true);
        ::umask(before);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(EntryModeOf(made), 0700u);
    }
    if (notRun.Any()) {
        GTEST_SKIP() << notRun.Text();
    }
}

// The lock lives below $HOME alone: the runtime folder, the temporary folder and the cache
// variable differ between starts of one user (another login session, a terminal, a desktop
// entry) and move nothing. A relative or empty HOME is never used.
TEST(InstanceGuard, TheLockHomeComesFromHomeAlone) {
    struct SCase {
        std::optional<std::string> home, cache, runtime, tmp;
        std::string expectedHome;
        std::string problem;
    };
    const SCase cases[] = {
        {"/home/ann", std::nullopt, std::nullopt, std::nullopt, "/home/ann", ""},
        {"/home/ann", "/elsewhere/cache", "/run/user/1000", "/tmp/ta", "/home/ann", ""},
        {"/home/ann", "relative/cache", "relative/run", "relative/tmp", "/home/ann", ""},
        {"/home/ann", "", "", "", "/home/ann", ""},
        {std::nullopt, "/elsewhere/cache", "/run/user/1000", "/tmp", "", "HOME: not set"},
        {"", "/elsewhere/cache", "/run/user/1000", "/tmp", "", "HOME: not set"},
        {"home/ann", "/elsewhere/cache", "/run/user/1000", "/tmp", "", "HOME (home/ann): not an absolute path"},
        {"~/ann", std::nullopt, std::nullopt, std::nullopt, "", "HOME (~/ann): not an absolute path"},
    };
    Platform::CEnvironmentVariablesScope environment;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.home.value_or("(unset)") + " " + c.cache.value_or("(unset)"));
        const auto set = [&](const char* name, const std::optional<std::string>& value) {
            if (value) {
                environment.Set(name, *value);
            } else {
                environment.Unset(name);
            }
        };
        set("HOME", c.home);
        set("XDG_CACHE_HOME", c.cache);
        set("XDG_RUNTIME_DIR", c.runtime);
        set("TMPDIR", c.tmp);
        const Platform::SLockHome home = Platform::LockHomeFromEnvironment();
        EXPECT_EQ(home.home, c.expectedHome);
        EXPECT_EQ(home.problem, c.problem);
    }
    EXPECT_EQ(Platform::LockFolderBelow("/home/ann", "studio"), "/home/ann/.cache/zte-runtime-studio");
}

// The machine's name becomes part of a folder's name: nothing in it may lead elsewhere.
TEST(InstanceGuard, TheHostPartKeepsOnlyPlainCharacters) {
    const struct {
        std::string_view machine;
        std::string part;
    } cases[] = {
        {"studio", "studio"},
        {"Studio-2.local", "Studio-2.local"},
        {"a/../b", "a_.._b"},
        {"..", ".."},
        {"name with space\t", "name_with_space_"},
        {"caf\xc3\xa9", "caf__"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::LockHostPart(c.machine), c.part) << c.machine;
    }
    const std::string here = Platform::LockHostName();
    EXPECT_EQ(Platform::LockHostPart(here), here);
}

// The guard is taken in the one lock folder below the home, or the start learns why not;
// nothing is made in a folder that is not the user's own.
TEST(InstanceGuard, TheGuardIsTakenOnlyBelowAHomeOfTheUser) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "lock-home");
    const uid_t me = ::geteuid();
    const std::string host = "studio";
    const std::string lockFolder = ".cache/zte-runtime-" + host;
    struct SCase {
        std::string name;
        std::function<Platform::SLockHome(const std::string& home)> prepare;
        std::string problem;  // after "<home>" where it starts with '/'; empty: taken
        bool onlyRoot = false;
    };
    const auto home = [](const std::string& path) { return Platform::SLockHome{path, ""}; };
    const std::vector<SCase> cases = {
        {"fresh home", [&](const std::string& h) { return home(Folder(h, 0755)); }, ""},
        {"home through a link",
         [&](const std::string& h) {
             Folder(h + "-real", 0755);
             fs::create_directory_symlink(h + "-real", h);
             return home(h);
         },
         ""},
        {"cache through a link",
         [&](const std::string& h) {
             Folder(h + "/elsewhere", 0700);
             fs::create_directory_symlink(h + "/elsewhere", h + "/.cache");
             return home(h);
         },
         ""},
        {"no home", [&](const std::string&) { return Platform::SLockHome{"", "HOME: not set"}; },
         "HOME: not set; the lock's folder below it was not tried"},
        {"missing home", [&](const std::string& h) { return home(h); },
         "HOME (<home>): not found; the lock's folder below it was not tried"},
        {"home a file",
         [&](const std::string& h) {
             tmp.Write(fs::path(h).filename().string(), "");
             return home(h);
         },
         "HOME (<home>): not a folder; the lock's folder below it was not tried"},
        {"cache a file",
         [&](const std::string& h) {
             Folder(h, 0755);
             tmp.Write(fs::path(h).filename().string() + "/.cache", "");
             return home(h);
         },
         "<home>/.cache: not a folder"},
        {"lock folder a link",
         [&](const std::string& h) {
             Folder(h + "/elsewhere", 0700);
             Folder(h + "/.cache", 0700);
             fs::create_directory_symlink(h + "/elsewhere", h + "/" + lockFolder);
             return home(h);
         },
         "<home>/" + lockFolder + ": a link"},
        {"lock folder open",
         [&](const std::string& h) {
             Folder(h + "/" + lockFolder, 0755);
             return home(h);
         },
         "<home>/" + lockFolder + ": open to group or others (mode 0755)"},
        {"lock file a folder",
         [&](const std::string& h) {
             Folder(h + "/" + lockFolder + "/Home.lock", 0700);
             ::chmod((h + "/" + lockFolder).c_str(), 0700);
             return home(h);
         },
         "<home>/" + lockFolder + ": the lock file cannot be opened (Is a directory)"},
        {"another user's home",
         [&](const std::string& h) {
             Folder(h, 0777);
             Platform::GiveAway(h);
             return home(h);
         },
         "HOME (<home>): owned by another user; the lock's folder below it was not tried", true},
        {"another user's cache",
         [&](const std::string& h) {
             Folder(h + "/.cache", 0777);
             Platform::GiveAway(h + "/.cache");
             return home(h);
         },
         "<home>/.cache: owned by another user", true},
        {"another user's lock folder",
         [&](const std::string& h) {
             Folder(h + "/" + lockFolder, 0700);
             Platform::GiveAway(h + "/" + lockFolder);
             return home(h);
         },
         "<home>/" + lockFolder + ": owned by another user", true},
    };
    Platform::CRowsNotRun notRun;
    const bool root = Platform::GiveAway(PrivateFile(tmp, "probe"));
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const SCase& c = cases[row];
        SCOPED_TRACE(c.name);
        if (c.onlyRoot && !root) {
            notRun.Add(c.name);
            continue;
        }
        const std::string path = tmp / ("home-" + std::to_string(row));
        const Platform::SLockHome given = c.prepare(path);
        std::string problem = c.problem;
        if (const auto at = problem.find("<home>"); at != std::string::npos) {
            problem.replace(at, 6, path);
        }
        const std::vector<std::string> before = Listing(tmp.Path());
        Platform::SUserGuard taken = Platform::AcquireUserInstanceGuard("Home", given, host, me);
        EXPECT_EQ(taken.problem, problem);
        if (problem.empty()) {
            ASSERT_TRUE(taken.guard);
            EXPECT_EQ(taken.result, EResult::First);
            EXPECT_EQ(taken.folder, path + "/" + lockFolder);
            EXPECT_TRUE(fs::exists(taken.folder + "/Home.lock"));
            const Platform::SUserGuard second = Platform::AcquireUserInstanceGuard("Home", given, host, me);
            EXPECT_EQ(second.result, EResult::Second);
            EXPECT_EQ(taken.guard->ServeRequests(5000), 1);
        } else {
            EXPECT_FALSE(taken.guard);
            EXPECT_EQ(taken.result, EResult::Failed);
            // It made nothing anywhere on its way to the refusal but where the user may.
            if (problem.find("HOME") == 0 || problem.find("owned by another user") != std::string::npos) {
                EXPECT_EQ(Listing(tmp.Path()), before);
            }
        }
    }
    if (notRun.Any()) {
        GTEST_SKIP() << notRun.Text();
    }
}

// The socket is named through the open folder: a home of any length holds the guard, and a
// second start reaches the first there.
TEST(InstanceGuard, AHomeOfAnyLengthHoldsTheGuard) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "long");
    const std::string home = Folder(tmp / (std::string(120, 'h') + "/" + std::string(120, 'o')), 0755);
    ASSERT_GT(home.size(), 240u);
    Platform::SUserGuard first = Platform::AcquireUserInstanceGuard("Long", {home, ""}, "studio", ::geteuid());
    ASSERT_TRUE(first.guard) << first.problem;
    EXPECT_EQ(first.result, EResult::First);
    int activations = 0;
    first.guard->SetActivateHandler([&] { ++activations; });
    const Platform::SUserGuard second = Platform::AcquireUserInstanceGuard("Long", {home, ""}, "studio", ::geteuid());
    EXPECT_EQ(second.result, EResult::Second);
    EXPECT_EQ(first.guard->ServeRequests(5000), 1);
    EXPECT_EQ(activations, 1);

    // Only the guard's own name must fit a local address.
    CInstanceGuard tooLong(first.folder, std::string(100, 'n'), ::geteuid());
    EXPECT_EQ(tooLong.Acquire(), EResult::Failed);
    EXPECT_EQ(tooLong.Problem(), "the socket's name is too long");
}

// Whatever the umask, what the guard makes stays usable by its user alone: a folder made
// 0300 or 0000, or a lock file or socket of mode 0000, would refuse the user's next start.
TEST(InstanceGuard, WhateverTheUmaskWhatTheGuardMakesIsTheUsersToUse) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "umask");
    for (const mode_t mask : {0077, 0277, 0477, 0777}) {
        SCOPED_TRACE(mask);
        const std::string home = Folder(tmp / ("home-" + std::to_string(mask)), 0755);
        const mode_t before = ::umask(mask);
        Platform::SUserGuard first = Platform::AcquireUserInstanceGuard("Mask", {home, ""}, "studio", ::geteuid());
        ::umask(before);
        ASSERT_TRUE(first.guard) << first.problem;
        EXPECT_EQ(EntryModeOf(home + "/.cache"), 0700u);
        EXPECT_EQ(EntryModeOf(first.folder), 0700u);
        EXPECT_EQ(EntryModeOf(first.folder + "/Mask.lock"), 0600u);
        EXPECT_EQ(EntryModeOf(first.folder + "/Mask.socket"), 0600u);
        const Platform::SUserGuard second = Platform::AcquireUserInstanceGuard("Mask", {home, ""}, "studio", ::geteuid());
        EXPECT_EQ(second.result, EResult::Second);
        EXPECT_EQ(first.guard->ServeRequests(5000), 1);
    }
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
    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "guard"};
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
    EXPECT_EQ(first.Acquire(), EResult::Failed);
    EXPECT_EQ(first.Problem(), "already acquired");

    CInstanceGuard other(m_folder.Path(), "InstanceManagerOther", ::geteuid());
    EXPECT_EQ(other.Acquire(), EResult::First) << "another name is another guard";
    CInstanceGuard unnamed("", "x", 0);
    EXPECT_EQ(unnamed.Acquire(), EResult::Failed);
    EXPECT_EQ(unnamed.Problem(), "no folder or name");
    CInstanceGuard missing(m_folder / "missing", "x", 0);
    EXPECT_EQ(missing.Acquire(), EResult::Failed);
    EXPECT_EQ(missing.Problem(), "the folder cannot be opened (No such file or directory)");
}

// A request before the handler is set is heard and does nothing; a stranger's request is
// not even read.
TEST_F(Guards, RequestsBeforeAHandlerAndFromStrangersDoNothing) {
    CInstanceGuard first(m_folder.Path(), "Editor", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    CInstanceGuard early(m_folder.Path(), "Editor", ::geteuid());
    EXPECT_EQ(early.Acquire(), EResult::Second);
    EXPECT_EQ(first.ServeRequests(5000), 1);  // heard, but there is nothing to activate yet

    // A guard of another user, whose lock file is that user's: our request is a stranger's.
    if (!Platform::GiveAway(PrivateFile(m_folder, "Foreign.lock"))) {
        GTEST_SKIP() << "only root may give the lock file of another user's guard away";
    }
    CInstanceGuard foreign(m_folder.Path(), "Foreign", Platform::StrangerUid());
    ASSERT_EQ(foreign.Acquire(), EResult::First) << foreign.Problem();
    int activations = 0;
    foreign.SetActivateHandler([&] { ++activations; });
    const int folderFd = ::open(m_folder.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const sockaddr_un address = AddressIn(folderFd, "Foreign.socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::send(fd, "activate\n", 9, MSG_NOSIGNAL), 9);
    EXPECT_EQ(foreign.ServeRequests(5000), 0);
    EXPECT_EQ(activations, 0);
    ::close(fd);
    ::close(folderFd);
}

// The lock file is opened only as the user's own file, never through a link.
TEST_F(Guards, TheLockFileIsTakenOnlyAsTheUsersOwnFile) {
    const std::string mine = PrivateFile(m_folder, "mine");
    fs::create_symlink(mine, m_folder / "Link.lock");
    fs::create_symlink(m_folder / "nowhere", m_folder / "Dangling.lock");
    struct SCase {
        std::string name;
        std::string problem;
        bool onlyRoot = false;
    };
    const std::vector<SCase> cases = {
        {"Link", "the lock file cannot be opened (Too many levels of symbolic links)"},
        {"Dangling", "the lock file cannot be opened (Too many levels of symbolic links)"},
        {"Foreign", "the lock file is owned by another user", true},
    };
    Platform::CRowsNotRun notRun;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onlyRoot && !Platform::GiveAway(PrivateFile(m_folder, c.name + ".lock"))) {
            notRun.Add(c.name);
            continue;
        }
        CInstanceGuard guard(m_folder.Path(), c.name, ::geteuid());
        EXPECT_EQ(guard.Acquire(), EResult::Failed);
        EXPECT_EQ(guard.Problem(), c.problem);
    }
    CInstanceGuard own(m_folder.Path(), "Own", ::geteuid());
    EXPECT_EQ(own.Acquire(), EResult::First);
    EXPECT_EQ(own.Problem(), "");
    if (notRun.Any()) {
        GTEST_SKIP() << notRun.Text();
    }
}

// A listener of another user on the socket (only root can put one in a private folder) is not
// our first instance: it is not told that we started, and we do not end as a second copy.
TEST_F(Guards, AListenerOfAnotherUserIsNotTakenForTheFirstInstance) {
    const std::string home = Folder(m_folder / "home", 0755);
    const std::string folder = Folder(Platform::LockFolderBelow(home, "studio"), 0700);
    const int lock = ::open((folder + "/Held.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The listener: a child that names the socket and then listens as another user.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const sockaddr_un address = AddressIn(folderFd, "Held.socket");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool listening = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                               ::setresuid(Platform::StrangerUid(), Platform::StrangerUid(), Platform::StrangerUid()) == 0 &&
                               ::listen(fd, 8) == 0;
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
        ::close(folderFd);
    };
    if (!heard || said != 'y') {
        stop();
        GTEST_SKIP() << "only root may listen as another user";
    }
    CInstanceGuard guard(folder, "Held", ::geteuid());
    EXPECT_EQ(guard.Acquire(), EResult::Failed);
    EXPECT_EQ(guard.Problem(), "the socket is served by another user");

    const Platform::SUserGuard taken = Platform::AcquireUserInstanceGuard("Held", {home, ""}, "studio", ::geteuid());
    EXPECT_EQ(taken.result, EResult::Failed);
    EXPECT_EQ(taken.problem, folder + ": the socket is served by another user");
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
