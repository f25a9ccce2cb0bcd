// The application over the editor's own domain: the start-up message without a
// device, a device that goes away, and a start without the wave data file.
#include "Editor/shell/tests/AppFixture.h"

#include "Editor/domain/Domain.h"
#include "Editor/domain/tests/ValueScript.h"
#include "foundation/gt/DeviceChangeWatcher.h"
#include "platform/fakes/FakeVolumes.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <QWidget>

#include <filesystem>

namespace {

const std::string kWaveDataFile = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat";
const std::string kRootMount = "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n";

class AppOverDomain : public CAppFixture {
protected:
    AppOverDomain() {
        WriteScript("<script>" + EditorValueScript() +
                    "<panelType><type>mainPanel</type><name>main</name><size>400,300</size>"
                    "<windowPosition>10,10</windowPosition></panelType>"
                    "<panel><type>mainPanel</type></panel></script>");
        std::filesystem::copy_file(kWaveDataFile, home / "script/zt315wavE.dat");
        ::unsetenv(DeviceFolderVariable);
    }
    ~AppOverDomain() override { ::unsetenv(DeviceFolderVariable); }

    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown) {
            texts.push_back(box.text);
        }
        return texts;
    }

    CAppDomain editorDomain{CDomain::GetInstance()};
};

TEST_F(AppOverDomain, WithoutADeviceTheUserHearsThatNoneCouldBeConnected) {
    CApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance()) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
    app.OnIdle();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Could not connect to the ZT-315MX."});
    EXPECT_EQ(app.GetMainWindow()->windowTitle().toStdString(), "ZT-315MX Rhythm Editor");
    app.ExitInstance();
}

TEST_F(AppOverDomain, TheDevicesVolumeGoingAwayDisconnectsWithoutAQuestion) {
    const std::string device = home / "media/ZT315";
    ASSERT_TRUE(DeviceGen::GenerateDevice(device, kWaveDataFile));
    ::setenv(DeviceFolderVariable, device.c_str(), 1);
    const std::string deviceMount = "40 28 8:17 / " + device + " rw - vfat /dev/sdb1 rw\n";
    const std::string otherMount = "41 28 8:33 / " + (home / "media/CAMERA") + " rw - vfat /dev/sdc1 rw\n";
    home.Write("mountinfo", kRootMount + deviceMount + otherMount);
    Platform::CFakeVolumes volumes;  // no volume holds the device: only the folder named above
    Platform::CVolumesScope volumesScope{volumes};

    CApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance()) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
    app.OnIdle();
    const std::string connected = "ZT-315MX Rhythm Editor - " + device + "/QUORIX/ZT0/";
    EXPECT_EQ(app.GetMainWindow()->windowTitle().toStdString(), connected);
    boxes.shown.clear();

    home.Write("mountinfo", kRootMount + deviceMount);  // another volume goes: nothing changes
    app.GetDeviceWatcher()->Check();
    app.OnIdle();
    EXPECT_EQ(app.GetMainWindow()->windowTitle().toStdString(), connected);

    home.Write("mountinfo", kRootMount);
    app.GetDeviceWatcher()->Check();
    app.OnIdle();
    EXPECT_EQ(app.GetMainWindow()->windowTitle().toStdString(), "ZT-315MX Rhythm Editor");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    EXPECT_TRUE(volumes.ejected.empty());
    app.ExitInstance();
}

TEST_F(AppOverDomain, WithoutTheWaveDataFileTheEditorSaysWhyAndEnds) {
    std::filesystem::remove(home / "script/zt315wavE.dat");
    CApp app(editorDomain, options);
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Unable to load synthesis waves. : " + (home / "script/") +
                                                     "zt315wavE.dat\nUnable to start editor.\n"});
    EXPECT_EQ(app.GetMainWindow(), nullptr);
}

}  // namespace
