#include "platform/path_look.h"

#include "platform/native_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <sys/stat.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrova::platform {

namespace {

std::mutex hookMutex;
std::function<void(const QString&)>& lookHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// What the caller and the look's thread share: the caller waits on it for
// a moment; the thread tells its end, and posts the caller's `later` when
// the caller went on without the answer.
struct Look {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool callerLeft = false;
    qsizetype at = 0;
    QStringList paths;
    QPointer<QObject> context;
    std::function<void()> later;
};

void lookAtEach(const std::shared_ptr<Look>& look)
{
    for (qsizetype i = 0; i < look->paths.size(); ++i) {
        {
            const std::lock_guard lock(look->mutex);
            look->at = i;
        }
        const QString& path = look->paths.at(i);
        std::function<void(const QString&)> hook;
        {
            const std::lock_guard lock(hookMutex);
            hook = lookHook();
        }
        if (hook)
            hook(path);
        struct ::stat st {};
        // Whatever it finds: the file system has answered.
        (void)::lstat(nativeName(path).constData(), &st);
    }
    std::unique_lock lock(look->mutex);
    look->done = true;
    look->ended.notify_all();
    if (!look->callerLeft)
        return;
    lock.unlock();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [look] {
            if (look->context && look->later)
                look->later();
        },
        Qt::QueuedConnection);
}

} // namespace

PathAnswer lookAtPaths(QObject* context, const QStringList& paths, std::function<void()> later, QString* heldOn,
                       std::chrono::milliseconds wait)
{
    auto look = std::make_shared<Look>();
    for (const QString& path : paths) {
        if (!path.isEmpty())
            look->paths.append(path);
    }
    if (look->paths.isEmpty())
        return PathAnswer::Answered;
    look->context = context;
    look->later = std::move(later);
    // A thread of its own, never waited for: one that a dead mount holds
    // keeps no pool's place and no quit waiting.
    std::thread([look] { lookAtEach(look); }).detach();
    std::unique_lock lock(look->mutex);
    if (look->ended.wait_for(lock, wait, [&look] { return look->done; }))
        return PathAnswer::Answered;
    look->callerLeft = true;
    if (heldOn)
        *heldOn = look->paths.at(look->at);
    return PathAnswer::Waiting;
}

QStringList withTheirFolders(const QStringList& paths)
{
    QStringList all;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        // The folder first: a file's entry is looked up through it. It is
        // named with a closing "/", which names a folder for the look and
        // for the row alike.
        QString folder = QFileInfo(path).absolutePath();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        if (!all.contains(folder))
            all.append(folder);
        if (!all.contains(path))
            all.append(path);
    }
    return all;
}

QString notAnsweringText(const QString& path)
{
    QString folder = path.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).absolutePath();
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return QStringLiteral("The folder \"%1\" does not answer.").arg(QDir::toNativeSeparators(shownName(folder)));
}

void setPathLookHookForTesting(std::function<void(const QString& path)> hook)
{
    const std::lock_guard lock(hookMutex);
    lookHook() = std::move(hook);
}

} // namespace kestrova::platform
