#pragma once

#include <chrono>
#include <future>
#include <latch>
#include <memory>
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

// Tests: work handed aside as a CWorkAside after the call waits on its worker
// until its owner first waits for it, the latest a slow machine can bring it.
void SetAsideWorkHeld(bool held);
bool IsAsideWorkHeld();

// Work handed aside (RunAside) by an owner that waits for it on every way out:
// what the work uses must be there until it ends. Where tests hold the work
// (SetAsideWorkHeld), each of the owner's waits lets it go first.
template <typename Result>
class CWorkAside {
public:
    CWorkAside() = default;
    // Waits for the work where it runs on a worker (the future's end).
    ~CWorkAside() { LetGo(); }
    CWorkAside(const CWorkAside&) = delete;
    CWorkAside& operator=(const CWorkAside&) = delete;

    // Work started before and not taken is waited for first.
    template <typename Work>
    void Start(Work work) {
        WaitIfAside();
        std::shared_ptr<std::latch> hold = IsAsideWorkHeld() ? std::make_shared<std::latch>(1) : nullptr;
        m_hold = hold;
        m_work = RunAside([hold, work = std::move(work)]() mutable {
            if (hold) {
                hold->wait();
            }
            return work();
        });
    }
    // Started and not yet taken.
    bool IsPending() const { return m_work.valid(); }
    // WaitIfAside: what the work gives stays for Take.
    void WaitIfAside() {
        LetGo();
        GT::WaitIfAside(m_work);
    }
    // What the work gave, once; work left for the asking thread runs here.
    Result Take() {
        LetGo();
        return m_work.get();
    }

private:
    void LetGo() {
        if (m_hold) {
            m_hold->count_down();
            m_hold.reset();
        }
    }

    std::future<Result> m_work;
    std::shared_ptr<std::latch> m_hold;
};

}  // namespace GT
