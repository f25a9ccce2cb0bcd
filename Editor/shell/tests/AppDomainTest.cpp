// The application over the editor's own domain: the start-up message without a
// device, a device that goes away, and a start without the wave data file.
#include "Editor/shell/tests/AppFixture.h"

#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/EditorFrames.h"
#include "Editor/shell/MainMenu.h"
#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/shell/controls/Edits.h"
#include "Editor/shell/controls/PatternMatrixEdit.h"
#include "Editor/shell/controls/ValueListeners.h"
#include "Editor/domain/tests/ValueScript.h"
#include "Editor/domain/tests/WorkingCopies.h"
#include "foundation/gt/DeviceChangeWatcher.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"
#include "platform/fakes/FakePopupEdit.h"
#include "platform/fakes/FakePopupMenu.h"
#include "platform/fakes/FakeVolumes.h"
#include "platform/Settings.h"
#include "tools/devicegen/DeviceGenerator.h"
#include "ZteVersion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>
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

// The main window as the mouse and the keyboard reach it: events sent to the panel's view go
// through the frame, which tells the model where each user action begins and ends.
class CMainWindowInput {
public:
    explicit CMainWindowInput(QWidget* frame) {
        for (QWidget* child : frame->findChildren<QWidget*>()) {
            if (child->testAttribute(Qt::WA_OpaquePaintEvent) && child->hasMouseTracking() &&
                child->focusPolicy() == Qt::StrongFocus) {
                m_view = child;
            }
        }
    }
    bool HasView() const { return m_view != nullptr; }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        m_held = button;
        Send(QEvent::MouseButtonPress, at, button, button);
    }
    void Move(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, m_held); }
    void Release(QPoint at) {
        const Qt::MouseButton button = m_held;
        m_held = Qt::NoButton;
        Send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Press(at, button);
        Release(at);
    }
    // As Qt reports one: a press and a release, then a double click in place of the second press.
    void DoubleClick(QPoint at) {
        Click(at);
        m_held = Qt::LeftButton;
        Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Release(at);
    }
    // Press, moves in a straight line in `steps` steps, release.
    void Drag(QPoint from, QPoint to, int steps) {
        Press(from);
        for (int i = 1; i <= steps; ++i) {
            Move(from + (to - from) * i / steps);
        }
        Release(to);
    }
    // One notch of the wheel, up for a positive count.
    void Wheel(QPoint at, int notches) {
        QWheelEvent event(QPointF(at), QPointF(m_view->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view, &event);
    }
    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(m_view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(m_view, &release);
    }

private:
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(m_view->mapToGlobal(at)), button, buttons, modifiers);
        QApplication::sendEvent(m_view, &event);
    }

public:
    // Held with the mouse's buttons.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

private:
    QWidget* m_view = nullptr;
    Qt::MouseButton m_held = Qt::NoButton;
};

// The control of the main panel with that name, at any depth; null where there is none.
template <typename Control = CPimControl>
Control* FindMainControl(const std::string& name) {
    const std::function<CPimControl*(const CPimPanel&)> find = [&](const CPimPanel& panel) -> CPimControl* {
        for (const auto& control : panel.GetControls()) {
            if (control->GetName() == name) {
                return control.get();
            }
        }
        for (const auto& child : panel.GetChildPanels()) {
            if (CPimControl* found = find(*child)) {
                return found;
            }
        }
        return nullptr;
    };
    auto* views = dynamic_cast<CPimViewManager*>(PimGetFramework().GetViewManager());
    if (!views) {
        return nullptr;
    }
    for (const auto& root : views->GetRootPanels()) {
        if (root->GetName() == "main") {
            return dynamic_cast<Control*>(find(*root));
        }
    }
    return nullptr;
}

QPoint Centre(const CPimRect& rect) { return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }

// Where the pointer is at `degrees` around the centre (0 below it, 90 left of it, 180 above),
// as a knob measures its angle.
QPoint AroundKnob(const CPimRect& knob, int degrees, int radius) {
    const double angle = degrees * std::numbers::pi / 180.0;
    return Centre(knob) + QPoint(static_cast<int>(std::lround(-radius * std::sin(angle))),
                                 static_cast<int>(std::lround(radius * std::cos(angle))));
}

// Presses the knob near its centre at `from` degrees and drags around it to `to` a degree at a
// time; `seen` hears after each move.
void TurnKnob(CMainWindowInput& input, const CPimRect& knob, int from, int to, const std::function<void()>& seen) {
    input.Press(AroundKnob(knob, from, 4));
    const int step = to > from ? 1 : -1;
    for (int degrees = from; degrees != to + step; degrees += step) {
        input.Move(AroundKnob(knob, degrees, 60));
        seen();
    }
    input.Release(AroundKnob(knob, to, 60));
}

// The command of the popup menu's entry whose text holds the word ("&" left out); -1 none.
std::int32_t EntryNamed(const std::vector<Platform::MenuEntry>& entries, const std::string& word) {
    for (const Platform::MenuEntry& entry : entries) {
        std::string text = entry.text;
        std::erase(text, '&');
        if (text.find(word) != std::string::npos) {
            return entry.command;
        }
    }
    return -1;
}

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

// LEVEL and CHOKE as a musician works them in the window: a pad chosen, its level typed
// into the LEVEL field, its choke flag switched by a click on CHOKE; WRITE DRUM KIT puts them into the kit file byte for byte (the attenuation byte of the
// percent shown, 0 for the choke flag, every other pad's bytes as they were), and the kit
// read back from the device shows them again for the pad.
TEST_F(AppOverDomain, LevelAndChokeReachTheDeviceAndComeBack) {
    UseTheEditorsScript();
    ASSERT_FALSE(MountGeneratedDevice().empty());
    Platform::CFakeVolumes volumes;
    Platform::CVolumesScope volumesScope{volumes};
    Platform::CFakePopupEdit popupEdit;
    Platform::CPopupEditScope popupEditScope{popupEdit};
    CTestApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();
    CModel& model = CModel::GetInstance();
    ASSERT_TRUE(model.HasSong());
    CMainWindowInput input(app.GetMainWindow());
    ASSERT_TRUE(input.HasView());
    CPimControl* kick = FindMainControl("pad");  // the first pad: KICK, note 36
    CPimControl* level = FindMainControl("level");
    CPimControl* choke = FindMainControl("choke");
    ASSERT_TRUE(kick && level && choke);
    const CBufferAccessor& values = CBufferAccessor::GetInstance();
    const auto shown = [](const char* name) {
        const CPimValue* value = FindBuffer(name);
        return value ? value->GetInteger() : -1;
    };
    constexpr int kSlot = 1;
    const std::string file = model.GetSong().info.folder + "DRUMKIT.ZT0";
    const std::size_t kickRecord = 132 + (kSlot * 65 + (36 - 24)) * 8;

    ASSERT_TRUE(model.SelectDrumKit(1, kSlot, false, true, true));
    app.OnIdle();
    input.Click(Centre(kick->GetRect()));
    app.OnIdle();
    ASSERT_EQ(values.GetDrumKitNoteNumber()->GetInteger(), 36);
    const CDrumKit::CNote before = *model.GetWorkingDrumKit().FindNote(36);
    ASSERT_FALSE(before.choke) << "the generated kits choke only the hi-hats";
    EXPECT_EQ(shown("wq.drumKitEdit.level"), LevelToPercent(before.level));
    EXPECT_EQ(shown("wq.drumKitEdit.choke"), 0);
    EXPECT_EQ(values.GetDrumKitIsEdit()->GetInteger(), 0) << "choosing a pad edits nothing";

    popupEdit.typed = "40";
    input.Click(Centre(level->GetRect()));
    app.OnIdle();
    input.Click(Centre(choke->GetRect()));
    app.OnIdle();
    const CDrumKit::CNote& edited = *model.GetWorkingDrumKit().FindNote(36);
    EXPECT_EQ(KitLevelAttenuation(edited.level), 153) << "40 % is 102 of 255";
    EXPECT_TRUE(edited.choke);
    EXPECT_EQ(shown("wq.drumKitEdit.level"), 40);
    EXPECT_EQ(shown("wq.drumKitEdit.choke"), 1);
    EXPECT_EQ(values.GetDrumKitIsEdit()->GetInteger(), 1);

    std::string expected = Platform::ReadWholeFile(file);
    ASSERT_GT(expected.size(), kickRecord + 8);
    expected[kickRecord + 2] = static_cast<char>(153);
    expected[kickRecord + 4] = '\0';
    ChosenWriteDrumKitIndex = kSlot;
    CDomain::GetInstance().DoNamedAction("WriteDrumKitPanel");
    app.OnIdle();
    ASSERT_NE(CPimFunctorManager::GetInstance().Find("WriteDrumKit"), nullptr);
    CPimFunctorManager::GetInstance().Find("WriteDrumKit")->Execute("");
    app.OnIdle();
    ChosenWriteDrumKitIndex = -1;
    const std::string written = Platform::ReadWholeFile(file);
    ASSERT_EQ(written.size(), expected.size());
    // Every pad's level, pan and choke bytes; the tones are the selection's (some notes go silent).
    for (std::size_t record = 132; record + 8 <= expected.size(); record += 8) {
        if (written.compare(record + 2, 3, expected, record + 2, 3) != 0) {
            ADD_FAILURE() << "record " << (record - 132) / 8 << " differs";
        }
    }
    EXPECT_EQ(values.GetDrumKitIsEdit()->GetInteger(), 0);

    ASSERT_TRUE(model.ReadSongByFolder(model.GetSong().info.folder, true, false, false));
    ASSERT_TRUE(model.SelectDrumKit(1, kSlot, false, true, true));
    app.OnIdle();
    input.Click(Centre(kick->GetRect()));
    app.OnIdle();
    EXPECT_EQ(shown("wq.drumKitEdit.level"), 40);
    EXPECT_EQ(shown("wq.drumKitEdit.choke"), 1);
    EXPECT_EQ(values.GetDrumKitIsEdit()->GetInteger(), 0);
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

// Each kind of edit made through the main window's own controls, as the mouse and the keyboard
// make it, is one step of Undo: the Edit menu names the copy it changed, Undo gives back the
// copies as they were (field by field, as the bytes their files would hold, the TEMPO field and
// the edited flags) and the editors show them, and Redo gives the edit back. A knob turned
// through thirty values and more is one step, by a drag as by the wheel, as is a drag of a step
// or of its edge.
TEST_F(AppOverDomain, EachEditThroughTheWindowIsOneStepThatUndoAndRedoTakeBackAndGive) {
    using WorkingCopiesTest::CCopies;
    UseTheEditorsScript();
    ASSERT_FALSE(MountGeneratedDevice().empty());
    Platform::CFakeVolumes volumes;
    Platform::CVolumesScope volumesScope{volumes};
    Platform::CFakePopupMenu menu;
    Platform::CPopupMenuScope menuScope{menu};
    Platform::CFakePopupEdit popupEdit;
    Platform::CPopupEditScope popupEditScope{popupEdit};
    CTestApp app(editorDomain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();
    CModel& model = CModel::GetInstance();
    ASSERT_TRUE(model.HasSong());
    CMainWindowInput input(app.GetMainWindow());
    ASSERT_TRUE(input.HasView());
    QMenuBar* bar = app.GetFrameHost()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    QMenu* editMenu = bar->actions().at(1)->menu();
    ASSERT_NE(editMenu, nullptr);
    QAction* undo = editMenu->actions().at(0);
    QAction* redo = editMenu->actions().at(1);
    auto* grid = FindMainControl<CPatternMatrixEdit>("patternEditor");
    auto* steps = FindMainControl<CArrangeEdit>("arrangeEditor");
    CPimControl* panKnob = FindMainControl("panKnob");
    CPimControl* tempoKnob = FindMainControl("tempoKnob");
    CPimControl* length = FindMainControl("length");
    CPimControl* dragSymbol = FindMainControl("dragPattern");
    CPimControl* clearPattern = FindMainControl("clearPattern");
    CPimControl* clearArrange = FindMainControl("clearArrange");
    CPimControl* levelKnob = FindMainControl("levelKnob");
    CPimControl* levelField = FindMainControl("level");
    CPimControl* chokeSwitch = FindMainControl("choke");
    ASSERT_TRUE(grid && steps && panKnob && tempoKnob && length && dragSymbol && clearPattern && clearArrange && levelKnob &&
                levelField && chokeSwitch);

    // Grid cells and steps as the window shows them.
    const auto cellAt = [&](int column, std::uint8_t note) {
        const PatternGrid::CGrid& g = grid->Cache().grid;
        CPattern::CNote at;
        at.tick = static_cast<std::uint32_t>(column * g.ticksPerCell);
        at.note = note;
        return Centre(grid->Cache().RectToView(g.CellRect(at)));
    };
    const auto stepRect = [&](int index) {
        return steps->Cache().RectToView(steps->Cache().GetItem(index)->rect);
    };
    const auto tempoCell = [&](int index) {
        const CPimRect& rect = steps->Cache().GetItem(index)->rect;
        return Centre(steps->Cache().RectToView(steps->Cache().GetRowRect(rect, CArrangeEdit::CCache::kTempoRow)));
    };
    const auto currentNote = [&] {
        return model.GetWorkingDrumKit().FindNote(CBufferAccessor::GetInstance().GetDrumKitNoteNumber()->GetInteger());
    };
    const auto currentPan = [&] {
        const CDrumKit::CNote* note = currentNote();
        return note ? note->pan : -1;
    };
    const auto currentLevel = [&] {
        const CDrumKit::CNote* note = currentNote();
        return note ? KitLevelAttenuation(note->level) : -1;
    };
    std::set<int> passed;  // the values a knob passed through

    struct Case {
        const char* edit;
        int copy;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a double click in an empty cell", kEditedPattern, [&] { input.DoubleClick(cellAt(2, 41)); }},
        {"Enter on an empty cell", kEditedPattern,
         [&] {
             input.Click(cellAt(3, 45));
             input.Key(Qt::Key_Return);
         }},
        {"a run of notes painted with Ctrl and a drag", kEditedPattern,
         [&] {
             input.modifiers = Qt::ControlModifier;
             input.Drag(cellAt(0, 41), cellAt(7, 41), 14);
             input.modifiers = Qt::NoModifier;
         }},
        {"a run of notes erased with Ctrl and a drag", kEditedPattern,
         [&] {
             const CPattern::CNote note = model.GetWorkingPattern().notes.front();
             const QPoint from = Centre(grid->Cache().RectToView(grid->Cache().grid.CellRect(note)));
             input.modifiers = Qt::ControlModifier;
             input.Drag(from, from + QPoint(3 * grid->Cache().grid.cellWidth, 0), 6);
             input.modifiers = Qt::NoModifier;
         }},
        {"Delete on a note", kEditedPattern,
         [&] {
             const CPattern::CNote note = model.GetWorkingPattern().notes.front();
             input.Click(Centre(grid->Cache().RectToView(grid->Cache().grid.CellRect(note))));
             input.Key(Qt::Key_Delete);
         }},
        {"the grid's right-click Add", kEditedPattern,
         [&] {
             menu.answer = [](const std::vector<Platform::MenuEntry>& entries) { return EntryNamed(entries, "Add"); };
             input.Click(cellAt(4, 48), Qt::RightButton);
         }},
        {"LENGTH typed", kEditedPattern,
         [&] {
             popupEdit.typed = "8";
             input.Click(Centre(length->GetRect()));
         }},
        {"CLEAR of the pattern", kEditedPattern,
         [&] {
             boxes.answers = {Platform::EMessageAnswer::Ok};
             input.Click(Centre(clearPattern->GetRect()));
         }},
        {"the PAN knob turned", kEditedDrumKit,
         [&] { TurnKnob(input, panKnob->GetRect(), 40, 320, [&] { passed.insert(currentPan()); }); }},
        {"the LEVEL knob turned", kEditedDrumKit,
         [&] { TurnKnob(input, levelKnob->GetRect(), 320, 40, [&] { passed.insert(currentLevel()); }); }},
        {"LEVEL typed", kEditedDrumKit,
         [&] {
             popupEdit.typed = "37";
             input.Click(Centre(levelField->GetRect()));
         }},
        {"the CHOKE switch clicked", kEditedDrumKit, [&] { input.Click(Centre(chokeSwitch->GetRect())); }},
        {"the TEMPO knob turned", kEditedArrange,
         [&] {
             TurnKnob(input, tempoKnob->GetRect(), 320, 40,
                      [&] { passed.insert(CBufferAccessor::GetInstance().GetTempo()->GetInteger()); });
         }},
        {"the TEMPO knob's wheel turned thirty notches", kEditedArrange,
         [&] {
             for (int notch = 0; notch < 30; ++notch) {
                 input.Wheel(Centre(tempoKnob->GetRect()), 1);
                 passed.insert(CBufferAccessor::GetInstance().GetTempo()->GetInteger());
             }
         }},
        {"a step dragged to another place", kEditedArrange,
         [&] {
             // Let go just inside the start of the fourth step: the step goes before it.
             input.Drag(Centre(stepRect(1)), QPoint(stepRect(3).left + 4, Centre(stepRect(3)).y()), 30);
         }},
        {"a step's right edge dragged", kEditedArrange,
         [&] {
             const CPimRect rect = stepRect(0);
             const QPoint edge(rect.right - 2, Centre(rect).y());
             input.Drag(edge, edge + QPoint(3 * (rect.right - rect.left), 0), 30);
         }},
        {"a step's TEMPO typed", kEditedArrange,
         [&] {
             popupEdit.typed = "96";
             input.DoubleClick(tempoCell(2));
         }},
        {"the arrangement's right-click Delete", kEditedArrange,
         [&] {
             menu.answer = [](const std::vector<Platform::MenuEntry>& entries) {
                 return EntryNamed(entries, "Delete");
             };
             input.Click(Centre(stepRect(1)), Qt::RightButton);
         }},
        {"the drag symbol dropped on a step", kEditedArrange,
         [&] {
             const CPimRect target = stepRect(1);
             input.Drag(Centre(dragSymbol->GetRect()), QPoint(target.left + 2, Centre(target).y()), 30);
         }},
        {"CLEAR of the arrangement", kEditedArrange,
         [&] {
             boxes.answers = {Platform::EMessageAnswer::Ok};
             input.Click(Centre(clearArrange->GetRect()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // Each edit starts from the song's items, with nothing to undo.
        // The drag symbol carries an unedited pattern the arrangement has room for: a preset one.
        ASSERT_TRUE(model.SelectPattern(c.copy == kEditedPattern ? 1 : 0, 0, false, true));
        ASSERT_TRUE(model.SelectArrange(1, 0, false, true, true));
        ASSERT_TRUE(model.SelectDrumKit(1, 0, false, true, true));
        app.OnIdle();
        ASSERT_FALSE(model.CanUndo() || model.CanRedo());
        menu.answer = nullptr;
        popupEdit.typed.reset();
        passed.clear();
        boxes.shown.clear();

        const std::size_t stepsBefore = model.GetHistory().CountSteps();
        const CCopies before = WorkingCopiesTest::TakeCopies(model);
        c.run();
        app.OnIdle();
        EXPECT_TRUE(boxes.shown.size() <= 1 && boxes.answers.empty()) << "only CLEAR asks";
        const CCopies after = WorkingCopiesTest::TakeCopies(model);
        EXPECT_EQ(after.edited[static_cast<std::size_t>(c.copy)], 1);
        EXPECT_EQ(model.GetHistory().CountSteps(), stepsBefore + 1) << "one step";
        if (!passed.empty()) {
            EXPECT_GE(passed.size(), 30u) << "the knob passed through thirty values";
        }
        emit editMenu->aboutToShow();
        EXPECT_EQ(undo->text().toStdString(), GetEditItemText(0, kCommandUndo, c.copy));
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());

        undo->trigger();
        app.OnIdle();
        WorkingCopiesTest::ExpectCopies(model, before, "after Undo");
        EXPECT_EQ(WorkingCopiesTest::TakeCopies(model).edited, before.edited);
        EXPECT_EQ(grid->Cache().GetCount(), static_cast<std::int32_t>(model.GetWorkingPattern().notes.size() + 1))
            << "the grid shows the notes put back";
        EXPECT_EQ(steps->Cache().GetCount(), static_cast<std::int32_t>(model.GetWorkingArrange().steps.size()))
            << "the arrangement editor shows the steps put back";
        emit editMenu->aboutToShow();
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_EQ(redo->text().toStdString(), GetEditItemText(0, kCommandRedo, c.copy));

        redo->trigger();
        app.OnIdle();
        WorkingCopiesTest::ExpectCopies(model, after, "after Redo");
        EXPECT_EQ(WorkingCopiesTest::TakeCopies(model).edited, after.edited);
        EXPECT_FALSE(model.CanRedo());
    }
    app.ExitInstance();
}

}  // namespace
