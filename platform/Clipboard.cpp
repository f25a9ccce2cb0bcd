#include "platform/Clipboard.h"

#include "platform/Installed.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace Platform {

void CQtClipboard::SetText(const std::string& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString::fromUtf8(text), QClipboard::Clipboard);
    }
}

IClipboard& GetClipboard() { return InstalledOr<IClipboard, CQtClipboard>(); }

void InstallClipboard(IClipboard* clipboard) { InstalledSlot<IClipboard>() = clipboard; }

}  // namespace Platform
