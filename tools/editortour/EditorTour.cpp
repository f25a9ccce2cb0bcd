// A walk through the editor as a person would take it, with a picture of the
// screen after each step: the program's own start-up, the song list, a song
// read from the device, a song pattern in the pattern editor, a song kit, the
// write-pattern chooser.
// With --reference it takes only the pictures the reference screenshots test
// compares, each of one window: the read-song chooser, the main window after the
// song was read, the write-pattern chooser.
// With --manual it takes the pictures the manual shows: whole windows and the
// main window's three editors apart, named with the language's letter (E or J)
// where the window shows text of the language.
// Usage: zte-editor-tour OUTPUT_FOLDER [--reference|--manual] (run on an X server, with
// ZTE_DEVICE_FOLDER naming a devicegen device; tools/editor-screenshots.sh does both).
#include "Editor/domain/control/Domain.h"
#include "Editor/shell/App.h"
#include "Editor/shell/AppDomain.h"
#include "Editor/shell/MainMenu.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"
#include "platform/MessageBox.h"
#include "platform/QtWindow.h"
#include "platform/QtWindowHost.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Boxes go to standard error and every question is answered OK.
class CTourMessageBox final : public Platform::IMessageBox {
public:
    Platform::EMessageAnswer Show(const std::string& text, Platform::EMessageButtons buttons,
                                  Platform::EMessageIcon) override {
        std::cerr << "[box] " << text << std::endl;
        return buttons == Platform::EMessageButtons::YesNo || buttons == Platform::EMessageButtons::YesNoCancel
                   ? Platform::EMessageAnswer::Yes
                   : Platform::EMessageAnswer::Ok;
    }
};

std::string g_output;
int g_failures = 0;
// Longer than any healthy run waits for a window, however busy the machine.
constexpr qint64 kShowCeilingMs = 120000;

void Shoot(const std::string& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString path = QString::fromStdString(g_output + "/" + name + ".png");
    if (!screen || !screen->grabWindow(0).save(path)) {
        std::cerr << "no picture: " << name << std::endl;
        ++g_failures;
        return;
    }
    std::cerr << "picture: " << path.toStdString() << std::endl;
}

void SetValue(const std::string& name, std::int32_t number) {
    CPimBufferManager& buffers = PimGetFramework().GetBufferManager();
    CPimValue* value = nullptr;
    if (!buffers.FindValue(name, value)) {
        std::cerr << "no value " << name << std::endl;
        ++g_failures;
        return;
    }
    buffers.SetValue(*value, number);
    PimCommitChanges();
}

// A picture of what the screen shows of one root panel's window (its frame, menu
// and status bar with it).
void ShootWindow(const std::string& name, const std::string& panelName) {
    auto* views = CPimViewManager::GetInstance();
    auto* root = views ? dynamic_cast<CRootPanel*>(views->FindRootPanel(panelName)) : nullptr;
    QWidget* client = root ? Platform::CQtWindowHost::GetClientWidget(root->GetWindow()) : nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!client || !client->window()->isVisible() || !screen) {
        std::cerr << "no window " << panelName << std::endl;
        ++g_failures;
        return;
    }
    // On a busy machine the server may not show the window yet when the step comes: wait
    // for it to be exposed, then paint it whole at once, so the picture holds what the
    // program drew and not what had reached the screen by then.
    QWidget* window = client->window();
    QElapsedTimer waited;
    waited.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && waited.elapsed() < kShowCeilingMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    window->repaint();
    const QRect frame = window->frameGeometry();
    const QString path = QString::fromStdString(g_output + "/" + name + ".png");
    if (!screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path)) {
        std::cerr << "no picture: " << name << std::endl;
        ++g_failures;
        return;
    }
    std::cerr << "picture: " << path.toStdString() << std::endl;
}

// A picture of part of a root panel: the rectangle in the panel's own coordinates.
void ShootPanelPart(const std::string& name, const std::string& panelName, const QRect& part) {
    auto* views = CPimViewManager::GetInstance();
    auto* root = views ? dynamic_cast<CRootPanel*>(views->FindRootPanel(panelName)) : nullptr;
    QWidget* client = root ? Platform::CQtWindowHost::GetClientWidget(root->GetWindow()) : nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!client || !client->isVisible() || !screen) {
        std::cerr << "no window " << panelName << std::endl;
        ++g_failures;
        return;
    }
    const QPoint at = client->mapToGlobal(part.topLeft());
    const QString path = QString::fromStdString(g_output + "/" + name + ".png");
    if (!screen->grabWindow(0, at.x(), at.y(), part.width(), part.height()).save(path)) {
        std::cerr << "no picture: " << name << std::endl;
        ++g_failures;
        return;
    }
    std::cerr << "picture: " << path.toStdString() << std::endl;
}

// A left click in the middle of a control, delivered to its panel's window as the user's.
void Click(const std::string& path) {
    auto* views = CPimViewManager::GetInstance();
    CPimControl* control = nullptr;
    if (!views || !views->FindControl(path, control) || !control) {
        std::cerr << "no control " << path << std::endl;
        ++g_failures;
        return;
    }
    auto* root = dynamic_cast<CRootPanel*>(control->GetRootPanel());
    QWidget* view = root ? Platform::CQtWindowHost::GetClientWidget(root->GetWindow()) : nullptr;
    if (!view) {
        std::cerr << "no window for " << path << std::endl;
        ++g_failures;
        return;
    }
    const CPimRect rect = control->GetRect();
    const QPointF at((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
    const QPointF global = view->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// A picture of the modal window a step is about to open, which is then closed.
void ShootModal(const std::string& name) {
    QTimer::singleShot(700, [name] {
        Shoot(name);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        } else {
            std::cerr << "no modal window for " << name << std::endl;
            ++g_failures;
        }
    });
}

// A picture of the modal window (by its frame) a step is about to open, which is then closed.
void ShootModalWindow(const std::string& name) {
    QTimer::singleShot(700, [name] {
        QWidget* modal = QApplication::activeModalWidget();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!modal || !screen) {
            std::cerr << "no modal window for " << name << std::endl;
            ++g_failures;
            return;
        }
        const QRect frame = modal->frameGeometry();
        const QString path = QString::fromStdString(g_output + "/" + name + ".png");
        if (!screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path)) {
            std::cerr << "no picture: " << name << std::endl;
            ++g_failures;
        }
        modal->close();
    });
}

// Steps one after another, each given time to paint before the next.
void RunSteps(std::vector<std::function<void()>> steps, std::size_t index = 0) {
    if (index == steps.size()) {
        QCoreApplication::exit(0);
        return;
    }
    QTimer::singleShot(700, [steps = std::move(steps), index]() mutable {
        steps[index]();
        RunSteps(std::move(steps), index + 1);
    });
}

// The walk that tools/editor-screenshots.sh shows.
std::vector<std::function<void()>> Tour(CApp& app) {
    return {
        [] { Shoot("01-start"); },
        [] { CDomain::GetInstance().DoNamedAction("ReadSongPanel"); },
        [] { Shoot("02-song-list"); },
        [] { Click("readSongPanel.buttons.ok"); },
        [] { Shoot("03-song-read"); },
        [] {
            SetValue("wq.patternEdit.currentBank", 1);
            SetValue("wq.patternEdit.currentNumber", 0);
        },
        [] { Shoot("04-song-pattern"); },
        [] {
            SetValue("wq.drumKitEdit.currentBank", 1);
            SetValue("wq.drumKitEdit.currentNumber", 0);
        },
        [] { Shoot("05-song-kit"); },
        [] { CDomain::GetInstance().DoNamedAction("WritePatternPanel"); },
        [] { Shoot("06-write-pattern"); },
        [] { Click("writePatternPanel.buttons.cancel"); },
        [&app] { ShootModal("07-about"), app.OnCommand(kCommandAbout); },
        [&app] { ShootModal("08-audio-device"), app.OnCommand(kCommandSetUpAudioDevice); },
    };
}

// The windows the reference screenshots test compares, the same each run: the
// pointer is kept off every window so that nothing shows a hover or a tip.
std::vector<std::function<void()>> ReferenceWindows() {
    return {
        [] { QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight()); },
        [] { CDomain::GetInstance().DoNamedAction("ReadSongPanel"); },
        [] { ShootWindow("read-song", "readSongPanel"); },
        [] { Click("readSongPanel.buttons.ok"); },
        [] { ShootWindow("main", "main"); },
        [] { CDomain::GetInstance().DoNamedAction("WritePatternPanel"); },
        [] { ShootWindow("write-pattern", "writePatternPanel"); },
        [] { Click("writePatternPanel.buttons.cancel"); },
    };
}

// The manual's pictures. The main window's parts follow the script's layout: the
// pattern editor, the arrangement editor and the drum kit, each with its row of controls.
std::vector<std::function<void()>> ManualPictures(CApp& app, const std::string& language) {
    return {
        [] { QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight()); },
        [] { CDomain::GetInstance().DoNamedAction("ReadSongPanel"); },
        [] { ShootWindow("read-song", "readSongPanel"); },
        [] { Click("readSongPanel.buttons.ok"); },
        [language] { ShootWindow("main-" + language, "main"); },
        // A preset pattern: a groove as a musician plays it.
        [] {
            SetValue("wq.patternEdit.currentBank", 0);
            SetValue("wq.patternEdit.currentNumber", 1);
        },
        [] { ShootPanelPart("pattern-editor", "main", QRect(0, 56, 1000, 318)); },
        [] { ShootPanelPart("arrangement-editor", "main", QRect(0, 378, 1000, 180)); },
        [] {
            SetValue("wq.drumKitEdit.currentBank", 1);
            SetValue("wq.drumKitEdit.currentNumber", 0);
        },
        [] { ShootPanelPart("drum-kit", "main", QRect(0, 558, 1000, 122)); },
        [] { CDomain::GetInstance().DoNamedAction("ToneCopyPanel"); },
        [] { ShootWindow("tone-copy", "toneCopyPanel"); },
        [] { Click("toneCopyPanel.buttons.cancel"); },
        [] { CDomain::GetInstance().DoNamedAction("WritePatternPanel"); },
        [] { ShootWindow("write-pattern", "writePatternPanel"); },
        [] { Click("writePatternPanel.buttons.cancel"); },
        [&app, language] { ShootModalWindow("audio-device-" + language), app.OnCommand(kCommandSetUpAudioDevice); },
    };
}

}  // namespace

int main(int argc, char** argv) {
    const bool reference = argc == 3 && std::string(argv[2]) == "--reference";
    const bool manual = argc == 3 && std::string(argv[2]) == "--manual";
    if (argc < 2 || (argc > 2 && !reference && !manual)) {
        std::cerr << "usage: zte-editor-tour OUTPUT_FOLDER [--reference|--manual]" << std::endl;
        return 2;
    }
    g_output = argv[1];
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    CTourMessageBox boxes;
    Platform::InstallMessageBox(&boxes);
    int result = 0;
    {
        CAppDomain domain(CDomain::GetInstance());
        CApp app(domain);
        if (!app.InitInstance()) {
            app.ExitInstance();
            Platform::InstallMessageBox(nullptr);
            return 1;
        }
        const std::string language = PimGetLocalizedStrings().GetLanguage() == 1 ? "J" : "E";
        RunSteps(reference ? ReferenceWindows() : manual ? ManualPictures(app, language) : Tour(app));
        app.OnIdle();
        QTimer idle;
        QObject::connect(&idle, &QTimer::timeout, [&app] { app.OnIdle(); });
        idle.start(50);
        result = QApplication::exec();
        idle.stop();
        app.ExitInstance();
    }
    Platform::InstallMessageBox(nullptr);
    return result != 0 ? result : (g_failures > 0 ? 1 : 0);
}
