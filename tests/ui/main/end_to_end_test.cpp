// The main road in the real window with real ffmpeg: Add Files, Start All
// with two jobs at once, then Stop during a second run.

#include "frame_fixture.h"

#include "batch/batch_list.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "engine/output_decoders.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QMutex>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

namespace kestrova::test {
namespace {

// A real process runner that notes what it starts, what it is sent and how
// it ends.
struct RunRecord {
    QString program;
    QStringList arguments;
    QByteArray input;
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
};

class RecordingRunner : public platform::ProcessRunner {
public:
    RecordingRunner(std::shared_ptr<RunRecord> record) : m_record(std::move(record))
    {
        connect(&m_inner, &ProcessRunner::started, this, &ProcessRunner::started);
        connect(&m_inner, &ProcessRunner::outputReceived, this, &ProcessRunner::outputReceived);
        connect(&m_inner, &ProcessRunner::startFailed, this, &ProcessRunner::startFailed);
        connect(&m_inner, &ProcessRunner::finished, this, [this](int code, bool crashed) {
            {
                QMutexLocker lock(&mutex());
                m_record->finished = true;
                m_record->crashed = crashed;
                m_record->exitCode = code;
            }
            emit finished(code, crashed);
        });
    }
    void writeToStdin(const QByteArray& data) override
    {
        {
            QMutexLocker lock(&mutex());
            m_record->input += data;
        }
        m_inner.writeToStdin(data);
    }
    void closeStdin() override { m_inner.closeStdin(); }
    void kill() override { m_inner.kill(); }
    bool isRunning() const override { return m_inner.isRunning(); }
    bool waitForFinished(int msecs) override { return m_inner.waitForFinished(msecs); }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }

protected:
    void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 const QString& workingDirectory) override
    {
        {
            QMutexLocker lock(&mutex());
            m_record->program = program;
            m_record->arguments = arguments;
        }
        m_inner.start(program, arguments, env, workingDirectory);
    }

private:
    platform::QProcessRunner m_inner;
    std::shared_ptr<RunRecord> m_record;
};

// The ffmpeg processes that are children of this test program now.
int childFFmpegProcesses()
{
    return int(ffmpegChildrenOf(::getpid()).size());
}

// The encodes among them: the runs of the items' encode lines, which read
// their sources at their own pace (" -re" in the items' decode options).
// Every other run is none: the import's probes and frame grabs, a read of
// what ffmpeg can do, and a run that has ended and is not reaped yet, whose
// command line is gone (as a zombie it keeps its name, and was counted as
// a third encode beside two).
int runningEncodes()
{
    const std::vector<ProcessInfo> children = ffmpegChildrenOf(::getpid());
    return int(std::count_if(children.begin(), children.end(), [](const ProcessInfo& p) {
        const QList<QByteArray> args = p.commandLine.split('\0');
        return args.contains("-re") && std::any_of(BatchItems.begin(), BatchItems.end(), [&](const BatchItemPtr& item) {
                   return args.contains(QFile::encodeName(item->sourcePath->path()));
               });
    }));
}

class EndToEndWindowTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        m_previousFactory = platform::ProcessRunner::setFactory([this] {
            auto record = std::make_shared<RunRecord>();
            {
                QMutexLocker lock(&RecordingRunner::mutex());
                m_runs.push_back(record);
            }
            return std::make_unique<RecordingRunner>(record);
        });
        m_factoryInstalled = true;
    }
    void TearDown() override
    {
        if (m_factoryInstalled) {
            runEventsUntil([] { return childFFmpegProcesses() == 0; }, 10000);
            platform::ProcessRunner::setFactory(m_previousFactory);
        }
        FrameTest::TearDown();
    }

    void clickEntry(int y)
    {
        Canvas* pane = window->CanvasLeftPane;
        clickWidgetAt(pane, QPointF(20, y));
        // The pointer moves on, off the pane.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane, &leave);
    }
    std::vector<qint64> statuses() const
    {
        std::vector<qint64> s;
        for (const BatchItemPtr& item : BatchItems)
            s.push_back(item->status);
        return s;
    }
    bool allIdle() const
    {
        return std::all_of(BatchItems.begin(), BatchItems.end(), [](const BatchItemPtr& item) {
            return item->status == StatusIdle && !item->IsConverting && !item->Engine;
        });
    }
    // The encode runs: the ffmpeg runs that read their input at its own pace.
    std::vector<RunRecord> encodeRuns()
    {
        QMutexLocker lock(&RecordingRunner::mutex());
        std::vector<RunRecord> found;
        for (const auto& run : m_runs) {
            if (run->arguments.contains(QStringLiteral("-re")))
                found.push_back(*run);
        }
        return found;
    }
    static std::string describeBatch()
    {
        std::string text;
        for (const BatchItemPtr& item : BatchItems) {
            text += "status " + std::to_string(item->status) + " converting " + std::to_string(item->IsConverting)
                + " converted " + std::to_string(item->IsConverted) + " engine " + std::to_string(bool(item->Engine))
                + "\n" + item->plan.encodeLine.toStdString() + "\n"
                + item->EncodeTerminalOutput.right(600).toStdString() + "\n";
        }
        return text + "running " + std::to_string(batchScheduler().runningJobs());
    }
    QImage startBand() const { return window->CanvasLeftPane->grab(QRect(0, 101, 130, 50)).toImage(); }

    std::vector<std::shared_ptr<RunRecord>> m_runs;
    platform::ProcessRunner::Factory m_previousFactory;
    bool m_factoryInstalled = false;
};

TEST_F(EndToEndWindowTest, AddStartWatchAndStopInTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    QStringList clips;
    for (const char* name : {"first clip.mkv", "second.mkv", "third.mkv"}) {
        clips << dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(makeTestClip(clips.last(), 2.0));
    }

    makeWindow();
    applyStartupChoices(); // the built-in "MOV" choice for new items
    window->show();
    window->CanvasLeftPaneSize_MouseDown(0, 0); // the wide pane, with captions
    ASSERT_TRUE(registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg")).registered);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    prefs().PrefMaxBatchThreads = 1; // two jobs at once
    prefs().PrefAfterFinished = 0;
    prefs().PrefShowNotification = true;

    // Add Files: the three clips, chosen in the dialog.
    fakeDialogs.chosenFiles = clips;
    clickEntry(20);
    fakeDialogs.chosenFiles.clear();
    ASSERT_FALSE(fakeDialogs.chooserMultiple.isEmpty());
    EXPECT_TRUE(fakeDialogs.chooserMultiple.back());
    // The import runs on while the window goes on.
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 3);
    EXPECT_EQ(window->BatchListBox->rowCount(), 3);
    EXPECT_EQ(window->PagePanelCentre->selectedPanelIndex(), MainWindow::BatchListPage);
    EXPECT_TRUE(window->PagePanelRight->isVisibleTo(window));
    // With files and nothing converting the entry reads "Start All".
    const QImage idleBand = startBand();
    // Each clip is read at its own pace, so that the jobs take their time.
    for (const BatchItemPtr& item : BatchItems)
        item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re");

    // Start All: all three queued; the scheduler runs two, the third waits.
    clickEntry(120);
    EXPECT_EQ(statuses(), (std::vector<qint64>{StatusQueued, StatusQueued, StatusQueued}));
    // Once the starts' looks at their files have answered, the busy page
    // shows and the scheduler's pass starts both jobs the limit allows.
    EXPECT_TRUE(
        runEventsUntil([&] { return window->PagePanelRight->selectedPanelIndex() == MainWindow::BusyPage; }, 10000));
    EXPECT_TRUE(runEventsUntil([] { return BatchItems.at(0)->Engine && BatchItems.at(1)->Engine; }, 10000));
    EXPECT_FALSE(BatchItems.at(2)->Engine);
    int mostAtOnce = 0;
    bool thirdWaitedWhileTwoRan = false;
    bool stopShown = false;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            // The encodes running: an item whose output is being checked
            // has left its place to the next one.
            const int now = runningEncodes();
            mostAtOnce = std::max(mostAtOnce, now);
            if (now == 2 && BatchItems.at(2)->status == StatusQueued)
                thirdWaitedWhileTwoRan = true;
            if (now > 0 && !stopShown)
                stopShown = startBand() != idleBand;
            return allIdle() && BatchItems.at(2)->IsConverted;
        },
        60000))
        << describeBatch();
    EXPECT_EQ(mostAtOnce, 2);
    // The checks' decoders beside them: never more than the lanes.
    EXPECT_GE(engine::outputDecoders().mostAtOnce(), 1);
    EXPECT_LE(engine::outputDecoders().mostAtOnce(), 2);
    EXPECT_TRUE(thirdWaitedWhileTwoRan);
    EXPECT_TRUE(stopShown) << "the entry reads Stop while items convert";
    QStringList outputs;
    for (const BatchItemPtr& item : BatchItems) {
        EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(800).toStdString();
        ASSERT_TRUE(item->outputFile);
        outputs << item->outputFile->path();
        const QJsonObject description = test::probe(item->outputFile->path());
        ASSERT_FALSE(description.isEmpty()) << item->outputFile->path().toStdString();
        EXPECT_NEAR(description.value(QStringLiteral("format"))
                        .toObject()
                        .value(QStringLiteral("duration"))
                        .toString()
                        .toDouble(),
                    2.0, 0.2);
        EXPECT_EQ(description.value(QStringLiteral("streams")).toArray().size(), 2);
    }
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
    // Each finished file was announced.
    ASSERT_EQ(notifications.shown.size(), 3u);
    EXPECT_EQ(notifications.shown[0].title, QStringLiteral("Finished Processing"));
    EXPECT_TRUE(outputs.contains(dir.filePath(QStringLiteral("out/")) + notifications.shown[0].body));
    runEventsUntil([&] { return startBand() == idleBand; }, 3000);
    EXPECT_TRUE(startBand() == idleBand);

    // A second run, stopped while the first two jobs encode and the third
    // waits.
    clickEntry(120);
    // Its ffmpeg runs: three of the first run, two of this one.
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return BatchItems.at(0)->status == StatusEncoding && BatchItems.at(1)->status == StatusEncoding
                && encodeRuns().size() == 5;
        },
        10000));
    ASSERT_EQ(statuses(), (std::vector<qint64>{StatusEncoding, StatusEncoding, StatusQueued}));
    const size_t runsBefore = encodeRuns().size();
    clickEntry(120);
    EXPECT_EQ(statuses(), (std::vector<qint64>{StatusStopRequested, StatusStopRequested, StatusIdle}));
    ASSERT_TRUE(runEventsUntil([&] { return allIdle(); }, 20000)) << describeBatch();
    EXPECT_FALSE(BatchItems.at(0)->IsConverted);
    EXPECT_FALSE(BatchItems.at(1)->IsConverted);
    const std::vector<RunRecord> runs = encodeRuns();
    ASSERT_EQ(runs.size(), runsBefore) << "the waiting item never started";
    for (size_t i = runs.size() - 2; i < runs.size(); ++i) {
        const RunRecord& stopped = runs[i];
        EXPECT_TRUE(stopped.arguments.contains(BatchItems.at(0)->sourcePath->path())
                    || stopped.arguments.contains(BatchItems.at(1)->sourcePath->path()));
        EXPECT_TRUE(stopped.input.contains('q')) << "ffmpeg is asked to quit";
        EXPECT_TRUE(stopped.finished);
        EXPECT_FALSE(stopped.crashed) << "ffmpeg ended by itself";
    }
    // The pane reads "Start All" again and no ffmpeg is left behind.
    runEventsUntil([&] { return startBand() == idleBand; }, 3000);
    EXPECT_TRUE(startBand() == idleBand);
    EXPECT_TRUE(runEventsUntil([] { return childFFmpegProcesses() == 0; }, 10000));
}

} // namespace
} // namespace kestrova::test
