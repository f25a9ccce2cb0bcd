/*
 * Lists mounted volumes from the mount table and sysfs, and ejects removable ones through the disk
 * manager. An eject goes from path to mount entry to device number, then to the drive with that
 * block device, whose mounted blocks are unmounted before the power-off. Each step returns false
 * on failure, and steps already done are not undone.
 */
#include "platform/Volumes.h"

#include "platform/Installed.h"
#include "platform/MountTable.h"

#include <filesystem>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Platform {

namespace {

// Works on the text alone, without following symbolic links: "/media/stick/a/.." becomes
// "/media/stick/" and then "/media/stick". Empty on error.
std::string NormalisedAbsolute(const std::string& path) {
    std::error_code error;
    std::string text = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) {
        return {};
    }
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string DriveTextOfMountPoint(const std::string& mountPoint) {
    std::string text = mountPoint;
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

CSystemVolumes::CSystemVolumes(std::string mountInfoPath, std::string sysRoot, std::unique_ptr<IUDisks> udisks)
    : m_mountInfoPath(std::move(mountInfoPath)), m_sysRoot(std::move(sysRoot)), m_udisks(std::move(udisks)) {}

CSystemVolumes::~CSystemVolumes() = default;

bool CSystemVolumes::ListVolumes(std::vector<CVolume>& volumes) {
    std::vector<CMountEntry> entries;
    if (!ReadMountInfo(m_mountInfoPath, entries)) {
        return false;
    }
    volumes.clear();
    for (const CMountEntry& entry : SelectVolumes(entries)) {
        CVolume volume;
        volume.mountPoint = DriveTextOfMountPoint(entry.mountPoint);
        const std::size_t slash = volume.mountPoint.rfind('/');
        // For "/media/STICK" the last slash is at 6, so the name starts at 7. The root is a case
        // of its own because nothing follows its slash.
        volume.displayName = volume.mountPoint == "/" ? "/" : volume.mountPoint.substr(slash + 1);
        volume.major = entry.major;
        volume.minor = entry.minor;
        volume.fsType = entry.fsType;
        CBlockDiskInfo disk;
        // A volume whose disk is not found in sysfs counts as fixed.
        volume.removable = FindBlockDisk(m_sysRoot, entry.major, entry.minor, disk) && disk.removable;
        volumes.push_back(std::move(volume));
    }
    return true;
}

bool CSystemVolumes::Eject(const std::string& path) {
    const std::string absolute = path.empty() ? std::string() : NormalisedAbsolute(path);
    std::vector<CMountEntry> entries;
    if (absolute.empty() || !ReadMountInfo(m_mountInfoPath, entries)) {
        return false;
    }
    const CMountEntry* mount = FindMountOf(entries, absolute);
    CBlockDiskInfo disk;
    // Checked before the flush and the first bus call, so a fixed disk is left untouched.
    if (!mount || !FindBlockDisk(m_sysRoot, mount->major, mount->minor, disk) || !disk.removable) {
        return false;
    }
    // Whatever the page cache still holds for the stick goes out before it is unmounted.
    ::sync();
    if (!m_udisks) {
        m_udisks = CreateSystemUDisks();
    }
    std::vector<CUDisksBlock> blocks;
    if (!m_udisks || !m_udisks->ListBlocks(blocks)) {
        return false;
    }
    // Packs the numbers the way udisks2 reports them, so that the mount table and the block list
    // can be matched.
    const std::uint64_t number = makedev(mount->major, mount->minor);
    std::string drive;
    for (const CUDisksBlock& block : blocks) {
        if (block.deviceNumber == number) {
            drive = block.drive;
        }
    }
    // Empty when no block matched or the block has no drive, as with a loop device; there is
    // nothing to power off.
    if (drive.empty()) {
        return false;
    }
    for (const CUDisksBlock& block : blocks) {
        // Takes in the drive's other partitions too: with two mounted, both must go. A failed
        // unmount returns before the power-off.
        if (block.drive == drive && block.mounted && !m_udisks->Unmount(block.objectPath)) {
            return false;
        }
    }
    return m_udisks->PowerOff(drive);
}

IVolumes& GetVolumes() { return InstalledOr<IVolumes, CSystemVolumes>(); }

void InstallVolumes(IVolumes* volumes) { InstalledSlot<IVolumes>() = volumes; }

}  // namespace Platform
