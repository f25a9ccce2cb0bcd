#pragma once

// A step of a test that only waits for something already under way (work a
// worker was let go to do, a lock given back) and hangs when a release is
// missing: nothing else ends that hang, and CTest would take ten minutes to.
// Under a ceiling the step fails within it instead: the process says which
// step did not end and exits with status 1. A test process that hangs has no
// way on, so it ends. In a death test's child, a ceiling made in the child
// also watches the end of the process that the child's exit starts.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace Platform {

// Far above what the steps watched take on a loaded two-core machine (a
// sound library's start, a thread taking a free lock), and far below
// CTest's limit: a missing release fails its test within a minute.
inline constexpr std::chrono::seconds kHangCeiling{40};
// For a step that takes milliseconds, or waits out a later start's wait for its first
// instance (5 s) and no more.
inline constexpr std::chrono::seconds kStepCeiling{10};
// For a test's body run whole in a forked child (WithoutRootsRights), each of whose steps that
// could hang has a ceiling of its own: far above the second or two such a body takes, so that
// only a child that hangs between its steps meets it.
inline constexpr std::chrono::seconds kChildBodyCeiling{15};
// A later start's wait for a first instance that is not to answer: a fraction of a second.
inline constexpr std::chrono::milliseconds kShortWait{100};

class CHangCeiling {
public:
    explicit CHangCeiling(std::string step, std::chrono::seconds ceiling = kHangCeiling)
        : m_step(std::move(step)), m_watch([this, ceiling] { Watch(ceiling); }) {}
    ~CHangCeiling() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_ended.notify_one();
        m_watch.join();
    }
    CHangCeiling(const CHangCeiling&) = delete;
    CHangCeiling& operator=(const CHangCeiling&) = delete;

private:
    void Watch(std::chrono::seconds ceiling) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_ended.wait_for(lock, ceiling, [this] { return m_over; })) {
            return;
        }
        std::fprintf(stderr, "%s: not over after %lld s; a hang, so the test fails here\n", m_step.c_str(),
                     static_cast<long long>(ceiling.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }

    const std::string m_step;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_over = false;
    std::thread m_watch;
};

}  // namespace Platform
