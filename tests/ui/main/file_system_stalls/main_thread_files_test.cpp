// The window's thread never waits on a file system: a clip added through
// Add Files and started with Start All, its source and output in a folder
// whose every path call is watched (support/stalling_file_system.h). The
// main thread makes none of them, however the job ends its work there (an
// earlier output written over, the source sent to the trash); and with the
// folder held, the window's event loop keeps turning (while the row's
// button waits on it, never standing still for longer than a turn takes),
// the row says which
// folder does not answer (from the click on Start on, the start holding
// its place meanwhile), and the job runs to its end once it answers, its
// output holding every picture and the whole sound of its source; the
// row's button that shows the output in its folder does so once it answers.

#include "ui/main/batch_list_fixture.h"

#include "batch/output_reservations.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "engine/batch_scheduler.h"
#include "engine/ffmpeg_engine.h"
#include "engine/job_controller.h"
#include "engine/main_engine.h"
#include "engine/work_files.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "platform/path_look.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/line_plan.h"
#include "records/source_facts.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "support/cut_and_multitrack_media.h"
#include "support/decoded_length.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"
#include "support/subtitle_sources.h"
#include "tools/preview_job.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_trimming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>

namespace kestrova::test {
namespace {

// When the folder holds every call until it is released: not at all, from
// the start on, or from the encode on (the source read at its own pace), so
// that its check and its ending wait.
enum class Held { Never, FromTheStart, FromTheEncode };

struct FilesCase {
    const char* name;
    bool earlierOutput; // "Always overwrite files" over an output already there
    bool trash;         // "Send Source File to the Trash"
    Held held;
};

// The longest gap between the main thread's beats since its measure
// began: longer than any turn of a window that waits on nothing, on this
// machine now; shorter than a wait for a look's bound.
void expectTheWindowNeverWaited(MainThreadBeat& beat)
{
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
}

// The output holds what the source gives, stream by stream.
void expectWholeOutput(const QString& source, const QString& output)
{
    const QJsonArray written = probe(output).value(QStringLiteral("streams")).toArray();
    const QJsonArray given = probe(source).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(written.size(), given.size()) << output.toStdString();
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QJsonObject out = written.at(i).toObject();
        const QJsonObject in = given.at(i).toObject();
        EXPECT_EQ(out.value(QStringLiteral("codec_type")), in.value(QStringLiteral("codec_type")));
        EXPECT_NEAR(out.value(QStringLiteral("duration")).toString().toDouble(),
                    in.value(QStringLiteral("duration")).toString().toDouble(), 0.1)
            << output.toStdString() << " stream " << i;
        if (in.value(QStringLiteral("codec_type")).toString() == QStringLiteral("video")) {
            EXPECT_EQ(out.value(QStringLiteral("nb_frames")), in.value(QStringLiteral("nb_frames")));
        }
    }
}

class MainThreadFilesTest : public TrashOnFixture, public ::testing::WithParamInterface<FilesCase> {
protected:
    void SetUp() override
    {
        TrashOnFixture::SetUp();
        // The journal the program keeps, outside the watched folder: an
        // earlier file is written over only where it is kept.
        ASSERT_TRUE(journalFolder.isValid());
        ASSERT_TRUE(
            openReservationJournal(journalFolder.filePath(QStringLiteral("reservations.journal"))).noJournal.isEmpty());
    }
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        closeReservationJournal();
        TrashOnFixture::TearDown();
    }

    QTemporaryDir journalFolder;
};

// The tests whose folder holds while a job starts or ends.
class HeldFolderFixture : public TrashOnFixture {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        TrashOnFixture::TearDown();
    }

    QString notice() const { return QStringLiteral("The folder \"%1\" does not answer.").arg(folder.path()); }

    // The folder held from now on, the window's beat measured from here.
    void holdTheFolder(MainThreadBeat& beat)
    {
        stallingFileSystemWatch(QDir(folder.path()).absolutePath().toUtf8().constData());
        stallingFileSystemHold(1, patientMs(300000));
        beat.startMeasuring();
    }

    // Waits for `item`'s row to say that the folder does not answer, the
    // window's event loop turning meanwhile.
    void expectTheNoticeOnTheRow(MainThreadBeat& beat, const BatchItemPtr& item)
    {
        ASSERT_TRUE(runUntil([&] { return item->StatusText == notice(); }, 120000)) << item->StatusText.toStdString();
        ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
        EXPECT_NE(findText(rowTexts(BatchItems.indexOf(item)), notice()), nullptr)
            << "the row does not draw the notice";
    }

    // The folder held, Start All clicked, and the notice waited for on the
    // first item's row.
    void startAllWhileHeld(MainThreadBeat& beat, const BatchItemPtr& item)
    {
        holdTheFolder(beat);
        clickLeftPane(120); // Start All
        expectTheNoticeOnTheRow(beat, item);
    }

    // The main thread made no call in the folder since the watch began,
    // which ends.
    static void expectNoMainThreadCalls()
    {
        const QStringList calls = takeMainThreadCalls();
        stallingFileSystemWatch(nullptr);
        EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();
    }

    // The window never waited while the folder held; the folder answers
    // again, `item`'s work goes on until `done`, its row is drawn once
    // more, and the main thread made no call there all along.
    void releaseUntil(MainThreadBeat& beat, const BatchItemPtr& item, const std::function<bool()>& done)
    {
        expectTheWindowNeverWaited(beat);
        stallingFileSystemHold(0, 0);
        ASSERT_TRUE(runUntil(done, 300000)) << item->failure.reason().toStdString() << "\n"
                                            << item->EncodeTerminalOutput.toStdString();
        rowTexts(int(BatchItems.indexOf(item)));
        expectNoMainThreadCalls();
    }
};

// A batch started while the first clip's folder holds: its start waits,
// or is stopped while it waits.
struct HeldStartCase {
    const char* name;
    bool stoppedWhileHeld;
};

class HeldStartTest : public HeldFolderFixture, public ::testing::WithParamInterface<HeldStartCase> {
protected:
    // What the test's own connections live on.
    QObject connections;
};

TEST_P(MainThreadFilesTest, AJobThroughTheWindowTouchesNoneOfItsPathsOnTheMainThread)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    const FilesCase& c = GetParam();
    prefs().PrefSendtoTrash = c.trash;
    prefs().PrefOverwriteFiles = c.earlierOutput;
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(makeTestClip(source, 2.0));
    const QString earlier = folder.filePath(QStringLiteral("source.mov"));
    if (c.earlierOutput) {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's earlier file");
    }
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    if (c.held == Held::FromTheEncode)
        item->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-re");
    QCoreApplication::processEvents();

    // The main thread's own beat: it keeps coming while the folder holds,
    // and the longest it stays away while it holds is measured.
    MainThreadBeat beat;
    const auto startMeasuring = [&] { beat.startMeasuring(); };
    const auto expectNoWait = [&] { expectTheWindowNeverWaited(beat); };

    stallingFileSystemWatch(QDir(folder.path()).absolutePath().toUtf8().constData());
    // The watch stands in front of the program's calls: a look of the
    // test's own on the main thread is seen.
    EXPECT_TRUE(QFileInfo(source).isFile());
    ASSERT_FALSE(takeMainThreadCalls().isEmpty()) << "the folder's path calls are not watched";
    // Measured from the click: neither the start nor a job's step waits for
    // its look, not even for the look's bound.
    if (c.held == Held::FromTheStart) {
        stallingFileSystemHold(1, patientMs(300000));
        startMeasuring();
    }
    clickLeftPane(120); // Start All
    if (c.held == Held::FromTheStart) {
        // Its place is held while its folder does not answer, and the pane
        // shows the busy row as such from the click on.
        EXPECT_EQ(item->status, StatusQueued);
        EXPECT_FALSE(item->Engine);
        EXPECT_EQ(window->PagePanelRight->selectedPanelIndex(), MainWindow::BusyPage);
    }
    if (c.held == Held::FromTheEncode) {
        ASSERT_TRUE(runUntil([&] { return item->status == StatusEncoding && item->Engine; }, 60000));
        stallingFileSystemHold(1, patientMs(300000));
        startMeasuring();
    }
    if (c.held != Held::Never) {
        const QString notice = QStringLiteral("The folder \"%1\" does not answer.").arg(folder.path());
        const auto told = [&] { return item->failure.reason() == notice || item->StatusText == notice; };
        ASSERT_TRUE(runUntil(told, 120000))
            << item->failure.reason().toStdString() << " / " << item->StatusText.toStdString();
        ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
        EXPECT_NE(findText(rowTexts(0), notice), nullptr) << "the row does not draw the notice";
        EXPECT_GT(stallingFileSystemHeldCount(), 0);
        EXPECT_FALSE(item->IsConverted);
        expectNoWait();
        stallingFileSystemHold(0, 0);
    }
    ASSERT_TRUE(runUntil([&] { return item->IsConverted && jobsEnded(BatchItems); }, 300000))
        << item->failure.reason().toStdString() << "\n"
        << item->EncodeTerminalOutput.toStdString();
    // The row as it is drawn at the end looks at nothing either.
    rowTexts(0);
    if (c.held != Held::Never) {
        // Its "show the output in its folder" waits for the folder beside
        // the window, and shows it once the folder answers.
        stallingFileSystemHold(1, patientMs(300000));
        startMeasuring();
        const int heldBefore = stallingFileSystemHeldCount();
        clickAt(list(), G() - 170, 150);
        ASSERT_TRUE(runUntil([&] { return stallingFileSystemHeldCount() > heldBefore; }))
            << "the click did not look at the output";
        ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
        EXPECT_TRUE(fileManager.revealed().isEmpty());
        expectNoWait();
        stallingFileSystemHold(0, 0);
        EXPECT_TRUE(runUntil([&] { return !fileManager.revealed().isEmpty(); }));
        EXPECT_EQ(fileManager.revealed(), QStringList{item->outputFile ? item->outputFile->path() : QString()});
    }
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();

    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    EXPECT_EQ(trash.moved(), c.trash ? QStringList{source} : QStringList());
    ASSERT_TRUE(item->outputFile);
    EXPECT_EQ(item->outputFile->path(), earlier);
    expectWholeOutput(source, item->outputFile->path());
    // Nothing is left beside it: the earlier file kept aside went once the
    // new one was whole.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{QStringLiteral("source.mov"), QStringLiteral("source.mp4")}));
}

// Two clips started together with one job at a time, the first's folder
// held: its start holds the batch's one place while the window stays
// live, and the second, whose folder answers, is queued behind it and does
// not start. Once the folder answers, the first runs, then the second,
// each output whole. Stopped while the folder holds, both are idle again,
// and once it answers nothing starts and no name is left reserved there.
TEST_P(HeldStartTest, AStartWhoseFolderHoldsKeepsItsPlaceInTheBatchsOrder)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefSendtoTrash = false;
    prefs().PrefMaxBatchThreads = 0; // row "1": one job at a time
    QTemporaryDir answering;
    ASSERT_TRUE(answering.isValid());
    const QString held = folder.filePath(QStringLiteral("held.mp4"));
    const QString free = answering.filePath(QStringLiteral("free.mp4"));
    ASSERT_TRUE(makeTestClip(held, 1.0));
    ASSERT_TRUE(makeTestClip(free, 1.0));
    addThroughTheChooser({held, free});
    ASSERT_EQ(BatchItems.count(), 2);
    const BatchItemPtr first = BatchItems.at(0);
    const BatchItemPtr second = BatchItems.at(1);
    // The second's output goes beside its source, where the folder answers.
    second->destinationPath = makeFile(answering.path());
    std::vector<BatchItemPtr> started;
    QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, &connections,
                     [&started](JobController* controller) { started.push_back(controller->item()); });
    MainThreadBeat beat;
    ASSERT_NO_FATAL_FAILURE(startAllWhileHeld(beat, first));
    ASSERT_TRUE(runUntil([&] { return batchScheduler().isQueued(second); }, 60000));
    EXPECT_EQ(first->status, StatusQueued);
    EXPECT_EQ(second->status, StatusQueued);
    EXPECT_TRUE(started.empty()) << "a job took the place the held start keeps";
    if (GetParam().stoppedWhileHeld) {
        clickLeftPane(120); // Start All, now Stop
        EXPECT_EQ(first->status, StatusIdle);
        EXPECT_EQ(second->status, StatusIdle);
        expectTheWindowNeverWaited(beat);
        stallingFileSystemHold(0, 0);
        // The held look answers, and the name it reserved goes.
        const QString folderPath = QDir(folder.path()).absolutePath();
        ASSERT_TRUE(runUntil([&] {
            return !platform::folderIsHeld(folderPath)
                && QDir(folder.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("held.mp4")};
        })) << QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        // A pass or two more: nothing starts.
        ASSERT_TRUE(beat.beatsOn());
        stallingFileSystemWatch(nullptr);
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(first->status, StatusIdle);
        EXPECT_EQ(second->status, StatusIdle);
        EXPECT_FALSE(first->IsConverted || second->IsConverted);
        EXPECT_FALSE(batchScheduler().isStarting(first));
        EXPECT_NE(first->StatusText, notice());
        return;
    }
    expectTheWindowNeverWaited(beat);
    stallingFileSystemHold(0, 0);

    ASSERT_TRUE(runUntil([&] { return first->IsConverted && second->IsConverted && jobsEnded(BatchItems); }, 300000))
        << first->EncodeTerminalOutput.toStdString() << "\n"
        << second->EncodeTerminalOutput.toStdString();
    stallingFileSystemWatch(nullptr);
    EXPECT_EQ(started, (std::vector<BatchItemPtr>{first, second}));
    for (const BatchItemPtr& item : {first, second}) {
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
        ASSERT_TRUE(item->outputFile);
        expectWholeOutput(item->sourcePath->path(), item->outputFile->path());
    }
}

INSTANTIATE_TEST_SUITE_P(BatchOrder, HeldStartTest,
                         ::testing::Values(HeldStartCase{"Waited", false}, HeldStartCase{"StoppedWhileHeld", true}),
                         [](const ::testing::TestParamInfo<HeldStartCase>& info) {
                             return std::string(info.param.name);
                         });

using StoppedJobFilesTest = MainThreadFilesTest;

using HeldMergeTest = HeldFolderFixture;
using HeldEndingTest = HeldFolderFixture;

// A job stopped over an earlier output, with "Delete the output file after
// a stop" on: what it wrote is deleted and the earlier file put back in its
// place, as it was, all beside the window.
TEST_F(StoppedJobFilesTest, AStoppedJobsOutputGoesAndTheEarlierFileComesBackBesideTheWindow)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefOverwriteFiles = true;
    prefs().PrefDeleteTargetFile = true;
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(makeTestClip(source, 4.0));
    const QString earlier = folder.filePath(QStringLiteral("source.mov"));
    const QByteArray earlierBytes = "the user's earlier file";
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlierBytes);
    }
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    item->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-re");
    clickLeftPane(120); // Start All
    ASSERT_TRUE(runUntil([&] { return item->status == StatusEncoding && item->Engine; }, 60000));
    ASSERT_TRUE(runUntil([&] { return item->EncodeTerminalOutput.contains(QLatin1String("frame=")); }, 60000));
    stallingFileSystemWatch(QDir(folder.path()).absolutePath().toUtf8().constData());
    item->Engine->requestStop();
    ASSERT_TRUE(runUntil([&] { return jobsEnded(BatchItems); }, 120000));
    // The ending's files are done once its reservations are released.
    ASSERT_TRUE(runUntil(nothingLeftForTheNextStart, 60000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(item->IsConverted);
    QFile back(earlier);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly)) << "the earlier file is gone";
    EXPECT_EQ(back.readAll(), earlierBytes);
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{QStringLiteral("source.mov"), QStringLiteral("source.mp4")}));
}

// A clip whose sound is an Audio Merge of two outside files that lie in
// the held folder (the clip and its output where the folder answers): the
// start looks at the files beside the window with its other looks, the
// window never stands still for them, the row says which folder does not
// answer, and once it answers the job writes the files' merged sound
// beside the clip's picture, held to it by the check.
TEST_F(HeldMergeTest, AMergesOutsideFilesOnAHeldFolderAreLookedAtBesideTheWindow)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefSendtoTrash = false;
    QTemporaryDir answering;
    ASSERT_TRUE(answering.isValid());
    const QString source = answering.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(source, 2.0));
    QStringList files;
    for (const char* name : {"left.wav", "right.wav"}) {
        files << folder.filePath(QLatin1String(name));
        ASSERT_EQ(
            runTool(findTool(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=330:d=3"), files.last()}),
            0);
    }
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    item->destinationPath = makeFile(answering.path());
    auto merge = std::make_shared<FilterObject>();
    merge->filterType = QStringLiteral("Audio Merge");
    merge->AmergeMode = 1;
    merge->AMergeExtFile0 = makeFile(files[0]);
    merge->AMergeExtFile1 = makeFile(files[1]);
    item->EncodeFilterObjects = {merge};

    MainThreadBeat beat;
    ASSERT_NO_FATAL_FAILURE(startAllWhileHeld(beat, item));
    EXPECT_EQ(item->status, StatusQueued);
    EXPECT_FALSE(item->Engine);
    ASSERT_NO_FATAL_FAILURE(releaseUntil(beat, item, [&] { return item->IsConverted && jobsEnded(BatchItems); }));
    // The plan held the merged sound to the files' 3 s and 2 channels.
    const auto planned = std::find_if(item->plan.planned.streams.begin(), item->plan.planned.streams.end(),
                                      [](const PlannedStream& s) { return s.merged; });
    ASSERT_NE(planned, item->plan.planned.streams.end());
    EXPECT_EQ(planned->channels, 2);
    ASSERT_TRUE(planned->mergedEnd);
    EXPECT_NEAR(*planned->mergedEnd, 3.0, 0.05);
    const QString output = item->outputFile->path();
    const std::optional<DecodedStream> heard = decodedStream(output, QStringLiteral("a:0"));
    ASSERT_TRUE(heard);
    EXPECT_NEAR(heard->seconds, 3.0, 0.1);
    const std::optional<DecodedStream> shown = decodedStream(output, QStringLiteral("v:0"));
    const std::optional<DecodedStream> given = decodedStream(source, QStringLiteral("v:0"));
    ASSERT_TRUE(shown && given);
    EXPECT_EQ(shown->frames, given->frames);
    for (const auto& value : probe(output).value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), 2);
        }
    }
}

// A recording cut off (a download that broke off), its folder held as its
// job runs: the check and the error ending wait while the window keeps
// turning, and once the folder answers the job ends red with the output
// kept and named on its row, the main thread having touched nothing there.
TEST_F(HeldEndingTest, ADamagedSourcesKeptOutputIsLookedAtBesideTheWindow)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefSendtoTrash = false;
    QTemporaryDir whole;
    ASSERT_TRUE(whole.isValid());
    const QString full = whole.filePath(QStringLiteral("full.mkv"));
    const QString cut = folder.filePath(QStringLiteral("recording cut.mkv"));
    ASSERT_TRUE(makeWholeClip(full, 6.0));
    ASSERT_TRUE(makeCutCopy(full, cut, 0.5));
    addThroughTheChooser({cut});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    item->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-re");
    clickLeftPane(120); // Start All
    ASSERT_TRUE(runUntil([&] { return item->status == StatusEncoding && item->Engine; }, 60000));

    MainThreadBeat beat;
    holdTheFolder(beat);
    ASSERT_NO_FATAL_FAILURE(expectTheNoticeOnTheRow(beat, item));
    EXPECT_FALSE(item->failure.isSet());
    // The ending's files are done once its reservations are released.
    ASSERT_NO_FATAL_FAILURE(releaseUntil(
        beat, item, [&] { return jobsEnded(BatchItems) && item->failure.isSet() && nothingLeftForTheNextStart(); }));

    EXPECT_FALSE(item->IsConverted);
    ASSERT_TRUE(item->outputFile);
    EXPECT_EQ(item->failure.keptOutput(), item->outputFile->path()) << item->failure.reason().toStdString();
    EXPECT_NE(findText(rowTexts(0), QFileInfo(item->outputFile->path()).fileName()), nullptr)
        << "the kept output is not named";
    // What it holds is what the cut file gave: more than a second of its
    // pictures, each decoded, and less than the whole.
    const std::optional<DecodedStream> written = decodedStream(item->outputFile->path(), QStringLiteral("v:0"));
    ASSERT_TRUE(written);
    EXPECT_GT(written->frames, 25);
    EXPECT_LT(written->frames, 150);
}

// What a job burns in of its Matroska source's SubRip stream: nothing, its
// words (the stream taken out into a work file, with the fontconfig file
// its renderer reads), or nothing though it asks to, its stream line naming
// a stream the file does not hold (the extraction fails).
enum class Burn { None, Words, StreamNotThere };

// A job with work files of its own in the per-user folder: the statistics
// of a two-pass encode, the motion data of a stabilised one, the subtitle
// stream taken out to be burned in.
struct WorkFilesCase {
    const char* name;
    bool twoPass;
    bool stabilised;
    bool heldFromTheStart; // else from its last run on, so that its ending waits
    Burn burn = Burn::None;
};

// The home lies in the held folder with the clip and its output (a home on
// a share whose server went away): the per-user folder, and in it the work
// folder, hold with them.
class HeldHomeFixture : public HeldFolderFixture {
protected:
    void SetUp() override
    {
        HeldFolderFixture::SetUp();
        m_home = qgetenv("HOME");
        const QString home = folder.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
    }
    void TearDown() override
    {
        HeldFolderFixture::TearDown();
        qputenv("HOME", m_home);
    }

    // The files in the work folder now whose names begin as `stems` say.
    static QStringList workFiles(const QStringList& stems = {QStringLiteral("kestrova_*"), QStringLiteral("vidstab-*"),
                                                             QStringLiteral("subtitlestream-*")})
    {
        return QDir(engine::privateWorkFolder()).entryList(stems, QDir::Files | QDir::Hidden);
    }

private:
    QByteArray m_home;
};

class HeldEndWorkFilesTest : public HeldHomeFixture, public ::testing::WithParamInterface<WorkFilesCase> {};

// Held from the job's last run on (its check and its ending wait), or from
// its start (the work folder is made as it starts, the work files as it
// begins): the window's event
// loop keeps turning and the row says which folder does not answer; the
// main thread touches nothing there, the work files' making and removal
// included. Once it answers the job ends, its output holds every picture
// and the whole sound of its source, and the work files are gone.
TEST_P(HeldEndWorkFilesTest, AJobsWorkFilesGoBesideTheWindowOnceTheFolderAnswers)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    const WorkFilesCase& c = GetParam();
    QString filters;
    runTool(findTool(QStringLiteral("ffmpeg")), {QStringLiteral("-hide_banner"), QStringLiteral("-filters")}, &filters);
    if (c.stabilised && !filters.contains(QLatin1String("vidstabdetect")))
        GTEST_SKIP() << "this ffmpeg has no vidstab filters";
    prefs().PrefSendtoTrash = false;
    ffmpegCapabilities().FFmpegHasLibvidstab = true;
    const SubtitleSourceKind& subRip = subtitleSourceKinds().front();
    const bool burns = c.burn != Burn::None;
    const QString source = folder.filePath(burns ? QLatin1String(subRip.file) : QStringLiteral("source.mp4"));
    ASSERT_TRUE(burns ? makeSubtitledUserClip(source, subRip) : makeTestClip(source, 2.0));
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    if (burns) {
        auto hard = std::make_shared<SubtitleObject>();
        hard->Type = QStringLiteral("Hard");
        hard->StreamHardBurnStreamID = 0;
        item->EncodeSubtitleObjects = {hard};
    }
    // The item names a subtitle stream its file does not hold: its listing
    // and the facts the import read of it.
    if (c.burn == Burn::StreamNotThere) {
        item->SubtitlesStreams = QStringLiteral("Stream #0:5: Subtitle: subrip\r\n");
        ASSERT_TRUE(item->source);
        SourceFacts facts = *item->source;
        for (SourceStream& stream : facts.streams) {
            if (stream.kind == SourceStream::Kind::Subtitle) {
                stream.specifier = QStringLiteral("0:5");
                stream.index = 5;
            }
        }
        item->source = std::make_shared<const SourceFacts>(std::move(facts));
    }
    // The build's messages, shown by the window as ever.
    CmdlineHost& windowsHost = cmdlineHost();
    FakeCmdlineHost watching;
    watching.next = &windowsHost;
    setCmdlineHost(&watching);
    const auto restoreHost = qScopeGuard([&] { setCmdlineHost(&windowsHost); });
    // Read at its own pace, so that its last run is caught as it runs.
    item->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-re");
    if (c.twoPass) {
        item->general()->EncodeOption_XPassEncoding = 1;
        VideoObject& video = *item->video();
        video.CRF = -1;
        video.QVideo = -1;
        video.bitratePreset = 4;
    }
    if (c.stabilised) {
        auto stabilise = std::make_shared<FilterObject>();
        stabilise->filterType = QStringLiteral("Video Stabilization");
        stabilise->VidStabSmoothing = 10;
        stabilise->VidStabMaxshift = stabilise->VidStabMaxangle = -1;
        stabilise->VidStabZoom = 100;
        stabilise->VidStabZoomspeed = 25;
        stabilise->VidStabOptZoom = 1;
        stabilise->VidStabInterpol = 2;
        stabilise->VidStabShakiness = 5;
        stabilise->VidStabAccuracy = 15;
        stabilise->VidStabStepsize = 6;
        stabilise->VidStabMincontrast = 30;
        item->EncodeFilterObjects = {stabilise};
    }
    MainThreadBeat beat;
    QStringList startCalls;
    if (c.heldFromTheStart) {
        ASSERT_NO_FATAL_FAILURE(startAllWhileHeld(beat, item));
    } else {
        // Watched, not held, from the click on: the start makes its work
        // files beside the window too.
        stallingFileSystemWatch(QDir(folder.path()).absolutePath().toUtf8().constData());
        clickLeftPane(120); // Start All
        // The last run encodes once the first has written what it reads.
        ASSERT_TRUE(runUntil(
            [&] {
                return item->Engine && item->Engine->worker() && item->Engine->worker()->isBusy()
                    && item->StatusText.startsWith(c.twoPass ? QStringLiteral("Encoding Pass two")
                                                             : QStringLiteral("Processing to"));
            },
            120000))
            << item->StatusText.toStdString() << "\n"
            << item->EncodeTerminalOutput.toStdString();
        startCalls = takeMainThreadCalls();
        ASSERT_FALSE(workFiles().isEmpty());
        ASSERT_FALSE(item->IsConverted);
        holdTheFolder(beat);
        ASSERT_NO_FATAL_FAILURE(expectTheNoticeOnTheRow(beat, item));
    }
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_FALSE(item->IsConverted);
    EXPECT_TRUE(startCalls.isEmpty()) << startCalls.join(QLatin1Char('\n')).toStdString();
    ASSERT_NO_FATAL_FAILURE(releaseUntil(beat, item, [&] { return item->IsConverted && jobsEnded(BatchItems); }));
    EXPECT_TRUE(runUntil([] { return workFiles().isEmpty(); }, 60000)) << workFiles().join(u' ').toStdString();

    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    ASSERT_TRUE(item->outputFile);
    const QString output = item->outputFile->path();
    for (const char* selector : {"v:0", "a:0"}) {
        const std::optional<DecodedStream> written = decodedStream(output, QLatin1String(selector));
        const std::optional<DecodedStream> given = decodedStream(source, QLatin1String(selector));
        ASSERT_TRUE(written && given) << selector;
        if (QLatin1String(selector) == QLatin1String("v:0")) {
            EXPECT_EQ(written->frames, given->frames) << "every picture";
        }
        EXPECT_NEAR(written->seconds, given->seconds, 0.1) << selector;
    }
    if (burns) {
        EXPECT_FALSE(decodedStream(output, QStringLiteral("s:0"))) << "burned in, not carried";
        // The cues show from 0.3 to 0.8 s and from 1.1 to 1.6 s: the words
        // are on the pictures of those times only, and on none where the
        // stream could not be taken out, as the build said.
        const auto changed = [&](int frame) {
            const QByteArray written = greyFrame(output, frame);
            const QByteArray given = greyFrame(source, frame);
            EXPECT_EQ(written.size(), given.size()) << "frame " << frame;
            int count = 0;
            for (qsizetype i = 0; i < std::min(written.size(), given.size()); ++i)
                count += std::abs(int(uchar(written[i])) - int(uchar(given[i]))) > 64;
            return count;
        };
        for (const int frame : {3, 13, 24, 34, 45}) {
            if (c.burn == Burn::Words && (frame == 13 || frame == 34)) {
                EXPECT_GT(changed(frame), 15) << "no words burned on frame " << frame;
            } else {
                EXPECT_LT(changed(frame), 5) << "words on frame " << frame;
            }
        }
    }
    if (c.burn == Burn::StreamNotThere) {
        ASSERT_EQ(watching.buildMessages.size(), 1);
        EXPECT_TRUE(watching.buildMessages.front().startsWith(QStringLiteral("Error reading subtitles.\r\n\r\n")));
    } else {
        EXPECT_TRUE(watching.buildMessages.isEmpty()) << watching.buildMessages.join(u'\n').toStdString();
    }
}

// A DVD title, its subtitle pictures burned in, with its .IFO beside it or
// without.
struct HeldDvdTitleCase {
    const char* name;
    bool withIfo;
};

class HeldDvdTitleTest : public HeldFolderFixture, public ::testing::WithParamInterface<HeldDvdTitleCase> {};

// Started with Start All while the title's folder holds: the start looks
// for the palette beside the window with its other looks, the window keeps
// turning, the row says which folder does not answer, and the main thread
// touches nothing there. Once it answers, the output holds every picture
// and the whole sound, and the line hands ffmpeg the .IFO where there is
// one: the subtitle pictures are burned in the colour of its palette, and
// in the guessed white without it.
TEST_P(HeldDvdTitleTest, ADvdTitlesPaletteIsLookedForBesideTheWindow)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    const bool withIfo = GetParam().withIfo;
    prefs().PrefSendtoTrash = false;
    const QString title = folder.filePath(QStringLiteral("VTS_01_1.VOB"));
    const QString ifo = folder.filePath(QStringLiteral("VTS_01_1.IFO"));
    ASSERT_TRUE(makeDvdTitle(title));
    // Red: the luma of its pictures tells it from the guessed white.
    const DvdColour red{81, 240, 90};
    if (withIfo) {
        ASSERT_TRUE(writeDvdTitleIfo(ifo, red));
    }
    addThroughTheChooser({title});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    ASSERT_TRUE(item->SubtitlesStreams.contains(QLatin1String("dvd_subtitle"))) << item->SubtitlesStreams.toStdString();
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("Hard");
    hard->StreamHardBurnStreamID = 0;
    item->EncodeSubtitleObjects = {hard};

    MainThreadBeat beat;
    ASSERT_NO_FATAL_FAILURE(startAllWhileHeld(beat, item));
    EXPECT_EQ(item->status, StatusQueued);
    EXPECT_FALSE(item->Engine);
    ASSERT_NO_FATAL_FAILURE(releaseUntil(beat, item, [&] { return item->IsConverted && jobsEnded(BatchItems); }));

    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    const QString& line = item->plan.encodeLine;
    EXPECT_EQ(line.count(QLatin1String(" -ifo_palette ")), withIfo ? 1 : 0) << line.toStdString();
    if (withIfo) {
        EXPECT_TRUE(line.contains(QLatin1String(" -ifo_palette ") + platform::quoteArg(ifo))) << line.toStdString();
    }
    ASSERT_TRUE(item->outputFile);
    const QString output = item->outputFile->path();
    for (const char* selector : {"v:0", "a:0"}) {
        const std::optional<DecodedStream> written = decodedStream(output, QLatin1String(selector));
        const std::optional<DecodedStream> given = decodedStream(title, QLatin1String(selector));
        ASSERT_TRUE(written && given) << selector;
        if (QLatin1String(selector) == QLatin1String("v:0")) {
            EXPECT_EQ(written->frames, given->frames) << "every picture";
        }
        EXPECT_NEAR(written->seconds, given->seconds, 0.1) << selector;
    }
    EXPECT_FALSE(decodedStream(output, QStringLiteral("s:0"))) << "burned in, not carried";
    // The first event shows from 0.3 to 0.8 s: its box (32x8 at 40,40) on
    // frame 13, its middle row read.
    const QByteArray frame = greyFrame(output, 13);
    ASSERT_EQ(frame.size(), 160 * 120);
    int luma = 0;
    for (int x = 44; x < 68; ++x)
        luma += uchar(frame[44 * 160 + x]);
    luma /= 24;
    if (withIfo) {
        EXPECT_NEAR(luma, red.y, 25) << "not burned in the .IFO's colour";
    } else {
        EXPECT_GT(luma, 180) << "not burned in the guessed white";
    }
}

INSTANTIATE_TEST_SUITE_P(Palette, HeldDvdTitleTest,
                         ::testing::Values(HeldDvdTitleCase{"WithItsIfo", true},
                                           HeldDvdTitleCase{"WithoutAnIfo", false}),
                         [](const ::testing::TestParamInfo<HeldDvdTitleCase>& info) {
                             return std::string(info.param.name);
                         });

using HeldTrimmedRecordingTest = HeldFolderFixture;

// A recording (MPEG TS, a key frame each second) trimmed from between two
// key frames, started while its folder holds: the start looks at the
// source beside the window, the key frame before the span is read for the
// file it found, and the main thread never looks at the source itself,
// neither as it starts nor as it builds the line. Once the folder answers,
// the output holds the span's pictures and sound, decoded from that key
// frame.
TEST_F(HeldTrimmedRecordingTest, ATrimmedRecordingsKeyFrameIsLookedUpForTheFileFoundBesideTheWindow)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefSendtoTrash = false;
    const QString source = folder.filePath(QStringLiteral("recording.ts"));
    ASSERT_TRUE(media_detail::ffmpegRun(userClipInputs(4.0)
                                        + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                      QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                                      QStringLiteral("-g"), QString::number(kUserClipRate),
                                                      QStringLiteral("-c:a"), QStringLiteral("mp2"), source}));
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01.5");
    item->EncodeTrimmingStop = QStringLiteral("00:00:02.5");
    item->EncodeTrimmingLength = QStringLiteral("00:00:01");

    MainThreadBeat beat;
    ASSERT_NO_FATAL_FAILURE(startAllWhileHeld(beat, item));
    ASSERT_NO_FATAL_FAILURE(releaseUntil(beat, item, [&] { return item->IsConverted && jobsEnded(BatchItems); }));

    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    EXPECT_TRUE(item->plan.planned.decodedFromKeyFrame) << item->plan.encodeLine.toStdString();
    ASSERT_TRUE(item->outputFile);
    const std::optional<DecodedStream> shown = decodedStream(item->outputFile->path(), QStringLiteral("v:0"));
    const std::optional<DecodedStream> heard = decodedStream(item->outputFile->path(), QStringLiteral("a:0"));
    ASSERT_TRUE(shown && heard);
    EXPECT_EQ(shown->frames, kUserClipRate) << "the span's second of pictures";
    EXPECT_NEAR(shown->seconds, 1.0, 0.1);
    EXPECT_NEAR(heard->seconds, 1.0, 0.1);
}

using HeldRefusedStartTest = HeldFolderFixture;

// A start whose build is refused once it has taken the output's name (an
// item left with no stream to write), started while the folder holds: once
// it answers the start is refused with the builder's reason, and the name
// it reserved goes beside the window, the main thread touching nothing in
// the folder.
TEST_F(HeldRefusedStartTest, ANameARefusedBuildReservedGoesBesideTheWindow)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefSendtoTrash = false;
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(makeTestClip(source, 1.0));
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    item->EncodeVideoStreamsObjects.clear();
    item->EncodeAudioStreamsObjects.clear();
    item->EncodeSubtitleObjects.clear();

    MainThreadBeat beat;
    ASSERT_NO_FATAL_FAILURE(startAllWhileHeld(beat, item));
    const QString folderPath = QDir(folder.path()).absolutePath();
    ASSERT_NO_FATAL_FAILURE(releaseUntil(beat, item, [&] {
        return !fakeDialogs.explanations.isEmpty() && jobsEnded(BatchItems) && !platform::folderIsHeld(folderPath)
            && nothingLeftForTheNextStart();
    }));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("source.mp4")});
    ASSERT_EQ(fakeDialogs.explanations.size(), 1);
    EXPECT_TRUE(fakeDialogs.explanations.front().contains(QLatin1String("would hold no stream")))
        << fakeDialogs.explanations.front().toStdString();
    EXPECT_FALSE(item->IsConverted);
    EXPECT_EQ(item->status, StatusIdle);
}

// The preview's outside player: a script, where the folder answers, that
// notes what it was handed and plays until it is ended. It is looked for
// first in `searched` as PATH's folders are (a folder of PATH on a mount
// that may not answer).
class FakePlayers : public PreviewPlayers {
public:
    FakePlayers(const QString& folder, const QString& searched)
        : notes(folder + QStringLiteral("/player-args.txt")), searched(searched)
    {
        path = folder + QStringLiteral("/player");
        QFile script(path);
        if (script.open(QIODevice::WriteOnly))
            script.write(
                QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\nexec sleep 60\n").arg(notes).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program(PreviewPlayer) override
    {
        if (QFileInfo(searched + QStringLiteral("/ffplay")).isExecutable())
            return searched + QStringLiteral("/ffplay");
        return path;
    }
    // What the player was handed, empty until it runs.
    QStringList arguments() const
    {
        QFile file(notes);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString path;
    QString notes;
    QString searched;
};

// Held from the click on Preview (its start waits), or from its encode on
// (the look at its clip and the making of the conversion's work file wait).
struct HeldPreviewCase {
    const char* name;
    bool heldFromTheEncode;
};

class HeldPreviewTest : public HeldHomeFixture, public ::testing::WithParamInterface<HeldPreviewCase> {
protected:
    void SetUp() override
    {
        HeldHomeFixture::SetUp();
        ASSERT_TRUE(answering.isValid());
        players = std::make_unique<FakePlayers>(answering.path(), folder.path());
        setPreviewPlayersForTesting(players.get());
    }
    void TearDown() override
    {
        setPreviewPlayersForTesting(nullptr);
        HeldHomeFixture::TearDown();
    }

    QTemporaryDir answering;
    std::unique_ptr<FakePlayers> players;
};

// A preview asked for in the preview window while the clip's folder and
// the per-user folder hold (or held as it encodes): it waits beside the
// window, whose event loop keeps turning, and the row says which folder
// does not answer. Once it answers, the clip is encoded and converted in
// the work folder and the player is handed the conversion, which holds the
// range asked for (two seconds of pictures, no sound), the player looked
// for beside the window in a folder of PATH there; once stopped, the clip
// and the conversion are gone, the main thread having touched nothing
// there.
TEST_P(HeldPreviewTest, APreviewWaitsBesideTheWindowForItsFoldersAndPlaysOnceTheyAnswer)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefPreviewPlayer = 0; // ffplay, on a conversion of the clip
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(makeTestClip(source, 4.0));
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    selectRow(0);
    WindowPreview& preview = WindowPreview::instance();
    MainThreadBeat beat;
    if (GetParam().heldFromTheEncode) {
        // Read at its own pace, so that its encode is caught as it runs.
        item->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-re");
        preview.PreviewButton->click();
        ASSERT_TRUE(runUntil([&] { return item->Engine && item->Engine->worker() && item->Engine->worker()->isBusy(); },
                             120000));
        holdTheFolder(beat);
    } else {
        holdTheFolder(beat);
        preview.PreviewButton->click();
        EXPECT_FALSE(item->Engine);
    }
    ASSERT_NO_FATAL_FAILURE(expectTheNoticeOnTheRow(beat, item));
    EXPECT_TRUE(players->arguments().isEmpty());
    expectTheWindowNeverWaited(beat);
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runUntil([&] { return !players->arguments().isEmpty(); }, 300000))
        << item->EncodeTerminalOutput.toStdString();
    const QString converted = players->arguments().constLast();
    ASSERT_TRUE(item->outputPreviewFile);
    const QString clip = item->outputPreviewFile->path();
    const QJsonArray streams = probe(converted).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 1) << "the sound was asked to be muted";
    const std::optional<DecodedStream> shown = decodedStream(converted, QStringLiteral("v:0"));
    const std::optional<DecodedStream> given = decodedStream(source, QStringLiteral("v:0"));
    ASSERT_TRUE(shown && given);
    EXPECT_EQ(shown->frames, given->frames / 2) << "every picture of the first two seconds";
    EXPECT_NEAR(shown->seconds, 2.0, 0.1);

    preview.StopButton->click();
    ASSERT_TRUE(runUntil([&] { return jobsEnded(BatchItems) && preview.PreviewButton->isVisibleTo(&preview); }, 60000));
    ASSERT_TRUE(runUntil(nothingLeftForTheNextStart, 60000));
    rowTexts(0);
    expectNoMainThreadCalls();
    EXPECT_TRUE(converted.startsWith(engine::privateWorkFolder())) << converted.toStdString();
    EXPECT_TRUE(runUntil([&] { return !QFile::exists(clip) && !QFile::exists(converted); }, 60000));
    EXPECT_TRUE(workFiles({QStringLiteral("qtfile-*")}).isEmpty());
    EXPECT_FALSE(item->IsConverted);
}

// A tool window's pictures made through work files: the preview window's
// frame, or the trimming window's frame of its range's start and the film
// strip. Each asks for them, and says when they are there.
struct WindowFramesCase {
    const char* name;
    std::function<void()> ask;
    std::function<bool()> shown;
    QStringList files; // the names of its work files
};

class HeldWindowFramesTest : public HeldHomeFixture, public ::testing::WithParamInterface<WindowFramesCase> {};

// The pictures asked for while the work folder holds: the window's event
// loop keeps turning and the main thread touches nothing there; once it
// answers the pictures are shown and their files are gone.
TEST_P(HeldWindowFramesTest, AToolWindowsPicturesWaitBesideTheWindowForItsWorkFolder)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    const WindowFramesCase& c = GetParam();
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(makeTestClip(source, 2.0));
    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    selectRow(0);
    MainThreadBeat beat;
    holdTheFolder(beat);
    c.ask();
    ASSERT_TRUE(runUntil([] { return stallingFileSystemWaitingCount() > 0; }, 60000));
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_FALSE(c.shown());
    ASSERT_NO_FATAL_FAILURE(releaseUntil(beat, BatchItems.at(0), c.shown));
    EXPECT_TRUE(runUntil([&c] { return workFiles(c.files).isEmpty(); }, 60000))
        << workFiles(c.files).join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Preview, HeldPreviewTest,
                         ::testing::Values(HeldPreviewCase{"HeldFromTheClick", false},
                                           HeldPreviewCase{"HeldFromTheEncode", true}),
                         [](const ::testing::TestParamInfo<HeldPreviewCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(
    Frames, HeldWindowFramesTest,
    ::testing::Values(WindowFramesCase{"ThePreviewWindowsFrame",
                                       [] {
                                           BatchItems.at(0)->sliderImages = QImage(800, 60, QImage::Format_RGB32);
                                           WindowPreview::instance().Previewbeeld1 = QImage();
                                           WindowPreview::instance().PreviewUpdate();
                                       },
                                       [] { return WindowPreview::instance().Previewbeeld1.size() == QSize(100, 60); },
                                       {QStringLiteral("preview-*")}},
                      WindowFramesCase{"TheTrimmingWindowsFrameAndFilmStrip",
                                       [] {
                                           BatchItems.at(0)->sliderImages = QImage();
                                           WindowTrimming& trimming = WindowTrimming::instance();
                                           trimming.beeld = QImage();
                                           trimming.TrimTimeSlide->Initialise(BatchItems.at(0)->PlayTime);
                                           trimming.previewTrim();
                                           trimming.buildSliderImages();
                                       },
                                       [] {
                                           const WindowTrimming& trimming = WindowTrimming::instance();
                                           return !trimming.grabsFrame() && !trimming.beeld.isNull()
                                               && !BatchItems.at(0)->sliderImages.isNull();
                                       },
                                       {QStringLiteral("trim-*"), QStringLiteral("strip-*")}}),
    [](const ::testing::TestParamInfo<WindowFramesCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    WorkFiles, HeldEndWorkFilesTest,
    ::testing::Values(
        WorkFilesCase{"TwoPasses", true, false, false}, WorkFilesCase{"TwoPassesHeldFromTheStart", true, false, true},
        WorkFilesCase{"Stabilised", false, true, false}, WorkFilesCase{"StabilisedHeldFromTheStart", false, true, true},
        WorkFilesCase{"BurnedInSubtitle", false, false, false, Burn::Words},
        WorkFilesCase{"BurnedInSubtitleHeldFromTheStart", false, false, true, Burn::Words},
        WorkFilesCase{"ASubtitleStreamNotThereHeldFromTheStart", false, false, true, Burn::StreamNotThere}),
    [](const ::testing::TestParamInfo<WorkFilesCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    JobFiles, MainThreadFilesTest,
    ::testing::Values(FilesCase{"APlainEncode", false, false, Held::Never},
                      FilesCase{"OverAnEarlierOutputWithTheSourceToTheTrash", true, true, Held::Never},
                      FilesCase{"APlainEncodeWhileTheFolderHoldsItsStart", false, false, Held::FromTheStart},
                      FilesCase{"OverAnEarlierOutputWhileTheFolderHoldsItsStart", true, true, Held::FromTheStart},
                      FilesCase{"APlainEncodeWhileTheFolderHoldsItsEnd", false, false, Held::FromTheEncode},
                      FilesCase{"OverAnEarlierOutputWhileTheFolderHoldsItsEnd", true, true, Held::FromTheEncode}),
    [](const ::testing::TestParamInfo<FilesCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
