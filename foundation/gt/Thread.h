#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace GT {

class IRunnable {
public:
    virtual ~IRunnable() = default;
    virtual void Run() = 0;
};

// Relative thread priorities, as the callers name them; 0 is the normal one.
constexpr int kThreadPriorityNormal = 0;

// A thread that runs a runner (not owned) and can be asked to stop. Stopping
// is cooperative: the runner polls IsStopRequested and returns from Run.
class AThread : public IRunnable {
public:
    explicit AThread(IRunnable* runner = nullptr) : m_runner(runner) {}

    void Run() override;

    // Stored for the next Start.
    virtual void SetPriority(int priority) { m_priority = priority; }
    virtual bool IsRunning() const = 0;
    virtual bool Start() = 0;
    virtual bool IsCurrentThread() const = 0;
    virtual void RequestStop() { m_stopRequested.store(true); }
    virtual bool IsStopRequested() const { return m_stopRequested.load(); }

    int GetPriority() const { return m_priority; }

private:
    int m_priority = kThreadPriorityNormal;
    IRunnable* m_runner;
    std::atomic<bool> m_stopRequested{false};
};

class CThread : public AThread {
public:
    CThread() = default;
    explicit CThread(IRunnable* runner) : AThread(runner) {}

    // Waits for a started thread to end: request a stop first. Destroyed on its own
    // thread (by its runner, once Start has returned), it cannot wait for itself: the
    // thread then ends on its own.
    ~CThread() override;

    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    static std::unique_ptr<CThread> Create(IRunnable* runner);

    bool IsRunning() const override { return m_running->load(); }

    // Starts the worker once; false when it was started before or the system
    // cannot create the thread.
    bool Start() override;

    bool IsCurrentThread() const override;

private:
    static void ThreadProc(CThread* self, std::shared_ptr<std::atomic<bool>> running);

    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    // Shared with the thread, which clears it after Run even when Run destroyed this object.
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace GT
