/*
 * Reaches the desktop's notifications, power-off and trash, each through an accessor that returns
 * a replacement if one is installed and otherwise a real service built on first use. The
 * replacements sit in atomic pointers, so an accessor may run on another thread than the setter.
 * Notifications and power-off go out as D-Bus messages whose answers are not waited for.
 */
#include "platform/desktop_services.h"

#include "platform/freedesktop_trash.h"
#include "platform/native_names.h"

#include <QAtomicPointer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QVariantMap>

namespace kestrova::platform {

namespace {

Q_LOGGING_CATEGORY(servicesLog, "kestrova.engine.services", QtInfoMsg)

QAtomicPointer<NotificationService>& installedNotifications()
{
    static QAtomicPointer<NotificationService> service;
    return service;
}

QAtomicPointer<PowerService>& installedPower()
{
    static QAtomicPointer<PowerService> service;
    return service;
}

QAtomicPointer<TrashService>& installedTrash()
{
    static QAtomicPointer<TrashService> service;
    return service;
}

} // namespace

void DesktopNotifications::notify(const ShownText& title, const ShownText& body, const QString& iconPath)
{
    // Checked before the bus is touched, so a test run does not even ask for a connection here.
    if (QStandardPaths::isTestModeEnabled()) {
        qCInfo(servicesLog) << "notification not shown in test mode:" << title.text() << body.text();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The arguments appended below must keep their order and exact C++ types, as Qt derives the
    // D-Bus signature from them: uint 0 replaces no earlier notification, int -1 leaves the time
    // on screen to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QString icon = iconPath.isEmpty() ? QString() : QString::fromLatin1(fileUriOf(iconPath));
    // Servers may read the body as markup: a file name is shown as it is.
    call << QStringLiteral("Kestrova") << uint(0) << icon << title.text() << body.text().toHtmlEscaped()
         << QStringList() << QVariantMap() << int(-1);
    bus.call(call, QDBus::NoBlock);
}

bool LogindPower::powerOff()
{
    if (QStandardPaths::isTestModeEnabled()) {
        qCWarning(servicesLog) << "power-off refused in test mode";
        return false;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << true; // interactive: the user may be asked to authorise it
    // True means just that the message was queued for sending; if logind or the user then refuses,
    // nothing here learns of it.
    return bus.send(call);
}

NotificationService& notificationService()
{
    // Pairs with the store-release in the setter, so that a thread that sees the pointer also sees
    // the finished object. A caller that keeps the returned reference goes on using that service
    // after a later change.
    if (NotificationService* service = installedNotifications().loadAcquire())
        return *service;
    static DesktopNotifications desktop;
    return desktop;
}

void setNotificationServiceForTesting(NotificationService* service)
{
    installedNotifications().storeRelease(service);
}

PowerService& powerService()
{
    if (PowerService* service = installedPower().loadAcquire())
        return *service;
    static LogindPower logind;
    return logind;
}

void setPowerServiceForTesting(PowerService* service)
{
    installedPower().storeRelease(service);
}

TrashMove DesktopTrash::moveToTrash(const QString& path)
{
    // The home trash folder is asked for anew on each move, not kept.
    return moveToFreedesktopTrash(path, homeTrashFolder());
}

TrashService& trashService()
{
    if (TrashService* service = installedTrash().loadAcquire())
        return *service;
    static DesktopTrash desktop;
    return desktop;
}

void setTrashServiceForTesting(TrashService* service)
{
    installedTrash().storeRelease(service);
}

} // namespace kestrova::platform
