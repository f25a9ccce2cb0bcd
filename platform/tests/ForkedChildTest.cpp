#include "platform/fakes/ForkedChild.h"
#include "platform/fakes/ReportedFailures.h"
#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool Contains(const std::vector<std::string>& failures, const std::string& text) {
    for (const std::string& failure : failures) {
        if (failure.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string Joined(const std::vector<std::string>& failures) {
    std::string text;
    for (const std::string& failure : failures) {
        text += failure + "\n";
    }
    return text;
}

// What goes wrong in the run without root's rights fails the test, whichever way it goes
// wrong there; the child goes no further than the body, and what passes there passes.
TEST(WithAndWithoutRootsRights, WhatFailsInTheChildFailsTheTest) {
    const pid_t test = ::getpid();
    // Closed to a user, whoever made it; open to root with root's rights.
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "harness");
    const std::string closed = tmp.Write("closed", "x");
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    // Written by a child that went on past its body, in the test's place.
    int escaped[2];
    ASSERT_EQ(::pipe2(escaped, O_CLOEXEC | O_NONBLOCK), 0);
    struct SCase {
        std::string name;
        std::function<void()> inTheChild;
        std::string failure;  // empty: none
    };
    const std::vector<SCase> cases = {
        {"passes", [] {}, ""},
        {"fails", [] { ADD_FAILURE() << "failed in the child"; },
         "without root's rights: " __FILE__},
        {"fails on a worker thread",
         [] { std::thread([] { ADD_FAILURE() << "failed on a worker"; }).join(); },
         "failed on a worker"},
        {"throws", [] { throw std::runtime_error("thrown in the child"); },
         "without root's rights: the body threw: thrown in the child"},
        {"ends early", [] { ::_exit(0); },
         "without root's rights: the child ended before its body did, with status 0"},
        {"dies", [] { ::raise(SIGKILL); },
         "without root's rights: the child ended before its body did, by signal 9"},
        {"fails only without root's rights",
         [&] {
             const int fd = ::open(closed.c_str(), O_RDONLY | O_CLOEXEC);
             if (fd < 0) {
                 ADD_FAILURE() << "a file of mode 0000 refused";
             }
             ::close(fd);
         },
         "without root's rights: " __FILE__},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> failures;
        try {
            failures = Platform::ReportedFailures([&] {
                Platform::WithAndWithoutRootsRights([&] {
                    if (::getpid() != test) {
                        c.inTheChild();
                    }
                });
            });
        } catch (...) {
            failures.push_back("the harness threw");
        }
        if (::getpid() != test) {
            // A child that went on as the test program: tell the test, and go no further.
            [[maybe_unused]] const ssize_t written = ::write(escaped[1], "x", 1);
            ::_exit(0);
        }
        if (c.failure.empty()) {
            EXPECT_EQ(failures, std::vector<std::string>{});
        } else {
            EXPECT_TRUE(Contains(failures, c.failure)) << Joined(failures);
            EXPECT_EQ(failures.size(), 1u) << Joined(failures);
        }
    }
    char went = 0;
    EXPECT_EQ(::read(escaped[0], &went, 1), -1) << "a child went on past its body";
    ::close(escaped[0]);
    ::close(escaped[1]);
}

// The body runs in the child with the rights a user has over files: a file of mode 0000 is
// closed to it, whoever runs the test.
TEST(WithAndWithoutRootsRights, TheChildHasNoRightsBeyondModes) {
    const Platform::CTempFolder tmp(ZTE_BINARY_DIR, "rights");
    const std::string closed = tmp.Write("closed", "x");
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    const Platform::SChildRun run = Platform::RunInForkedChild(
        [&] {
            ASSERT_TRUE(Platform::GiveUpRootsRights());
            const int fd = ::open(closed.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_LT(fd, 0);
            EXPECT_EQ(errno, EACCES);
        },
        "a child giving up root's rights");
    EXPECT_EQ(run.failures, std::vector<std::string>{});
    EXPECT_EQ(run.ended, "");
}

// A child that became another user ends with the test program, however that ends: here a
// process of its own stands for the test program, starts the child and ends.
TEST(BecomeStranger, TheChildStillEndsWithTheTestProgram) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may run a process as another user";
    }
    int told[2];
    ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
    const pid_t standIn = ::fork();
    ASSERT_GE(standIn, 0);
    if (standIn == 0) {
        const pid_t program = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            if (Platform::BecomeStranger(program)) {
                ::pause();
            }
            ::_exit(1);
        }
        [[maybe_unused]] const ssize_t written = ::write(told[1], &child, sizeof(child));
        ::_exit(0);
    }
    ::close(told[1]);
    pid_t child = -1;
    const ssize_t got = ::read(told[0], &child, sizeof(child));
    ::close(told[0]);
    ::waitpid(standIn, nullptr, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof(child)));
    // Gone (or never reachable again) once the stand-in is; it ends here when it was not.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (handle >= 0) {
        pollfd ended{handle, POLLIN, 0};
        const int seconds = static_cast<int>(Platform::kStepCeiling.count());
        EXPECT_EQ(::poll(&ended, 1, seconds * 1000), 1) << "the child outlived the program that started it";
        ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
        ::close(handle);
    }
}

// A skip in the child comes back as its message, for the test to skip with.
TEST(RunInForkedChild, TellsTheChildsSkip) {
    const Platform::SChildRun run =
        Platform::RunInForkedChild([] { GTEST_SKIP() << "nothing to run here"; }, "a child that skips");
    EXPECT_EQ(run.skipped, "nothing to run here");
    EXPECT_EQ(run.failures, std::vector<std::string>{});
    EXPECT_EQ(run.ended, "");
}

}  // namespace
