/*
 * Fills the about dialog's controls from the program's version strings while the dialog
 * initialises, then hands over to CDialogA for the placement. Icons come from one table shared by
 * the whole program, which RegisterIconResource fills and LoadIcon reads, so an icon must be
 * registered before the dialog opens.
 */
#include "foundation/ul/AboutDialog.h"

#include "foundation/gt/Text.h"
#include "foundation/gt/Version.h"
#include "foundation/ul/WindowServices.h"
#include "platform/QtWindow.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

#include <cstdio>
#include <map>

namespace UL {

namespace {

// The map is created on first use, so registering from another file's static initialiser works
// too.
std::map<std::int32_t, std::string>& IconFiles() {
    static std::map<std::int32_t, std::string> files;
    return files;
}

// An unregistered id gives a null icon, which makes OnInitDialog leave the icon control as it is.
QIcon LoadIcon(std::int32_t id) {
    if (id == -1) {
        return QApplication::windowIcon();
    }
    const auto it = IconFiles().find(id);
    return it == IconFiles().end() ? QIcon() : QIcon(QString::fromStdString(it->second));
}

}  // namespace

void RegisterIconResource(std::int32_t id, const std::string& imagePath) { IconFiles()[id] = imagePath; }

std::string MakeAboutVersionText(const std::string& fileVersion, const std::string& productVersion,
                                 bool withProductNumbers) {
    std::string text = "Version " + fileVersion;
    if (withProductNumbers) {
        int numbers[4] = {0, 0, 0, 0};
        std::sscanf(productVersion.c_str(), "%d,%d,%d,%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
        text += GT::Format(" (%d%d%d%d)", numbers[0], numbers[1], numbers[2], numbers[3]);
    }
    return text;
}

CAboutDialog::CAboutDialog(std::int32_t templateId, std::int32_t iconId, std::int32_t iconControlId,
                           std::int32_t descriptionControlId, std::int32_t versionControlId,
                           std::int32_t legalNoticeControlId)
    : CDialogA(templateId), m_iconId(iconId), m_iconControlId(iconControlId),
      m_descriptionControlId(descriptionControlId), m_versionControlId(versionControlId),
      m_legalNoticeControlId(legalNoticeControlId) {}

bool CAboutDialog::OnInitDialog() {
    const WindowHandle dialog = GetSafeHwnd();
    const std::string description = GT::GetInstanceVersionString("FileDescription");
    SetWindowText(dialog, "About " + description);

    const QIcon icon = LoadIcon(m_iconId);
    auto* iconControl = qobject_cast<QLabel*>(Platform::ToWidget(GetDlgItem(m_iconControlId)));
    if (!icon.isNull() && iconControl) {
        iconControl->setPixmap(icon.pixmap(iconControl->size()));
    }

    SetDlgItemText(dialog, m_descriptionControlId, description);
    // The key is read once, here; pressing it later does not change the text.
    const bool control = Platform::GetWindowSystem().GetKeyboardModifiers() & Platform::kControlKey;
    SetDlgItemText(dialog, m_versionControlId,
                   MakeAboutVersionText(GT::GetInstanceVersionString("FileVersion"),
                                        GT::GetInstanceVersionString("ProductVersion"), control));
    SetDlgItemText(dialog, m_legalNoticeControlId, GT::GetInstanceVersionString("LegalCopyright"));
    return CDialogA::OnInitDialog();
}

}  // namespace UL
