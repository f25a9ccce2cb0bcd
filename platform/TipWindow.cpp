/*
 * Shows lines of text in a small frameless window that does not take the focus. A caller measures
 * its lines, places them with SetContent, and shows or hides the tip with Show. Setting the
 * content does not show it. The widget belongs to the owner window as its Qt child, so it can
 * vanish before the tip object does, and the methods check for that.
 */
#include "platform/TipWindow.h"

#include "platform/Installed.h"
#include "platform/OnScreen.h"
#include "platform/QtWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace Platform {

namespace {

// Paints its lines on the tool-tip background with a thin frame.
class CTipWidget final : public QWidget {
public:
    explicit CTipWidget(QWidget* owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        // The tip takes no mouse events itself; they go to what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setPalette(QToolTip::palette());
        setFont(QApplication::font());
        // Qt fills the background from the palette before paintEvent runs, which therefore draws
        // only the frame and the text.
        setAutoFillBackground(true);
    }

    std::vector<TipLine> lines;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::ToolTipText));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size.
        // For a 100 x 20 widget, 99 x 19 puts them on column 99 and row 19, the last visible ones.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QFontMetrics metrics(font());
        for (const TipLine& line : lines) {
            // A line's origin is its top left corner inside the widget, while drawText wants the
            // baseline, so the ascent is added.
            painter.drawText(QPoint(line.origin.x, line.origin.y + metrics.ascent()),
                             QString::fromStdString(line.text));
        }
    }
};

class CQtTipWindow final : public ITipWindow {
public:
    explicit CQtTipWindow(QWidget* owner) : m_widget(new CTipWidget(owner)) {}
    // The owner deletes the widget with itself when it goes first.
    ~CQtTipWindow() override { delete m_widget.data(); }
    CQtTipWindow(const CQtTipWindow&) = delete;
    CQtTipWindow& operator=(const CQtTipWindow&) = delete;

    Size MeasureLine(const std::string& text) const override {
        // This is the font paintEvent draws with, so measured lines fit. Once the widget is gone,
        // the application's font stands in.
        const QFontMetrics metrics(m_widget ? m_widget->font() : QApplication::font());
        return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
    }
    void SetContent(const Rect& screenRect, const std::vector<TipLine>& lines) override {
        if (!m_widget) {
            return;
        }
        m_widget->lines = lines;
        // A tip near the screen's edge moves in, so that it is read whole.
        m_widget->setGeometry(KeepWindowOnScreen(QRect(screenRect.left, screenRect.top, screenRect.Width(), screenRect.Height())));
        if (m_widget->isVisible()) {
            m_widget->raise();
        }
        // New lines need a repaint even when the rectangle stays the same, which setGeometry alone
        // would not bring about.
        m_widget->update();
    }
    void Show(bool show) override {
        if (!m_widget) {
            return;
        }
        if (show) {
            m_widget->show();
            m_widget->raise();
        } else {
            m_widget->hide();
        }
    }
    bool IsShown() const override { return m_widget && m_widget->isVisible(); }

private:
    // Becomes null when the owner deletes the widget, so the destructor's delete then does
    // nothing.
    QPointer<CTipWidget> m_widget;
};

}  // namespace

std::unique_ptr<ITipWindow> CQtTipWindowFactory::Create(WindowHandle owner) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return nullptr;
    }
    return std::make_unique<CQtTipWindow>(ToWidget(owner));
}

ITipWindowFactory& GetTipWindowFactory() { return InstalledOr<ITipWindowFactory, CQtTipWindowFactory>(); }
void InstallTipWindowFactory(ITipWindowFactory* factory) { InstalledSlot<ITipWindowFactory>() = factory; }

}  // namespace Platform
