#include "platform/InstanceGuard.h"
#include "platform/fakes/PumpUntil.h"
#include "platform/fakes/TempFolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Platform::CInstanceGuard;
using EResult = CInstanceGuard::EResult;

mode_t EntryModeOf(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(InstanceGuard, RuntimeFolderIsTheUsersOwn) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "runtime");
    const uid_t me = ::geteuid();
    const std::string expected = tmp / ("zte-runtime-" + std::to_string(me));
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        EXPECT_EQ(Platform::FindRuntimeFolder(xdg, tmp.Path(), me), expected);
        EXPECT_EQ(EntryModeOf(expected), 0700u);
    }
    ::chmod(expected.c_str(), 0777);  // ours, but opened up: narrowed again
    EXPECT_EQ(Platform::FindRuntimeFolder(nullptr, tmp.Path(), me), expected);
    EXPECT_EQ(EntryModeOf(expected), 0700u);

    // Someone else's folder, or a link planted under the expected name, is refused.
    EXPECT_EQ(Platform::FindRuntimeFolder(nullptr, tmp.Path(), me + 4242), "");
    std::filesystem::create_directory(tmp / "elsewhere");
    std::filesystem::create_directory_symlink(tmp / "elsewhere", tmp / ("zte-runtime-" + std::to_string(me + 1)));
    EXPECT_EQ(Platform::FindRuntimeFolder(nullptr, tmp.Path(), me + 1), "");
    tmp.Write("zte-runtime-" + std::to_string(me + 2), "a file");
    EXPECT_EQ(Platform::FindRuntimeFolder(nullptr, tmp.Path(), me + 2), "");
    EXPECT_EQ(Platform::FindRuntimeFolder(nullptr, tmp / "missing", me), "");
}

// $XDG_RUNTIME_DIR is taken only as a real folder of the user that nobody else may enter;
// anything else (a stale or foreign value after su, a missing folder in a container) falls
// back to the private folder below the temporary root, and says so.
TEST(InstanceGuard, AnXdgRuntimeFolderThatIsNotPrivateFallsBackWithAWarning) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "xdg");
    const uid_t me = ::geteuid();
    const std::string fallback = tmp / ("zte-runtime-" + std::to_string(me));
    const auto folder = [&](const std::string& name, mode_t mode) {
        ::mkdir((tmp / name).c_str(), mode);
        ::chmod((tmp / name).c_str(), mode);
        return tmp / name;
    };
    const std::string own = folder("own", 0700);
    std::filesystem::create_directory_symlink(own, tmp / "link");
    struct SCase {
        std::string xdg;
        bool taken;
    };
    std::vector<SCase> cases = {
        {own, true},
        {folder("readonly", 0500), true},
        {tmp / "missing", false},
        {tmp.Write("file", "not a folder"), false},
        {folder("open", 0755), false},
        {folder("group", 0770), false},
        {folder("others", 0701), false},
        {tmp / "link", false},
    };
    // Another user's folder can be made only where the test may give a folder away (as root).
    const std::string stranger = folder("stranger", 0700);
    if (::chown(stranger.c_str(), me + 4242, static_cast<gid_t>(-1)) == 0) {
        cases.push_back({stranger, false});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg);
        ::testing::internal::CaptureStderr();
        const std::string found = Platform::FindRuntimeFolder(c.xdg.c_str(), tmp.Path(), me);
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(found, c.taken ? c.xdg : fallback);
        EXPECT_EQ(warning.empty(), c.taken) << warning;
        if (!c.taken) {
            EXPECT_NE(warning.find("XDG_RUNTIME_DIR (" + c.xdg + ")"), std::string::npos) << warning;
            EXPECT_NE(warning.find(fallback), std::string::npos) << warning;
        }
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
