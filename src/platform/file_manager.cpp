/*
 * Shows a path in the desktop's file manager, first by a D-Bus call and, if that brings no reply,
 * by running xdg-open on the containing folder. Both routes block the calling thread for a limited
 * time. An empty string means success or nothing known to have failed; other text is the reason to
 * show. fileManager() picks the service through one atomic pointer, which lets a test put its own
 * in place of the desktop's.
 */
#include "platform/file_manager.h"

#include "platform/native_names.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere else

namespace kestrova::platform {

namespace {

constexpr int kBusTimeoutMs = 2000;
constexpr int kExitLookMs = 20;

// Null means that no replacement is installed, and fileManager() then falls back to the desktop's
// service.
QAtomicPointer<FileManagerService>& installedService()
{
    static QAtomicPointer<FileManagerService> service;
    return service;
}

// Absolute and clean: a folder given as "dir/" is treated as the item "dir".
QString cleanAbsolute(const QString& path)
{
    // Without the cleaning, "/a/b/" would give "/a/b" as its containing folder; cleaned to "/a/b",
    // it gives "/a".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool shownByTheBus(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{DesktopFileManager::itemUri(path)} << QString();
    // An error reply and a timeout both count as not shown, which sends reveal() on to xdg-open.
    return bus.call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// Starts `opener` on the folder's URI, its input and outputs the null
// device, and waits for it at most `wait`. One that is still running then
// is left to run; a thread of its own collects its end, so that it leaves
// no zombie behind.
QString openFolderWith(const QString& opener, const QString& folder, std::chrono::milliseconds wait)
{
    // Both byte arrays must stay alive and unchanged until the spawn, since argv points into them.
    QByteArray program = nativeName(opener);
    QByteArray uri = fileUriOf(folder);
    char* argv[] = {program.data(), uri.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in the order they were added, so descriptor 1 is already the null device
    // when 2 becomes a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A child inherits the calling thread's signal mask, and ignored signals stay ignored across
    // exec. The opener therefore starts with nothing blocked and with SIGPIPE at its default
    // action.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t plain;
    sigemptyset(&plain);
    sigaddset(&plain, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &plain);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int started = ::posix_spawn(&child, program.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is built from `started` and not
    // from errno.
    if (started != 0)
        return QStringLiteral("%1 could not be started (%2)")
            .arg(opener, QString::fromLocal8Bit(std::strerror(started)));

    QElapsedTimer clock;
    clock.start();
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        // The child's end can't be learned here, for instance with ECHILD when it was already
        // collected elsewhere. With no failure to report, this counts as shown.
        if (ended < 0 && errno != EINTR)
            return {};
        // With the default wait, the child is looked at about every 20 ms for 3000 ms. The thread
        // takes the pid by value because it outlives this call.
        if (clock.elapsed() >= wait.count()) {
            std::thread([child] {
                int endStatus = 0;
                while (::waitpid(child, &endStatus, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return {};
        }
        QThread::msleep(kExitLookMs);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    // WEXITSTATUS has a meaning only after a normal exit and WTERMSIG only after a death by
    // signal, so WIFEXITED chooses between them.
    const QString how = WIFEXITED(status) ? QStringLiteral("it ended with code %1").arg(WEXITSTATUS(status))
                                          : QStringLiteral("it was ended by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("no file manager answers, and %1 found no program to open its folder with (%2)")
        .arg(QFileInfo(opener).fileName(), how);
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

QString DesktopFileManager::reveal(const QString& path)
{
    // The caller has looked at the path beside the window (showInFolder).
    if (path.isEmpty())
        return {};
    if (m_askTheBus && shownByTheBus(path))
        return {};
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QStringLiteral("no file manager answers, and there is no xdg-open to open its folder with");
    // The folder is passed and not the item itself, because xdg-open would open a file in its own
    // program instead of showing where it lies.
    return openFolderWith(opener, containingFolder(path), m_openerWait);
}

QString FakeFileManager::reveal(const QString& path)
{
    const QMutexLocker lock(&m_mutex);
    m_revealed << path;
    // Without an application object there is no main thread to compare with, and the flag stays as
    // it was. Once set, it is not cleared by later reveals from other threads.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        m_onMainThread = true;
    return m_notShown;
}

QStringList FakeFileManager::revealed() const
{
    const QMutexLocker lock(&m_mutex);
    return m_revealed;
}

bool FakeFileManager::askedOnTheMainThread() const
{
    const QMutexLocker lock(&m_mutex);
    return m_onMainThread;
}

void FakeFileManager::setNotShown(const QString& why)
{
    const QMutexLocker lock(&m_mutex);
    m_notShown = why;
}

FileManagerService& fileManager()
{
    // The acquire pairs with the release in setFileManagerForTesting, so a thread that sees the
    // pointer also sees the service fully built.
    if (FileManagerService* service = installedService().loadAcquire())
        return *service;
    static DesktopFileManager desktop;
    return desktop;
}

void setFileManagerForTesting(FileManagerService* service)
{
    // Callers of fileManager() hold a plain reference, so a service must outlive every use of it,
    // even after another has been installed.
    installedService().storeRelease(service);
}

} // namespace kestrova::platform
