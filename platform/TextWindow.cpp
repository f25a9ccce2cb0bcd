/*
 * Shows a window to which text is appended, and reports its placement in the form that Create
 * accepts. The factory builds a CQtTextWindow, which holds the widget by value, so the window
 * lasts exactly as long as that object. Appended text goes from UTF-8 to a QString and then to the
 * end of the text area.
 */
#include "platform/TextWindow.h"

#include "platform/Installed.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

namespace Platform {

namespace {

// The user cannot close the monitor: its owner decides when it goes.
class CMonitorWidget final : public QWidget {
public:
    CMonitorWidget()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinMaxButtonsHint) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_text = new QPlainTextEdit(this);
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(14);
        m_text->setFont(font);
        layout->addWidget(m_text);
    }

    void Append(const QString& text) {
        QTextCursor cursor = m_text->textCursor();
        const bool hadSelection = cursor.hasSelection();
        // A cursor of its own writes at the end: inserting through the user's cursor would replace
        // a selection. No line break is added, so ab and then c come out as abc.
        QTextCursor end(m_text->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        // With text selected the view stays where the user is reading. Otherwise it follows the
        // end, and maximum() has to be read after the insertion has lengthened the range.
        if (!hadSelection) {
            m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
        }
    }

protected:
    // Ignoring the event also refuses a close that comes from the keyboard or the window manager,
    // not from a title bar button.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QPlainTextEdit* m_text = nullptr;
};

class CQtTextWindow final : public ITextWindow {
public:
    CQtTextWindow(const std::optional<Rect>& rect, bool minimized) {
        // Without a saved placement Qt and the window manager choose place and size.
        if (rect) {
            // Set before the window is shown, so that one starting minimized already has this as
            // its normal place.
            m_widget.setGeometry(rect->left, rect->top, rect->Width(), rect->Height());
        }
        if (minimized) {
            m_widget.showMinimized();
        } else {
            m_widget.show();
        }
    }

    void Append(const std::string& text) override { m_widget.Append(QString::fromUtf8(text)); }
    bool IsMinimized() const override { return m_widget.isMinimized(); }
    Rect GetNormalRect() const override {
        const QRect r = m_widget.isMinimized() || m_widget.isMaximized() ? m_widget.normalGeometry()
                                                                            : m_widget.geometry();
        // QRect::right() is left + width - 1, so the half-open edge is built from the width: left
        // 10 and width 200 give 210, not 209.
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }

private:
    CMonitorWidget m_widget;
};

}  // namespace

std::unique_ptr<ITextWindow> CQtTextWindowFactory::Create(const std::optional<Rect>& rect, bool minimized) {
    // Qt aborts when a QWidget is made without a QApplication, so a console or plain GUI
    // application gets null instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return nullptr;
    }
    return std::make_unique<CQtTextWindow>(rect, minimized);
}

ITextWindowFactory& GetTextWindowFactory() { return InstalledOr<ITextWindowFactory, CQtTextWindowFactory>(); }

void InstallTextWindowFactory(ITextWindowFactory* factory) { InstalledSlot<ITextWindowFactory>() = factory; }

}  // namespace Platform
