// The timers of the main window that follow the running jobs: the progress
// repaint of the converting rows and the busy animation, switched on and
// off after every pass of the batch scheduler (engine/batch_scheduler.h),
// and the one-shot start of a row's start button.

#include "ui/main/main_window.h"

#include "batch/module_state.h"
#include "cmdline/encode_starter.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "ui/main/mode_timer.h"
#include "ui/main/settings_list.h"

namespace kestrova {

void MainWindow::followActiveItems(bool anyActive)
{
    if (!anyActive) {
        ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
        animationTimer->setMode(ModeTimer::ModeOff);
        return;
    }
    // A timer that already runs keeps its rhythm.
    if (animationTimer->mode() == ModeTimer::ModeOff)
        animationTimer->setMode(ModeTimer::ModeMultiple);
    if (ProgressUpdateTimer->mode() == ModeTimer::ModeOff)
        ProgressUpdateTimer->setMode(ModeTimer::ModeMultiple);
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
