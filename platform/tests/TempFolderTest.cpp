#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The folder that a user's temporary folders share below /tmp is that user's: one that
// root's run left there does not refuse another user's tests.
TEST(TempFolder, AnotherUsersRunFindsAFolderOfItsOwnBelowTmp) {
    const Platform::CTempFolder mine("/tmp", "shared");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t stranger = Platform::StrangerUid();
        if (::setresgid(stranger, stranger, stranger) != 0 || ::setresuid(stranger, stranger, stranger) != 0) {
            ::_exit(2);
        }
        try {
            const Platform::CTempFolder theirs("/tmp", "shared");
            ::_exit(theirs.Path().rfind("/tmp/test-tmp-" + std::to_string(stranger) + "/", 0) == 0 ? 0 : 3);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "only root may run a process as another user";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no temporary folder below /tmp; 3: one outside the user's own";
    // What the other user's run left is theirs to remove; as root, this run removes it.
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/test-tmp-" + std::to_string(Platform::StrangerUid()), ignored);
}

}  // namespace
