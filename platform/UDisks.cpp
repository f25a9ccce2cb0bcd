/*
 * Talks to udisks2 over the system bus with blocking Qt D-Bus calls. A listing asks the manager
 * for the block device paths, then reads the properties of each one in further calls; the object
 * paths it yields are what Unmount and PowerOff take. Requests all pass through one helper, which
 * turns a missing bus, an error reply or a timeout into false. Nothing is cached, so each listing
 * shows the state at the time of the call.
 */
#include "platform/UDisks.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QVariantMap>

namespace Platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
// Unmounting a stick with unwritten data can take a while.
constexpr int kCallTimeoutMs = 60000;

class CSystemUDisks final : public IUDisks {
public:
    bool ListBlocks(std::vector<CUDisksBlock>& blocks) override {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                                                           QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                                           QStringLiteral("GetBlockDevices"));
        // The method takes an options map, which must be sent even when empty for the signature to
        // match.
        call << QVariantMap();
        QDBusMessage reply;
        if (!Call(call, reply) || reply.arguments().isEmpty()) {
            return false;
        }
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
        // Cleared only after a good reply, so a failed call leaves the caller's list as it was.
        blocks.clear();
        for (const QDBusObjectPath& path : paths) {
            QVariantMap block;
            // A device can disappear between the listing and this call; it is skipped and the rest
            // are still reported.
            if (!GetAll(path.path(), QStringLiteral("org.freedesktop.UDisks2.Block"), block)) {
                continue;
            }
            CUDisksBlock info;
            info.objectPath = path.path().toStdString();
            info.deviceNumber = block.value(QStringLiteral("DeviceNumber")).toULongLong();
            // A D-Bus object path cannot be empty, so udisks2 writes "/" for "no drive"; that
            // becomes the empty string here.
            const QString drive = block.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
            info.drive = drive == QLatin1String("/") ? std::string() : drive.toStdString();
            QVariantMap filesystem;
            // This fails for a block without a file system, such as a whole partitioned disk, and
            // mounted then stays false.
            if (GetAll(path.path(), QStringLiteral("org.freedesktop.UDisks2.Filesystem"), filesystem)) {
                const QVariant points = filesystem.value(QStringLiteral("MountPoints"));
                // Mount points arrive as byte arrays, since paths need not be valid UTF-8; only
                // whether there are some matters.
                info.mounted = !qdbus_cast<QList<QByteArray>>(points).isEmpty();
            }
            blocks.push_back(std::move(info));
        }
        return true;
    }

    bool Unmount(const std::string& blockObjectPath) override {
        return CallWithOptions(blockObjectPath, QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                               QStringLiteral("Unmount"));
    }

    bool PowerOff(const std::string& driveObjectPath) override {
        return CallWithOptions(driveObjectPath, QStringLiteral("org.freedesktop.UDisks2.Drive"),
                               QStringLiteral("PowerOff"));
    }

private:
    static bool Call(const QDBusMessage& call, QDBusMessage& reply) {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            return false;
        }
        // Holds up the calling thread until the reply or the timeout; a timeout comes back as an
        // error message, not as a reply.
        reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    static bool GetAll(const QString& path, const QString& interface, QVariantMap& properties) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call << interface;
        QDBusMessage reply;
        if (!Call(call, reply) || reply.arguments().isEmpty()) {
            return false;
        }
        properties = qdbus_cast<QVariantMap>(reply.arguments().at(0));
        return true;
    }

    static bool CallWithOptions(const std::string& path, const QString& interface, const QString& method) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, QString::fromStdString(path), interface, method);
        call << QVariantMap();
        QDBusMessage reply;
        return Call(call, reply);
    }
};

}  // namespace

std::unique_ptr<IUDisks> CreateSystemUDisks() { return std::make_unique<CSystemUDisks>(); }

}  // namespace Platform
