/*
 * Exercises the reading of a mountinfo table and what is built on it, from parsed lines up to
 * ejecting a stick. Text goes through ParseMountInfo into entries, which SelectVolumes narrows to
 * volumes and FindMountOf searches for the mount that holds a path. The fixtures add a small sysfs
 * tree, a mountinfo file and a fake UDisks, so CSystemVolumes runs its whole path without touching
 * a real disk. The fake records its calls in order, and the eject tests compare that record,
 * because the order of unmounting and powering off matters.
 */
#include "platform/MountTable.h"
#include "platform/Volumes.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/FakeUDisks.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/sysmacros.h>

namespace {

using Platform::CMountEntry;

// The text holds a backslash and the octal digits 040, which stand for a space, so the mount point
// decodes to "/media/user/ZT STICK". There is no newline at the end; callers that join it with
// other lines add their own.
const char kGoodLine[] = "40 28 8:17 / /media/user/ZT\\040STICK rw,nosuid master:3 - vfat /dev/sdb1 rw,uid=1000";

// Keeps the order of the entries, so comparing the result with a list checks the order as well as
// the content.
std::vector<std::string> MountPoints(const std::vector<CMountEntry>& entries) {
    std::vector<std::string> points;
    for (const auto& e : entries) {
        points.push_back(e.mountPoint);
    }
    return points;
}

// The three lines carry one, two and no optional fields before the lone "-". A parser that counted
// fields instead of looking for the separator would take the type and source of at least one line
// from the wrong place.
TEST(MountTable, ParsesFieldsAndDecodesEscapes) {
    const auto entries = Platform::ParseMountInfo(
        std::string(kGoodLine) + "\n"
        "41 28 0:52 /sub\\134dir /mnt/tab\\011and\\012newline rw shared:1 master:2 - tmpfs my\\040source rw\n"
        "42 28 0:53 / /mnt/no-optional rw - ext4 /dev/sdc1 rw");
    // ASSERT rather than EXPECT, because the checks below index the entries and must not run on a
    // shorter vector.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].major, 8u);
    EXPECT_EQ(entries[0].minor, 17u);
    EXPECT_EQ(entries[0].root, "/");
    EXPECT_EQ(entries[0].mountPoint, "/media/user/ZT STICK");
    EXPECT_EQ(entries[0].fsType, "vfat");
    EXPECT_EQ(entries[0].source, "/dev/sdb1");
    // Octal 134 is a backslash, 011 a tab and 012 a newline. The table has to be split into lines
    // before the escapes are decoded, or the decoded newline would cut this entry in two.
    EXPECT_EQ(entries[1].root, "/sub\\dir");
    EXPECT_EQ(entries[1].mountPoint, "/mnt/tab\tand\nnewline");
    EXPECT_EQ(entries[1].source, "my source");
    EXPECT_EQ(entries[2].mountPoint, "/mnt/no-optional");
}

TEST(MountTable, MalformedLinesAreSkipped) {
    // The raw NUL case passes its length of 41, since a plain C string would end at the NUL and
    // turn into a mere short line. Octal 400 is 256, one more than a byte holds. The last case
    // fills the limit with letters alone, so the whole line exceeds it whatever the limit is.
    const std::string bad[] = {
        "",
        "   ",
        "36 35 98:0 / /mnt",                                         // fields missing
        "36 35 98:0 / /mnt rw master:1 ext3 /dev/root rw",          // no separator
        "36 35 98:0 / /mnt rw - ext3",                              // nothing after the type
        "36 35 98:0 / /mnt rw -",                                   // separator last
        "36 35 - / /mnt rw a b c d",                                // separator too early
        "36 35 98:0 / /mnt\\04 rw - ext3 /dev/root rw",             // escape cut short
        "36 35 98:0 / /mnt\\09x rw - ext3 /dev/root rw",            // not octal
        "36 35 98:0 / /mnt\\400 rw - ext3 /dev/root rw",            // past one byte
        "36 35 98:0 / /mnt\\000 rw - ext3 /dev/root rw",            // embedded NUL
        std::string("36 35 98:0 / /mn\0t rw - ext3 /dev/root rw", 41),  // raw NUL
        "36 35 98:0 / /mnt\\x41 rw - ext3 /dev/root rw",            // not a kernel escape
        "36 35 98:0 / /mnt rw - ext3 /dev/ro\\ot rw",               // bad escape in the source
        "36 35 98-0 / /mnt rw - ext3 /dev/root rw",                 // device without colon
        "36 35 a:b / /mnt rw - ext3 /dev/root rw",                  // device not a number
        "36 35 99999999999:0 / /mnt rw - ext3 /dev/root rw",        // device number too big
        "36 35 98: / /mnt rw - ext3 /dev/root rw",                  // minor missing
        "36 35 98:0 / relative rw - ext3 /dev/root rw",             // mount point not absolute
        "36 35 98:0 relative /mnt rw - ext3 /dev/root rw",          // root not absolute
        "36 35 98:0 / /mnt  rw - ext3 /dev/root rw",                // empty field
        "36 35 98:0 / /" + std::string(Platform::kMaxMountInfoLine, 'a') + " rw - ext3 /dev/root rw",  // over-long
    };
    // A bad line is tried alone, then both before and after a good one. The second form shows that
    // skipping it neither stops the parse nor spoils the neighbouring line.
    for (const std::string& line : bad) {
        const auto alone = Platform::ParseMountInfo(line);
        // The message is cut to 80 characters because the over-long case would flood the output.
        EXPECT_TRUE(alone.empty()) << line.substr(0, 80);
        const auto mixed = Platform::ParseMountInfo(line + "\n" + kGoodLine + "\n" + line);
        ASSERT_EQ(mixed.size(), 1u) << line.substr(0, 80);
        EXPECT_EQ(mixed[0].mountPoint, "/media/user/ZT STICK");
    }
}

// Six of the fifteen lines survive. The type alone doesn't decide: the tmpfs at /run/user/1000
// stays while the one at /dev/shm goes. Of two mounts of one device the first is kept, or the one
// of the whole file system, so 8:1 appears as /data and not as /data2.
TEST(MountTable, VolumesLeaveOutPseudoSystemsHiddenMountsAndRepeatedDevices) {
    const auto entries = Platform::ParseMountInfo(
        "22 28 0:21 / /proc rw - proc proc rw\n"
        "23 28 0:22 / /sys rw - sysfs sysfs rw\n"
        "24 28 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
        "26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
        "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n"
        "29 28 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "30 28 8:18 /QUORIX /mnt/bind-of-a-folder rw - vfat /dev/sdb2 rw\n"
        "40 28 8:17 / /media/user/ZT\\040STICK rw - vfat /dev/sdb1 rw\n"
        "41 28 8:17 /QUORIX /mnt/bind rw - vfat /dev/sdb1 rw\n"
        "42 28 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "43 28 8:1 / /data rw - ext4 /dev/sda1 rw\n"
        "44 28 8:1 / /data2 rw - ext4 /dev/sda1 rw\n"
        "45 28 8:2 / /old rw - ext4 /dev/sda2 rw\n"
        "46 45 0:60 / /old rw - tmpfs none rw\n"
        "47 28 0:61 / /home/u/.gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n");
    // The expected list is in table order, which the selection has to preserve.
    const auto volumes = Platform::SelectVolumes(entries);
    // The folder bind of sdb2 stays: it is the only way that device is mounted.
    EXPECT_EQ(MountPoints(volumes),
              (std::vector<std::string>{"/", "/mnt/bind-of-a-folder", "/media/user/ZT STICK", "/run/user/1000",
                                        "/data", "/old"}));
    // /old is mounted twice, first from 8:2 and then as a tmpfs. Both share one mount point, so
    // only the type tells which entry was kept.
    EXPECT_EQ(volumes.back().fsType, "tmpfs");  // the mount on top hides the one below
}

// The deepest mount point that matches whole path components wins. "/media/u/ZT20" begins with the
// characters of both "/media/u/ZT" and "/media/u/ZT2", but no slash follows them there, so the
// root mount holds it.
TEST(MountTable, FindsTheMountHoldingAPath) {
    const auto entries = Platform::ParseMountInfo(
        "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n"
        "40 28 8:17 / /media/u/ZT rw - vfat /dev/sdb1 rw\n"
        "41 28 8:18 / /media/u/ZT2 rw - vfat /dev/sdb2 rw\n"
        "42 40 0:50 / /media/u/ZT rw - tmpfs none rw\n");
    const struct {
        const char* path;
        const char* fsType;
    } cases[] = {
        {"/", "ext4"},
        {"/media/u", "ext4"},
        {"/media/u/ZT", "tmpfs"},  // the later of two equal mount points
        {"/media/u/ZT/QUORIX/ZT0", "tmpfs"},
        {"/media/u/ZT2/a", "vfat"},
        {"/media/u/ZT20", "ext4"},  // a name that only starts like a mount point
    };
    for (const auto& c : cases) {
        const CMountEntry* mount = Platform::FindMountOf(entries, c.path);
        ASSERT_NE(mount, nullptr) << c.path;
        EXPECT_EQ(mount->fsType, c.fsType) << c.path;
    }
    // Even with "/" in the table, a path that is not absolute belongs to no mount, and the answer
    // is null rather than the root entry.
    EXPECT_EQ(Platform::FindMountOf(entries, "relative/path"), nullptr);
    EXPECT_EQ(Platform::FindMountOf(entries, ""), nullptr);
}

TEST(MountTable, ReadsATableFileAndFailsOnAMissingOne) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "mounts");
    std::vector<CMountEntry> entries;
    // Write hands back the path of the file it made, so the result can go straight to the reader.
    EXPECT_TRUE(Platform::ReadMountInfo(folder.Write("mountinfo", std::string(kGoodLine) + "\n"), entries));
    EXPECT_EQ(MountPoints(entries), std::vector<std::string>{"/media/user/ZT STICK"});
    EXPECT_FALSE(Platform::ReadMountInfo(folder / "missing", entries));

    // A table past any real size is refused rather than read into memory.
    const std::string huge = folder / "huge";
    // Growing the file by its size avoids writing all that data. One byte past the limit is the
    // smallest size that must be refused.
    std::filesystem::resize_file(folder.Write("huge", kGoodLine), Platform::kMaxMountInfoSize + 1);
    // Drops the entry left by the first read, so the emptiness check below speaks only of the
    // refused one.
    entries.clear();
    EXPECT_FALSE(Platform::ReadMountInfo(huge, entries));
    EXPECT_TRUE(entries.empty());
}

TEST(UDisks, WithoutASystemBusEveryCallFails) {
    // This process never talked to the system bus before, so the address below holds.
    Platform::CEnvironmentVariablesScope environment;
    // Set before the UDisks object is created, so that a connection it opens goes to a socket that
    // does not exist. All three calls must then report failure instead of hanging or throwing.
    environment.Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zte-test-bus");
    const auto udisks = Platform::CreateSystemUDisks();
    std::vector<Platform::CUDisksBlock> blocks;
    EXPECT_FALSE(udisks->ListBlocks(blocks));
    EXPECT_FALSE(udisks->Unmount("/org/freedesktop/UDisks2/block_devices/sdb1"));
    EXPECT_FALSE(udisks->PowerOff("/org/freedesktop/UDisks2/drives/Stick"));
}

// A sysfs tree with a USB stick that calls itself fixed (sdb), a SATA disk (sda) and a
// card reader slot that says it is removable (mmcblk0).
class SysfsFixture : public ::testing::Test {
protected:
    // Follows the layout of the real sysfs: device directories hold the data, and dev/block has
    // one symlink per major:minor number. The "removable" file sits in the disk's directory and
    // the "partition" file in the partition's, so a lookup that starts at a partition has to step
    // up to its parent to reach the flag.
    void SetUp() override {
        // The usb2 part of this path is the only sign in the tree that sdb can be removed, as its
        // flag is written as 0 below. The SATA disk has the same flag but an ata1 path, so the two
        // differ by bus alone.
        const std::string usbDisk = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
        const std::string sataDisk = "devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
        const std::string cardDisk = "devices/platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0";
        m_folder.Write("sys/" + usbDisk + "/removable", "0\n");
        m_folder.Write("sys/" + usbDisk + "/sdb1/partition", "1\n");
        m_folder.Write("sys/" + usbDisk + "/sdb2/partition", "2\n");
        m_folder.Write("sys/" + sataDisk + "/removable", "0\n");
        m_folder.Write("sys/" + sataDisk + "/sda1/partition", "1\n");
        m_folder.Write("sys/" + cardDisk + "/removable", "1\n");
        m_folder.Write("sys/" + cardDisk + "/mmcblk0p1/partition", "1\n");
        // The links need this directory to exist, and none of the files written above lies in it.
        std::filesystem::create_directories(m_folder / "sys/dev/block");
        Link("8:16", usbDisk);
        Link("8:17", usbDisk + "/sdb1");
        Link("8:18", usbDisk + "/sdb2");
        Link("8:1", sataDisk + "/sda1");
        Link("179:1", cardDisk + "/mmcblk0p1");
    }
    // A relative symlink resolves from the directory that holds it. From sys/dev/block, "../../"
    // leads back to sys, so 8:17 ends at sys/devices/.../sdb/sdb1.
    void Link(const std::string& number, const std::string& target) {
        std::filesystem::create_directory_symlink("../../" + target, m_folder / ("sys/dev/block/" + number));
    }
    std::string Sys() const { return m_folder / "sys"; }

    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "sysfs"};
};

TEST_F(SysfsFixture, FindsTheDiskOfAPartitionAndWhetherItIsRemovable) {
    const struct {
        std::uint32_t major, minor;
        const char* disk;
        bool removable;
    } cases[] = {
        {8, 17, "sdb", true},  // on a USB bus
        {8, 16, "sdb", true},  // the whole disk
        {8, 1, "sda", false},
        {179, 1, "mmcblk0", true},  // by its removable flag
    };
    for (const auto& c : cases) {
        // A fresh result for each case, so that a value left from the one before cannot make a
        // check pass.
        Platform::CBlockDiskInfo info;
        ASSERT_TRUE(Platform::FindBlockDisk(Sys(), c.major, c.minor, info)) << c.major << ":" << c.minor;
        EXPECT_EQ(info.disk, c.disk);
        EXPECT_EQ(info.removable, c.removable) << c.disk;
    }
    Platform::CBlockDiskInfo info;
    // No link named 0:41 exists in dev/block, and that is how a mount without a disk shows itself.
    EXPECT_FALSE(Platform::FindBlockDisk(Sys(), 0, 41, info));  // tmpfs: no block device
    EXPECT_FALSE(Platform::FindBlockDisk(m_folder / "nowhere", 8, 17, info));
}

// Puts a mount table and a fake UDisks on top of the sysfs tree. All three use the same device
// numbers, which is what lets CSystemVolumes get from a path to a mount, then to a disk and its
// drive.
class EjectFixture : public SysfsFixture {
protected:
    void SetUp() override {
        // GoogleTest calls only the most derived SetUp, so the sysfs tree has to be built from
        // here.
        SysfsFixture::SetUp();
        m_mountInfo = m_folder.Write("mountinfo",
                                     "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                     "40 28 8:17 / /media/u/ZT\\040STICK rw - vfat /dev/sdb1 rw\n"
                                     "41 28 8:18 / /media/u/SECOND rw - vfat /dev/sdb2 rw\n"
                                     "42 28 0:41 / /run/user/0 rw - tmpfs tmpfs rw\n");
        auto udisks = std::make_unique<Platform::CFakeUDisks>();
        // Taken before the unique_ptr is moved away below, after which the local one is null.
        m_udisks = udisks.get();
        const std::string block = "/org/freedesktop/UDisks2/block_devices/";
        const std::string drive = "/org/freedesktop/UDisks2/drives/Stick";
        // makedev packs the major and minor into one number, the counterpart of "8:17" in the
        // table. The last value is true for the partitions mounted above and false for the whole
        // disk and the loop device. The list also holds a second drive and a block with no drive,
        // neither of which an eject of the stick may touch.
        udisks->blocks = {
            {block + "sda1", makedev(8, 1), "/org/freedesktop/UDisks2/drives/Sata", true},
            {block + "sdb", makedev(8, 16), drive, false},
            {block + "sdb1", makedev(8, 17), drive, true},
            {block + "sdb2", makedev(8, 18), drive, true},
            {block + "loop0", makedev(7, 0), "", false},
        };
        m_volumes = std::make_unique<Platform::CSystemVolumes>(m_mountInfo, Sys(), std::move(udisks));
    }

    std::string m_mountInfo;
    // Not owned: m_volumes holds the fake, and this pointer is good only as long as m_volumes
    // lives. Tests use it to read the calls and to switch failures on.
    Platform::CFakeUDisks* m_udisks = nullptr;
    std::unique_ptr<Platform::CSystemVolumes> m_volumes;
};

// The display name is the last component of the mount point, and "/" for the root, which has none.
// The tmpfs has no disk in sysfs, and that counts as not removable rather than as a failure of the
// listing.
TEST_F(EjectFixture, ListsVolumesWithTheirRemovableFlag) {
    std::vector<Platform::CVolume> volumes;
    ASSERT_TRUE(m_volumes->ListVolumes(volumes));
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_EQ(volumes[0].displayName, "/");
    EXPECT_FALSE(volumes[0].removable);
    EXPECT_EQ(volumes[1].mountPoint, "/media/u/ZT STICK");
    EXPECT_EQ(volumes[1].displayName, "ZT STICK");
    EXPECT_TRUE(volumes[1].removable);
    EXPECT_FALSE(volumes[3].removable);  // tmpfs
    Platform::CSystemVolumes missing(m_folder / "no-mountinfo", Sys());
    EXPECT_FALSE(missing.ListVolumes(volumes));
}

// The path lies deep in the first partition and ends in a slash, yet the second partition is
// unmounted too, because the eject goes by drive. Power-off has to come last: cutting the power
// under a mounted partition could lose data not yet written.
TEST_F(EjectFixture, EjectUnmountsEveryPartitionOfTheStickThenPowersItOff) {
    EXPECT_TRUE(m_volumes->Eject("/media/u/ZT STICK/QUORIX/ZT0/"));
    EXPECT_EQ(m_udisks->calls, (std::vector<std::string>{
                                   "list",
                                   "unmount /org/freedesktop/UDisks2/block_devices/sdb1",
                                   "unmount /org/freedesktop/UDisks2/block_devices/sdb2",
                                   "poweroff /org/freedesktop/UDisks2/drives/Stick",
                               }));
}

TEST_F(EjectFixture, EjectRefusesFixedDisksWithoutTouchingTheBus) {
    // The first path falls under "/" on the fixed sda, the second on a tmpfs without a disk, and
    // the empty one on no mount. An empty call record shows that the refusal comes before the
    // blocks are even listed.
    for (const char* path : {"/home/u/song", "/run/user/0/x", ""}) {
        EXPECT_FALSE(m_volumes->Eject(path)) << path;
    }
    EXPECT_TRUE(m_udisks->calls.empty());
}

TEST_F(EjectFixture, EjectStopsAtTheFirstFailedStep) {
    // The path ejected below is on sdb2, but sdb1 is unmounted first because the blocks are taken
    // in listed order. Its failure therefore ends the eject before sdb2 is tried.
    m_udisks->failingCall = "unmount /org/freedesktop/UDisks2/block_devices/sdb1";
    EXPECT_FALSE(m_volumes->Eject("/media/u/SECOND"));
    EXPECT_EQ(m_udisks->calls.back(), m_udisks->failingCall);  // not powered off

    // The fake keeps its record and its failure switches between calls, so each scenario clears
    // what the last one set.
    m_udisks->calls.clear();
    m_udisks->failingCall.clear();
    m_udisks->listFails = true;
    EXPECT_FALSE(m_volumes->Eject("/media/u/SECOND"));
    EXPECT_EQ(m_udisks->calls, std::vector<std::string>{"list"});

    m_udisks->calls.clear();
    m_udisks->listFails = false;
    // Only sda1 is left in the list. This destroys the fixture's data, so the scenario has to stay
    // last in the test.
    m_udisks->blocks.erase(m_udisks->blocks.begin() + 1, m_udisks->blocks.end());  // the stick is unknown to it
    EXPECT_FALSE(m_volumes->Eject("/media/u/SECOND"));
    EXPECT_EQ(m_udisks->calls, std::vector<std::string>{"list"});
}

}  // namespace
