#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// One line of a mountinfo table, with its octal escapes decoded.
struct CMountEntry {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string root;        // the folder of the file system that is mounted ("/" for all of it)
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

// Longest line the parser accepts; a mount point is at most 4096 bytes, four times that escaped.
inline constexpr std::size_t kMaxMountInfoLine = 64 * 1024;
// Largest table read; a machine with thousands of mounts stays far below it.
inline constexpr std::size_t kMaxMountInfoSize = 32 * 1024 * 1024;

// Parses mountinfo text. A line that lacks fields, carries a bad escape or is longer
// than kMaxMountInfoLine is skipped; the others keep their order.
std::vector<CMountEntry> ParseMountInfo(std::string_view text);

// Reads a mountinfo file from the start of an open descriptor (the descriptor can be
// polled for changes), or by path. False when it cannot be read.
bool ReadMountInfoFrom(int fd, std::vector<CMountEntry>& entries);
bool ReadMountInfo(const std::string& path, std::vector<CMountEntry>& entries);

// Kernel and desktop file systems that hold no user files (proc, sysfs, cgroup, ...),
// and anything mounted below /proc, /sys or /dev.
bool IsPseudoFileSystem(const CMountEntry& entry);

// The volumes a user would call drives, in mount order: pseudo file systems left out, a
// mount point hidden by a later mount over it left out, and each device listed once (a
// mount of its whole file system preferred over a bind mount of one of its folders).
std::vector<CMountEntry> SelectVolumes(const std::vector<CMountEntry>& entries);

// The entry whose mount point holds the absolute path: the longest matching mount point,
// the later one where two are equal. Null when none matches.
const CMountEntry* FindMountOf(const std::vector<CMountEntry>& entries, const std::string& absolutePath);

// The block device behind a major:minor pair, found through sysfs below sysRoot.
struct CBlockDiskInfo {
    std::string disk;       // kernel name of the whole disk ("sdb" for the partition "sdb1")
    bool removable = false; // the disk says so, or it hangs on a USB bus
};
bool FindBlockDisk(const std::string& sysRoot, std::uint32_t major, std::uint32_t minor,
                   CBlockDiskInfo& info);

}  // namespace Platform
