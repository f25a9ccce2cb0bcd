#include "foundation/gt/Mutex.h"

namespace GT {

CMutex::~CMutex() {
    m_owner.store(std::thread::id());
}

std::unique_ptr<CMutex> CMutex::Create() {
    return std::make_unique<CMutex>();
}

void CMutex::Lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load() == self) {
        return;
    }
    m_section.lock();
    m_owner.store(self);
}

void CMutex::Unlock() {
    if (m_owner.load() != std::this_thread::get_id()) {
        return;
    }
    m_owner.store(std::thread::id());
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
