#include "platform/Shell.h"

#include "platform/Installed.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace Platform {

bool CDesktopShell::OpenDocument(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

IShell& GetShell() { return InstalledOr<IShell, CDesktopShell>(); }

void InstallShell(IShell* shell) { InstalledSlot<IShell>() = shell; }

}  // namespace Platform
