#pragma once

#include <memory>
#include <string>

namespace Platform {
class CMountWatcher;
}

namespace GT {

// Passes volumes that arrive and go to the installed device-change handler, as kind 0
// or 1 with the volume's drive text.
class CDeviceChangeWatcher {
public:
    explicit CDeviceChangeWatcher(std::string mountInfoPath = "/proc/self/mountinfo");
    ~CDeviceChangeWatcher();

    // Reports changes from the event loop from now on; false when the table cannot be read.
    bool Start();
    void Stop();
    // Compares with the table as it is now and reports at once.
    void Check();

private:
    std::unique_ptr<Platform::CMountWatcher> m_watcher;
};

}  // namespace GT
