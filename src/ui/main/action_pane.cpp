// The left action pane: its eight entries, the entry under the pointer and
// the actions of a release on it.

#include "ui/main/action_pane.h"

#include "app/fonts.h"
#include "app/messages.h"
#include "app/theme.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/batch_state.h"
#include "batch/flag_scope.h"
#include "batch/output_reservations.h"
#include "cmdline/encode_starter.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "engine/running_job_state.h"
#include "prefs/ffmpeg_capabilities.h"
#include "rules/container_rules.h"
#include "ui/main/main_window.h"
#include "ui/main/paint_helpers.h"
#include "ui/main/settings_list.h"
#include "ui/media/add_files_dialog.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"

#include <QGuiApplication>

namespace kestrova {

namespace {

struct PaneEntry {
    const char* caption;
    bool MainWindow::*flag;
    int bandFirst;
    int bandLast;
    QRect fill; // x and width are set from the pane's width
    int iconTop;
    int baseline;
};

const PaneEntry kPaneEntries[] = {
    {"Add Files", &MainWindow::addTileHighlighted, 1, 50, QRect(0, 0, 0, 50), 14, 30},
    {"Remove All", &MainWindow::removeTileHighlighted, 51, 100, QRect(0, 51, 0, 51), 66, 82},
    {"Start All", &MainWindow::startTileHighlighted, 101, 150, QRect(0, 101, 0, 51), 116, 132},
    {"Merge", &MainWindow::mergeTileHighlighted, 151, 200, QRect(0, 151, 0, 51), 166, 181},
    {"Make DVD", &MainWindow::dvdIsoTileHighlighted, 201, 250, QRect(0, 201, 0, 51), 216, 231},
    {"to Images", &MainWindow::toImagesTileHighlighted, 251, 300, QRect(0, 251, 0, 51), 265, 280},
    {"to Movie", &MainWindow::toMovieTileHighlighted, 301, 350, QRect(0, 301, 0, 51), 316, 330},
    {"Extract Sub", &MainWindow::extractSubsTileHighlighted, 351, 400, QRect(0, 351, 0, 51), 366, 380},
};

// The entries whose tools carry their jobs on the first row.
constexpr int kMergeEntry = 3;
constexpr int kMakeDVDEntry = 4;
constexpr int kToMovieEntry = 6;

QString lines(std::initializer_list<const char*> pieces)
{
    QStringList parts;
    for (const char* piece : pieces)
        parts << QString::fromUtf8(piece);
    return parts.join(QLatin1Char('\n'));
}

// An entry that cannot run while the batch encodes says so: true when it
// told ("You cannot merge files when ...").
bool toldEncodingIsInProgress(QWidget* parent, const char* cannot)
{
    if (!AnyItemConverting())
        return false;
    const QString reason = QStringLiteral("You cannot %1 when encoding is in progress.").arg(QString::fromUtf8(cannot));
    showMessageBox(QStringLiteral("Encoding is in progress.\n\n") + reason
                       + QStringLiteral("\nPlease wait until encoding is finished or cancel converting first."),
                   QString(), parent);
    return true;
}

} // namespace

QPoint pointOverBatchList(const QRect& mainWindow, int batchListWidth, const QSize& window)
{
    const double top = mainWindow.top() + mainWindow.height() * 0.5 - window.height() * 0.5;
    const double left = mainWindow.left() + 53 + batchListWidth * 0.5 - window.width() * 0.5;
    return QPoint(int(left), int(top));
}

void MainWindow::placeOverBatchList(QWidget* window)
{
    window->move(pointOverBatchList(geometry(), BatchListBox->width(), window->size()));
}

void MainWindow::takeKeysFromBatchList(int entry)
{
    if (focusWidget() != BatchListBox)
        return;
    CanvasLeftPane->setFocus(Qt::OtherFocusReason);
    CanvasLeftPane->setKeyButton(entry);
}

void MainWindow::selectBatchRow(qint64 row)
{
    // The batch list's own selection: the one place besides its events
    // that writes it.
    batchListView().SelectedBatchIndex = row;
    BatchListBox->selectRow(int(row));
    ClickedRow = row;
}

// ---------------------------------------------------------------------------
// Drawing and the pointer

std::vector<QRect> MainWindow::leftPaneKeyButtons() const
{
    // The entries the pane shows: "Add Files" alone until there are files
    // and an executable.
    const bool full = !BatchItems.isEmpty() && ffmpegCapabilities().CurrentFFmpegExecutable;
    std::vector<QRect> places;
    for (const PaneEntry& entry : kPaneEntries) {
        if (!places.empty() && !full)
            break;
        QRect place = entry.fill;
        place.setWidth(CanvasLeftPane->width());
        places.push_back(place);
    }
    return places;
}

const QFont& MainWindow::paneCaptionFont()
{
    // One size for every caption: the design's 13, or less where the widest
    // of them would run past the open pane (the narrow one shows none).
    // Measured once for each width of the pane, not on every paint.
    const int w = CanvasLeftPane->width();
    const QFont application = QGuiApplication::font();
    if (m_paneCaptions.width != w || m_paneCaptions.application != application) {
        QFont font = designFont(QStringLiteral("Segoe"), 13);
        if (w > 60) {
            for (const PaneEntry& entry : kPaneEntries)
                font = fitFont(font, QString::fromLatin1(entry.caption), w - 55 - 4);
        }
        m_paneCaptions = {w, application, font};
    }
    return m_paneCaptions.font;
}

void MainWindow::CanvasLeftPane_Paint(QPainter& g, const QRect& areas)
{
    Q_UNUSED(areas);
    const int w = CanvasLeftPane->width();
    const bool full = !BatchItems.isEmpty() && ffmpegCapabilities().CurrentFFmpegExecutable;
    const bool converting = AnyItemConverting();
    g.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont& font = paneCaptionFont();
    const PictureRef icons[8] = {IconAddFiles, IconRemoveAll,  converting ? IconStop : IconStartAll,
                                 IconMerge,    IconMakeDVD,    IconToImages,
                                 IconToMovie,  IconExtractSubs};
    for (int i = 0; i < 8; ++i) {
        if (i > 0 && !full)
            break;
        const PaneEntry& entry = kPaneEntries[i];
        const PictureRef& icon = icons[i];
        const QString caption = i == 2 && converting ? QStringLiteral("Stop") : QString::fromLatin1(entry.caption);
        g.setFont(font);
        if (this->*entry.flag) {
            QRect fill = entry.fill;
            fill.setWidth(w);
            g.setOpacity(1.0);
            g.fillRect(fill, LeftPaneHoverFillColor);
            g.setOpacity(opacityOf(40));
            if (icon)
                icon->draw(g, QPointF(16, entry.iconTop));
            g.setOpacity(1.0);
            // "to Movie" keeps a black caption under the pointer.
            g.setPen(i == 6 ? QColor(0, 0, 0) : ThemeTextColor);
        } else {
            g.setOpacity(i == 1 ? opacityOf(30) : 1.0);
            if (icon)
                icon->draw(g, QPointF(16, entry.iconTop));
            g.setOpacity(1.0);
            g.setPen(ThemeTextColor);
        }
        // Its shaping kept: the pane is painted again as every job starts
        // and ends.
        drawLaidOutText(g, 55, entry.baseline, caption);
    }
    if (full) {
        g.setPen(ListBackgroundColor);
        g.drawLine(QPointF(w, 0), QPointF(w, CanvasLeftPane->height()));
    }
}

void MainWindow::CanvasLeftPane_MouseMove(int x, int y)
{
    Q_UNUSED(x);
    if (runningJobState().LeftPaneBusy)
        return;
    QString tip;
    for (const PaneEntry& entry : kPaneEntries) {
        const bool inside = y >= entry.bandFirst && y <= entry.bandLast;
        if (inside)
            tip = &entry == &kPaneEntries[2] && AnyItemConverting() ? QStringLiteral("Stop")
                                                                    : QString::fromLatin1(entry.caption);
        if (this->*entry.flag != inside) {
            this->*entry.flag = inside;
            CanvasLeftPane->invalidate();
        }
    }
    // The narrow pane shows icons only: each one's caption is its tip.
    CanvasLeftPane->setToolTip(tip);
}

void MainWindow::CanvasLeftPane_MouseExit()
{
    for (const PaneEntry& entry : kPaneEntries)
        this->*entry.flag = false;
    CanvasLeftPane->invalidate();
}

bool MainWindow::CanvasLeftPane_MouseDown(int x, int y)
{
    // The press finds its entry from its own position: no move may have
    // come before it (a dialog that closed over the pane, say).
    CanvasLeftPane_MouseMove(x, y);
    return true;
}

// ---------------------------------------------------------------------------
// The release: the action of the highlighted entry

void MainWindow::CanvasLeftPane_MouseUp(int, int)
{
    if (runningJobState().LeftPaneBusy)
        return;
    if (addTileHighlighted) {
        actionAddFiles();
        return;
    }
    if (BatchItems.isEmpty())
        return;
    if (removeTileHighlighted)
        actionRemoveAll();
    else if (startTileHighlighted)
        actionStartOrStop();
    else if (mergeTileHighlighted)
        actionMerge();
    else if (toImagesTileHighlighted)
        actionToImages();
    else if (toMovieTileHighlighted)
        actionToMovie();
    else if (dvdIsoTileHighlighted)
        actionMakeDVD();
    else if (extractSubsTileHighlighted)
        actionExtractSubtitles();
}

void MainWindow::actionAddFiles()
{
    // The dialog takes the pointer away; its leaving is never reported.
    addTileHighlighted = false;
    CanvasLeftPane->invalidate();
    AddBatchFiles(this);
}

void MainWindow::actionRemoveAll()
{
    if (toldEncodingIsInProgress(this, "remove batchfiles"))
        return;
    const int answer = askQuestionBox(this, QStringLiteral("Do you really want to remove all batch files?"), QString(),
                                      {QStringLiteral("Remove All"), QStringLiteral("Cancel")}, 0, 1);
    if (answer != 0)
        return;
    for (qint64 i = BatchItems.lastIndex(); i >= 0; --i)
        removeBatchItem(i, RemovedBy::User);
    RefreshBatchList();
    BatchListBox->invalidateAll();
    if (BatchListBox->rowCount() == 0) {
        showEmptyBatch();
        BuildSettingsList();
        UpdateFileCountLabel();
    }
}

void MainWindow::actionStartOrStop()
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    const bool altKey = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    const bool converting = AnyItemConverting();
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        const BatchItemPtr item = BatchItems.at(i);
        switch (item->status) {
        case StatusQueued:
            // Its job has not started: it leaves the queue.
            batchScheduler().takeOff(item);
            break;
        case StatusEncoding:
            if (item->Engine && !item->Engine->hasEnded())
                item->Engine->requestStop();
            else
                item->status = StatusStopRequested;
            break;
        default:
            if (!converting)
                StartItemEncoding(StartRequest(item, altKey));
            break;
        }
    }
    // The rows taken off the queue count as idle at once.
    UpdateFileCountLabel();
    BatchListBox->invalidateAll();
}

void MainWindow::actionMerge()
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || BatchItems.isEmpty()
        || toldEncodingIsInProgress(this, "merge files"))
        return;
    if (BatchItems.count() == 1) {
        showMessageBox(lines({"Merging needs at least 2 batch files.", "", "Add more files and try again."}), QString(),
                       this);
        return;
    }
    takeKeysFromBatchList(kMergeEntry);
    selectBatchRow(0);
    runningJobState().LeftPaneBusy = true;
    {
        const LoadingSettingsScope loading;
        ApplyContainerRules(BatchItems.at(0), BatchItems.at(0)->EncodeContainer, false);
        RefreshBatchList();
    }
    selectBatchRow(batchListView().SelectedBatchIndex);
    BatchListBox->invalidateAll();

    // The merge sets itself up on its own copy of the first item's
    // settings; the item keeps its own.
    WindowMerge& merge = WindowMerge::instance();
    merge.takeSettingsOf(BatchItems.at(0));
    merge.checkContainerSettings();
    merge.scanBatchFiles();
    placeOverBatchList(&merge);
    merge.pages().panel->setSelectedPanelIndex(0);
    // Modal, without a nested event loop: the handler has nothing left to do.
    merge.setWindowModality(Qt::ApplicationModal);
    merge.show();
    merge.raise();
}

void MainWindow::actionToImages()
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex)
        || toldEncodingIsInProgress(this, "make images"))
        return;
    WindowMovieToImages::instance().openFor(BatchItems.at(batchListView().SelectedBatchIndex), this);
}

void MainWindow::actionToMovie()
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || toldEncodingIsInProgress(this, "make a movie"))
        return;
    if (BatchItems.count() != 2) {
        // The last line is one literal cut in two.
        // NOLINTBEGIN(bugprone-suspicious-missing-comma)
        showMessageBox(lines({"Initialising error.", "", "Please only add the first and last image files.", "",
                              "The images will be converted to a movie file according to the settings of the first "
                              "batch file."}),
                       QString(), this);
        // NOLINTEND(bugprone-suspicious-missing-comma)
        return;
    }
    // The movie is made on the first row, which it selects.
    takeKeysFromBatchList(kToMovieEntry);
    WindowImagesToMovie& window = WindowImagesToMovie::instance();
    window.initialise();
    window.showWithin(this);
}

void MainWindow::actionMakeDVD()
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || BatchItems.isEmpty()
        || toldEncodingIsInProgress(this, "make a DVD"))
        return;
    const BatchItemPtr first = BatchItems.at(0);
    if (first->EncodeVideoStreamsObjects.empty()) {
        showMessageBox(
            lines({"No video stream found in the batch files.", "", "Please add a file with video and audio streams."}),
            QString(), this);
        return;
    }
    runningJobState().LeftPaneBusy = true;
    takeKeysFromBatchList(kMakeDVDEntry);
    selectBatchRow(0);

    // The DVD sets itself up on its own copy of the first item's settings;
    // the item keeps its own.
    WindowMakeISO& iso = WindowMakeISO::instance();
    iso.setUpFor(first);
    placeOverBatchList(&iso);
    iso.show();
    iso.raise();
}

void MainWindow::actionExtractSubtitles()
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    if (batchListView().SelectedBatchIndex == -1 || BatchItems.isEmpty()
        || toldEncodingIsInProgress(this, "extract subtitles"))
        return;
    if (!BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return;
    WindowExtractSubtitles::openForSelectedItem(this);
}

} // namespace kestrova
