/*
 * Tells the desktop that a file has finished. MainWindow::showNotification() makes the centre on
 * its first call and keeps it in Center, then fills a FinishNotification with the icon's path and
 * two lines of text and hands it through the centre to the notification service. The icon is
 * written to disk on demand; when that fails the path is empty and the notification still goes out
 * with its text.
 */
#include "ui/main/notification_center.h"

#include "app/image_assets.h"
#include "platform/checked_save.h"
#include "platform/desktop_services.h"
#include "platform/native_names.h"
#include "platform/user_folders.h"
#include "ui/main/main_window.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace kestrova {

NotificationCenter::NotificationCenter(const QString& applicationName, const QString& applicationId)
    : m_name(applicationName), m_id(applicationId)
{}

QString NotificationCenter::configureAUMI(const QString& company, const QString& product, const QString& subProduct,
                                          const QString& version)
{
    return QStringList{company, product, subProduct, version}.join(QLatin1Char('.'));
}

void NotificationCenter::ShowNotification(const FinishNotification& notification)
{
    platform::notificationService().notify(notification.Text.value(0), notification.Text.value(1), notification.Image);
}

namespace {

// The picture of the notifications: the desktop's service takes a file, so
// the program's icon is written into the per-user folder, once a run.
QString notificationIconPath()
{
    static QString written;
    QString path = QDir(platform::userDataFolder()).filePath(QStringLiteral("AboutIcon.png"));
    // The path is compared as well as the file looked for, so a per-user folder that changed or a
    // picture deleted during the run leads to a new write.
    if (written == path && QFileInfo(path).isFile())
        return path;
    const PictureRef icon = ImageAssets::AboutIcon();
    if (!icon || !platform::ensureUserDataFolder())
        return QString();
    platform::CheckedSave file(path);
    if (!file.open())
        return QString();
    file.noteDeviceResult(icon->image().save(&file.device(), "PNG"));
    if (!file.commit())
        return QString();
    // Set only after the commit, so a failed save is tried again at the next notification.
    written = path;
    return written;
}

} // namespace

void MainWindow::showNotification(const File& file)
{
    // A notification is a courtesy: nothing that goes wrong here reaches the
    // job that asked for it.
    try {
        if (!Center) {
            const QString id = NotificationCenter::configureAUMI(QStringLiteral("Quillmar"), QStringLiteral("A"),
                                                                 QStringLiteral("B"), QStringLiteral("3.0"));
            Center = std::make_unique<NotificationCenter>(QStringLiteral("Kestrova"), id);
        }
        auto notification = std::make_shared<FinishNotification>();
        notification->Image = notificationIconPath();
        const FileItem& finished = requireObject(file, "finished file");
        // Assigning by index relies on the two empty strings Text starts with, as a QStringList
        // does not grow through operator[].
        notification->Text[0] = QStringLiteral("Finished Processing");
        notification->Text[1] = platform::shownName(finished.name());
        currentNotification = notification;
        Center->ShowNotification(*notification);
    } catch (const std::exception&) {
    }
}

} // namespace kestrova
