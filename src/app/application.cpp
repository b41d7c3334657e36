#include "app/application.h"

#include "app/appearance.h"
#include "app/dialogs.h"
#include "app/file_types.h"
#include "app/fonts.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/startup_marks.h"
#include "app/theme.h"
#include "batch/batch_list_view.h"
#include "batch/output_reservations.h"
#include "batch/state_reset.h"
#include "platform/network_status.h"
#include "platform/quit_signals.h"
#include "platform/thread_beside.h"
#include "platform/user_folders.h"
#include "platform/version.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/prefs_host.h"
#include "prefs/settings_file.h"
#include "prefs/working_folders.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <latch>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace kestrova {

namespace {

std::function<void()> g_programEnd;
int g_endDeadlineMs = 1900;

// Reads the font system's list of faces and makes the fallback lists of the
// design's stand-in families and of the application's font, as their first
// texts would (the first one reads the list; the faces this loads serve this
// thread only).
void warmUpFontSystem()
{
    for (const QFont& font : {designFont(QStringLiteral("System"), 13), QGuiApplication::font()})
        QFontMetricsF(font).height();
}

// The user's desktop folder; on desktops without one, the home folder.
File desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return makeFile(desktop);
    return makeFile(QDir::homePath());
}

} // namespace

// ---------------------------------------------------------------------------

Kestrova::Kestrova(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kestrova"));
    setApplicationDisplayName(QStringLiteral("Kestrova"));
    setApplicationVersion(QString::fromLatin1(version::ShortVersion));
    setDesktopFileName(QStringLiteral("kestrova"));
    connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, this, &Kestrova::Event_AppearanceChanged);
    DesktopAppearance::instance().ask();
}

Kestrova* Kestrova::instance()
{
    return qobject_cast<Kestrova*>(QCoreApplication::instance());
}

bool Kestrova::notify(QObject* receiver, QEvent* event)
{
    return notifyGuarded(this, receiver, event);
}

bool Kestrova::Event_CancelClose()
{
    return false;
}

void Kestrova::Event_Open()
{
    if (m_startupWindow)
        runApplicationOpen(*m_startupWindow);
}

bool Kestrova::Event_UnhandledException(const QString& what)
{
    Q_UNUSED(what);
    settingsGuards().UnhandledExceptionOccurred = true;
    return false;
}

void Kestrova::Event_AppearanceChanged()
{
    ApplyTheme();
}

bool Kestrova::event(QEvent* event)
{
    if (handleApplicationEvent(event))
        return true;
    return QApplication::event(event);
}

// ---------------------------------------------------------------------------

bool handleApplicationEvent(QEvent* event)
{
    Kestrova* app = Kestrova::instance();
    if (event->type() == QEvent::ApplicationPaletteChange) {
        if (app)
            app->Event_AppearanceChanged();
        else
            ApplyTheme();
    }
    if (event->type() == QEvent::Quit && app && app->Event_CancelClose()) {
        event->ignore();
        return true;
    }
    return false;
}

void runApplicationOpen(StartupWindow& window)
{
    window.open();
    startupMark("main window made");
    ApplyTheme();

    // Defaults for everything the settings file may restore.
    applyStartupChoices();
    workingFolders().OutputPath = desktopFolder();
    workingFolders().AddFilesFolder = makeFile(QDir::homePath());
    prefs().PrefOutputFolder = workingFolders().OutputPath->nativePath();
    prefsHost().preferencesChanged();

    if (!platform::ensureUserDataFolder())
        throw std::runtime_error("The folder for Kestrova's settings could not be created: "
                                 + QDir::toNativeSeparators(platform::userDataFolder()).toStdString());
    // A save killed before its rename left its temporary file beside the target.
    removeStaleUserSaveTemporaries();
    LoadPreferences();
    startupMark("settings read");
    // Before anything is reserved: what a program that died left behind.
    const JournalOpening cleanUp =
        openReservationJournal(QDir(platform::userDataFolder()).filePath(QStringLiteral("reservations.journal")));

    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        window.showInstallPage();
    workingFolders().AudioFilterFilesFolder = desktopFolder();

    window.show();
    // What the window did not hand the font thread by now is drawn by the
    // main thread.
    window.afterFirstFrame([] { platform::firstFrameWork().close(); });
    // Asking for the network loads the system's network plugin: the window
    // is drawn first (the check it arms waits a second anyway).
    window.afterFirstFrame([&window] {
        if (platform::networkIsConnected())
            window.armUpdateCheck();
        startupMark("network check");
    });
    if (cleanUp.any()) {
        // A notice that does not wait: the watch folders, the batch and
        // every window go on while it stands.
        window.afterFirstFrame([cleanUp] {
            dialogs().passingMessage(nullptr, QApplication::applicationDisplayName(),
                                     QStringLiteral("Kestrova did not close normally last time. The output files its "
                                                    "jobs left unfinished have been removed."),
                                     reservationCleanUpMessage(cleanUp));
        });
    }
    if (!cleanUp.noJournal.isEmpty()) {
        // Told once, as a notice that does not wait: the program runs on
        // without the journal.
        window.afterFirstFrame([reason = cleanUp.noJournal] {
            dialogs().passingMessage(nullptr, QApplication::applicationDisplayName(), noJournalHeading(),
                                     noJournalMessage(reason));
        });
    }
}

bool notifyGuarded(QApplication* app, QObject* receiver, QEvent* event)
{
    try {
        return app->QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        handleUnhandledException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        handleUnhandledException(QStringLiteral("an unknown exception"));
    }
    return false;
}

void handleUnhandledException(const QString& what)
{
    bool handled = false;
    if (Kestrova* app = Kestrova::instance())
        handled = app->Event_UnhandledException(what);
    else
        settingsGuards().UnhandledExceptionOccurred = true;
    if (handled)
        return;
    std::fprintf(stderr, "Kestrova: unhandled error: %s\nKestrova must close; the settings file is left unchanged.\n",
                 what.toLocal8Bit().constData());
    std::fflush(stderr);
    if (g_programEnd)
        g_programEnd();
    else
        QCoreApplication::exit(1);
}

void setProgramEndForTesting(std::function<void()> end)
{
    g_programEnd = std::move(end);
}

void setEndDeadlineForTesting(int msecs)
{
    g_endDeadlineMs = msecs;
}

namespace {

// An end the system asked for is told on the terminal it came from.
void tellEndBySignal(int number, int removed, bool journalGone)
{
    const char* name = number == SIGTERM ? "SIGTERM"
        : number == SIGINT               ? "SIGINT"
        : number == SIGHUP               ? "SIGHUP"
                                         : "a signal";
    std::fprintf(stderr,
                 "Kestrova ended on %s: its jobs were stopped, %d unfinished or reserved file%s removed%s; the watched "
                 "files not done are taken again at the next start.\n",
                 name, removed, removed == 1 ? "" : "s",
                 journalGone ? ""
                             : ", and its journal is kept for the next start (an earlier file could not be put back)");
    std::fflush(stderr);
}

} // namespace

int runProgram(int argc, char** argv, StartupWindow& window)
{
    // The window's fonts are looked up in the system's font configuration
    // (its files parsed, its caches mapped): it is read beside the
    // application object's making, which waits on the display and the
    // plugins meanwhile, and the window is made once it is in. The reading
    // keeps off the start-up's processor (platform::startBeside).
    const int startupProcessor = platform::currentProcessor();
    // The preview player's rows need to know whether VLC is on the PATH by
    // the time the settings are read; the PATH's folders are looked through
    // beside the start-up, never on its thread.
    startVlcPlayerLook();
    // Once the configuration is read and the application object made, the
    // same thread reads the font system's list of faces and makes the
    // fallback lists the first frame's two families ask for (a sort of every
    // face each). The main thread would otherwise do that after the window
    // has gone to the window manager, in the time it paints ahead in; the
    // window's making, before that, lays out no text, and what the thread
    // has not finished by then the main thread waits for.
    // Then, until the first frame is drawn, it draws what the window hands
    // it of that frame (firstFrameWork()).
    std::latch configured(1);
    std::latch applicationMade(1);
    bool warmFonts = false;
    platform::firstFrameWork().open();
    std::jthread fontConfiguration = platform::startBeside(startupProcessor, [&] {
        FcInit();
        configured.count_down();
        applicationMade.wait();
        if (!warmFonts)
            return;
        warmUpFontSystem();
        platform::firstFrameWork().serve();
    });
    // The thread goes on (or, without an application object, ends) however
    // this function is left.
    struct Gate {
        std::latch& latch;
        bool opened = false;
        void open()
        {
            if (!std::exchange(opened, true))
                latch.count_down();
        }
        ~Gate() { open(); }
    } gate{applicationMade};
    // When the loop starts, Qt's accessibility bridge asks for the session
    // bus and waits for it: with no bus running, the bus library first tries
    // to launch one, which takes milliseconds. The connection is made here
    // instead, beside the application object's making, and the bridge finds
    // it made. Qt takes the first thread that asks for its thread data as
    // the main thread: this one asks before the connection's thread does.
    QThread::currentThread();
    std::jthread sessionBus = platform::startBeside(startupProcessor, [] { QDBusConnection::sessionBus(); });
    initialiseModuleState();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    BuildLutFileTypes();
    BuildMediaFileTypes();
    BuildExecutableFileType();
    startupMark("file-type sets");

    Kestrova app(argc, argv);
    startupMark("application object");
    if (PictureRef icon = ImageAssets::AboutIcon())
        QApplication::setWindowIcon(icon->icon());
    startupMark("window icon");
    configured.wait();
    startupMark("font configuration");
    warmFonts = true;
    gate.open();
    // It uses the application's font system: it ends before the
    // application object goes.
    struct JoinFirst {
        std::jthread& thread;
        ~JoinFirst()
        {
            platform::firstFrameWork().close();
            thread.join();
        }
    } joinFirst{fontConfiguration};
    // An end asked for by the system goes the user's way out, within two
    // seconds at the latest. Where the main thread has not come to the end
    // by then (stuck, or given no processor), the deadline's thread removes
    // what the end would have removed itself, bounded by the files to
    // remove, not by the main thread's turns.
    platform::QuitSignals& quitSignals = platform::QuitSignals::install();
    quitSignals.endAtTheLatestAfter(g_endDeadlineMs, [](char* text, size_t room) -> size_t {
        // Within the last tenth of the two seconds: a step of the main
        // thread's to end, then the files, each bounded.
        const std::optional<int> removed =
            releaseAllOutputReservationsAtTheDeadline(std::chrono::milliseconds(40), std::chrono::milliseconds(40));
        if (!removed)
            return 0;
        const int written = std::snprintf(text, room,
                                          ", %d unfinished or reserved file%s removed; the next start "
                                          "puts right what else it left.",
                                          *removed, *removed == 1 ? "" : "s");
        return written > 0 ? std::min(size_t(written), room) : 0;
    });
    // 0 for the user's own request (QuitSignals::requestQuit).
    int endSignal = 0;
    bool endRequested = false;
    QObject::connect(&quitSignals, &platform::QuitSignals::quitRequested, &app,
                     [&window, &endSignal, &endRequested](int number) {
                         endRequested = true;
                         if (endSignal == 0)
                             endSignal = number;
                         window.quitWhenJobsHaveStopped();
                     });

    // The default window, then the application's Open event, once the loop
    // runs (errors in either reach the central handling).
    app.setStartupWindow(&window);
    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    sessionBus.join();
    const int code = app.exec();
    window.close();
    const int removed = releaseAllOutputReservations();
    const bool journalGoes = nothingLeftForTheNextStart();
    closeReservationJournal();
    if (endRequested) {
        // The end takes every thread down: none waits behind the machine's
        // other work for it (nor for a thread that a folder which does not
        // answer holds).
        platform::putThreadsFirstForTheEnd();
        if (endSignal != 0)
            tellEndBySignal(endSignal, removed, journalGoes);
        // What the end had to do is done and on the disk: the program goes
        // at once, within the time it promised, rather than take down its
        // windows and the application object one by one on a machine that
        // may give it little of a processor.
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}

} // namespace kestrova
