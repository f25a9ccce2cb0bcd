#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace GT {

class IMutex {
public:
    virtual ~IMutex() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// The audio side's lock. Re-entry by the owner is allowed but not counted: a
// nested Lock returns at once and the owner's first Unlock releases the mutex.
// An Unlock from a thread that does not own it is ignored.
class CMutex : public IMutex {
public:
    CMutex() = default;
    ~CMutex() override;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    static std::unique_ptr<CMutex> Create();

    void Lock() override;
    void Unlock() override;
    // Lock without waiting: false when another thread holds the mutex. The
    // owner gets it again at once, uncounted, as with Lock.
    bool TryLock();

private:
    std::mutex m_section;
    // Other threads read the owner only to compare it with their own id.
    std::atomic<std::thread::id> m_owner{};
};

// Holds a mutex for a scope. Lock and Unlock may be called inside the scope;
// the destructor releases the mutex if the scope still holds it.
class CMutexLock {
public:
    explicit CMutexLock(IMutex& mutex, bool lockNow = true);
    ~CMutexLock();
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    void Lock();
    void Unlock();
    bool IsLocked() const { return m_locked; }

private:
    IMutex& m_mutex;
    bool m_locked = false;
};

}  // namespace GT
