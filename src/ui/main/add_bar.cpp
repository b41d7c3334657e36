// The add bar of the right pane: "+Video", "+Audio", "+Subs", "+Filter",
// "Trim", "Meta" and "Chapters" add a setting to the selected item.

#include "ui/main/main_window.h"

#include "app/fonts.h"
#include "app/messages.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "batch/record_copies.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/chapters_record.h"
#include "records/metadata_record.h"
#include "rules/rule_frames.h"
#include "rules/stream_rules.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/main/paint_helpers.h"
#include "ui/main/settings_list.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/subtitles_menu.h"
#include "ui/tools/window_trimming.h"

#include <QDir>
#include <QFile>

namespace kestrova {

namespace {

// Draws a row of buttons from one table and turns a pointer release on them into an edit of the
// selected batch item. A pointer move sets one window flag for each button from x; painting reads
// these flags for the highlight, and the release reads them to choose the action. The press runs
// the move handler again, so the flags are fresh before the release. The add methods change the
// item's records and then rebuild the settings list. They index the batch without a check of their
// own and rely on the one made by the release handler.
struct AddButton {
    const char* label;
    bool MainWindow::*hit;
    int boxX;
    int boxWidth;
    int iconX;
    int labelX;
    // The hover band is separate from the drawn box and includes both ends: "+Video" fills pixels
    // 0 to 37 but reacts to x from 2 to 38.
    int hoverFirst;
    int hoverLast; // -1: up to the canvas width
};

// The order matters: iconOf() and labelFont() go by the position in this table, and painting takes
// each label's room from the entry after it. The hover bands must not overlap, so that at most one
// flag is raised at a time.
const AddButton kAddButtons[] = {
    {"+Video", &MainWindow::plusVideoHit, 0, 38, 9, 4, 2, 38},
    {"+Audio", &MainWindow::plusAudioHit, 38, 38, 47, 41, 39, 75},
    {"+Subs", &MainWindow::plusSubsHit, 76, 33, 82, 80, 76, 109},
    {"+Filter", &MainWindow::plusFilterHit, 109, 37, 117, 114, 110, 148},
    {"Trim", &MainWindow::plusTrimHit, 146, 33, 153, 154, 149, 180},
    {"Meta", &MainWindow::plusMetaHit, 181, 31, 185, 185, 181, 211},
    {"Chapters", &MainWindow::plusChapterHit, 212, 44, 223, 212, 212, -1},
};

// Takes the position in kAddButtons; the last button falls to the default, so an entry added to
// the table needs its own case here.
PictureRef iconOf(int button)
{
    switch (button) {
    case 0:
        return IconAddVideo22;
    case 1:
        return IconAddAudio22;
    case 2:
        return IconAddSubs22;
    case 3:
        return IconAddFilter22;
    case 4:
        return IconTrim22;
    case 5:
        return IconMeta22;
    default:
        return IconChapters22;
    }
}

// Each label's font fitted to its room, measured again only when the room
// or the design font changes: the bar is painted whenever the editor page
// comes back, at the end of every job.
const QFont& labelFont(int button, int room)
{
    struct Fitted {
        int room = -1;
        QFont design;
        QFont fitted;
    };
    // One slot for each button, kept between paints. The returned reference points into it, so a
    // later call for the same button can change the font behind it.
    static Fitted fonts[std::size(kAddButtons)];
    Fitted& kept = fonts[button];
    const QFont design = designFont(QStringLiteral("System"), 9);
    if (kept.room != room || kept.design != design) {
        // One pixel is held back so that neighbouring labels don't touch: "+Video" has 41 - 4 = 37
        // pixels of room and is fitted to 36.
        kept.fitted = fitFont(design, QString::fromLatin1(kAddButtons[button].label), room - 1);
        kept.design = design;
        kept.room = room;
    }
    return kept.fitted;
}

} // namespace

void MainWindow::CanvasTopIcons_Paint(QPainter& g, const QRect&)
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || batchListView().SelectedBatchIndex < 0)
        return;
    const int h = CanvasTopIcons->height();
    const int w = CanvasTopIcons->width();
    g.setRenderHint(QPainter::TextAntialiasing, true);
    for (int i = 0; i < int(std::size(kAddButtons)); ++i) {
        const AddButton& button = kAddButtons[i];
        if (this->*button.hit)
            g.fillRect(QRect(button.boxX, 0, button.boxWidth, h), QColor(204, 204, 204));
        if (const PictureRef icon = iconOf(i))
            icon->draw(g, QPointF(button.iconX, 1));
        const QString label = QString::fromLatin1(button.label);
        // The room runs to the start of the next label, not to the edge of the box: "Trim" gets
        // 185 - 154 = 31. The last label has no neighbour and runs to the canvas width.
        const int room = (i + 1 < int(std::size(kAddButtons)) ? kAddButtons[i + 1].labelX : w) - button.labelX;
        g.setFont(labelFont(i, room));
        g.setPen(ThemeTextColor);
        drawLaidOutText(g, button.labelX, 33, label);
    }
}

std::vector<QRect> MainWindow::addBarKeyButtons() const
{
    std::vector<QRect> places;
    // The same condition as in painting, so no key places are offered while the bar is blank.
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || batchListView().SelectedBatchIndex < 0)
        return places;
    for (const AddButton& button : kAddButtons)
        places.emplace_back(button.boxX, 0, button.boxWidth, CanvasTopIcons->height());
    return places;
}

bool MainWindow::CanvasTopIcons_MouseDown(int x, int y)
{
    // As in the action pane: the press's own position names the button.
    CanvasTopIcons_MouseMove(x, y);
    return true;
}

void MainWindow::CanvasTopIcons_MouseMove(int x, int)
{
    const int w = CanvasTopIcons->width();
    for (const AddButton& button : kAddButtons) {
        // Only x counts. At x = 38 "+Video" is hit, at 39 "+Audio"; at 0 or 1 nothing is. The
        // open-ended last band stops before the canvas width.
        const bool inside =
            button.hoverLast < 0 ? x >= button.hoverFirst && x < w : x >= button.hoverFirst && x <= button.hoverLast;
        this->*button.hit = inside;
    }
    CanvasTopIcons->invalidate();
}

void MainWindow::CanvasTopIcons_MouseExit()
{
    // Without this a flag would stay raised after the pointer has left, and its button would stay
    // highlighted.
    for (const AddButton& button : kAddButtons)
        this->*button.hit = false;
    CanvasTopIcons->invalidate();
}

void MainWindow::CanvasTopIcons_MouseUp(int x, int y)
{
    // Stricter than the test in painting, which only rules out a negative index: the add methods
    // dereference the item at this index.
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return;
    if (BatchItems.at(batchListView().SelectedBatchIndex)->IsConverting)
        return;
    if (plusVideoHit) {
        addVideoStream();
    } else if (plusAudioHit) {
        addAudioStream();
    } else if (plusSubsHit) {
        ShowSubtitlesMenu(x, y);
        BatchListBox->invalidateAll();
    } else if (plusFilterHit) {
        ShowAddFilterMenu(x, y);
    } else if (plusTrimHit) {
        addTrimming();
    } else if (plusMetaHit) {
        addMetadata();
    } else if (plusChapterHit) {
        addChapters();
    }
}

void MainWindow::addVideoStream()
{
    if (IsSettingAlreadyAdded(QStringLiteral("Video"), true))
        return;
    BatchItem& item = *BatchItems.at(batchListView().SelectedBatchIndex);
    auto video = std::make_shared<VideoObject>();
    video->bitrate = 0;
    video->codec = QStringLiteral("H264");
    item.EncodeVideoStreamsObjects.push_back(video);
    // The stream is stored before the rules run, so they can find it in the item. The scope object
    // names the selected item only until the end of this block.
    if (item.EncodeVideoStreamsObjects.size() == 1) {
        LoadingSettings = false;
        const RuleItemScope given(selectedItem());
        ApplyMOVVideoRules(video->codec, false);
    }
    // Left raised on purpose: the next settings loader lowers it.
    LoadingSettings = true;
    BuildSettingsList();
}

void MainWindow::addAudioStream()
{
    BatchItem& item = *BatchItems.at(batchListView().SelectedBatchIndex);
    auto& streams = item.EncodeAudioStreamsObjects;
    streams.push_back(std::make_shared<AudioObject>());
    // The blank stream is already in the list, so the one before it is at size - 2: with two
    // streams the push makes three, and index 1 is copied over index 2.
    if (streams.size() >= 2) {
        // The new stream takes the settings of the one before it, but not
        // its outside audio file.
        auto copy = CopyAudioObject(streams[streams.size() - 2]);
        copy->ExternalFile = nullptr;
        copy->AudioExternalFileDisplay.clear();
        streams.back() = copy;
    }
    // True only for the first stream. Later ones keep the settings they copied and don't go
    // through the container rules here.
    if (streams.size() == 1) {
        LoadingSettings = false;
        editingSelection().SelectedAudioStreamIndex = 0;
        const RuleItemScope given(selectedItem());
        ApplyContainerAudioRules(item.EncodeContainer, false);
    }
    // Left raised on purpose: the audio loader below, or the next loader, lowers it.
    LoadingSettings = true;
    BuildSettingsList();
    if (prefs().PrefOpenOptionWindow) {
        // Searched after the rebuild, from the bottom up, so the lowest audio row wins: a tag "A2"
        // selects stream 2. If no row matches, the index stays as it was.
        for (int row = SettingsListbox->rowCount() - 1; row >= 0; --row) {
            const QString tag = SettingsListbox->cellText(row, 2);
            if (tag.startsWith(QLatin1Char('A'))) {
                editingSelection().SelectedAudioStreamIndex = tag.mid(1).toLongLong();
                break;
            }
        }
        LoadAudioSettings(selectedItem(), editingSelection().SelectedAudioStreamIndex);
        WindowAudioSettings& audio = WindowAudioSettings::instance();
        audio.show();
        audio.raise();
    }
}

void MainWindow::addTrimming()
{
    // The trimming window keeps its frame pictures in work files of its own
    // in the private work folder; nothing in the shared temporary folder is
    // the program's to remove.
    BatchItem& item = *BatchItems.at(batchListView().SelectedBatchIndex);
    // Nothing checks for an earlier trim: pressing the button again empties the start, stop and
    // length already set.
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart.clear();
    item.EncodeTrimmingStop.clear();
    item.EncodeTrimmingLength.clear();
    WindowTrimming::instance().TrimTimeSlide->Initialise(item.PlayTime);
    BuildSettingsList();
}

void MainWindow::addMetadata()
{
    if (IsSettingAlreadyAdded(QStringLiteral("Metadata"), true))
        return;
    BatchItems.at(batchListView().SelectedBatchIndex)
        ->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    BuildSettingsList();
}

void MainWindow::addChapters()
{
    BatchItem& item = *BatchItems.at(batchListView().SelectedBatchIndex);
    const QString& container = item.EncodeContainer;
    // A substring test that ignores case, so "mkv" passes and "WEBM" gets the message. It comes
    // before the check for existing chapters, so an unsupported container is reported first.
    if (!container.contains(QLatin1String("MP4"), Qt::CaseInsensitive)
        && !container.contains(QLatin1String("MOV"), Qt::CaseInsensitive)
        && !container.contains(QLatin1String("MKV"), Qt::CaseInsensitive)) {
        showMessageBox(QStringLiteral("Adding/Editing Chapters is only supported for MP4, MOV and Matroska (MKV)"),
                       QString(), this);
        return;
    }
    if (IsSettingAlreadyAdded(QStringLiteral("Chapters"), true))
        return;
    item.EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    BuildSettingsList();
}

} // namespace kestrova
