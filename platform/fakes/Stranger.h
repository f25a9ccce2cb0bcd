#pragma once

#include "platform/fakes/HangCeiling.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Platform {

// Another user, for names a test gives away: no account needs to exist for it.
inline uid_t StrangerUid() { return ::geteuid() + 4242; }

// Gives the name itself (a link, not what it names) to the stranger. Only root may: a
// test without that right says which rows it could not run (CRowsNotRun).
inline bool GiveAway(const std::string& path) {
    return ::lchown(path.c_str(), StrangerUid(), static_cast<gid_t>(-1)) == 0;
}

// The rows of a table that this user cannot run, for the skip that ends the test:
//     if (notRun.Any()) GTEST_SKIP() << notRun.Text();
// A skip after a failure still fails the test, so the rows that ran still count.
class CRowsNotRun {
public:
    void Add(const std::string& row) { m_rows.push_back(row); }
    bool Any() const { return !m_rows.empty(); }
    std::string Text() const {
        std::string text = "not run, as only root may give a name to another user:";
        for (const std::string& row : m_rows) {
            text += " " + row + ";";
        }
        return text;
    }

private:
    std::vector<std::string> m_rows;
};

// Runs body in this process, and then once more in a child that has given up root's rights
// over files it does not own and modes (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER),
// as a user's start runs: run by root, as CI runs, the test meets the modes a user meets.
// The child's failures are the test's, behind "without root's rights: ". Names may still
// be given away there (CRowsNotRun stays as it is).
inline void WithAndWithoutRootsRights(const std::function<void()>& body) {
    body();
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        std::string said;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct rights[2]{};
        bool dropped = ::syscall(SYS_capget, &header, rights) == 0;
        for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            rights[right / 32].effective &= ~(1u << (right % 32));
            rights[right / 32].permitted &= ~(1u << (right % 32));
        }
        dropped = dropped && ::syscall(SYS_capset, &header, rights) == 0;
        if (!dropped) {
            said = "the child could not give up root's rights";
        } else {
            ::testing::TestPartResultArray results;
            {
                const ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                body();
            }
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (result.failed()) {
                    said += std::string(result.file_name() ? result.file_name() : "") + ":" +
                            std::to_string(result.line_number()) + ": " + result.message() + '\0';
                }
            }
        }
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t written = ::write(pipe[1], said.data() + at, said.size() - at);
            if (written <= 0) {
                break;
            }
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    int status = 0;
    {
        const CHangCeiling ceiling("the test's run without root's rights");
        char buffer[512];
        for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof(buffer))) > 0;) {
            said.append(buffer, static_cast<std::size_t>(got));
        }
        ::waitpid(child, &status, 0);
    }
    ::close(pipe[0]);
    for (std::size_t at = 0; at < said.size();) {
        const std::size_t end = said.find('\0', at);
        ADD_FAILURE() << "without root's rights: " << said.substr(at, end - at);
        at = end == std::string::npos ? said.size() : end + 1;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child without root's rights ended with " << status;
}

}  // namespace Platform
