#pragma once

// Used inside platform/ only: it includes Qt.

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QSocketNotifier>

#include <functional>

namespace Platform {

// Calls back from the Qt event loop when a descriptor is ready. The notifier is a child
// of the application object, so it goes with the application even when the watch lives
// longer (the instance guard lives until the process ends).
class CDescriptorWatch {
public:
    CDescriptorWatch() = default;
    ~CDescriptorWatch() { Reset(); }
    CDescriptorWatch(const CDescriptorWatch&) = delete;
    CDescriptorWatch& operator=(const CDescriptorWatch&) = delete;

    // Does nothing when there is no application object, or on another thread than its
    // (tests that poll instead).
    void Watch(int fd, QSocketNotifier::Type type, std::function<void()> onReady) {
        Reset();
        if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread()) {
            m_notifier = new QSocketNotifier(fd, type, app);
            QObject::connect(m_notifier.data(), &QSocketNotifier::activated, m_notifier.data(),
                             [callback = std::move(onReady)] { callback(); });
        }
    }
    void Reset() { delete m_notifier.data(); }

private:
    QPointer<QSocketNotifier> m_notifier;
};

}  // namespace Platform
