// The settings summary list of the selected item: its rows, pointer
// tracking, painting and the click dispatcher that opens each row's editor;
// and the batch list refresh with the file counter.

#include "ui/main/settings_list.h"

#include "app/image_assets.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/codecs/choice_mends.h"
#include "controls/canvas.h"
#include "controls/list_box.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "controls/popup_menu_adv.h"
#include "controls/screen_keeper.h"
#include "controls/time_selector.h"
#include "ffmpeg/ffmpeg_args.h"
#include "media/new_item.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/advanced_record.h"
#include "records/chapters_record.h"
#include "records/metadata_record.h"
#include "rules/control_effects.h"
#include "tools/trim_frames.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/filter_selection.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/main_window.h"
#include "ui/main/paint_helpers.h"
#include "ui/settings/advanced_selection.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/window_trimming.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace kestrova {

namespace {

// SettingsListbox_MouseMove divides the pointer's y by this to find how far down a row it stands,
// and its button ranges are percentages of it. A change here moves those hit ranges, while the
// painted rectangles are in fixed pixels and stay where they are.
constexpr int kRowHeight = 56;

// The kind of a row, from its type column: G general, D advanced, T
// trimming, M metadata, C chapters, V video, A audio, S subtitle, F filter.
// The caption is for the eye only (a filter's caption may hold "Video" or
// "Audio").
QChar rowKind(const QString& tag)
{
    // An empty tag gives a null character, which matches no letter, so a row without a tag ends in
    // the default case of SettingsListbox_CellClick.
    return tag.isEmpty() ? QChar() : tag.at(0).toUpper();
}

// The record index of a tag: its text from the second character on, read
// as a number (0 when there is none), truncated.
qint64 tagIndex(const QString& tag)
{
    // "A12" gives 12. A tag of one letter, such as "G" or "T", gives 0 like "A0" does, so the kind
    // has to be checked before the number is taken for a record.
    return qint64(std::trunc(leadingNumber(tag.mid(1))));
}

void showIfHidden(QWidget& window)
{
    if (!window.isVisible())
        window.show();
}

void setWindowSize(QWidget& window, int width, int height)
{
    resizeWindow(window, width, height);
}

// Takes null, which lets removeSetting pass the result of each existing() call on without a test
// of its own.
void closeIfShown(QWidget* window)
{
    if (window && window->isVisible())
        window->close();
}

// Can be null; the refresh functions below test for that before they touch a widget.
MainWindow* mainWindow()
{
    return MainWindow::existing();
}

// An export of a source's chapters into its item's chapter metadata file
// (ffmpeg's ffmetadata), beside the main thread. ffmpeg writes a file of
// its own beside the list's, put in its place once the export has ended, so
// that nothing reads a list half written. The chapters window, when it
// still shows the item, then shows the list.
class ChapterExport : public QObject {
public:
    // The part file is the target's name with ".part" added, so both lie in one directory and the
    // last step is a plain rename.
    ChapterExport(QObject* parent, const BatchItemPtr& item, const QString& file)
        : QObject(parent), m_item(item), m_file(file), m_part(file + QStringLiteral(".part"))
    {
        // Entered before the process starts, so that runningFor reports this export from its first
        // moment on.
        exports().push_back(this);
        // ffmpeg does not create a missing directory for its output, so the path is made first. A
        // part file left by an earlier run is removed, so that the existence test in ended()
        // speaks of this run's output alone.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(m_part);
        // -y keeps ffmpeg from asking before it overwrites, and -f names the format outright
        // because the ".part" ending tells ffmpeg nothing about it.
        const QStringList args = ffmpeg::inputArguments(ffmpeg::pathArgument(item->sourcePath->path()))
            + QStringList{QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("ffmetadata"), m_part};
        // The executable and, above, the item's source path are used without a test: whoever
        // creates an export checks both first, as the 'C' case of SettingsListbox_CellClick does.
        // The callback captures this, so the run is owned by the export and dropped with it.
        m_run = std::make_unique<platform::AsyncRun>(ffmpegCapabilities().CurrentFFmpegExecutable->path(), args, 60000,
                                                     [this](const platform::RunResult& result) { ended(result); });
    }
    ~ChapterExport() override
    {
        // The run goes before its output file is removed, since its callback refers to this
        // object. After ended() there is no run left to drop, and after a successful rename no
        // part file either.
        m_run.reset();
        QFile::remove(m_part);
        exports().erase(std::remove(exports().begin(), exports().end(), this), exports().end());
    }
    static bool runningFor(const QString& file)
    {
        // Compared by target file rather than by item, because two exports to one target would
        // write the same part file.
        return std::any_of(exports().begin(), exports().end(), [&file](ChapterExport* e) { return e->m_file == file; });
    }

private:
    static std::vector<ChapterExport*>& exports()
    {
        // The list holds plain pointers and owns nothing. They stay valid because the constructor
        // adds each export and the destructor erases it.
        static std::vector<ChapterExport*> running;
        return running;
    }
    void ended(const platform::RunResult& result)
    {
        // The output counts only after a clean exit in time, with the file really there. A target
        // that has appeared in the meantime is kept: the part file is then not renamed, and the
        // destructor deletes it.
        if (result.exitCode == 0 && !result.timedOut && QFileInfo::exists(m_part) && !QFileInfo::exists(m_file))
            QFile::rename(m_part, m_file);
        // The item may be gone by the time the export ends; lock() then gives null and nothing is
        // reloaded. Otherwise the window must be visible, on panel 2 (the one the 'C' case opens)
        // and still on this item, or the reload would show one item's chapters in place of
        // another's.
        const BatchItemPtr item = m_item.lock();
        WindowSettings* settings = WindowSettings::existing();
        if (item && settings && settings->isVisible() && settings->PagePanelSettings->selectedPanelIndex() == 2
            && settings->targetItem() == item)
            LoadChapterMetadataFile(item);
        // This function is called from the run's own callback, so deleting the run here would
        // destroy an object that is still executing. It is taken out of the unique_ptr and left to
        // the event loop, and the export then goes the same way.
        if (m_run)
            m_run.release()->deleteLater();
        deleteLater();
    }

    // Weak, so that a running export does not keep an item alive that is otherwise gone.
    std::weak_ptr<BatchItem> m_item;
    QString m_file;
    QString m_part;
    std::unique_ptr<platform::AsyncRun> m_run;
};

} // namespace

// ---------------------------------------------------------------------------
// Rows

void openSubtitleSettingsPage(qint64 subtitleIndex, const QString& title, bool hard)
{
    // The index goes into the shared editing selection and not only to the loader, so the record
    // being edited is still known after this function returns.
    editingSelection().SelectedSubtitleIndex = subtitleIndex;
    if (hard)
        LoadHardburnSubtitleSettings(selectedItem(), editingSelection().SelectedSubtitleIndex);
    else
        LoadSoftSubtitleSettings(selectedItem(), editingSelection().SelectedSubtitleIndex);
    WindowSettings& settings = WindowSettings::instance();
    setWindowSize(settings, 520, hard ? 530 : 470);
    setShownTitle(settings, title);
    settings.PagePanelSettings->setSelectedPanelIndex(hard ? 4 : 3);
    showIfHidden(settings);
}

void openGeneralOptions()
{
    // Loaded before the window is sized, titled and shown, so that it first appears with this
    // item's values.
    LoadGeneralOptions(selectedItem());
    WindowSettings& settings = WindowSettings::instance();
    setWindowSize(settings, 520, 615);
    setShownTitle(settings, QStringLiteral("General Options"));
    settings.PagePanelSettings->setSelectedPanelIndex(WindowSettings::GeneralPage);
    showIfHidden(settings);
}

namespace {

// The summary's rows of `item`, as it stands.
void listSettingsOf(MainWindow& window, const BatchItem& item)
{
    OwnerDrawList& list = *window.SettingsListbox;
    list.deleteAllRows();
    // Column 1 is the caption, column 2 the tag that the click and paint code reads, column 3 the
    // codec. A null codec leaves column 3 unset, while an empty but non-null one is written as an
    // empty text.
    const auto addRow = [&list](const QString& caption, const QString& tag, const QString& codec = QString()) {
        list.addRow(QString());
        list.setCellText(list.lastIndex(), 1, caption);
        list.setCellText(list.lastIndex(), 2, tag);
        if (!codec.isNull())
            list.setCellText(list.lastIndex(), 3, codec);
    };

    // This row comes first and so is row 0, which never gets the remove cross: the cross is
    // painted and accepted only from row 2 on.
    addRow(QStringLiteral(" General Options"), QStringLiteral("G"));
    for (size_t i = 0; i < item.EncodeAdvancedObject.size(); ++i)
        addRow(QStringLiteral(" Advanced Options"), QStringLiteral("D"));
    if (item.EncodeTrimming)
        addRow(QStringLiteral(" Trimming"), QStringLiteral("T"));
    // The number in a tag is the record's position in its array, not a lasting name. Once the
    // record of "M0" is erased, the former "M1" is at position 0, so the rows have to be rebuilt
    // after every removal.
    for (size_t j = 0; j < item.EncodeMetadataObjects.size(); ++j)
        addRow(QStringLiteral(" Metadata"), QStringLiteral("M") + QString::number(j));
    for (size_t j = 0; j < item.EncodeChaptersObjects.size(); ++j)
        addRow(QStringLiteral(" Chapters"), QStringLiteral("C") + QString::number(j));
    for (size_t j = 0; j < item.EncodeVideoStreamsObjects.size(); ++j) {
        const VideoObject& video = requireObject(item.EncodeVideoStreamsObjects.front(), "null video record");
        addRow(QStringLiteral(" Video (") + video.codec + QStringLiteral(")"), QStringLiteral("V0"));
    }
    for (size_t i = 0; i < item.EncodeAudioStreamsObjects.size(); ++i) {
        const AudioObject& audio = requireObject(item.EncodeAudioStreamsObjects[i], "null audio record");
        // The caption counts from 1 and the tag from 0: the second stream with codec AAC reads "
        // Audio 2 (AAC)" and carries "A1". A null codec is passed as an empty text so that column
        // 3 is still written.
        addRow(QStringLiteral(" Audio ") + QString::number(i + 1) + QStringLiteral(" (") + audio.codec
                   + QStringLiteral(")"),
               QStringLiteral("A") + QString::number(i), audio.codec.isNull() ? QString("") : audio.codec);
    }
    for (size_t j = 0; j < item.EncodeSubtitleObjects.size(); ++j) {
        const SubtitleObject& subtitle = requireObject(item.EncodeSubtitleObjects[j], "null subtitle record");
        addRow(QStringLiteral(" Subtitle ") + QString::number(j + 1) + QStringLiteral(" (") + subtitle.Type
                   + QStringLiteral(")"),
               QStringLiteral("S") + QString::number(j));
    }
    // The caption is more than a label here: openFilter hands it, leading space included, to
    // ShowFilterSettingsPage, so a change of its wording reaches that call too.
    for (size_t j = 0; j < item.EncodeFilterObjects.size(); ++j) {
        const FilterObject& filter = requireObject(item.EncodeFilterObjects[j], "null filter record");
        addRow(QStringLiteral(" ") + filter.filterType, QStringLiteral("F") + QString::number(j));
    }
}

// The rows of the audio window's codec list.
QStringList offeredAudioCodecs()
{
    const PopupMenuAdv& codecs = *WindowAudioSettings::instance().Convert_AudioCodec;
    QStringList rows;
    for (int r = 0; r < codecs.rowCount(); ++r)
        rows << codecs.rowText(r);
    return rows;
}

} // namespace

// True when the summary was listed or showFollowedRow dealt with it; false without a window,
// without a selected item, or with no clicked row. An index that names no item leaves the present
// rows untouched.
bool BuildSettingsList()
{
    MainWindow* window = mainWindow();
    // A row that moves of the selection left is shown first, whole: the
    // summary follows the windows' lists fitted to it.
    if (window && window->followedRowWaits() && window->showFollowedRow())
        return true;
    // A selection that names no item (any more) is none.
    if (batchListView().SelectedBatchIndex == -1 || !window
        || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return false;
    OwnerDrawList& list = *window->SettingsListbox;
    // Without a clicked row the summary shrinks to one blank row that has no tag, and no item is
    // noted as the listed one.
    if (window->ClickedRow == -1) {
        list.deleteAllRows();
        list.addRow(QString());
        list.setCellText(list.lastIndex(), 1, QString());
        window->noteListedItem(nullptr);
        return false;
    }
    const BatchItemPtr& selected = BatchItems.at(batchListView().SelectedBatchIndex);
    BatchItem& item = requireObject(selected, "null batch item");
    window->noteListedItem(selected);
    // The audio codecs are the ones the audio window offers before the
    // summary lists them.
    if (!item.EncodeAudioStreamsObjects.empty())
        fitAudioCodecsToOffered(item, offeredAudioCodecs());
    listSettingsOf(*window, item);

    window->BatchListBox->invalidateCell(int(batchListView().SelectedBatchIndex));
    window->CanvasPresetSelectorLeftPage->invalidate();
    window->CanvasSavePreset->invalidate();
    window->CanvasTopIcons->invalidate();
    return true;
}

void RefreshBatchList()
{
    MainWindow* window = mainWindow();
    if (!window)
        return;
    // Remembered as an item and not as a row number, and before the rows are deleted, so that it
    // can be selected again once the new rows exist.
    const BatchItemPtr shown = window->paneItem();
    window->BatchListBox->deleteAllRows();
    // One empty row per batch entry, so that row i stands for item i; BuildSettingsList relies on
    // this when it repaints the selected item's cell by its batch index.
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i)
        window->BatchListBox->addRow(QString());
    // Has to follow the loop: fileCountText takes its total from the list's row count and would
    // answer "No Files" while the list is empty.
    UpdateFileCountLabel();
    window->keepPaneItemSelected(shown);
}

namespace {

// The batch counts the label shows.
QString fileCountText(const MainWindow& window)
{
    if (BatchItems.isEmpty())
        return QStringLiteral("No Files");
    qint64 queued = 0;
    qint64 encoding = 0;
    qint64 failed = 0;
    for (const BatchItemPtr& item : BatchItems) {
        // A null entry is left out of the three counts, but it still has a row and so is part of
        // the "Files" total.
        if (!item)
            continue;
        if (item->status == StatusQueued)
            ++queued;
        if (item->IsConverting)
            ++encoding;
        if (item->status == StatusIdle && !item->IsConverting && item->failure.isSet())
            ++failed;
    }
    const int rows = window.BatchListBox->rowCount();
    if (rows <= 0)
        return QStringLiteral("No Files");
    // Failed items are counted until they are started again.
    const QString failures =
        failed > 0 ? QStringLiteral(" ") + QString::number(failed) + QStringLiteral(" Failed") : QString();
    // With 3 queued, 1 converting and 2 failed items the text is "3 Queues 1 Encoding 2 Failed".
    // If none of 6 rows is converting, it is "6 Files 3 Queues 2 Failed". The failed part drops
    // out at zero, the queued part does not.
    if (encoding > 0)
        return QString::number(queued) + QStringLiteral(" Queues ") + QString::number(encoding)
            + QStringLiteral(" Encoding") + failures;
    return QString::number(rows) + QStringLiteral(" Files ") + QString::number(queued) + QStringLiteral(" Queues")
        + failures;
}

} // namespace

void UpdateFileCountLabel()
{
    MainWindow* window = mainWindow();
    if (!window)
        return;
    window->CanvasTopIcons->invalidate();
    window->SettingsListbox->invalidateAll();
    window->filecountLabel->setText(fileCountText(*window));
    // The counts may take another form in the column, and the action pane
    // shows the same state ("Start All" or "Stop", its entries for a
    // non-empty batch): both follow at once, not at the next pointer move.
    window->fitFileCountLabel();
    window->CanvasLeftPane->invalidate();
}

// ---------------------------------------------------------------------------
// Pointer tracking and background

void MainWindow::SettingsListbox_MouseMove(int x, int y)
{
    // SettingsListbox_CellTextPaint draws no buttons for an item that is converting, so tracking
    // stops here. The hover fields keep their last values meanwhile, which is why the click code
    // tests IsConverting again.
    if (batchListView().SelectedBatchIndex >= 0 && BatchItems.isValidIndex(batchListView().SelectedBatchIndex)) {
        const BatchItemPtr& item = BatchItems.at(batchListView().SelectedBatchIndex);
        if (item && item->IsConverting)
            return;
    }
    // The rows show the row under the pointer and its buttons under it: they
    // are repainted when one of these changes.
    const auto hoverState = [this] {
        return std::tuple(hoveredSettingsRow, mouseOverEditButton, mouseOverAdvancedButton, mouseOverCodecButton);
    };
    const auto before = hoverState();
    hoveredSettingsRow = SettingsListbox->rowFromY(y);
    if (hoveredSettingsRow >= 0) {
        // The fraction of the quotient is the place within the row. For y = 130, 130 / 56 is 2.32,
        // so the pointer is 32 percent down its row, which is inside the Edit range of a one-line
        // row.
        const double q = double(y) / double(kRowHeight);
        const int pct = int(100.0 * (q - std::floor(q)));
        const QString tag = SettingsListbox->cellText(int(hoveredSettingsRow), 2);
        const QChar kind = tag.isEmpty() ? QChar() : tag.at(0).toUpper();
        // Vertical limits are percentages of the row and horizontal ones pixels, both ends
        // included. For the one-line rows, 21 to 57 percent means pixels 12 to 32, close to the
        // Edit button painted 20 pixels high from 11.
        const auto inside = [&](int pctFrom, int pctTo, int xFrom, int xTo) {
            return pct >= pctFrom && pct <= pctTo && x >= xFrom && x <= xTo;
        };
        if (kind == QLatin1Char('G')) {
            mouseOverEditButton = inside(20, 59, 174, 231);
        } else if (kind == QLatin1Char('D') || kind == QLatin1Char('T') || kind == QLatin1Char('S')
                   || kind == QLatin1Char('F') || kind == QLatin1Char('M') || kind == QLatin1Char('C')) {
            mouseOverEditButton = inside(21, 57, 174, 231);
        } else if (kind == QLatin1Char('V') || kind == QLatin1Char('A')) {
            // Stream rows have two lines of buttons: 2 to 38 percent is pixels 2 to 21, 42 to 80
            // percent is pixels 24 to 45. The gap keeps one point from hitting both lines. These
            // ranges have to move together with the rectangles in SettingsListbox_CellTextPaint.
            mouseOverEditButton = inside(2, 38, 174, 231);
            mouseOverAdvancedButton = inside(42, 80, 174, 231);
            mouseOverCodecButton = inside(42, 80, 42, 141);
        }
    }
    if (hoverState() != before)
        SettingsListbox->invalidateAll();
}

void MainWindow::SettingsListbox_MouseExit()
{
    hoveredSettingsRow = 0;
    mouseOverEditButton = false;
    SettingsListbox->invalidateAll();
}

bool MainWindow::SettingsListbox_CellBackgroundPaint(QPainter& g, int, int)
{
    g.fillRect(QRectF(0, -1, SettingsListbox->width(), SettingsListbox->height() + 1), ListBackgroundColor);
    return true;
}

// ---------------------------------------------------------------------------
// Painting

QRect settingsRowEditButton(const QString& tag)
{
    // A stream row has a second line of buttons: its Edit button stands on
    // the first.
    const bool stream =
        tag.startsWith(QLatin1Char('V'), Qt::CaseInsensitive) || tag.startsWith(QLatin1Char('A'), Qt::CaseInsensitive);
    // The same rectangle as the Edit button in SettingsListbox_CellTextPaint, which draws the
    // focus mark around this one; if the two differ, the mark no longer sits on the button.
    return QRect(170, stream ? 0 : 11, 58, 20);
}

bool MainWindow::SettingsListbox_CellTextPaint(QPainter& g, int row, int, int, int)
{
    if (BatchItems.isEmpty() || batchListView().SelectedBatchIndex == -1
        || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return false;
    const BatchItemPtr item = BatchItems.at(batchListView().SelectedBatchIndex);
    if (!item || item->IsConverting || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return false;

    g.setRenderHint(QPainter::Antialiasing, false);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    g.setFont(paintFont(QStringLiteral("Segoe"), 12));
    const int W = SettingsListbox->width();
    // The remove cross, on the hovered row alone. The limit of row 2 matches the row > 1 test in
    // SettingsListbox_CellClick, so that no cross is shown where a click on it would do nothing.
    if (row >= 2 && row == hoveredSettingsRow) {
        g.setPen(QPen(ThemeTextColor, 1));
        g.drawLine(QPointF(W - 22, 5), QPointF(W - 12, 15));
        g.drawLine(QPointF(W - 22, 15), QPointF(W - 12, 5));
    }

    int labelBaseline = 26;
    int editTop = 11;
    bool secondLine = false;
    QString codecText;
    const QString tag = SettingsListbox->cellText(row, 2);
    const QChar kind = tag.isEmpty() ? QChar() : tag.at(0).toUpper();
    PictureRef picture;
    switch (kind.unicode()) {
    case 'G':
        picture = IconGeneral26;
        break;
    case 'D':
        picture = IconAdvanced26;
        break;
    case 'V':
        picture = IconVideo26;
        secondLine = true;
        if (const auto video = item->video())
            codecText = video->codec;
        break;
    case 'A':
        picture = IconAudio26;
        secondLine = true;
        // Column 3 holds the codec as it was when the rows were built, so a changed audio codec
        // shows only after listSettingsOf has run again. The video row asks the item at each
        // painting instead.
        codecText = SettingsListbox->cellText(row, 3);
        break;
    case 'T':
        picture = IconTrim26;
        break;
    case 'S':
        picture = IconSubtitles26;
        break;
    case 'F':
        picture = IconFilters26;
        break;
    case 'M':
        picture = IconMetadata26;
        break;
    case 'C':
        picture = IconChapters26;
        break;
    default:
        break;
    }
    if (secondLine) {
        labelBaseline = 13;
        editTop = 0;
    }
    if (picture)
        picture->draw(g, QPointF(5, 10));

    g.setPen(ThemeTextColor);
    g.setFont(paintFont(QStringLiteral("Segoe"), 12));
    const QString label = SettingsListbox->cellText(row, 1);
    drawLaidOutText(g, 35, labelBaseline, keptElidedText(paintFont(QStringLiteral("Segoe"), 12), label, 138));

    g.setFont(paintFont(QStringLiteral("Segoe"), 11));
    g.setPen(QColor(0x99, 0x99, 0x99));
    g.drawLine(QPointF(0, 49), QPointF(245, 49));

    const QColor outline(0x47, 0x47, 0x47);
    const bool hoveredRow = hoveredSettingsRow == row;
    const auto button = [&](const QRectF& r, const QString& caption, const QPointF& at, bool hovered) {
        g.fillRect(r, ButtonFillColor);
        g.setPen(ButtonTextColor);
        drawLaidOutText(g, at.x(), at.y(), caption);
        // drawRect centres its line on the rectangle's edge. Moving each side in by half a pixel
        // keeps the one pixel outline within the filled area.
        if (hovered) {
            g.setPen(QPen(outline, 1));
            g.setBrush(Qt::NoBrush);
            g.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    };
    // The hover flags exist once for the whole list, not per row, so they count only together with
    // hoveredRow; without it the Edit button of every row would be outlined.
    button(QRectF(170, editTop, 58, 20), QStringLiteral("Edit"), QPointF(189, editTop + 14),
           mouseOverEditButton && hoveredRow);
    // The button Return and Space press while the list has the focus.
    if (SettingsListbox->hasFocus() && row == settingsKeyRow())
        paintKeyFocusMark(g, settingsRowEditButton(tag));
    if (!secondLine)
        return false;
    button(QRectF(170, 24, 58, 20), QStringLiteral("Advanced"), QPointF(174, 38),
           mouseOverAdvancedButton && hoveredRow);
    g.fillRect(QRectF(38, 24, 100, 20), ButtonFillColor);
    if (PictureRef arrow = ImageAssets::updownarrowx1())
        arrow->draw(g, QPointF(124, 26));
    // Set anew because button() leaves the outline's pen on the painter when the Advanced button
    // is hovered, and the codec text would be drawn in that colour.
    g.setPen(ButtonTextColor);
    drawLaidOutText(g, 44, 38, codecText);
    if (mouseOverCodecButton && hoveredRow) {
        g.setPen(QPen(outline, 1));
        g.setBrush(Qt::NoBrush);
        g.drawRect(QRectF(38, 24, 100, 20).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    return false;
}

// ---------------------------------------------------------------------------
// Clicks

namespace {

// The remove cross: takes the row's setting off the selected item.
bool removeSetting(MainWindow& window, int row)
{
    if (batchListView().SelectedBatchIndex == -1 || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return false;
    const BatchItemPtr item = BatchItems.at(batchListView().SelectedBatchIndex);
    BatchItem& it = requireObject(item, "null batch item");
    if (it.IsConverting)
        return false;

    // The editors are closed before a record is erased, while the positions they work with still
    // name the same records.
    closeIfShown(WindowSettings::existing());
    closeIfShown(WindowVideoSettings::existing());
    closeIfShown(WindowAudioSettings::existing());
    closeIfShown(WindowAdvancedSettings::existing());
    closeIfShown(WindowFilters::existing());
    // The audio filter window too: a removal moves the entries after the
    // removed one, so its next change would land in another entry.
    closeIfShown(WindowAudioFilters::existing());

    // Read before BuildSettingsList below deletes the rows, as row may then stand for another
    // setting or for none.
    const QString tag = window.SettingsListbox->cellText(row, 2);
    const QChar kind = tag.isEmpty() ? QChar() : tag.at(0);
    const qint64 index = tagIndex(tag);
    // Generic because the record arrays hold different types. A position outside the array removes
    // nothing, so a tag that no longer fits the item does no harm to the other records.
    const auto removeAt = [index](auto& array) {
        if (index >= 0 && index < qint64(array.size()))
            array.erase(array.begin() + index);
    };
    if (kind == QLatin1Char('V')) {
        removeAt(it.EncodeVideoStreamsObjects);
    } else if (kind == QLatin1Char('A')) {
        removeAt(it.EncodeAudioStreamsObjects);
    } else if (kind == QLatin1Char('T')) {
        // Trimming has no record array: the flag alone makes listSettingsOf add its row. The times
        // are cleared as well, or the next opening would start with the removed range.
        it.EncodeTrimming = false;
        it.EncodeTrimmingStart.clear();
        it.EncodeTrimmingStop.clear();
        it.EncodeTrimmingLength.clear();
    } else if (kind == QLatin1Char('F')) {
        removeAt(it.EncodeFilterObjects);
    } else if (kind == QLatin1Char('S')) {
        removeAt(it.EncodeSubtitleObjects);
    } else if (kind == QLatin1Char('M')) {
        removeAt(it.EncodeMetadataObjects);
    } else if (kind == QLatin1Char('C')) {
        removeAt(it.EncodeChaptersObjects);
        it.EncodeTrimmingStart.clear();
        it.EncodeTrimmingStop.clear();
        it.EncodeTrimmingLength.clear();
        // A click on a Chapters row exports from the source only when the item has no chapter
        // file, so a file left here would bring the removed list back.
        DeleteChapterMetadataFile(it);
    }
    BuildSettingsList();
    // Looked up by the item held above, so that the repaint meets its cell even if the selected
    // index has changed since.
    window.BatchListBox->invalidateCell(int(BatchItems.indexOf(item)));
    return true;
}

// The codec button: a menu of the stream's codecs, applied through the
// stream window's codec popup. The rows the popup shows unavailable for the
// item as it stands (its container and other choices) are greyed in the
// menu too, with the same reason as their tooltip. A pick from the menu
// sets the codec alone, so a row that would leave the item refused at
// Start for the stream's other settings as they stand (Opus for a 6.1
// source in MPEG TS, its "Original" channels) is greyed with that reason.
void codecQuickPick(MainWindow& window, int row)
{
    // The x is the window's left edge plus the list's offset plus 40, just inside the codec button
    // painted from x 38. With the window at 100 and the list 300 into it, the menu opens at 440.
    // The y comes from the pointer, not from the row.
    const QPoint at(window.x() + window.SettingsListbox->mapTo(&window, QPoint(0, 0)).x() + 40, QCursor::pos().y() - 8);
    const auto pick = [&](PopupMenuAdv& popup, const ChoiceField& field) -> int {
        refreshChoicesNow();
        QList<QVariant> values;
        for (int i = 0; i < popup.rowCount(); ++i)
            values << QVariant(popup.rowText(i));
        const BatchItemPtr item = selectedItem();
        // The loop below takes atStart[i] for popup row i, so there must be one verdict per row in
        // the same order. Without an item the vector is filled to that length with default
        // verdicts, which keeps the index in range.
        const std::vector<RowVerdict> atStart =
            item ? choiceRowStartVerdicts(*item, field, values) : std::vector<RowVerdict>(size_t(values.size()));
        QMenu menu;
        menu.setToolTipsVisible(true);
        for (int i = 0; i < popup.rowCount(); ++i) {
            QAction* action = menu.addAction(popup.rowText(i));
            // The action carries its popup row number, so the pick is applied by position and does
            // not depend on the shown text.
            action->setData(i);
            const bool available = rowAvailable(popup, i);
            const RowVerdict& started = atStart[size_t(i)];
            action->setEnabled(available && started.taken);
            // The popup's own reason goes first; the reason for a refusal at Start is used only
            // for a row that the popup does offer.
            action->setToolTip(available ? started.reason : rowUnavailableReason(popup, i));
        }
        QAction* chosen = popupListMenu(menu, at);
        // -1 stands for no pick, whether the menu was dismissed or the chosen entry is greyed; the
        // callers then leave the codec alone.
        return chosen && chosen->isEnabled() ? chosen->data().toInt() : -1;
    };
    const QString tag = window.SettingsListbox->cellText(row, 2);
    if (rowKind(tag) == QLatin1Char('V')) {
        // The stream window is loaded with the item even though it is not shown here, because the
        // pick is read from and applied through its codec popup.
        LoadVideoSettings(selectedItem());
        PopupMenuAdv& popup = *WindowVideoSettings::instance().Convert_VideoCodec;
        const int chosen = pick(popup, ChoiceField{ChoiceRecord::Video, "codec"});
        if (chosen >= 0) {
            editingSelection().SelectedAudioStreamIndex = 0;
            popup.setSelectedRowIndex(chosen);
        }
    }
    if (rowKind(tag) == QLatin1Char('A')) {
        editingSelection().SelectedAudioStreamIndex = tagIndex(tag);
        LoadAudioSettings(selectedItem(), editingSelection().SelectedAudioStreamIndex);
        PopupMenuAdv& popup = *WindowAudioSettings::instance().Convert_AudioCodec;
        // The field names the stream too: for tag "A1" the verdicts are worked out for the second
        // audio record, not the first.
        const int chosen =
            pick(popup, ChoiceField{ChoiceRecord::Audio, "codec", int(editingSelection().SelectedAudioStreamIndex)});
        if (chosen >= 0)
            popup.setSelectedRowIndex(chosen);
    }
}

// The Advanced button: the advanced window at the page of the row's codec.
void advancedPage(MainWindow& window, int row)
{
    // The selected index is used without a test of its own; SettingsListbox_CellClick has checked
    // it before it calls this.
    const BatchItem& item = requireObject(BatchItems.at(batchListView().SelectedBatchIndex), "null batch item");
    WindowAdvancedSettings& advanced = WindowAdvancedSettings::instance();
    const QString tag = window.SettingsListbox->cellText(row, 2);
    if (rowKind(tag) == QLatin1Char('V')) {
        LoadAdvancedSettings(selectedItem());
        const QString codec =
            requireObject(elementAt(item.EncodeVideoStreamsObjects, 0, "no video record"), "null video record").codec;
        struct Page {
            const char* codec;
            int row;
        };
        // Several codecs share one selector row: VP8 and VP9 both lead to 12, PRORES and FFV1 both
        // to 14. The numbers are positions in AdvancedPageSelector, so they have to follow any
        // change in the order of its rows.
        static const Page pages[] = {
            {"H264", 6},    {"H264RGB", 6}, {"H265", 8},   {"MPEG1VIDEO", 2}, {"MPEG2VIDEO", 2}, {"MPEG4", 2},
            {"PRORES", 14}, {"DNXHD", 14},  {"DNXHR", 14}, {"HAP", 14},       {"FFV1", 14},      {"Cineform HD", 14},
            {"GIF", 17},    {"VP8", 12},    {"VP9", 12},   {"AV1", 15},
        };
        int selectorRow = -1;
        for (const Page& page : pages) {
            if (sameText(codec, QLatin1String(page.codec))) {
                selectorRow = page.row;
                break;
            }
        }
        // A codec that is not in the table leaves the selector where it stood and brings a
        // message; the window is shown after that all the same.
        if (selectorRow >= 0)
            advanced.AdvancedPageSelector->setSelectedRowIndex(selectorRow);
        else
            showMessageBox(QStringLiteral("There are no specific advanced options for video codec ") + codec);
        advancedSelection().AdvancedSelectedGroup = 1;
    }
    if (rowKind(tag) == QLatin1Char('A')) {
        editingSelection().SelectedAudioStreamIndex = tagIndex(tag);
        LoadAudioSettings(selectedItem(), editingSelection().SelectedAudioStreamIndex);
        const QString codec =
            requireObject(elementAt(item.EncodeAudioStreamsObjects, editingSelection().SelectedAudioStreamIndex,
                                    "no such audio stream"),
                          "null audio record")
                .codec;
        // One match among the names is enough, and they all lead to the same selector row, so the
        // loop needs only a yes or no.
        bool known = false;
        for (const char* name : {"AAC", "OGG", "AC3", "FLAC", "VORBIS", "MP3", "DTS"})
            known = known || sameText(codec, QLatin1String(name));
        if (known)
            advanced.AdvancedPageSelector->setSelectedRowIndex(19);
        else
            showMessageBox(QStringLiteral("There are no specific advanced options for audio codec ") + codec);
        advancedSelection().AdvancedSelectedGroup = 2;
    }
    showIfHidden(advanced);
}

// The time fields of the trimming window from a time text "hh:mm:ss...".
ClockTime clockOf(const QString& text)
{
    // Reads two characters at the fixed places 0, 3 and 6: "01:23:45.678" gives 1, 23 and 45, and
    // the fraction is dropped. The hours need both digits, since "1:23:45" would come out as 1, 3
    // and 5. An empty text gives 0 for all three.
    const auto part = [&text](int from) { return qint64(std::trunc(leadingNumber(text.mid(from, 2)))); };
    return ClockTime::fromHMS(part(0), part(3), part(6));
}

// The trimming row; the click's result.
bool openTrimming(BatchItem& item)
{
    // Both the item's video records and its source's video streams are needed. The test stands
    // before the first change, so a refusal leaves the item as it was.
    if (item.EncodeVideoStreamsObjects.empty() || item.VideoStreams.isEmpty()) {
        showMessageBox(QStringLiteral("Error initialising trimming.\n\nTrimming requires a video stream."));
        return false;
    }
    item.EncodeTrimming = true;
    WindowTrimming& trimming = WindowTrimming::instance();
    TimeSlide& slide = *trimming.TrimTimeSlide;
    // The trimming window is shared by all items. Length, start and stop are therefore set before
    // setTimers and previewTrim run, or these would work with the times of the item shown before.
    slide.totalPlayTimeSeconds = double(timeTextWholeSeconds(item.PlayTime));
    slide.TextFieldStartTime->setCurDate(clockOf(item.EncodeTrimmingStart));
    slide.TextFieldStopTime->setCurDate(clockOf(item.EncodeTrimmingStop));
    slide.LeftOrRight = 0;
    slide.setTimers();
    trimming.previewTrim();
    trimming.maxFPS = BatchItems.isEmpty() ? 99 : maxFramesForRate(item.VideoFPS);
    trimming.show();
    // Only an item that has no slider images yet gets them built, and only after the window is
    // shown.
    if (item.sliderImages.isNull())
        trimming.buildSliderImages();
    return true;
}

// A subtitle row: the editor of its record's kind, soft or hard.
void openSubtitle(const BatchItem& item, const QString& tag, const QString& label)
{
    // The tag was written when the rows were built, so its number is checked against the array as
    // it is now; one that no longer fits opens nothing.
    const qint64 index = tagIndex(tag);
    if (index < 0 || index >= qint64(item.EncodeSubtitleObjects.size()))
        return;
    const SubtitleObject& subtitle = requireObject(item.EncodeSubtitleObjects[size_t(index)], "null subtitle record");
    if (sameText(subtitle.Type, QStringLiteral("Soft")))
        openSubtitleSettingsPage(index, label, false);
    else if (sameText(subtitle.Type, QStringLiteral("Hard")))
        openSubtitleSettingsPage(index, label, true);
}

// A filter row: its record in both filter windows, the window of its kind
// turned to its page.
void openFilter(MainWindow& window, int row)
{
    // The position is kept in the shared filter selection as well as passed to the loader: "F2"
    // makes the third filter the current one, also after this returns.
    filterSelection().CurrentFilterIndex = tagIndex(window.SettingsListbox->cellText(row, 2));
    LoadFilterSettings(selectedItem(), filterSelection().CurrentFilterIndex);
    ShowFilterSettingsPage(window.SettingsListbox->cellText(row, 1));
}

} // namespace

// Only the remove cross is tested by x and y. The buttons go by the hover row and flags that
// SettingsListbox_MouseMove left, so they answer only where the pointer has been tracked. Here y
// counts from the row's top, there from the list's top.
bool MainWindow::SettingsListbox_CellClick(int row, int column, int x, int y)
{
    Q_UNUSED(column);
    if (x > 232 && y < 20 && y > 4 && row > 1)
        return removeSetting(*this, row);

    // The stream buttons act only on the stream row under the pointer: a
    // flag left from another row must not open that row's editor.
    if (!BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return true;
    const QString tag = SettingsListbox->cellText(row, 2);
    const QChar kind = rowKind(tag);
    const bool streamRow = kind == QLatin1Char('V') || kind == QLatin1Char('A');
    const bool underPointer = row == hoveredSettingsRow;
    if (mouseOverCodecButton && streamRow && underPointer)
        codecQuickPick(*this, row);
    if (mouseOverAdvancedButton && streamRow && underPointer)
        advancedPage(*this, row);
    if (!mouseOverEditButton || !underPointer)
        return true;

    const BatchItemPtr item = BatchItems.at(batchListView().SelectedBatchIndex);
    BatchItem& it = requireObject(item, "null batch item");
    // Tested here again because SettingsListbox_MouseMove stops updating while an item converts:
    // the Edit flag may still be set from before the conversion began.
    if (it.IsConverting)
        return false;
    const QString label = SettingsListbox->cellText(row, 1);
    switch (kind.unicode()) {
    case 'G':
        openGeneralOptions();
        break;
    case 'D':
        LoadAdvancedSettings(item);
        WindowAdvancedSettings::instance().show();
        return false;
    case 'M': {
        LoadMetadataSettings(item);
        // The metadata page is part of the filter window, so that window gets this title, size and
        // panel before it is shown.
        WindowFilters& filters = WindowFilters::instance();
        setShownTitle(filters, QStringLiteral("Metadata"));
        setWindowSize(filters, 480, 570);
        filters.PagePanelFilters->setSelectedPanelIndex(31);
        showIfHidden(filters);
        break;
    }
    case 'C': {
        // ChapterExport uses the executable without a test, so this has to come before one is
        // created.
        if (!ffmpegCapabilities().CurrentFFmpegExecutable)
            return true;
        // The source's chapters, the first time: the window shows them as
        // they arrive.
        const QString file = chapterMetadataFilePath(it);
        // An existing file is used as it is and never exported over. An export already under way
        // is left to finish, as a second one would write the same part file. The new object is
        // this window's child and deletes itself when it ends.
        if (!QFileInfo::exists(file) && it.sourcePath && !ChapterExport::runningFor(file))
            new ChapterExport(this, item, file);
        WindowSettings& settings = WindowSettings::instance();
        settings.Convert_ChapterListbox->deleteAllRows();
        // At a first opening the file is not there yet; ChapterExport::ended calls this again once
        // it is.
        LoadChapterMetadataFile(item);
        // Also the panel that ChapterExport::ended looks for before it reloads, so the two numbers
        // have to stay the same.
        settings.PagePanelSettings->setSelectedPanelIndex(2);
        setWindowSize(settings, 520, 455);
        setShownTitle(settings, QStringLiteral("Chapters"));
        showIfHidden(settings);
        break;
    }
    case 'V': {
        LoadVideoSettings(item);
        WindowVideoSettings& video = WindowVideoSettings::instance();
        video.updateVideoBitrateInWindowSettings();
        showIfHidden(video);
        break;
    }
    case 'A':
        editingSelection().SelectedAudioStreamIndex = tagIndex(tag);
        LoadAudioSettings(item, editingSelection().SelectedAudioStreamIndex);
        showIfHidden(WindowAudioSettings::instance());
        break;
    case 'T':
        return openTrimming(it);
    case 'S':
        openSubtitle(it, tag, label);
        break;
    case 'F':
        openFilter(*this, row);
        break;
    default:
        break;
    }
    return true;
}

} // namespace kestrova
