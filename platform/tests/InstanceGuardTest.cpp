#include "platform/InstanceGuard.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/GuardPeers.h"
#include "platform/fakes/HangCeiling.h"
#include "platform/fakes/PumpUntil.h"
#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Platform::CCountingListener;
using Platform::CDeafListener;
using Platform::CHeldLock;
using Platform::CInstanceGuard;
using Platform::kShortWait;
using Platform::OpenFolder;
using EResult = CInstanceGuard::EResult;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A step of the guard that could block fails its test within the step ceiling, naming itself.
template <class Step>
auto GuardStep(const std::string& name, Step step) {
    const Platform::CHangCeiling ceiling(name, Platform::kStepCeiling);
    return step();
}

mode_t EntryModeOf(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The folder at path, given mode; each folder above it that it makes is given 0700, whatever
// the umask.
std::string Folder(const std::string& path, mode_t mode) {
    if (const fs::path above = fs::path(path).parent_path(); !fs::exists(above)) {
        Folder(above.string(), 0700);
    }
    fs::create_directory(path);
    ::chmod(path.c_str(), mode);
    return path;
}

std::string PrivateFile(const Platform::CTempFolder& tmp, const std::string& name, mode_t mode = 0600) {
    const std::string path = tmp.Write(name, "not a folder");
    ::chmod(path.c_str(), mode);
    return path;
}

// Every name below folder.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
        names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a later start got from a first that serves while it asks, and how many requests the
// first took.
struct SAsked {
    EResult result = EResult::Failed;
    int taken = 0;
};
SAsked AskWhileServing(CInstanceGuard& first, const std::function<EResult()>& later) {
    const Platform::CHangCeiling ceiling("a later start asking a first that serves", Platform::kStepCeiling);
    auto asked = std::async(std::launch::async, later);
    SAsked got;
    while (asked.wait_for(0s) != std::future_status::ready) {
        got.taken += first.ServeRequests(10);
    }
    got.result = asked.get();
    got.taken += first.ServeRequests(0);
    return got;
}

// How many descriptors of this process are open on the file at path.
int OpenedHere(const std::string& path) {
    struct stat file{};
    if (::stat(path.c_str(), &file) != 0) {
        return 0;
    }
    int count = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ignored)) {
        struct stat opened{};
        count += ::stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino;
    }
    return count;
}

// The guard is taken in the one lock folder below the home, a real folder of the user with
// no rights for group or others, or the start learns why not; nothing is made in a folder
// that is not the user's own. A folder that exists is never changed. Each folder is opened
// only to name what is in it, so a folder its user may not read holds the guard too.
TEST(InstanceGuard, TheGuardIsTakenOnlyInAPrivateFolderBelowAHomeOfTheUser) {
    // Removed by this process, whatever the child without root's rights could not remove.
    const Platform::CTempFolder outer(ZTE_BINARY_DIR, "lock-home");
    Platform::WithAndWithoutRootsRights([&] {
        const Platform::CTempFolder tmp(outer.Path(), "run");
        const uid_t me = ::geteuid();
        const std::string host = "studio";
        const std::string lockFolder = ".cache/zte-runtime-" + host;
        struct SCase {
            std::string name;
            std::function<Platform::SLockHome(const std::string& home)> prepare;
            std::string problem;  // "<home>" stands for the home; empty: taken
            mode_t lockFolderMode = 0700;
            bool onlyRoot = false;
        };
        const auto home = [](const std::string& path) { return Platform::SLockHome{path, ""}; };
        const auto withLockFolder = [&](mode_t mode) {
            return [&, mode](const std::string& h) { return home(Folder(Folder(h, 0755) + "/" + lockFolder, mode)).home; };
        };
        const auto homeWithLockFolder = [&](mode_t mode) {
            return [&, mode](const std::string& h) {
                withLockFolder(mode)(h);
                return home(h);
            };
        };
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
            {"home its user may not read", [&](const std::string& h) { return home(Folder(h, 0300)); }, ""},
            {"cache its user may not read",
             [&](const std::string& h) {
                 Folder(Folder(h, 0755) + "/.cache", 0300);
                 return home(h);
             },
             ""},
            {"own lock folder", homeWithLockFolder(0700), ""},
            {"lock folder its user may not read", homeWithLockFolder(0300), "", 0300},
            {"lock folder open to all", homeWithLockFolder(0777), "<home>/" + lockFolder + ": open to group or others (mode 0777)", 0777},
            {"lock folder open to the group", homeWithLockFolder(0750), "<home>/" + lockFolder + ": open to group or others (mode 0750)", 0750},
            {"lock folder open to others", homeWithLockFolder(0701), "<home>/" + lockFolder + ": open to group or others (mode 0701)", 0701},
            {"home given with a final '/'",
             [&](const std::string& h) {
                 withLockFolder(0755)(h);
                 return home(h + "/");
             },
             "<home>/" + lockFolder + ": open to group or others (mode 0755)", 0755},
            {"lock folder a link",
             [&](const std::string& h) {
                 Folder(h + "/elsewhere", 0700);
                 Folder(h + "/.cache", 0700);
                 fs::create_directory_symlink(h + "/elsewhere", h + "/" + lockFolder);
                 return home(h);
             },
             "<home>/" + lockFolder + ": a link", 0777},
            {"lock folder a dangling link",
             [&](const std::string& h) {
                 Folder(h + "/.cache", 0700);
                 fs::create_directory_symlink(h + "/nowhere", h + "/" + lockFolder);
                 return home(h);
             },
             "<home>/" + lockFolder + ": a link", 0777},
            {"lock folder a file",
             [&](const std::string& h) {
                 Folder(h + "/.cache", 0700);
                 PrivateFile(tmp, fs::path(h).filename().string() + "/" + lockFolder);
                 return home(h);
             },
             "<home>/" + lockFolder + ": not a folder", 0600},
            {"no home", [&](const std::string&) { return Platform::SLockHome{"", "HOME: not set"}; },
             "HOME: not set; the lock's folder below it was not tried", 0},
            {"missing home", [&](const std::string& h) { return home(h); },
             "HOME (<home>): not found; the lock's folder below it was not tried", 0},
            {"home a file",
             [&](const std::string& h) {
                 tmp.Write(fs::path(h).filename().string(), "");
                 return home(h);
             },
             "HOME (<home>): not a folder; the lock's folder below it was not tried", 0},
            {"cache a file",
             [&](const std::string& h) {
                 Folder(h, 0755);
                 tmp.Write(fs::path(h).filename().string() + "/.cache", "");
                 return home(h);
             },
             "<home>/.cache: not a folder", 0},
            {"lock file a folder",
             [&](const std::string& h) {
                 Folder(withLockFolder(0700)(h) + "/Home.lock", 0700);
                 return home(h);
             },
             "<home>/" + lockFolder + ": the lock file cannot be opened (Is a directory)"},
            {"another user's home",
             [&](const std::string& h) {
                 Folder(h, 0777);
                 Platform::GiveAway(h);
                 return home(h);
             },
             "HOME (<home>): owned by another user; the lock's folder below it was not tried", 0, true},
            {"another user's cache",
             [&](const std::string& h) {
                 Folder(h + "/.cache", 0777);
                 Platform::GiveAway(h + "/.cache");
                 return home(h);
             },
             "<home>/.cache: owned by another user", 0, true},
            {"another user's lock folder",
             [&](const std::string& h) {
                 Platform::GiveAway(withLockFolder(0700)(h));
                 return home(h);
             },
             "<home>/" + lockFolder + ": owned by another user", 0700, true},
            {"another user's lock file, open to all",
             [&](const std::string& h) {
                 const std::string file = withLockFolder(0700)(h) + "/Home.lock";
                 PrivateFile(tmp, file.substr(tmp.Path().size() + 1), 0666);
                 Platform::GiveAway(file);
                 return home(h);
             },
             "<home>/" + lockFolder + ": the lock file is owned by another user", 0700, true},
        };
        Platform::EachRow<SCase>(cases, tmp.Path(), [&](const SCase& c, std::size_t row) {
            const std::string path = tmp / ("home-" + std::to_string(row));
            const Platform::SLockHome given = c.prepare(path);
            std::string problem = c.problem;
            if (const auto at = problem.find("<home>"); at != std::string::npos) {
                problem.replace(at, 6, path);
            }
            const std::vector<std::string> before = Listing(tmp.Path());
            Platform::SUserGuard taken =
                GuardStep(c.name, [&] { return Platform::AcquireUserInstanceGuard("Home", given, host, me); });
            EXPECT_EQ(taken.problem, problem);
            EXPECT_EQ(EntryModeOf(path + "/" + lockFolder), c.lockFolderMode);
            if (problem.empty()) {
                ASSERT_TRUE(taken.guard);
                EXPECT_EQ(taken.result, EResult::First);
                EXPECT_EQ(taken.folder, path + "/" + lockFolder);
                EXPECT_EQ(EntryModeOf(taken.folder + "/Home.lock"), 0600u);
                const SAsked second = AskWhileServing(
                    *taken.guard, [&] { return Platform::AcquireUserInstanceGuard("Home", given, host, me).result; });
                EXPECT_EQ(second.result, EResult::Second);
                EXPECT_EQ(second.taken, 1);
            } else {
                EXPECT_FALSE(taken.guard);
                EXPECT_EQ(taken.result, EResult::Failed);
                // It made nothing anywhere on its way to the refusal but where the user may.
                if (problem.find("HOME") == 0 || problem.find("owned by another user") != std::string::npos) {
                    EXPECT_EQ(Listing(tmp.Path()), before);
                }
            }
            taken = {};
            // What its user could not read is read again, to be listed and removed.
            for (const std::string& folder : {path, path + "/.cache", path + "/" + lockFolder}) {
                if (const mode_t mode = EntryModeOf(folder); (mode & 0700) == 0300) {
                    ::chmod(folder.c_str(), mode | 0700);
                }
            }
        });
    });
}

// A folder or lock file of the user's own that refuses the user, as one that another start
// made in place refuses it until that start makes it private, is tried again for a moment;
// one that its user narrowed on purpose then ends the start with its reason. A start that
// needs nothing made in such a lock folder runs at once, and says where it cannot listen.
TEST(InstanceGuard, AnOwnFolderOrLockFileThatRefusesItsUserEndsTheStartAfterAMoment) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "refused");
    const std::string lockFolder = ".cache/zte-runtime-studio";
    struct SCase {
        std::string name;
        std::function<void(const std::string& home)> prepare;
        EResult result;
        std::string problem;  // after "<home>/.cache/zte-runtime-studio: "
    };
    const std::vector<SCase> cases = {
        {"a cache its user may not search", [](const std::string& h) { Folder(h + "/.cache", 0600); },
         EResult::Failed, "cannot be opened (Permission denied)"},
        {"a cache its user may not write in", [](const std::string& h) { Folder(h + "/.cache", 0500); },
         EResult::Failed, "cannot be made (Permission denied)"},
        {"a lock folder its user may not write in",
         [&](const std::string& h) { Folder(h + "/" + lockFolder, 0500); }, EResult::Failed,
         "the lock file cannot be opened (Permission denied)"},
        {"a lock file its user may not open",
         [&](const std::string& h) {
             std::ofstream(Folder(h + "/" + lockFolder, 0700) + "/Refused.lock") << "";
             ::chmod((h + "/" + lockFolder + "/Refused.lock").c_str(), 0);
         },
         EResult::Failed, "the lock file cannot be opened (Permission denied)"},
        {"a lock folder its user may not write in, with the lock file",
         [&](const std::string& h) {
             std::ofstream(Folder(h + "/" + lockFolder, 0700) + "/Refused.lock") << "";
             ::chmod((h + "/" + lockFolder).c_str(), 0500);
         },
         EResult::First, "no socket can be made here (Permission denied)"},
    };
    const auto home = [&](std::size_t row) { return tmp / ("home-" + std::to_string(row)); };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        cases[row].prepare(Folder(home(row), 0755));
    }
    // With the rights a user has over files, whoever runs the test; each row on a thread of its
    // own, so that the rows' moments pass together.
    Platform::WithoutRootsRights([&] {
        const Platform::CHangCeiling ceiling("starts refused by their own user's folders", 5s);
        std::vector<std::future<Platform::SUserGuard>> starts;
        for (std::size_t row = 0; row < cases.size(); ++row) {
            starts.push_back(std::async(std::launch::async, [&, row] {
                return Platform::AcquireUserInstanceGuard("Refused", {home(row), ""}, "studio", ::geteuid());
            }));
        }
        for (std::size_t row = 0; row < cases.size(); ++row) {
            SCOPED_TRACE(cases[row].name);
            const Platform::SUserGuard taken = starts[row].get();
            EXPECT_EQ(taken.result, cases[row].result);
            EXPECT_EQ(taken.problem, home(row) + "/" + lockFolder + ": " + cases[row].problem);
        }
    });
    for (std::size_t row = 0; row < cases.size(); ++row) {
        for (const std::string& folder : {home(row) + "/.cache", home(row) + "/" + lockFolder}) {
            ::chmod(folder.c_str(), 0700);  // to be removed
        }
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
        environment.Set("HOME", c.home);
        environment.Set("XDG_CACHE_HOME", c.cache);
        environment.Set("XDG_RUNTIME_DIR", c.runtime);
        environment.Set("TMPDIR", c.tmp);
        const Platform::SLockHome home = Platform::LockHomeFromEnvironment();
        EXPECT_EQ(home.home, c.expectedHome);
        EXPECT_EQ(home.problem, c.problem);
    }
    EXPECT_EQ(Platform::LockFolderBelow("/home/ann", "studio"), "/home/ann/.cache/zte-runtime-studio");
    EXPECT_EQ(Platform::LockFolderBelow("/home/ann//", "studio"), "/home/ann/.cache/zte-runtime-studio");
}

// A socket is made elsewhere only below the runtime folder, when it is a path, and /tmp.
TEST(InstanceGuard, ASocketIsMadeElsewhereBelowTheRuntimeFolderOrTmp) {
    Platform::CEnvironmentVariablesScope environment;
    const struct {
        std::optional<std::string> runtime;
        std::vector<std::string> folders;
    } cases[] = {
        {"/run/user/1000", {"/run/user/1000", "/tmp"}},
        {std::nullopt, {"/tmp"}},
        {"", {"/tmp"}},
        {"run/user", {"/tmp"}},
    };
    for (const auto& c : cases) {
        environment.Set("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(Platform::SocketFoldersFromEnvironment(), c.folders) << c.runtime.value_or("(unset)");
    }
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
    const Platform::SLockHost here = Platform::LockHostName();
    EXPECT_EQ(here.problem, "");
    EXPECT_EQ(Platform::LockHostPart(here.host), here.host);
}

// A machine's name may have 64 characters; all of them name its lock folder. A name that
// cannot be read is a reason, never an empty part that two machines would share.
TEST(InstanceGuard, TheLongestMachineNameKeepsItsHostPart) {
    const Platform::SLockHost unread = Platform::LockHostName([](char*, std::size_t) {
        errno = EPERM;
        return -1;
    });
    EXPECT_EQ(unread.host, "");
    EXPECT_EQ(unread.problem, "the machine's name cannot be read (Operation not permitted)");

    // In a name space of the machine's name of its own: root's, or a user's where the
    // kernel grants one.
    const std::string longest(64, 'm');
    const Platform::SChildRun run = Platform::RunInForkedChild(
        [&] {
            if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0) {
                GTEST_SKIP() << "no name space of the machine's name may be had here";
            }
            ASSERT_EQ(::sethostname(longest.data(), longest.size()), 0);
            const Platform::SLockHost read = Platform::LockHostName();
            EXPECT_EQ(read.host, longest);
            EXPECT_EQ(read.problem, "");
        },
        "reading the name in a name space of its own");
    if (const std::string skipped = Platform::ReportChildRun(run); !skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// A local socket's address holds 108 bytes, the final NUL among them.
TEST(InstanceGuard, ASocketAddressHoldsAPathOf107BytesAndNoMore) {
    for (const std::size_t length : {1u, 107u, 108u, 300u}) {
        SCOPED_TRACE(length);
        const std::string path = "/" + std::string(length - 1, 'p');
        sockaddr_un address{};
        std::memset(&address, 'x', sizeof(address));
        const bool fits = Platform::LocalSocketAddress(path, address);
        EXPECT_EQ(fits, length <= 107u);
        EXPECT_EQ(address.sun_family, AF_UNIX);
        if (fits) {
            EXPECT_EQ(std::string(address.sun_path), path);
        }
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
    const SAsked second = AskWhileServing(*first.guard, [&] {
        return Platform::AcquireUserInstanceGuard("Long", {home, ""}, "studio", ::geteuid()).result;
    });
    EXPECT_EQ(second.result, EResult::Second);
    EXPECT_EQ(activations, 1);

    // Only the guard's own name must fit a local address.
    CInstanceGuard tooLong(OpenFolder(first.folder), std::string(100, 'n'), ::geteuid());
    EXPECT_EQ(tooLong.Acquire(), EResult::Failed);
    EXPECT_EQ(tooLong.Problem(), "the socket's name is too long");
}

// The ways a file system may make what the guard makes: with the calls that put a folder or
// file in place whole, or without one or both of them, as some file systems are.
int NoRenameThatNeverReplaces(int, const char*, int, const char*) {
    errno = EINVAL;
    return -1;
}
int NoUnnamedFiles(int) {
    errno = EOPNOTSUPP;
    return -1;
}
struct SFileSystem {
    std::string name;
    Platform::SGuardFileCalls calls;
};
const std::vector<SFileSystem>& FileSystems() {
    static const std::vector<SFileSystem> ways = {
        {"as the file system is", {}},
        {"without the rename that never replaces", {NoRenameThatNeverReplaces, nullptr, nullptr}},
        {"without unnamed files", {nullptr, NoUnnamedFiles, nullptr}},
        {"without either", {NoRenameThatNeverReplaces, NoUnnamedFiles, nullptr}},
    };
    return ways;
}

// What the file system of folder offers of those calls.
struct SOffered {
    bool renameNoReplace = false;
    bool unnamedFiles = false;
};
SOffered OfferedIn(const std::string& folder) {
    const std::string from = Folder(folder + "/offered-from", 0700);
    SOffered offered;
    offered.renameNoReplace =
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, (folder + "/offered-to").c_str(), RENAME_NOREPLACE) == 0;
    fs::remove(folder + "/offered-from");
    fs::remove(folder + "/offered-to");
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    offered.unnamedFiles = unnamed >= 0;
    ::close(unnamed);
    return offered;
}

// What one first start made in place on a fresh home in folder, in a way: .cache and the lock
// folder where there is no rename that never replaces, the lock file where there are no
// unnamed files.
int MadeInPlace(const SFileSystem& way, const SOffered& offered) {
    const bool renames = offered.renameNoReplace && !way.calls.renameNoReplace;
    const bool unnamed = offered.unnamedFiles && !way.calls.openUnnamed;
    return (renames ? 0 : 2) + (unnamed ? 0 : 1);
}

// The guard's calls as a file system of a way makes them, for the life of the object; madeInPlace
// (when given) is told of what is made in place.
class CFileSystemScope {
public:
    CFileSystemScope(const SFileSystem& way, void (*madeInPlace)(const char*)) {
        Platform::SGuardFileCalls calls = way.calls;
        calls.madeInPlace = madeInPlace;
        Platform::SetGuardFileCalls(calls);
    }
    ~CFileSystemScope() { Platform::SetGuardFileCalls({}); }
    CFileSystemScope(const CFileSystemScope&) = delete;
    CFileSystemScope& operator=(const CFileSystemScope&) = delete;
};

std::string OctalMask(mode_t mask) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mask));
    return text.data();
}

// Whatever the umask and the file system, what the guard makes stays usable by its user
// alone: a folder made 0300 or 0000, or a lock file or socket of mode 0000, would refuse the
// user's next start.
TEST(InstanceGuard, WhateverTheUmaskWhatTheGuardMakesIsTheUsersToUse) {
    Platform::WithAndWithoutRootsRights([] {
        const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "umask");
        for (std::size_t way = 0; way < FileSystems().size(); ++way) {
            const CFileSystemScope fileSystem(FileSystems()[way], nullptr);
            for (const mode_t mask : {0077, 0177, 0277, 0477, 0777}) {
                SCOPED_TRACE(FileSystems()[way].name + ", umask " + OctalMask(mask));
                const std::string home = Folder(tmp / ("home-" + std::to_string(way) + "-" + std::to_string(mask)), 0755);
                const mode_t before = ::umask(mask);
                Platform::SUserGuard first =
                    Platform::AcquireUserInstanceGuard("Mask", {home, ""}, "studio", ::geteuid());
                ::umask(before);
                ASSERT_TRUE(first.guard) << first.problem;
                EXPECT_EQ(EntryModeOf(home + "/.cache"), 0700u);
                EXPECT_EQ(EntryModeOf(first.folder), 0700u);
                EXPECT_EQ(EntryModeOf(first.folder + "/Mask.lock"), 0600u);
                EXPECT_EQ(EntryModeOf(first.folder + "/Mask.socket"), 0600u);
                const SAsked second = AskWhileServing(*first.guard, [&] {
                    return Platform::AcquireUserInstanceGuard("Mask", {home, ""}, "studio", ::geteuid()).result;
                });
                // One later start that cannot reach the first is enough to tell.
                ASSERT_EQ(second.result, EResult::Second);
            }
        }
    });
}

// What the starts of a trial made in place; the maker pauses there, so that the other starts
// find it with the rights the umask left, every time.
std::atomic<int> g_madeInPlace{0};
void CountAndPause(const char*) {
    ++g_madeInPlace;
    std::this_thread::sleep_for(10ms);
}

// Starts released at the same moment on a fresh home, under a narrow umask: one is the
// first, every other one reaches it, and none fails on a folder or lock file another start is
// making, whether the file system puts them in place whole or they are made in place. Made in
// place under umask 0177, a folder is one its user cannot search for a moment; under 0277,
// one its user cannot make anything in. Only without root's rights: nothing refuses root.
TEST(InstanceGuard, StartsReleasedAtOnceGiveOneFirstWhateverTheUmask) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "at-once");
    const SOffered offered = OfferedIn(tmp.Path());
    constexpr int kStarts = 16;
    for (std::size_t way = 0; way < FileSystems().size(); ++way) {
        const SFileSystem& fileSystem = FileSystems()[way];
        const int madeInPlace = MadeInPlace(fileSystem, offered);
        // Each file system's trials in a child of their own, well within its ceiling.
        Platform::WithoutRootsRights([&] {
            const CFileSystemScope calls(fileSystem, CountAndPause);
            for (const mode_t mask : {0077, 0177, 0277}) {
                for (int trial = 0; trial < 3; ++trial) {
                    SCOPED_TRACE(fileSystem.name + ", umask " + OctalMask(mask) + ", trial " + std::to_string(trial));
                    const std::string home =
                        Folder(tmp / ("home-" + std::to_string(way) + "-" + std::to_string(mask) + "-" + std::to_string(trial)), 0755);
                    g_madeInPlace = 0;
                    const mode_t before = ::umask(mask);
                    std::latch release(kStarts);
                    std::atomic<CInstanceGuard*> first{nullptr};
                    std::vector<std::future<Platform::SUserGuard>> starts;
                    for (int start = 0; start < kStarts; ++start) {
                        starts.push_back(std::async(std::launch::async, [&] {
                            release.arrive_and_wait();
                            Platform::SUserGuard taken =
                                Platform::AcquireUserInstanceGuard("AtOnce", {home, ""}, "studio", ::geteuid());
                            if (taken.result == EResult::First) {
                                first = taken.guard.get();
                            }
                            return taken;
                        }));
                    }
                    {
                        const Platform::CHangCeiling ceiling("starts released at once", Platform::kStepCeiling);
                        const auto over = [&] {
                            return std::all_of(starts.begin(), starts.end(), [](const auto& start) {
                                return start.wait_for(0s) == std::future_status::ready;
                            });
                        };
                        while (!over()) {
                            if (CInstanceGuard* serving = first.load()) {
                                serving->ServeRequests(5);
                            } else {
                                std::this_thread::sleep_for(1ms);
                            }
                        }
                    }
                    ::umask(before);
                    int firsts = 0;
                    int seconds = 0;
                    for (auto& start : starts) {
                        const Platform::SUserGuard taken = start.get();
                        firsts += taken.result == EResult::First ? 1 : 0;
                        seconds += taken.result == EResult::Second ? 1 : 0;
                        EXPECT_TRUE(taken.result == EResult::First || taken.result == EResult::Second) << taken.problem;
                    }
                    EXPECT_EQ(firsts, 1);
                    EXPECT_EQ(seconds, kStarts - 1);
                    EXPECT_EQ(g_madeInPlace, madeInPlace);
                    if (firsts != 1 || seconds != kStarts - 1 || g_madeInPlace != madeInPlace) {
                        return;
                    }
                }
            }
        });
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(InstanceGuard, TheRequestIsActivateAlone) {
    const struct {
        std::string_view message;
        bool request;
    } cases[] = {
        {"activate", true},
        {"activate\n", true},
        {"", false},
        {"activate\n\n", false},
        {"Activate", false},
        {"activate now", false},
        {"quit", false},
        {std::string_view("activate\0", 9), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CInstanceGuard::IsRequest(c.message), c.request) << c.message;
    }
}

class Guards : public ::testing::Test {
protected:
    int FolderFd() const { return OpenFolder(m_folder.Path()); }

    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "guard"};
};

// A lock folder that takes no socket for the guard name (a folder stands at the socket's
// name, as on a file system that takes none), and a place elsewhere that its user may search
// and write in but not read (mode 0300), so that only what is named through a descriptor
// that names what is in it works there for a user; both new below parent.
class CNoSocketHere {
public:
    CNoSocketHere(const std::string& parent, const std::string& name)
        : m_place(parent, "no-socket"),
          m_name(name),
          m_lock(Folder(m_place / "lock", 0700)),
          m_run(Folder(m_place / "run", 0300)) {
        Folder(m_lock + "/" + name + ".socket", 0700);
    }
    ~CNoSocketHere() { ::chmod(m_run.c_str(), 0700); }  // to be removed
    CNoSocketHere(const CNoSocketHere&) = delete;
    CNoSocketHere& operator=(const CNoSocketHere&) = delete;

    int LockFd() const { return OpenFolder(m_lock); }
    const std::string& Lock() const { return m_lock; }
    const std::string& Run() const { return m_run; }
    std::string Record() const { return m_lock + "/" + m_name + ".socket-folder"; }
    // The lock folder takes sockets again.
    void TakeSockets() const { fs::remove(m_lock + "/" + m_name + ".socket"); }
    // Every name below the place elsewhere, read with the right to read that its user gives
    // itself for a moment.
    std::vector<std::string> RunListing() const {
        ::chmod(m_run.c_str(), 0700);
        std::vector<std::string> names = Listing(m_run);
        ::chmod(m_run.c_str(), 0300);
        return names;
    }

private:
    Platform::CTempFolder m_place;
    std::string m_name;
    std::string m_lock;
    std::string m_run;
};

TEST_F(Guards, TheSecondGuardAsksTheFirstToActivate) {
    CInstanceGuard first(FolderFd(), "InstanceManagerEditor", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    EXPECT_EQ(first.Problem(), "");
    int activations = 0;
    first.SetActivateHandler([&] { ++activations; });

    CInstanceGuard second(FolderFd(), "InstanceManagerEditor", ::geteuid());
    const SAsked asked = AskWhileServing(first, [&] { return second.Acquire(); });
    EXPECT_EQ(asked.result, EResult::Second);
    EXPECT_EQ(asked.taken, 1);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(first.ServeRequests(0), 0);
    EXPECT_EQ(first.Acquire(), EResult::Failed);
    EXPECT_EQ(first.Problem(), "already acquired");

    CInstanceGuard other(FolderFd(), "InstanceManagerOther", ::geteuid());
    EXPECT_EQ(GuardStep("another name's guard", [&] { return other.Acquire(); }), EResult::First)
        << "another name is another guard";
    CInstanceGuard unnamed(FolderFd(), "", 0);
    EXPECT_EQ(unnamed.Acquire(), EResult::Failed);
    EXPECT_EQ(unnamed.Problem(), "no folder or name");
    CInstanceGuard missing(OpenFolder(m_folder / "missing"), "x", 0);
    EXPECT_EQ(missing.Acquire(), EResult::Failed);
    EXPECT_EQ(missing.Problem(), "no folder or name");
}

// A request before the handler is set is taken and does nothing; a stranger's request is
// not even read.
TEST_F(Guards, RequestsBeforeAHandlerAndFromStrangersDoNothing) {
    CInstanceGuard first(FolderFd(), "Editor", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    CInstanceGuard early(FolderFd(), "Editor", ::geteuid());
    const SAsked asked = AskWhileServing(first, [&] { return early.Acquire(); });
    EXPECT_EQ(asked.result, EResult::Second);
    EXPECT_EQ(asked.taken, 1);  // taken, but there is nothing to activate yet

    // A peer of the user's that says anything else has nothing taken, nothing done and no answer.
    int done = 0;
    first.SetActivateHandler([&] { ++done; });
    {
        const int folderFd = FolderFd();
        const sockaddr_un address = Platform::AddressIn(folderFd, "Editor.socket");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::send(fd, "quit\n", 5, MSG_NOSIGNAL), 5);
        EXPECT_EQ(GuardStep("serving a message that is not the request", [&] { return first.ServeRequests(5000); }), 0);
        EXPECT_EQ(done, 0);
        char answer = 0;
        EXPECT_EQ(::recv(fd, &answer, 1, MSG_DONTWAIT), 0) << "closed without a word";
        ::close(fd);
        ::close(folderFd);
    }

    // A guard of another user, whose lock file is that user's: our request is a stranger's.
    if (!Platform::GiveAway(PrivateFile(m_folder, "Foreign.lock"))) {
        GTEST_SKIP() << "only root may give the lock file of another user's guard away";
    }
    CInstanceGuard foreign(FolderFd(), "Foreign", Platform::StrangerUid());
    ASSERT_EQ(foreign.Acquire(), EResult::First) << foreign.Problem();
    int activations = 0;
    foreign.SetActivateHandler([&] { ++activations; });
    const int folderFd = FolderFd();
    const sockaddr_un address = Platform::AddressIn(folderFd, "Foreign.socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::send(fd, "activate\n", 9, MSG_NOSIGNAL), 9);
    EXPECT_EQ(GuardStep("serving a stranger", [&] { return foreign.ServeRequests(5000); }), 0);
    EXPECT_EQ(activations, 0);
    ::close(fd);
    ::close(folderFd);
}

// The lock file is opened only as the user's own file, never through a link.
TEST_F(Guards, TheLockFileIsTakenOnlyAsTheUsersOwnFile) {
    Platform::WithAndWithoutRootsRights([this] {
        const Platform::CTempFolder folder(m_folder.Path(), "lock-file");
        const std::string mine = PrivateFile(folder, "mine");
        fs::create_symlink(mine, folder / "Link.lock");
        fs::create_symlink(folder / "nowhere", folder / "Dangling.lock");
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
        CInstanceGuard own(OpenFolder(folder.Path()), "Own", ::geteuid());
        EXPECT_EQ(own.Acquire(), EResult::First);
        EXPECT_EQ(own.Problem(), "");
        Platform::EachRow<SCase>(cases, folder.Path(), [&](const SCase& c, std::size_t) {
            // Open to all: only its owner tells it from the user's own.
            if (c.onlyRoot) {
                ASSERT_TRUE(Platform::GiveAway(PrivateFile(folder, c.name + ".lock", 0666)));
            }
            CInstanceGuard guard(OpenFolder(folder.Path()), c.name, ::geteuid());
            EXPECT_EQ(guard.Acquire(), EResult::Failed);
            EXPECT_EQ(guard.Problem(), c.problem);
        });
    });
}

// A listener of another user on the socket (only root can put one in a private folder), in
// the lock folder or in the folder its record names, is not our first instance: it is not
// told that we started, and we do not end as a second copy.
TEST_F(Guards, AListenerOfAnotherUserIsNotTakenForTheFirstInstance) {
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "in the recorded folder" : "in the lock folder");
        const std::string home = Folder(m_folder / (recorded ? "home-recorded" : "home"), 0755);
        const std::string folder = Folder(Platform::LockFolderBelow(home, "studio"), 0700);
        const CHeldLock lock(folder, "Held");
        ASSERT_TRUE(lock.Held());
        std::string listenIn = folder;
        if (recorded) {
            listenIn = Folder(m_folder / "run/aside", 0700);
            fs::create_directory_symlink(listenIn, folder + "/Held.socket-folder");
        }
        // Bound here, and listening from a child that became the other user: the socket's
        // user is the one who listens.
        const CDeafListener listener(listenIn, "Held.socket");
        ASSERT_TRUE(listener.Bound());
        const pid_t test = ::getpid();
        const Platform::SChildRun run = Platform::RunInForkedChild(
            [&] {
                if (!Platform::BecomeStranger(test)) {
                    GTEST_SKIP() << "only root may listen as another user";
                }
                ASSERT_TRUE(listener.Listen());
            },
            "listening as another user");
        if (const std::string skipped = Platform::ReportChildRun(run); !skipped.empty()) {
            GTEST_SKIP() << skipped;
        }
        Platform::WithAndWithoutRootsRights([&] {
            CInstanceGuard guard(OpenFolder(folder), "Held", ::geteuid(), {}, kShortWait);
            ASSERT_EQ(GuardStep("asking another user's listener", [&] { return guard.Acquire(); }), EResult::Failed);
            EXPECT_EQ(guard.Problem(), "the socket is served by another user");

            const Platform::SUserGuard taken = GuardStep("asking another user's listener from the home", [&] {
                return Platform::AcquireUserInstanceGuard("Held", {home, ""}, "studio", ::geteuid(), {}, kShortWait);
            });
            EXPECT_EQ(taken.result, EResult::Failed);
            EXPECT_EQ(taken.problem, folder + ": the socket is served by another user");
        });
    }
}

// The record beside the lock is followed only to a private folder of the user in a folder
// where no other user can rename: else nothing is connected to there, and the start ends as
// one whose first does not answer.
TEST_F(Guards, ARecordIsFollowedOnlyToAPrivateFolderWhereNoOtherUserCanRename) {
    Platform::WithAndWithoutRootsRights([this] {
        const Platform::CTempFolder tmp(m_folder.Path(), "records");
        struct SCase {
            std::string name;
            // Makes the folder below place that the record names; returns the record's text.
            std::function<std::string(const std::string& place)> prepare;
            // Given to the other user once the listener is bound in the folder.
            std::string given{};
            bool connects = false;
            bool onlyRoot = false;
        };
        const std::vector<SCase> cases = {
            {"the user's own private folder, in a folder of the user's it may not read",
             [](const std::string& place) {
                 const std::string own = Folder(place + "/run/own", 0700);
                 ::chmod((place + "/run").c_str(), 0300);
                 return own;
             },
             "", true},
            {"a link to the user's own private folder",
             [](const std::string& place) {
                 fs::create_directory_symlink(Folder(place + "/run/own", 0700), place + "/run/link");
                 return place + "/run/link";
             }},
            {"an own folder of mode 0755", [](const std::string& place) { return Folder(place + "/run/open", 0755); }},
            {"an own folder of mode 0700 in a folder open to all",
             [](const std::string& place) {
                 const std::string own = Folder(place + "/shared/own", 0700);
                 ::chmod((place + "/shared").c_str(), 0777);
                 return own;
             }},
            {"a path that is not absolute",
             [](const std::string& place) {
                 return fs::relative(Folder(place + "/run/own", 0700), fs::current_path()).string();
             }},
            {"a folder of another user", [](const std::string& place) { return Folder(place + "/run/theirs", 0700); },
             "run/theirs", false, true},
            {"an own folder in a folder of another user",
             [](const std::string& place) { return Folder(place + "/theirs/own", 0700); }, "theirs", false, true},
        };
        Platform::EachRow<SCase>(cases, tmp.Path(), [&](const SCase& c, std::size_t row) {
            const std::string place = Folder(tmp / ("row-" + std::to_string(row)), 0700);
            const std::string lock = Folder(place + "/lock", 0700);
            const CHeldLock held(lock, "Rec");
            ASSERT_TRUE(held.Held());
            const std::string record = c.prepare(place);
            fs::create_directory_symlink(record, lock + "/Rec.socket-folder");
            const CDeafListener listener(record[0] == '/' ? record : fs::absolute(record).string(), "Rec.socket");
            ASSERT_TRUE(listener.Bound());
            ASSERT_TRUE(listener.Listen());
            if (!c.given.empty()) {
                ASSERT_TRUE(Platform::GiveAway(place + "/" + c.given));
            }
            CInstanceGuard later(OpenFolder(lock), "Rec", ::geteuid(), {}, kShortWait);
            EXPECT_EQ(GuardStep("a later start of a first that serves nobody", [&] { return later.Acquire(); }),
                      EResult::Unanswered);
            EXPECT_EQ(listener.Connected(), c.connects);
            ::chmod((place + "/run").c_str(), 0700);
        });
    });
}

// A request goes once to a listener that takes it in: one that reads it and closes without
// an answer is not asked again, while another listener that takes its place is.
TEST_F(Guards, ALaterStartHandsItsRequestToOneListenerOnce) {
    const CHeldLock held(m_folder.Path(), "Once");
    ASSERT_TRUE(held.Held());
    {
        const CCountingListener closing(m_folder.Path(), "Once.socket", std::nullopt);
        ASSERT_TRUE(closing.Serving());
        CInstanceGuard later(FolderFd(), "Once", ::geteuid(), {}, kShortWait);
        EXPECT_EQ(GuardStep("a later start of a first that reads and closes", [&] { return later.Acquire(); }),
                  EResult::Unanswered);
        EXPECT_EQ(closing.Requests(), 1);
    }

    // One start: the listener that read and closed goes, and another takes its place.
    fs::remove(m_folder / "Once.socket");
    auto closing = std::make_unique<CCountingListener>(m_folder.Path(), "Once.socket", std::nullopt);
    ASSERT_TRUE(closing->Serving());
    CInstanceGuard later(FolderFd(), "Once", ::geteuid());
    const Platform::CHangCeiling ceiling("a later start whose first is replaced", Platform::kStepCeiling);
    auto asked = std::async(std::launch::async, [&] { return later.Acquire(); });
    while (closing->Requests() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    closing.reset();
    // Kept aside, so that the new socket is another file, as a new first's is.
    fs::rename(m_folder / "Once.socket", m_folder / "Once.socket.old");
    const CCountingListener answering(m_folder.Path(), "Once.socket", 0ms);
    ASSERT_TRUE(answering.Serving());
    EXPECT_EQ(asked.get(), EResult::Second);
    EXPECT_EQ(answering.Requests(), 1);
}

// A later start waits the time it is given: an answer that comes once that time is over is
// not taken, and the start ends as one whose first does not answer.
TEST_F(Guards, ALaterStartWaitsTheTimeItIsGiven) {
    const CHeldLock held(m_folder.Path(), "Late");
    ASSERT_TRUE(held.Held());
    // The start sent its request after its wait began: twice that wait after reading it, the
    // wait is over.
    const CCountingListener late(m_folder.Path(), "Late.socket", 2 * kShortWait);
    ASSERT_TRUE(late.Serving());
    CInstanceGuard later(FolderFd(), "Late", ::geteuid(), {}, kShortWait);
    EXPECT_EQ(GuardStep("a later start of a first that answers late", [&] { return later.Acquire(); }),
              EResult::Unanswered);
    EXPECT_EQ(later.Problem(), "the instance holding the lock does not answer");
}

TEST_F(Guards, TheEventLoopServesRequestsAndAStaleSocketIsReplaced) {
    // A socket file left by an instance that crashed must not keep the next one deaf.
    m_folder.Write("Loop.socket", "stale");
    CInstanceGuard first(FolderFd(), "Loop", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    int activations = 0;
    first.SetActivateHandler([&] { ++activations; });
    CInstanceGuard second(FolderFd(), "Loop", ::geteuid());
    const Platform::CHangCeiling ceiling("a later start served by the event loop", Platform::kStepCeiling);
    auto asked = std::async(std::launch::async, [&] { return second.Acquire(); });
    // The request arrives through the event loop; the ceiling only stops a hang.
    EXPECT_TRUE(Platform::PumpUntil([&] { return asked.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(asked.get(), EResult::Second);
    EXPECT_EQ(activations, 1);
}

// A first that holds the lock and never takes a request (stopped, or busy for long): each of
// many later starts waits its time, not for ever, and learns that it did not answer.
TEST_F(Guards, EachLaterStartThatTheFirstDoesNotAnswerEndsInTimeAndSaysSo) {
    CInstanceGuard first(FolderFd(), "Deaf", ::geteuid());
    ASSERT_EQ(first.Acquire(), EResult::First);
    constexpr int kStarts = 12;  // more than the first's queue of connections holds
    struct SLater {
        EResult result = EResult::Failed;
        std::string problem;
        std::chrono::steady_clock::duration waited{};
    };
    std::vector<std::future<SLater>> starts;
    {
        const Platform::CHangCeiling ceiling("later starts a first does not answer", Platform::kStepCeiling);
        std::latch release(kStarts);
        for (int start = 0; start < kStarts; ++start) {
            starts.push_back(std::async(std::launch::async, [&] {
                CInstanceGuard later(FolderFd(), "Deaf", ::geteuid(), {}, kShortWait);
                release.arrive_and_wait();
                const auto begin = std::chrono::steady_clock::now();
                SLater got;
                got.result = later.Acquire();
                got.waited = std::chrono::steady_clock::now() - begin;
                got.problem = later.Problem();
                return got;
            }));
        }
        for (auto& start : starts) {
            start.wait();
        }
    }
    for (auto& start : starts) {
        const SLater later = start.get();
        EXPECT_EQ(later.result, EResult::Unanswered);
        EXPECT_EQ(later.problem, "the instance holding the lock does not answer");
        EXPECT_GE(later.waited, kShortWait);
    }
}

// A lock folder that takes no socket: the first listens in a private folder of its own
// elsewhere, which the lock folder records, and later starts reach it there. It goes with the
// first; one that a first left behind is used again by the next, and goes with its record
// when the lock folder takes sockets again.
TEST_F(Guards, AFirstWhoseFolderTakesNoSocketListensElsewhereAndIsReachedThere) {
    Platform::WithAndWithoutRootsRights([this] {
        const CNoSocketHere here(m_folder.Path(), "Aside");
        const std::string run = here.Run();
        std::string recorded;
        {
            CInstanceGuard first(here.LockFd(), "Aside", ::geteuid(), {m_folder / "missing", run});
            ASSERT_EQ(GuardStep("a first listening elsewhere", [&] { return first.Acquire(); }), EResult::First);
            EXPECT_EQ(first.Problem(), "");
            ASSERT_TRUE(fs::is_symlink(here.Record()));
            recorded = fs::read_symlink(here.Record()).string();
            EXPECT_EQ(fs::path(recorded).parent_path().string(), run);
            EXPECT_EQ(EntryModeOf(recorded), 0700u);
            EXPECT_EQ(EntryModeOf(recorded + "/Aside.socket"), 0600u);
            int activations = 0;
            first.SetActivateHandler([&] { ++activations; });
            CInstanceGuard later(here.LockFd(), "Aside", ::geteuid());
            EXPECT_EQ(AskWhileServing(first, [&] { return later.Acquire(); }).result, EResult::Second);
            EXPECT_EQ(activations, 1);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(here.Record())));
        EXPECT_EQ(here.RunListing(), std::vector<std::string>{});

        // A first that ended without a word left its folder and record: the next uses them again.
        const std::string left = Folder(run + "/zte-left", 0700);
        std::ofstream(left + "/Aside.socket") << "stale";
        fs::create_directory_symlink(left, here.Record());
        {
            CInstanceGuard next(here.LockFd(), "Aside", ::geteuid(), {run});
            ASSERT_EQ(GuardStep("a first after one that ended without a word", [&] { return next.Acquire(); }),
                      EResult::First);
            EXPECT_EQ(fs::read_symlink(here.Record()).string(), left);
            EXPECT_EQ(here.RunListing(), (std::vector<std::string>{left, left + "/Aside.socket"}));
            CInstanceGuard later(here.LockFd(), "Aside", ::geteuid());
            EXPECT_EQ(AskWhileServing(next, [&] { return later.Acquire(); }).result, EResult::Second);
        }

        // Once the lock folder takes sockets, what a first left elsewhere goes with its record.
        Folder(left, 0700);
        std::ofstream(left + "/Aside.socket") << "stale";
        fs::create_directory_symlink(left, here.Record());
        here.TakeSockets();
        CInstanceGuard back(here.LockFd(), "Aside", ::geteuid(), {run});
        ASSERT_EQ(GuardStep("a first whose lock folder takes sockets again", [&] { return back.Acquire(); }),
                  EResult::First);
        EXPECT_EQ(back.Problem(), "");
        EXPECT_FALSE(fs::exists(fs::symlink_status(here.Record())));
        EXPECT_EQ(here.RunListing(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_socket(here.Lock() + "/Aside.socket"));
    });
}

// The folder elsewhere is made only where no other user can rename what is in it: in a
// folder of the user's or root's that others may not write in, or that is sticky. Any other
// place is passed over, with its reason, for the next.
TEST_F(Guards, TheFolderElsewhereIsMadeOnlyWhereNoOtherUserCanRename) {
    Platform::WithAndWithoutRootsRights([this] {
        const Platform::CTempFolder tmp(m_folder.Path(), "places");
        struct SCase {
            std::string name;
            mode_t mode;
            std::string why;  // empty: made there
            bool onlyRoot = false;  // another user's
        };
        const std::vector<SCase> cases = {
            {"own, searchable only", 0300, ""},
            {"own, sticky and open to all", 01777, ""},
            {"own, open to all", 0777, "others may rename in it (mode 0777)"},
            {"own, open to the group", 0770, "others may rename in it (mode 0770)"},
            {"another user's", 0700, "owned by another user", true},
            {"another user's, sticky and open to all", 01777, "owned by another user", true},
        };
        Platform::EachRow<SCase>(cases, tmp.Path(), [&](const SCase& c, std::size_t row) {
            const CNoSocketHere here(tmp.Path(), "Placed");
            const std::string place = Folder(tmp / ("place-" + std::to_string(row)), 0700);
            ::chmod(place.c_str(), c.mode);
            if (c.onlyRoot) {
                ASSERT_TRUE(Platform::GiveAway(place));
            }
            {
                CInstanceGuard first(here.LockFd(), "Placed", ::geteuid(), {place, here.Run()});
                ASSERT_EQ(GuardStep("a first choosing its place", [&] { return first.Acquire(); }), EResult::First);
                EXPECT_EQ(first.Problem(), "");
                EXPECT_EQ(fs::path(fs::read_symlink(here.Record())).parent_path().string(),
                          c.why.empty() ? place : here.Run());
            }
            CInstanceGuard only(here.LockFd(), "Placed", ::geteuid(), {place});
            ASSERT_EQ(GuardStep("a first with one place", [&] { return only.Acquire(); }), EResult::First);
            EXPECT_EQ(only.Problem(), c.why.empty() ? ""
                                                    : "no socket can be made here (Address already in use) nor below " +
                                                          place + " (" + c.why + ")");
            ::chmod(place.c_str(), 0700);
            if (!c.why.empty()) {
                EXPECT_EQ(Listing(place), std::vector<std::string>{}) << "nothing is made there";
            }
        });
    });
}

// The place rule takes root's folders as it takes the user's own: the start of a user other
// than root listens in a sticky folder of root's that is open to all, as /tmp is.
TEST_F(Guards, AUsersFirstListensInAStickyFolderOfRoots) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may run a start as another user";
    }
    const CNoSocketHere here(m_folder.Path(), "Sticky");
    const std::string place = Folder(m_folder / "sticky", 01777);
    ASSERT_TRUE(Platform::GiveAway(here.Lock()));
    const pid_t test = ::getpid();
    const Platform::SChildRun run = Platform::RunInForkedChild(
        [&] {
            // Reached through descriptors opened before: the user may not search the test's folders.
            const int lockFd = here.LockFd();
            const int placeFd = OpenFolder(place);
            const uid_t user = Platform::StrangerUid();
            ASSERT_TRUE(Platform::BecomeStranger(test));
            const std::string placePath = "/proc/self/fd/" + std::to_string(placeFd);
            CInstanceGuard first(lockFd, "Sticky", user, {placePath});
            ASSERT_EQ(GuardStep("a user's first in root's sticky folder", [&] { return first.Acquire(); }),
                      EResult::First);
            EXPECT_EQ(first.Problem(), "");
            const std::string record = "/proc/self/fd/" + std::to_string(lockFd) + "/Sticky.socket-folder";
            EXPECT_EQ(fs::read_symlink(record).parent_path().string(), placePath);
            ::close(placeFd);
        },
        "a start as another user");
    Platform::ReportChildRun(run);
}

// A first that can listen nowhere runs and says why; a later start cannot reach it, and says
// that it did not answer.
TEST_F(Guards, AFirstThatCanListenNowhereSaysSo) {
    const CNoSocketHere here(m_folder.Path(), "Nowhere");
    const std::string file = PrivateFile(m_folder, "a-file");
    CInstanceGuard first(here.LockFd(), "Nowhere", ::geteuid(), {file});
    ASSERT_EQ(GuardStep("a first that can listen nowhere", [&] { return first.Acquire(); }), EResult::First);
    EXPECT_EQ(first.Problem(), "no socket can be made here (Address already in use) nor below " + file +
                                   " (cannot be opened (Not a directory))");
    CInstanceGuard later(here.LockFd(), "Nowhere", ::geteuid(), {}, kShortWait);
    EXPECT_EQ(GuardStep("a later start of a first that listens nowhere", [&] { return later.Acquire(); }),
              EResult::Unanswered);
    EXPECT_EQ(later.Problem(), "the instance holding the lock does not answer");
}

// A first that ends while a later start waits for it leaves the lock to that start.
TEST_F(Guards, AFirstThatEndsWhileALaterStartWaitsLeavesItTheLock) {
    const CNoSocketHere here(m_folder.Path(), "Going");  // so that the later start keeps trying
    auto first = std::make_unique<CInstanceGuard>(here.LockFd(), "Going", ::geteuid());
    ASSERT_EQ(first->Acquire(), EResult::First);
    CInstanceGuard later(here.LockFd(), "Going", ::geteuid());
    const Platform::CHangCeiling ceiling("a later start whose first ends", Platform::kStepCeiling);
    auto asked = std::async(std::launch::async, [&] { return later.Acquire(); });
    // Once the later start has opened the lock file, it finds the lock held and waits.
    while (OpenedHere(here.Lock() + "/Going.lock") < 2) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(100ms);
    first.reset();
    EXPECT_EQ(asked.get(), EResult::First);
    EXPECT_EQ(later.Problem(), "no socket can be made here (Address already in use)");
}

}  // namespace
