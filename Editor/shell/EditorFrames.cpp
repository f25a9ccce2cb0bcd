#include "Editor/shell/EditorFrames.h"

#include "Editor/shell/PanelTitles.h"
#include "foundation/gt/Version.h"
#include "framework/views/WindowEnabler.h"
#include "platform/QtWindow.h"
#include "platform/Settings.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QWidget>

namespace {

const char kControlBarSection[] = "ControlBar";
const char kStatusBarEntry[] = "StatusBar";

}  // namespace

// The main panel's reports, with its close request going past the application first.
class CEditorFrameHost::CMainClient final : public Platform::IFrameClient {
public:
    CMainClient(CEditorFrameHost& host, Platform::IFrameClient& client) : m_host(host), m_client(client) {}

    void OnFramePaint(QPainter* painter, const std::vector<Platform::Rect>& rects) override {
        m_client.OnFramePaint(painter, rects);
    }
    void OnFrameMouse(std::int32_t kind, Platform::Point point, unsigned flags) override {
        m_client.OnFrameMouse(kind, point, flags);
    }
    void OnFrameWheel(std::int32_t kind, Platform::Point point, unsigned flags, double delta) override {
        m_client.OnFrameWheel(kind, point, flags, delta);
    }
    void OnFrameKey(std::int32_t kind, std::int32_t key, unsigned flags) override {
        m_client.OnFrameKey(kind, key, flags);
    }
    void OnFrameTimer() override { m_client.OnFrameTimer(); }
    bool OnFrameDragDrop(std::int32_t kind, Platform::Point point, unsigned flags, const std::string& text,
                         bool inside) override {
        return m_client.OnFrameDragDrop(kind, point, flags, text, inside);
    }
    void OnFrameActivate(bool active) override { m_client.OnFrameActivate(active); }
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
    CEditorFrameHost& m_host;
    Platform::IFrameClient& m_client;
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
        for (const SMenuItem& item : popup.items) {
            if (item.command == kMenuSeparator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            const std::int32_t command = item.command;
            QObject::connect(action, &QAction::triggered, frame, [this, command] {
                if (m_hooks.onCommand) {
                    m_hooks.onCommand(command);
                }
            });
        }
    }
    layout->setMenuBar(menuBar);
    m_menuBar = menuBar;

    auto* statusBar = new QStatusBar(frame);
    statusBar->setSizeGripEnabled(false);  // the frame keeps the panel's size
    layout->addWidget(statusBar);
    m_statusBar = statusBar;
    LoadControlBarState();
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
