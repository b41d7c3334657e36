#include "platform/file_manager.h"

#include "platform/native_names.h"

#include <QAtomicPointer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kestrova::platform {

namespace {

constexpr int kBusTimeoutMs = 2000;

QAtomicPointer<FileManagerService>& installedService()
{
    static QAtomicPointer<FileManagerService> service;
    return service;
}

// Absolute and clean: a folder given as "dir/" is treated as the item "dir".
QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString DesktopFileManager::itemUri(const QString& path)
{
    return QString::fromLatin1(fileUriOf(cleanAbsolute(path)));
}

QString DesktopFileManager::containingFolder(const QString& path)
{
    return QFileInfo(cleanAbsolute(path)).absolutePath();
}

void DesktopFileManager::reveal(const QString& path)
{
    // The caller has looked at the path beside the window (showInFolder).
    if (path.isEmpty())
        return;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{itemUri(path)} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    QDesktopServices::openUrl(fileUrlOf(containingFolder(path)));
}

FileManagerService& fileManager()
{
    if (FileManagerService* service = installedService().loadAcquire())
        return *service;
    static DesktopFileManager desktop;
    return desktop;
}

void setFileManagerForTesting(FileManagerService* service)
{
    installedService().storeRelease(service);
}

} // namespace kestrova::platform
