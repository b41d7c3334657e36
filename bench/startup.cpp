// Start-up: from exec to the first frame of the main window, against a bare
// Qt QMainWindow of 1000x580 started the same way, as pairs in one run
// (run it under a display, e.g. xvfb-run -a). Each child ends at once after
// its first frame, so the times are exec -> first frame.
//
// Each child also marks its steps (milliseconds since exec): the program's
// own marks (app/startup_marks.h) and the steps the start-up asks of the
// window; their medians over the runs are printed after the pair figures.
// What waits for the first frame is not timed (the child has ended).
//
//   bench_startup [pairs, default 21] [--used] [--no-wm] [--no-bus]
//   bench_startup --shot FILE [--used] [--no-wm] [--no-bus]
//
// The children start under a window manager, as users start the program:
// the bench starts openbox on its display (and ends it afterwards) unless
// --no-wm is given or no openbox is installed; the figures then say so.
//
// They also start within a desktop session's bus, as users start it: the
// bench starts a session bus of its own (dbus-daemon --session) for both
// children and ends it afterwards. Without one (--no-bus, or no dbus-daemon
// installed) both children's bus library first tries to launch a bus
// (a fork and a search for dbus-launch), a case a desktop does not have;
// the figures say which case they are.
//
// The children are this program itself: "--bare" and "--program" (the
// program's own start, RunProgram, with its main window). Without --used
// the program starts as it does the first time (no settings file, no
// FFmpeg: the install page); with --used as it does for a user who has
// used it once: an FFmpeg in the per-user folder and the settings file its
// first start wrote when it was closed.
//
// With --shot the bench times nothing: it starts the program once, as for
// the runs, and saves the first frame as the display holds it (the window's
// contents, read back from the X server right after the frame) to FILE, a
// PNG, so that two builds' first frames can be compared pixel by pixel.

#include "app/application.h"
#include "app/startup_marks.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

constexpr const char* kLaunchVariable = "KESTROVA_BENCH_LAUNCH_NS";
// Where a child saves its first frame (--shot), when set.
constexpr const char* kShotVariable = "KESTROVA_BENCH_SHOT";

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds since the parent started this child.
double sinceLaunchMs()
{
    return double(nowNs() - qEnvironmentVariable(kLaunchVariable).toLongLong()) / 1e6;
}

void mark(const char* what)
{
    std::fprintf(stderr, "mark\t%s\t%.2f\n", what, sinceLaunchMs());
}

// The window's contents as the X server holds them, saved where --shot
// asked; true when none was asked.
bool saveShot(QWindow& window)
{
    const QString path = qEnvironmentVariable(kShotVariable);
    if (path.isEmpty())
        return true;
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    if (shot.isNull() || !shot.save(path, "PNG")) {
        std::fprintf(stderr, "the first frame could not be saved to %s\n", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

// Ends the process once a window has been exposed and painted the first
// time (the paint of an expose runs within its handling, so the next turn
// of the event loop comes after the frame).
class FirstFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed() && !seen_) {
                seen_ = true;
                QTimer::singleShot(0, [window] {
                    mark("first frame");
                    std::fflush(stderr);
                    std::_Exit(saveShot(*window) ? 0 : 1);
                });
            }
        }
        return false;
    }

private:
    bool seen_ = false;
};

void endAfterFirstFrame()
{
    qApp->installEventFilter(new FirstFrame(qApp));
}

// Closes the main window the user's way once it is shown (the settings file
// is written).
class CloseWhenShown : public MainWindowStartup {
public:
    void show() override
    {
        MainWindowStartup::show();
        QTimer::singleShot(0, [] { MainWindow::existing()->close(); });
    }
};

int bare(int argc, char** argv)
{
    mark("main");
    QApplication app(argc, argv);
    mark("application object");
    QMainWindow window;
    window.resize(1000, 580);
    mark("window built");
    endAfterFirstFrame();
    window.show();
    return app.exec();
}

// The program's own start (RunProgram) with its main window, marked at the
// steps the start-up asks of the window.
class MarkedStartup : public MainWindowStartup {
public:
    void open() override
    {
        mark("event loop running");
        MainWindowStartup::open();
    }
    void show() override
    {
        mark("theme, defaults, executables page");
        endAfterFirstFrame();
        MainWindowStartup::show();
        mark("shown");
    }
};

int program(int argc, char** argv)
{
    mark("main");
    setStartupMarkHook(&mark);
    MarkedStartup window;
    return runProgram(argc, argv, window);
}

struct Run {
    double wallMs = 0;
    std::map<std::string, double> marks;
    std::vector<std::string> order;
    bool ok = false;
};

Run runChild(const QString& mode, const QString& home, const QString& shot = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    const qint64 launch = nowNs();
    env.insert(QString::fromLatin1(kLaunchVariable), QString::number(launch));
    if (!shot.isEmpty())
        env.insert(QString::fromLatin1(kShotVariable), shot);
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {mode});
    Run run;
    run.ok = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    run.wallMs = double(nowNs() - launch) / 1e6;
    for (const QByteArray& line : child.readAllStandardError().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 3 && parts[0] == "mark") {
            run.order.push_back(parts[1].toStdString());
            run.marks[parts[1].toStdString()] = parts[2].toDouble();
        }
    }
    return run;
}

// Ends a helper program the bench started: asked first, then killed.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(1000);
}

// openbox on the bench's display for the runs. It tells that it has taken
// the display by running its start-up command, which leaves a file.
class WindowManager {
public:
    bool start(const QString& folder)
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return false;
        const QString ready = folder + QStringLiteral("/openbox-ready");
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(openbox,
                        {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                         QStringLiteral("touch '") + ready + QStringLiteral("'")});
        if (!m_process.waitForStarted(10000))
            return false;
        for (int waited = 0; waited < 10000; waited += 20) {
            if (QFile::exists(ready))
                return true;
            if (m_process.waitForFinished(20))
                return false; // another window manager has the display, or none
        }
        return false;
    }
    ~WindowManager() { endProcess(m_process); }

private:
    QProcess m_process;
};

// A session bus for the children, as a desktop session has: its address is
// what the daemon prints first. The daemon ends with the bench.
class SessionBus {
public:
    bool start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return false;
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(daemon,
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray address;
        while (!address.contains('\n') && m_process.waitForReadyRead(10000))
            address += m_process.readAllStandardOutput();
        address = address.trimmed();
        if (address.isEmpty())
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return true;
    }
    ~SessionBus() { endProcess(m_process); }

private:
    QProcess m_process;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--bare")
        return bare(argc, argv);
    if (mode == "--program")
        return program(argc, argv);
    if (mode == "--program-close") {
        CloseWhenShown window;
        return runProgram(argc, argv, window);
    }

    QCoreApplication app(argc, argv);
    int pairs = 21;
    bool used = false;
    bool wm = true;
    bool bus = true;
    QString shot;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--used")
            used = true;
        else if (arg == "--shot" && i + 1 < argc)
            shot = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        else if (arg == "--no-wm")
            wm = false;
        else if (arg == "--no-bus")
            bus = false;
        else if (const int n = QString::fromLocal8Bit(argv[i]).toInt(); n > 0)
            pairs = n;
        else {
            std::fprintf(stderr,
                         "usage: bench_startup [pairs] [--used] [--no-wm] [--no-bus] | --shot FILE [--used] "
                         "[--no-wm] [--no-bus]\n");
            return 2;
        }
    }
    QTemporaryDir home;
    WindowManager manager;
    if (wm && !manager.start(home.path())) {
        std::fprintf(stderr, "openbox did not start on this display; --no-wm runs without a window manager\n");
        return 1;
    }
    // The children's bus: the bench's own, or none at all.
    SessionBus sessionBus;
    if (bus)
        bus = sessionBus.start();
    if (!bus)
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (used) {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const QString folder = home.path() + QStringLiteral("/.local/share/Kestrova");
        if (ffmpeg.isEmpty() || !QDir().mkpath(folder) || !QFile::link(ffmpeg, folder + QStringLiteral("/ffmpeg"))) {
            std::fprintf(stderr, "no ffmpeg to put in the per-user folder\n");
            return 1;
        }
        if (!runChild(QStringLiteral("--program-close"), home.path()).ok) {
            std::fprintf(stderr, "the first start did not end well\n");
            return 1;
        }
    }
    // One start of each first, so that both find their files in the cache.
    runChild(QStringLiteral("--bare"), home.path());
    runChild(QStringLiteral("--program"), home.path());
    if (!shot.isEmpty()) {
        if (!runChild(QStringLiteral("--program"), home.path(), shot).ok) {
            std::fprintf(stderr, "the program's first frame was not saved\n");
            return 1;
        }
        std::printf("first frame (%s, %s) saved to %s\n", used ? "used before" : "first start",
                    bus ? "a session bus" : "no session bus", shot.toLocal8Bit().constData());
        return 0;
    }

    struct Marks {
        std::map<std::string, std::vector<double>> at;
        std::vector<std::string> order;
        void add(const Run& run)
        {
            if (order.empty())
                order = run.order;
            for (const auto& [name, ms] : run.marks)
                at[name].push_back(ms);
        }
    } bareMarks, programMarks;
    std::vector<double> bares, programs, ratios, frameRatios;
    bool ok = true;
    for (int i = 0; i < pairs; ++i) {
        const Run b = runChild(QStringLiteral("--bare"), home.path());
        const Run p = runChild(QStringLiteral("--program"), home.path());
        ok &= b.ok && p.ok;
        bares.push_back(b.wallMs);
        programs.push_back(p.wallMs);
        ratios.push_back(p.wallMs / b.wallMs);
        // The same pair, ended at each child's own first-frame mark: the
        // wall time above also holds the process's end.
        if (b.marks.count("first frame") && p.marks.count("first frame"))
            frameRatios.push_back(p.marks.at("first frame") / b.marks.at("first frame"));
        bareMarks.add(b);
        programMarks.add(p);
    }
    std::printf("exec -> first frame, %d pairs, %s, %s, %s%s\n", pairs,
                used ? "used before (settings file, FFmpeg known)" : "first start (install page)",
                wm ? "under openbox" : "no window manager", bus ? "a session bus" : "no session bus",
                ok ? "" : " (SOME FAILED)");
    std::printf("bare QMainWindow   %.1f ms (median)\n", median(bares));
    std::printf("program            %.1f ms (median)\n", median(programs));
    std::printf("ratio              %.3f (of the medians), %.3f (median of the pairs)\n",
                median(programs) / median(bares), median(ratios));
    std::printf("ratio at the marks %.3f (median of the pairs, exec -> the first-frame mark, without the exit)\n",
                median(frameRatios));
    for (const auto& [marks, title] :
         {std::pair{&bareMarks, "the bare window's start"}, std::pair{&programMarks, "the program's start"}}) {
        std::printf("\n%s in steps (ms since exec, medians):\n", title);
        double last = 0;
        for (const std::string& name : marks->order) {
            const double at = median(marks->at[name]);
            std::printf("  %8.1f  (+%6.1f)  %s\n", at, at - last, name.c_str());
            last = at;
        }
    }
    return ok ? 0 : 1;
}
