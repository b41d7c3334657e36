// The batch scheduler with fake jobs: which item a pass starts, how many
// run at once, and the timers it switches.

#include "frame_fixture.h"

#include "engine/engine_host.h"
#include "ui/main/mode_timer.h"
#include "ui/main/settings_list.h"

#include <QLabel>

namespace kestrova::test {
namespace {

class SchedulerTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        window = &MainWindow::instance();
        // A fake job: what MainEngine::Initialize does to the item; its
        // worker would mark it encoding later.
        window->jobStarter = [this](const BatchItemPtr& item) {
            item->IsConverting = true;
            started.push_back(BatchItems.indexOf(item));
        };
    }

    ModeTimer* timer(const char* name) const { return window->findChild<ModeTimer*>(QString::fromLatin1(name)); }
    bool progressAndAnimationOn() const
    {
        return timer("ProgressUpdateTimer")->mode() == ModeTimer::ModeMultiple &&
               timer("animationTimer")->mode() == ModeTimer::ModeMultiple;
    }
    bool progressAndAnimationOff() const
    {
        return timer("ProgressUpdateTimer")->mode() == ModeTimer::ModeOff &&
               timer("animationTimer")->mode() == ModeTimer::ModeOff;
    }

    MainWindow* window = nullptr;
    std::vector<qint64> started;
};

TEST_F(SchedulerTest, StartsOneQueuedItemPerPassInListOrderUpToTheLimit)
{
    prefs().PrefMaxBatchThreads = 1; // row "2": two jobs at once
    for (Integer status : {StatusIdle, StatusQueued, StatusQueued, StatusQueued})
        addItem(status);

    window->BatchHandlerTimer_Action();
    EXPECT_EQ(started, (std::vector<qint64>{1}));
    EXPECT_EQ(RunningJobCount, 1);
    // The pass that started the first job counted nothing before it.
    EXPECT_TRUE(progressAndAnimationOff());
    EXPECT_EQ(window->BatchHandlerTimer->mode(), ModeTimer::ModeMultiple);
    EXPECT_EQ(window->BatchHandlerTimer->period(), 1000);

    window->BatchHandlerTimer_Action();
    EXPECT_EQ(started, (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(progressAndAnimationOn());

    window->BatchHandlerTimer_Action();
    EXPECT_EQ(started, (std::vector<qint64>{1, 2})) << "two jobs run: the third waits";
    EXPECT_EQ(RunningJobCount, 2);
    EXPECT_TRUE(progressAndAnimationOn());

    // A job ends and asks for the next pass at once, which starts the
    // waiting item.
    BatchItems.at(1)->status = StatusIdle;
    BatchItems.at(1)->IsConverting = false;
    --RunningJobCount;
    engineHost().requestBatchPass();
    EXPECT_EQ(window->BatchHandlerTimer->period(), 10);
    EXPECT_EQ(window->BatchHandlerTimer->mode(), ModeTimer::ModeMultiple);
    window->BatchHandlerTimer_Action();
    EXPECT_EQ(started, (std::vector<qint64>{1, 2, 3}));
}

TEST_F(SchedulerTest, WhichItemAPassStarts)
{
    struct Case {
        const char* what;
        std::vector<Integer> statuses;
        std::vector<bool> converting;
        Integer limitRow;
        Integer running;
        qint64 expected; // -1: none
    };
    const Case cases[] = {
        {"the first queued item in list order", {0, 0, 1, 0, 0, 1}, {}, 0, 0, 2},
        {"nothing queued", {0, 2, 3}, {false, true, true}, 7, 1, -1},
        {"the limit reached", {2, 1}, {true, false}, 0, 1, -1},
        {"a limit lowered below the running jobs", {2, 2, 2, 1}, {true, true, true, false}, 1, 3, -1},
        {"no row chosen for the limit", {1}, {}, -1, 0, -1},
        // A merge queues its first item and starts that item's job itself;
        // the pass must not start it a second time.
        {"an item whose job was started already", {1, 1}, {true, false}, 7, 0, 1},
        {"empty batch", {}, {}, 7, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchItems.clear();
        started.clear();
        for (size_t i = 0; i < c.statuses.size(); ++i)
            addItem(c.statuses[i], i < c.converting.size() && c.converting[i]);
        prefs().PrefMaxBatchThreads = c.limitRow;
        RunningJobCount = c.running;
        window->BatchHandlerTimer_Action();
        if (c.expected < 0)
            EXPECT_TRUE(started.empty());
        else
            EXPECT_EQ(started, std::vector<qint64>{c.expected});
        EXPECT_EQ(window->BatchHandlerTimer->mode(), ModeTimer::ModeMultiple);
    }
}

TEST_F(SchedulerTest, TheRepaintAndTheAnimationFollowWhatIsActive)
{
    addItem(StatusEncoding, true);
    window->BatchHandlerTimer_Action();
    EXPECT_TRUE(progressAndAnimationOn());
    // A stop request drops out of the count at once.
    BatchItems.at(0)->status = StatusStopRequested;
    window->BatchHandlerTimer_Action();
    EXPECT_TRUE(progressAndAnimationOff());
    // The progress pass and the animation keep themselves going.
    window->ProgressUpdateTimer_Action();
    EXPECT_EQ(timer("ProgressUpdateTimer")->mode(), ModeTimer::ModeMultiple);
}

TEST_F(SchedulerTest, TheCountLabelNamesQueuedAndEncodingItems)
{
    for (Integer status : {StatusIdle, StatusEncoding, StatusEncoding, StatusQueued})
        addItem(status, status == StatusEncoding);
    RefreshBatchList();
    UpdateFileCountLabel();
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("1 Queues 2 Encoding"));
}

TEST_F(SchedulerTest, TheOneShotStartsTheSelectedItemAndSurvivesAGoneRow)
{
    SelectedBatchIndex = 4; // no such row
    window->StartEncodingTimer->setMode(ModeTimer::ModeSingle);
    window->StartEncodingTimer_Action();
    EXPECT_EQ(window->StartEncodingTimer->mode(), ModeTimer::ModeOff);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace kestrova::test
