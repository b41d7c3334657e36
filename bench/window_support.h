#pragma once

// Shared pieces of the benchmarks that drive the real main window: the
// process's processor time, the event loop for a while or until a
// condition holds, a click as the window system hands it over, the window
// maximised by the window manager, the import's set-up with dialogs that
// answer for the user, and files added through "Add Files" and imported by
// the real import.

#include "import_support.h"

#include "app/dialogs.h"
#include "app/fake_dialogs.h"
#include "batch/batch_list.h"
#include "controls/canvas.h"
#include "media/import_driver.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

namespace kestrova::bench {

// The processor time this process has used (all its threads: Qt hands
// large fills to a pool), in milliseconds.
inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done`, waiting for events between the looks
// (a wait that spins would take the processor from the window measured,
// and count as its own); false after `timeoutMs`.
inline bool runEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A click as the widget receives it from the window system: a move there,
// a press and a release.
inline void click(QWidget* widget, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Waits until the window manager has maximised the window and its size
// holds still (a few seconds at most).
inline void waitForMaximised(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    QSize last;
    int still = 0;
    while (waited.elapsed() < 5000 && still < 20) {
        runEventsFor(10);
        still = window.isMaximized() && window.size() == last ? still + 1 : 0;
        last = window.size();
    }
}

// The import's set-up with the ffmpeg on PATH (its path, empty when there
// is none or the set-up failed), and `dialogs` answering for the user: each
// question its first answer.
inline QString setUpImportWithDialogs(FakeDialogs& dialogs)
{
    const QString ffmpeg = findFfmpeg();
    if (ffmpeg.isEmpty() || !setUpImport(ffmpeg))
        return {};
    dialogs.answer = 1;
    setDialogsForTesting(&dialogs);
    return ffmpeg;
}

// "Add Files" clicked in the window, `files` chosen in its dialog, and the
// import run to its end; false (and said so) when it has not ended with
// `files` in the batch within `timeoutMs`.
[[nodiscard]] inline bool addFilesThroughTheWindow(MainWindow& window, FakeDialogs& dialogs, const QStringList& files,
                                                   int timeoutMs)
{
    dialogs.chosenFiles = files;
    click(window.CanvasLeftPane, QPoint(20, 20));
    dialogs.chosenFiles.clear();
    const qint64 count = files.size();
    if (!runEventsUntil([count] { return !importIsRunning() && BatchItems.count() == count; }, timeoutMs)) {
        std::fprintf(stderr, "the import did not end\n");
        return false;
    }
    return true;
}

} // namespace kestrova::bench
