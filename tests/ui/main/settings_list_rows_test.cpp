// The settings summary list: its rows, the counter label, the pointer
// tracking of its painted buttons, and what a click on each row opens.

#include "batch_list_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "cmdline/codecs/encoder_checks.h"
#include "controls/screen_keeper.h"
#include "controls/time_selector.h"
#include "media/new_item.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/chapters_record.h"
#include "records/metadata_record.h"
#include "rules/container_rules.h"
#include "ui/filters/filter_selection.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/advanced_selection.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/window_trimming.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Drives the settings summary list of the main window with pointer events and checks what the rows
// show, which painted button the pointer is on, and what a click opens, changes or refuses. A test
// fills an item, select() puts it alone in the batch and builds the summary, and the helpers find
// a row by its tag, scroll it into view and move or click there. The settings windows are single
// shared instances, as is the batch, so tests put them into a known state first. Rows are
// renumbered when the summary is rebuilt, so a row number holds only until the next change.
class SettingsListTest : public BatchListFixture {
protected:
    // The codec lists belong to shared windows and could still hold rows from elsewhere. They are
    // emptied because building the summary replaces an audio codec its list does not offer; with
    // an empty list the codecs of the example item stay as written.
    void SetUp() override
    {
        BatchListFixture::SetUp();
        setRows(*WindowVideoSettings::instance().Convert_VideoCodec, {});
        setRows(*WindowAudioSettings::instance().Convert_AudioCodec, {});
        // The summary sits on the item editor page, so that page is selected and the window shown
        // before a test asks for row positions or sends pointer events.
        window->PagePanelRight->setVisible(true);
        window->PagePanelRight->setSelectedPanelIndex(MainWindow::ItemEditorPage);
        window->show();
    }

    // The example item of the summary: metadata, H264 video, AAC and AC3
    // audio, a soft subtitle and a Cropping filter.
    BatchItemPtr exampleItem()
    {
        // makeItem already brings the H264 video and the AAC audio, so only the other records are
        // added here. The AC3 track is appended second and gets the tag A1.
        BatchItemPtr item = makeItem(QStringLiteral("example.mkv"));
        item->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
        auto second = std::make_shared<AudioObject>();
        second->codec = QStringLiteral("AC3");
        item->EncodeAudioStreamsObjects.push_back(second);
        auto subtitle = std::make_shared<SubtitleObject>();
        subtitle->Type = QStringLiteral("Soft");
        item->EncodeSubtitleObjects.push_back(subtitle);
        auto filter = std::make_shared<FilterObject>();
        filter->filterType = QStringLiteral("Cropping");
        filter->filterKind = QStringLiteral("Video");
        item->EncodeFilterObjects.push_back(filter);
        return item;
    }

    // Makes the item the selected one of a one-item batch and builds its
    // summary.
    void select(const BatchItemPtr& item)
    {
        // The order matters: the batch is filled before the list is refreshed from it, and both
        // indexes are set before the summary is built. With ClickedRow at -1 the build leaves one
        // blank row, and with SelectedBatchIndex at -1 it leaves the old rows standing. The events
        // are run last so that the rows are laid out before a test measures them.
        BatchItems.clear();
        BatchItems.append(item);
        RefreshBatchList();
        batchListView().SelectedBatchIndex = 0;
        window->ClickedRow = 0;
        BuildSettingsList();
        QCoreApplication::processEvents();
    }

    // Column 1 holds the label, column 2 the tag that names the row, and column 3 the codec of an
    // audio row.
    QStringList column(int c)
    {
        QStringList cells;
        for (int row = 0; row < summary().rowCount(); ++row)
            cells << summary().cellText(row, c);
        return cells;
    }

    // Compares whole cells, so F1 does not find F10, and gives -1 when the item has no such row.
    // Ask again after anything that rebuilds the summary: with A0 removed, the former A1 answers
    // to A0.
    int rowOf(const QString& tag) { return int(column(2).indexOf(tag)); }

    // The row scrolled into view; its top in the list.
    int reveal(int row)
    {
        // The top is measured only after the scroll has been carried out. Taken earlier, it could
        // lie outside the visible part of the list, and the pointer event would miss the row.
        summary().scrollTo(summary().model()->index(row, 0));
        QCoreApplication::processEvents();
        return summary().rowTop(row);
    }
    // The pointer over a row, or a click there: x in the list, y in the row.
    void moveToRow(int row, int x, int y) { moveTo(summary(), x, reveal(row) + y); }
    // The coordinates choose the button: with x at 240 and y at 10 it is the remove cross, with
    // 100 and 30 the codec button of a stream row, with 200 and 30 its Advanced button.
    void clickButton(int row, int x, int y) { clickAt(summary(), x, reveal(row) + y); }
    // An ordinary row has one edit button, which y 20 hits in the middle. A video or audio row has
    // its edit button in the upper part, with Advanced below it at y 30, so the click goes to y 10
    // there.
    void clickEdit(int row, bool streamRow = false) { clickButton(row, 200, streamRow ? 10 : 20); }

    // Replaces the rows instead of adding to them, so a test gets exactly the list it names,
    // whatever the shared window held before.
    static void setRows(PopupMenu& popup, const QStringList& rows)
    {
        popup.deleteAllRows();
        popup.addRows(rows);
    }
};

} // namespace

// Walks one example item, a crowded one and a bare one through the summary, then the two states in
// which BuildSettingsList returns false.
TEST_F(SettingsListTest, TheRowsOfAnItem)
{
    select(exampleItem());
    // A tag is a letter, followed for metadata, chapters, streams, subtitles and filters by an
    // index that starts at 0, while the labels below count from 1: A1 is " Audio 2 (AC3)". The
    // labels begin with a space, which comparisons and window titles have to include.
    EXPECT_EQ(column(2),
              QStringList({QStringLiteral("G"), QStringLiteral("D"), QStringLiteral("M0"), QStringLiteral("V0"),
                           QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("S0"), QStringLiteral("F0")}));
    EXPECT_EQ(column(1),
              QStringList({QStringLiteral(" General Options"), QStringLiteral(" Advanced Options"),
                           QStringLiteral(" Metadata"), QStringLiteral(" Video (H264)"),
                           QStringLiteral(" Audio 1 (AAC)"), QStringLiteral(" Audio 2 (AC3)"),
                           QStringLiteral(" Subtitle 1 (Soft)"), QStringLiteral(" Cropping")}));
    // The codec column is filled for the two audio rows and stays empty for the video row, whose
    // codec shows in its label alone.
    EXPECT_EQ(summary().cellText(4, 3), QStringLiteral("AAC"));
    EXPECT_EQ(summary().cellText(5, 3), QStringLiteral("AC3"));
    EXPECT_TRUE(summary().cellText(3, 3).isEmpty());
    EXPECT_TRUE(summary().cellText(0, 0).isEmpty());

    // Trimming, chapters and two-digit indexes.
    BatchItemPtr big = exampleItem();
    big->EncodeTrimming = true;
    big->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    // Eleven more of each on top of the one the example has gives indexes 0 to 11. That reaches
    // F10, and the subtitle with index 10, labelled " Subtitle 11 (Hard)"; index 0 is still the
    // soft one.
    for (int i = 0; i < 11; ++i) {
        auto subtitle = std::make_shared<SubtitleObject>();
        subtitle->Type = QStringLiteral("Hard");
        big->EncodeSubtitleObjects.push_back(subtitle);
        big->EncodeFilterObjects.push_back(std::make_shared<FilterObject>());
    }
    select(big);
    const QStringList tags = column(2);
    // Trimming and chapters have rows only when the item has them: T comes directly after the two
    // fixed rows and C0 after the metadata, ahead of the streams.
    EXPECT_EQ(tags.mid(0, 5),
              QStringList({QStringLiteral("G"), QStringLiteral("D"), QStringLiteral("T"), QStringLiteral("M0"),
                           QStringLiteral("C0")}));
    EXPECT_TRUE(tags.contains(QStringLiteral("F10")));
    EXPECT_TRUE(column(1).contains(QStringLiteral(" Subtitle 11 (Hard)")));

    // No video and no audio: the subtitle follows the metadata.
    BatchItemPtr bare = exampleItem();
    bare->EncodeVideoStreamsObjects.clear();
    bare->EncodeAudioStreamsObjects.clear();
    select(bare);
    EXPECT_EQ(column(2),
              QStringList({QStringLiteral("G"), QStringLiteral("D"), QStringLiteral("M0"), QStringLiteral("S0"),
                           QStringLiteral("F0")}));

    // No batch row under the last press: one blank row; no selection: the
    // rows stay.
    window->ClickedRow = -1;
    EXPECT_FALSE(BuildSettingsList());
    EXPECT_EQ(summary().rowCount(), 1);
    EXPECT_TRUE(summary().cellText(0, 2).isEmpty());
    // The five rows are built again first. Without that, the check after the next call could not
    // tell rows that stayed from the single blank row left above.
    window->ClickedRow = 0;
    EXPECT_TRUE(BuildSettingsList());
    batchListView().SelectedBatchIndex = -1;
    EXPECT_FALSE(BuildSettingsList());
    EXPECT_EQ(summary().rowCount(), 5);
}

// Building the summary is not read-only: it writes the replacement codec into the item itself, so
// both the item and the cells are checked.
TEST_F(SettingsListTest, AnAudioCodecTheListDoesNotOfferBecomesItsSecondEntry)
{
    BatchItemPtr item = exampleItem();
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("aac");
    item->EncodeAudioStreamsObjects[1]->codec = QStringLiteral("XYZ");
    PopupMenuAdv& codecs = *WindowAudioSettings::instance().Convert_AudioCodec;
    // The list has to be filled before select(), because the replacement happens while select()
    // builds the summary.
    setRows(codecs, {QStringLiteral("PassThru"), QStringLiteral("MP3"), QStringLiteral("AAC")});
    select(item);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("aac")); // case is no difference
    // The second entry is taken, not the first, so the unknown XYZ becomes MP3 and not PassThru.
    EXPECT_EQ(item->EncodeAudioStreamsObjects[1]->codec, QStringLiteral("MP3"));
    EXPECT_EQ(summary().cellText(5, 1), QStringLiteral(" Audio 2 (MP3)"));
    EXPECT_EQ(summary().cellText(5, 3), QStringLiteral("MP3"));
    // A list of one entry: the codec stays.
    setRows(codecs, {QStringLiteral("PassThru")});
    // The earlier build has overwritten this codec with MP3, so the unknown one is put back. With
    // a single row there is no second entry to take.
    item->EncodeAudioStreamsObjects[1]->codec = QStringLiteral("XYZ");
    BuildSettingsList();
    EXPECT_EQ(item->EncodeAudioStreamsObjects[1]->codec, QStringLiteral("XYZ"));
}

// The label counts files by the rows of the batch list and reads the queued and converting state
// from the items, so a change of status needs only UpdateFileCountLabel, while new items need
// RefreshBatchList first.
TEST_F(SettingsListTest, TheFileCountLabel)
{
    QLabel& label = *window->filecountLabel;
    UpdateFileCountLabel();
    EXPECT_EQ(label.text(), QStringLiteral("No Files"));
    BatchItems.append(makeItem(QStringLiteral("a.mkv")));
    BatchItems.append(makeItem(QStringLiteral("b.mkv")));
    BatchItems.append(makeItem(QStringLiteral("c.mkv")));
    UpdateFileCountLabel(); // the items are not in the list yet
    EXPECT_EQ(label.text(), QStringLiteral("No Files"));
    // Refreshing the list also renews the label: no call of UpdateFileCountLabel stands between
    // this line and the check of the text.
    RefreshBatchList();
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_EQ(label.text(), QStringLiteral("3 Files 0 Queues"));
    BatchItems.at(0)->status = StatusQueued;
    UpdateFileCountLabel();
    EXPECT_EQ(label.text(), QStringLiteral("3 Files 1 Queues"));
    BatchItems.at(1)->status = StatusQueued;
    BatchItems.at(2)->status = StatusStopRequested;
    // Once an item converts, the label drops the file count and gives queued and encoding items.
    // This one counts as encoding although its status is a requested stop, so the text is 2 queued
    // and 1 encoding.
    BatchItems.at(2)->IsConverting = true;
    UpdateFileCountLabel();
    EXPECT_EQ(label.text(), QStringLiteral("2 Queues 1 Encoding"));
}

// Checks the edges of the painted buttons pixel by pixel, then what the hover state does between
// rows, below the rows, during a conversion and when the pointer leaves.
TEST_F(SettingsListTest, ThePointerFindsThePaintedButtons)
{
    select(exampleItem());
    // One pointer position and the flag expected there. The same position may appear several times
    // with different flags, to show that one button is found and its neighbours are not.
    struct Case {
        const char* tag;
        int x;
        int y; // pixel row inside the row
        const char* flag;
        bool raised;
    };
    // The cases stand on both sides of an edge. The edit button starts at x 174 and y 12, since
    // 173 and 11 miss it, and ends at x 231. In the metadata row it ends at y 32, while in the
    // general row y 33 still hits. The codec button starts at x 42.
    const Case cases[] = {
        {"G", 174, 12, "edit", true},       {"G", 174, 11, "edit", false},  {"G", 173, 12, "edit", false},
        {"G", 231, 33, "edit", true},       {"G", 232, 20, "edit", false},  {"M0", 200, 33, "edit", false},
        {"M0", 200, 32, "edit", true},      {"V0", 100, 30, "codec", true}, {"V0", 100, 30, "edit", false},
        {"V0", 100, 30, "advanced", false}, {"A1", 200, 10, "edit", true},  {"A1", 200, 30, "advanced", true},
        {"A1", 200, 30, "edit", false},     {"A0", 42, 24, "codec", true},  {"A0", 41, 24, "codec", false},
        {"S0", 200, 20, "edit", true},      {"F0", 200, 20, "edit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 y %3 %4")
                         .arg(QLatin1String(c.tag))
                         .arg(c.x)
                         .arg(c.y)
                         .arg(QLatin1String(c.flag))
                         .toStdString());
        const int row = rowOf(QString::fromLatin1(c.tag));
        // The flags start at the opposite of what is expected, so a move that leaves the flag
        // untouched fails the case instead of passing by luck.
        window->mouseOverEditButton = window->mouseOverAdvancedButton = window->mouseOverCodecButton = !c.raised;
        moveToRow(row, c.x, c.y);
        EXPECT_EQ(window->hoveredSettingsRow, row);
        const QString f = QString::fromLatin1(c.flag);
        // Any name other than edit or advanced is read as the codec flag, so a misspelt name in
        // the table would check the wrong button.
        const bool value = f == QLatin1String("edit") ? window->mouseOverEditButton
            : f == QLatin1String("advanced")          ? window->mouseOverAdvancedButton
                                                      : window->mouseOverCodecButton;
        EXPECT_EQ(value, c.raised);
    }

    // From the codec button straight to the general row: the codec flag
    // stays, the row changes.
    moveToRow(rowOf(QStringLiteral("V0")), 100, 30);
    moveToRow(0, 100, 20);
    EXPECT_TRUE(window->mouseOverCodecButton);
    EXPECT_EQ(window->hoveredSettingsRow, 0);
    // ... and a click there opens no codec menu: the flag belongs to another
    // row.
    bool menuShown = false;
    // Stands in for the menu that a codec click would open: it notes that it was asked for and
    // returns null, as when the user dismisses the menu.
    fakeDialogs.menuChoice = [&](QMenu&) -> QAction* {
        menuShown = true;
        return nullptr;
    };
    clickButton(0, 100, 20);
    EXPECT_FALSE(menuShown);

    // Below the last row, and while the item converts, nothing changes.
    summary().scrollToBottom();
    QCoreApplication::processEvents();
    // With the list scrolled to its end, this point is below the rows, and the hovered row becomes
    // -1. That value then serves the conversion check: a move over row 0 that was taken would turn
    // it into 0.
    moveTo(summary(), 200, 400);
    EXPECT_EQ(window->hoveredSettingsRow, -1);
    BatchItems.at(0)->IsConverting = true;
    moveToRow(0, 200, 20);
    EXPECT_EQ(window->hoveredSettingsRow, -1);
    BatchItems.at(0)->IsConverting = false;

    // Leaving the list sets the hovered row to 0, not to -1. Row 0 alone therefore does not mean
    // that the pointer is there; the button flags have to be read with it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&summary(), &leave);
    EXPECT_EQ(window->hoveredSettingsRow, 0);
    EXPECT_FALSE(window->mouseOverEditButton);
}

// Clicks the remove cross of one row after another on the same item. Each removal rebuilds the
// rows, so the row is looked up by tag for every click that follows one.
TEST_F(SettingsListTest, TheRemoveCrossTakesTheSettingOff)
{
    BatchItemPtr item = exampleItem();
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01");
    item->EncodeTrimmingStop = QStringLiteral("00:00:02");
    item->EncodeTrimmingLength = QStringLiteral("00:00:01");
    select(item);
    // Opened only so that the first removal has an editor to close; the check below would mean
    // nothing with the window hidden from the start.
    WindowVideoSettings::instance().show();

    // Removing the first of two audio streams moves the second one up: AC3 becomes index 0, tag A0
    // and label " Audio 1 (AC3)".
    clickButton(rowOf(QStringLiteral("A0")), 240, 10);
    ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 1u);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AC3"));
    EXPECT_EQ(summary().cellText(rowOf(QStringLiteral("A0")), 1), QStringLiteral(" Audio 1 (AC3)"));
    EXPECT_FALSE(WindowVideoSettings::instance().isVisible()); // the editors close first

    clickButton(rowOf(QStringLiteral("T")), 240, 10);
    // Removing the trimming clears its three texts along with the flag, so that no old times are
    // left in the item.
    EXPECT_FALSE(item->EncodeTrimming);
    EXPECT_TRUE(item->EncodeTrimmingStart.isEmpty() && item->EncodeTrimmingStop.isEmpty()
                && item->EncodeTrimmingLength.isEmpty());
    EXPECT_EQ(rowOf(QStringLiteral("T")), -1);

    clickButton(rowOf(QStringLiteral("F0")), 240, 10);
    EXPECT_TRUE(item->EncodeFilterObjects.empty());
    clickButton(rowOf(QStringLiteral("V0")), 240, 10);
    EXPECT_TRUE(item->EncodeVideoStreamsObjects.empty());

    // The first two rows have no cross; the bounds are strict.
    clickButton(1, 240, 10);
    clickButton(0, 240, 10);
    EXPECT_EQ(rowOf(QStringLiteral("D")), 1);
    const int subtitle = rowOf(QStringLiteral("S0"));
    // Three near misses followed by hits at the corner: x 232 is outside and 233 inside, y 4 and
    // 20 are outside and 5 inside. The row number may be kept here because refused clicks leave
    // the rows as they are.
    clickButton(subtitle, 232, 10);
    clickButton(subtitle, 240, 4);
    clickButton(subtitle, 240, 20);
    EXPECT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    // The same point is clicked while the item converts and again afterwards, so the conversion
    // alone accounts for the refusal.
    item->IsConverting = true;
    clickButton(subtitle, 233, 5);
    EXPECT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    item->IsConverting = false;
    clickButton(subtitle, 233, 5);
    EXPECT_TRUE(item->EncodeSubtitleObjects.empty());

    // Chapters: the record, the trimming texts and the chapter file go.
    item->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    // Set without the trimming flag, to show that removing the chapters clears this text too, even
    // when the item has no trimming row.
    item->EncodeTrimmingStart = QStringLiteral("00:00:01");
    BuildSettingsList();
    // An empty file is enough, as only its removal is checked. Its folder may not exist yet, and
    // the file is closed before the click because some platforms do not delete a file that is
    // open.
    const QString chapters = chapterMetadataFilePath(*item);
    QDir().mkpath(QFileInfo(chapters).absolutePath());
    QFile file(chapters);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    clickButton(rowOf(QStringLiteral("C0")), 240, 10);
    EXPECT_TRUE(item->EncodeChaptersObjects.empty());
    EXPECT_TRUE(item->EncodeTrimmingStart.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(chapters));
}

// Clicks the row of each known filter and checks the window, page, height and title it leads to,
// and that the other filter window stays hidden.
TEST_F(SettingsListTest, EveryFilterRowOpensItsPage)
{
    // The name is the row's label without its leading space. Page numbers count within the window
    // that the audio flag chooses, so page 1 is Cropping in the video window and Earwax in the
    // audio window.
    struct Route {
        const char* name;
        bool audio;
        int page;
        int height;
    };
    // The routing of the filter rows, position by position.
    const Route routes[] = {
        {"Cropping", false, 1, 660},
        {"Deblock", false, 66, 250},
        {"Deinterlace Neural Network", false, 70, 300},
        {"Blackframe Detection", false, 67, 60},
        {"Time Cutter", false, 45, 100},
        {"HQ magnification/scaling", false, 44, 60},
        {"Padding", false, 2, 330},
        {"Scale", false, 9, 400},
        {"Rotate", false, 20, 200},
        {"Set PTS", false, 35, 70},
        {"Telecine", false, 3, 260},
        {"Yadif", false, 4, 155},
        {"Kernel Deinterlacing", false, 5, 190},
        {"Temporal Field Interlacing", false, 6, 100},
        {"Motion-compensation Deinterlacing", false, 22, 140},
        {"(De)interleave Fields", false, 7, 250},
        {"W3F Deinterlacing Filter", false, 29, 110},
        {"Denoise Frames (2D DCT)", false, 8, 120},
        {"Denoise NL Means", false, 68, 120},
        {"Block-Matching Denoiser", false, 84, 380},
        {"Normalize", false, 69, 120},
        {"Bob Weaver Deinterlacing", false, 73, 180},
        {"Deshake", false, 47, 290},
        {"Detelecine", false, 57, 130},
        {"Render Timecode", false, 10, 320},
        {"Color Balance", false, 11, 370},
        {"Extract Field", false, 65, 70},
        {"Color Curves", false, 27, 100},
        {"Convert Color Matrix", false, 12, 110},
        {"Color Histogram EQ", false, 28, 150},
        {"Dejudder", false, 13, 70},
        {"Color EQ Adjustment", false, 40, 170},
        {"Boxblur", false, 19, 250},
        {"Background Blur", false, 56, 90},
        {"(Un)Sharpen", false, 32, 245},
        {"3D Denoise", false, 33, 180},
        {"Overcompl.Wavelet Denoiser", false, 34, 140},
        {"Overlay", false, 16, 310},
        {"Video Fade-In/Out", false, 17, 140},
        {"Enhanced LBG", false, 24, 150},
        {"Edge Detect", false, 25, 140},
        {"Vignette", false, 30, 220},
        {"Smart Blur", false, 41, 250},
        {"Draw Text", false, 26, 590},
        {"Fieldorder", false, 36, 70},
        {"FramePack (3D)", false, 37, 110},
        {"Frame Rate (by Interpolating)", false, 48, 200},
        {"Frame Rate Motion Interpolation", false, 58, 360},
        {"Framestep", false, 49, 60},
        {"LUT 3D", false, 50, 95},
        {"MPDecimate", false, 83, 200},
        {"Decimate", false, 87, 160},
        {"Convert Stereo 3D", false, 38, 110},
        {"Convert 360 Video", false, 85, 500},
        {"Delogo", false, 39, 210},
        {"Set SAR", false, 53, 60},
        {"Set DAR", false, 54, 60},
        {"Tonemap", false, 78, 170},
        {"Zscale", false, 86, 480},
        {"Video Stabilization", false, 43, 580},
        {"Adjust Volume", true, 3, 110},
        {"Audio Fade-In Fade-Out", true, 2, 110},
        {"Audio Tempo", true, 0, 200},
        {"Earwax", true, 1, 70},
        {"EBU R128", true, 8, 50},
        {"Loudness Normalization", true, 9, 230},
        {"Declick", true, 11, 205},
        {"Exciter", true, 10, 275},
        {"Audio Delay", true, 7, 370},
        {"Resample", true, 12, 370},
        {"Channel Mapping", true, 4, 270},
        {"Set Audio PTS", true, 13, 90},
        {"Bauer stereo to binaural", true, 14, 170},
        {"Dynamic Normalizer", true, 15, 300},
        {"Color Space", false, 60, 540},
        {"Pixel Format", false, 64, 70},
        {"Remove Grain", false, 72, 170},
        {"Video Reverse", false, 61, 55},
        {"Audio Reverse", true, 6, 55},
        {"Audio Merge", true, 5, 400},
        {"Gradfun", false, 52, 100},
        {"Ad.Temp.Averaging Denoiser", false, 51, 300},
        {"Vaguedenoiser", false, 74, 205},
        {"Pad Frames", false, 75, 160},
        {"Vibrance", false, 76, 190},
        {"Deflicker", false, 77, 100},
    };
    ASSERT_EQ(std::size(routes), 86u);
    // A filter added to the program's routes without a row in this table fails here. The counts
    // are compared, not the names; the clicks below check the names.
    ASSERT_EQ(filterRoutes().size(), 86u);

    WindowFilters& video = WindowFilters::instance();
    WindowAudioFilters& audio = WindowAudioFilters::instance();
    for (const Route& r : routes) {
        const QString label = QStringLiteral(" ") + QString::fromLatin1(r.name);
        SCOPED_TRACE(label.toStdString());
        BatchItemPtr item = makeItem(QStringLiteral("f.mkv"));
        item->EncodeVideoStreamsObjects.clear();
        item->EncodeAudioStreamsObjects.clear();
        // The filter under test comes third, after two others, so the expected index 2 can only
        // come from the row clicked and not from a default of 0. With the streams cleared, the
        // rows are G, D, F0, F1 and F2, which puts F2 at row 4.
        for (int i = 0; i < 3; ++i) {
            auto filter = std::make_shared<FilterObject>();
            filter->filterType = i == 2 ? QString::fromLatin1(r.name) : QStringLiteral("Other");
            item->EncodeFilterObjects.push_back(filter);
        }
        select(item);
        video.hide();
        audio.hide();
        // A height, title and page that no video route uses, so a click that opens the right page
        // has to change all three, and an audio route can be shown to have changed none of them.
        resizeWindow(video, 480, 333);
        video.setWindowTitle(QStringLiteral("before"));
        video.PagePanelFilters->setSelectedPanelIndex(0);
        const int row = rowOf(QStringLiteral("F2"));
        ASSERT_EQ(row, 4);
        clickEdit(row);
        EXPECT_EQ(filterSelection().CurrentFilterIndex, 2);
        QWidget& shown = r.audio ? static_cast<QWidget&>(audio) : static_cast<QWidget&>(video);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(shown.width(), 480);
        EXPECT_EQ(shown.height(), r.height);
        EXPECT_EQ(shown.windowTitle(), label);
        EXPECT_EQ(r.audio ? audio.PagePanelAudioFilters->selectedPanelIndex()
                          : video.PagePanelFilters->selectedPanelIndex(),
                  r.page);
        if (r.audio) {
            // The video filter window keeps what it had.
            EXPECT_FALSE(video.isVisible());
            EXPECT_EQ(video.height(), 333);
            EXPECT_EQ(video.windowTitle(), QStringLiteral("before"));
            EXPECT_EQ(video.PagePanelFilters->selectedPanelIndex(), 0);
        } else {
            EXPECT_FALSE(audio.isVisible());
        }
        // A filter row opens no stream window.
        EXPECT_FALSE(WindowVideoSettings::existing() && WindowVideoSettings::existing()->isVisible());
        EXPECT_FALSE(WindowAudioSettings::existing() && WindowAudioSettings::existing()->isVisible());
    }

    // A label that matches no entry shows the video window as it was.
    BatchItemPtr item = makeItem(QStringLiteral("f.mkv"));
    auto unknown = std::make_shared<FilterObject>();
    unknown->filterType = QStringLiteral("Something New");
    item->EncodeFilterObjects.push_back(unknown);
    select(item);
    video.hide();
    // No route has the height 222, so finding it after the click shows that no route was applied.
    resizeWindow(video, 480, 222);
    clickEdit(rowOf(QStringLiteral("F0")));
    EXPECT_TRUE(video.isVisible());
    EXPECT_EQ(video.height(), 222);
}

// Opens the editor of each kind of row and checks which window, page and size it gets, then the
// two cases in which a click is refused.
TEST_F(SettingsListTest, TheEditButtonsOpenTheirEditors)
{
    BatchItemPtr item = exampleItem();
    // A soft and a hard subtitle are both needed, because the type decides the page: soft opens
    // page 3 at height 470, hard opens page 4 at height 530.
    item->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
    item->EncodeSubtitleObjects[1]->Type = QStringLiteral("Hard");
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:01:05.00");
    item->EncodeTrimmingStop = QStringLiteral("00:02:30");
    item->PlayTime = QStringLiteral("00:01:23.45");
    item->VideoFPS = QStringLiteral("29.97");
    select(item);

    WindowSettings& settings = WindowSettings::instance();
    clickEdit(rowOf(QStringLiteral("G")));
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.size(), QSize(520, 615));
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("General Options"));
    EXPECT_EQ(settings.PagePanelSettings->selectedPanelIndex(), 1);

    clickEdit(rowOf(QStringLiteral("S0")));
    EXPECT_EQ(editingSelection().SelectedSubtitleIndex, 0);
    EXPECT_EQ(settings.size(), QSize(520, 470));
    EXPECT_EQ(settings.windowTitle(), QStringLiteral(" Subtitle 1 (Soft)"));
    EXPECT_EQ(settings.PagePanelSettings->selectedPanelIndex(), 3);
    clickEdit(rowOf(QStringLiteral("S1")));
    EXPECT_EQ(editingSelection().SelectedSubtitleIndex, 1);
    EXPECT_EQ(settings.size(), QSize(520, 530));
    EXPECT_EQ(settings.PagePanelSettings->selectedPanelIndex(), 4);

    WindowFilters& filters = WindowFilters::instance();
    // Metadata has no window of its own; it is page 31 of the video filter window, with its own
    // height and title.
    clickEdit(rowOf(QStringLiteral("M0")));
    EXPECT_TRUE(filters.isVisible());
    EXPECT_EQ(filters.size(), QSize(480, 570));
    EXPECT_EQ(filters.windowTitle(), QStringLiteral("Metadata"));
    EXPECT_EQ(filters.PagePanelFilters->selectedPanelIndex(), 31);

    WindowAdvancedSettings& advanced = WindowAdvancedSettings::instance();
    clickEdit(rowOf(QStringLiteral("D")));
    EXPECT_TRUE(advanced.isVisible());

    clickEdit(rowOf(QStringLiteral("V0")), true);
    EXPECT_TRUE(WindowVideoSettings::instance().isVisible());
    clickEdit(rowOf(QStringLiteral("A1")), true);
    EXPECT_EQ(editingSelection().SelectedAudioStreamIndex, 1);
    EXPECT_TRUE(WindowAudioSettings::instance().isVisible());

    clickEdit(rowOf(QStringLiteral("T")));
    EXPECT_TRUE(item->EncodeTrimming);
    WindowTrimming& trimming = WindowTrimming::instance();
    EXPECT_TRUE(trimming.isVisible());
    // The fractions are cut off, not rounded: 29.97 frames give 29, and a play time of 00:01:23.45
    // gives 60 + 23 = 83 seconds. The stop time of 2:30 lies beyond those 83 seconds and is still
    // shown as stored.
    EXPECT_EQ(trimming.maxFPS, 29);
    EXPECT_DOUBLE_EQ(trimming.TrimTimeSlide->totalPlayTimeSeconds, 83);
    EXPECT_EQ(trimming.TrimTimeSlide->TextFieldStartTime->curDate(), ClockTime::fromHMS(0, 1, 5));
    EXPECT_EQ(trimming.TrimTimeSlide->TextFieldStopTime->curDate(), ClockTime::fromHMS(0, 2, 30));

    // No video stream: refused with the message, trimming unchanged.
    trimming.hide();
    // These are the streams of the source, not the streams to encode that the summary lists. The
    // trimming row is still there to be clicked, and the refusal comes from the click itself.
    item->VideoStreams.clear();
    item->EncodeTrimming = true;
    messages.clear();
    clickEdit(rowOf(QStringLiteral("T")));
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Error initialising trimming.\n\nTrimming requires a video stream.")});
    EXPECT_FALSE(trimming.isVisible());

    // While the item converts, no editor opens.
    settings.hide();
    item->IsConverting = true;
    // Pointer tracking stands still while an item converts, so the hover state is set by hand and
    // the handler called directly. That shows that the click handler refuses by itself and does
    // not rely on the flags being down.
    window->hoveredSettingsRow = 0;
    window->mouseOverEditButton = true;
    EXPECT_FALSE(window->SettingsListbox_CellClick(0, 0, 200, 20));
    EXPECT_FALSE(settings.isVisible());
}

TEST_F(SettingsListTest, TheCodecAndAdvancedButtonsOfTheStreamRows)
{
    BatchItemPtr item = exampleItem();
    select(item);
    // The lists are filled after select() and the summary is built again with them. They contain
    // H264, AAC and AC3, so the build finds the item's codecs and replaces none.
    setRows(*WindowVideoSettings::instance().Convert_VideoCodec,
            {QStringLiteral("PassThru"), QStringLiteral("H264"), QStringLiteral("H265")});
    setRows(*WindowAudioSettings::instance().Convert_AudioCodec,
            {QStringLiteral("PassThru"), QStringLiteral("AAC"), QStringLiteral("AC3"), QStringLiteral("FLAC")});
    BuildSettingsList();

    QStringList entries;
    QString choose;
    // Plays the user in the codec menu: it notes the entries offered and picks the one whose text
    // equals choose, or none. Both variables are captured by reference, so one handler serves the
    // clicks below with a new choice each time.
    fakeDialogs.menuChoice = [&](QMenu& menu) -> QAction* {
        entries.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            entries << action->text();
            if (action->text() == choose)
                chosen = action;
        }
        return chosen;
    };
    choose = QStringLiteral("H265");
    clickButton(rowOf(QStringLiteral("V0")), 100, 30);
    EXPECT_EQ(entries, QStringList({QStringLiteral("PassThru"), QStringLiteral("H264"), QStringLiteral("H265")}));
    EXPECT_EQ(item->video()->codec, QStringLiteral("H265"));
    EXPECT_EQ(summary().cellText(rowOf(QStringLiteral("V0")), 1), QStringLiteral(" Video (H265)"));
    EXPECT_FALSE(WindowVideoSettings::instance().isVisible());

    // The codec change ran the container's rules, which fitted the audio
    // codecs to H.265; the list as a container offering FLAC gives it (in
    // MKV: MOV does not carry FLAC, so its row there is greyed).
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    setRows(*WindowAudioSettings::instance().Convert_AudioCodec,
            {QStringLiteral("PassThru"), QStringLiteral("AAC"), QStringLiteral("AC3"), QStringLiteral("FLAC")});
    choose = QStringLiteral("FLAC");
    clickButton(rowOf(QStringLiteral("A1")), 100, 30);
    // The click also selects the stream to edit, which is how the choice reaches the second stream
    // and leaves the first at AAC.
    EXPECT_EQ(editingSelection().SelectedAudioStreamIndex, 1);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[1]->codec, QStringLiteral("FLAC"));
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AAC"));
    choose.clear(); // dismissed
    clickButton(rowOf(QStringLiteral("A0")), 100, 30);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AAC"));

    // The Advanced button: the page of the codec, or a message.
    WindowAdvancedSettings& advanced = WindowAdvancedSettings::instance();
    messages.clear();
    // The page follows the codec picked above: H265 leads to row 8, and the FLAC of the second
    // stream to row 19. The selected group is 1 for video and 2 for audio.
    clickButton(rowOf(QStringLiteral("V0")), 200, 30);
    EXPECT_TRUE(advanced.isVisible());
    EXPECT_EQ(advanced.AdvancedPageSelector->selectedRowIndex(), 8);
    EXPECT_EQ(advanced.windowTitle(), QStringLiteral("Advanced - X265 Options"));
    EXPECT_EQ(advancedSelection().AdvancedSelectedGroup, 1);
    clickButton(rowOf(QStringLiteral("A1")), 200, 30);
    EXPECT_EQ(advanced.AdvancedPageSelector->selectedRowIndex(), 19);
    EXPECT_EQ(advancedSelection().AdvancedSelectedGroup, 2);
    EXPECT_TRUE(messages.isEmpty());
    // The codecs are written straight into the item, with no rebuild of the summary, and the
    // messages still name them: the button goes by the item, not by the text of the row.
    item->video()->codec = QStringLiteral("PassThru");
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("PCM_S16LE");
    clickButton(rowOf(QStringLiteral("V0")), 200, 30);
    clickButton(rowOf(QStringLiteral("A0")), 200, 30);
    EXPECT_EQ(messages,
              QStringList({QStringLiteral("There are no specific advanced options for video codec PassThru"),
                           QStringLiteral("There are no specific advanced options for audio codec PCM_S16LE")}));
    // Still the FLAC page from the earlier click: a codec without options gives a message and
    // leaves the selected page alone.
    EXPECT_EQ(advanced.AdvancedPageSelector->selectedRowIndex(), 19);
}

// The codec button's menu greys, in their places, the codecs the item's
// container does not carry, with the reason the stream window's list
// gives; neither a click nor the keys pick one, and the stored codec stays.
TEST_F(SettingsListTest, TheCodecMenuGreysTheCodecsTheContainerDoesNotCarry)
{
    // SetUp emptied the codec lists, and applying the container's rules fills them for this item,
    // so the menu has rows to show. The inner block ends the loading scope before the summary is
    // built again.
    const auto selectWithRules = [&](const BatchItemPtr& item) {
        select(item);
        {
            const LoadingSettingsScope loading;
            ApplyContainerRules(item, item->EncodeContainer, true); // as selecting the item does
        }
        BuildSettingsList();
    };
    const BatchItemPtr mov = makeItem(QStringLiteral("clip.mov"));
    mov->video()->codec = QStringLiteral("PRORES");
    mov->video()->PixelFormat = QStringLiteral("YUV422p10le");
    mov->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("ALAC");
    selectWithRules(mov);

    // The menu as shown: "text" for an enabled row, "text | tooltip" for a
    // greyed one. `drive` works it with real events while it is open.
    QStringList rows;
    std::function<void(QMenu&)> drive;
    // Opens the real menu with popup(), which returns at once, where exec() would wait for a user.
    // The events run before drive so that the menu is laid out and its row geometry can be used.
    // What the events trigger is caught through the signal and returned as the choice; it stays
    // null when nothing was picked.
    fakeDialogs.menuChoice = [&](QMenu& menu) -> QAction* {
        rows.clear();
        for (QAction* action : menu.actions())
            rows << (action->isEnabled() ? action->text() : action->text() + QStringLiteral(" | ") + action->toolTip());
        QAction* triggered = nullptr;
        QObject::connect(&menu, &QMenu::triggered, &menu, [&](QAction* action) { triggered = action; });
        menu.popup(window->mapToGlobal(QPoint(40, 40)));
        QCoreApplication::processEvents();
        if (drive)
            drive(menu);
        menu.close();
        return triggered;
    };
    // Gives null for a text the menu does not have. The cast gives both returns of the lambda the
    // same type, which its deduced return type requires.
    const auto actionOf = [](QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    // The pointer moves onto the row first, as a hand would do it; QMenu acts on the release, for
    // the row that is current by then.
    const auto clickIn = [](QWidget* target, QPoint at) {
        mouse(target, QEvent::MouseMove, at);
        mouse(target, QEvent::MouseButtonPress, at);
        mouse(target, QEvent::MouseButtonRelease, at);
    };
    const auto keyIn = [](QWidget* target, int k) {
        key(target, QEvent::KeyPress, k);
        key(target, QEvent::KeyRelease, k);
    };
    const auto audioCodec = [&] { return mov->EncodeAudioStreamsObjects[0]->codec; };

    // A click on a greyed row picks nothing; the menu stays open.
    drive = [&](QMenu& menu) {
        QAction* flac = actionOf(menu, QStringLiteral("FLAC"));
        // ASSERT leaves only this lambda, not the test, but it does so before the null action
        // would be used for the click.
        ASSERT_TRUE(flac);
        clickIn(&menu, menu.actionGeometry(flac).center());
        // Has to be checked in here, as the handler closes the menu right after drive returns.
        EXPECT_TRUE(menu.isVisible());
    };
    clickButton(rowOf(QStringLiteral("A0")), 100, 30);
    // The greyed rows keep their places between the enabled ones, each with its reason as tooltip.
    EXPECT_EQ(
        rows,
        QStringList({"PassThru", "ALAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE",
                     "PCM_S64LE | MOV does not carry PCM_S64LE", "FLAC | MOV does not carry FLAC", "MP3", "VORBIS"}));
    EXPECT_EQ(audioCodec(), QStringLiteral("ALAC"));
    // The same verdicts as the stream window's list, row by row.
    PopupMenuAdv& codecs = *WindowAudioSettings::instance().Convert_AudioCodec;
    // The sizes have to agree before the loop takes rows of both lists by the same index.
    ASSERT_EQ(rows.size(), codecs.rowCount());
    for (int r = 0; r < codecs.rowCount(); ++r)
        EXPECT_EQ(rows[r],
                  rowAvailable(codecs, r)
                      ? codecs.rowText(r)
                      : codecs.rowText(r) + QStringLiteral(" | ") + rowUnavailableReason(codecs, r));

    // The keys walk past the greyed rows, and Enter on one (where a style
    // lets the keys reach it) picks nothing.
    drive = [&](QMenu& menu) {
        // One press more than there are rows, so ten for these nine, of which seven are enabled:
        // the walk visits the enabled rows and goes on past the end.
        for (int press = 0; press <= int(menu.actions().size()); ++press) {
            keyIn(&menu, Qt::Key_Down);
            if (QAction* active = menu.activeAction()) {
                EXPECT_TRUE(active->isEnabled()) << active->text().toStdString();
            }
        }
        // The greyed row is made active directly, since the walk above is expected never to land
        // on one; Enter then has a row to act on and still triggers nothing.
        menu.setActiveAction(actionOf(menu, QStringLiteral("PCM_S64LE")));
        keyIn(&menu, Qt::Key_Return);
    };
    clickButton(rowOf(QStringLiteral("A0")), 100, 30);
    EXPECT_EQ(audioCodec(), QStringLiteral("ALAC"));

    // An enabled row is picked by a click.
    drive = [&](QMenu& menu) { clickIn(&menu, menu.actionGeometry(actionOf(menu, QStringLiteral("MP3"))).center()); };
    clickButton(rowOf(QStringLiteral("A0")), 100, 30);
    EXPECT_EQ(audioCodec(), QStringLiteral("MP3"));

    // Another item, in FLV: its menu greys what FLV does not carry.
    const BatchItemPtr flv = makeItem(QStringLiteral("clip.flv"));
    flv->EncodeContainer = QStringLiteral("FLV");
    flv->EncodeFileExtension = QStringLiteral(".flv");
    flv->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    selectWithRules(flv);
    // An empty drive leaves the menu without input: it opens, its rows are noted, it closes, and
    // null is returned, so the codec of the FLV item has to stay AAC.
    drive = nullptr;
    clickButton(rowOf(QStringLiteral("A0")), 100, 30);
    // The separator appears only in the text of greyed rows, so this filter keeps those and drops
    // the enabled ones.
    EXPECT_EQ(rows.filter(QStringLiteral(" | ")),
              QStringList({"AC3 | FLV does not carry AC3", "EAC3 | FLV does not carry EAC3",
                           "PCM_S24LE | FLV does not carry PCM_S24LE", "DTS | FLV does not carry DTS"}));
    EXPECT_EQ(flv->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AAC"));

    // A 6.1 sound in MPEG TS: the stream window offers Opus (its channel
    // list then greys "Original"), but a pick from the menu keeps the
    // source's channels, which Start refuses: the menu greys it with
    // Start's reason, and a click on it picks nothing.
    const BatchItemPtr ts = makeItem(QStringLiteral("clip.ts"));
    ts->EncodeContainer = QStringLiteral("MPEG TS");
    ts->EncodeFileExtension = QStringLiteral(".ts");
    // The channel setting Original passes the 6.1 of the source on to the encoder. That
    // combination is what makes Opus unusable here, although the container carries it.
    ts->AudioChannels = QStringLiteral("6.1");
    ts->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AC3");
    ts->EncodeAudioStreamsObjects[0]->channels = QStringLiteral("Original");
    selectWithRules(ts);
    // Makes sure that the list has the row, as the next line uses its index and -1 would be no
    // row.
    ASSERT_GE(codecs.indexOfRow(QStringLiteral("OPUS")), 0);
    EXPECT_TRUE(rowAvailable(codecs, codecs.indexOfRow(QStringLiteral("OPUS"))));
    drive = [&](QMenu& menu) {
        QAction* opus = actionOf(menu, QStringLiteral("OPUS"));
        ASSERT_TRUE(opus);
        clickIn(&menu, menu.actionGeometry(opus).center());
    };
    clickButton(rowOf(QStringLiteral("A0")), 100, 30);
    const QStringList opusRow = rows.filter(QRegularExpression(QStringLiteral("^OPUS")));
    // The anchored pattern takes rows that begin with OPUS. Exactly one has to remain before its
    // text is read below; if not, all rows are printed.
    ASSERT_EQ(opusRow.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(opusRow[0].startsWith(QStringLiteral("OPUS | ")) && opusRow[0].contains(QStringLiteral("6.1")))
        << opusRow[0].toStdString();
    EXPECT_EQ(ts->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AC3"));
    for (const QString& row : rows)
        if (!row.contains(QStringLiteral(" | "))) {
            // Every row the menu offers, set alone, Start takes.
            BatchItem trial = *ts;
            // Copying the item copies its shared pointers, not the streams behind them. Without a
            // stream of its own, the trial would write its codec into the item under test and
            // spoil the rounds that follow.
            trial.EncodeAudioStreamsObjects[0] = std::make_shared<AudioObject>(*ts->EncodeAudioStreamsObjects[0]);
            trial.EncodeAudioStreamsObjects[0]->codec = row;
            // A problem that comes with a mend is allowed; one without it counts as a refusal, and
            // would mean that the menu offers a row it should have greyed.
            for (const ChoiceProblem& p : encoderChoiceProblems(trial))
                EXPECT_TRUE(p.mend.has_value()) << row.toStdString() << ": " << p.message.toStdString();
        }
}

// Makes a clip with two chapters, opens its chapters row, and checks that the window comes up
// before the export has finished and fills when it has.
TEST_F(SettingsListTest, TheChaptersRowExportsTheSourcesChaptersOnce)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // A source with two chapters.
    const QString plain = folder.filePath(QStringLiteral("plain.mkv"));
    ASSERT_TRUE(makeTestClip(plain, 2.0, false));
    const QString marks = folder.filePath(QStringLiteral("marks.txt"));
    {
        // The block closes the file, which writes it out in full before ffmpeg reads it. With a
        // time base of 1/1000, the chapters run from 0 to 1 second and from 1 to 2 seconds, the
        // length of the clip.
        QFile text(marks);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Opening\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Closing\n");
    }
    const QString clip = folder.filePath(QStringLiteral("with chapters.mkv"));
    // Streams come from the first input and chapters from the second, the text file. The streams
    // are copied and not encoded again, which keeps this step quick.
    ASSERT_EQ(
        runTool(findTool(QStringLiteral("ffmpeg")),
                {"-v", "error", "-i", plain, "-i", marks, "-map", "0", "-map_chapters", "1", "-c", "copy", "-y", clip}),
        0);
    BatchItemPtr item = makeItem(QStringLiteral("with chapters.mkv"));
    item->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    select(item);
    const QString file = chapterMetadataFilePath(*item);
    // A file left from an earlier run would defeat both checks below: that it is missing right
    // after the click, and that the export brings it.
    QFile::remove(file);
    // The window opens at once; the chapters show when the export has ended.
    clickEdit(rowOf(QStringLiteral("C0")));
    WindowSettings& settings = WindowSettings::instance();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.size(), QSize(520, 455));
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("Chapters"));
    EXPECT_EQ(settings.PagePanelSettings->selectedPanelIndex(), 2);
    EXPECT_FALSE(QFileInfo::exists(file)) << "the click waited for the export";
    // The export runs on its own, so events are processed until both chapters are listed or the
    // time is up. Only then is the exported file looked at.
    ASSERT_TRUE(runEventsUntil([&] { return settings.Convert_ChapterListbox->rowCount() == 2; }, 30000));
    EXPECT_EQ(settings.Convert_ChapterListbox->cellText(1, 1), QStringLiteral("Closing"));
    ASSERT_TRUE(QFileInfo::exists(file));
    // Once the chapters are listed, no partial file may be left beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_TRUE(exported.readLine().startsWith(";FFMETADATA1"));

    // Without an executable nothing opens.
    settings.hide();
    ffmpegCapabilities().CurrentFFmpegExecutable.reset();
    // The hovered row has to be the clicked one, as a flag that belongs to another row opens
    // nothing anyway. The handler returns true here, unlike the false it gives while an item
    // converts, so the return value does not tell whether a window opened.
    window->hoveredSettingsRow = rowOf(QStringLiteral("C0"));
    window->mouseOverEditButton = true;
    EXPECT_TRUE(window->SettingsListbox_CellClick(rowOf(QStringLiteral("C0")), 0, 200, 20));
    EXPECT_FALSE(settings.isVisible());
}
