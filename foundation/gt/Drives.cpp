/*
 * Turns the platform's volume list into drive entries and passes eject requests on to the same
 * volumes object.
 */
#include "foundation/gt/Drives.h"

#include "platform/Volumes.h"

namespace GT {

bool GetDriveList(std::vector<CDriveInfo>& drives) {
    std::vector<Platform::CVolume> volumes;
    if (!Platform::GetVolumes().ListVolumes(volumes)) {
        return false;
    }
    drives.clear();
    for (const Platform::CVolume& volume : volumes) {
        // Volumes without a display name are left out.
        if (!volume.displayName.empty()) {
            drives.push_back({volume.mountPoint, volume.displayName});
        }
    }
    return true;
}

// An empty path is refused before the platform is asked.
bool EjectRemovableDrive(const std::string& path) { return !path.empty() && Platform::GetVolumes().Eject(path); }

}  // namespace GT
