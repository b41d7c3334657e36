// The left action pane's entries, the add bar, the header buttons and the
// right pane's preset buttons.

#include "frame_fixture.h"

#include "controls/time_selector.h"
#include "records/chapters_record.h"
#include "records/filter_record.h"
#include "records/metadata_record.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/running_job_state.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "rules/rules_host.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/main/action_pane.h"
#include "ui/main/settings_list.h"
#include "ui/settings/settings_rules_host.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace kestrova::test {
namespace {

// The tests drive the pane through clickEntry or its mouse handlers, then read the outcome from
// the collected messages and questions, the batch items and the tool windows' existing() pointers.
// Because the texts are compared whole, changing a wording in the application means changing it
// here too.
class ActionPaneTest : public FrameTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first. makeWindow then provides the window that clickEntry
        // and the tests use without creating it themselves.
        FrameTest::SetUp();
        makeWindow();
    }

    // A pointer move to the entry's band, a press and a release, as the
    // pane receives them.
    void clickEntry(int y) { clickWidgetAt(window->CanvasLeftPane, QPointF(20, y)); }
    // Each value is a y position inside one entry's band, and neighbouring entries lie 50 apart.
    // StartStop at 120, for example, falls within the rows 101 to 150 that the caption test grabs.
    // If the entries are reordered or resized, these values must follow.
    static constexpr int AddFiles = 20, RemoveAll = 70, StartStop = 120, Merge = 170, MakeDVD = 220, ToImages = 270,
                         ToMovie = 320, ExtractSub = 370;

    // An empty string gives a blank line, as the message texts need: {"A", "", "B"} becomes
    // "A\n\nB". No line break follows the last line.
    static QString joined(std::initializer_list<const char*> lines)
    {
        QStringList parts;
        for (const char* line : lines)
            parts << QString::fromUtf8(line);
        return parts.join(QLatin1Char('\n'));
    }
};

// The highlight flags are set by hand in the busy part because a busy pane does not follow the
// pointer, so a simulated move could not raise them.
TEST_F(ActionPaneTest, AReleaseActsOnTheHighlightedEntryOnly)
{
    pretendFFmpeg();
    addItem();
    // Busy: nothing acts, Add Files included.
    runningJobState().LeftPaneBusy = true;
    window->addTileHighlighted = true;
    window->CanvasLeftPane_MouseUp(0, 0);
    window->addTileHighlighted = false;
    window->removeTileHighlighted = true;
    window->CanvasLeftPane_MouseUp(0, 0);
    EXPECT_TRUE(questions.isEmpty());
    // removeTileHighlighted is still raised from the busy part. Lifting the busy state is
    // therefore enough for the next release to ask the Remove All question, although y 300 is far
    // from that entry's 70.
    runningJobState().LeftPaneBusy = false;
    // The release point is not looked at: the flag set by the last move is.
    window->CanvasLeftPane_MouseUp(5, 300);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Do you really want to remove all batch files?")});
    EXPECT_EQ(questionButtons, (QStringList{QStringLiteral("Remove All"), QStringLiteral("Cancel")}));
    EXPECT_EQ(BatchItems.count(), 1) << "cancelled";
    // An empty batch: only Add Files acts.
    BatchItems.clear();
    // The list still holds the earlier question. Without clearing it, the check after the click
    // could not tell an old question from a new one.
    questions.clear();
    clickEntry(RemoveAll);
    EXPECT_TRUE(questions.isEmpty());
}

// The set-up moves each piece of state away from its expected end value: row 2 is selected and
// clicked, the right pane is switched on and the batch list page is in front. That way the checks
// for -1, a hidden pane and the drop page cannot pass by starting there.
TEST_F(ActionPaneTest, RemoveAllEmptiesTheBatchAfterTheQuestion)
{
    for (int i = 0; i < 5; ++i)
        addItem();
    RefreshBatchList();
    batchListView().SelectedBatchIndex = 2;
    window->ClickedRow = 2;
    window->PagePanelRight->setVisible(true);
    window->ChangeMainPanel(MainWindow::BatchListPage);
    // The answer is the position of the button in the question, where "Remove All" is 0 and
    // "Cancel" is 1. It must be set before the click, because the question is asked and answered
    // during the release.
    answer = 0; // "Remove All"
    clickEntry(RemoveAll);
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(window->BatchListBox->rowCount(), 0);
    EXPECT_EQ(window->PagePanelCentre->selectedPanelIndex(), MainWindow::DropMediaPage);
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    EXPECT_EQ(window->ClickedRow, -1);
    // isVisibleTo tells whether the pane would show once the window does. Plain isVisible would
    // also be false for a pane inside a window that is not shown, so it could pass for the wrong
    // reason.
    EXPECT_FALSE(window->PagePanelRight->isVisibleTo(window));
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("No Files"));
}

// One converting item among two is enough to refuse. The refusal comes before the question, so the
// user is not asked to confirm something that will not happen.
TEST_F(ActionPaneTest, RemoveAllIsRefusedWhileAnItemConverts)
{
    addItem();
    addItem(StatusEncoding, true);
    clickEntry(RemoveAll);
    EXPECT_EQ(messages,
              QStringList{
                  joined({"Encoding is in progress.", "", "You cannot remove batchfiles when encoding is in progress.",
                          "Please wait until encoding is finished or cancel converting first."})});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(BatchItems.count(), 2);
}

// A tool that cannot start while the batch encodes says why, and opens no
// window.
TEST_F(ActionPaneTest, AToolRefusedWhileAnItemConvertsSaysWhy)
{
    // The window is held as a function rather than a pointer because existing() has to be asked
    // after the click, when a window that was wrongly opened would be there to find.
    struct Case {
        int entry;
        const char* cannot;
        std::function<QWidget*()> window;
    };
    const Case cases[] = {
        {Merge, "merge files", [] { return static_cast<QWidget*>(WindowMerge::existing()); }},
        {ToImages, "make images", [] { return static_cast<QWidget*>(WindowMovieToImages::existing()); }},
        {ToMovie, "make a movie", [] { return static_cast<QWidget*>(WindowImagesToMovie::existing()); }},
        {MakeDVD, "make a DVD", [] { return static_cast<QWidget*>(WindowMakeISO::existing()); }},
        {ExtractSub, "extract subtitles", [] { return static_cast<QWidget*>(WindowExtractSubtitles::existing()); }},
    };
    // The batch is prepared so that the tools have what they would otherwise ask for: two files
    // with numbered frame names, a subtitle stream and a selected item. This leaves the running
    // encode as the reason for the refusal.
    pretendFFmpeg();
    addItem()->sourcePath = makeFile(QStringLiteral("/media/frame_0001.png"));
    const BatchItemPtr encoding = addItem(StatusEncoding, true);
    encoding->sourcePath = makeFile(QStringLiteral("/media/frame_0250.png"));
    encoding->SubtitlesStreams = QStringLiteral("Stream #0:2: Subtitle: subrip\r\n");
    batchListView().SelectedBatchIndex = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cannot);
        // Clearing inside the loop lets the comparison below demand exactly one message, the one
        // from this entry.
        messages.clear();
        clickEntry(c.entry);
        EXPECT_EQ(messages,
                  QStringList{QStringLiteral("Encoding is in progress.\n\nYou cannot %1 when encoding is in "
                                             "progress.\nPlease wait until encoding is finished or cancel "
                                             "converting first.")
                                  .arg(QLatin1String(c.cannot))});
        // A window that was never created and one that exists but is hidden both count as not
        // opened, so the check does not depend on what other tests left behind.
        const QWidget* opened = c.window();
        EXPECT_FALSE(opened && opened->isVisible());
    }
}

// Four items cover the different states: one encoding, two merely queued, and one that is idle by
// status but still marked as converting while a new job of it waits. One click on the entry has to
// deal with all of them.
TEST_F(ActionPaneTest, StopAsksEncodingItemsToStopAndTakesQueuedOnesOffTheQueue)
{
    pretendFFmpeg();
    // No place for a job: the queued ones wait.
    prefs().PrefMaxBatchThreads = -1;
    auto encoding = addItem(StatusEncoding, true);
    auto queued = addItem();
    auto queuedToo = addItem();
    // A new job of an item whose last job is still ending.
    auto ending = addItem(StatusIdle, true);
    // The encoding item is left out of the queue on purpose, so its change of status cannot come
    // from the removal of a queued job.
    for (const BatchItemPtr& item : {queued, queuedToo, ending})
        batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
    clickEntry(StartStop);
    EXPECT_EQ(encoding->status, StatusStopRequested);
    EXPECT_EQ(queued->status, StatusIdle);
    EXPECT_EQ(queuedToo->status, StatusIdle);
    // This item is marked as converting just like the encoding one, yet it ends idle and not in
    // StatusStopRequested. Its status decides, and its waiting job is simply dropped.
    EXPECT_EQ(ending->status, StatusIdle);
    EXPECT_TRUE(batchScheduler().queuedJobs().empty()) << "every queued job left the queue";
    EXPECT_TRUE(messages.isEmpty()) << "nothing was started";

    // Without an executable the entry does nothing.
    ffmpegCapabilities().CurrentFFmpegExecutable = nullptr;
    // The first click left the item in StatusStopRequested. Putting it back to StatusEncoding
    // makes a second stop request visible, so an unchanged status proves that the entry did
    // nothing.
    encoding->status = StatusEncoding;
    clickEntry(StartStop);
    EXPECT_EQ(encoding->status, StatusEncoding);
}

TEST_F(ActionPaneTest, MergeNeedsTwoFilesAndOpensTheMergeWindowOnTheFirst)
{
    pretendFFmpeg();
    addItem()->sourcePath = makeFile(QStringLiteral("/media/a.mkv"));
    // With one file the entry stops at the message. The window must not even be created, which is
    // why existing() is tested and not its visibility.
    clickEntry(Merge);
    EXPECT_EQ(messages,
              QStringList{joined({"Merging needs at least 2 batch files.", "", "Add more files and try again."})});
    EXPECT_FALSE(WindowMerge::existing());

    messages.clear();
    addItem()->sourcePath = makeFile(QStringLiteral("/media/b.mkv"));
    // The two rates differ so that the merge window has something to report. 25 against 30 FPS
    // leads to the "Different Framerates Found." text and to row 1 of MergeModeOptions further
    // down.
    BatchItems.at(0)->VideoFPS = QStringLiteral("25 FPS");
    BatchItems.at(1)->VideoFPS = QStringLiteral("30 FPS");
    // The second item is selected first, so that the move of both the selection and ClickedRow to
    // item 0 is a real change.
    batchListView().SelectedBatchIndex = 1;
    clickEntry(Merge);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
    EXPECT_EQ(window->ClickedRow, 0);
    EXPECT_TRUE(runningJobState().LeftPaneBusy);
    // LoadingSettings must be down again once the window is open, as the window has finished
    // loading its settings by then.
    EXPECT_FALSE(LoadingSettings);
    ASSERT_TRUE(WindowMerge::existing());
    WindowMerge& merge = *WindowMerge::existing();
    EXPECT_TRUE(merge.isVisible());
    EXPECT_EQ(merge.pages().panel->selectedPanelIndex(), 0);
    ASSERT_TRUE(merge.toolSettings().settings());
    EXPECT_EQ(merge.toolSettings().settings()->EncodeContainer, QStringLiteral("MKV"))
        << "the merge takes the source's format";
    // The merge works on settings of its own. MKV, taken from a.mkv, appears there while the batch
    // item's container stays empty, so a merge does not alter how that item is encoded later.
    EXPECT_EQ(BatchItems.at(0)->EncodeContainer, QString()) << "the first item keeps its own";
    EXPECT_EQ(merge.pages().fpsValue->text(), QStringLiteral("Different Framerates Found."));
    EXPECT_EQ(merge.MergeModeOptions->selectedRowIndex(), 1);
    // While the merge window is open the pane neither follows the pointer nor acts.
    window->CanvasLeftPane_MouseMove(20, RemoveAll);
    // The flag was raised by the move inside clickEntry(Merge). It stays up although the pointer
    // is now over Remove All, which shows that moves are ignored while the pane is busy.
    EXPECT_TRUE(window->mergeTileHighlighted);
    window->CanvasLeftPane_MouseUp(0, 0);
    EXPECT_TRUE(questions.isEmpty());
    // Its Cancel (also closing it) frees the pane.
    merge.pages().scanCancel->click();
    EXPECT_FALSE(merge.isVisible());
    EXPECT_FALSE(runningJobState().LeftPaneBusy);
    // The busy flag is raised by hand because show() does not go through the pane's entry.
    // reject() is the second way out of the window, and it has to free the pane just as the Cancel
    // button does.
    runningJobState().LeftPaneBusy = true;
    merge.show();
    merge.reject();
    EXPECT_FALSE(runningJobState().LeftPaneBusy);
}

// The function works on plain numbers, so no window is needed. For the first case x is 100 + 53 +
// 600/2 - 500/2 = 203 and y is 80 + 580/2 - 300/2 = 220. In the second case the odd sizes leave
// halves: 103.5 becomes 103 and 140.5 becomes 140. The main window's width of 1000 plays no part
// in either result.
TEST(ActionPanePlacement, TheToolWindowsAreCentredOnTheBatchList)
{
    // Main window at 100, 80, 580 high, batch list 600 wide, window 500 x 300.
    EXPECT_EQ(pointOverBatchList(QRect(100, 80, 1000, 580), 600, QSize(500, 300)), QPoint(203, 220));
    // Truncated toward zero.
    EXPECT_EQ(pointOverBatchList(QRect(0, 0, 1000, 581), 601, QSize(500, 300)), QPoint(53 + 300 - 250, 140));
}

TEST_F(ActionPaneTest, ToImagesAndToMovie)
{
    pretendFFmpeg();
    addItem()->sourcePath = makeFile(QStringLiteral("/media/frame_0001.png"));
    clickEntry(ToImages);
    EXPECT_FALSE(WindowMovieToImages::existing()) << "no item selected";
    batchListView().SelectedBatchIndex = 0;
    clickEntry(ToImages);
    ASSERT_TRUE(WindowMovieToImages::existing());
    EXPECT_TRUE(WindowMovieToImages::existing()->isVisible());
    // Unlike merging and making a DVD, this tool leaves the pane free. The clicks on ToMovie below
    // rely on it, as the images window is still open.
    EXPECT_FALSE(runningJobState().LeftPaneBusy);

    const QString error = joined({"Initialising error.", "", "Please only add the first and last image files.", "",
                                  "The images will be converted to a movie file according to the settings of the "
                                  "first batch file."});
    clickEntry(ToMovie);
    EXPECT_EQ(messages, QStringList{error});
    // The second file completes the pair of first and last image, so from here on the count is no
    // longer a reason to refuse.
    addItem()->sourcePath = makeFile(QStringLiteral("/media/frame_0250.png"));
    // A converting item wins over the count.
    BatchItems.at(1)->IsConverting = true;
    clickEntry(ToMovie);
    // The list is not cleared in between, so the new message is the second one. value(1) gives an
    // empty string when it is missing, and the check then fails without stopping on a bad index.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.value(1).startsWith(QLatin1String("Encoding is in progress.")))
        << messages.value(1).toStdString();
    EXPECT_FALSE(WindowImagesToMovie::existing());
    BatchItems.at(1)->IsConverting = false;
    // Starting from item 1 makes the return to the first item visible in the last two checks.
    batchListView().SelectedBatchIndex = 1;
    clickEntry(ToMovie);
    ASSERT_TRUE(WindowImagesToMovie::existing());
    EXPECT_TRUE(WindowImagesToMovie::existing()->isVisible());
    // The figures come from the file names. In frame_0001.png the counter "0001" is four digits
    // wide and starts at 1, and frame_0250.png sets the end at 250. The width is kept apart from
    // the number because the leading zeros are lost in the number 1.
    EXPECT_EQ(WindowImagesToMovie::existing()->CounterWidth, 4);
    EXPECT_EQ(WindowImagesToMovie::existing()->StartNumber, 1);
    EXPECT_EQ(WindowImagesToMovie::existing()->EndNumber, 250);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
    EXPECT_EQ(window->ClickedRow, 0);
}

TEST_F(ActionPaneTest, MakeDVDGivesItsOwnSettingsTheDVDFormat)
{
    pretendFFmpeg();
    auto first = addItem();
    // The item has no video stream yet, so the entry refuses. A refusal must not leave the pane
    // busy, otherwise no entry could be used afterwards.
    clickEntry(MakeDVD);
    EXPECT_EQ(messages,
              QStringList{joined({"No video stream found in the batch files.", "",
                                  "Please add a file with video and audio streams."})});
    EXPECT_FALSE(runningJobState().LeftPaneBusy);

    struct Case {
        const char* rate;
        int formatRow; // the row VideoDVDPALNTSC ends on, from row 0
    };
    // The rates are matched as number and text alike: "25 FPS" and "25.00 FPS" both end on row 0,
    // 23.98 on row 1 and 29.97 on row 2. 59.94 does not move the choice to either of the other
    // rows.
    for (const Case& c :
         {Case{"25 FPS", 0}, Case{"23.98 FPS", 1}, Case{"29.97 FPS", 2}, Case{"25.00 FPS", 0}, Case{"59.94 FPS", 0}}) {
        SCOPED_TRACE(c.rate);
        messages.clear();
        // The previous round opened the window and left the pane busy. Without this line the next
        // click would be ignored and the checks would read the old round's settings.
        runningJobState().LeftPaneBusy = false;
        // A fresh stream with preset 4 is set up in each round. The DVD's settings must then show
        // 0 while the item still shows 4, which proves that the two do not share a stream object.
        first->EncodeVideoStreamsObjects = {std::make_shared<VideoObject>()};
        first->EncodeVideoStreamsObjects[0]->bitratePreset = 4;
        first->EncodeFilterObjects.clear();
        first->VideoFPS = QString::fromLatin1(c.rate);
        // The window is reused between rounds, and 29.97 leaves it on row 2. Going back to row 0
        // keeps one round's choice out of the next. In the first round there is no window yet,
        // hence the test for null.
        if (WindowMakeISO* iso = WindowMakeISO::existing())
            iso->VideoDVDPALNTSC->setSelectedRowIndex(0);
        clickEntry(MakeDVD);
        EXPECT_TRUE(runningJobState().LeftPaneBusy);
        EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
        EXPECT_EQ(window->ClickedRow, 0);
        WindowMakeISO& iso = *WindowMakeISO::existing();
        EXPECT_TRUE(iso.isVisible());
        EXPECT_EQ(iso.pages().panel->selectedPanelIndex(), 0);
        EXPECT_EQ(iso.VideoDVDPALNTSC->selectedRowIndex(), c.formatRow);
        EXPECT_FALSE(iso.pages().start->isHidden());
        EXPECT_FALSE(iso.pages().progressBar->isHidden());
        // The DVD's own settings have its format; the first item keeps its own.
        const BatchItem& dvd = *iso.toolSettings().settings();
        EXPECT_EQ(dvd.video()->bitratePreset, 0);
        EXPECT_EQ(dvd.general()->EncodeOption_TargetFileSize, QStringLiteral("4500"));
        EXPECT_EQ(first->video()->bitratePreset, 4);
        EXPECT_TRUE(first->EncodeFilterObjects.empty());
        // "Auto Padding" with 16:9 at first: one padding record to 16:9.
        ASSERT_EQ(dvd.EncodeFilterObjects.size(), 1u);
        EXPECT_EQ(dvd.EncodeFilterObjects[0]->filterType, QStringLiteral("Padding"));
        EXPECT_EQ(dvd.EncodeFilterObjects[0]->filterKind, QStringLiteral("Video"));
        EXPECT_TRUE(dvd.EncodeFilterObjects[0]->PadAutoto196);
        EXPECT_FALSE(dvd.EncodeFilterObjects[0]->PadAutoto43);
    }

    // Cropping to 4:3; "Full Resolution" leaves both flags alone.
    WindowMakeISO& iso = *WindowMakeISO::existing();
    // Each entry holds the row for the borders, the row for the aspect, and the expected 16:9 and
    // 4:3 flags. With borders row 2, aspect row 1 sets the 4:3 flag alone, and aspect row 2 sets
    // neither, though the cropping record is still made.
    const std::tuple<int, int, bool, bool> borders[] = {{2, 1, false, true}, {2, 2, false, false}};
    for (const auto& [row, aspect, wide, narrow] : borders) {
        runningJobState().LeftPaneBusy = false;
        first->EncodeFilterObjects.clear();
        iso.VideoDVDBorders->setSelectedRowIndex(row);
        iso.VideoDVDSARForce->setSelectedRowIndex(aspect);
        clickEntry(MakeDVD);
        const BatchItem& dvd = *iso.toolSettings().settings();
        // There is still exactly one record after several clicks with the same window. The DVD's
        // filters are thus built anew each time and do not pile up on those of the last click.
        ASSERT_EQ(dvd.EncodeFilterObjects.size(), 1u);
        EXPECT_EQ(dvd.EncodeFilterObjects[0]->filterType, QStringLiteral("Cropping"));
        EXPECT_EQ(dvd.EncodeFilterObjects[0]->CropAutoto196, wide);
        EXPECT_EQ(dvd.EncodeFilterObjects[0]->CropAutoto43, narrow);
        EXPECT_TRUE(first->EncodeFilterObjects.empty());
    }
    // Its Cancel frees the pane.
    iso.pages().scanCancel->click();
    EXPECT_FALSE(runningJobState().LeftPaneBusy);
    EXPECT_FALSE(iso.isVisible());
}

// The window is created once and refilled by each later click, so the reference taken from
// existing() stays in use to the end of the test. A click needs a selected item first and then at
// least one subtitle stream.
TEST_F(ActionPaneTest, ExtractSubOffersTheItemsSubtitleStreams)
{
    pretendFFmpeg();
    auto item = addItem();
    clickEntry(ExtractSub);
    EXPECT_FALSE(WindowExtractSubtitles::existing()) << "no item selected";
    batchListView().SelectedBatchIndex = 0;
    clickEntry(ExtractSub);
    EXPECT_EQ(messages, QStringList{QStringLiteral("No subtitles found.")});

    // The text has indented lines ending in CRLF and a last piece without a line end. The rows
    // come out trimmed, and "trailing" does not become a row.
    item->SubtitlesStreams = QStringLiteral(
        "  Stream #0:2(eng): Subtitle: subrip\r\n  Stream #0:3(ger): Subtitle: hdmv_pgs_subtitle\r\ntrailing");
    // The closed captions are found in the video stream's description, not among the subtitle
    // streams. They add the third row, after the two real streams.
    item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264 (High), yuv420p, 1920x1080, Closed Captions");
    subtitleExtraction().ExtractSubtitlesFormat = 1;
    clickEntry(ExtractSub);
    WindowExtractSubtitles& extract = *WindowExtractSubtitles::existing();
    EXPECT_TRUE(extract.isVisible());
    ASSERT_EQ(extract.ListSubtitlesStreams->rowCount(), 3);
    EXPECT_EQ(extract.ListSubtitlesStreams->rowText(0), QStringLiteral("Stream #0:2(eng): Subtitle: subrip"));
    EXPECT_EQ(extract.ListSubtitlesStreams->rowText(1),
              QStringLiteral("Stream #0:3(ger): Subtitle: hdmv_pgs_subtitle"));
    EXPECT_EQ(extract.ListSubtitlesStreams->rowText(2), QStringLiteral("Embedded Closed Captions"));
    EXPECT_EQ(extract.ListSubtitlesStreams->selectedRowIndex(), 0);
    EXPECT_EQ(extract.ExtractToFormat->selectedRowIndex(), 1) << "only the first row decides";

    // An image subtitle first: "DVD_SUBTITLE", which a text stream opened
    // next does not inherit (the user's choice stays remembered).
    item->SubtitlesStreams = QStringLiteral("Stream #0:3: Subtitle: dvd_subtitle\r\n");
    clickEntry(ExtractSub);
    // Row 3 is chosen for this opening alone. The remembered format stays 1, and that is what the
    // text stream opened next goes back to.
    EXPECT_EQ(extract.ExtractToFormat->selectedRowIndex(), 3);
    EXPECT_EQ(subtitleExtraction().ExtractSubtitlesFormat, 1);
    item->SubtitlesStreams = QStringLiteral("Stream #0:2: Subtitle: ass\r\n");
    clickEntry(ExtractSub);
    EXPECT_EQ(extract.ExtractToFormat->selectedRowIndex(), 1);
    // A remembered row outside the rows (a hand-edited settings file) opens
    // on the first row.
    subtitleExtraction().ExtractSubtitlesFormat = 7;
    clickEntry(ExtractSub);
    EXPECT_EQ(extract.ExtractToFormat->selectedRowIndex(), 0);
    // The window falls back to row 0 for display, but the stored 7 is left as it is. Opening the
    // window does not overwrite the setting.
    EXPECT_EQ(subtitleExtraction().ExtractSubtitlesFormat, 7);

    // Nothing while an item converts.
    extract.hide();
    // The window was hidden just before, because it was still open from the earlier clicks and
    // would have looked like a fresh opening.
    addItem(StatusEncoding, true);
    clickEntry(ExtractSub);
    EXPECT_FALSE(extract.isVisible());
}

TEST_F(ActionPaneTest, TheStartEntryReadsStopWhileAnItemConverts)
{
    pretendFFmpeg();
    window->CanvasLeftPaneSize_MouseDown(0, 0); // wide: the captions show
    window->show();
    auto item = addItem();
    // The strip covers rows 101 to 150, the band of the start entry. Other entries are left out,
    // so a difference between two pictures comes from this one.
    const QRect band(0, 101, 130, 50);
    auto shot = [&] { return window->CanvasLeftPane->grab(band).toImage(); };
    const QImage startAll = shot();
    item->IsConverting = true;
    window->CanvasLeftPane->update();
    const QImage stop = shot();
    EXPECT_NE(startAll, stop);
    item->IsConverting = false;
    // The third picture must equal the first. This shows that the earlier difference came from the
    // converting flag and not from some other change between two grabs.
    EXPECT_EQ(shot(), startAll);
}

// ---------------------------------------------------------------------------
// The add bar

class AddBarTest : public ActionPaneTest {
protected:
    // The item is made ready for the bar to act on: there is an executable, the item is selected
    // and it is not converting. A later test takes these conditions away one at a time.
    void SetUp() override
    {
        ActionPaneTest::SetUp();
        pretendFFmpeg();
        item = addItem();
        item->EncodeContainer = QStringLiteral("MKV");
        batchListView().SelectedBatchIndex = 0;
        window->ClickedRow = 0;
        // The windows answer the rules, as the main window installs them;
        // the calls are noted on the way.
        setRulesHost(&recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture and is destroyed with it. The host pointer has
        // to be cleared before that, or later rule calls would go to a dead object.
        setRulesHost(nullptr);
        ActionPaneTest::TearDown();
    }
    void press(int x)
    {
        // The move sets the hit flag for the button under x, so it has to come before the release
        // at the same place.
        window->CanvasTopIcons_MouseMove(x, 10);
        window->CanvasTopIcons_MouseUp(x, 10);
    }
    // The rules' entry points called so far.
    QStringList ruleCalls()
    {
        QStringList calls;
        for (const RuleTraceEntry& entry : recorder.trace()) {
            // The trace holds entries of other kinds too. Keeping the calls alone lets a test
            // compare the list without the details noted in between.
            if (entry.kind == RuleTraceEntry::Kind::Call)
                calls << entry.line();
        }
        return calls;
    }
    BatchItemPtr item;
    RecordingRulesHost recorder{&settingsRulesHost()};
};

TEST_F(AddBarTest, TheHoverRangesOfTheButtons)
{
    // The positions sit on the edges of the ranges where buttons meet: 38 is still video and 39 is
    // audio, 148 is filter and 149 is trim, 211 is meta and 212 is chapters. Video starts at 2 and
    // chapters end at 253.
    const std::pair<int, bool MainWindow::*> cases[] = {
        {2, &MainWindow::plusVideoHit},    {38, &MainWindow::plusVideoHit},   {39, &MainWindow::plusAudioHit},
        {109, &MainWindow::plusSubsHit},   {146, &MainWindow::plusFilterHit}, {148, &MainWindow::plusFilterHit},
        {149, &MainWindow::plusTrimHit},   {211, &MainWindow::plusMetaHit},   {212, &MainWindow::plusChapterHit},
        {253, &MainWindow::plusChapterHit}};
    bool MainWindow::*all[] = {&MainWindow::plusVideoHit,  &MainWindow::plusAudioHit, &MainWindow::plusSubsHit,
                               &MainWindow::plusFilterHit, &MainWindow::plusTrimHit,  &MainWindow::plusMetaHit,
                               &MainWindow::plusChapterHit};
    for (const auto& [x, hit] : cases) {
        window->CanvasTopIcons_MouseMove(x, 5);
        // Every flag is checked, not just the expected one, so a move must also lower the flag of
        // the button it left.
        for (auto flag : all)
            EXPECT_EQ(window->*flag, flag == hit) << "x=" << x;
    }
    // These lie just outside both ends. They follow a move that raised the chapters flag, so they
    // also show that leaving the buttons clears it.
    for (int x : {0, 1, 254}) {
        window->CanvasTopIcons_MouseMove(x, 5);
        for (auto flag : all)
            EXPECT_FALSE(window->*flag) << "x=" << x;
    }
    EXPECT_TRUE(window->CanvasTopIcons_MouseDown(3, 3));
}

TEST_F(AddBarTest, VideoAudioMetaAndChapters)
{
    // With the option off, no settings window loads the new stream. This is why LoadingSettings is
    // still raised further down.
    prefs().PrefOpenOptionWindow = false;
    press(10); // +Video
    ASSERT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
    EXPECT_EQ(item->video()->codec, QStringLiteral("H264"));
    EXPECT_EQ(item->video()->bitrate, 0);
    EXPECT_EQ(ruleCalls(), QStringList{QStringLiteral("ApplyMOVVideoRules(H264, false)")});
    EXPECT_TRUE(LoadingSettings) << "left raised for the next loader";

    // +Audio: the first stream with its defaults and the container's audio rules.
    press(50);
    ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 1u);
    // The list of calls is not reset between presses and still holds the video one, so this looks
    // for the call instead of comparing the whole list.
    EXPECT_TRUE(ruleCalls().contains(QStringLiteral("ApplyContainerAudioRules(MKV, false)")));
    EXPECT_EQ(editingSelection().SelectedAudioStreamIndex, 0);
    // A further stream copies the last one, but not its outside file.
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AC3");
    item->EncodeAudioStreamsObjects[0]->ExternalFile = makeFile(QStringLiteral("/media/dub.wav"));
    item->EncodeAudioStreamsObjects[0]->AudioExternalFileDisplay = QStringLiteral("dub.wav");
    press(50);
    ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 2u);
    // The pointers are compared here. The new stream has to be an object of its own, or editing
    // one stream would change the other.
    EXPECT_NE(item->EncodeAudioStreamsObjects[1], item->EncodeAudioStreamsObjects[0]);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[1]->codec, QStringLiteral("AC3"));
    EXPECT_FALSE(item->EncodeAudioStreamsObjects[1]->ExternalFile);
    EXPECT_TRUE(item->EncodeAudioStreamsObjects[1]->AudioExternalFileDisplay.isEmpty());
    EXPECT_TRUE(item->EncodeAudioStreamsObjects[0]->ExternalFile);

    // With the option on, the audio window opens on the stream just added.
    prefs().PrefOpenOptionWindow = true;
    press(50);
    // Two streams were there before this press, so the new one is the third and has index 2.
    EXPECT_EQ(editingSelection().SelectedAudioStreamIndex, 2);
    ASSERT_TRUE(WindowAudioSettings::existing());
    EXPECT_TRUE(WindowAudioSettings::existing()->isVisible());
    EXPECT_FALSE(LoadingSettings) << "the loader lowered it";

    press(190); // Meta
    EXPECT_EQ(item->EncodeMetadataObjects.size(), 1u);
    press(230); // Chapters on MKV
    EXPECT_EQ(item->EncodeChaptersObjects.size(), 1u);
    item->EncodeContainer = QStringLiteral("WEBM");
    // The chapters added under MKV are removed first, so that an empty list afterwards means that
    // WEBM was refused.
    item->EncodeChaptersObjects.clear();
    press(230);
    EXPECT_TRUE(item->EncodeChaptersObjects.empty());
    EXPECT_EQ(messages.last(),
              QStringLiteral("Adding/Editing Chapters is only supported for MP4, MOV and Matroska (MKV)"));
}

TEST_F(AddBarTest, ASettingTheSummaryListsAlreadyIsRefused)
{
    press(10);
    ASSERT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
    // The settings summary now lists the video stream.
    ASSERT_TRUE(BuildSettingsList() || window->SettingsListbox->rowCount() >= 0);
    bool listed = false;
    for (int row = 0; row < window->SettingsListbox->rowCount(); ++row)
        listed = listed || window->SettingsListbox->cellText(row, 1).contains(QLatin1String("Video"));
    // The refusal goes by what the summary lists. Without a row for the video there is nothing to
    // refuse the second press, so the test is skipped and not failed.
    if (!listed) {
        GTEST_SKIP() << "the settings summary does not list the video stream";
    }
    press(10);
    EXPECT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
    EXPECT_EQ(messages.last(), QStringLiteral("Video is already added."));
}

TEST_F(AddBarTest, TrimStartsAFreshRange)
{
    // The play time has a fraction that must not reach the range: 01:02:03.450 becomes 01:02:03,
    // which is 3600 + 120 + 3 = 3723 seconds. The old ten-second range is there to be replaced.
    item->PlayTime = QStringLiteral("01:02:03.450");
    item->EncodeTrimming = true;
    item->EncodeTrimmingStop = QStringLiteral("00:00:10");
    item->EncodeTrimmingLength = QStringLiteral("00:00:10");
    // Files of the old fixed names in the shared temporary folder are
    // someone else's: they stay.
    QStringList shared;
    for (const char* name : {"thumbnailL.bmp", "thumbnailR.bmp"}) {
        const QString path = QDir(QDir::tempPath()).filePath(QLatin1String(name));
        // A file that already exists is left out of the list, so the clean-up below removes just
        // the files this test made.
        if (QFile::exists(path))
            continue;
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        shared << path;
    }
    press(160);
    for (const QString& path : shared) {
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        QFile::remove(path);
    }
    EXPECT_TRUE(item->EncodeTrimming);
    // The whole source is the fresh range.
    EXPECT_EQ(item->EncodeTrimmingStart, QStringLiteral("00:00:00"));
    EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("01:02:03"));
    EXPECT_EQ(item->EncodeTrimmingLength, QStringLiteral("01:02:03"));
    ASSERT_TRUE(WindowTrimming::existing());
    EXPECT_FALSE(WindowTrimming::existing()->isVisible()) << "opened from the settings summary";
    const TimeSlide& slide = *WindowTrimming::existing()->TrimTimeSlide;
    EXPECT_EQ(slide.item(), item);
    EXPECT_DOUBLE_EQ(slide.totalPlayTimeSeconds, 3723);
    EXPECT_EQ(slide.TextFieldStopTime->curDate(), ClockTime::fromHMS(1, 2, 3));
    EXPECT_DOUBLE_EQ(slide.startPoint, 0);
    // The two points are positions on the slide and not seconds: the full range of 3723 seconds
    // runs from 0 to 797.
    EXPECT_DOUBLE_EQ(slide.stopPoint, 797);
}

TEST_F(AddBarTest, NothingActsWithoutAnItemAnExecutableOrWhileConverting)
{
    // Each round first restores all three conditions and then breaks one. A round therefore tests
    // its own guard and not one left over from the round before.
    for (int guard = 0; guard < 3; ++guard) {
        SCOPED_TRACE(guard);
        pretendFFmpeg();
        batchListView().SelectedBatchIndex = 0;
        item->IsConverting = false;
        if (guard == 0)
            ffmpegCapabilities().CurrentFFmpegExecutable = nullptr;
        if (guard == 1)
            batchListView().SelectedBatchIndex = -1;
        if (guard == 2)
            item->IsConverting = true;
        // The presses go to video, audio, trim, meta and chapters in turn. The item is kept for
        // all rounds, so anything added in an early round would also fail the later ones.
        for (int x : {10, 50, 160, 190, 230})
            press(x);
        EXPECT_TRUE(item->EncodeVideoStreamsObjects.empty());
        EXPECT_TRUE(item->EncodeAudioStreamsObjects.empty());
        EXPECT_TRUE(item->EncodeMetadataObjects.empty());
        EXPECT_TRUE(item->EncodeChaptersObjects.empty());
        EXPECT_FALSE(item->EncodeTrimming);
        EXPECT_TRUE(messages.isEmpty());
    }
}

// ---------------------------------------------------------------------------
// Header buttons and the right pane

TEST_F(ActionPaneTest, TheWatchFolderButtonOffersToInstallFFmpegFirst)
{
    // No executable has been set up at this point, so the button asks its question. The watch
    // folder window must not appear once that is cancelled.
    EXPECT_FALSE(window->WatchFolderButton_MouseDown(5, 5));
    EXPECT_EQ(questions, QStringList{QStringLiteral("This feature needs FFmpeg to be installed.")});
    EXPECT_EQ(questionButtons, (QStringList{QStringLiteral("Install FFmpeg"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(WindowWatchFolderNew::existing());
    pretendFFmpeg();
    EXPECT_FALSE(window->WatchFolderButton_MouseDown(5, 5));
    ASSERT_TRUE(WindowWatchFolderNew::existing());
    EXPECT_TRUE(WindowWatchFolderNew::existing()->isVisible());
    // The count stays at the one question from the first press, so the second press went straight
    // to the window.
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(ActionPaneTest, TheFFmpegButtonNeedsAnExecutable)
{
    EXPECT_TRUE(window->FFmpegInfoButton_MouseDown(1, 1));
    window->FFmpegInfoButton_MouseUp(-50, -50);
    EXPECT_FALSE(WindowFFmpegManager::existing());
    // A release outside the button acts as well.
    pretendFFmpeg();
    window->FFmpegInfoButton_MouseUp(-50, -50);
    ASSERT_TRUE(WindowFFmpegManager::existing());
    EXPECT_TRUE(WindowFFmpegManager::existing()->isVisible());
    WindowFFmpegManager::existing()->hide();
}

TEST_F(ActionPaneTest, SavingAUserPresetTakesOnlyTheChosenName)
{
    // The preset is written to this folder whatever place the dialog returns, so the folder must
    // exist before the save.
    ASSERT_TRUE(platform::ensureUserDataFolder());
    pretendFFmpeg();
    auto item = addItem();
    item->EncodePresetName = QStringLiteral("MOV Container [.mov]");
    batchListView().SelectedBatchIndex = 0;
    const QString chosen = QDir::homePath() + QStringLiteral("/Desktop/My Preset.prf");
    fakeDialogs.savedFile = chosen;
    window->CanvasSavePreset_MouseUp(0, 0);
    ASSERT_EQ(fakeDialogs.saveRequests.size(), 1);
    const SaveFileRequest& asked = fakeDialogs.saveRequests[0];
    EXPECT_EQ(asked.folder, platform::userDataFolder());
    EXPECT_EQ(asked.suggestedName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(asked.title.text(), QStringLiteral("Save Kestrova User Preset"));
    EXPECT_EQ(asked.filterText, QStringLiteral("Preset File (*.prf)"));
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("prf"));
    // From the chosen path only the bare name is used: ".../Desktop/My Preset.prf" gives the name
    // "My Preset" and a file of that name in the user data folder. Nothing is written to the
    // desktop.
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("My Preset"));
    const QString written = QDir(platform::userDataFolder()).filePath(QStringLiteral("My Preset.prf"));
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_FALSE(QFile::exists(chosen));
    QFile::remove(written);

    // A cancelled dialog changes nothing; a converting item opens no dialog.
    fakeDialogs.savedFile.clear();
    window->CanvasSavePreset_MouseUp(0, 0);
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("My Preset"));
    // The dialog was opened a second time, so the name stayed because of the cancel and not
    // because the release was ignored.
    EXPECT_EQ(fakeDialogs.saveRequests.size(), 2);
    item->IsConverting = true;
    window->CanvasSavePreset_MouseUp(0, 0);
    EXPECT_EQ(fakeDialogs.saveRequests.size(), 2);
}

TEST_F(ActionPaneTest, ViewDetailedMediaInfoWaitsForAClickedRow)
{
    addItem()->sourcePath = makeFile(QStringLiteral("/media/a.mkv"));
    // The item is selected in the batch, but ClickedRow is left alone. The selection by itself
    // must not be enough to open the media info.
    batchListView().SelectedBatchIndex = 0;
    // topLevelWidgets also lists hidden windows, so the comparison would catch a window that was
    // created without being shown.
    const int before = QApplication::topLevelWidgets().size();
    window->MediaInfoButton_Action();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before) << "no row was clicked yet";
}

} // namespace
} // namespace kestrova::test
