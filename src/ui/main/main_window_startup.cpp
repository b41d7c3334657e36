#include "ui/main/main_window_startup.h"

#include "app/dialogs.h"
#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/work_files.h"
#include "ffmpeg/measured_tables.h"
#include "media/import_driver.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "ui/main/main_window.h"
#include "ui/main/mode_timer.h"
#include "ui/tools/window_watch_folder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace kestrova {

namespace {

// How often the journals of the other programs are looked at.
constexpr int kLookForDeathsMs = 5000;

// What the batch asks of a measurement of the stream table: every
// processor while anything of it is under way (a job starting, queued,
// encoding or being checked: one encode may thread across all of them, and
// a check's decode takes what the encodes leave), none else; and its items'
// presets.
MeasureDemand batchDemand()
{
    MeasureDemand demand;
    const BatchScheduler& scheduler = batchScheduler();
    bool underWay =
        scheduler.runningJobs() > 0 || !scheduler.queuedJobs().empty() || !scheduler.runningControllers().empty();
    for (const auto& item : BatchItems) {
        if (!item)
            continue;
        underWay = underWay || scheduler.isStarting(item);
        const QString preset = item->EncodeContainer + QLatin1Char('|') + item->EncodeFileExtension;
        if (!demand.presets.contains(preset))
            demand.presets << preset;
    }
    demand.batchShare = underWay ? 1.0 : 0.0;
    return demand;
}

} // namespace

void MainWindowStartup::open()
{
    MainWindow::instanceForStartup().PagePanelCentre->setSelectedPanelIndex(MainWindow::DropMediaPage);
}

void MainWindowStartup::showInstallPage()
{
    MainWindow::instance().PagePanelCentre->setSelectedPanelIndex(MainWindow::InstallFFmpegPage);
}

void MainWindowStartup::armUpdateCheck()
{
    MainWindow& window = MainWindow::instance();
    window.CheckOnlineGhost = true;
    window.Updater->setMode(ModeTimer::ModeSingle);
}

void MainWindowStartup::show()
{
    MainWindow& window = MainWindow::instance();
    window.setLeftPaneOpen(prefs().LeftPaneOpen);
    window.fitEmptyPageBeside();
    window.prepareFirstPaint();
    window.drawEmptyPageBeside();
    window.show();
    window.activateWindow();
    // The window manager frames the window meanwhile; it is drawn after.
    window.fitTitles();
    window.paintAhead();
    window.runAfterFirstFrame([&window] { window.makeSearchField(); });
    // The stream table of the ffmpeg in use: the one kept for it, read
    // beside the main thread, else measured on it (Debian's meanwhile).
    window.runAfterFirstFrame([] {
        measuredTables().setMeasuring(true);
        measuredTables().setDemand(batchDemand);
        QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, &measuredTables(),
                         [] { measuredTables().demandChanged(); });
        if (const File& ffmpeg = ffmpegCapabilities().CurrentFFmpegExecutable)
            measuredTables().useTableOf(ffmpeg->path());
    });
    // Watched files whose jobs ended whole as the last program died, before
    // its watch list was saved: the list learns of them now, whether or not
    // watching is switched on, so that none is encoded again.
    if (anyRunFinishedBeforeADeath())
        window.runAfterFirstFrame([] { WindowWatchFolderNew::instance().controller().loadWatchFolder(); });
    // Another Kestrova on this per-user folder that dies while this one runs
    // leaves unfinished outputs and its journal: they are put right, and
    // told without waiting, within a few seconds rather than at a next start.
    auto* deaths = new QTimer(&window);
    deaths->setInterval(kLookForDeathsMs);
    // The put-right renames in their output folders, which may not answer:
    // beside the window, one look at a time.
    auto looking = std::make_shared<bool>(false);
    QObject::connect(deaths, &QTimer::timeout, &window, [&window, looking] {
        if (*looking)
            return;
        *looking = true;
        platform::valueBeside<ReservationCleanUp>(
            &window, {}, [] { return cleanUpAfterProgramsThatDied(); },
            [&window, looking](const ReservationCleanUp& cleanedUp) {
                *looking = false;
                if (cleanedUp.any())
                    dialogs().passingMessage(&window, QApplication::applicationDisplayName(),
                                             otherProgramsCleanUpMessage(cleanedUp), QString());
            });
    });
    deaths->start();
    // The merge lists and work folders a program that died left in the
    // per-user folder go, beside the window (the folder may not answer).
    platform::workBeside(nullptr, {platform::userDataFolder()},
                         [] {
                             engine::removeLeftMergeLists();
                             engine::removeLeftWorkFolders();
                         },
                         {});
}

void MainWindowStartup::afterFirstFrame(std::function<void()> step)
{
    MainWindow::instance().runAfterFirstFrame(std::move(step));
}

void MainWindowStartup::quitWhenJobsHaveStopped()
{
    if (MainWindow* window = MainWindow::existing())
        window->quitWhenJobsHaveStopped();
    else
        QCoreApplication::quit();
}

void MainWindowStartup::close()
{
    delete MainWindow::existing();
    discardImportAtProgramEnd();
}

} // namespace kestrova
