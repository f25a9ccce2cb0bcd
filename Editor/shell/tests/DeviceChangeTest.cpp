// Volumes that come and go while the editor runs reach the domain through the
// mount watcher and the device-change handler.
#include "Editor/shell/tests/AppFixture.h"

#include "Editor/shell/DeviceChangeHandler.h"
#include "foundation/gt/DeviceChangeWatcher.h"

namespace {

const std::string kRoot = "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n";
const std::string kDevice = "40 28 8:17 / /media/u/ZT315 rw - vfat /dev/sdb1 rw\n";
const std::string kOther = "41 28 8:33 / /media/u/CAMERA rw - vfat /dev/sdc1 rw\n";

using DeviceChanges = CAppFixture;

TEST_F(DeviceChanges, ARemovedVolumeReachesTheDomainAndAnArrivalChangesNothing) {
    WriteScript();
    home.Write("mountinfo", kRoot + kDevice + kOther);
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());

    // A file is not the kernel's table, which signals its changes: look now.
    ASSERT_NE(app.GetDeviceWatcher(), nullptr);
    home.Write("mountinfo", kRoot + kDevice);
    app.GetDeviceWatcher()->Check();
    EXPECT_EQ(domain.removed, std::vector<std::string>{"/media/u/CAMERA"});

    // Another volume arriving: nothing for the domain, nothing for the user.
    home.Write("mountinfo", kRoot + kDevice + kOther);
    app.GetDeviceWatcher()->Check();
    EXPECT_EQ(domain.removed.size(), 1u);
    home.Write("mountinfo", kRoot + kOther);
    app.GetDeviceWatcher()->Check();
    ASSERT_EQ(domain.removed.size(), 2u);
    EXPECT_EQ(domain.removed.back(), "/media/u/ZT315");
    EXPECT_TRUE(boxes.shown.empty());
    app.ExitInstance();

    // Once the program ends, notices reach nobody.
    EXPECT_FALSE(GT::IDeviceChangeHandler::GetInstance().OnDeviceChange(GT::IDeviceChangeHandler::kRemoval, "/x"));
    EXPECT_EQ(domain.removed.size(), 2u);
}

TEST(DeviceChangeHandler, PassesRemovalsOnlyAndSaysSo) {
    CFakeAppDomain domain;
    CDeviceChangeHandler& handler = CDeviceChangeHandler::GetInstance();
    handler.Install(domain);
    EXPECT_EQ(&GT::IDeviceChangeHandler::GetInstance(), &handler);
    EXPECT_FALSE(handler.OnDeviceChange(GT::IDeviceChangeHandler::kArrival, "/media/u/ZT315"));
    EXPECT_TRUE(domain.removed.empty());
    EXPECT_TRUE(handler.OnDeviceChange(GT::IDeviceChangeHandler::kRemoval, "/media/u/ZT315"));
    EXPECT_EQ(domain.removed, std::vector<std::string>{"/media/u/ZT315"});
    handler.Uninstall();
    EXPECT_NE(&GT::IDeviceChangeHandler::GetInstance(), &handler);
}

}  // namespace
