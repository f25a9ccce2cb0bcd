#pragma once

#include "platform/UDisks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct CVolume {
    std::string mountPoint;   // without a trailing "/", except for the root itself
    std::string displayName;  // the last folder name of the mount point, "/" for the root
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string fsType;
    bool removable = false;
};

// Mounted volumes and the eject of removable ones.
class IVolumes {
public:
    virtual ~IVolumes() = default;
    // False when the mount table cannot be read.
    virtual bool ListVolumes(std::vector<CVolume>& volumes) = 0;
    // Flushes, unmounts every mounted partition of the removable disk that holds the
    // path and powers the disk off. False for a fixed disk, or when any step fails.
    virtual bool Eject(const std::string& path) = 0;
};

// Volumes from a mountinfo file and sysfs; the disk manager only for the eject. The
// paths are parameters so that tests can point them at fixture trees.
class CSystemVolumes final : public IVolumes {
public:
    explicit CSystemVolumes(std::string mountInfoPath = "/proc/self/mountinfo", std::string sysRoot = "/sys",
                            std::unique_ptr<IUDisks> udisks = nullptr);
    ~CSystemVolumes() override;

    bool ListVolumes(std::vector<CVolume>& volumes) override;
    bool Eject(const std::string& path) override;

private:
    std::string m_mountInfoPath;
    std::string m_sysRoot;
    std::unique_ptr<IUDisks> m_udisks;  // made on the first eject when not given
};

// The mount point as a volume's drive text: no trailing "/" except for the root.
std::string DriveTextOfMountPoint(const std::string& mountPoint);

// The facility everything asks; the system one unless a test installed another.
// Passing null restores the system one.
IVolumes& GetVolumes();
void InstallVolumes(IVolumes* volumes);

}  // namespace Platform
