#include "platform/path_look.h"

#include "platform/native_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <sys/stat.h>

#include <algorithm>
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
    std::function<void()> work;
    QPointer<QObject> context;
    std::function<void()> later;
    QString heldFolder; // registered as held once the caller left
};

// The folders an unanswered look is held in, by how many looks: a caller
// whose paths lie there does not wait for its own look.
std::mutex heldFoldersMutex;
QHash<QString, int>& heldFolders()
{
    static QHash<QString, int> folders;
    return folders;
}

QString folderOf(const QString& path)
{
    if (path.endsWith(QLatin1Char('/')))
        return path.size() > 1 ? path.chopped(1) : path;
    return QFileInfo(path).absolutePath();
}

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
    if (look->work) {
        try {
            look->work();
        } catch (...) {
            // The work tells its failures in its result.
        }
    }
    std::unique_lock lock(look->mutex);
    look->done = true;
    look->ended.notify_all();
    if (!look->callerLeft)
        return;
    const QString heldFolder = look->heldFolder;
    lock.unlock();
    {
        const std::lock_guard heldLock(heldFoldersMutex);
        if (auto found = heldFolders().find(heldFolder); found != heldFolders().end() && --found.value() <= 0)
            heldFolders().erase(found);
    }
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

bool anyFolderHeld(const QStringList& paths)
{
    const std::lock_guard lock(heldFoldersMutex);
    if (heldFolders().isEmpty())
        return false;
    return std::any_of(paths.begin(), paths.end(),
                       [](const QString& path) { return heldFolders().contains(folderOf(path)); });
}

} // namespace

PathAnswer workBeside(QObject* context, const QStringList& paths, std::function<void()> work,
                      std::function<void()> later, QString* heldOn, std::chrono::milliseconds wait)
{
    auto look = std::make_shared<Look>();
    for (const QString& path : paths) {
        if (!path.isEmpty())
            look->paths.append(path);
    }
    if (look->paths.isEmpty() && !work)
        return PathAnswer::Answered;
    look->work = std::move(work);
    look->context = context;
    look->later = std::move(later);
    // A folder an earlier look is held in answers no sooner for this one.
    if (anyFolderHeld(look->paths))
        wait = std::chrono::milliseconds(0);
    // A thread of its own, never waited for: one that a dead mount holds
    // keeps no pool's place and no quit waiting.
    std::thread([look] { lookAtEach(look); }).detach();
    std::unique_lock lock(look->mutex);
    if (look->ended.wait_for(lock, wait, [&look] { return look->done; }))
        return PathAnswer::Answered;
    look->callerLeft = true;
    const QString held = look->paths.isEmpty() ? QString() : look->paths.at(look->at);
    look->heldFolder = folderOf(held);
    {
        const std::lock_guard heldLock(heldFoldersMutex);
        ++heldFolders()[look->heldFolder];
    }
    if (heldOn)
        *heldOn = held;
    return PathAnswer::Waiting;
}

PathAnswer lookAtPaths(QObject* context, const QStringList& paths, std::function<void()> later, QString* heldOn,
                       std::chrono::milliseconds wait)
{
    return workBeside(context, paths, {}, std::move(later), heldOn, wait);
}

bool folderIsHeld(const QString& folder)
{
    const std::lock_guard lock(heldFoldersMutex);
    return heldFolders().contains(folder);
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
