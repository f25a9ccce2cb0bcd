#include "platform/QtWindowHost.h"

#include "platform/Clock.h"
#include "platform/DropTarget.h"
#include "platform/OnScreen.h"
#include "platform/QtWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>

namespace Platform {

namespace {

constexpr int kTimerMilliseconds = 50;

enum : std::int32_t { kLeftDown = 0, kLeftUp = 1, kLeftDouble = 2, kMove = 3, kRightDown = 4 };
enum : std::int32_t { kKeyDown = 1, kKeyUp = 2 };

unsigned FlagsOf(Qt::KeyboardModifiers modifiers) {
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= kShiftKey;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= kControlKey;
    }
    return flags;
}

// Keys take the Shift, Ctrl and Alt state of the moment, as the window system reports it.
// A key's Shift, Ctrl and Alt as the key event carries them: as they were held when the key went
// down, not when the event is handled (by then a quick Ctrl+Z may have let Ctrl go).
unsigned KeyFlagsOf(Qt::KeyboardModifiers modifiers) {
    return FlagsOf(modifiers) | (modifiers & Qt::AltModifier ? unsigned{kAltKey} : 0u);
}

Point ToPoint(const QPoint& p) { return {p.x(), p.y()}; }

// The local files a drag carries; nothing when it carries none.
std::optional<std::vector<std::string>> LocalPaths(const QMimeData* data) {
    if (!data || !data->hasUrls()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    if (paths.empty()) {
        return std::nullopt;
    }
    return paths;
}

// The border and title bar the window manager put around the frame seen last: the best
// guess for a frame not yet shown (none before the first, and none without a window manager).
QMargins& SeenFrameMargins() {
    static QMargins margins;
    return margins;
}

QMargins FrameMarginsOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The panel view: the client area of a frame, as large as the panel.
class CPanelView final : public QWidget {
public:
    CPanelView(const FrameSpec& spec, IFrameClient& client) : m_client(&client) {
        setFixedSize(spec.clientSize.cx, spec.clientSize.cy);
        setAttribute(Qt::WA_InputMethodEnabled, false);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        m_dropTarget = CreatePanelDropTarget(spec, client);
        setAcceptDrops(m_dropTarget != nullptr);
        m_timer.setInterval(kTimerMilliseconds);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_client) {
                m_client->OnFrameTimer();
            }
        });
        m_timer.start();
    }

    void Detach() {
        m_client = nullptr;
        m_dropTarget.reset();
        m_timer.stop();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        if (!m_client) {
            painter.fillRect(event->rect(), palette().window());
            return;
        }
        // The backing store is the back buffer: the panel paints into it and Qt
        // puts only the update region on the screen.
        m_client->OnFramePaint(&painter, GetRegionRects(event->region()));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            Mouse(kLeftDown, *event);
        } else if (event->button() == Qt::RightButton) {
            Mouse(kRightDown, *event);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            Mouse(kLeftUp, *event);
        }
    }
    // Arrives instead of the second press. The panels take double clicks of the
    // left button only: a quick second right press reaches nobody.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            Mouse(kLeftDouble, *event);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        QPointer<QWidget> alive(this);
        AskCursor(event->globalPosition().toPoint());
        if (alive) {
            Mouse(kMove, *event);
        }
    }
    void enterEvent(QEnterEvent* event) override { AskCursor(event->globalPosition().toPoint()); }

    void wheelEvent(QWheelEvent* event) override {
        const int notches = event->angleDelta().y();
        // Only the vertical wheel turns controls.
        if (notches == 0 || !m_client) {
            event->ignore();
            return;
        }
        event->accept();
        m_client->OnFrameWheel(0, ToPoint(event->position().toPoint()), FlagsOf(event->modifiers()),
                               notches * 1000.0 / 120.0);
    }

    void keyPressEvent(QKeyEvent* event) override { Key(kKeyDown, *event); }
    void keyReleaseEvent(QKeyEvent* event) override { Key(kKeyUp, *event); }
    // Tab is a key of the panel, not a focus move.
    bool focusNextPrevChild(bool) override { return false; }

    void dragEnterEvent(QDragEnterEvent* event) override {
        const auto paths = LocalPaths(event->mimeData());
        if (!m_dropTarget || !paths) {
            event->ignore();
            return;
        }
        // Taken even when refused here, so that the moves keep coming.
        const bool accepted =
            m_dropTarget->OnDragEnter(paths, FlagsOf(event->modifiers()), ToPoint(event->position().toPoint()));
        event->setDropAction(accepted ? Qt::CopyAction : Qt::IgnoreAction);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        const auto paths = LocalPaths(event->mimeData());
        if (m_dropTarget &&
            m_dropTarget->OnDragOver(paths, FlagsOf(event->modifiers()), ToPoint(event->position().toPoint()))) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        if (m_dropTarget) {
            m_dropTarget->OnDragLeave();
        }
    }
    void dropEvent(QDropEvent* event) override {
        const auto paths = LocalPaths(event->mimeData());
        if (m_dropTarget && m_dropTarget->OnDrop(paths, ToPoint(event->position().toPoint()))) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    void Mouse(std::int32_t kind, const QMouseEvent& event) {
        if (m_client) {
            const CInputEventTimeScope time(static_cast<std::uint32_t>(event.timestamp()));
            m_client->OnFrameMouse(kind, ToPoint(event.position().toPoint()), FlagsOf(event.modifiers()));
        }
    }
    void Key(std::int32_t kind, const QKeyEvent& event) {
        // X11 sends a held key as releases and presses, all marked as repeats.
        if (event.isAutoRepeat() || !m_client) {
            return;
        }
        const std::int32_t virtualKey = QtKeyToVirtualKey(event.key(), event.modifiers());
        if (virtualKey != 0) {
            const CInputEventTimeScope time(static_cast<std::uint32_t>(event.timestamp()));
            m_client->OnFrameKey(kind, virtualKey, KeyFlagsOf(event.modifiers()));
        }
    }
    void AskCursor(const QPoint& global) {
        SetCursorWindow(this);
        if (!m_client) {
            return;
        }
        QPointer<QWidget> alive(this);
        const bool owned = m_client->OnFrameSetCursor(ToPoint(global));
        if (alive && !owned) {
            unsetCursor();
        }
    }

    IFrameClient* m_client;
    std::unique_ptr<CDropTarget> m_dropTarget;
    QTimer m_timer;
};

// A top-level frame around a panel view, fixed to the view's size.
class CPanelFrame final : public QWidget {
public:
    CPanelFrame(const FrameSpec& spec, IFrameClient& client)
        : QWidget(nullptr, Flags(spec)), m_client(&client), m_modal(spec.kind == FrameSpec::kSub && spec.modal),
          m_view(new CPanelView(spec, client)) {
        setWindowTitle(QString::fromStdString(spec.title));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_view);
        if (spec.kind == FrameSpec::kSub) {
            setAttribute(Qt::WA_ShowWithoutActivating);
        }
    }

    CPanelView* GetView() const { return m_view; }

    // Names the window it belongs to before it is first shown: the window manager reads that
    // as the window is mapped, keeps it above its owner from then on and raises it with it.
    void SetOwner(WindowHandle owner) {
        QWidget* ownerWidget = owner ? ToWidget(owner)->window() : nullptr;
        QWindow* ownerWindow = ownerWidget ? ownerWidget->windowHandle() : nullptr;
        if (!ownerWindow) {
            return;
        }
        winId();  // the native window that carries the name
        windowHandle()->setTransientParent(ownerWindow);
    }

    void Detach() {
        m_client = nullptr;
        m_view->Detach();
    }
    IFrameClient* GetClient() const { return m_client; }

    // True when this frame was the one reported active; it is no longer.
    bool ForgetActivation() {
        if (ReportedActive() != this) {
            return false;
        }
        ReportedActive() = nullptr;
        return true;
    }

    // Puts the frame's top-left corner, title bar and border included, at topLeft, moved
    // so that the whole frame lies in the available area of its screen. Before the first show.
    void Place(const QPoint& topLeft) {
        // The size is settled first: a layout that still resizes the window while it is
        // shown makes Qt take the place for the client area's instead of the frame's.
        if (layout()) {
            layout()->activate();
        }
        const QMargins guess = SeenFrameMargins();
        m_place = KeepWindowOnScreen(QRect(topLeft, size().grownBy(guess))).topLeft();
        move(m_place);
    }

    // Where the frame's top-left corner is. Until the window manager has framed the window,
    // Qt knows only the client area's place, so the frame is where it was put.
    QPoint FrameTopLeft() const { return m_framed ? pos() : m_place; }

    // Once the window manager has framed the window, its real frame is kept on the screen
    // too (the first frame had only a guess of the border's size).
    void CheckFrame() {
        if (m_framed || !isVisible()) {
            return;
        }
        const QMargins margins = FrameMarginsOf(*this);
        if (margins.isNull()) {
            return;
        }
        m_framed = true;
        SeenFrameMargins() = margins;
        const QPoint inside = KeepWindowOnScreen(QRect(m_place, frameGeometry().size())).topLeft();
        if (inside != pos()) {
            move(inside);
        }
    }

protected:
    // Closing is the panel's decision: the close box only asks it.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (m_client) {
            m_client->OnFrameCloseRequest();
        }
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (!m_client) {
            return;
        }
        switch (event->type()) {
        case QEvent::ActivationChange:
            ReportActivation(isActiveWindow());
            break;
        case QEvent::EnabledChange:
            m_client->OnFrameEnable(isEnabled());
            break;
        case QEvent::WindowStateChange:
            // A modal panel's frame has no minimize box and stays up.
            if (m_modal && isMinimized()) {
                QTimer::singleShot(0, this, [this] { showNormal(); });
            }
            break;
        default:
            break;
        }
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        CheckFrame();
        if (m_client) {
            m_client->OnFrameMoved();
        }
    }

private:
    // The frame whose activation was reported last, until its loss is reported.
    static QPointer<CPanelFrame>& ReportedActive() {
        static QPointer<CPanelFrame> frame;
        return frame;
    }

    // Qt tells the window that becomes active before the one that lost the activation, but a
    // loss takes the keyboard focus from whichever view holds it: reported in that order, the
    // new window would lose the focus it has just been given. So the frame reported active
    // last hears of its loss first, and its own later notice is passed over.
    void ReportActivation(bool active) {
        if (!active) {
            if (ForgetActivation()) {
                m_client->OnFrameActivate(false);
            }
            return;
        }
        QPointer<CPanelFrame> self(this);
        if (CPanelFrame* previous = ReportedActive(); previous && previous != this) {
            previous->ForgetActivation();
            if (previous->m_client) {
                previous->m_client->OnFrameActivate(false);
            }
        }
        if (self && m_client) {
            ReportedActive() = this;
            m_client->OnFrameActivate(true);
        }
    }

    static Qt::WindowFlags Flags(const FrameSpec& spec) {
        // X11 names an owner only for a dialog's window.
        Qt::WindowFlags flags = (spec.owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (!(spec.kind == FrameSpec::kSub && spec.modal)) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        return flags;
    }

    IFrameClient* m_client;
    bool m_modal;
    CPanelView* m_view;
    QPoint m_place;
    bool m_framed = false;
};

CPanelFrame* ToFrame(WindowHandle frame) { return dynamic_cast<CPanelFrame*>(ToWidget(frame)); }

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())); }

}  // namespace

std::vector<Rect> GetRegionRects(const QRegion& region) {
    std::vector<Rect> rects;
    rects.reserve(static_cast<std::size_t>(region.rectCount()));
    for (const QRect& r : region) {
        rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return rects;
}

WindowHandle CQtWindowHost::CreateFrame(const FrameSpec& spec, IFrameClient& client) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return nullptr;
    }
    auto* frame = new CPanelFrame(spec, client);
    if (spec.prepare) {
        spec.prepare(ToHandle(frame));
    }
    frame->Place({spec.position.x, spec.position.y});
    frame->SetOwner(spec.owner);
    frame->show();
    // Some window systems frame a window as it is shown, others only later (the first move).
    frame->CheckFrame();
    if (spec.kind == FrameSpec::kSub) {
        frame->raise();
    }
    return ToHandle(frame);
}

void CQtWindowHost::DestroyFrame(WindowHandle handle) {
    CPanelFrame* frame = ToFrame(handle);
    if (!frame || !frame->GetClient()) {
        return;
    }
    IFrameClient* client = frame->GetClient();
    const bool wasActive = frame->ForgetActivation();
    frame->Detach();
    if (wasActive) {
        client->OnFrameActivate(false);
    }
    frame->hide();
    frame->deleteLater();
}

void CQtWindowHost::SetCapture(WindowHandle, bool) {}

Point CQtWindowHost::ClientToScreen(WindowHandle handle, Point point) const {
    const CPanelFrame* frame = ToFrame(handle);
    return frame ? ToPoint(frame->GetView()->mapToGlobal(QPoint(point.x, point.y))) : point;
}

Point CQtWindowHost::ScreenToClient(WindowHandle handle, Point point) const {
    const CPanelFrame* frame = ToFrame(handle);
    return frame ? ToPoint(frame->GetView()->mapFromGlobal(QPoint(point.x, point.y))) : point;
}

void CQtWindowHost::Invalidate(WindowHandle handle, const Rect& rect) {
    if (CPanelFrame* frame = ToFrame(handle)) {
        frame->GetView()->update(ToQRect(rect));
    }
}

void CQtWindowHost::Update(WindowHandle handle, const Rect& rect) {
    if (CPanelFrame* frame = ToFrame(handle)) {
        frame->GetView()->repaint(ToQRect(rect));
    }
}

void CQtWindowHost::ResizeFrame(WindowHandle handle, Size delta) {
    if (CPanelFrame* frame = ToFrame(handle)) {
        QWidget* view = frame->GetView();
        view->setFixedSize(std::max(0, view->width() + delta.cx), std::max(0, view->height() + delta.cy));
    }
}

Point CQtWindowHost::GetNormalTopLeft(WindowHandle handle) const {
    const CPanelFrame* frame = ToFrame(handle);
    if (!frame) {
        return {};
    }
    if (!(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return ToPoint(frame->FrameTopLeft());
    }
    // The normal geometry is the client's: step back by the frame's border and caption.
    const QPoint border = frame->geometry().topLeft() - frame->pos();
    return ToPoint(frame->normalGeometry().topLeft() - border);
}

QWidget* CQtWindowHost::GetClientWidget(WindowHandle handle) {
    CPanelFrame* frame = ToFrame(handle);
    return frame ? frame->GetView() : nullptr;
}

std::int32_t QtKeyToVirtualKey(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            return 96 + (key - Qt::Key_0);
        }
        switch (key) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 110;
        case Qt::Key_Slash:
            return 111;
        default:
            break;  // navigation keys of the keypad: as the keys they stand for
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return 65 + (key - Qt::Key_A);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return 48 + (key - Qt::Key_0);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return 112 + (key - Qt::Key_F1);
    }
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // The digit row's shifted symbols (US layout) belong to their digits.
    case Qt::Key_ParenRight: return 48;
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_Asterisk: return 56;
    case Qt::Key_ParenLeft: return 57;
    // Punctuation keys, plain and shifted.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return 0;
    }
}

}  // namespace Platform
