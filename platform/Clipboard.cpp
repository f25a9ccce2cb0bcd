/*
 * Moves text and typed data between the program and the desktop clipboard through Qt. Each
 * CQtClipboard method asks SystemClipboard first; on null the setters do nothing and GetData
 * returns nothing. InstallClipboard writes the slot for IClipboard, and GetClipboard hands out the
 * implementation in use.
 */
#include "platform/Clipboard.h"

#include "platform/Installed.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace Platform {

namespace {

QClipboard* SystemClipboard()
{
    // A console-only QCoreApplication fails this cast, as does a missing instance, so both end in
    // null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

}  // namespace

void CQtClipboard::SetText(const std::string& text) {
    if (QClipboard* clipboard = SystemClipboard()) {
        clipboard->setText(QString::fromUtf8(text), QClipboard::Clipboard);
    }
}

void CQtClipboard::SetData(const std::string& mimeType, const std::string& data, const std::string& text) {
    if (QClipboard* clipboard = SystemClipboard()) {
        auto* mime = new QMimeData;
        mime->setData(QString::fromStdString(mimeType), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
        mime->setText(QString::fromUtf8(text));
        clipboard->setMimeData(mime, QClipboard::Clipboard);  // the clipboard owns it
    }
}

std::optional<std::string> CQtClipboard::GetData(const std::string& mimeType) const {
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    const QString type = QString::fromStdString(mimeType);
    // Testing the format first keeps an absent type (no value) apart from a present but empty one
    // (an empty string).
    if (!mime || !mime->hasFormat(type))
        return std::nullopt;
    const QByteArray data = mime->data(type);
    // The explicit size keeps NUL bytes inside the data.
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

IClipboard& GetClipboard() { return InstalledOr<IClipboard, CQtClipboard>(); }

void InstallClipboard(IClipboard* clipboard) { InstalledSlot<IClipboard>() = clipboard; }

}  // namespace Platform
