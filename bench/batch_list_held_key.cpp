// An arrow key held down in the batch list of the real main window, as the
// window system delivers it: 1000 items imported through "Add Files" by the
// real import, the first row clicked, in each of four cases: the window
// maximised (1920x1080 without a window manager, or offscreen) and at
// 1280x720, each with the large rows and with the compact ones (the row
// height button of the list's header). Each run presses Home, then holds Down:
// the press, the display's repeat delay, then a repeat every 40 ms (25 a
// second) as a released and pressed key marked as repeats, and the release.
// The keys go in through the window system's own entry (the top-level
// window first, its shortcuts, then the widget with the focus), and the
// event loop runs between them as it does between a user's repeats: the
// repaints, the timers, the thumbnails read ahead.
//
// Reported for each run: the processor time of the whole process (all its
// threads) per step, over the whole key run (the press to a second after
// the release, the pane included) and over the repeats alone; how late the
// steps were taken in (a repeat not taken before the next one is due shows
// the window falling behind the key); and the pane's delay: from the
// release to the end of the summary's first paint after it shows the row
// the key stopped on. Beside them, the paints per step of each widget that
// painted during the repeats, which tell what a step repaints.
//
// Run it under the display the window is meant for (QT_QPA_PLATFORM=xcb,
// e.g. Xvfb 1920x1080 with openbox): without one it runs offscreen.
//
//   bench_batch_list_held_key [steps] [runs] [case]
//   (default 100 steps, 5 runs a case, every case; a case by its number,
//   1-4, alone)

#include "import_support.h"
#include "window_support.h"

#include "app/fake_dialogs.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "media/import_driver.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

QT_BEGIN_NAMESPACE
// The window system's key entry that Qt's own test library drives: the key
// reaches the window as one from the display does, through the
// application's shortcuts and the top-level window to the focus widget.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text = QString(), bool autoRepeat = false, ushort count = 1);
QT_END_NAMESPACE

using namespace kestrova;

namespace {

constexpr int kRepeatDelayMs = 660; // the X server's default
constexpr int kRepeatMs = 40;       // 25 repeats a second

// The paints of each widget while it is counting, and the end of the first
// paint of `pane` that `shows` says is the one asked for.
class PaintCounter : public QObject {
public:
    std::map<QString, int> paints;
    bool counting = false;

    void watchPane(QWidget* pane, std::function<bool()> shows)
    {
        m_pane = pane;
        m_shows = std::move(shows);
        m_shownAt = -1;
        m_clock.start();
    }
    double paneShownMs() const { return m_shownAt < 0 ? -1 : double(m_shownAt) / 1e6; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (counting)
            ++paints[nameOf(widget)];
        if (m_pane && widget == m_pane && m_shownAt < 0 && m_shows && m_shows()) {
            m_pane = nullptr;
            // The paint's turn ends with the frame put on the screen.
            QTimer::singleShot(0, this, [this] { m_shownAt = m_clock.nsecsElapsed(); });
        }
        return false;
    }

private:
    static QString nameOf(QWidget* widget)
    {
        QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) {
            QWidget* named = widget->parentWidget();
            while (named && named->objectName().isEmpty())
                named = named->parentWidget();
            name = QString::fromLatin1(widget->metaObject()->className())
                + (named ? QStringLiteral(" in ") + named->objectName() : QString());
        }
        return name;
    }

    QWidget* m_pane = nullptr;
    std::function<bool()> m_shows;
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1;
};

struct Run {
    double cpuPerStep = 0;       // the whole key run, per step
    double repeatCpuPerStep = 0; // the repeats alone
    double lateMs = 0;           // the most a repeat was taken in after it was due
    int lateSteps = 0;           // repeats taken in a whole repeat late or more
    double paneMs = -1;
    qint64 stoppedOn = -1;
};

Run heldDown(MainWindow& window, PaintCounter& counter, int steps)
{
    QWindow* handle = window.windowHandle();
    const auto key = [&](QEvent::Type type, int code, bool repeat) {
        qt_handleKeyEvent(handle, type, code, Qt::NoModifier, QString(), repeat);
    };
    key(QEvent::KeyPress, Qt::Key_Home, false);
    key(QEvent::KeyRelease, Qt::Key_Home, false);
    bench::runEventsUntil([&] { return !window.followedRowWaits(); }, 10000);
    bench::runEventsFor(1000);

    Run run;
    const double cpuStart = bench::processCpuMs();
    key(QEvent::KeyPress, Qt::Key_Down, false);
    bench::runEventsFor(kRepeatDelayMs);
    counter.counting = true;
    const double repeatCpuStart = bench::processCpuMs();
    QElapsedTimer clock;
    clock.start();
    for (int step = 1; step < steps; ++step) {
        // Each repeat is due kRepeatMs after the one before, whenever the
        // window takes it in.
        const double due = double((step - 1) * kRepeatMs);
        const double late = double(clock.nsecsElapsed()) / 1e6 - due;
        run.lateMs = std::max(run.lateMs, late);
        if (late >= kRepeatMs)
            ++run.lateSteps;
        key(QEvent::KeyRelease, Qt::Key_Down, true);
        key(QEvent::KeyPress, Qt::Key_Down, true);
        // The last repeat is let go of as soon as the window has taken it
        // in: the pane's longest wait.
        const double next = due + kRepeatMs - double(clock.nsecsElapsed()) / 1e6;
        if (next > 0 && step + 1 < steps)
            bench::runEventsFor(int(next));
        else
            QCoreApplication::processEvents();
    }
    const double repeatCpu = bench::processCpuMs() - repeatCpuStart;
    counter.counting = false;
    run.stoppedOn = batchListView().SelectedBatchIndex;
    const BatchItemPtr stopped = BatchItems.isValidIndex(run.stoppedOn) ? BatchItems.at(run.stoppedOn) : nullptr;
    counter.watchPane(window.SettingsListbox->viewport(),
                      [&] { return !window.followedRowWaits() && window.paneItem() == stopped; });
    key(QEvent::KeyRelease, Qt::Key_Down, false);
    bench::runEventsUntil([&] { return counter.paneShownMs() >= 0; }, 5000);
    run.paneMs = counter.paneShownMs();
    bench::runEventsFor(1000);
    run.cpuPerStep = (bench::processCpuMs() - cpuStart) / double(steps);
    run.repeatCpuPerStep = repeatCpu / double(std::max(1, steps - 1));
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QTemporaryDir home;
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Each line as it is made: the runs are read while the bench goes on.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int steps = argc > 1 ? std::max(2, atoi(argv[1])) : 100;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    FakeDialogs dialogs;
    const QString ffmpeg = bench::setUpImportWithDialogs(dialogs);
    if (ffmpeg.isEmpty())
        return 1;

    QTemporaryDir dir;
    const QStringList clips = bench::makeClips(ffmpeg, dir, 1000, 4);
    if (clips.isEmpty())
        return 1;
    MainWindow& window = MainWindow::instance();
    window.showMaximized();
    bench::waitForMaximised(window);
    if (!window.isMaximized())
        window.resize(1920, 1080);
    bench::runEventsFor(500);
    if (!bench::addFilesThroughTheWindow(window, dialogs, clips, 600000))
        return 1;

    struct Case {
        const char* name;
        bool maximised;
        int rowHeight;
    };
    const Case cases[] = {
        {"maximised, large rows", true, 180},
        {"maximised, compact rows", true, 68},
        {"1280x720, large rows", false, 180},
        {"1280x720, compact rows", false, 68},
    };
    const int only = argc > 3 ? atoi(argv[3]) : 0;
    PaintCounter counter;
    app.installEventFilter(&counter);
    std::vector<std::pair<const char*, std::pair<double, double>>> medians;
    for (int c = 0; c < int(std::size(cases)); ++c) {
        if (only > 0 && only != c + 1)
            continue;
        const Case& shown = cases[c];
        if (shown.maximised) {
            window.showMaximized();
            bench::waitForMaximised(window);
            if (!window.isMaximized())
                window.resize(1920, 1080);
        } else {
            window.showNormal();
            window.resize(1280, 720);
        }
        // The row height button of the list's header switches between the two.
        if (batchListView().BatchRowHeight != shown.rowHeight)
            window.CanvasListboxHeight_MouseDown(0, 0);
        bench::runEventsFor(500);
        window.BatchListBox->scrollToTop();
        bench::runEventsFor(500);
        bench::click(window.BatchListBox->viewport(), QPoint(260, window.BatchListBox->rowTop(0) + 20));
        window.BatchListBox->setFocus();
        // The thumbnails and the film strips the import and the click start.
        bench::runEventsFor(3000);

        counter.paints.clear();
        std::printf("%s: Down held for %d steps in the batch list of %lld items, window %dx%d%s, list %dx%d, rows "
                    "%d high, %s; load before: %s\n",
                    shown.name, steps, BatchItems.count(), window.width(), window.height(),
                    window.isMaximized() ? " (maximised)" : "", window.BatchListBox->width(),
                    window.BatchListBox->height(), int(batchListView().BatchRowHeight),
                    qPrintable(QGuiApplication::platformName()), qPrintable(bench::loadAverages(3)));
        std::vector<double> perStep;
        std::vector<double> panes;
        for (int r = 0; r < runs; ++r) {
            const Run run = heldDown(window, counter, steps);
            perStep.push_back(run.cpuPerStep);
            panes.push_back(run.paneMs);
            std::printf("  run %d: processor time per step %.2f ms (the repeats alone %.2f ms); stopped on row "
                        "%lld; the pane %.1f ms after the release; repeats taken in up to %.1f ms late, %d a whole "
                        "repeat late or more; load %s\n",
                        r + 1, run.cpuPerStep, run.repeatCpuPerStep, run.stoppedOn + 1, run.paneMs, run.lateMs,
                        run.lateSteps, qPrintable(bench::loadAverages()));
        }
        std::sort(perStep.begin(), perStep.end());
        std::sort(panes.begin(), panes.end());
        medians.push_back({shown.name, {perStep[perStep.size() / 2], panes[panes.size() / 2]}});
        std::printf("  median: processor time per step %.2f ms, the pane %.1f ms after the release\n",
                    perStep[perStep.size() / 2], panes[panes.size() / 2]);
        const double repeats = double(runs) * double(steps - 1);
        std::printf("  paints per step during the repeats:\n");
        std::vector<std::pair<int, QString>> byCount;
        for (const auto& [name, count] : counter.paints)
            byCount.emplace_back(count, name);
        std::sort(byCount.rbegin(), byCount.rend());
        for (const auto& [count, name] : byCount)
            std::printf("    %6.2f  %s\n", double(count) / repeats, qPrintable(name));
    }
    std::printf("medians (processor time per step, the pane after the release):\n");
    for (const auto& [name, median] : medians)
        std::printf("  %-26s %6.2f ms  %6.1f ms\n", name, median.first, median.second);
    app.removeEventFilter(&counter);
    delete MainWindow::existing();
    setDialogsForTesting(nullptr);
    return 0;
}
