// Clicks on the batch list: the selection and the right pane's page, the
// status button (a real encode started from it), the remove mark, the
// output file dialog and a press below the rows.

#include "batch_list_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "media/import_driver.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/window_places.h"
#include "ui/filters/window_filters.h"
#include "ui/main/mode_timer.h"
#include "ui/settings/window_settings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Adds only a reading of the right pane's page number, so a test can compare it with the
// MainWindow page constants. The window, the list and the click helpers come from
// BatchListFixture.
class BatchListClickTest : public BatchListFixture {
protected:
    int rightPage() { return window->PagePanelRight->selectedPanelIndex(); }
};

} // namespace

// Follows one click through the whole chain: the start timer, the queue, the running ffmpeg
// process, the live figures and the finished file. Each stage is awaited before the next is
// checked, so the order of the blocks matters. The test is skipped where ffmpeg or ffprobe is
// absent.
TEST_F(BatchListClickTest, TheStatusButtonRunsARealEncodeIntoTheRow)
{
    const QString ffprobe = findTool(QStringLiteral("ffprobe"));
    if (findTool(QStringLiteral("ffmpeg")).isEmpty() || ffprobe.isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const QString clip = folder.filePath(QStringLiteral("run.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 3.0, true, {QStringLiteral("-vf"), QStringLiteral("scale=720:1280")}));
    ImportFilesToBatch({makeFile(clip)});
    // The import goes on after ImportFilesToBatch returns, so the item may be looked up only once
    // events have run to its end.
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    // The clip is read at its own pace, as the user's decode option asks:
    // the encode lasts its three seconds however fast the machine is, and
    // the job's beats show its figures meanwhile.
    item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re");
    showList();

    // The row becomes queued when the start timer fires, after the click.
    std::vector<TextRecorder::Text> queuedTexts;
    // -1 means that no repaint has been seen yet. The hook and the wait below both test for a
    // value of zero or more.
    qint64 statusWhenQueued = -1;
    FakeCmdlineHost watcher;
    // The host installed until now is kept as next, which also gives PutBack the host to restore.
    watcher.next = &cmdlineHost();
    // The row as the first repaint after the start paints it (no event run
    // in between: the scheduler's pass comes on a later turn).
    watcher.onRepaint = [&](const BatchItemPtr& row) {
        if (statusWhenQueued >= 0)
            return;
        // The status is stored before the row is painted, so a repaint reported from inside the
        // painting meets the guard above and returns.
        statusWhenQueued = row->status;
        queuedTexts = paintedRowTexts(0);
    };
    // A failed ASSERT leaves the test body early, so the host is put back by a destructor. It is
    // declared after watcher and thus destroyed first: the global host never points at a dead
    // watcher.
    const struct PutBack {
        CmdlineHost* host;
        ~PutBack() { setCmdlineHost(host); }
    } putBack{watcher.next};
    setCmdlineHost(&watcher);
    const int g = G();
    const int w = W();
    clickAt(list(), g - 50, 150);
    // The click itself only arms the one-shot timer. The item stays idle until that fires, and no
    // event may run between the click and these three checks.
    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_EQ(window->StartEncodingTimer->mode(), ModeTimer::ModeSingle);
    EXPECT_EQ(window->StartEncodingTimer->period(), 25);
    ASSERT_TRUE(runUntil([&] { return statusWhenQueued >= 0; }, 5000));
    EXPECT_EQ(statusWhenQueued, StatusQueued);
    ASSERT_TRUE(findText(queuedTexts, QStringLiteral("Queued")));
    EXPECT_EQ(findText(queuedTexts, QStringLiteral("Queued"))->at, QPointF(g - 70, 158));

    // The live figures of the running job, as painted at every change: a
    // figure not known yet (no byte written, no second of frames counted)
    // is a dash, never a zero.
    std::vector<TextRecorder::Text> live;
    QString liveSize;
    QString liveRate;
    QStringList seenSizes;
    QStringList seenRates;
    // The condition doubles as a sampler: on each pass it compares the two figures with the last
    // pair and repaints the row only when one has changed. liveSize, liveRate and live are set
    // together, so after the loop they describe the same moment, the last change seen while
    // converting.
    ASSERT_TRUE(runUntil([&] {
        if (item->IsConverting && !item->EncodedFileSize.isEmpty() && !item->Encoding_FPS.isEmpty()
            && (item->EncodedFileSize != liveSize || item->Encoding_FPS != liveRate)) {
            liveSize = item->EncodedFileSize;
            liveRate = item->Encoding_FPS;
            live = rowTexts(0);
            seenSizes << liveSize;
            seenRates << liveRate;
            EXPECT_TRUE(findText(live, liveSize)) << liveSize.toStdString();
        }
        return !item->IsConverting && item->IsConverted;
    }));
    ASSERT_FALSE(live.empty()) << "the job ended before its figures were seen";
    // Accepts a lone en dash, or a size followed by a second one in brackets, such as "512 KB
    // (1.25 MB)". The bracketed number cannot start with 0 but the first one can: "0 Bytes (2 MB)"
    // matches, which is why the loop refuses that beginning separately.
    const QRegularExpression sizeText(
        QStringLiteral("^(\\x{2013}|\\d+(\\.\\d\\d)? (Bytes|KB|MB) \\([1-9]\\d*(\\.\\d\\d)? (Bytes|KB|MB)\\))$"));
    for (const QString& seen : seenSizes) {
        EXPECT_TRUE(sizeText.match(seen).hasMatch()) << seen.toStdString();
        EXPECT_FALSE(seen.startsWith(QStringLiteral("0 Bytes"))) << seen.toStdString();
    }
    // Needs an en dash or at least one digit from 1 to 9: "(29.97 FPS)" and "(0.5 FPS)" match,
    // "(0.0 FPS)" does not.
    const QRegularExpression rateText(QStringLiteral("^\\((\\x{2013}|[ \\d.]*[1-9][ \\d.]*) FPS\\)$"));
    for (const QString& seen : seenRates)
        EXPECT_TRUE(rateText.match(seen).hasMatch()) << seen.toStdString();
    const auto* size = findText(live, liveSize);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->at, QPointF(w - 300, 96));
    const auto* times = findText(live, QStringLiteral(" FPS)"));
    ASSERT_TRUE(times);
    EXPECT_EQ(times->at, QPointF(w - 300, 120));
    ASSERT_TRUE(findText(live, QStringLiteral("%")));
    // Several texts are painted in the row, so the flag gathers whether any of them has both the
    // large size and the expected place.
    bool sized38 = false;
    for (const auto& t : live)
        sized38 = sized38 || (t.pixelSize == 38 && t.at == QPointF(w - 100, 116));
    EXPECT_TRUE(sized38);
    EXPECT_TRUE(findText(live, QStringLiteral("Stop")));

    // The end: idle, converted, a green "Restart".
    ASSERT_TRUE(runUntil([&] { return !item->IsConverting && item->status == StatusIdle && item->IsConverted; }));
    // The pointer leaves the button and the selection is dropped before painting, so the sampled
    // pixel shows the button's colour with neither in effect.
    moveTo(list(), 5, 10);
    list().clearSelection();
    const QImage image = paintRow(0);
    EXPECT_EQ(rgbAt(image, g - 20, 163), 0x66FF66u);
    const auto done = rowTexts(0);
    ASSERT_TRUE(findText(done, QStringLiteral("Restart")));
    EXPECT_EQ(findText(done, QStringLiteral("Restart"))->at, QPointF(g - 70, 158));

    ASSERT_TRUE(item->outputFile);
    QString output;
    ASSERT_EQ(runTool(ffprobe,
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                       QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                       item->outputFile->path()},
                      &output),
              0);
    EXPECT_NEAR(output.trimmed().toDouble(), 3.0, 0.2);
}

// The Start button holds its row's item from the click: a selection moved
// before the start timer fires (a key, an import that ends) starts nothing
// else.
TEST_F(BatchListClickTest, TheStartButtonStartsItsOwnItemWhereverTheSelectionMoves)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QStringList clips;
    for (const char* name : {"first.mp4", "second.mp4"}) {
        clips << folder.filePath(QLatin1String(name));
        ASSERT_TRUE(makeTestClip(clips.back()));
    }
    ImportFilesToBatch({makeFile(clips[0]), makeFile(clips[1])});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 2);
    const BatchItemPtr first = BatchItems.at(0);
    const BatchItemPtr second = BatchItems.at(1);
    showList();

    clickAt(list(), G() - 50, 180 + 150); // the second row's Start
    // The timer must still be pending here, or the key below would come too late to test anything.
    ASSERT_EQ(window->StartEncodingTimer->mode(), ModeTimer::ModeSingle);
    // The selection moves up before the timer fires.
    key(&list(), QEvent::KeyPress, Qt::Key_Up);
    key(&list(), QEvent::KeyRelease, Qt::Key_Up);
    ASSERT_EQ(batchListView().SelectedBatchIndex, 0);
    // Waiting for the second item's end gives the first one the time of a whole encode in which to
    // start wrongly. The checks after it show that it never did.
    ASSERT_TRUE(runUntil([&] { return second->IsConverted && !second->IsConverting; }));
    EXPECT_FALSE(first->IsConverted);
    EXPECT_EQ(first->status, StatusIdle);
    EXPECT_FALSE(first->Engine);
}

TEST_F(BatchListClickTest, AnImportPlacesTheHiddenFilterWindow)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const QString clip = folder.filePath(QStringLiteral("placed.mp4"));
    ASSERT_TRUE(makeTestClip(clip));
    windowPlaces().FiltersWindowTop = 123;
    windowPlaces().FiltersWindowLeft = 45;
    ImportFilesToBatch({makeFile(clip)});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    WindowFilters* filters = WindowFilters::existing();
    ASSERT_NE(filters, nullptr);
    EXPECT_FALSE(filters->isVisible());
    // QPoint takes x first, so the left value 45 comes before the top value 123.
    EXPECT_EQ(filters->pos(), QPoint(45, 123));
    // The import left this window behind, so it is deleted here and does not outlive the test.
    delete filters;
}

// The same click meets three states: a queued row goes back to idle, an encoding row gets a stop
// request, and a row already asked to stop keeps its state. None of them may arm the start timer.
TEST_F(BatchListClickTest, TheStatusButtonUnqueuesStopsAndNeverRequeuesARunningJob)
{
    addItems(3);
    showList();
    paintRow(0);
    // A queued job that waits for a place.
    prefs().PrefMaxBatchThreads = -1;
    batchScheduler().queue(Job{BatchItems.at(0), BatchItems.at(0)->plan, jobs::Encode{}});
    // These two states are set by hand with no process behind them, so nothing ends the jobs and
    // the stop requests stay visible.
    BatchItems.at(1)->status = StatusEncoding;
    BatchItems.at(1)->IsConverting = true;
    BatchItems.at(2)->status = StatusStopRequested;
    BatchItems.at(2)->IsConverting = true;
    const int g = G();
    const int rows[] = {0, 1, 2};
    // With rows 180 high the presses land at y 150, 330 and 510, the same spot in each row.
    for (int row : rows)
        clickAt(list(), g - 50, row * 180 + 150);
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
    EXPECT_FALSE(batchScheduler().isQueued(BatchItems.at(0)));
    EXPECT_EQ(BatchItems.at(1)->status, StatusStopRequested);
    EXPECT_EQ(BatchItems.at(2)->status, StatusStopRequested);
    EXPECT_EQ(window->StartEncodingTimer->mode(), ModeTimer::ModeOff);
    // A stop request does not end a job: rows 1 and 2 are still converting and count as encoding,
    // while row 0 has left the queue.
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("0 Queues 2 Encoding"));
}

TEST_F(BatchListClickTest, AClickSelectsTheItemAndTurnsTheRightPane)
{
    addItems(3);
    showList();
    BatchItems.at(1)->status = StatusQueued;
    clickAt(list(), 40, 60);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
    EXPECT_EQ(window->ClickedRow, 0);
    EXPECT_EQ(rightPage(), MainWindow::ItemEditorPage);
    EXPECT_TRUE(list().isSelected(0));
    EXPECT_EQ(summary().cellText(0, 1), QStringLiteral(" General Options"));
    clickAt(list(), 40, 180 + 60);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 1);
    EXPECT_EQ(rightPage(), MainWindow::BusyPage);
    // The stored position is measured from the top of the list, 240 here, not from the top of the
    // row, which would give 60.
    EXPECT_EQ(BatchMouseDownY, 180 + 60);

    // Without an executable: selected, the no-ffmpeg page, nothing else.
    ffmpegCapabilities().CurrentFFmpegExecutable.reset();
    paintRow(0);
    clickAt(list(), G() - 50, 150);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
    EXPECT_EQ(rightPage(), MainWindow::NoFFmpegPage);
    EXPECT_EQ(window->StartEncodingTimer->mode(), ModeTimer::ModeOff);
}

TEST_F(BatchListClickTest, ThePressBelowTheRowsEndsTheSelection)
{
    addItems(2);
    // The view and the list each hold a row height, so both are set. Two rows of 68 end at y 136,
    // and the later press at 3 * 68 + 10 = 214 falls below them.
    batchListView().BatchRowHeight = 68;
    list().setDefaultRowHeight(68);
    showList();
    clickAt(list(), 40, 20);
    ASSERT_EQ(batchListView().SelectedBatchIndex, 0);
    WindowSettings& settings = WindowSettings::instance();
    // Shown first so that the press has an open window to hide.
    settings.show();
    clickAt(list(), 40, 3 * 68 + 10);
    EXPECT_EQ(window->ClickedRow, -1);
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    EXPECT_EQ(rightPage(), MainWindow::NoSelectionPage);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(summary().rowCount(), 1);
    EXPECT_TRUE(summary().cellText(0, 1).isEmpty());
}

TEST_F(BatchListClickTest, TheRemoveMarkRemovesOnlyAnAlreadySelectedIdleRow)
{
    addItems(3);
    showList();
    const int w = W();
    clickAt(list(), w - 15, 8); // not selected yet: selects
    EXPECT_EQ(BatchItems.count(), 3);
    EXPECT_TRUE(list().isSelected(0));
    BatchItems.at(0)->status = StatusQueued;
    clickAt(list(), w - 15, 8); // queued: refused
    EXPECT_EQ(BatchItems.count(), 3);
    BatchItems.at(0)->status = StatusIdle;
    // Kept before the removal, to prove afterwards that the first item went and the second moved
    // up to index 0.
    const BatchItemPtr second = BatchItems.at(1);
    clickAt(list(), w - 15, 8);
    ASSERT_EQ(BatchItems.count(), 2);
    EXPECT_EQ(BatchItems.at(0), second);
    EXPECT_EQ(list().rowCount(), 2);
    // The selection ends on index 1, which now holds the former third item, and not on the row
    // that slid under the pointer.
    EXPECT_EQ(batchListView().SelectedBatchIndex, 1);
    EXPECT_TRUE(list().isSelected(1));
    EXPECT_FALSE(list().isSelected(0)); // the press went to no row after the rebuild
}

TEST_F(BatchListClickTest, TheEditIconChoosesTheOutputFile)
{
    addItems(1);
    showList();
    paintRow(0);
    clickAt(list(), G() - 305, 70);
    // The fake dialog records each request. No savedFile is set yet, so this first one counts as
    // cancelled and the item must stay without an output file.
    ASSERT_EQ(fakeDialogs.saveFolders.size(), 1);
    EXPECT_EQ(fakeDialogs.saveFolders.back(), folder.path());
    EXPECT_EQ(fakeDialogs.saveSuggestions.back(), QStringLiteral("item0"));
    EXPECT_FALSE(BatchItems.at(0)->outputFile); // cancelled
    fakeDialogs.savedFile = folder.filePath(QStringLiteral("other"));
    clickAt(list(), G() - 305, 70);
    ASSERT_TRUE(BatchItems.at(0)->outputFile);
    EXPECT_EQ(BatchItems.at(0)->outputFile->path(), folder.filePath(QStringLiteral("other")));
    // Converting: refused.
    BatchItems.at(0)->IsConverting = true;
    clickAt(list(), G() - 305, 70);
    // The count stays at the two dialogs opened by the earlier clicks.
    EXPECT_EQ(fakeDialogs.saveFolders.size(), 2) << "no dialog while it converts";
}
