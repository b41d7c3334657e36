#pragma once

// The outside services an ending job uses: the desktop's notifications, its
// trash and the system's power-off. Each is a small interface with the real
// service behind it and a fake for tests. While QStandardPaths' test mode is
// on the real notifications and power-off refuse to act, so that no test can
// notify or power off; the real trash is the one under HOME (tests that use
// it point HOME at a folder of their own).

#include "platform/shown_text.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <vector>

namespace kestrova::platform {

class NotificationService {
public:
    virtual ~NotificationService() = default;
    // Shows a desktop notification; reports nothing. Its texts are shown
    // as the batch row shows a file's name.
    virtual void notify(const ShownText& title, const ShownText& body, const QString& iconPath) = 0;
};

// org.freedesktop.Notifications.Notify on the session bus, without waiting
// for the answer.
class DesktopNotifications : public NotificationService {
public:
    void notify(const ShownText& title, const ShownText& body, const QString& iconPath) override;
};

class FakeNotifications : public NotificationService {
public:
    struct Shown {
        QString title;
        QString body;
        QString iconPath;
    };
    void notify(const ShownText& title, const ShownText& body, const QString& iconPath) override
    {
        shown.push_back({title.text(), body.text(), iconPath});
    }
    std::vector<Shown> shown;
};

class PowerService {
public:
    virtual ~PowerService() = default;
    // Asks the system to power off; true when the request was sent.
    virtual bool powerOff() = 0;
};

// org.freedesktop.login1.Manager.PowerOff(interactive) on the system bus,
// without waiting for the answer (an authorisation prompt may take long).
class LogindPower : public PowerService {
public:
    bool powerOff() override;
};

class FakePower : public PowerService {
public:
    bool powerOff() override
    {
        ++requests;
        return true;
    }
    int requests = 0;
};

// What became of a move to the trash: moved (under `trashedAs`, the entry
// in the trash's "files" folder), or left where it is, `refusal` saying why.
struct TrashMove {
    bool moved = false;
    QString trashedAs;
    QString refusal;
};

class TrashService {
public:
    virtual ~TrashService() = default;
    // Moves a file or folder to the trash; on failure it stays where it is.
    virtual TrashMove moveToTrash(const QString& path) = 0;
};

// The desktop's trash: the freedesktop.org trash of the file's device
// (platform/freedesktop_trash.h), the home one under the generic data
// location.
class DesktopTrash : public TrashService {
public:
    TrashMove moveToTrash(const QString& path) override;
};

// Records what it was given and moves nothing; with `refusal` set it
// refuses every move with that reason. Jobs trash their sources beside the
// window, several at once, so what it records is held under a lock.
class FakeTrash : public TrashService {
public:
    TrashMove moveToTrash(const QString& path) override
    {
        const QMutexLocker lock(&mutex_);
        moved_ << path;
        TrashMove move;
        move.moved = refusal_.isEmpty();
        move.refusal = refusal_;
        return move;
    }
    QStringList moved() const
    {
        const QMutexLocker lock(&mutex_);
        return moved_;
    }
    void clearMoved()
    {
        const QMutexLocker lock(&mutex_);
        moved_.clear();
    }
    void setRefusal(const QString& refusal)
    {
        const QMutexLocker lock(&mutex_);
        refusal_ = refusal;
    }

private:
    mutable QMutex mutex_;
    QStringList moved_;
    QString refusal_;
};

// The services in use: the real ones unless a test installed others
// (not owned; nullptr restores the real one).
NotificationService& notificationService();
void setNotificationServiceForTesting(NotificationService* service);
PowerService& powerService();
void setPowerServiceForTesting(PowerService* service);
TrashService& trashService();
void setTrashServiceForTesting(TrashService* service);

} // namespace kestrova::platform
