/*
 * Turns a question in the program's own enums into one modal Qt box and its result back into an
 * answer, with GetMessageBox choosing the implementation through the slot that InstallMessageBox
 * sets.
 */
#include "platform/MessageBox.h"

#include "platform/Installed.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

namespace Platform {

EMessageAnswer CQtMessageBox::Show(const std::string& text, EMessageButtons buttons, EMessageIcon icon) {
    // The cast also fails for a plain QCoreApplication or QGuiApplication, under which no widget
    // may be created.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return EMessageAnswer::Closed;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    switch (buttons) {
    case EMessageButtons::Ok: standard = QMessageBox::Ok; break;
    case EMessageButtons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    case EMessageButtons::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case EMessageButtons::YesNoCancel: standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox::Icon qtIcon = QMessageBox::Warning;
    switch (icon) {
    case EMessageIcon::Question: qtIcon = QMessageBox::Question; break;
    case EMessageIcon::Error: qtIcon = QMessageBox::Critical; break;
    case EMessageIcon::Warning: qtIcon = QMessageBox::Warning; break;
    }
    // With no active window the parent is null and the box stands alone.
    QMessageBox box(qtIcon, QApplication::applicationDisplayName(), QString::fromUtf8(text), standard,
                    QApplication::activeWindow());
    // Qt reports Esc or a closed window as the box's escape button: Cancel where there is one, No
    // for YesNo, and Ok when it stands alone.
    switch (box.exec()) {
    case QMessageBox::Ok: return EMessageAnswer::Ok;
    case QMessageBox::Cancel: return EMessageAnswer::Cancel;
    case QMessageBox::Yes: return EMessageAnswer::Yes;
    case QMessageBox::No: return EMessageAnswer::No;
    default: return EMessageAnswer::Closed;
    }
}

IMessageBox& GetMessageBox() { return InstalledOr<IMessageBox, CQtMessageBox>(); }

void InstallMessageBox(IMessageBox* box) { InstalledSlot<IMessageBox>() = box; }

}  // namespace Platform
