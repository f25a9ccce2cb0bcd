// The application over the editor's own domain: the start-up message without a
// device, a device that goes away, and a start without the wave data file.
#include "Editor/shell/tests/AppFixture.h"

#include "Editor/domain/Domain.h"
#include "Editor/domain/Model.h"
#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/domain/tests/ValueScript.h"
#include "foundation/gt/DeviceChangeWatcher.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimViewManager.h"
#include "platform/fakes/FakeVolumes.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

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

// The arrangement editor's name value holds the name padded: starting with the
// editor on the main panel must not count the start-up arrangement as edited.
TEST_F(AppOverDomain, TheArrangementEditorLeavesTheStartUpArrangementUnedited) {
    WriteScript("<script>" + EditorValueScript() +
                "<panelType><type>mainPanel</type><name>main</name><size>400,300</size>"
                "<windowPosition>10,10</windowPosition>"
                "<control><type>arrangeEdit</type><name>arrange</name><position>0,100</position>"
                "<size>400,110</size><embankmentLeft>50</embankmentLeft><embankmentRight>50</embankmentRight>"
                "<embankmentTop>20</embankmentTop></control></panelType>"
                "<panel><type>mainPanel</type></panel></script>");
    CApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance()) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
    app.OnIdle();
    const CArrange& arrange = CModel::GetInstance().GetWorkingArrange();
    EXPECT_FALSE(arrange.steps.empty());
    EXPECT_FALSE(arrange.modified);
    EXPECT_FALSE(CModel::GetInstance().IsArrangeEdited(false));
    // The editor heard the start-up selection and shows its steps.
    auto* views = dynamic_cast<CPimViewManager*>(PimGetFramework().GetViewManager());
    ASSERT_NE(views, nullptr);
    CPimControl* control = nullptr;
    ASSERT_TRUE(views->FindControl("main.arrange", control));
    auto* editor = dynamic_cast<CArrangeEdit*>(control);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Cache().GetCount(), static_cast<std::int32_t>(arrange.steps.size()));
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

TEST_F(AppOverDomain, ClosingWithEditsAsksFirstAndCancelKeepsTheEditorRunning) {
    CApp app(editorDomain, options);
    bool keptRunning = false;
    std::vector<std::string> asked;
    QTimer::singleShot(0, [&] {
        app.OnIdle();  // message 29 out of the way
        boxes.shown.clear();
        CPimBufferManager& buffers = PimGetFramework().GetBufferManager();
        CPimValue* edited = nullptr;
        ASSERT_TRUE(buffers.FindValue("wq.patternEdit.isEdit", edited));
        buffers.SetValue(*edited, 1);
        PimCommitChanges();
        QWidget* main = app.GetMainWindow();
        ASSERT_NE(main, nullptr);
        boxes.answers = {Platform::EMessageAnswer::Cancel};
        QCloseEvent close;
        QApplication::sendEvent(main, &close);
        QCoreApplication::processEvents();
        keptRunning = app.GetMainWindow() == main && app.IsStarted();
        asked = ShownTexts();
        boxes.answers = {Platform::EMessageAnswer::Ok};
        QCloseEvent again;
        QApplication::sendEvent(main, &again);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(keptRunning);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Data not saved will be lost. OK to quit anyway?");
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown.back().buttons, Platform::EMessageButtons::OkCancel);
    EXPECT_TRUE(std::filesystem::exists(UserDataFolder() + "WindowPosition.txt"));
}

// Without the wave data file the editor still edits: it says why, the preset
// kits have nothing to play, and the stored preferences, never read, are
// left as they are.
TEST_F(AppOverDomain, WithoutTheWaveDataFileTheEditorSaysWhyAndRunsWithoutPresetSounds) {
    std::filesystem::remove(home / "script/zt315wavE.dat");
    home.Write("data/KELP/ZT-315MX Rhythm Editor/Pref.$$$", "<volume>55</volume>\n");
    CApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Unable to load synthesis waves. : " + (home / "script/") +
                                                     "zt315wavE.dat\n"});
    QWidget* main = app.GetMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle().toStdString(), "ZT-315MX Rhythm Editor");
    const CPreset& preset = CModel::GetInstance().GetPreset();
    EXPECT_FALSE(preset.drumKits.empty());
    for (const CDrumKit& kit : preset.drumKits) {
        EXPECT_EQ(kit.FindNote(36), nullptr);
    }
    app.ExitInstance();
    EXPECT_FALSE(app.IsStarted());
    std::ifstream preferences(UserDataFolder() + "Pref.$$$");
    std::stringstream kept;
    kept << preferences.rdbuf();
    EXPECT_EQ(kept.str(), "<volume>55</volume>\n");
    EXPECT_TRUE(std::filesystem::exists(UserDataFolder() + "WindowPosition.txt"));
}

}  // namespace
