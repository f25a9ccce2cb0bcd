// The application from start to end over a fixture script: its window, its
// failures, the single instance, closing, and the modal sub frame.
#include "Editor/shell/tests/AppFixture.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/tests/TextExportVerb.h"
#include "Editor/shell/EditorFrames.h"
#include "Editor/shell/MainMenu.h"
#include "Editor/shell/controls/EditorKeys.h"
#include "Editor/shell/controls/ViewOptions.h"
#include "Editor/shell/SplashWindow.h"
#include "Editor/shell/controls/EditorKeys.h"
#include "Editor/shell/controls/SilkText.h"
#include "audio/BufferedWaveSamples.h"
#include "audio/LiveInput.h"
#include "audio/MidiPorts.h"
#include "foundation/gt/LanguageStringTable.h"
#include "foundation/gt/Version.h"
#include "foundation/ul/DialogTemplate.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"
#include "foundation/gt/FileSystem.h"
#include "platform/QtWindow.h"
#include "platform/Settings.h"
#include "platform/fakes/FakeShell.h"
#include "platform/fakes/TempFolder.h"
#include "platform/QtWindowHost.h"

#include "ZteVersion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <set>
#include <memory>
#include <filesystem>
#include <functional>
#include <set>
#include <map>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<QWidget*> VisibleWindows() {
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            windows.push_back(widget);
        }
    }
    return windows;
}

QWidget* FindWindow(const QString& title) {
    for (QWidget* widget : VisibleWindows()) {
        if (widget->windowTitle() == title) {
            return widget;
        }
    }
    return nullptr;
}

void SendClose(QWidget* window) {
    QCloseEvent close;
    QApplication::sendEvent(window, &close);
}

void SetValue(const std::string& name, std::int32_t number) {
    CPimBufferManager& buffers = PimGetFramework().GetBufferManager();
    CPimValue* value = nullptr;
    ASSERT_TRUE(buffers.FindValue(name, value)) << name;
    buffers.SetValue(*value, number);
    PimCommitChanges();
}

std::int32_t GetValue(const std::string& name) {
    CPimValue* value = nullptr;
    return PimGetFramework().GetBufferManager().FindValue(name, value) ? value->GetInteger() : -1;
}

// Opens the modal panel "ask" and waits until its window is the active one: by then the window
// system's reports of the start have come, the main window's activation too. Null when the
// panel has no window.
QWidget* OpenAskAndWaitForIt() {
    SetValue("wq.v.ask", 1);
    QWidget* ask = FindWindow("ask");
    if (ask && !Platform::PumpUntil([ask] { return ask->isActiveWindow(); })) {
        ADD_FAILURE() << "the modal panel's window never became the active one";
    }
    return ask;
}

// The sizes each window is given once it has been shown.
class CResizesAfterShow final : public QObject {
public:
    CResizesAfterShow() { qApp->installEventFilter(this); }
    ~CResizesAfterShow() override { qApp->removeEventFilter(this); }
    // As "width x height" texts, for readable failures.
    std::vector<std::string> Of(QWidget* window) const {
        const auto found = m_resizes.find(window);
        return found == m_resizes.end() ? std::vector<std::string>() : found->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            m_resizes.try_emplace(watched);
        } else if (event->type() == QEvent::Resize) {
            if (const auto shown = m_resizes.find(watched); shown != m_resizes.end()) {
                const QSize size = static_cast<QResizeEvent*>(event)->size();
                shown->second.push_back(std::to_string(size.width()) + " x " + std::to_string(size.height()));
            }
        }
        return false;
    }

private:
    std::map<QObject*, std::vector<std::string>> m_resizes;
};

using AppStart = CAppFixture;

// The popup at `index` of the started program's menu bar (File, Edit, View, Setup, Help).
QMenu* MenuAt(CTestApp& app, int index) {
    QMenuBar* bar = app.GetFrameHost()->GetMenuBar();
    return bar && bar->actions().size() == 6 ? bar->actions()[index]->menu() : nullptr;
}

// Escape in a menu leaves Qt's bar holding the keyboard, with nothing shown: the main panel takes the
// keys back, so that its framed control gets them, unless something opened since holds them (a field,
// which is a popup of its own, opened at once by a click).
TEST_F(AppStart, AMenuClosedWithEscapeGivesTheKeysBackUnlessAFieldOpenedSince) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    QWidget* main = app.GetMainWindow();
    QWidget* client = Platform::CQtWindowHost::GetClientWidget(app.GetFrameHost()->GetMainFrame());
    QMenuBar* bar = app.GetFrameHost()->GetMenuBar();
    QMenu* edit = MenuAt(app, 1);
    ASSERT_TRUE(main && client && bar && edit);
    main->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return main->isActiveWindow(); }));
    for (const bool fieldOpens : {false, true}) {
        SCOPED_TRACE(fieldOpens ? "a field opens" : "nothing opens");
        client->setFocus();
        bar->setActiveAction(edit->menuAction());
        ASSERT_TRUE(PumpUntil([&] { return QApplication::activePopupWidget() == edit; })) << "the menu does not open";
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &escape);
        ASSERT_EQ(QApplication::focusWidget(), bar) << "Qt's bar no longer takes the keys: this mends nothing";
        std::unique_ptr<QLineEdit> field;
        if (fieldOpens) {
            field = std::make_unique<QLineEdit>(main);
            field->setWindowFlags(Qt::Popup);
            field->show();
            field->setFocus(Qt::PopupFocusReason);
        }
        QCoreApplication::sendPostedEvents();
        QWidget* const expected = fieldOpens ? static_cast<QWidget*>(field.get()) : client;
        EXPECT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == expected; }));
        EXPECT_EQ(bar->activeAction(), nullptr) << "a title stays current";
        if (field) {
            field->hide();
        }
    }
    app.ExitInstance();
}

// The View menu's lane and follow items are check items that switch the editors' view
// options and keep them in the settings; without a pattern editor the zoom items are grey.
TEST_F(AppStart, TheViewMenuSwitchesTheLaneAndFollowingAndKeepsThem) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    QMenu* view = MenuAt(app, 2);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->actions().size(), 6);
    emit view->aboutToShow();
    for (int i : {0, 1, 2}) {
        EXPECT_FALSE(view->actions()[i]->isEnabled()) << i;
    }
    QAction* lane = view->actions()[4];
    QAction* follow = view->actions()[5];
    EXPECT_TRUE(lane->isCheckable() && !lane->isChecked()) << "the lane is hidden at first";
    EXPECT_TRUE(follow->isCheckable() && follow->isChecked());
    struct Case {
        std::int32_t command;
        QAction* item;
        const char* entry;
    };
    for (const Case& c : {Case{kCommandVelocityLane, lane, "VelocityLane"}, Case{kCommandFollowPlay, follow, "FollowPlayPosition"}}) {
        const bool was = c.item->isChecked();
        for (const bool now : {!was, was}) {
            app.OnCommand(c.command);
            EXPECT_EQ(c.item->isChecked(), now) << c.entry;
            std::string kept;
            EXPECT_TRUE(Platform::GetSettings().Read("View", c.entry, kept));
            EXPECT_EQ(kept, now ? "1" : "0") << c.entry;
        }
    }
    EXPECT_FALSE(ViewOptions::IsVelocityLaneShown());
    EXPECT_TRUE(ViewOptions::FollowsPlayPosition());
}

// The Edit menu names what Undo and Redo change as it opens, greys what has nothing to do, and
// its items run the domain's Undo and Redo.
TEST_F(AppStart, TheEditMenuNamesWhatUndoAndRedoChangeAndGreysWhatHasNothingToDo) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    QMenu* edit = MenuAt(app, 1);
    ASSERT_NE(edit, nullptr);
    // Undo, Redo, a line, the clipboard's six, a line, Select All, a line, the two of measures,
    // a line, MIDI input's record, step input and step back.
    ASSERT_EQ(edit->actions().size(), 18);
    QAction* undo = edit->actions()[0];
    QAction* redo = edit->actions()[1];
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo at the start";
    EXPECT_FALSE(redo->isEnabled());
    emit edit->aboutToShow();
    for (int i : {3, 4, 5, 6, 7, 8, 10, 12, 13}) {
        EXPECT_FALSE(edit->actions()[i]->isEnabled()) << edit->actions()[i]->text().toStdString()
                                                      << ": no editor has the focus";
    }
    EXPECT_EQ(edit->actions()[5]->text().toStdString(), "&Paste\tCtrl+V");

    struct SCase {
        int undoCopy;
        int redoCopy;
        const char* undoText;
        const char* redoText;
    };
    const SCase cases[] = {
        {0, -1, "&Undo Pattern Edit\tCtrl+Z", "&Redo\tCtrl+Shift+Z"},
        {2, 1, "&Undo Drum Kit Edit\tCtrl+Z", "&Redo Arrangement Edit\tCtrl+Shift+Z"},
        {-1, 0, "&Undo\tCtrl+Z", "&Redo Pattern Edit\tCtrl+Shift+Z"},
    };
    for (const SCase& c : cases) {
        domain.undoCopy = c.undoCopy;
        domain.redoCopy = c.redoCopy;
        emit edit->aboutToShow();
        EXPECT_EQ(undo->text().toStdString(), c.undoText);
        EXPECT_EQ(redo->text().toStdString(), c.redoText);
        EXPECT_EQ(undo->isEnabled(), c.undoCopy >= 0);
        EXPECT_EQ(redo->isEnabled(), c.redoCopy >= 0);
    }
    domain.undoCopy = 0;
    domain.redoCopy = 0;
    emit edit->aboutToShow();
    undo->trigger();
    redo->trigger();
    EXPECT_EQ(domain.undos, 1);
    EXPECT_EQ(domain.redos, 1);
}

TEST_F(AppStart, OpensTheMainPanelInADressedFrameOfThePanelsSize) {
    WriteScript();
    CResizesAfterShow resizes;
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance()) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(app.IsStarted());
    EXPECT_EQ(domain.starts, 1);

    QWidget* main = app.GetMainWindow();
    ASSERT_NE(main, nullptr);
    QWidget* client = Platform::CQtWindowHost::GetClientWidget(app.GetFrameHost()->GetMainFrame());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), QSize(320, 200));
    EXPECT_EQ(main->pos(), QPoint(40, 30));
    // Menu and status bar around the panel; nothing the user could resize or maximise.
    QMenuBar* menu = app.GetFrameHost()->GetMenuBar();
    ASSERT_NE(menu, nullptr);
    QStringList popups;
    for (QAction* action : menu->actions()) {
        popups << action->text();
    }
    EXPECT_EQ(popups, QStringList({"&File", "&Edit", "&View", "&Pattern", "&Setup", "&Help"}));
    ASSERT_NE(app.GetFrameHost()->GetStatusBar(), nullptr);
    EXPECT_TRUE(app.GetFrameHost()->GetStatusBar()->isVisibleTo(main));
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(main->minimumSize(), main->maximumSize());
    // The window appears at its final size with its bars: a window resized once shown
    // may be left at a size in between by the window system's late reports.
    QCoreApplication::processEvents();
    EXPECT_EQ(resizes.Of(main), std::vector<std::string>());
    EXPECT_EQ(main->size(), QSize(320, 200 + menu->sizeHint().height() +
                                           app.GetFrameHost()->GetStatusBar()->sizeHint().height()));
    const QSize before = main->size();
    main->resize(before + QSize(100, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(main->size(), before);
    EXPECT_EQ(client->size(), QSize(320, 200));

    app.OnIdle();
    EXPECT_EQ(main->windowTitle().toStdString(), domain.title);
    // The user's data stays the user's.
    struct stat info {};
    ASSERT_EQ(::stat(UserDataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    app.ExitInstance();
    EXPECT_EQ(domain.shutdowns, 1);
    EXPECT_FALSE(app.IsStarted());
    EXPECT_EQ(ReadFile(UserDataFolder() + "WindowPosition.txt"), "main\n40,30\nask\n80,60\n");
}

// A start that fails shows one box and ends with a failure code.
TEST_F(AppStart, FailuresShowTheirReasonAndEnd) {
    struct SCase {
        const char* name;
        std::string script;  // empty: no script file
        bool domainStarts;
        std::string prefix;
        std::string last;
        int domainStartCalls;
        bool lockable = true;  // false: no folder can hold the single-instance lock
    };
    std::string withoutMain = kFixtureScript;
    withoutMain.replace(withoutMain.find("<panel><type>mainPanel</type></panel>"),
                        std::string("<panel><type>mainPanel</type></panel>").size(), "");
    const SCase cases[] = {
        {"no script", "", true, "", "Unable to open script.", 0},
        {"no main panel", withoutMain, true, "", "Unable to open main panel.\n", 0},
        // Unguarded, a second editor could write to the same device: nothing starts.
        {"no single-instance lock", kFixtureScript, true, "Unable to take the single-instance lock.\n",
         "/.cache: not a folder", 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home / "script/Script.xml");
        if (!c.script.empty()) {
            WriteScript(c.script);
        }
        UseFreshLockHome(std::to_string(&c - cases));
        if (!c.lockable) {
            // A file where the lock's folder goes.
            std::ofstream(std::string(std::getenv("HOME")) + "/.cache") << "not a folder";
        }
        const int prepares = domain.prepares;
        boxes.shown.clear();
        domain.starts = 0;
        domain.startResult = c.domainStarts;
        CTestApp app(domain, options);
        // A start that wrongly succeeds ends at its loop's first turn instead of running on.
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        end.start(0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(app.Run(), 1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(boxes.shown.size(), 1u);
        const std::string& text = boxes.shown[0].text;
        EXPECT_EQ(text.substr(0, c.prefix.size()), c.prefix);
        ASSERT_GE(text.size(), c.last.size());
        EXPECT_EQ(text.substr(text.size() - c.last.size()), c.last);
        EXPECT_EQ(boxes.shown[0].buttons, Platform::EMessageButtons::Ok);
        EXPECT_EQ(boxes.shown[0].icon, Platform::EMessageIcon::Warning);
        EXPECT_EQ(domain.starts, c.domainStartCalls);
        EXPECT_EQ(domain.shutdowns, 0);
        EXPECT_FALSE(app.IsStarted());
        EXPECT_EQ(app.GetMainWindow(), nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(VisibleWindows().empty());
        if (c.script.empty()) {
            EXPECT_EQ(text, "Unable to open script.");
        }
        if (!c.lockable) {
            EXPECT_EQ(text, "Unable to take the single-instance lock.\n" + std::string(std::getenv("HOME")) +
                                "/.cache: not a folder");
            EXPECT_NE(said.find(text + "\n"), std::string::npos) << "the terminal is told too";
            EXPECT_EQ(domain.prepares, prepares);
        }
    }
}

// The domain's preparation hands work to worker threads, which use libraries and
// objects that the end of the process takes down: whichever way the application
// ends, that work has ended by the time the application is gone.
TEST_F(AppStart, WhicheverWayItEndsTheWorkTheStartHandedAsideHasEnded) {
    const auto replaced = [](std::string script, const std::string& what, const std::string& by) {
        return script.replace(script.find(what), what.size(), by);
    };
    const std::string mainPanel = "<panel><type>mainPanel</type></panel>";
    const std::string mainSize = "<size>320,200</size>";
    const struct {
        const char* way;
        std::string script;  // empty: no script file
        int code;            // -1: the user closes the window of a start that succeeded
        std::string said;    // how the box of a failed start ends
    } cases[] = {
        {"no script", "", 1, "Unable to open script."},
        {"the managers cannot be made",
         replaced(kFixtureScript, mainSize, mainSize + "<bitmapRef>nowhere</bitmapRef>"), 1, "Unable to create.\n"},
        {"no main panel", replaced(kFixtureScript, mainPanel, ""), 1, "Unable to open main panel.\n"},
        {"the user closes the window", kFixtureScript, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        std::filesystem::remove(home / "script/Script.xml");
        if (!c.script.empty()) {
            WriteScript(c.script);
        }
        UseFreshLockHome(std::string("way-") + std::to_string(&c - cases));
        boxes.shown.clear();
        domain.prepares = 0;
        {
            CTestApp app(domain, options);
            if (c.code >= 0) {
                EXPECT_EQ(app.Run(), c.code);
            } else {
                ASSERT_TRUE(app.InitInstance());
                SendClose(app.GetMainWindow());
                EXPECT_EQ(app.GetMainWindow(), nullptr);
                app.ExitInstance();
            }
        }
        if (!c.said.empty()) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_TRUE(boxes.shown[0].text.ends_with(c.said)) << boxes.shown[0].text;
        }
        EXPECT_EQ(domain.prepares, 1);
        EXPECT_FALSE(domain.preparing) << "the work handed aside outlived the application";
    }
}

// A domain that cannot start leaves an editor without sound: the user reads
// what the start wrote, and the editor runs and shuts down as usual.
TEST_F(AppStart, AFailedDomainStartShowsItsReasonAndTheEditorRuns) {
    WriteScript();
    const struct {
        std::string error;
        std::vector<std::string> shown;
    } cases[] = {
        {"The wave data file cannot be read.\n", {"The wave data file cannot be read.\n"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        UseFreshLockHome(std::to_string(&c - cases));
        boxes.shown.clear();
        domain.starts = 0;
        domain.shutdowns = 0;
        domain.startResult = false;
        domain.startError = c.error;
        CTestApp app(domain, options);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(domain.starts, 1);
        EXPECT_TRUE(app.IsStarted());
        std::vector<std::string> shown;
        for (const auto& box : boxes.shown) {
            shown.push_back(box.text);
            EXPECT_EQ(box.buttons, Platform::EMessageButtons::Ok);
            EXPECT_EQ(box.icon, Platform::EMessageIcon::Warning);
        }
        EXPECT_EQ(shown, c.shown);
        QWidget* main = app.GetMainWindow();
        ASSERT_NE(main, nullptr);
        app.OnIdle();
        EXPECT_EQ(main->windowTitle().toStdString(), domain.title);
        EXPECT_EQ(boxes.shown.size(), c.shown.size());
        app.ExitInstance();
        EXPECT_EQ(domain.shutdowns, 1);
        EXPECT_FALSE(app.IsStarted());
    }
}


// A second start while the editor runs (another process, as a user's second start is) brings
// the running editor's window back and to the front, and ends without a word.
TEST_F(AppStart, ASecondInstanceEndsSilentlyAndActivatesTheFirst) {
    WriteScript();
    CTestApp first(domain, options);
    ASSERT_TRUE(first.InitInstance());
    QWidget* main = first.GetMainWindow();
    ASSERT_NE(main, nullptr);
    // The user minimised the editor and works in another window.
    QWidget other;
    other.setWindowTitle("other");
    other.show();
    main->showMinimized();
    other.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return other.isActiveWindow() && main->isMinimized(); }));

    const SLaterStart later = StartALaterCopy();
    EXPECT_EQ(later.exitCode, 0);
    EXPECT_EQ(later.output, "");
    EXPECT_TRUE(boxes.shown.empty());
    // The request reached the first editor through its event loop.
    EXPECT_TRUE(PumpUntil([&] { return main->isActiveWindow() && !main->isMinimized(); }));
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(domain.starts, 1);
    first.ExitInstance();
}

// The windows that become active, in order, while it lives.
class CActivations final {
public:
    CActivations() {
        m_connection = QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
                                        [this](QWindow* window) { m_windows.push_back(window); });
    }
    ~CActivations() { QObject::disconnect(m_connection); }
    CActivations(const CActivations&) = delete;
    CActivations& operator=(const CActivations&) = delete;

    // True when these widgets' windows were the last to become active, in this order.
    bool EndWith(const std::vector<QWidget*>& widgets) const {
        if (widgets.size() > m_windows.size()) {
            return false;
        }
        return std::equal(widgets.begin(), widgets.end(), m_windows.end() - static_cast<std::ptrdiff_t>(widgets.size()),
                          [](QWidget* widget, QWindow* window) { return widget->windowHandle() == window; });
    }
    bool Saw(QWidget* widget) const {
        return std::find(m_windows.begin(), m_windows.end(), widget->windowHandle()) != m_windows.end();
    }

private:
    QMetaObject::Connection m_connection;
    std::vector<QWindow*> m_windows;
};

// Under a modal panel the main window takes no close and no keys: its close box neither asks
// nor ends anything, and when the window system makes it the active window (a click into it),
// the modal panel's window is the active one again.
TEST_F(AppStart, TheMainWindowUnderAModalPanelTakesNoCloseAndHandsTheKeysBack) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    QWidget* main = app.GetMainWindow();
    QWidget* ask = OpenAskAndWaitForIt();
    ASSERT_NE(ask, nullptr);
    QCoreApplication::processEvents();
    CActivations activations;

    SendClose(main);
    QCoreApplication::processEvents();
    EXPECT_EQ(domain.quitQuestions, 0);
    EXPECT_EQ(GetValue("wq.v.ask"), 1);
    ASSERT_EQ(app.GetMainWindow(), main) << "the close box closed the main window";
    EXPECT_TRUE(app.IsStarted());
    EXPECT_TRUE(main->isVisible());

    main->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return activations.EndWith({main, ask}); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ask->isActiveWindow());

    // Once the modal panel is answered, the main window closes as before.
    SetValue("wq.v.ask", 0);
    EXPECT_TRUE(PumpUntil([&] { return main->isActiveWindow(); }));
    SendClose(main);
    EXPECT_EQ(domain.quitQuestions, 1);
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    app.ExitInstance();
}

// Under a progress the main window takes no close either: the progress dialog's level names no
// frame to hand the close to, and the close box still neither asks nor ends anything. Once the
// progress has ended, the main window closes as before.
TEST_F(AppStart, TheMainWindowUnderAProgressTakesNoClose) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    QWidget* main = app.GetMainWindow();
    CPimProgressBar* progress = PimGetFramework().GetProgressBar();
    ASSERT_NE(progress, nullptr);
    progress->Begin(3, "Reading", false);
    ASSERT_NE(FindWindow("Progress"), nullptr);
    ASSERT_FALSE(main->isEnabled());

    SendClose(main);
    QCoreApplication::processEvents();
    EXPECT_EQ(domain.quitQuestions, 0);
    ASSERT_EQ(app.GetMainWindow(), main) << "the close box closed the main window";
    EXPECT_TRUE(app.IsStarted());
    EXPECT_TRUE(main->isVisible());

    progress->End();
    ASSERT_TRUE(PumpUntil([&] { return main->isEnabled() && !FindWindow("Progress"); }));
    SendClose(main);
    EXPECT_EQ(domain.quitQuestions, 1);
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    app.ExitInstance();
}

// A second start while a modal panel is open activates the modal panel's window, the one that
// takes keys, and never the main window under it.
TEST_F(AppStart, ASecondStartWhileAModalPanelIsOpenActivatesIt) {
    WriteScript();
    CTestApp first(domain, options);
    ASSERT_TRUE(first.InitInstance());
    QWidget* main = first.GetMainWindow();
    QWidget* ask = OpenAskAndWaitForIt();
    ASSERT_NE(ask, nullptr);
    QCoreApplication::processEvents();
    QWidget other;
    other.setWindowTitle("other");
    other.show();
    other.activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return other.isActiveWindow(); }));
    CActivations activations;

    EXPECT_EQ(StartALaterCopy().exitCode, 0);
    EXPECT_TRUE(PumpUntil([&] { return ask->isActiveWindow(); }));
    EXPECT_FALSE(activations.Saw(main));
    first.ExitInstance();
}

// A progress over a modal panel leaves no frame to bring forward: a second start restores the
// main window, activates nothing, and the keys stay in the window the user works in. Once the
// progress ends, the modal panel has them again.
TEST_F(AppStart, ASecondStartUnderAProgressRestoresTheMainWindowAndActivatesNothing) {
    WriteScript();
    CTestApp first(domain, options);
    ASSERT_TRUE(first.InitInstance());
    QWidget* main = first.GetMainWindow();
    QWidget* ask = OpenAskAndWaitForIt();
    ASSERT_NE(ask, nullptr);
    CPimProgressBar* progress = PimGetFramework().GetProgressBar();
    ASSERT_NE(progress, nullptr);
    progress->Begin(3, "Reading", false);
    QWidget* dialog = FindWindow("Progress");
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(ask->isEnabled());
    QWidget other;
    other.setWindowTitle("other");
    other.show();
    main->showMinimized();
    other.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return other.isActiveWindow() && main->isMinimized(); }));
    CActivations underTheProgress;

    EXPECT_EQ(StartALaterCopy().exitCode, 0);
    EXPECT_TRUE(PumpUntil([&] { return !main->isMinimized(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.isActiveWindow());
    for (QWidget* window : {main, ask, dialog}) {
        EXPECT_FALSE(underTheProgress.Saw(window)) << window->windowTitle().toStdString() << " was activated";
    }
    progress->End();
    EXPECT_TRUE(PumpUntil([&] { return ask->isActiveWindow(); }));
    first.ExitInstance();
}

// A progress shown over a modal panel disables the panel's window. The user clicks that window
// meanwhile and it becomes the active one; when the progress ends and the window is enabled
// again, it is still the active window, and the panel has the keys.
TEST_F(AppStart, AModalPanelClickedUnderAProgressHasTheKeysWhenItEnds) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    QWidget* ask = OpenAskAndWaitForIt();
    ASSERT_NE(ask, nullptr);
    auto* views = dynamic_cast<CPimViewManager*>(PimGetFramework().GetViewManager());
    ASSERT_NE(views, nullptr);
    CPimRootPanel* panel = views->FindRootPanel("ask");
    ASSERT_EQ(views->GetActiveRootPanel(), panel);

    CPimProgressBar* progress = PimGetFramework().GetProgressBar();
    ASSERT_NE(progress, nullptr);
    progress->Begin(3, "Reading", false);
    QWidget* dialog = FindWindow("Progress");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(ask->isEnabled());
    dialog->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return dialog->isActiveWindow(); }));
    EXPECT_EQ(views->GetActiveRootPanel(), nullptr);

    ask->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return ask->isActiveWindow(); }));
    progress->End();
    ASSERT_TRUE(PumpUntil([&] { return ask->isEnabled() && !FindWindow("Progress"); }));
    QCoreApplication::processEvents();

    EXPECT_TRUE(ask->isActiveWindow());
    EXPECT_EQ(views->GetActiveRootPanel(), panel) << "the panel active in the window system takes no keys";
    app.ExitInstance();
}

// Closing the main window ends the program: a change that comes after it (or while it
// closes, from a control reading its value once more) brings up no second main window, and
// the place saved is the one it was closed at.
TEST_F(AppStart, NoChangeBringsTheMainWindowBackOnceItIsClosed) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    SendClose(app.GetMainWindow());
    ASSERT_EQ(app.GetMainWindow(), nullptr);
    SetValue("wq.v.ask", 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    for (QWidget* window : VisibleWindows()) {
        EXPECT_NE(window->windowTitle().toStdString(), "ZT-315MX Rhythm Editor");
    }
    app.ExitInstance();
    EXPECT_EQ(ReadFile(UserDataFolder() + "WindowPosition.txt").substr(0, 11), "main\n40,30\n");
}

// Choosers are titled with what they are for, in the program's language; a panel the
// program has no title for keeps its name.
TEST_F(AppStart, ChooserWindowsCarryTitlesAMusicianReads) {
    const struct {
        const char* panel;
        const char* messages;
        const char* title;
    } cases[] = {
        {"readSongPanel", "C", "Read Song"},
        {"writePatternPanel", "en_US.UTF-8", "Write Pattern"},
        {"writeArrangePanel", "C", "Write Arrangement"},
        {"writeDrumKitPanel", "C", "Write Drum Kit"},
        {"toneCopyPanel", "C", "Copy Tone from Drum Kit"},
        {"readSongPanel", "ja_JP.UTF-8", "ソングの読み込み"},
        {"writePatternPanel", "ja_JP.UTF-8", "パターンの書き込み"},
        {"writeArrangePanel", "ja_JP.UTF-8", "アレンジメントの書き込み"},
        {"writeDrumKitPanel", "ja_JP.UTF-8", "ドラムキットの書き込み"},
        {"toneCopyPanel", "ja_JP.UTF-8", "ドラムキットからトーンをコピー"},
        {"ask", "ja_JP.UTF-8", "ask"},
    };
    environment.Unset("LC_ALL");
    // Each start takes the language of its locale.
    environment.DeclareLanguage();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + " " + c.messages);
        std::string script = kFixtureScript;
        const std::string askPanel = "<type>askPanel</type><name>ask</name>";
        script.replace(script.find(askPanel), askPanel.size(),
                       std::string("<type>askPanel</type><name>") + c.panel + "</name>");
        WriteScript(script);
        UseFreshLockHome(std::to_string(&c - cases));
        environment.Set("LC_MESSAGES", c.messages);
        CTestApp app(domain, options);
        ASSERT_TRUE(app.InitInstance()) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
        SetValue("wq.v.ask", 1);
        EXPECT_NE(FindWindow(QString::fromUtf8(c.title)), nullptr);
        SetValue("wq.v.ask", 0);
        app.ExitInstance();
    }
}

// The domain answers the quit question and names the window before the start has
// finished too: the window is titled as it opens, before the first idle turn.
TEST_F(AppStart, TheQuitQuestionAndTheTitleAreTheDomainsBeforeTheStartToo) {
    WriteScript();
    domain.confirmQuit = false;
    CTestApp app(domain, options);
    EXPECT_FALSE(app.SaveAllModified());
    EXPECT_EQ(domain.quitQuestions, 1);
    EXPECT_EQ(app.GetTitle(), domain.title);
    ASSERT_TRUE(app.InitInstance()) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
    ASSERT_NE(app.GetMainWindow(), nullptr);
    EXPECT_EQ(app.GetMainWindow()->windowTitle().toStdString(), domain.title);
    app.ExitInstance();
}

TEST_F(AppStart, ClosingAsksTheDomainAndEndsOnlyOnOk) {
    WriteScript();
    domain.confirmQuit = false;
    CTestApp app(domain, options);
    bool keptRunning = false;
    QTimer::singleShot(0, [&] {
        QWidget* main = app.GetMainWindow();
        ASSERT_NE(main, nullptr);
        SendClose(main);
        QCoreApplication::processEvents();
        keptRunning = app.GetMainWindow() == main && main->isVisible() && app.IsStarted();
        domain.confirmQuit = true;
        SendClose(main);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(keptRunning);
    EXPECT_EQ(domain.quitQuestions, 2);
    EXPECT_EQ(domain.shutdowns, 1);
    EXPECT_EQ(ReadFile(UserDataFolder() + "WindowPosition.txt"), "main\n40,30\nask\n80,60\n");
}

// Without any input the idle turn still comes: a queued message shows while the program waits.
TEST_F(AppStart, TheIdleTurnComesWhileTheProgramWaitsForInput) {
    WriteScript();
    CTestApp app(domain, options);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        PimGetFramework().GetBufferedTextOut()->Write("queued");
        shown = PumpUntil([&] {
            return std::any_of(boxes.shown.begin(), boxes.shown.end(), [](const auto& box) { return box.text == "queued"; });
        });
        SendClose(app.GetMainWindow());
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(shown);
}

// A sound that leaves the cache while a voice plays it is kept retired for that voice;
// once the voice has ended, the next idle turn frees it, with no other change of the cache.
TEST_F(AppStart, TheIdleTurnFreesARetiredSoundOnceItsVoiceHasEnded) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    const std::string name = cache.MakeUniqueName("idle-turn-sound");
    const std::shared_ptr<CSineTone> tone = CSineTone::Create(name, 440.0, 0.01, 0.5);
    ASSERT_NE(tone, nullptr);
    CBufferedWaveSamples::SamplePtr voice = cache.Find(name);  // what a voice playing it holds
    ASSERT_NE(voice, nullptr);
    const std::weak_ptr<CBufferedWaveSamples::CSample> sound = voice;
    ASSERT_TRUE(cache.Remove(name));

    app.OnIdle();
    EXPECT_FALSE(sound.expired()) << "the voice still plays it";
    voice.reset();
    ASSERT_FALSE(sound.expired()) << "the retired list holds it until an editing thread frees it";
    app.OnIdle();
    EXPECT_TRUE(sound.expired());
    app.ExitInstance();
}

// A verb registered once has its two items in the File menu, in both
// languages, and choosing one exports with that verb.
TEST_F(AppStart, ARegisteredExportVerbHasItsItemsInTheFileMenu) {
    const CTextExportVerbScope text;
    for (int language : {0, 1}) {
        const std::vector<SMenuPopup> menu = GetMainMenu(language);
        std::vector<std::pair<std::string, std::int32_t>> items;
        for (const SMenuItem& item : menu.at(0).items)
            items.emplace_back(item.text, item.command);
        const CExportVerbEntry entry = CTextExportVerb::Entry();
        const std::size_t at = 2 * text.Index();
        ASSERT_GT(items.size(), at + 2);
        EXPECT_EQ(items[at], std::make_pair(entry.patternItem[language], ExportCommand(text.Index(), false)));
        EXPECT_EQ(items[at + 1], std::make_pair(entry.arrangeItem[language], ExportCommand(text.Index(), true)));
        EXPECT_EQ(items[at + 2].second, kMenuSeparator) << "the export items come before Exit's line";
    }
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnCommand(ExportCommand(text.Index(), true));
    app.OnCommand(ExportCommand(text.Index(), false));
    app.OnCommand(kCommandExportPatternWav);
    app.OnCommand(ExportCommand(text.Index() + 1, false));  // no verb has it: nothing
    EXPECT_EQ(domain.exports, (std::vector<std::pair<std::size_t, bool>>{
                                  {text.Index(), true}, {text.Index(), false}, {FindExportVerb("wav"), false}}));
    app.ExitInstance();
}

TEST_F(AppStart, ExitCommandTakesTheCloseBoxsWay) {
    WriteScript();
    domain.confirmQuit = false;
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnCommand(kCommandExit);
    EXPECT_EQ(domain.quitQuestions, 1);
    EXPECT_NE(app.GetMainWindow(), nullptr);
    app.ExitInstance();
}

TEST_F(AppStart, AModalSubFrameHasNoMinimizeBoxAndItsCloseBoxWritesTheCloseValue) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    SetValue("wq.v.ask", 1);
    QWidget* ask = FindWindow("ask");
    ASSERT_NE(ask, nullptr);
    EXPECT_FALSE(ask->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(ask->windowFlags() & Qt::WindowMaximizeButtonHint);
    QWidget* askClient = Platform::CQtWindowHost::GetClientWidget(Platform::ToHandle(ask));
    ASSERT_NE(askClient, nullptr);
    EXPECT_EQ(askClient->size(), QSize(160, 90));
    // The main window keeps its minimize box.
    EXPECT_TRUE(app.GetMainWindow()->windowFlags() & Qt::WindowMinimizeButtonHint);
    SendClose(ask);
    EXPECT_EQ(GetValue("wq.v.ask"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(FindWindow("ask"), nullptr);
    EXPECT_NE(app.GetMainWindow(), nullptr);
    app.ExitInstance();
}

TEST_F(AppStart, AJapaneseMessagesLocaleGivesJapaneseMenusAndDialog) {
    WriteScript();
    environment.Unset("LC_ALL");
    environment.Set("LC_MESSAGES", "ja_JP.UTF-8");
    environment.DeclareLanguage();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.GetLanguage(), 1);
    EXPECT_EQ(PimGetLocalizedStrings().GetLanguage(), 1);
    QStringList popups;
    for (QAction* action : app.GetFrameHost()->GetMenuBar()->actions()) {
        popups << action->text();
    }
    EXPECT_EQ(popups, QStringList({QString::fromUtf8("ファイル(&F)"), QString::fromUtf8("編集(&E)"),
                                   QString::fromUtf8("表示(&V)"), QString::fromUtf8("パターン(&P)"),
                                   QString::fromUtf8("設定(&S)"),
                                   QString::fromUtf8("ヘルプ(&H)")}));
    UL::CDialogTemplate audioDialog;
    ASSERT_TRUE(audioDialog.Load(3099));
    EXPECT_EQ(audioDialog.GetCaption(), "オーディオデバイスの設定");
    // Qt's own texts too: the buttons of every message box.
    {
        QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8("キャンセル"));
    }
    app.ExitInstance();
    QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// The main panel of the editor's own script, the application started on it; null when it did not start.
CPimPanel* MainPanelOfTheEditorsScript(CTestApp& app) {
    auto* views = app.InitInstance() ? dynamic_cast<CPimViewManager*>(PimGetFramework().GetViewManager()) : nullptr;
    return views ? views->FindRootPanel("main") : nullptr;
}

// Calls `each` for every control of the panel and its child panels that a user sees, but the captions
// (a caption says what it is itself; a listener is never seen); how many there were.
int ForEachSeenControl(const CPimPanel& panel,
                       const std::function<void(const CPimPanel&, const std::unique_ptr<CPimControl>&)>& each) {
    int seen = 0;
    for (const auto& child : panel.GetChildPanels()) {
        seen += ForEachSeenControl(*child, each);
    }
    for (const auto& control : panel.GetControls()) {
        const CPimRect& rect = control->GetRect();
        if (control->GetTypeName() != "silkText" && rect.Width() > 0 && rect.Height() > 0) {
            ++seen;
            each(panel, control);
        }
    }
    return seen;
}

// The editor's own script: every control of the main window that the user works
// tells what it does, in English and in Japanese; a drum pad names its own drum.
TEST_F(AppStart, EveryControlOfTheMainWindowHasATipInBothLanguages) {
    options.scriptFolder = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/";
    CTestApp app(domain, options);
    CPimPanel* main = MainPanelOfTheEditorsScript(app);
    ASSERT_NE(main, nullptr);
    const int walked = ForEachSeenControl(*main, [&](const CPimPanel& panel,
                                                     const std::unique_ptr<CPimControl>& control) {
        const std::string& english = control->GetTip(GT::CLanguageStringTable::kEnglish);
        const std::string& japanese = control->GetTip(GT::CLanguageStringTable::kJapanese);
        EXPECT_FALSE(english.empty()) << control->GetFullName();
        EXPECT_NE(japanese, english) << control->GetFullName() << " has no Japanese tip";
        EXPECT_EQ(english.find('$'), std::string::npos) << control->GetFullName();
        if (control->GetTypeName() == "noteDrumPad") {
            const CPimControl* caption = nullptr;
            for (const auto& sibling : panel.GetControls()) {
                if (sibling->GetTypeName() == "silkText") {
                    caption = sibling.get();
                }
            }
            ASSERT_NE(caption, nullptr);
            EXPECT_NE(english.find(dynamic_cast<const CSilkText&>(*caption).GetText()), std::string::npos)
                << english;
        }
    });
    EXPECT_GE(walked, 50) << "the main window's controls were not all walked";
    app.ExitInstance();
}

// The focus order is the whole of the main window: every control a user sees and works (all but the
// captions) is a stop of it, a pad, or one that stands beside a stop of the same value ("reachedBy":
// a knob beside its field, a scroll bar beside its editor); every path it names is a control of the
// window, and what a control stands beside is a stop.
TEST_F(AppStart, EveryControlOfTheMainWindowIsInTheFocusOrder) {
    options.scriptFolder = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/";
    CTestApp app(domain, options);
    CPimPanel* main = MainPanelOfTheEditorsScript(app);
    ASSERT_NE(main, nullptr);
    CPimControl* found = nullptr;
    ASSERT_TRUE(main->FindControl("main.keys", found));
    const auto* keys = dynamic_cast<const CEditorKeys*>(found);
    ASSERT_NE(keys, nullptr);
    std::set<std::string> reached(keys->GetPadOrder().begin(), keys->GetPadOrder().end());
    for (const std::string& path : keys->GetFocusOrder()) {
        CPimControl* control = nullptr;
        EXPECT_TRUE(path == "pads" || main->FindControl("main." + path, control)) << path << " names no control";
        EXPECT_TRUE(reached.insert(path).second) << path << " twice";
    }
    for (const auto& [beside, stop] : keys->GetReachedBy()) {
        EXPECT_EQ(std::count(keys->GetFocusOrder().begin(), keys->GetFocusOrder().end(), stop), 1) << stop;
        EXPECT_TRUE(reached.insert(beside).second) << beside << " twice";
    }
    const int walked = ForEachSeenControl(*main, [&](const CPimPanel&, const std::unique_ptr<CPimControl>& control) {
        const std::string path = control->GetFullName().substr(std::string("main.").size());
        EXPECT_EQ(reached.count(path), 1u) << path << " (" << control->GetTypeName() << ") cannot be reached by Tab";
    });
    EXPECT_GE(walked, 50) << "the main window's controls were not all walked";
    app.ExitInstance();
}

// STEP and REC beside play and stop: a click on STEP (its value set to 1, as its latch does) is
// Edit › Step Input, once the values' refresh is over; the menu's command turns it off and the
// switch goes out with it. Without the MIDI library the click changes nothing and the switch
// goes out at once.
TEST_F(AppStart, TheStepSwitchIsTheStepInputCommandAndShowsItsState) {
    options.scriptFolder = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/";
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    CPimValue* step = FindBuffer("wq.common.step");
    CPimValue* record = FindBuffer("wq.common.record");
    ASSERT_NE(step, nullptr);
    ASSERT_NE(record, nullptr);
    CLiveInput input;
    const bool available = MakeRtMidiPorts(input)->WhyUnavailable().empty();
    SetBufferValue(step, 1, nullptr, false, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(step->GetInteger(), available ? 1 : 0);
    EXPECT_EQ(record->GetInteger(), 0);
    if (available) {
        app.OnCommand(kCommandStepInput);
        EXPECT_EQ(step->GetInteger(), 0) << "the click had turned step input on; the command turned it off";
        app.OnCommand(kCommandStepInput);
        EXPECT_EQ(step->GetInteger(), 1) << "the command lights the switch";
        SetBufferValue(step, 0, nullptr, false, true);
        QCoreApplication::processEvents();
        app.OnCommand(kCommandStepInput);
        EXPECT_EQ(step->GetInteger(), 1) << "the click had turned step input off";
    }
    app.ExitInstance();
}

// A message box runs its own loop, which idles too: that turn must not show the next message inside the first.
class CReenteringBox final : public Platform::IMessageBox {
public:
    Platform::EMessageAnswer Show(const std::string& text, Platform::EMessageButtons, Platform::EMessageIcon) override {
        shown.push_back(text);
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (whileShown) {
            whileShown();
        }
        --depth;
        return Platform::EMessageAnswer::Ok;
    }
    std::vector<std::string> shown;
    std::function<void()> whileShown;
    int depth = 0;
    int maxDepth = 0;
};

TEST_F(AppStart, AnIdleTurnInsideAMessageBoxDoesNothing) {
    WriteScript();
    CReenteringBox box;
    Platform::CMessageBoxScope scope{box};
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    box.whileShown = [&] {
        PimGetFramework().GetBufferedTextOut()->Write("second");
        app.OnIdle();
    };
    PimGetFramework().GetBufferedTextOut()->Write("first");
    app.OnIdle();
    EXPECT_EQ(box.shown, std::vector<std::string>{"first"});
    EXPECT_EQ(box.maxDepth, 1);
    box.whileShown = nullptr;
    app.OnIdle();  // the next turn shows what waited
    EXPECT_EQ(box.shown, (std::vector<std::string>{"first", "second"}));
    app.ExitInstance();
}

// While a modal dialog waits for its answer the idle turn waits too: the queued message comes after it.
TEST_F(AppStart, TheIdleTurnWaitsWhileAModalDialogIsOpen) {
    WriteScript();
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();
    boxes.shown.clear();
    auto dialog = std::make_unique<QDialog>(app.GetMainWindow());
    dialog->setModal(true);
    dialog->show();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog.get());
    PimGetFramework().GetBufferedTextOut()->Write("queued");
    app.OnIdle();
    EXPECT_TRUE(boxes.shown.empty());
    dialog.reset();
    app.OnIdle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "queued");
    app.ExitInstance();
}

// The status bar's state is kept at close and taken back only by the same version of the program.
TEST_F(AppStart, TheStatusBarsStateComesBackOnlyForTheSameVersion) {
    WriteScript();
    const std::string profile = home / "config/Quorix/ZT-315MX Rhythm Editor.ini";
    const struct {
        const char* storedVersion;
        bool shown;
    } cases[] = {{"1.0.0.0", false}, {"0.9.0.0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedVersion);
        UseFreshLockHome(c.storedVersion);
        home.Write("config/Quorix/ZT-315MX Rhythm Editor.ini",
                   std::string("[Version]\nFileVersion=") + c.storedVersion + "\n[ControlBar]\nStatusBar=0\n");
        ASSERT_EQ(GT::GetExeVersionString("FileVersion"), "1.0.0.0");
        CTestApp app(domain, options);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.GetFrameHost()->GetStatusBar()->isVisibleTo(app.GetMainWindow()), c.shown);
        SendClose(app.GetMainWindow());
        app.ExitInstance();
        // Closing stored this version and the state it closed with.
        const std::string written = ReadFile(profile);
        EXPECT_NE(written.find("FileVersion=1.0.0.0"), std::string::npos) << written;
        EXPECT_NE(written.find(c.shown ? "StatusBar=1" : "StatusBar=0"), std::string::npos) << written;
    }
}

// The close box stores them before the quit question: an answer that keeps the program running keeps them too.
TEST_F(AppStart, TheVersionAndTheStatusBarAreStoredBeforeTheQuitQuestion) {
    WriteScript();
    const std::string profile = home / "config/Quorix/ZT-315MX Rhythm Editor.ini";
    home.Write("config/Quorix/ZT-315MX Rhythm Editor.ini", "[Version]\nFileVersion=0.9.0.0\n");
    domain.confirmQuit = false;
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    SendClose(app.GetMainWindow());
    EXPECT_EQ(domain.quitQuestions, 1);
    ASSERT_NE(app.GetMainWindow(), nullptr) << "the answer kept the program running";
    const std::string written = ReadFile(profile);
    EXPECT_NE(written.find("FileVersion=1.0.0.0"), std::string::npos) << written;
    EXPECT_NE(written.find("StatusBar=1"), std::string::npos) << written;
    app.ExitInstance();
}

// The manual of the message language opens where there is one and a program to show it;
// otherwise the message says where it is, or belongs, instead of nothing happening.
TEST_F(AppStart, TheManualOpensOrTheMessageSaysWhereItIs) {
    WriteScript();
    LoadAppMessages(PimGetLocalizedStrings());
    Platform::CFakeShell shell;
    Platform::CShellScope shellScope{shell};
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnIdle();
    // Beside the program, in the language of the messages; a fake file stands for each.
    const std::string folder = GT::GetModuleDirectory() + "/Manual";
    const std::string english = folder + "/ZT-315MXRhythmEditorManualE.pdf";
    const std::string japanese = folder + "/ZT-315MXRhythmEditorManualJ.pdf";
    // Each command's message, or "" where none waits.
    const auto manual = [&] {
        const std::size_t before = boxes.shown.size();
        app.OnCommand(kCommandManual);
        app.OnIdle();
        return boxes.shown.size() > before ? boxes.shown.back().text : std::string();
    };
    std::filesystem::remove_all(folder);
    EXPECT_EQ(manual(), "The manual is missing. It belongs here:\n" + english);
    EXPECT_TRUE(shell.opened.empty());
    std::filesystem::create_directories(folder);
    std::ofstream(english) << "%PDF-1.4\n";
    EXPECT_EQ(manual(), "");
    environment.SetLanguage(GT::CLanguageStringTable::kJapanese);
    EXPECT_EQ(manual(), "マニュアルがありません。次の場所にあるはずです:\n" + japanese);
    std::ofstream(japanese) << "%PDF-1.4\n";
    EXPECT_EQ(manual(), "");
    environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
    shell.canOpen = false;
    EXPECT_EQ(manual(), "No program to show PDF files was found. The manual is here:\n" + english);
    shell.canOpen = true;
    shell.result = false;
    EXPECT_EQ(manual(), "No program to show PDF files was found. The manual is here:\n" + english);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(shell.opened, (std::vector<std::string>{english, japanese, english}));
    app.ExitInstance();
}

TEST_F(AppStart, TheAudioCommandWithoutSoundSaysTheDeviceCannotBeUsed) {
    WriteScript();
    LoadAppMessages(PimGetLocalizedStrings());
    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    app.OnCommand(kCommandSetUpAudioDevice);
    EXPECT_GE(domain.previewStops, 1);
    app.OnIdle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The audio device cannot be used.");
    app.ExitInstance();
}

}  // namespace

namespace {

const std::string kDrawnResources = std::string(ZTE_BINARY_DIR) + "/app/Resources";

TEST_F(AppStart, WithTheDrawnResourcesTheWindowsCarryTheIconAndTheSplashComesAndGoes) {
    WriteScript();
    SetResourceFolder(kDrawnResources);
    CSplashWindow& splash = CSplashWindow::GetInstance();
    splash.Show(CApp::kSplashBitmapId, CApp::kFrameResourceId, 0);
    ASSERT_NE(splash.GetWindow(), nullptr);
    const QSize picture = QPixmap(QString::fromStdString(FindResourceImage(CApp::kSplashBitmapId))).size();
    EXPECT_EQ(splash.GetWindow()->size(), picture);
    EXPECT_FALSE(splash.GetWindow()->windowIcon().isNull());
    splash.Hide();
    EXPECT_EQ(splash.GetWindow(), nullptr);

    CTestApp app(domain, options);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(splash.GetWindow(), nullptr);  // gone once start-up is over
    EXPECT_FALSE(app.GetMainWindow()->windowIcon().isNull());
    EXPECT_GE(app.GetMainWindow()->windowIcon().availableSizes().size(), 3);  // every drawn size
    app.ExitInstance();
}

// The build stores the splash's pixels as shown, beside its picture file: they are
// that picture's pixels, read without decoding.
TEST(SplashPicture, TheStoredPixelsAreThoseOfThePictureFile) {
    SetResourceFolder(kDrawnResources);
    ASSERT_EQ(FindResources("pixels", CApp::kSplashBitmapId).size(), 1u);
    const QImage stored = ReadSplashPicture(CApp::kSplashBitmapId);
    const QImage decoded(QString::fromStdString(FindResourceImage(CApp::kSplashBitmapId)));
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(stored.format(), QImage::Format_RGB32);  // what the window is painted in
    EXPECT_EQ(stored, decoded.convertToFormat(QImage::Format_RGB32));
    SetResourceFolder("");
}

// Stored pixels that do not match their listing are not shown: the picture file is.
TEST(SplashPicture, StoredPixelsThatDoNotFitTheirListingGiveWayToThePictureFile) {
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "splash");
    QImage file(3, 2, QImage::Format_RGB32);
    file.fill(QColor(0, 0, 255));
    ASSERT_TRUE(file.save(QString::fromStdString(folder / "splash.png")));
    // Six red pixels, in the layout of the image the window shows.
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const std::string redBytes(reinterpret_cast<const char*>(red.constBits()), static_cast<std::size_t>(red.sizeInBytes()));
    struct SCase {
        const char* listing;
        std::string bytes;
        QColor shown;  // invalid: no picture
        bool withFile;
    };
    const QColor pictureFile(0, 0, 255);
    const QColor storedPixels(255, 0, 0);
    const SCase cases[] = {
        {"\t3\t2", redBytes, storedPixels, true},
        {"\t3\t2", redBytes + "1234", pictureFile, true},   // longer than listed
        {"\t3\t2", redBytes.substr(4), pictureFile, true},  // shorter
        {"\t3", redBytes, pictureFile, true},
        {"\t3\t2\t1", redBytes, pictureFile, true},
        {"\t0\t2", "", pictureFile, true},
        {"\t-3\t-2", redBytes, pictureFile, true},
        {"\t3x\t2", redBytes, pictureFile, true},
        {"\t65536\t65536", redBytes, pictureFile, true},  // far beyond any screen, never allocated
        {"\t3\t2", redBytes + "1234", QColor(), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.listing);
        folder.Write("splash.rgb32", c.bytes);
        folder.Write("resources.txt", std::string("pixels\t3074\tsplash.rgb32") + c.listing + "\n" +
                                          (c.withFile ? "bitmap\t3074\tsplash.png\n" : ""));
        SetResourceFolder(folder.Path());
        const QImage shown = ReadSplashPicture(3074);
        if (!c.shown.isValid()) {
            EXPECT_TRUE(shown.isNull());
            continue;
        }
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixelColor(0, 0), c.shown);
        EXPECT_EQ(shown.width() * shown.height(), 6);
    }
    SetResourceFolder("");
}

// A start that fails says why in a box the user can see: the splash, which stays on top,
// is gone before the box opens, whether the start ends or runs on without sound.
TEST_F(AppStart, TheBoxOfAFailedStartIsNotHiddenBehindTheSplash) {
    SetResourceFolder(kDrawnResources);
    struct Case {
        const char* what;
        bool script;
        bool runs;
        std::string shown;
    };
    for (const Case& c : {Case{"no script", false, false, "Unable to open script."},
                          Case{"domain without sound", true, true, domain.startError}}) {
        SCOPED_TRACE(c.what);
        UseFreshLockHome(c.what);
        if (c.script) {
            WriteScript();
        }
        domain.startResult = false;
        CReenteringBox box;
        Platform::CMessageBoxScope scope{box};
        int boxesOverSplash = 0;
        box.whileShown = [&] { boxesOverSplash += CSplashWindow::GetInstance().GetWindow() != nullptr; };
        CTestApp app(domain, options);
        EXPECT_EQ(app.InitInstance(), c.runs);
        app.ExitInstance();
        EXPECT_EQ(box.shown, std::vector<std::string>{c.shown});
        EXPECT_EQ(boxesOverSplash, 0);
    }
}

}  // namespace
