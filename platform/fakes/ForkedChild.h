#pragma once

// A body run in a forked child of the test process, whose verdict comes back to the test:
// for what a test must do in a process of other rights or name spaces (fewer rights,
// another user, a machine name of its own).

#include "platform/fakes/HangCeiling.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Platform {

struct SChildRun {
    // Each failure the body reported, on any of its threads: "<file>:<line>: <message>";
    // "the body threw: <what>" for an exception that left it.
    std::vector<std::string> failures;
    // The message of the body's skip; empty when it did not skip.
    std::string skipped;
    // Empty when the body ran to its end and the child ended then; else how the child ended
    // before that ("the child ended before its body did, with status 3").
    std::string ended;
};

// In a child process that a test starts, before anything else (before exec: it holds across
// it): the child is killed when the thread of starter that started it ends, and so when the
// test program ends, however it ends. A child whose starter has gone already ends here.
inline void EndWithTheStarter(pid_t starter) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != starter) {
        ::_exit(127);
    }
}

// Runs body in a forked child and tells what came of it. The child runs the body and
// nothing else: whatever way the body ends, the child ends there, and it ends with this
// process too. The wait for the child is under the ceiling, named step.
inline SChildRun RunInForkedChild(const std::function<void()>& body, const std::string& step,
                                  std::chrono::seconds ceiling = kStepCeiling) {
    SChildRun run;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        run.ended = "no pipe for the child";
        return run;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        run.ended = "no child";
        return run;
    }
    if (child == 0) {
        ::close(pipe[0]);
        EndWithTheStarter(parent);
        // Records of a letter and a text, each ended by a NUL: F a failure, S a skip, E the end.
        std::string said;
        {
            ::testing::TestPartResultArray results;
            {
                // The body's own thread may have a reporter of its own (a test of a test's
                // failures): this one comes before it.
                const ::testing::ScopedFakeTestPartResultReporter allThreads(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                const ::testing::ScopedFakeTestPartResultReporter thisThread(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                try {
                    body();
                } catch (const std::exception& error) {
                    said += std::string("Fthe body threw: ") + error.what() + '\0';
                } catch (...) {
                    said += std::string("Fthe body threw") + '\0';
                }
            }
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (result.failed()) {
                    said += "F" + std::string(result.file_name() ? result.file_name() : "") + ":" +
                            std::to_string(result.line_number()) + ": " + result.message() + '\0';
                } else if (result.skipped()) {
                    said += "S" + std::string(result.message()) + '\0';
                }
            }
        }
        said += std::string("E") + '\0';
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t written = ::write(pipe[1], said.data() + at, said.size() - at);
            if (written <= 0) {
                ::_exit(1);
            }
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    int status = 0;
    {
        const CHangCeiling watch(step, ceiling);
        char buffer[512];
        for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof(buffer))) != 0;) {
            if (got > 0) {
                said.append(buffer, static_cast<std::size_t>(got));
            } else if (errno != EINTR) {
                break;
            }
        }
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(pipe[0]);
    bool over = false;
    for (std::size_t at = 0; at < said.size();) {
        const std::size_t end = std::min(said.find('\0', at), said.size());
        const std::string record = said.substr(at, end - at);
        at = end + 1;
        if (record.empty()) {
            continue;
        }
        switch (record[0]) {
            case 'F':
                run.failures.push_back(record.substr(1));
                break;
            case 'S':
                run.skipped = record.substr(1);
                break;
            case 'E':
                over = true;
                break;
            default:
                break;
        }
    }
    if (!over || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.ended = "the child ended before its body did, " +
                    (WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status))
                                         : "with status " + std::to_string(WEXITSTATUS(status)));
    }
    return run;
}

// Fails the running test with each failure of a child's run, and with how the child ended
// when it ended early, each behind prefix. Returns the message of the child's skip (empty
// when it did not skip), for the test to skip with.
inline std::string ReportChildRun(const SChildRun& run, const std::string& prefix = "") {
    for (const std::string& failure : run.failures) {
        ADD_FAILURE() << prefix << failure;
    }
    if (!run.ended.empty()) {
        ADD_FAILURE() << prefix << run.ended;
    }
    return run.skipped;
}

}  // namespace Platform
