#include "platform/path_look.h"

#include "platform/native_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// What the caller's thread and the look's thread share: the look tells its
// end and posts the caller's `then`; the caller's timer, at the bound,
// tells the caller where the look is held when it has not ended.
struct Look {
    std::mutex mutex;
    std::condition_variable ended; // for a caller that waits (workWithin)
    bool done = false;
    bool held = false; // the bound passed first: its folder is counted held
    qsizetype at = 0;
    QStringList paths;
    std::function<void()> work;
    QPointer<QObject> context;
    std::function<void()> then;
    std::function<void(const QString&)> toldHeld;
    QString heldFolder;
    // Since the look was asked, its bound, and its thread once it runs.
    QElapsedTimer since;
    std::chrono::milliseconds bound{0};
    std::atomic<pid_t> thread{0};
};

// How many times as busy as its processors the machine is now: 1 on a
// machine with a processor to spare, more on a busy one (the load of the
// last minute, or the threads that want a processor right now, against
// the processors). Read from /proc, which never stalls, once a second.
double machineBusyness()
{
    static std::mutex mutex;
    static QElapsedTimer age;
    static double busyness = 1;
    const std::lock_guard lock(mutex);
    if (age.isValid() && !age.hasExpired(1000))
        return busyness;
    age.start();
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return busyness;
    // "12.17 9.09 4.14 18/353 22493": the load of the last minute, then the
    // threads that run or wait to run, of all of them.
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    const double minute = fields.value(0).toDouble();
    const double running = fields.value(3).split('/').value(0).toDouble();
    const double processors = double(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    busyness = std::max(1.0, std::max(minute, running) / processors);
    return busyness;
}

// Whether the look's thread runs, or waits for a processor to run on (or
// has not begun yet): a look held in a file system sleeps in the kernel.
bool waitsForProcessor(const Look& look)
{
    const pid_t thread = look.thread.load();
    if (thread == 0)
        return true;
    QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // "tid (name) S ...": the state follows the name, which may hold
    // anything but ends with the last ')'.
    const QByteArray stat = file.readAll();
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() && stat.at(end + 2) == 'R';
}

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
    look->thread = pid_t(::syscall(SYS_gettid));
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
    const bool wasHeld = look->held;
    const QString heldFolder = look->heldFolder;
    lock.unlock();
    if (wasHeld && !heldFolder.isEmpty()) {
        const std::lock_guard heldLock(heldFoldersMutex);
        if (auto found = heldFolders().find(heldFolder); found != heldFolders().end() && --found.value() <= 0)
            heldFolders().erase(found);
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !look->then)
        return;
    QMetaObject::invokeMethod(
        app,
        [look] {
            // The look's end is taken under its lock, so what its work wrote
            // is seen here whole, not only through the event queue's order.
            {
                const std::lock_guard lock(look->mutex);
            }
            if (look->context)
                look->then();
        },
        Qt::QueuedConnection);
}

// Counts a look not ended by its bound as held, where it is held; false
// when it has ended. The look's mutex is held by `lock`, and let go.
bool markHeld(const std::shared_ptr<Look>& look, std::unique_lock<std::mutex>& lock, QString* heldOnOut)
{
    if (look->done)
        return false;
    look->held = true;
    const QString heldOn = look->paths.isEmpty() ? QString() : look->paths.at(look->at);
    // A look that names no path is held in no folder it could name.
    look->heldFolder = heldOn.isEmpty() ? QString() : folderOf(heldOn);
    if (!look->heldFolder.isEmpty()) {
        // Counted before the look may end and take its count back.
        const std::lock_guard heldLock(heldFoldersMutex);
        ++heldFolders()[look->heldFolder];
    }
    lock.unlock();
    if (heldOnOut)
        *heldOnOut = heldOn;
    return true;
}

// At the bound, on the caller's thread: a look not ended by then is held,
// once the bound stretched by what the machine is doing has passed too and
// its thread sleeps in the kernel rather than wait for a processor; until
// then it is looked at again.
void tellWhereHeld(const std::shared_ptr<Look>& look)
{
    if (look->bound.count() > 0) {
        {
            const std::lock_guard lock(look->mutex);
            if (look->done)
                return;
        }
        const qint64 boundMs = look->bound.count();
        const qint64 stretchedMs = qint64(double(boundMs) * machineBusyness());
        const qint64 waited = look->since.elapsed();
        if (waited < stretchedMs || waitsForProcessor(*look)) {
            const qint64 again = std::clamp<qint64>(stretchedMs - waited, 50, std::max<qint64>(boundMs / 4, 50));
            if (QObject* context = look->context.data())
                QTimer::singleShot(std::chrono::milliseconds(again), context, [look] { tellWhereHeld(look); });
            return;
        }
    }
    std::unique_lock lock(look->mutex);
    QString heldOn;
    if (markHeld(look, lock, &heldOn) && look->toldHeld)
        look->toldHeld(heldOn);
}

bool anyFolderHeld(const QStringList& paths)
{
    const std::lock_guard lock(heldFoldersMutex);
    if (heldFolders().isEmpty())
        return false;
    return std::any_of(paths.begin(), paths.end(),
                       [](const QString& path) { return heldFolders().contains(folderOf(path)); });
}

// A look at the paths given (the empty ones left out) that does `work`.
std::shared_ptr<Look> newLook(const QStringList& paths, std::function<void()> work, QObject* context)
{
    auto look = std::make_shared<Look>();
    for (const QString& path : paths) {
        if (!path.isEmpty())
            look->paths.append(path);
    }
    look->work = std::move(work);
    look->context = context;
    look->since.start();
    return look;
}

} // namespace

void workBeside(QObject* context, const QStringList& paths, std::function<void()> work, std::function<void()> then,
                std::function<void(const QString& heldOn)> held, std::chrono::milliseconds bound)
{
    const std::shared_ptr<Look> look = newLook(paths, std::move(work), context);
    if (context) {
        look->then = std::move(then);
        look->toldHeld = std::move(held);
    }
    // A folder an earlier look is held in answers no sooner for this one.
    if (anyFolderHeld(look->paths))
        bound = std::chrono::milliseconds(0);
    look->bound = bound;
    if (context) {
        QTimer::singleShot(bound, context, [look] { tellWhereHeld(look); });
    }
    // A thread of its own, never waited for: one that a dead mount holds
    // keeps no pool's place and no quit waiting.
    std::thread([look] { lookAtEach(look); }).detach();
}

bool workWithin(const QStringList& paths, std::function<void()> work, QString* heldOn, std::chrono::milliseconds wait,
                QObject* context, std::function<void()> later)
{
    const std::shared_ptr<Look> look = newLook(paths, std::move(work), context);
    if (anyFolderHeld(look->paths))
        wait = std::chrono::milliseconds(0);
    std::thread([look] { lookAtEach(look); }).detach();
    std::unique_lock lock(look->mutex);
    if (look->ended.wait_for(lock, wait, [&look] { return look->done; }))
        return true;
    // Still under way: the late answer goes to the caller's context (set
    // while the look cannot end, so that its end sees it).
    if (context)
        look->then = std::move(later);
    return !markHeld(look, lock, heldOn);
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

bool isNotAnsweringText(const QString& text)
{
    return text.startsWith(QStringLiteral("The folder \"")) && text.endsWith(QStringLiteral("\" does not answer."));
}

void setPathLookHookForTesting(std::function<void(const QString& path)> hook)
{
    const std::lock_guard lock(hookMutex);
    lookHook() = std::move(hook);
}

} // namespace kestrova::platform
