#include "Editor/shell/EditorApp.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimFunctor.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <clocale>

namespace {

// The idle turn's period: often enough for titles, tips and queued messages to
// look immediate, rare enough to cost nothing.
constexpr int kIdlePeriodMs = 50;

}  // namespace

CEditorApp::CEditorApp(std::string title) : m_appName(std::move(title)) {
    m_idleTimer.setInterval(kIdlePeriodMs);
    QObject::connect(&m_idleTimer, &QTimer::timeout, [this] { OnIdle(); });
}

CEditorApp::~CEditorApp() = default;

int CEditorApp::Run() {
    if (InitInstance()) {
        m_idleTimer.start();
        const int code = QCoreApplication::exec();
        m_idleTimer.stop();
        if (m_exitCode == 0) {
            m_exitCode = code;
        }
    }
    const int exitCode = ExitInstance();
    return exitCode != 0 ? exitCode : m_exitCode;
}

bool CEditorApp::InitInstance() {
    // Character classes follow the user's locale; numbers never do (LC_NUMERIC stays "C").
    std::setlocale(LC_CTYPE, "");
    return true;
}

int CEditorApp::ExitInstance() { return 0; }

std::string CEditorApp::GetTitle() { return m_appName; }

void CEditorApp::UpdateMainWindowTitle() {
    QWidget* window = GetMainWindow();
    if (!window) {
        return;
    }
    const QString title = QString::fromStdString(GetTitle());
    if (window->windowTitle() != title) {
        window->setWindowTitle(title);
    }
}

void CEditorApp::OnIdle() {
    // A modal dialog or message box runs a loop of its own, in which the timer
    // still fires: the turn waits until the box is answered, so a queued message
    // or a delayed call does not come while a box waits for its answer.
    if (m_inIdle || QApplication::activeModalWidget()) {
        return;
    }
    m_inIdle = true;
    UpdateMainWindowTitle();
    CPimFramework& framework = PimGetFramework();
    if (CPimTipBar* tipBar = framework.GetTipBar()) {
        tipBar->Update();
    }
    PimFlushMessages();
    CPimFunctorManager::GetInstance().RunDueCalls();
    OnIdleWork();
    m_inIdle = false;
}

void CEditorApp::Quit(int exitCode) {
    if (m_exitCode == 0) {
        m_exitCode = exitCode;
    }
    // Posted, so it also ends a loop that has not started yet.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                              Qt::QueuedConnection);
}

void CEditorApp::ShowMessageBox(const std::string& text) {
    Platform::GetMessageBox().Show(text, Platform::EMessageButtons::Ok, Platform::EMessageIcon::Warning);
}
