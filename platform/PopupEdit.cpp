#include "platform/PopupEdit.h"

#include "platform/Installed.h"
#include "platform/QtFont.h"
#include "platform/QtWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QThread>

#include <algorithm>

namespace Platform {

namespace {

enum : int { kRunning = 0, kAccepted = 1, kCancelled = 2 };

bool PopupHasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QRect ToPopupRect(const Rect& r) { return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())); }

// The end of a popup's run: keys and presses outside the popup decide it, and
// anything else that closes the popup (the window system taking it away) cancels.
// Activation is asynchronous on X11: wait a moment for it, so that the popup's
// keyboard grab does not leave another window active below it. Input waits.
void BringToFront(QWidget& window) {
    window.raise();
    if (window.isActiveWindow()) {
        return;
    }
    window.activateWindow();
    // Only an X server activates later; elsewhere waiting would run the caller's
    // timers before the popup is up.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < 250) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(5);
    }
}

// It lives on the caller's stack, so a popup deleted with its parent in the
// middle of the run cannot take the running loop with it.
class CPopupRun {
public:
    static void Prepare(QWidget& popup) {
        popup.setWindowFlags(Qt::Popup);
        // The press that ends the popup must not reach the window below it.
        popup.setAttribute(Qt::WA_NoMouseReplay);
    }

    void Finish(int result) {
        if (m_result == kRunning) {
            m_result = result;
            m_loop.exit();
        }
    }
    // True when the event ended the popup (the caller then swallows it).
    bool OnKey(const QKeyEvent& event) {
        switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Finish(kAccepted);
            return true;
        case Qt::Key_Escape:
            Finish(kCancelled);
            return true;
        default:
            return false;
        }
    }
    bool OnPress(const QWidget& popup, const QMouseEvent& event) {
        if (popup.rect().contains(event.position().toPoint())) {
            return false;
        }
        if (event.button() == Qt::LeftButton) {
            Finish(kAccepted);
        } else if (event.button() == Qt::RightButton) {
            Finish(kCancelled);
        }
        return true;
    }

    // Shows the popup over its parent's window, brought to the front first, and
    // waits for the end. False when the popup went away with its parent.
    bool Run(QWidget& shown, QWidget* parent) {
        if (parent) {
            BringToFront(*parent->window());
        }
        QPointer<QWidget> popup = &shown;
        QObject::connect(&shown, &QObject::destroyed, &m_loop, [this] { Finish(kCancelled); });
        shown.show();
        shown.activateWindow();
        shown.setFocus(Qt::PopupFocusReason);
        if (popup && m_result == kRunning) {
            m_loop.exec();
        }
        if (popup) {
            popup->hide();
        }
        return popup && m_result == kAccepted;
    }

private:
    QEventLoop m_loop;
    int m_result = kRunning;
};

class CPopupLineEdit final : public QLineEdit {
public:
    CPopupLineEdit(const PopupEditRequest& request, CPopupRun& run, QWidget* parent)
        : QLineEdit(parent), m_run(run), m_requested(ToPopupRect(request.rect)), m_align(request.align) {
        CPopupRun::Prepare(*this);
        if (const QFont* font = ToQFont(request.font)) {
            setFont(*font);
        }
        setAttribute(Qt::WA_InputMethodEnabled, request.inputMethod);
        setAlignment(request.align == EPopupAlign::Right    ? Qt::AlignRight
                     : request.align == EPopupAlign::Center ? Qt::AlignHCenter
                                                            : Qt::AlignLeft);
        setText(QString::fromStdString(request.text));
        Fit();
        selectAll();
        connect(this, &QLineEdit::textChanged, this, [this] { Fit(); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!m_run.OnKey(*event)) {
            QLineEdit::keyPressEvent(event);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_run.OnPress(*this, *event)) {
            QLineEdit::mousePressEvent(event);
        }
    }
    void closeEvent(QCloseEvent* event) override {
        m_run.Finish(kCancelled);
        QLineEdit::closeEvent(event);
    }

private:
    // Wide enough for the text, never smaller than the control; a left or
    // centred edit grows to the right, a right-aligned one to the left.
    void Fit() {
        const QFontMetrics metrics(font());
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QMargins margins = textMargins();
        const QSize needed = style()->sizeFromContents(
            QStyle::CT_LineEdit, &option,
            QSize(metrics.horizontalAdvance(text()) + margins.left() + margins.right() + 4, metrics.height() + 4),
            this);
        const int width = std::max(m_requested.width(), needed.width());
        const int height = std::max(m_requested.height(), needed.height());
        const int left = m_align == EPopupAlign::Right ? m_requested.right() + 1 - width : m_requested.left();
        setGeometry(left, m_requested.top(), width, height);
    }

    CPopupRun& m_run;
    QRect m_requested;
    EPopupAlign m_align;
};

class CPopupComboBox final : public QComboBox {
public:
    CPopupComboBox(const PopupChoiceRequest& request, CPopupRun& run, QWidget* parent)
        : QComboBox(parent), m_run(run) {
        CPopupRun::Prepare(*this);
        if (const QFont* font = ToQFont(request.font)) {
            setFont(*font);
        }
        for (const std::string& item : request.items) {
            addItem(QString::fromStdString(item));
        }
        setCurrentIndex(request.current >= 0 && request.current < count() ? request.current : -1);
        setMaxVisibleItems(std::max(1, count()));
        // Wide enough for the widest item beside the arrow; centred on the control.
        const QRect requested = ToPopupRect(request.rect);
        int widest = 0;
        const QFontMetrics metrics(this->font());
        for (int i = 0; i < count(); ++i) {
            widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
        }
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int width = std::max(requested.width(), widest + requested.height() + scrollBar);
        const int height = sizeHint().height();
        setGeometry(requested.left(), requested.top() + (requested.height() - height) / 2, width, height);
    }

protected:
    // The list takes the keys while it is open; Enter and Esc end the popup only when closed.
    void keyPressEvent(QKeyEvent* event) override {
        if (!m_run.OnKey(*event)) {
            QComboBox::keyPressEvent(event);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_run.OnPress(*this, *event)) {
            QComboBox::mousePressEvent(event);
        }
    }
    void closeEvent(QCloseEvent* event) override {
        m_run.Finish(kCancelled);
        QComboBox::closeEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QComboBox::showEvent(event);
        if (!m_opened) {
            m_opened = true;
            QMetaObject::invokeMethod(this, [this] { showPopup(); }, Qt::QueuedConnection);
        }
    }

private:
    CPopupRun& m_run;
    bool m_opened = false;
};

}  // namespace

bool CQtPopupEdit::Edit(const PopupEditRequest& request, std::string& text) {
    if (!PopupHasWidgets()) {
        return false;
    }
    QWidget* parent = ToWidget(request.parent);
    CPopupRun run;
    auto* edit = new CPopupLineEdit(request, run, parent);
    QPointer<CPopupLineEdit> alive = edit;
    const bool accepted = run.Run(*edit, parent);
    if (!alive) {
        return false;
    }
    if (accepted) {
        text = edit->text().toStdString();
    }
    delete edit;
    return accepted;
}

bool CQtPopupEdit::Choose(const PopupChoiceRequest& request, std::int32_t& current) {
    if (!PopupHasWidgets()) {
        return false;
    }
    QWidget* parent = ToWidget(request.parent);
    CPopupRun run;
    auto* combo = new CPopupComboBox(request, run, parent);
    QPointer<CPopupComboBox> alive = combo;
    const bool accepted = run.Run(*combo, parent);
    if (!alive) {
        return false;
    }
    if (accepted) {
        current = combo->currentIndex();
    }
    delete combo;
    return accepted;
}

IPopupEdit& GetPopupEdit() { return InstalledOr<IPopupEdit, CQtPopupEdit>(); }
void InstallPopupEdit(IPopupEdit* popupEdit) { InstalledSlot<IPopupEdit>() = popupEdit; }

}  // namespace Platform
