#include "Editor/shell/SplashWindow.h"

#include "Editor/shell/ShellResources.h"
#include "foundation/gt/TimeoutTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>


namespace {

class CSplashWidget final : public QWidget {
public:
    explicit CSplashWidget(const QPixmap& picture)
        : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(picture) {
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(picture.size());
        setWindowTitle(QApplication::applicationName());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_picture); }

private:
    QPixmap m_picture;
};

constexpr int kMinimumTimeId = 0;

}  // namespace

struct CSplashWindow::SImpl {
    QPointer<QWidget> window;
    GT::CTimeoutTable timeouts;
};

CSplashWindow& CSplashWindow::GetInstance() {
    static CSplashWindow splash;
    return splash;
}

CSplashWindow::~CSplashWindow() = default;

QWidget* CSplashWindow::GetWindow() const { return m_impl ? m_impl->window.data() : nullptr; }

void CSplashWindow::Show(std::int32_t bitmapId, std::int32_t iconId, std::int32_t minimumMilliseconds) {
    if (!m_impl) {
        m_impl = std::make_unique<SImpl>();
    }
    if (!m_impl->window && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QPixmap picture(QString::fromStdString(FindResourceImage(bitmapId)));
        if (!picture.isNull()) {
            auto* window = new CSplashWidget(picture);
            const std::string icon = FindResourceImage(iconId);
            if (!icon.empty()) {
                window->setWindowIcon(QIcon(QString::fromStdString(icon)));
            }
            window->show();
            window->repaint();
            m_impl->window = window;
        }
    }
    m_impl->timeouts.Start(kMinimumTimeId, minimumMilliseconds);
}

void CSplashWindow::BringToTop() {
    if (m_impl && m_impl->window) {
        m_impl->window->raise();
        m_impl->window->repaint();
    }
}

void CSplashWindow::Hide() {
    if (!m_impl) {
        return;
    }
    const std::int32_t remaining = m_impl->timeouts.GetRemaining(kMinimumTimeId);
    if (remaining > 0) {
        GT::Sleep(static_cast<std::uint32_t>(remaining));
    }
    m_impl->timeouts.Remove(kMinimumTimeId);
    if (m_impl->window) {
        m_impl->window->close();
        m_impl->window = nullptr;
    }
}
