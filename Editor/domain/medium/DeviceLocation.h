#pragma once

#include <string>
#include <vector>

// A device candidate: the volume's mount point and the name the menu shows.
struct CDeviceCandidate {
    std::string root;
    std::string displayName;
    bool operator==(const CDeviceCandidate&) const = default;
};

// The folder below a volume's mount point that marks the device.
inline constexpr const char* DeviceFolderName = "/QUORIX/ZT0/";
// Names one more candidate folder, for trying the editor without the device.
inline constexpr const char* DeviceFolderVariable = "ZTE_DEVICE_FOLDER";

// The mount point of the one volume holding the device folder, else empty with
// every candidate in the list. Only volumes backed by a block device count (a
// dead network mount would block the caller), never "/".
std::string LocateDevice(std::vector<CDeviceCandidate>& candidates);
// The folder that ZTE_DEVICE_FOLDER names, without a trailing "/"; empty when unset.
std::string DeviceFolderFromEnvironment();
