/*
 * Checks drive listing, ejecting and device-change notices against fakes, so no real volume is
 * touched. The drive tests put a fake volume source in force through a scope object and then call
 * the free functions. The notice tests share one process-wide handler slot: a recording handler is
 * installed, notices are sent directly or by a watcher reading a mount table file, and the slot is
 * cleared before the handler leaves the stack.
 */
#include "foundation/gt/DeviceChangeHandler.h"
#include "foundation/gt/DeviceChangeWatcher.h"
#include "foundation/gt/Drives.h"
#include "platform/fakes/FakeVolumes.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(Drives, ListsTheMountedVolumes) {
    Platform::CFakeVolumes volumes;
    volumes.volumes = {
        {"/", "/", 254, 1, "ext4", false},
        {"/media/u/ZT STICK", "ZT STICK", 8, 17, "vfat", true},
        {"/mnt/odd", "", 0, 50, "tmpfs", false},  // nothing to show: left out
    };
    Platform::CVolumesScope scope(volumes);
    // The stale row shows that a successful listing replaces the vector's contents. Appending
    // would give 3 rows here, not 2.
    std::vector<GT::CDriveInfo> drives{{"stale", "stale"}};
    ASSERT_TRUE(GT::GetDriveList(drives));
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1].driveName, "/media/u/ZT STICK");
    EXPECT_EQ(drives[1].displayName, "ZT STICK");

    // A failed listing returns false and leaves the two rows of the earlier call in place.
    volumes.listFails = true;
    EXPECT_FALSE(GT::GetDriveList(drives));
    EXPECT_EQ(drives.size(), 2u);
}

TEST(Drives, EjectAsksTheVolumesOnlyForAPath) {
    Platform::CFakeVolumes volumes;
    Platform::CVolumesScope scope(volumes);
    EXPECT_TRUE(GT::EjectRemovableDrive("/media/u/ZT STICK/QUORIX/ZT0/"));
    EXPECT_FALSE(GT::EjectRemovableDrive(""));
    volumes.ejectResult = false;
    EXPECT_FALSE(GT::EjectRemovableDrive("/"));
    // The path arrives unchanged, with its trailing slash. The empty path is refused before it
    // reaches the volumes, while "/" is recorded even though its eject fails.
    EXPECT_EQ(volumes.ejected, (std::vector<std::string>{"/media/u/ZT STICK/QUORIX/ZT0/", "/"}));
}

class CRecordingHandler : public GT::IDeviceChangeHandler {
public:
    std::vector<std::pair<int, std::string>> notices;
    bool OnDeviceChange(int kind, const std::string& drive) override {
        notices.emplace_back(kind, drive);
        return true;
    }
};

TEST(DeviceChangeHandler, TheInstalledHandlerHearsNoticesAndTheDefaultIgnoresThem) {
    EXPECT_FALSE(GT::IDeviceChangeHandler::GetInstance().OnDeviceChange(0, "/media/u/ZT"));
    CRecordingHandler handler;
    GT::IDeviceChangeHandler::Install(&handler);
    EXPECT_TRUE(GT::IDeviceChangeHandler::GetInstance().OnDeviceChange(GT::IDeviceChangeHandler::kRemoval, "/media/u/ZT"));
    // Null puts the default handler back, so the notice after it is not recorded.
    GT::IDeviceChangeHandler::Install(nullptr);
    EXPECT_FALSE(GT::IDeviceChangeHandler::GetInstance().OnDeviceChange(0, "/media/u/ZT"));
    EXPECT_EQ(handler.notices, (std::vector<std::pair<int, std::string>>{{1, "/media/u/ZT"}}));
}

TEST(DeviceChangeWatcher, PassesVolumeChangesToTheInstalledHandler) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "devwatch");
    const std::string root = "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n";
    const std::string path = folder.Write("mountinfo", root);
    GT::CDeviceChangeWatcher watcher(path);
    ASSERT_TRUE(watcher.Start());
    folder.Write("mountinfo", root + "40 28 8:17 / /media/u/ZT rw - vfat /dev/sdb1 rw\n");
    // The check still moves the watcher's baseline. Without that, the next write, which drops the
    // mount again, would look like no change and the removal notice for ZT would not come.
    watcher.Check();  // no handler installed: the default ignores it

    CRecordingHandler handler;
    GT::IDeviceChangeHandler::Install(&handler);
    folder.Write("mountinfo", root);
    watcher.Check();
    folder.Write("mountinfo", root + "41 28 8:33 / /media/u/ZT2 rw - vfat /dev/sdc1 rw\n");
    watcher.Check();
    GT::IDeviceChangeHandler::Install(nullptr);
    EXPECT_EQ(handler.notices, (std::vector<std::pair<int, std::string>>{{1, "/media/u/ZT"}, {0, "/media/u/ZT2"}}));
}

}  // namespace
