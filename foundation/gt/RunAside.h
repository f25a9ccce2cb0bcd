#pragma once

#include <chrono>
#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace GT {

void ThrowWhenAsideThreadsRefused();

// Starts work on a worker thread; the future carries its result. Where the
// system cannot start a thread, the work waits and runs on the thread that asks
// the future for it (get or wait): what was meant to be done beside is then
// done when needed, as it would be without a worker. A future whose work never
// started is dropped without running it.
template <typename Work>
std::future<std::invoke_result_t<std::decay_t<Work>>> RunAside(Work work) {
    try {
        ThrowWhenAsideThreadsRefused();
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

// Waits for work that runs on a worker; work left for the asking thread (no
// thread could be started) stays unstarted. For a way out that must not leave a
// worker running and has no use for the work done.
template <typename Result>
void WaitIfAside(const std::future<Result>& future) {
    if (future.valid() && future.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) {
        future.wait();
    }
}

// Tests take the path of a system that cannot start another thread: RunAside
// then meets the std::system_error a refused thread start throws.
void SetAsideThreadsRefused(bool refused);

}  // namespace GT
