// The timers of the main window that follow the running jobs: the progress
// repaint of the converting rows and the busy animation, switched on and
// off after every pass of the batch scheduler (engine/batch_scheduler.h),
// and the one-shot start of a row's start button.

#include "ui/main/main_window.h"

#include "batch/batch_list_view.h"
#include "batch/module_state.h"
#include "cmdline/encode_starter.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/mode_timer.h"
#include "ui/main/settings_list.h"

#include <QHashFunctions>

#include <algorithm>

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

namespace {

// What a busy row shows of its job, to tell whether it changed.
size_t shownFigures(const batchObject& item, int W)
{
    const double progress = ShownProgress(item.Encoding_Progress);
    // The band moves by whole pixels; the large row shows whole percents.
    const size_t band = size_t(std::max(0.0, double(W - 10) * progress / 100.0));
    return qHashMulti(0, band, qRound(progress), Integer(item.status), item.EncodedFileSize, item.EncodeElapsedTime,
                      item.EncodeRemainingTime, item.Encoding_FPS, item.StatusText);
}

} // namespace

void MainWindow::ProgressUpdateTimer_Action()
{
    ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
    // Nothing is painted while the window cannot be seen; showing it again
    // paints it whole.
    if (!BatchItems.isEmpty() && isVisible() && !isMinimized()) {
        const int W = BatchListBox->width();
        const bool large = batchListView().BatchRowHeight == 180;
        std::unordered_map<const batchObject*, ShownRowFigures> shown;
        for (int row = 0; row < BatchListBox->rowCount(); ++row) {
            if (!BatchItems.isValidIndex(row) || !BatchItems.at(row)->IsConverting)
                continue;
            const BatchItemPtr& item = BatchItems.at(row);
            // Only the parts of the row that show the job, and only when
            // what they show has changed.
            const ShownRowFigures now{item, row, W, large, shownFigures(*item, W)};
            const auto before = m_shownRowFigures.find(item.get());
            const bool same = before != m_shownRowFigures.end() && before->second.item.lock() == item
                && before->second.row == row && before->second.width == W && before->second.large == large
                && before->second.figures == now.figures;
            shown.emplace(item.get(), now);
            if (same)
                continue;
            BatchListBox->invalidateCellArea(row, RowProgressArea(W));
            if (large)
                BatchListBox->invalidateCellArea(row, JobFiguresArea(W));
        }
        m_shownRowFigures = std::move(shown);
    }
    ProgressUpdateTimer->setMode(ModeTimer::ModeMultiple);
}

void MainWindow::StartEncodingTimer_Action()
{
    StartEncodingTimer->setMode(ModeTimer::ModeOff);
    // The row may have gone between the click and now.
    if (BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        StartItemEncoding(batchListView().SelectedBatchIndex);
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
    // Painted only while it can be seen (its page shown, the window neither
    // hidden nor minimised), and only where the frames are drawn.
    if (!CanvasAnimation->isVisible() || isMinimized() || animpics.empty())
        return;
    const QSize frame = animpics.front().size();
    CanvasAnimation->update(QRectF(QPointF(40, CanvasAnimation->height() / 3.0), QSizeF(frame)).toAlignedRect());
}

} // namespace kestrova
