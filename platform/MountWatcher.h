#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Platform {

// Watches the mount table and reports volumes that came and went: the kernel marks the
// table's descriptor as changed (for poll) whenever something is mounted or unmounted,
// and the watcher then compares the volume lists before and after.
class CMountWatcher {
public:
    static constexpr int kArrival = 0;
    static constexpr int kRemoval = 1;
    // kind is kArrival or kRemoval; the drive text is the volume's mount point.
    using Callback = std::function<void(int kind, const std::string& drive)>;

    explicit CMountWatcher(Callback callback, std::string mountInfoPath = "/proc/self/mountinfo");
    ~CMountWatcher();
    CMountWatcher(const CMountWatcher&) = delete;
    CMountWatcher& operator=(const CMountWatcher&) = delete;

    // Takes the current volumes as the starting point. While a Qt application object
    // exists, changes are then reported from its event loop. False when the table
    // cannot be opened.
    bool Start();
    void Stop();

    // For callers without an event loop: waits up to timeoutMs for the table to change
    // and reports what changed. True when it did change.
    bool WaitForChange(int timeoutMs);
    // Reads the table again and reports the differences to the last reading.
    void Check();

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace Platform
