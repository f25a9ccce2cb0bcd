#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// What the eject needs to know of one block device that the disk manager (udisks2) knows.
struct CUDisksBlock {
    std::string objectPath;
    std::uint64_t deviceNumber = 0;  // as makedev(major, minor)
    std::string drive;               // object path of the drive, empty for loop and virtual devices
    bool mounted = false;            // has a file system with at least one mount point
};

// The few calls of the disk manager's bus interface that ejecting a stick takes. The real
// one talks to the system bus; tests use a fake that records the calls.
class IUDisks {
public:
    virtual ~IUDisks() = default;
    virtual bool ListBlocks(std::vector<CUDisksBlock>& blocks) = 0;
    virtual bool Unmount(const std::string& blockObjectPath) = 0;
    virtual bool PowerOff(const std::string& driveObjectPath) = 0;
};

// The disk manager on the system bus (Qt D-Bus).
std::unique_ptr<IUDisks> CreateSystemUDisks();

}  // namespace Platform
