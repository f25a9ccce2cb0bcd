// The application over the editor's own domain: the start-up message without a
// device, a device that goes away, and a start without the wave data file.
#include "Editor/shell/tests/AppFixture.h"

#include "Editor/domain/Domain.h"
#include "Editor/domain/Model.h"
#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/shell/controls/Edits.h"
#include "Editor/domain/tests/ValueScript.h"
#include "foundation/gt/DeviceChangeWatcher.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimViewManager.h"
#include "platform/fakes/FakeVolumes.h"
#include "platform/Settings.h"
#include "tools/devicegen/DeviceGenerator.h"
#include "ZteVersion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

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
        environment.Unset(DeviceFolderVariable);
    }

    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // A generated device, mounted as a USB stick and named as the device folder;
    // empty when it could not be generated.
    std::string MountGeneratedDevice() {
        const std::string device = home / "media/ZT315";
        if (!DeviceGen::GenerateDevice(device, kWaveDataFile)) {
            return {};
        }
        environment.Set(DeviceFolderVariable, device);
        home.Write("mountinfo", kRootMount + "40 28 8:17 / " + device + " rw - vfat /dev/sdb1 rw\n");
        return device;
    }

    // The editor's own script, with its NAME fields.
    void UseTheEditorsScript() { options.scriptFolder = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/"; }

    // The NAME field at the path, null where there is none.
    static CNameEdit* FindNameEdit(const char* path) {
        auto* views = dynamic_cast<CPimViewManager*>(PimGetFramework().GetViewManager());
        CPimControl* control = nullptr;
        return views && views->FindControl(path, control) ? dynamic_cast<CNameEdit*>(control) : nullptr;
    }

    // The editor's own domain. It and its model live as long as the process, which the program
    // starts once; here each test starts them, so what a start connected and read goes at its
    // end (the preferences written, the values still there), and the next start begins as a new
    // process's would, with no device and no song.
    class CEditorDomain final : public IAppDomain {
    public:
        void Prepare() override { m_domain.Prepare(); }
        void FinishPreparing() override { m_domain.FinishPreparing(); }
        bool Start() override { return m_domain.Start(); }
        void Shutdown() override {
            m_domain.Shutdown();
            CDomain::GetInstance().Disconnect(false, false);
        }
        void StopPreviews() override { m_domain.StopPreviews(); }
        bool ConfirmQuit() override { return m_domain.ConfirmQuit(); }
        std::string GetTitle() override { return m_domain.GetTitle(); }
        void OnDeviceRemoved(const std::string& drive) override { m_domain.OnDeviceRemoved(drive); }
        bool Undo() override { return m_domain.Undo(); }
        bool Redo() override { return m_domain.Redo(); }
        int GetUndoCopy() override { return m_domain.GetUndoCopy(); }
        int GetRedoCopy() override { return m_domain.GetRedoCopy(); }
        void BeginUserAction() override { m_domain.BeginUserAction(); }
        void EndUserAction() override { m_domain.EndUserAction(); }

    private:
        CAppDomain m_domain{CDomain::GetInstance()};
    };
    CEditorDomain editorDomain;
};

// An SMF of one empty track, for IMPORT.
const std::string kEmptySmf("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xFF\x2F\0", 26);

TEST_F(AppOverDomain, WithoutADeviceTheUserHearsThatNoneCouldBeConnected) {
    CTestApp app(editorDomain, options);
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
    CTestApp app(editorDomain, options);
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
    environment.Set(DeviceFolderVariable, device);
    const std::string deviceMount = "40 28 8:17 / " + device + " rw - vfat /dev/sdb1 rw\n";
    const std::string otherMount = "41 28 8:33 / " + (home / "media/CAMERA") + " rw - vfat /dev/sdc1 rw\n";
    home.Write("mountinfo", kRootMount + deviceMount + otherMount);
    Platform::CFakeVolumes volumes;  // no volume holds the device: only the folder named above
    Platform::CVolumesScope volumesScope{volumes};

    CTestApp app(editorDomain, options);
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
    CTestApp app(editorDomain, options);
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

// The settings, the preferences and the window places are the user's own: each is
// made readable by the user alone whatever the umask, where a song's or a tone's
// file gets what any new file gets. One the user has already (with modes of the
// user's choosing) keeps its mode when it is replaced.
TEST_F(AppOverDomain, TheUsersOwnFilesAreMadePrivateWhateverTheUmask) {
    const std::string settings = Platform::ApplicationSettingsPath(ZteVersion::kCompanyKey, "ZT-315MX Rhythm Editor");
    const std::string preferences = UserDataFolder() + "Pref.$$$";
    const std::string places = UserDataFolder() + "WindowPosition.txt";
    const auto modeOf = [](const std::string& path) -> unsigned {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "files there already" : "new files");
        if (kept) {
            ::chmod(settings.c_str(), 0640);
            ::chmod(preferences.c_str(), 0644);
            ::chmod(places.c_str(), 0604);
        }
        const mode_t was = ::umask(0);
        {
            CTestApp app(editorDomain, options);
            QTimer::singleShot(0, [&] {
                QWidget* main = app.GetMainWindow();
                ASSERT_NE(main, nullptr);
                QCloseEvent close;
                QApplication::sendEvent(main, &close);
            });
            EXPECT_EQ(app.Run(), 0);
        }
        ::umask(was);
        EXPECT_EQ(modeOf(settings), kept ? 0640u : 0600u);
        EXPECT_EQ(modeOf(preferences), kept ? 0644u : 0600u);
        EXPECT_EQ(modeOf(places), kept ? 0604u : 0600u);
        UseFreshLockHome("again");
    }
}

// Without the wave data file only the sound is missing: the editor says why,
// then connects, reads and writes through the choosers, and keeps its
// preferences, as on any start.
TEST_F(AppOverDomain, WithoutTheWaveDataFileTheEditorSaysWhyAndStillReadsAndWrites) {
    std::filesystem::remove(home / "script/zt315wavE.dat");
    const std::string device = MountGeneratedDevice();
    ASSERT_FALSE(device.empty());
    Platform::CFakeVolumes volumes;
    Platform::CVolumesScope volumesScope{volumes};
    home.Write("data/KELP/ZT-315MX Rhythm Editor/Pref.$$$", "<volume>55</volume>\n");

    CTestApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();
    // The fixture has no audio device: the start says that too, once, as any start would.
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Unable to load synthesis waves. : " + (home / "script/") +
                                                          "zt315wavE.dat\n",
                                                      "The audio device cannot be used."}));
    EXPECT_EQ(app.GetMainWindow()->windowTitle().toStdString(),
              "ZT-315MX Rhythm Editor - " + device + "/QUORIX/ZT0/");
    CBufferAccessor& values = CBufferAccessor::GetInstance();
    EXPECT_EQ(values.GetVolume()->GetInteger(), 55) << "the preferences are read";
    CModel& model = CModel::GetInstance();
    EXPECT_EQ(model.GetPreset().drumKits[0].name, "STD 1") << "the preset kits are there, only silent";

    // Another song through the read chooser, then a preset pattern written into it through the write chooser.
    CDomain& domain = CDomain::GetInstance();
    CPimFunctorManager& functors = CPimFunctorManager::GetInstance();
    const std::string folder = device + "/QUORIX/ZT0/SONG0002.ZT0/";
    boxes.shown.clear();
    domain.DoNamedAction("ReadSongPanel");
    EXPECT_EQ(values.GetReadSongPanel()->GetInteger(), 1);
    for (std::size_t i = 0; i < model.GetSongInfos().size(); ++i) {
        if (model.GetSongInfos()[i].folder == folder) {
            ChosenSongIndex = static_cast<int>(i);
        }
    }
    ASSERT_NE(functors.Find("ReadSong"), nullptr);
    functors.Find("ReadSong")->Execute("");
    ASSERT_EQ(model.GetSong().info.folder, folder);
    ASSERT_TRUE(model.SelectPattern(0, 5, false, false));
    const CPattern chosen = model.GetWorkingPattern();
    ASSERT_FALSE(chosen.notes.empty());
    domain.DoNamedAction("WritePatternPanel");
    EXPECT_EQ(values.GetWritePatternPanel()->GetInteger(), 1);
    ChosenWritePatternIndex = 3;
    ASSERT_NE(functors.Find("WritePattern"), nullptr);
    functors.Find("WritePattern")->Execute("");
    app.OnIdle();
    EXPECT_TRUE(ShownTexts().empty()) << ShownTexts().front();

    CSong reread(&model.GetPreset());
    CSong::CInfo info;
    info.SetFolder(folder);
    ASSERT_TRUE(reread.ReadFromFolder(info));
    EXPECT_EQ(reread.patterns[3].name, chosen.name);
    EXPECT_EQ(reread.patterns[3].notes, chosen.notes);
    EXPECT_EQ(reread.patterns[3].length, chosen.length);

    app.ExitInstance();
    EXPECT_FALSE(app.IsStarted());
    std::ifstream preferences(UserDataFolder() + "Pref.$$$");
    std::stringstream kept;
    kept << preferences.rdbuf();
    EXPECT_THAT(kept.str(), testing::StartsWith("<volume>55</volume>\n"));
    EXPECT_THAT(kept.str(), testing::HasSubstr("<songPath>" + folder));
    EXPECT_TRUE(std::filesystem::exists(UserDataFolder() + "WindowPosition.txt"));
}

// What a musician types into a NAME field is what the device gets: after Return
// the field shows the name as it will be written, one blank for each character
// the device cannot show (never "}" nor a control byte), and WRITE stores those
// bytes. A name that shows nothing is no name. IMPORT names a pattern after its
// file the same way.
TEST_F(AppOverDomain, NamesReachTheDeviceAsTheFieldShowsThem) {
    UseTheEditorsScript();
    ASSERT_FALSE(MountGeneratedDevice().empty());
    Platform::CFakeVolumes volumes;
    Platform::CVolumesScope volumesScope{volumes};
    CTestApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();
    CModel& model = CModel::GetInstance();
    CDomain& domain = CDomain::GetInstance();
    CPimFunctorManager& functors = CPimFunctorManager::GetInstance();
    const std::string song = model.GetSong().info.folder;
    ASSERT_FALSE(song.empty());
    ChosenWritePatternIndex = ChosenWriteArrangeIndex = -1;

    enum EKind { kPatternField, kArrangeField, kImport };
    struct Kind {
        const char* field;
        const char* action;
        const char* functor;
        int* chosen;
        const char* file;
        std::size_t firstRecord;
        std::size_t recordSize;
    };
    const Kind kinds[] = {
        {"main.patternName", "WritePatternPanel", "WritePattern", &ChosenWritePatternIndex, "PATTERN.ZT0", 64, 28},
        {"main.arrangeName", "WriteArrangePanel", "WriteArrange", &ChosenWriteArrangeIndex, "ARRANGE2.ZT0", 64, 16},
        {"main.patternName", "WritePatternPanel", "WritePattern", &ChosenWritePatternIndex, "PATTERN.ZT0", 64, 28},
    };
    struct Case {
        EKind kind;
        const char* given;
        const char* stored;  // nullptr: nothing the device shows, so no name
    };
    const Case cases[] = {
        {kPatternField, "\u30c9\u30e9\u30e0", nullptr},
        {kPatternField, "\u30c9\u30e9\u30e001", "   01   "},
        {kPatternField, "caf\u00e9~Bar", "caf Bar "},
        {kPatternField, "Tab\tDel\x7f!", "Tab Del "},
        {kArrangeField, "\u30c9\u30e9\u30e0", nullptr},
        {kArrangeField, "Song\u30c9\u30e9\u30e0!", "Song   !"},
        {kArrangeField, "ABCDEFGHIJ", "ABCDEFGH"},
        {kImport, "\u30c9\u30e9\u30e0Beat", "   Beat "},
        {kImport, "Fill\u00e9", "Fill    "},
    };
    for (const Case& c : cases) {
        const Kind& kind = kinds[c.kind];
        SCOPED_TRACE(std::string(kind.field) + (c.kind == kImport ? " imported from " : " typed ") + c.given);
        const std::string file = song + kind.file;
        const std::string before = Platform::ReadWholeFile(file);
        boxes.shown.clear();
        if (c.kind == kImport) {
            ASSERT_TRUE(model.ImportPattern(home.Write(std::string(c.given) + ".mid", kEmptySmf)));
        } else {
            CNameEdit* edit = FindNameEdit(kind.field);
            ASSERT_NE(edit, nullptr);
            edit->ApplyText(c.given);
        }
        app.OnIdle();
        CNameEdit* field = FindNameEdit(kind.field);
        ASSERT_NE(field, nullptr);
        const std::string shown = c.stored ? c.stored : "        ";
        EXPECT_EQ(field->GetText(), shown);
        const std::string& name =
            c.kind == kArrangeField ? model.GetWorkingArrange().name : model.GetWorkingPattern().name;
        EXPECT_EQ(name, shown);

        domain.DoNamedAction(kind.action);
        app.OnIdle();
        if (!c.stored) {
            EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Specify a name."});
            EXPECT_EQ(*kind.chosen, -1) << "no chooser opened";
            EXPECT_EQ(Platform::ReadWholeFile(file), before);
            continue;
        }
        // The chooser proposes the slot being edited: written there, the song keeps its count of notes.
        const int slot = *kind.chosen;
        ASSERT_GE(slot, 0) << "the chooser opened";
        ASSERT_NE(functors.Find(kind.functor), nullptr);
        functors.Find(kind.functor)->Execute("");
        app.OnIdle();
        EXPECT_TRUE(ShownTexts().empty()) << ShownTexts().front();
        const std::string bytes = Platform::ReadWholeFile(file);
        ASSERT_GE(bytes.size(), kind.firstRecord + kind.recordSize * static_cast<std::size_t>(slot + 1));
        EXPECT_EQ(bytes.substr(kind.firstRecord + kind.recordSize * static_cast<std::size_t>(slot), 12),
                  std::string(c.stored) + "    ");
        *kind.chosen = -1;
    }
    app.ExitInstance();
}

// One name gives one set of bytes whether it is typed into NAME or comes in as the
// title of an imported file: "~" goes, each other character the device cannot show
// is one blank, and a name left without a character is no name either way.
TEST_F(AppOverDomain, ATypedAndAnImportedNameStoreTheSameBytes) {
    UseTheEditorsScript();
    CTestApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();  // no device: its message out of the way
    CNameEdit* field = FindNameEdit("main.patternName");
    ASSERT_NE(field, nullptr);
    CModel& model = CModel::GetInstance();
    ChosenWritePatternIndex = -1;

    struct Case {
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {"A~B", "AB      "},
        {"\u30c9\u30e9\u30e001", "   01   "},
        {"~~~", "        "},
        {"Caf\u00e9!", "Caf !   "},
    };
    for (const Case& c : cases) {
        std::string names[2];
        for (const bool imported : {false, true}) {
            SCOPED_TRACE(std::string(imported ? "imported from " : "typed ") + c.name);
            boxes.shown.clear();
            if (imported) {
                ASSERT_TRUE(model.ImportPattern(home.Write(std::string(c.name) + ".mid", kEmptySmf)));
            } else {
                field->ApplyText(c.name);
            }
            app.OnIdle();
            names[imported] = model.GetWorkingPattern().name;
            EXPECT_EQ(names[imported], c.stored);
            EXPECT_EQ(field->GetText(), c.stored);
            if (std::string(c.stored).find_first_not_of(' ') == std::string::npos) {
                // No name: WRITE asks for one and opens no chooser.
                CDomain::GetInstance().DoNamedAction("WritePatternPanel");
                app.OnIdle();
                EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Specify a name."});
                EXPECT_EQ(ChosenWritePatternIndex, -1);
            }
        }
        EXPECT_EQ(names[0], names[1]) << c.name;
    }
    app.ExitInstance();
}

}  // namespace
