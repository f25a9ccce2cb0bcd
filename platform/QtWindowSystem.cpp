/*
 * Carries out window operations on Qt widgets named by handles. A method turns its handle into a
 * widget, gives up quietly when there is none, and otherwise reads or changes the widget directly,
 * so the state lives in Qt. Controls are known by an integer id kept as a property: SetControlId
 * writes it, FindChild searches for it, and MoveChildren places controls through FindChild.
 * Rectangles have exclusive right and bottom edges.
 */
#include "platform/QtWindowSystem.h"

#include "platform/Installed.h"
#include "platform/QtWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSizeGrip>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace Platform {

namespace {

// QRect::right() and bottom() name the last pixel inside, so the edges come from the size instead:
// left 10 and width 100 give right 110, where right() would say 109.
Rect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// children() also lists layouts, timers and owned top-level windows such as dialogs, which are not
// controls. isWidgetType() comes first because it makes the static_cast valid.
bool IsDialogControl(const QObject* object) {
    return object->isWidgetType() && !static_cast<const QWidget*>(object)->isWindow();
}

}  // namespace

IWindowSystem& GetWindowSystem() { return InstalledOr<IWindowSystem, CQtWindowSystem>(); }

void InstallWindowSystem(IWindowSystem* windowSystem) { InstalledSlot<IWindowSystem>() = windowSystem; }

// A widget never given an id returns an invalid QVariant for this property, which keeps "no id"
// apart from id 0.
void SetControlId(QWidget* widget, std::int32_t id) { widget->setProperty(kControlIdProperty, id); }

Rect CQtWindowSystem::GetPrimaryScreenRect() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? FromQRect(screen->geometry()) : Rect{};
}

bool CQtWindowSystem::IsWindow(WindowHandle window) const {
    // Compare addresses only: the handle may name a widget that is gone.
    if (!window) {
        return false;
    }
    const auto widgets = QApplication::allWidgets();
    return std::find(widgets.begin(), widgets.end(), ToWidget(window)) != widgets.end();
}

Rect CQtWindowSystem::GetWindowRect(WindowHandle window) const {
    const QWidget* w = ToWidget(window);
    if (!w) {
        return {};
    }
    if (w->isWindow()) {
        return FromQRect(w->frameGeometry());
    }
    return FromQRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

Rect CQtWindowSystem::GetClientRect(WindowHandle window) const {
    const QWidget* w = ToWidget(window);
    return w ? Rect{0, 0, w->width(), w->height()} : Rect{};
}

Point CQtWindowSystem::ClientToScreen(WindowHandle window, Point point) const {
    const QWidget* w = ToWidget(window);
    if (!w) {
        return point;
    }
    const QPoint p = w->mapToGlobal(QPoint(point.x, point.y));
    return {p.x(), p.y()};
}

bool CQtWindowSystem::SetWindowRect(WindowHandle window, const Rect& rect) {
    QWidget* w = ToWidget(window);
    if (!w) {
        return false;
    }
    // A child is placed in its parent's coordinates, not the screen ones GetWindowRect reports, so
    // a rectangle read there must be converted before it is passed here. Reversed edges give size
    // 0.
    if (!w->isWindow()) {
        w->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
        return true;
    }
    // The rectangle includes the frame; Qt sizes the content and places the frame.
    const QSize frameExtra = w->frameGeometry().size() - w->geometry().size();
    // For a window, move() sets the frame's corner but resize() sets the content. With content of
    // 800 by 600 in a frame of 816 by 639 the extra is 16 by 39, and a 500 by 300 rectangle gives
    // content of 484 by 261.
    w->move(rect.left, rect.top);
    w->resize(std::max(0, rect.Width() - frameExtra.width()), std::max(0, rect.Height() - frameExtra.height()));
    return true;
}

void CQtWindowSystem::SetMinimumSize(WindowHandle window, Size size) {
    QWidget* w = ToWidget(window);
    if (!w) {
        return;
    }
    const QSize frameExtra = w->isWindow() ? w->frameGeometry().size() - w->geometry().size() : QSize(0, 0);
    w->setMinimumSize(std::max(0, size.cx - frameExtra.width()), std::max(0, size.cy - frameExtra.height()));
}

Point CQtWindowSystem::GetScrollPosition(WindowHandle) const { return {0, 0}; }

// Looks at direct children only and returns the first match in the order of children(). Raising a
// widget moves it to the end of that list, so RaiseWindow can change which of two equal ids is
// found.
WindowHandle CQtWindowSystem::FindChild(WindowHandle parent, std::int32_t id) const {
    const QWidget* p = ToWidget(parent);
    if (!p) {
        return nullptr;
    }
    for (QObject* child : p->children()) {
        if (!IsDialogControl(child)) {
            continue;
        }
        const QVariant value = child->property(kControlIdProperty);
        // Without isValid() a widget that has no id would convert to 0 and match a search for id
        // 0.
        if (value.isValid() && value.toInt() == id) {
            return ToHandle(static_cast<QWidget*>(child));
        }
    }
    return nullptr;
}

std::int32_t CQtWindowSystem::GetControlId(WindowHandle window) const {
    const QWidget* w = ToWidget(window);
    if (!w) {
        return 0;
    }
    const QVariant value = w->property(kControlIdProperty);
    return value.isValid() ? value.toInt() : 0;
}

WindowHandle CQtWindowSystem::GetNextSibling(WindowHandle window) const {
    const QWidget* w = ToWidget(window);
    if (!w || w->isWindow() || !w->parentWidget()) {
        return nullptr;
    }
    const QObjectList& siblings = w->parentWidget()->children();
    const qsizetype index = siblings.indexOf(const_cast<QWidget*>(w));
    // indexOf() gives -1 when the widget is not listed; i then starts at 0 and the i > 0 test ends
    // the loop at once instead of returning the first child.
    for (qsizetype i = index + 1; i > 0 && i < siblings.size(); ++i) {
        if (IsDialogControl(siblings[i])) {
            return ToHandle(static_cast<QWidget*>(siblings[i]));
        }
    }
    return nullptr;
}

bool CQtWindowSystem::MoveChildren(WindowHandle parent, const std::vector<ChildMove>& moves) {
    QWidget* p = ToWidget(parent);
    if (!p) {
        return false;
    }
    // One repaint for the whole batch.
    const bool updates = p->updatesEnabled();
    p->setUpdatesEnabled(false);
    for (const ChildMove& move : moves) {
        if (QWidget* child = ToWidget(FindChild(parent, move.id))) {
            child->setGeometry(move.rect.left, move.rect.top, std::max(0, move.rect.Width()),
                               std::max(0, move.rect.Height()));
        }
    }
    // Puts back the earlier setting rather than true, so a caller that had already turned updates
    // off keeps them off.
    p->setUpdatesEnabled(updates);
    return true;
}

void CQtWindowSystem::ShowWindow(WindowHandle window, bool show) {
    if (QWidget* w = ToWidget(window)) {
        w->setVisible(show);
    }
}

void CQtWindowSystem::EnableWindow(WindowHandle window, bool enable) {
    if (QWidget* w = ToWidget(window)) {
        w->setEnabled(enable);
    }
}

bool CQtWindowSystem::IsWindowVisible(WindowHandle window) const {
    const QWidget* w = ToWidget(window);
    return w && w->isVisible();
}

bool CQtWindowSystem::IsWindowEnabled(WindowHandle window) const {
    const QWidget* w = ToWidget(window);
    return w && w->isEnabled();
}

// The window test comes first, so a top-level label or edit gets a title, not content.
// GetWindowText tests the types in the same order; keep the two in step.
void CQtWindowSystem::SetWindowText(WindowHandle window, const std::string& text) {
    QWidget* w = ToWidget(window);
    if (!w) {
        return;
    }
    const QString value = QString::fromStdString(text);
    if (w->isWindow()) {
        w->setWindowTitle(value);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(value);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        rich->setPlainText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
        combo->setEditText(value);
    } else {
        w->setWindowTitle(value);
    }
}

std::string CQtWindowSystem::GetWindowText(WindowHandle window) const {
    const QWidget* w = ToWidget(window);
    if (!w) {
        return {};
    }
    QString value;
    if (w->isWindow()) {
        value = w->windowTitle();
    } else if (auto* label = qobject_cast<const QLabel*>(w)) {
        value = label->text();
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        value = button->text();
    } else if (auto* line = qobject_cast<const QLineEdit*>(w)) {
        value = line->text();
    } else if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
        value = plain->toPlainText();
    } else if (auto* rich = qobject_cast<const QTextEdit*>(w)) {
        value = rich->toPlainText();
    } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        value = group->title();
    } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        value = combo->currentText();
    } else {
        value = w->windowTitle();
    }
    return value.toStdString();
}

// The search starts at the focused widget, or at the dialog itself when the focus is elsewhere.
// False means that a full round found no other control to go to; the focus then stays where it
// was.
bool CQtWindowSystem::FocusNext(WindowHandle dialog, bool forward) {
    QWidget* d = ToWidget(dialog);
    if (!d) {
        return false;
    }
    QWidget* start = QApplication::focusWidget();
    if (!start || !d->isAncestorOf(start)) {
        start = d;
    }
    QWidget* w = start;
    // The focus chain is a ring over every widget of the window; go round it once at most.
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start) {
            return false;
        }
        // The ring also passes widgets outside the dialog, hence isAncestorOf(). isVisibleTo()
        // ignores whether the dialog itself is shown, so the focus can be set before it appears.
        // Widgets that take focus by click only fail the TabFocus test.
        if (d->isAncestorOf(w) && w->isVisibleTo(d) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

bool CQtWindowSystem::FocusWindow(WindowHandle window) {
    QWidget* w = ToWidget(window);
    if (!w) {
        return false;
    }
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

WindowHandle CQtWindowSystem::GetFocus() const { return ToHandle(QApplication::focusWidget()); }

// Appends to the list without clearing it. Hidden top-level widgets are included.
bool CQtWindowSystem::GetTopLevelWindows(std::vector<WindowHandle>& windows) const {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowType() != Qt::Desktop) {
            windows.push_back(ToHandle(w));
        }
    }
    return true;
}

bool CQtWindowSystem::GetProcessWindows(std::vector<WindowHandle>& windows) const {
    return GetTopLevelWindows(windows);
}

bool CQtWindowSystem::GetThreadWindows(std::vector<WindowHandle>& windows) const {
    // Widgets live on the user-interface thread only.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        return true;
    }
    return GetTopLevelWindows(windows);
}

unsigned CQtWindowSystem::GetKeyboardModifiers() const {
    // Asks for the keys held right now; keyboardModifiers() would give the state as of the last
    // events handled.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    unsigned result = 0;
    if (held & Qt::ShiftModifier) {
        result |= kShiftKey;
    }
    if (held & Qt::ControlModifier) {
        result |= kControlKey;
    }
    if (held & Qt::AltModifier) {
        result |= kAltKey;
    }
    return result;
}

WindowHandle CQtWindowSystem::CreateSizeGrip(WindowHandle parent, std::int32_t id) {
    QWidget* p = ToWidget(parent);
    if (!p) {
        return nullptr;
    }
    // The parent owns the grip and deletes it. The corner is worked out once from the parent's
    // present size, so a later resize needs a new placement, for example by id through
    // MoveChildren.
    auto* grip = new QSizeGrip(p);
    SetControlId(grip, id);
    const QSize size = grip->sizeHint();
    grip->setGeometry(p->width() - size.width(), p->height() - size.height(), size.width(), size.height());
    // A child added to a parent that is already visible stays hidden until it is shown.
    grip->show();
    return ToHandle(grip);
}

void CQtWindowSystem::SetProgressRange(WindowHandle control, std::int32_t low, std::int32_t high) {
    if (auto* bar = qobject_cast<QProgressBar*>(ToWidget(control))) {
        bar->setRange(low, std::max(low, high));
    }
}

void CQtWindowSystem::SetProgressPosition(WindowHandle control, std::int32_t position) {
    if (auto* bar = qobject_cast<QProgressBar*>(ToWidget(control))) {
        // QProgressBar ignores a value outside its range, so the position is pulled in first: with
        // 0 to 100, 120 shows as 100 instead of leaving the bar where it was. The range therefore
        // has to be set before the position.
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    }
}

void CQtWindowSystem::RaiseWindow(WindowHandle window) {
    if (QWidget* w = ToWidget(window)) {
        w->raise();
    }
}

void CQtWindowSystem::ActivateWindow(WindowHandle window) {
    if (QWidget* w = ToWidget(window); w && w->isWindow()) {
        w->activateWindow();
    }
}

void CQtWindowSystem::UpdateWindow(WindowHandle window) {
    if (QWidget* w = ToWidget(window); w && w->isVisible()) {
        // repaint() paints before it returns, unlike update(), so calling this from the widget's
        // own paint handler would recurse.
        w->repaint();
    }
}

// Handlers of waiting events, user input included, run inside this call and may close windows, so
// a caller should check its handles with IsWindow afterwards.
void CQtWindowSystem::PumpEvents() {
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void CQtWindowSystem::CallLater(std::int32_t milliseconds, std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The call runs from the event loop, not inside CallLater, even for a zero or negative
        // delay. The application is the timer's context, so the call is dropped when the
        // application object goes first.
        QTimer::singleShot(std::max(0, milliseconds), app, std::move(call));
    }
}

}  // namespace Platform
