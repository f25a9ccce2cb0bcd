#include "foundation/gt/Thread.h"

#include <system_error>

namespace GT {

void AThread::Run() {
    if (m_runner != nullptr) {
        m_runner->Run();
    }
}

CThread::~CThread() {
    if (!m_thread.joinable()) {
        return;
    }
    // A thread cannot wait for itself; let it finish on its own then.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

std::unique_ptr<CThread> CThread::Create(IRunnable* runner) {
    return std::make_unique<CThread>(runner);
}

bool CThread::Start() {
    if (m_thread.joinable()) {
        return false;
    }
    // Running before the worker exists: a Run that returns at once clears it
    // again, and the flag must not be set after that.
    m_running->store(true);
    try {
        m_thread = std::thread(&CThread::ThreadProc, this, m_running);
    } catch (const std::system_error&) {
        m_running->store(false);
        return false;
    }
    m_threadId.store(m_thread.get_id());
    return true;
}

bool CThread::IsCurrentThread() const {
    const std::thread::id id = m_threadId.load();
    return id != std::thread::id() && id == std::this_thread::get_id();
}

void CThread::ThreadProc(CThread* self, std::shared_ptr<std::atomic<bool>> running) {
    // Set here too, so that Run can ask IsCurrentThread before Start has returned.
    self->m_threadId.store(std::this_thread::get_id());
    self->Run();
    // Run may have destroyed the thread object: only the shared flag is left to touch.
    running->store(false);
}

}  // namespace GT
