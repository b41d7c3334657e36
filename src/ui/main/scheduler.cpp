// The batch scheduler and the timers that follow the running jobs.
//
// A job starter and every job's ending arm BatchHandlerTimer with 10 ms
// (wakeBatchScheduler); each pass then starts at
// most one job - the first queued item in list order while fewer jobs run
// than the preferences allow - and switches the row repaint and the busy
// animation on while anything is queued or encoding. Every pass switches its
// timer off first and back to multiple at its end, so passes never overlap.

#include "ui/main/main_window.h"

#include "batch/module_state.h"
#include "cmdline/encode_starter.h"
#include "prefs/preferences.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "ui/main/mode_timer.h"
#include "ui/main/settings_list.h"

namespace kestrova {

void MainWindow::wakeBatchScheduler()
{
    BatchHandlerTimer->setPeriod(10);
    BatchHandlerTimer->setMode(ModeTimer::ModeMultiple);
}

void MainWindow::BatchHandlerTimer_Action()
{
    BatchHandlerTimer->setPeriod(1000);
    BatchHandlerTimer->setMode(ModeTimer::ModeOff);

    qint64 active = 0;
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        const BatchItemPtr item = BatchItems.at(i);
        const Integer status = item->status;
        // An item whose job has been started already (its worker has not
        // marked it encoding yet, or a merge started it itself) is not
        // started a second time; it counts as active.
        if (status == StatusQueued && !item->IsConverting && RunningJobCount <= prefs().PrefMaxBatchThreads) {
            ++RunningJobCount;
            if (jobStarter)
                jobStarter(item);
            UpdateFileCountLabel();
            break;
        }
        if (status == StatusQueued || status == StatusEncoding)
            ++active;
    }

    if (active < 1) {
        ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
        animationTimer->setMode(ModeTimer::ModeOff);
    } else {
        if (animationTimer->mode() == ModeTimer::ModeOff)
            animationTimer->setMode(ModeTimer::ModeMultiple);
        if (ProgressUpdateTimer->mode() == ModeTimer::ModeOff)
            ProgressUpdateTimer->setMode(ModeTimer::ModeMultiple);
    }
    BatchHandlerTimer->setMode(ModeTimer::ModeMultiple);
}

void MainWindow::ProgressUpdateTimer_Action()
{
    ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
    if (!BatchItems.isEmpty()) {
        for (int row = 0; row < BatchListBox->rowCount(); ++row) {
            if (BatchItems.isValidIndex(row) && BatchItems.at(row)->IsConverting)
                BatchListBox->invalidateCell(row);
        }
    }
    ProgressUpdateTimer->setMode(ModeTimer::ModeMultiple);
}

void MainWindow::StartEncodingTimer_Action()
{
    StartEncodingTimer->setMode(ModeTimer::ModeOff);
    // The row may have gone between the click and now.
    if (BatchItems.isValidIndex(SelectedBatchIndex))
        StartItemEncoding(SelectedBatchIndex);
}

void MainWindow::Updater_Action()
{
    Updater->setMode(ModeTimer::ModeOff);
    if (updateCheckStarter)
        updateCheckStarter();
}

void MainWindow::animationTimer_Action()
{
    animbloc = animbloc < 7 ? animbloc + 1 : 0;
    CanvasAnimation->invalidate();
}

} // namespace kestrova
