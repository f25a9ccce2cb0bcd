/*
 * Pushes at most one cursor on Qt's override stack, with a flag that lets End pop only what Begin
 * pushed.
 */
#include "platform/WaitCursor.h"

#include "platform/Installed.h"

#include <QCursor>
#include <QGuiApplication>

namespace Platform {

void CQtWaitCursor::Begin() {
    if (m_shown || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
}

void CQtWaitCursor::End() {
    if (!m_shown) {
        return;
    }
    // Cleared even when the application object is already gone, so a later Begin can push again.
    m_shown = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::restoreOverrideCursor();
    }
}

IWaitCursor& GetWaitCursor() { return InstalledOr<IWaitCursor, CQtWaitCursor>(); }

void InstallWaitCursor(IWaitCursor* cursor) { InstalledSlot<IWaitCursor>() = cursor; }

}  // namespace Platform
