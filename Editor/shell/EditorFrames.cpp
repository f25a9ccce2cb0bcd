#include "Editor/shell/EditorFrames.h"

#include "Editor/shell/KeyTable.h"
#include "Editor/shell/PanelTitles.h"
#include "foundation/gt/Version.h"
#include "framework/views/WindowEnabler.h"
#include "platform/QtWindow.h"
#include "platform/QtWindowHost.h"
#include "platform/Settings.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace {

const char kControlBarSection[] = "ControlBar";
const char kStatusBarEntry[] = "StatusBar";

}  // namespace

// The main panel's reports, with its close request going past the application first, its input
// told as user actions (a left press to its release, notches of the wheel in a row at one place,
// each other report), and the keys of the key table's commands (KeyTable.h) taken for them: the
// one way a key reaches a command.
class CEditorFrameHost::CMainClient final : public Platform::IFrameClient {
public:
    CMainClient(CEditorFrameHost& host, Platform::IFrameClient& client) : m_host(host), m_client(client) {}
    ~CMainClient() {
        EndHeldKey();
        EndTurn();
        EndGesture();
    }

    void OnFramePaint(QPainter* painter, const std::vector<Platform::Rect>& rects) override {
        m_client.OnFramePaint(painter, rects);
    }
    void OnFrameMouse(std::int32_t kind, Platform::Point point, unsigned flags) override {
        EndHeldKey();
        EndTurn();
        if (kind == kLeftPress) {
            // A press whose release went elsewhere (a box or a popup took it) ends with the next.
            EndGesture();
            BeginGesture();
        }
        {
            CAction action(*this);
            m_client.OnFrameMouse(kind, point, flags);
        }
        if (kind == kLeftRelease) {
            EndGesture();
        }
    }
    void OnFrameWheel(std::int32_t kind, Platform::Point point, unsigned flags, double delta) override {
        EndHeldKey();
        EndGestureUnlessHeld();
        // Notches in a row at one place are one turn of the wheel, one user action.
        if (!m_turn || point != m_turnPoint) {
            EndTurn();
            m_turn = true;
            m_turnPoint = point;
            Tell(true);
        }
        CAction action(*this);
        m_client.OnFrameWheel(kind, point, flags, delta);
    }
    void OnFrameKey(std::int32_t kind, std::int32_t key, unsigned flags) override {
        EndTurn();
        const EKeyFocus focus = m_host.m_hooks.keyFocus ? m_host.m_hooks.keyFocus() : EKeyFocus::kOther;
        if (const std::int32_t command = CommandOfKey(key, flags, focus); command != 0) {
            if (kind == kKeyPressed && m_host.m_hooks.onCommand) {
                m_host.m_hooks.onCommand(command);
            }
            return;
        }
        EndGestureUnlessHeld();
        // A key from its press to its release is one action: the steps a control repeats
        // while it is held down are part of it.
        if (kind == kKeyPressed && key != m_heldKey) {
            EndHeldKey();
            m_heldKey = key;
            Tell(true);
        }
        {
            CAction action(*this);
            m_client.OnFrameKey(kind, key, flags);
        }
        if (kind != kKeyPressed && key == m_heldKey) {
            EndHeldKey();
        }
    }
    void OnFrameTimer() override { m_client.OnFrameTimer(); }
    bool OnFrameDragDrop(std::int32_t kind, Platform::Point point, unsigned flags, const std::string& text,
                         bool inside) override {
        EndHeldKey();
        EndTurn();
        CAction action(*this);
        return m_client.OnFrameDragDrop(kind, point, flags, text, inside);
    }
    void OnFrameActivate(bool active) override {
        // A release that another window gets never comes here.
        EndHeldKey();
        EndTurn();
        m_client.OnFrameActivate(active);
    }
    void OnFrameMoved() override { m_client.OnFrameMoved(); }
    void OnFrameEnable(bool enabled) override { m_client.OnFrameEnable(enabled); }
    void OnFramePositionChanging(bool& keepZOrder) override { m_client.OnFramePositionChanging(keepZOrder); }
    bool OnFrameSetCursor(Platform::Point screenPoint) override { return m_client.OnFrameSetCursor(screenPoint); }
    void OnFrameCloseRequest() override {
        // Under a modal panel the program does not end, nor ask to: the window enabler only hands
        // the keys to the modal one.
        if (CWindowEnabler::GetInstance().PassOnFromDisabled(m_host.m_mainFrame) !=
            CWindowEnabler::EPassOn::kTaken) {
            return;
        }
        // The version and the status bar are stored before the quit question, so
        // also when the answer keeps the program running.
        m_host.SaveControlBarState();
        if (m_host.m_hooks.onCloseRequest && !m_host.m_hooks.onCloseRequest()) {
            return;
        }
        m_client.OnFrameCloseRequest();
    }

private:
    enum : std::int32_t { kLeftPress = 0, kLeftRelease = 1, kKeyPressed = 1 };

    // The input of one report as one user action.
    class CAction {
    public:
        explicit CAction(CMainClient& owner) : m_owner(owner) { m_owner.Tell(true); }
        CAction(const CAction&) = delete;
        CAction& operator=(const CAction&) = delete;
        ~CAction() { m_owner.Tell(false); }

    private:
        CMainClient& m_owner;
    };

    void Tell(bool begin) {
        if (m_host.m_hooks.onUserAction) {
            m_host.m_hooks.onUserAction(begin);
        }
    }
    void BeginGesture() {
        m_gesture = true;
        Tell(true);
    }
    void EndGesture() {
        if (m_gesture) {
            m_gesture = false;
            Tell(false);
        }
    }
    // Any other input, or the window losing or gaining the focus, ends a turn of the wheel.
    void EndTurn() {
        if (m_turn) {
            m_turn = false;
            Tell(false);
        }
    }
    void EndHeldKey() {
        if (m_heldKey != 0) {
            m_heldKey = 0;
            Tell(false);
        }
    }
    // A key or the wheel while no button is down: a press whose release never came is over.
    void EndGestureUnlessHeld() {
        if (m_gesture && (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) {
            EndGesture();
        }
    }

    CEditorFrameHost& m_host;
    Platform::IFrameClient& m_client;
    bool m_gesture = false;
    bool m_turn = false;
    Platform::Point m_turnPoint{};
    std::int32_t m_heldKey = 0;  // the key down since its press, 0 for none
};

// The key table's keys while the menu bar holds the keyboard.
class CEditorFrameHost::CBarKeys final : public QObject {
public:
    CBarKeys(CEditorFrameHost& host, QObject* parent) : QObject(parent), m_host(host) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const unsigned flags = (modifiers & Qt::ShiftModifier ? unsigned{Platform::kShiftKey} : 0u) |
                               (modifiers & Qt::ControlModifier ? unsigned{Platform::kControlKey} : 0u) |
                               (modifiers & Qt::AltModifier ? unsigned{Platform::kAltKey} : 0u);
        const EKeyFocus focus = m_host.m_hooks.keyFocus ? m_host.m_hooks.keyFocus() : EKeyFocus::kOther;
        const std::int32_t command = CommandOfKey(Platform::QtKeyToVirtualKey(key->key(), modifiers), flags, focus);
        if (command == 0 || key->isAutoRepeat()) {
            return command != 0;
        }
        if (m_host.m_hooks.onCommand) {
            m_host.m_hooks.onCommand(command);
        }
        return true;
    }

private:
    CEditorFrameHost& m_host;
};

CEditorFrameHost::CEditorFrameHost(Platform::IWindowHost& inner) : m_inner(inner) {}

CEditorFrameHost::~CEditorFrameHost() = default;

QWidget* CEditorFrameHost::GetMainWidget() const { return m_mainFrame ? Platform::ToWidget(m_mainFrame) : nullptr; }

Platform::WindowHandle CEditorFrameHost::CreateFrame(const Platform::FrameSpec& spec, Platform::IFrameClient& client) {
    m_retired.clear();
    if (spec.kind != Platform::FrameSpec::kMain) {
        Platform::FrameSpec subSpec = spec;
        if (std::string title = GetPanelWindowTitle(spec.title, m_language); !title.empty()) {
            subSpec.title = std::move(title);
        }
        return m_inner.CreateFrame(subSpec, client);
    }
    // The main window closes only as the program ends; a change that arrives while it
    // closes (a control reading its value once more) must not bring up a new one.
    if (m_mainEnded) {
        return nullptr;
    }
    auto mainClient = std::make_unique<CMainClient>(*this, client);
    Platform::FrameSpec mainSpec = spec;
    if (!m_title.empty()) {
        mainSpec.title = m_title;
    }
    // Menu and status bar go in before the window is first shown: bars added to a shown
    // window resize it afterwards, and the window system's late reports of the sizes in
    // between may leave it at one of them.
    mainSpec.prepare = [this](Platform::WindowHandle built) { Decorate(Platform::ToWidget(built)); };
    const Platform::WindowHandle frame = m_inner.CreateFrame(mainSpec, *mainClient);
    if (!frame) {
        return nullptr;
    }
    m_mainFrame = frame;
    m_mainClient = std::move(mainClient);
    if (m_hooks.onCreated && !m_hooks.onCreated(frame)) {
        DestroyFrame(frame);
        return nullptr;
    }
    return frame;
}

void CEditorFrameHost::DestroyFrame(Platform::WindowHandle frame) {
    if (frame && frame == m_mainFrame) {
        m_mainFrame = nullptr;
        m_mainEnded = true;
        m_inner.DestroyFrame(frame);
        m_retired.push_back(std::move(m_mainClient));
        if (m_hooks.onDestroyed) {
            m_hooks.onDestroyed();
        }
        return;
    }
    m_inner.DestroyFrame(frame);
}

void CEditorFrameHost::RequestMainClose() {
    if (m_mainClient) {
        m_mainClient->OnFrameCloseRequest();
    }
}

void CEditorFrameHost::SetMenuItem(std::int32_t command, const std::string& text, bool enabled) {
    const auto found = m_menuActions.find(command);
    if (found == m_menuActions.end() || !found->second) {
        return;
    }
    found->second->setText(QString::fromUtf8(text));
    found->second->setEnabled(enabled);
}

void CEditorFrameHost::SetMenuItemChecked(std::int32_t command, bool checked) {
    const auto found = m_menuActions.find(command);
    if (found == m_menuActions.end() || !found->second) {
        return;
    }
    found->second->setCheckable(true);
    found->second->setChecked(checked);
}

void CEditorFrameHost::Decorate(QWidget* frame) {
    if (!frame) {
        return;
    }
    if (!m_icon.isNull()) {
        frame->setWindowIcon(m_icon);
    }
    auto* layout = qobject_cast<QBoxLayout*>(frame->layout());
    if (!layout) {
        return;
    }
    auto* menuBar = new QMenuBar(frame);
    // Our own menu bar in the window, also where a desktop would take it away.
    menuBar->setNativeMenuBar(false);
    for (const SMenuPopup& popup : m_menu) {
        QMenu* menu = menuBar->addMenu(QString::fromUtf8(popup.text));
        QObject::connect(menu, &QMenu::aboutToShow, frame, [this] {
            if (m_hooks.onMenuShow) {
                m_hooks.onMenuShow();
            }
        });
        // Escape in a menu makes Qt's bar take the keyboard once the menu is hidden (its keyboard
        // mode), with nothing shown in our style: the keys go back after that, at the next turn of
        // the event loop.
        QObject::connect(menu, &QMenu::aboutToHide, frame, [this] {
            QTimer::singleShot(0, m_menuBar, [this] { GiveTheKeysBackFromTheBar(); });
        });
        for (const SMenuItem& item : popup.items) {
            if (item.command == kMenuSeparator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            const std::int32_t command = item.command;
            m_menuActions[command] = action;
            QObject::connect(action, &QAction::triggered, frame, [this, command] {
                if (m_hooks.onCommand) {
                    m_hooks.onCommand(command);
                }
            });
        }
    }
    layout->setMenuBar(menuBar);
    m_menuBar = menuBar;
    // The bar holds the keys after Alt alone (as desktops have it): the table's keys work there too.
    menuBar->installEventFilter(new CBarKeys(*this, menuBar));
    auto* statusBar = new QStatusBar(frame);
    statusBar->setSizeGripEnabled(false);  // the frame keeps the panel's size
    layout->addWidget(statusBar);
    m_statusBar = statusBar;
    LoadControlBarState();
}

void CEditorFrameHost::GiveTheKeysBackFromTheBar() {
    if (!m_menuBar || QApplication::activePopupWidget() || QApplication::focusWidget() != m_menuBar.data()) {
        return;
    }
    if (QWidget* view = m_mainFrame ? Platform::CQtWindowHost::GetClientWidget(m_mainFrame) : nullptr) {
        view->setFocus(Qt::PopupFocusReason);
    }
}

void CEditorFrameHost::SaveControlBarState() {
    GT::StoreVersionInProfile();
    if (m_statusBar) {
        Platform::GetSettings().Write(kControlBarSection, kStatusBarEntry, m_statusBar->isVisibleTo(m_statusBar->parentWidget()) ? "1" : "0");
    }
}

void CEditorFrameHost::LoadControlBarState() {
    if (!m_statusBar || GT::IsVersionChanged()) {
        return;
    }
    std::string shown;
    if (Platform::GetSettings().Read(kControlBarSection, kStatusBarEntry, shown)) {
        m_statusBar->setVisible(shown != "0");
    }
}
