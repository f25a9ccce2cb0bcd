#include "foundation/gt/Mutex.h"

namespace GT {

CMutex::~CMutex() {
    m_owner.store(std::thread::id());
}

std::unique_ptr<CMutex> CMutex::Create() {
    return std::make_unique<CMutex>();
}

// Relaxed order is enough for the owner: a thread can only ever find its own
// id there if it stored it itself, and coherence shows it its own last store.
// The section does the real synchronisation.
void CMutex::Lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        return;
    }
    m_section.lock();
    m_owner.store(self, std::memory_order_relaxed);
}

bool CMutex::TryLock() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        return true;
    }
    if (!m_section.try_lock()) {
        return false;
    }
    m_owner.store(self, std::memory_order_relaxed);
    return true;
}

void CMutex::Unlock() {
    if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        return;
    }
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_section.unlock();
}

CMutexLock::CMutexLock(IMutex& mutex, bool lockNow) : m_mutex(mutex) {
    if (lockNow) {
        Lock();
    }
}

CMutexLock::~CMutexLock() {
    Unlock();
}

void CMutexLock::Lock() {
    if (!m_locked) {
        m_mutex.Lock();
        m_locked = true;
    }
}

void CMutexLock::Unlock() {
    if (m_locked) {
        m_mutex.Unlock();
        m_locked = false;
    }
}

}  // namespace GT
