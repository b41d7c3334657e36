// The timers of the main window that follow the running jobs: the progress
// repaint of the converting rows and the busy animation, switched on and
// off after every pass of the batch scheduler (engine/batch_scheduler.h),
// and the one-shot start of a row's start button.

#include "ui/main/main_window.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/encode_starter.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "engine/second_beat.h"
#include "records/batch_item.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/mode_timer.h"
#include "ui/main/settings_list.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace kestrova {

void MainWindow::followActiveItems(bool anyActive)
{
    m_jobsActive = anyActive;
    if (!anyActive)
        ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
    else if (ProgressUpdateTimer->mode() == ModeTimer::ModeOff) // a running timer keeps its rhythm
        ProgressUpdateTimer->setMode(ModeTimer::ModeMultiple);
    followAnimationCanvas();
}

void MainWindow::followAnimationCanvas()
{
    // No wake-ups for frames nobody sees: the timer starts again when the
    // busy page is shown or the window comes back from the task bar.
    if (!m_jobsActive || !CanvasAnimation->isVisible() || isMinimized())
        animationTimer->setMode(ModeTimer::ModeOff);
    else if (animationTimer->mode() == ModeTimer::ModeOff)
        animationTimer->setMode(ModeTimer::ModeMultiple);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CanvasAnimation && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        followAnimationCanvas();
    if (watched == BatchListBox) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
                m_listKeyHeld = true;
        } else if ((event->type() == QEvent::KeyRelease && !static_cast<const QKeyEvent*>(event)->isAutoRepeat())
                   || event->type() == QEvent::FocusOut) {
            // Let go, or gone to another widget (which takes the release).
            m_listKeyHeld = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        followAnimationCanvas();
    QWidget::changeEvent(event);
}

namespace {

// The width of a busy row's progress band, in the whole pixels it moves by.
int bandPixels(const BatchItem& item, int W)
{
    const double progress = shownProgress(item.Encoding_Progress);
    return int(std::clamp(double(W - 10) * progress / 100.0, 0.0, double(std::max(0, W - 10))));
}

constexpr JobFigureLine figureLines[] = {JobFigureLine::Stage, JobFigureLine::Size, JobFigureLine::Clock,
                                         JobFigureLine::Percent};

// What a busy row shows of its job as text, line by line, to tell which
// changed and where (the large row shows whole percents, the compact row
// none and all its figures on one line).
JobFigureTexts shownFigures(const BatchItem& item, bool large)
{
    if (!large) {
        const QChar apart(0);
        const QString all = item.EncodedFileSize + apart + item.EncodeElapsedTime + apart + item.EncodeRemainingTime
            + apart + item.Encoding_FPS + apart + item.StatusText;
        return {all, all, all, all};
    }
    JobFigureTexts texts;
    for (size_t line = 0; line < texts.size(); ++line)
        texts[line] = jobFigureLineText(item, figureLines[line]);
    return texts;
}

// The part of the header strip where the band's end moved from one width to
// the other (with a pixel of room each side for the band's rounding).
QRect bandChange(int from, int to, int W)
{
    const int left = std::min(from, to) - 1;
    const int right = std::max(from, to) + 3;
    return QRect(left, 1, right - left, 20).intersected(rowProgressArea(W));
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
        std::unordered_map<const BatchItem*, ShownRowFigures> shown;
        const bool beatRuns = secondBeat().isRunning();
        const quint64 beat = secondBeat().beats();
        for (int row = 0; row < BatchListBox->rowCount(); ++row) {
            if (!BatchItems.isValidIndex(row) || !BatchItems.at(row)->IsConverting)
                continue;
            const BatchItemPtr& item = BatchItems.at(row);
            const auto before = m_shownRowFigures.find(item.get());
            const bool sameRow = before != m_shownRowFigures.end() && before->second.item.lock() == item
                && before->second.row == row && before->second.width == W && before->second.large == large;
            // A row already shown busy takes its new figures once a second,
            // in the first turn after each beat of the second: the job's
            // clock has just moved on then, and whatever the encoder
            // reported since (its size, the percent, the band) goes along in
            // the same repaint, not in one of its own at another moment of
            // the second. Without a beat, in every turn.
            if (sameRow && before->second.status == item->status && beatRuns && before->second.beat == beat) {
                shown.emplace(item.get(), before->second);
                continue;
            }
            // Only the parts of the row that show the job, and only when
            // what they show has changed: the figures, and of the band the
            // stretch its end moved over.
            const ShownRowFigures now{item,         row, W, large, bandPixels(*item, W), shownFigures(*item, large),
                                      item->status, beat};
            shown.emplace(item.get(), now);
            if (!sameRow || before->second.status != now.status) {
                // A row seen busy for the first time (or moved, or resized),
                // or a changed status: all of it, the status also shows on
                // its buttons (Queued, Stop).
                BatchListBox->invalidateCell(row);
                continue;
            }
            // One request for the row's changed parts.
            QRegion changed;
            if (!large) {
                // The compact row shows its figures on the header strip.
                if (before->second.figures != now.figures)
                    changed += rowProgressArea(W);
            } else {
                // The large row: of the lines whose text changed, where
                // their characters changed.
                for (size_t line = 0; line < now.figures.size(); ++line) {
                    if (before->second.figures[line] != now.figures[line])
                        changed += jobFigureChangeArea(W, figureLines[line], before->second.figures[line],
                                                       now.figures[line], *BatchListBox->viewport());
                }
            }
            if (before->second.band != now.band)
                changed += bandChange(before->second.band, now.band, W);
            BatchListBox->invalidateCellArea(row, changed);
        }
        m_shownRowFigures = std::move(shown);
    }
    ProgressUpdateTimer->setMode(ModeTimer::ModeMultiple);
}

void MainWindow::StartEncodingTimer_Action()
{
    StartEncodingTimer->setMode(ModeTimer::ModeOff);
    // The clicked item, held since the click; it may have gone meanwhile.
    const BatchItemPtr item = m_startButtonItem.lock();
    m_startButtonItem.reset();
    if (!item || !BatchItems.contains(item))
        return;
    // The row holds its place as queued while its start looks at its files.
    StartItemEncoding(StartRequest(item, m_startButtonAlt));
    if (const qint64 row = BatchItems.indexOf(item); row >= 0)
        BatchListBox->invalidateCell(int(row));
    UpdateFileCountLabel();
}

void MainWindow::Updater_Action()
{
    Updater->setMode(ModeTimer::ModeOff);
    if (updateCheckStarter)
        updateCheckStarter();
}

void MainWindow::animationTimer_Action()
{
    const qint64 before = animbloc;
    animbloc = animbloc < 7 ? animbloc + 1 : 0;
    // From one frame to the next only two squares change, side by side: the
    // one that turns light and the one that turns dark. One rectangle over
    // both (a region of two would make Qt fill it through its span
    // functions, handed to worker threads). Qt paints nothing while the
    // window is minimised (it keeps the request for its return) and paints
    // a hidden canvas whole when it is shown again, so what the window shows
    // is always the frame of the moment.
    CanvasAnimation->update(animationSquareArea(before).united(animationSquareArea(animbloc)));
    if (!CanvasAnimation->isVisible() || isMinimized())
        return;
    // The rows' progress is asked for in the same turn, so that both are
    // painted in one repaint of the window; the progress timer starts its
    // period again and does not wake up by itself meanwhile.
    if (ProgressUpdateTimer->mode() != ModeTimer::ModeOff)
        ProgressUpdateTimer_Action();
}

} // namespace kestrova
