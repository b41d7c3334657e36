// The window's side of the batch scheduler: the real scheduler with jobs on
// scripted processes, the repaint timers and the counts that follow its
// passes, and the one-shot start of a row.

#include "frame_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/common/cmdline_host.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "platform/fake_process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/main/mode_timer.h"
#include "ui/main/settings_list.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPaintEvent>

namespace kestrova::test {
namespace {

class SchedulerTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        makeWindow();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/opt/ffmpeg/ffmpeg"));
        platform::FakeScript held;
        held.playback = platform::FakeScript::Playback::Manual;
        held.finishOnQuit = true;
        factory = std::make_unique<platform::FakeRunnerFactory>(held);
    }
    void TearDown() override
    {
        stopEveryJob();
        runEventsUntil(
            [] {
                return std::none_of(BatchItems.begin(), BatchItems.end(),
                                    [](const BatchItemPtr& item) { return bool(item->Engine); });
            },
            10000);
        factory.reset();
        FrameTest::TearDown();
    }

    static BatchItemPtr encodeItem()
    {
        BatchItemPtr item = addItem();
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        item->plan.encodeLine = QStringLiteral("-i in.mp4 out%1.mp4").arg(BatchItems.count());
        item->PlayTime = QStringLiteral("00:00:01.00");
        return item;
    }
    static void queueJobOf(const BatchItemPtr& item)
    {
        // As a starter queues its job: the pass comes on the next turn.
        batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
    }
    static BatchItemPtr queueItem()
    {
        BatchItemPtr item = encodeItem();
        queueJobOf(item);
        return item;
    }
    int jobs() const
    {
        return int(std::count_if(BatchItems.begin(), BatchItems.end(),
                                 [](const BatchItemPtr& item) { return bool(item->Engine); }));
    }

    ModeTimer* timer(const char* name) const { return window->findChild<ModeTimer*>(QString::fromLatin1(name)); }
    // The busy animation runs only while its canvas can be seen.
    bool progressAndAnimationOn() const
    {
        const bool animationShown = window->CanvasAnimation->isVisible() && !window->isMinimized();
        return timer("ProgressUpdateTimer")->mode() == ModeTimer::ModeMultiple
            && timer("animationTimer")->mode() == (animationShown ? ModeTimer::ModeMultiple : ModeTimer::ModeOff);
    }
    bool animationOn() const { return timer("animationTimer")->mode() == ModeTimer::ModeMultiple; }
    bool progressAndAnimationOff() const
    {
        return timer("ProgressUpdateTimer")->mode() == ModeTimer::ModeOff
            && timer("animationTimer")->mode() == ModeTimer::ModeOff;
    }

    std::unique_ptr<platform::FakeRunnerFactory> factory;
};

TEST_F(SchedulerTest, OnePassStartsAsManyJobsAsAllowedAndTheWindowFollows)
{
    prefs().PrefMaxBatchThreads = 3; // row "4": four jobs at once
    for (int i = 0; i < 6; ++i)
        queueItem();
    RefreshBatchList();
    EXPECT_TRUE(progressAndAnimationOff());

    // The pass the queued jobs asked for.
    runPendingEvents();
    EXPECT_EQ(jobs(), 4);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(bool(BatchItems.at(row)->Engine), row < 4) << row;
    EXPECT_EQ(batchScheduler().runningJobs(), 4);
    EXPECT_TRUE(progressAndAnimationOn()) << "the pass that started the jobs counts them";
    // Once their runs have begun, the four count as encoding, not as queued.
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("2 Queues 4 Encoding"));

    // An ending gives its place to the next queued item at once.
    ASSERT_TRUE(runEventsUntil([&] { return factory->createdCount() == 4; }, 5000));
    // Within a few turns of the event loop, not on the scheduler's next
    // periodic pass: counted in turns, since time says nothing on a busy
    // machine.
    factory->runner(0)->finish();
    for (int turn = 0; turn < 50 && !BatchItems.at(4)->Engine; ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(BatchItems.at(4)->Engine);
    EXPECT_FALSE(BatchItems.at(5)->Engine);
    EXPECT_EQ(batchScheduler().runningJobs(), 4);
    // The ended job keeps its item until the check of its output has
    // decided, beside the one that took its place.
    EXPECT_TRUE(runEventsUntil([&] { return jobs() == 4; }));
    EXPECT_FALSE(BatchItems.at(5)->Engine);

    // Once nothing is active, the next pass switches the repaints off.
    stopEveryJob();
    ASSERT_TRUE(runEventsUntil([&] { return jobs() == 0; }, 10000));
    ASSERT_TRUE(runEventsUntil([&] { return progressAndAnimationOff(); }, 3000));
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// A start whose files are still looked at beside the window holds its
// place in the batch's order: a later item's job takes no place before
// it, nor one past the limit; its job, once queued, takes that place; a
// start taken off (Stop) or left by its item gives its place to the next.
TEST_F(SchedulerTest, AStartUnderWayHoldsItsPlaceInTheBatchsOrder)
{
    prefs().PrefMaxBatchThreads = 1; // row "2": two jobs at once
    BatchScheduler& scheduler = batchScheduler();
    const BatchItemPtr first = encodeItem();
    const BatchItemPtr second = encodeItem();
    const BatchItemPtr third = encodeItem();
    const BatchItemPtr fourth = encodeItem();
    const quint64 firstStart = scheduler.beginStart(first);
    const quint64 thirdStart = scheduler.beginStart(third);
    EXPECT_EQ(first->status, StatusQueued) << "its row holds its place as queued";
    queueJobOf(second);
    queueJobOf(fourth);
    RefreshBatchList();
    runPendingEvents();
    // The first start and the second's job take the two places.
    EXPECT_FALSE(first->Engine);
    EXPECT_TRUE(second->Engine);
    EXPECT_FALSE(fourth->Engine);
    EXPECT_EQ(scheduler.runningJobs(), 1);
    EXPECT_TRUE(progressAndAnimationOn()) << "a start under way is active";

    // The second's ending leaves its place to the first start, not to the
    // fourth's job past the third start.
    ASSERT_TRUE(runEventsUntil([&] { return factory->createdCount() == 1; }, 5000));
    factory->runner(0)->finish();
    ASSERT_TRUE(runEventsUntil([&] { return scheduler.runningJobs() == 0; }));
    runPendingEvents();
    EXPECT_FALSE(fourth->Engine);
    EXPECT_EQ(scheduler.runningJobs(), 0);

    // The first start's job takes its place; the start is over.
    queueJobOf(first);
    EXPECT_FALSE(scheduler.startIsCurrent(first, firstStart));
    runPendingEvents();
    EXPECT_TRUE(first->Engine);
    EXPECT_FALSE(fourth->Engine) << "the third start holds the other place";

    // Stopped while it looks: idle again, its place to the fourth item.
    EXPECT_TRUE(scheduler.takeOff(third));
    EXPECT_FALSE(scheduler.startIsCurrent(third, thirdStart));
    EXPECT_EQ(third->status, StatusIdle);
    runPendingEvents();
    EXPECT_TRUE(fourth->Engine);
    EXPECT_EQ(scheduler.runningJobs(), 2);

    // A start made again is a new one: the answer of the one before it
    // goes on with nothing.
    const quint64 again = scheduler.beginStart(third);
    EXPECT_NE(again, thirdStart);
    EXPECT_TRUE(scheduler.startIsCurrent(third, again));
    EXPECT_FALSE(scheduler.startIsCurrent(third, thirdStart));
    // A start whose item left the batch holds no place any longer.
    BatchItems.takeAt(BatchItems.indexOf(third));
    scheduler.runPass();
    EXPECT_FALSE(scheduler.isStarting(third));
}

TEST_F(SchedulerTest, TheRepaintAndTheAnimationFollowWhatIsActive)
{
    addItem(StatusEncoding, true);
    batchScheduler().runPass();
    EXPECT_TRUE(progressAndAnimationOn());
    // A stop request drops out of the count at once.
    BatchItems.at(0)->status = StatusStopRequested;
    batchScheduler().runPass();
    EXPECT_TRUE(progressAndAnimationOff());
    // The progress pass and the animation keep themselves going.
    window->ProgressUpdateTimer_Action();
    EXPECT_EQ(timer("ProgressUpdateTimer")->mode(), ModeTimer::ModeMultiple);
}

// The busy animation wakes the program only while its frames can be seen:
// its page shown, the window up and not minimised; the progress pass then
// comes with its frames, in the same repaint.
TEST_F(SchedulerTest, TheBusyAnimationRunsOnlyWhileItCanBeSeen)
{
    addItem(StatusEncoding, true);
    window->PagePanelRight->setVisible(true);
    window->PagePanelRight->setSelectedPanelIndex(MainWindow::ItemEditorPage);
    window->show();
    runPendingEvents();
    batchScheduler().runPass();
    EXPECT_EQ(timer("ProgressUpdateTimer")->mode(), ModeTimer::ModeMultiple);
    EXPECT_FALSE(animationOn()) << "another page is shown";

    window->PagePanelRight->setSelectedPanelIndex(MainWindow::BusyPage);
    runPendingEvents();
    EXPECT_TRUE(animationOn()) << "the busy page came up";

    window->showMinimized();
    runPendingEvents();
    EXPECT_FALSE(animationOn());
    window->showNormal();
    runPendingEvents();
    EXPECT_TRUE(animationOn());

    // A frame of the animation takes the progress pass along: the progress
    // timer starts its period again instead of waking up by itself.
    QElapsedTimer since;
    since.start();
    window->animationTimer_Action();
    const int remaining = timer("ProgressUpdateTimer")->remainingTime();
    EXPECT_GT(remaining + since.elapsed(), 400); // however long the check itself waited for a processor

    window->PagePanelRight->setSelectedPanelIndex(MainWindow::NoSelectionPage);
    runPendingEvents();
    EXPECT_FALSE(animationOn());
    window->PagePanelRight->setSelectedPanelIndex(MainWindow::BusyPage);
    runPendingEvents();
    EXPECT_TRUE(animationOn());

    // Nothing active: off whatever is shown.
    BatchItems.at(0)->status = StatusIdle;
    BatchItems.at(0)->IsConverting = false;
    batchScheduler().runPass();
    EXPECT_TRUE(progressAndAnimationOff());
    window->hide();
}

// A row says what its job does from the moment the job's ffmpeg runs (its
// stage "Processing to ..." beside its Stop button), not from the window's
// first turn after the next beat of the second.
TEST_F(SchedulerTest, ARowShowsItsRunFromTheMomentItsFFmpegRuns)
{
    struct Paints : QObject {
        BatchItemPtr item;
        QStringList stages; // the job's stage at each paint of the list
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && item->IsConverting)
                stages << QString::number(item->status) + QLatin1Char(' ') + item->StatusText;
            return false;
        }
    };
    const BatchItemPtr item = addItem();
    item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    item->plan.encodeLine = QStringLiteral("-i in.mp4 out.mp4");
    item->PlayTime = QStringLiteral("00:00:10.00");
    item->EncodePresetName = QStringLiteral("MP4");
    RefreshBatchList();
    window->show();
    ASSERT_TRUE(runEventsUntil([&] { return window->BatchListBox->viewport()->isVisible(); }));
    runPendingEvents();
    Paints painted;
    painted.item = item;
    window->BatchListBox->viewport()->installEventFilter(&painted);

    batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
    ASSERT_TRUE(runEventsUntil([&] { return factory->createdCount() == 1; }, 5000));
    runPendingEvents();
    window->BatchListBox->viewport()->removeEventFilter(&painted);
    EXPECT_EQ(item->Encoding_Progress, 0.0) << "no progress has come yet";
    EXPECT_TRUE(painted.stages.contains(QString::number(StatusEncoding) + QStringLiteral(" Processing to MP4")))
        << painted.stages.join(u'|').toStdString();
    window->hide();
}

// A job's start and end repaint its own row, not the whole list: the rows
// beside it and the empty part of the list below them show nothing of it.
TEST_F(SchedulerTest, AJobRepaintsOnlyItsOwnRowAsItStartsAndEnds)
{
    struct Paints : QObject {
        std::vector<QRegion> regions;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                regions.push_back(static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    };
    addItem();
    const BatchItemPtr item = queueItem();
    addItem();
    RefreshBatchList();
    window->resize(1152, 720);
    window->show();
    ASSERT_TRUE(runEventsUntil([&] { return window->BatchListBox->viewport()->isVisible(); }));
    runPendingEvents();
    Paints painted;
    window->BatchListBox->viewport()->installEventFilter(&painted);

    ASSERT_TRUE(runEventsUntil([&] { return factory->createdCount() == 1; }, 5000));
    // The first progress turn, which paints a row seen busy for the first
    // time whole, and the end.
    window->ProgressUpdateTimer_Action();
    runPendingEvents();
    factory->runner(0)->finish();
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 10000));
    runPendingEvents();
    window->BatchListBox->viewport()->removeEventFilter(&painted);

    const QRect row(0, window->BatchListBox->rowTop(1), window->BatchListBox->viewport()->width(),
                    window->BatchListBox->defaultRowHeight());
    ASSERT_FALSE(painted.regions.empty());
    for (const QRegion& region : painted.regions)
        EXPECT_EQ(region.subtracted(row), QRegion())
            << region.boundingRect().y() << " " << region.boundingRect().height();
    window->hide();
}

TEST_F(SchedulerTest, TheCountLabelNamesQueuedAndEncodingItems)
{
    for (qint64 status : {StatusIdle, StatusEncoding, StatusEncoding, StatusQueued})
        addItem(status, status == StatusEncoding);
    RefreshBatchList();
    UpdateFileCountLabel();
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("1 Queues 2 Encoding"));
}

TEST_F(SchedulerTest, TheOneShotStartsTheSelectedItemAndSurvivesAGoneRow)
{
    batchListView().SelectedBatchIndex = 4; // no such row
    window->StartEncodingTimer->setMode(ModeTimer::ModeSingle);
    window->StartEncodingTimer_Action();
    EXPECT_EQ(window->StartEncodingTimer->mode(), ModeTimer::ModeOff);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace kestrova::test
