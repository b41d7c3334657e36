#pragma once

// The "Finished Processing" notifications of the main window. A centre
// stands for the program towards the desktop's notification service: it is
// made with the application's name and its identity, and shows each
// notification through the service in use (platform::notificationService(),
// the freedesktop one, or a test's fake).

#include <QString>
#include <QStringList>

namespace kestrova {

// One notification: a picture and two text lines.
struct FinishNotification {
    QString Image; // full path of the picture file; empty for none
    QStringList Text{QString(), QString()};
};

class NotificationCenter {
public:
    NotificationCenter(const QString& applicationName, const QString& applicationId);

    // The identity of the program: company, product, sub-product and
    // version joined by dots.
    static QString configureAUMI(const QString& company, const QString& product, const QString& subProduct,
                                 const QString& version);

    QString applicationName() const { return m_name; }
    QString applicationId() const { return m_id; }

    // Hands the notification to the desktop's service.
    void ShowNotification(const FinishNotification& notification);

private:
    QString m_name;
    QString m_id;
};

} // namespace kestrova
