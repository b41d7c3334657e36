// The batch list's events: pointer tracking, presses and clicks on rows and
// row buttons, keys, the context menu, drops, and the removal of items.

#include "ui/main/batch_list_view.h"

#include "app/dialogs.h"
#include "app/file_types.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/file_helpers.h"
#include "batch/flag_scope.h"
#include "batch/output_reservations.h"
#include "batch/paste_settings.h"
#include "cmdline/common/output_naming.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "controls/window_focus.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "engine/running_job_state.h"
#include "platform/native_names.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "rules/container_rules.h"
#include "ui/aux/media_info_window.h"
#include "ui/aux/terminal_window.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/main/main_window.h"
#include "ui/main/mode_timer.h"
#include "ui/main/paint_helpers.h"
#include "ui/main/settings_list.h"
#include "ui/presets/preset_menu.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/dropped_files.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_passthru_wizard.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_trimming.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace kestrova {

qint64 HoverBatchRow = 0;
bool StatusButtonHighlighted = false;
bool TerminalButtonHighlighted = false;
bool WizardButtonHighlighted = false;
bool PresetSelectorHighlighted = false;
qint64 BatchMouseDownY = 0;

namespace {

std::weak_ptr<BatchItem> g_copySource;

const QString& removalRefusal()
{
    static const QString text =
        QStringLiteral("It is not possible to remove this batchfile.\n\nPlease wait until encoding is finished.");
    return text;
}

bool isBusy(const BatchItem& item)
{
    return item.IsConverting || item.status == StatusQueued;
}

void closeIfShown(QWidget* window)
{
    if (window && window->isVisible())
        window->close();
}

// The first selected row of the list, -1 when none.
int firstSelectedRow(const OwnerDrawList& list)
{
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.isSelected(row))
            return row;
    }
    return -1;
}

} // namespace

void resetBatchListViewState()
{
    HoverBatchRow = 0;
    StatusButtonHighlighted = false;
    TerminalButtonHighlighted = false;
    WizardButtonHighlighted = false;
    PresetSelectorHighlighted = false;
    BatchMouseDownY = 0;
    g_copySource.reset();
}

QAction* popupListMenu(QMenu& menu, const QPoint& screenPosition)
{
    return dialogs().popupMenu(menu, screenPosition);
}

// ---------------------------------------------------------------------------
// Copy and paste of settings

qint64 CopiedSettingsIndex()
{
    const BatchItemPtr source = g_copySource.lock();
    return source ? BatchItems.indexOf(source) : -1;
}

void setCopiedSettingsIndex(qint64 row)
{
    g_copySource.reset();
    if (BatchItems.isValidIndex(row))
        g_copySource = BatchItems.at(row);
}

bool PasteBatchSettings(qint64 index)
{
    const BatchItemPtr source = g_copySource.lock();
    if (!source || !BatchItems.contains(source) || !BatchItems.isValidIndex(index))
        return false;
    const BatchItemPtr& target = BatchItems.at(index);
    if (!target)
        return false;
    // A queued or running job works on the settings it was started with.
    if (isBusy(*target))
        return false;
    try {
        pasteItemSettings(*source, *target);
    } catch (const std::exception&) {
        // A source without its general or advanced record pastes nothing.
        return false;
    }
    takeSettingsAsStored(target);
    if (MainWindow* window = MainWindow::existing())
        window->BatchListBox->invalidateCell(int(index));
    return true;
}

bool PasteBatchSettingsToAll()
{
    MainWindow* window = MainWindow::existing();
    if (!window)
        return false;
    bool pasted = false;
    for (int row = 0; row < window->BatchListBox->rowCount(); ++row) {
        // The item whose settings the pane shows is told apart by handle.
        if (PasteBatchSettings(row) && window->paneItem() == BatchItems.at(row))
            pasted = true;
    }
    return pasted;
}

void MainWindow::showPastedSettings(bool intoShownItem)
{
    // The settings windows' lists are those of the format the shown item had
    // when it was shown; the summary fits its audio codecs to them. A paste
    // into that item gives it another format: its rules are redone first,
    // from what it now stores (nothing is stored by them), so that the
    // summary and the windows read the item as its row and its line do.
    // A row the pane is about to show has its rules run as it is shown.
    if (intoShownItem && !followedRowWaits()) {
        const BatchItemPtr shown = paneItem();
        if (shown && BatchItems.contains(shown) && !isBusy(*shown))
            fitSettingsListsTo(shown);
    }
    BatchListBox->invalidateAll();
    BuildSettingsList();
    BatchListBox->invalidateAll();
}

// ---------------------------------------------------------------------------
// The list's set-up and background

void MainWindow::BatchListBox_Open()
{
    BatchListBox->setDefaultRowHeight(int(batchListView().BatchRowHeight));
    BatchListBox->acceptFileDrop(MediaFileTypes());
}

bool MainWindow::BatchListBox_CellBackgroundPaint(QPainter& g, int row, int column)
{
    // A row drawn from its kept picture has its background in it.
    if (rowPaintedFromPicture(g, *BatchListBox, row, column))
        return true;
    const int W = BatchListBox->width();
    const QRegion& area = BatchListBox->paintingCellArea();
    if (column == 0 && row < BatchListBox->rowCount() && BatchItems.isValidIndex(row) && BatchItems.at(row)
        && g.opacity() == 1.0) {
        // A row paints its frame first, opaque: the background is drawn only
        // where the frame leaves it.
        const QRegion left = area
            - batchRowOpaqueFrame(W, batchListView().BatchRowHeight == 180, BatchListBox->isSelected(row),
                                  bool(ffmpegCapabilities().CurrentFFmpegExecutable));
        fillShown(g, QRectF(0, 0, W, BatchListBox->height()), ListBackgroundColor, left);
        return true;
    }
    fillShown(g, QRectF(0, 0, W, BatchListBox->height()), ListBackgroundColor, area);
    if (row == 0 || row != BatchListBox->rowCount())
        return true;
    // The drop hint in the first empty place below the last row.
    const qreal G = BatchListBox->paintingCellSize().width();
    g.setPen(ListBackgroundColor);
    g.drawLine(QPointF(0, -2), QPointF(W, -2));
    g.setFont(paintFont(QStringLiteral("Segoe UI Light"), 24));
    g.setPen(QColor(0xA0, 0xA0, 0xA0));
    const QString hint = QStringLiteral("Drop Media Files Here");
    const qreal width = QFontMetricsF(g.font()).horizontalAdvance(hint);
    g.drawText(QPointF(G * 0.5 - width * 0.5 - 1, 64), hint);
    return false;
}

// ---------------------------------------------------------------------------
// Pointer

void MainWindow::BatchListBox_MouseMove(int x, int y)
{
    const qint64 r = BatchListBox->rowFromY(y);
    if (r != HoverBatchRow)
        HoverBatchRow = r;
    const double q = double(y) / double(batchListView().BatchRowHeight);
    const int p = int(100.0 * (q - std::floor(q)));
    const qreal G = qreal(InfoButtonPosX);

    struct Zone {
        bool* flag;
        int bandFrom;
        int bandTo;
        qreal left;  // x must lie strictly between G - left
        qreal right; // and G - right
    };
    bool changed = false;
    const auto apply = [&](const Zone& z) {
        const bool inside = p >= z.bandFrom && p <= z.bandTo && x > G - z.left && x < G - z.right;
        if (*z.flag != inside) {
            *z.flag = inside;
            changed = true;
        }
    };
    if (batchListView().BatchRowHeight == 180) {
        const Zone zones[] = {
            {&StatusButtonHighlighted, 77, 92, 100, 8},
            {&TerminalButtonHighlighted, 80, 90, 300, 280},
            {&WizardButtonHighlighted, 80, 90, 240, 220},
            {&DetailedInformationHighlighted, 80, 90, 210, 190},
            {&DetailedInformationHighlightedOriginal, 80, 90, 362, 342},
            {&ShowOutputInFolderHighlighted, 80, 90, 180, 160},
            {&ShowSourceInFolderHighlighted, 80, 90, 390, 360},
            {&CheckPreviewHighlighted, 80, 90, 270, 240},
            {&PresetSelectorHighlighted, 17, 30, 262, 242},
            {&CheckEditHighlighted, 31, 44, 317, 293},
        };
        for (const Zone& z : zones)
            apply(z);
    } else {
        const Zone zones[] = {
            {&StatusButtonHighlighted, 49, 92, 100, 8},
            {&PresetSelectorHighlighted, 49, 91, 343, 120},
        };
        for (const Zone& z : zones)
            apply(z);
        // The compact row has none of the large row's other buttons: a flag
        // left from the large layout would act on every click.
        for (bool* flag : {&TerminalButtonHighlighted, &WizardButtonHighlighted, &DetailedInformationHighlighted,
                           &DetailedInformationHighlightedOriginal, &ShowOutputInFolderHighlighted,
                           &ShowSourceInFolderHighlighted, &CheckPreviewHighlighted, &CheckEditHighlighted}) {
            if (*flag) {
                *flag = false;
                changed = true;
            }
        }
    }
    if (changed)
        BatchListBox->invalidateCell(int(HoverBatchRow));

    // The small icon buttons draw no caption: the one under the pointer
    // names itself, when the row shows it (a busy row the terminal button
    // alone, the output's buttons once there is an output).
    QString tip;
    if (r >= 0 && r < BatchItems.count() && BatchItems.at(r)) {
        const BatchItem& item = *BatchItems.at(r);
        enum Shown { Always, Idle, IdleWithOutput };
        struct Tip {
            const bool* flag;
            const char* text;
            Shown shown;
        };
        const Tip tips[] = {
            {&TerminalButtonHighlighted, "Terminal FFmpeg Output", Always},
            {&CheckPreviewHighlighted, "Preview", Idle},
            {&WizardButtonHighlighted, "Wizard", Idle},
            {&DetailedInformationHighlighted, "Media Information of the Output File", IdleWithOutput},
            {&ShowOutputInFolderHighlighted, "Show the Output File in its Folder", IdleWithOutput},
            {&DetailedInformationHighlightedOriginal, "Media Information of the Source File", Idle},
            {&ShowSourceInFolderHighlighted, "Show the Source File in its Folder", Idle},
            {&PresetSelectorHighlighted, "Choose a Preset", Idle},
            {&CheckEditHighlighted, "Edit the Output File Name", Idle},
        };
        for (const Tip& t : tips) {
            const bool shown = t.shown == Always || (!isBusy(item) && (t.shown == Idle || item.IsConverted));
            if (*t.flag && shown) {
                tip = QString::fromLatin1(t.text);
                break;
            }
        }
        // The notice whole (the strip may cut it short), and what a click
        // on it opens.
        if (tip.isEmpty() && overSourceNotice(r, x, y - BatchListBox->rowTop(int(r))))
            tip = rowSourceNotice(item)
                + QStringLiteral("\n\nClick: General Options (Always encode all available streams)");
        // The mark stands at the right end of the summary's lines: the plan
        // is made only with the pointer there.
        const int inRow = y - BatchListBox->rowTop(int(r));
        if (tip.isEmpty() && batchListView().BatchRowHeight == 180 && x >= BatchListBox->width() - 24 && inRow >= 80
            && inRow <= 122 && rowMendMarkArea(item, BatchListBox->width()).contains(x, inRow))
            tip = rowMendNotes(item);
    }
    BatchListBox->setToolTip(tip);
}

void MainWindow::BatchListBox_MouseExit()
{
    if (HoverBatchRow >= 0)
        BatchListBox->invalidateCell(int(HoverBatchRow));
    HoverBatchRow = -1;
    // No button is under the pointer any more: no flag may act on the next
    // click before the pointer has moved over a button again.
    for (bool* flag :
         {&StatusButtonHighlighted, &TerminalButtonHighlighted, &WizardButtonHighlighted, &PresetSelectorHighlighted,
          &DetailedInformationHighlighted, &DetailedInformationHighlightedOriginal, &ShowOutputInFolderHighlighted,
          &ShowSourceInFolderHighlighted, &CheckPreviewHighlighted, &CheckEditHighlighted})
        *flag = false;
    BatchListBox->invalidateAll();
}

void showSourceMediaInfo(const BatchItem& item)
{
    if (!item.sourcePath)
        return;
    const QString path = item.sourcePath->nativePath();
    ShowMediaInfo(path, false,
                  item.sourceInTrash
                      ? QStringLiteral("The source %1 was sent to the Trash after its encode. Restore it "
                                       "from the Trash to see its information.")
                            .arg(path)
                      : QString());
}

bool MainWindow::overSourceNotice(qint64 row, int x, int y) const
{
    if (!BatchItems.isValidIndex(row) || !BatchItems.at(row))
        return false;
    return rowSourceNoticeArea(*BatchItems.at(row), int(row), BatchListBox->width(), int(InfoButtonPosX))
        .contains(x, y);
}

bool MainWindow::BatchListBox_MouseDown(int x, int y)
{
    // The flags follow the press itself, also when no move came before it
    // (after a dialog closed, after the row height changed).
    BatchListBox_MouseMove(x, y);
    BatchMouseDownY = y;
    ClickedRow = BatchListBox->rowFromY(y);
    if (ClickedRow == -1) {
        closeIfShown(WindowVideoSettings::existing());
        closeIfShown(WindowAudioSettings::existing());
        closeIfShown(WindowSettings::existing());
        closeIfShown(WindowAudioFilters::existing());
        closeIfShown(WindowFilters::existing());
        closeIfShown(WindowAdvancedSettings::existing());
        BuildSettingsList();
        batchListView().SelectedBatchIndex = -1;
        PagePanelRight->setSelectedPanelIndex(NoSelectionPage);
    }
    CanvasTopIcons->invalidate();
    return false;
}

// ---------------------------------------------------------------------------
// Clicks

namespace {

void chooseOutputFile(MainWindow& window, BatchItem& item, qint64 row)
{
    try {
        File start = item.outputFile;
        if (!start)
            start = proposedOutputFile(item);
        QString folder;
        if (outputFolderSameAsSource(item)) {
            if (item.sourcePath && item.sourcePath->parent())
                folder = item.sourcePath->parent()->path();
        } else if (item.outputFile && item.outputFile->parent()) {
            folder = item.outputFile->parent()->path();
        }
        if (folder.isEmpty() && workingFolders().OutputPath)
            folder = workingFolders().OutputPath->path();
        const QString suggested = start ? start->nameWithoutExtension() : QString();
        const std::optional<QString> chosen = dialogs().saveFileName(&window, {folder, suggested});
        if (chosen && !chosen->isEmpty())
            item.outputFile = makeFile(*chosen);
    } catch (const std::exception&) {
        // The item keeps its output file.
    }
}

} // namespace

bool MainWindow::BatchListBox_CellClick(int row, int column, int x, int y)
{
    if (column != 0)
        return false;
    if (!ffmpegCapabilities().CurrentFFmpegExecutable) {
        batchListView().SelectedBatchIndex = row;
        PagePanelRight->setSelectedPanelIndex(NoFFmpegPage);
        return false;
    }
    if (!BatchItems.isValidIndex(row))
        return false;
    // The row's buttons act on the row clicked: it is shown before the list
    // selects it.
    showSelectedRow(row);
    const BatchItemPtr item = BatchItems.at(row);
    BatchItem& it = *item;

    // The remove mark of a selected row.
    if (BatchListBox->width() - x <= 23 && y <= 18 && BatchListBox->isSelected(row)) {
        if (ClickedRow == -1 || it.IsConverting || it.status == StatusQueued)
            return false;
        batchListView().SelectedBatchIndex = row;
        RemoveBatchFile();
        return false;
    }

    // The source notice opens the general options, where every stream can
    // be kept.
    if (ClickedRow != -1 && overSourceNotice(row, x, y)) {
        batchListView().SelectedBatchIndex = row;
        openGeneralOptions();
        return false;
    }

    if (ShowOutputInFolderHighlighted) {
        if (ClickedRow != -1 && !it.IsConverting && it.outputFile)
            showInFolder(it.outputFile);
        return false;
    }
    if (ShowSourceInFolderHighlighted) {
        if (ClickedRow != -1 && !it.IsConverting)
            showInFolder(it.sourcePath);
        return false;
    }
    if (WizardButtonHighlighted) {
        if (BatchItems.isValidIndex(batchListView().SelectedBatchIndex)
            && !BatchItems.at(batchListView().SelectedBatchIndex)->IsConverting) {
            WindowWizard::InitialiseWizard(true);
            BuildSettingsList();
        }
        return false;
    }
    if (CheckEditHighlighted) {
        if (batchListView().SelectedBatchIndex != -1 && ClickedRow != -1 && !it.IsConverting)
            chooseOutputFile(*this, it, row);
        return false;
    }
    if (DetailedInformationHighlightedOriginal) {
        if (ClickedRow != -1 && !it.IsConverting)
            showSourceMediaInfo(it);
        return false;
    }
    if (DetailedInformationHighlighted) {
        if (ClickedRow != -1 && !it.IsConverting && it.outputFile)
            ShowMediaInfo(it.outputFile->nativePath(), false);
        return false;
    }
    if (TerminalButtonHighlighted) {
        if (ClickedRow != -1) {
            TerminalWindow& terminal = TerminalWindow::of(item);
            setShownTitle(terminal, it.sourcePath ? it.sourcePath->name() : QString());
            terminal.show();
            terminal.raise();
            if (it.Engine && !it.Engine->hasEnded())
                it.Engine->terminalShown();
        }
        return false;
    }
    if (PresetSelectorHighlighted) {
        if (!it.IsConverting && it.status != StatusQueued) {
            batchListView().SelectedBatchIndex = row;
            PresetSelectorHighlighted = false;
            const QPoint at = mapToGlobal(QPoint(int(InfoButtonPosX) - 190, 46 + int(BatchMouseDownY)));
            ShowPresetMenu(true, at.x(), at.y());
        }
        return false;
    }
    if (CheckPreviewHighlighted) {
        if (batchListView().SelectedBatchIndex != -1 && ClickedRow != -1 && !it.IsConverting) {
            WindowPreview& preview = WindowPreview::instance();
            showInFront(preview);
            preview.previewBatchnumber = batchListView().SelectedBatchIndex;
            preview.PreviewTimeSlide->Initialise(it.PlayTime);
            if (it.sliderImages.isNull())
                WindowTrimming::instance().buildSliderImages();
        }
        return false;
    }
    if (StatusButtonHighlighted) {
        batchListView().SelectedBatchIndex = row;
        switch (it.status) {
        case StatusQueued:
            batchScheduler().takeOff(item);
            BatchListBox->invalidateCell(row);
            UpdateFileCountLabel();
            break;
        case StatusIdle:
            m_startButtonItem = item;
            m_startButtonAlt = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
            StartEncodingTimer->setMode(ModeTimer::ModeSingle);
            break;
        default:
            // Encoding, or a stop already asked for while the job ends: ask
            // the job to stop. Never queue an item whose job still runs.
            if (it.Engine && !it.Engine->hasEnded())
                it.Engine->requestStop();
            else
                it.status = StatusStopRequested;
            BatchListBox->invalidateCell(row);
            UpdateFileCountLabel();
            break;
        }
        return false;
    }
    UpdateFileCountLabel();
    return false;
}

// ---------------------------------------------------------------------------
// Keys

bool MainWindow::BatchListBox_KeyDown(const QString& key)
{
    if (BatchItems.isEmpty())
        return false;
    const int first = firstSelectedRow(*BatchListBox);
    if (batchListView().SelectedBatchIndex == -1 || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return false;
    if (BatchItems.at(batchListView().SelectedBatchIndex)->IsConverting)
        return false;
    const QChar code = key.size() == 1 ? key.at(0) : QChar();
    const int selected = BatchListBox->selectedCount();

    if (code == QChar(3)) {
        if (selected == 0)
            return false;
        if (selected == 1) {
            setCopiedSettingsIndex(-1);
            setCopiedSettingsIndex(first);
            return true;
        }
        showMessageBox(QStringLiteral("You cannot copy settings from multiple files\n\nPlease only select one file to "
                                      "copy from."));
        return true;
    }
    if (code == QChar(22)) {
        if (CopiedSettingsIndex() == -1)
            return false;
        bool intoShown = false;
        for (int row = 0; row < BatchListBox->rowCount(); ++row) {
            if (BatchListBox->isSelected(row) && PasteBatchSettings(row) && paneItem() == BatchItems.at(row))
                intoShown = true;
        }
        showPastedSettings(intoShown);
        return true;
    }
    if (code == QChar(1)) {
        if (selected == 0 || CopiedSettingsIndex() == -1)
            return false;
        showPastedSettings(PasteBatchSettingsToAll());
        return true;
    }
    // The list moves its selection itself (the arrows, Home, End, the
    // pages, Ctrl+A); the right pane follows it (followBatchSelection).
    return false;
}

void MainWindow::BatchListBox_KeyUp(const QString& key)
{
    if (BatchItems.isEmpty())
        return;
    if (batchListView().SelectedBatchIndex == -1 || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return;
    if (BatchItems.at(batchListView().SelectedBatchIndex)->IsConverting)
        return;
    const QChar code = key.size() == 1 ? key.at(0) : QChar();
    if (code == QChar(19)) {
        if (BatchListBox->selectedCount() == 0 || CopiedSettingsIndex() == -1)
            return;
        showPastedSettings(PasteBatchSettingsToAll());
        return;
    }
    if (code == QChar(8) || code == QChar(127))
        RemoveBatchFile();
}

void MainWindow::followBatchSelection()
{
    const QModelIndex current = BatchListBox->currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    int row = -1;
    if (currentRow != m_followedCurrentRow && BatchListBox->isSelected(currentRow)) {
        m_followedCurrentRow = currentRow;
        row = currentRow;
    } else {
        row = firstSelectedRow(*BatchListBox);
    }
    if (row >= 0)
        followRowSoon(row);
}

namespace {

// Shows the row that moves of the selection left before a press outside the
// batch list (the summary, a settings window, a preset menu) acts on what
// the pane shows. Installed on the application only while a row waits.
class FollowedRowInputs : public QObject {
public:
    FollowedRowInputs(MainWindow& window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window system's keys and presses reach the top-level window
        // first, which hands them on to the widget they are for: that widget
        // tells whether they land inside the list.
        if (watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            if (!insideList(watched))
                m_window.showFollowedRow();
            break;
        case QEvent::KeyRelease:
            // A key let go in the list (the last release of a held arrow,
            // not one of its repeats): the burst is over, and its row is
            // shown now rather than after the pause.
            if (insideList(watched) && !static_cast<const QKeyEvent*>(event)->isAutoRepeat())
                m_window.showFollowedRow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool insideList(QObject* watched) const
    {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        return widget && m_window.BatchListBox
            && (widget == m_window.BatchListBox || m_window.BatchListBox->isAncestorOf(widget));
    }
    MainWindow& m_window;
};

} // namespace

bool MainWindow::selectRowForPane(qint64 row, const BatchItemPtr& item)
{
    const bool shown = row == batchListView().SelectedBatchIndex && row == ClickedRow && m_listedItem.lock() == item
        && !followedRowWaits();
    batchListView().SelectedBatchIndex = row;
    ClickedRow = row;
    if (!ffmpegCapabilities().CurrentFFmpegExecutable) {
        PagePanelRight->setSelectedPanelIndex(NoFFmpegPage);
        return false;
    }
    PagePanelRight->setSelectedPanelIndex(isBusy(*item) ? BusyPage : ItemEditorPage);
    return !shown;
}

void MainWindow::followRowSoon(qint64 row)
{
    if (!BatchItems.isValidIndex(row) || !BatchItems.at(row))
        return;
    const BatchItemPtr item = BatchItems.at(row);
    if (!selectRowForPane(row, item))
        return;
    m_followedItem = item;
    m_lastFollowedMove.start();
    if (!m_followPause) {
        m_followPause = new QTimer(this);
        m_followPause->setSingleShot(true);
        m_followPause->setInterval(kFollowPause);
        connect(m_followPause, &QTimer::timeout, this, [this] {
            if (m_listKeyHeld && m_lastFollowedMove.isValid() && m_lastFollowedMove.elapsed() < kHeldKeyPause)
                m_followPause->start();
            else
                showFollowedRow();
        });
    }
    m_followPause->start();
    if (!m_followInputs) {
        m_followInputs = new FollowedRowInputs(*this);
        qApp->installEventFilter(m_followInputs);
    }
}

BatchItemPtr MainWindow::paneItem() const
{
    if (BatchItemPtr followed = m_followedItem.lock())
        return followed;
    return m_listedItem.lock();
}

void MainWindow::keepPaneItemSelected(const BatchItemPtr& shown)
{
    if (!shown || BatchItems.isEmpty())
        return;
    qint64 row = BatchItems.indexOf(shown);
    if (row < 0)
        row = BatchItems.lastIndex();
    BatchListBox->selectRow(int(row));
    // The list's selection model takes the row to the pane; a row it had
    // selected already is made the selected item here.
    if (batchListView().SelectedBatchIndex != row || m_listedItem.lock() != BatchItems.at(row))
        followRowSoon(row);
}

void MainWindow::dropFollowedRow()
{
    m_followedItem.reset();
    if (m_followPause)
        m_followPause->stop();
    if (m_followInputs) {
        qApp->removeEventFilter(m_followInputs);
        m_followInputs->deleteLater();
        m_followInputs = nullptr;
    }
}

bool MainWindow::showFollowedRow()
{
    const BatchItemPtr item = m_followedItem.lock();
    dropFollowedRow();
    // A row removed meanwhile, or another made the selected item by a
    // click: the pane already follows what came after.
    const qint64 row = item ? BatchItems.indexOf(item) : -1;
    if (row < 0 || row != batchListView().SelectedBatchIndex)
        return false;
    showSelectedRow(row);
    return true;
}

void MainWindow::showSelectedRow(qint64 row)
{
    if (!BatchItems.isValidIndex(row) || !BatchItems.at(row))
        return;
    const BatchItemPtr item = BatchItems.at(row);
    // This row is shown now, whatever moves waited before.
    dropFollowedRow();
    if (!selectRowForPane(row, item))
        return;
    fitSettingsListsTo(item);
    // The summary follows the new item also while the rules of the
    // containers do not rebuild it themselves.
    BuildSettingsList();
    if (WindowTrimming* trimming = WindowTrimming::existing(); trimming && trimming->isVisible())
        trimming->close();
}

// ---------------------------------------------------------------------------
// Context menu

bool MainWindow::BatchListBox_ConstructContextualMenu(int x, int y)
{
    if (batchListView().SelectedBatchIndex == -1 || ClickedRow == -1)
        return false;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Remove"));
    menu.addSeparator();
    QAction* copy = menu.addAction(QStringLiteral("Copy Settings"));
    QAction* paste = menu.addAction(QStringLiteral("Paste Settings"));
    QAction* pasteAll = menu.addAction(QStringLiteral("Paste Settings to All"));
    menu.addSeparator();
    QAction* integrity = menu.addAction(QStringLiteral("Check Integrity"));
    // The row the menu was opened on, held across the menu's own events.
    const qint64 menuRow = BatchListBox->rowFromY(y);
    const BatchItemPtr menuItem = BatchItems.isValidIndex(menuRow) ? BatchItems.at(menuRow)
        : BatchItems.isValidIndex(ClickedRow)                      ? BatchItems.at(ClickedRow)
                                                                   : nullptr;

    const QPoint origin = mapToGlobal(QPoint(0, 0));
    QAction* chosen = popupListMenu(menu, QPoint(origin.x() + 30 + x, origin.y() + y));
    if (!chosen)
        return false;
    if (chosen == remove) {
        RemoveBatchFile();
    } else if (chosen == copy) {
        setCopiedSettingsIndex(batchListView().SelectedBatchIndex);
    } else if (chosen == paste) {
        if (BatchListBox->selectedCount() > 0 && CopiedSettingsIndex() != -1) {
            const qint64 row = batchListView().SelectedBatchIndex;
            showPastedSettings(PasteBatchSettings(row) && paneItem() == BatchItems.at(row));
        }
    } else if (chosen == pasteAll) {
        if (BatchListBox->selectedCount() > 0 && CopiedSettingsIndex() != -1)
            showPastedSettings(PasteBatchSettingsToAll());
    } else if (chosen == integrity) {
        if (ffmpegCapabilities().CurrentFFmpegExecutable) {
            WindowCheckIntegrity& window = WindowCheckIntegrity::instance();
            if (menuItem && BatchItems.indexOf(menuItem) >= 0)
                window.setItem(menuItem);
            window.show();
            window.raise();
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Drops

bool MainWindow::BatchListBox_DragOver(int x, int y, const QMimeData*, int)
{
    Q_UNUSED(x);
    batchListView().DragOverRow = BatchListBox->rowFromY(y);
    return false;
}

void MainWindow::BatchListBox_DropObject(const QMimeData* data, int action)
{
    Q_UNUSED(action);
    if (!data)
        return;
    const std::vector<File> files = droppedLocalFiles(data);
    if (files.empty())
        return;
    // The drop's own event ends first (the dragging program lets go of the
    // drag); the files are handed on 50 ms later.
    QTimer::singleShot(50, this, [files] { AddDroppedFiles(files); });
}

// ---------------------------------------------------------------------------
// Removal

void MainWindow::fitSettingsListsTo(const BatchItemPtr& item)
{
    const LoadingSettingsScope loading;
    ApplyContainerRules(item, item->EncodeContainer, true);
}

void MainWindow::RemoveBatchFile()
{
    qint64 lastConverting = -1;
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        if (BatchItems.at(i) && BatchItems.at(i)->IsConverting)
            lastConverting = i;
    }
    bool removed = false;
    int refused = 0;
    for (int row = BatchListBox->rowCount() - 1; row >= 0; --row) {
        if (!BatchListBox->isSelected(row))
            continue;
        if (row > lastConverting) {
            if (BatchItems.isValidIndex(row)) {
                removeBatchItem(row, RemovedBy::User);
                removed = true;
            }
        } else {
            ++refused;
        }
    }
    if (removed) {
        // After a removal the last row is the selected one, whichever the
        // pane showed before.
        const qint64 last = BatchItems.lastIndex();
        RefreshBatchList();
        BatchListBox->invalidateAll();
        batchListView().SelectedBatchIndex = last;
        if (batchListView().SelectedBatchIndex >= 0) {
            BatchListBox->selectRow(int(batchListView().SelectedBatchIndex));
            // The settings windows' lists still hold the removed item's
            // format: the summary checks the codecs there.
            fitSettingsListsTo(BatchItems.at(batchListView().SelectedBatchIndex));
        }
        if (BatchListBox->rowCount() == 0)
            showEmptyBatch();
        BuildSettingsList();
        CanvasLeftPane->invalidate();
    }
    // The refusals come after the list is in step with the batch again: while
    // a message box is open the list's rows and the items agree.
    for (int i = 0; i < refused; ++i)
        showMessageBox(removalRefusal());
}

} // namespace kestrova
