#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The folder that a user's temporary folders share below /tmp is that user's: one that
// root's run left there does not refuse another user's tests.
TEST(TempFolder, AnotherUsersRunFindsAFolderOfItsOwnBelowTmp) {
    const Platform::CTempFolder mine("/tmp", "shared");
    const uid_t stranger = Platform::StrangerUid();
    const pid_t test = ::getpid();
    const Platform::SChildRun run = Platform::RunInForkedChild(
        [&] {
            if (!Platform::BecomeStranger(test)) {
                GTEST_SKIP() << "only root may run a process as another user";
            }
            const Platform::CTempFolder theirs("/tmp", "shared");
            EXPECT_EQ(theirs.Path().rfind("/tmp/test-tmp-" + std::to_string(stranger) + "/", 0), 0u) << theirs.Path();
        },
        "a temporary folder of another user");
    const std::string skipped = Platform::ReportChildRun(run);
    // What the other user's run left is theirs to remove; as root, this run removes it.
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/test-tmp-" + std::to_string(stranger), ignored);
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

}  // namespace
