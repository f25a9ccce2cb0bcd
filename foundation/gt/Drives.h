#pragma once

// The mounted volumes, standing in for drives, and the eject of a removable one.

#include <string>
#include <vector>

namespace GT {

struct CDriveInfo {
    std::string driveName;    // the mount point, without a final '/' except for the root
    std::string displayName;  // the mount point's last folder name, "/" for the root
};

// The mounted volumes in mount order, without kernel file systems and without repeats
// of one device. False, with the list untouched, when the mount table cannot be read.
bool GetDriveList(std::vector<CDriveInfo>& drives);

// Flushes, unmounts and powers off the removable disk that holds the path. False for a
// fixed disk or when the system refuses.
bool EjectRemovableDrive(const std::string& path);

}  // namespace GT
