/*
 * Looks for volumes that carry the device's marker folder and returns a mount point only when
 * exactly one is found. Mounted volumes are tested first, then the folder from the environment,
 * which needs no block device behind it. With none or several the result is empty and the caller
 * has to go by the candidate list.
 */
#include "Editor/domain/medium/DeviceLocation.h"

#include "foundation/gt/FileSystem.h"
#include "platform/Volumes.h"

#include <cstdlib>

namespace {

std::string LastFolderName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string DeviceFolderFromEnvironment()
{
    const char* value = std::getenv(DeviceFolderVariable);
    if (!value || !*value)
        return {};
    std::string folder(value);
    // The size test keeps a lone "/" whole. "/mnt/zt//" becomes "/mnt/zt", which DeviceFolderName,
    // starting with its own slash, can follow directly.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string LocateDevice(std::vector<CDeviceCandidate>& candidates)
{
    candidates.clear();
    std::vector<Platform::CVolume> volumes;
    if (Platform::GetVolumes().ListVolumes(volumes)) {
        for (const Platform::CVolume& volume : volumes) {
            // Major 0 means no block device behind the mount (network, FUSE,
            // pseudo file systems): asking those may block for minutes.
            if (volume.major == 0 || volume.mountPoint.empty() || volume.mountPoint == "/")
                continue;
            if (GT::DirectoryExists(volume.mountPoint + DeviceFolderName))
                candidates.push_back({volume.mountPoint, volume.displayName});
        }
    }
    const std::string extra = DeviceFolderFromEnvironment();
    if (!extra.empty() && extra != "/" && GT::DirectoryExists(extra + DeviceFolderName)) {
        bool listed = false;
        for (const CDeviceCandidate& candidate : candidates)
            listed = listed || candidate.root == extra;
        // A volume listed twice would make two candidates and so lose the single match.
        if (!listed)
            candidates.push_back({extra, LastFolderName(extra)});
    }
    return candidates.size() == 1 ? candidates.front().root : std::string();
}

