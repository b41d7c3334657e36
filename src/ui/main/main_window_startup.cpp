#include "ui/main/main_window_startup.h"

#include "app/dialogs.h"
#include "batch/output_reservations.h"
#include "controls/page_panel.h"
#include "media/import_driver.h"
#include "prefs/preferences.h"
#include "ui/main/main_window.h"
#include "ui/main/mode_timer.h"
#include "ui/tools/window_watch_folder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

namespace kestrova {

namespace {

// How often the journals of the other programs are looked at.
constexpr int kLookForDeathsMs = 5000;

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
    QObject::connect(deaths, &QTimer::timeout, &window, [&window] {
        const ReservationCleanUp cleanedUp = cleanUpAfterProgramsThatDied();
        if (cleanedUp.any())
            dialogs().passingMessage(&window, QApplication::applicationDisplayName(),
                                     otherProgramsCleanUpMessage(cleanedUp), QString());
    });
    deaths->start();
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
