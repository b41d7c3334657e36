// The stream table through the program's own start: a fresh profile with
// Debian's ffmpeg runs no measurement (the built-in table is its own); an
// ffmpeg it does not know (a script in ffmpeg's place), added through the
// registration as the FFmpeg Manager adds one, is measured beside the
// window on the lanes the batch leaves (none while a job of it runs), its
// row telling how far it came; the window's close keeps what
// was measured, and the next start measures only the rest. The measurement
// is the real one on a few presets, sources and one encoder.

#include "app/application.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/messages.h"
#include "app/theme.h"
#include "batch/state_reset.h"
#include "engine/batch_scheduler.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/measured_tables.h"
#include "platform/network_status.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/record_types.h"
#include "rules/stream_table_measure.h"
#include "support/few_table_cells.h"
#include "support/main_window_fixture.h"
#include "support/test_support.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

using namespace kestrova;

namespace {

const QString debianFFmpeg = QStringLiteral("/usr/bin/ffmpeg");

// H.264 and VP9 pictures, AAC and FLAC sound, DV's sizes.
TableSelection fewCells()
{
    return test::fewTableCells(
        {QStringLiteral("h264"), QStringLiteral("vp9"), QStringLiteral("aac"), QStringLiteral("flac")},
        QStringLiteral("dvvideo"));
}
constexpr int kSteps = test::kFewTableSteps;

class StreamTableStart : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        if (!QFileInfo(debianFFmpeg).isExecutable())
            GTEST_SKIP() << "Debian's ffmpeg is not installed";
        // A quit an earlier test of this program asked (a window closed)
        // ends every event loop until the next exec(): it ends here.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        freshProgramState();
        // The measurements these tests wait on run beside the rest of the
        // suite at the tests' own priority, not below everything else.
        StreamTableMeasure::setRunPriority(platform::RunPriority::Inherited);
        platform::setNetworkStatusForTesting(&network);
        setDialogsForTesting(&fakeDialogs);
        setProgramEndForTesting([] {});
        QDir(platform::userDataFolder()).removeRecursively();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        measuredTables().stopAll();
        deleteMainWindow();
        platform::setNetworkStatusForTesting(nullptr);
        setDialogsForTesting(nullptr);
        setProgramEndForTesting({});
        QDir(platform::userDataFolder()).removeRecursively();
        initialiseModuleState();
        batchScheduler().reset();
        test::MainWindowFixture::TearDown();
    }

    // The program's start, up to its first frame's steps (the table of the
    // ffmpeg in use is looked for then); what the start-up reads is given
    // first, as a settings file would give it.
    void start(const TableSelection& selection = fewCells(), int holdAfter = 0)
    {
        runApplicationOpen(startup);
        measuredTables().setSelectionForTesting(selection);
        measuredTables().setHoldAfterForTesting(holdAfter);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    static QStringList kept(const QString& suffix)
    {
        QStringList files;
        QDirIterator it(QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables")),
                        {QStringLiteral("*") + suffix}, QDir::Files);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    static QString managerRow(int row)
    {
        QTreeWidget* list = WindowFFmpegManager::instance().FFmpegVersionList;
        return row < list->topLevelItemCount() ? list->topLevelItem(row)->text(0) : QString();
    }

    QString wrapper()
    {
        QString path = dir.filePath(QStringLiteral("ffmpeg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n# " + dir.path().toUtf8() + "\nexec " + debianFFmpeg.toUtf8() + " \"$@\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    platform::FakeNetworkStatus network;
    MainWindowStartup startup;
    FakeDialogs fakeDialogs;
    QTemporaryDir dir;
};

} // namespace

TEST_F(StreamTableStart, DebiansFFmpegIsKnownAtAFreshStartAndNothingIsMeasured)
{
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(debianFFmpeg);
    // The whole measurement, were it to run.
    start(TableSelection{});
    ASSERT_TRUE(test::runEventsUntil([] { return measuredTables().knownAsBuiltIn(debianFFmpeg); }, 60000));
    EXPECT_EQ(&streamTableInUse(), &debianStreamTable());
    EXPECT_EQ(measuredTables().measuringRuns(), 0);
    EXPECT_FALSE(measuredTables().percentDone(debianFFmpeg));
    EXPECT_TRUE(kept(QStringLiteral(".table")).isEmpty());
    EXPECT_TRUE(kept(QStringLiteral(".partial")).isEmpty());
}

TEST_F(StreamTableStart, AnAddedFFmpegIsMeasuredAndAQuitKeepsWhatWasMeasuredForTheNextStart)
{
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(debianFFmpeg);
    start(fewCells(), 4);
    ASSERT_TRUE(registerFFmpegExecutable(debianFFmpeg, QStringLiteral("ffmpeg")).registered);
    ASSERT_TRUE(test::runEventsUntil([] { return measuredTables().knownAsBuiltIn(debianFFmpeg); }, 60000));
    // The batch holds every lane, for an item into Matroska.
    prefs().PrefMaxBatchThreads = 1;
    batchScheduler().setRunningJobsForTesting(BatchScheduler::jobLimit());

    // Added as the FFmpeg Manager adds one: its row tells of the measure.
    const QString script = wrapper();
    ASSERT_TRUE(registerFFmpegExecutable(script, QStringLiteral("ffmpeg")).registered);
    const auto item = std::make_shared<BatchItem>();
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    BatchItems.append(item);
    // The measurement waits beside it, past the demand's beat, and goes on
    // once the batch gives the lanes back.
    ASSERT_TRUE(test::runEventsUntil([&] { return measuredTables().percentDone(script).has_value(); }, 60000));
    QElapsedTimer beside;
    beside.start();
    ASSERT_TRUE(test::runEventsUntil([&beside] { return beside.elapsed() > 2500; }, 60000));
    EXPECT_EQ(measuredTables().stepsMeasured(), 0);
    batchScheduler().setRunningJobsForTesting(0);
    ASSERT_TRUE(test::runEventsUntil([] { return measuredTables().stepsMeasured() == 4; }, 120000));
    EXPECT_FALSE(measuredTables().knownAsBuiltIn(script));
    const std::optional<int> percent = measuredTables().percentDone(script);
    ASSERT_TRUE(percent);
    EXPECT_GT(*percent, 0);
    EXPECT_LT(*percent, 100);
    // The measurement goes on beside the window: the row tells the share
    // done as it reloads, between the one read before and the one after.
    WindowFFmpegManager::instance().reloadRows();
    const std::optional<int> after = measuredTables().percentDone(script);
    ASSERT_TRUE(after);
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("^ffmpeg \\(Measuring\\.\\. (\\d+) %\\)$")).match(managerRow(1));
    ASSERT_TRUE(told.hasMatch()) << managerRow(1).toStdString();
    EXPECT_GE(told.captured(1).toInt(), *percent);
    EXPECT_LE(told.captured(1).toInt(), *after);
    EXPECT_EQ(managerRow(0), QStringLiteral("ffmpeg"));

    // The window closed, the program's loop ends: the measurement stops,
    // keeping its four steps.
    QTimer::singleShot(0, [] { EXPECT_TRUE(MainWindow::instance().close()); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(test::patientMs(20000));
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(measuredTables().percentDone(script));
    EXPECT_TRUE(kept(QStringLiteral(".table")).isEmpty());
    ASSERT_EQ(kept(QStringLiteral(".partial")).size(), 1);
    QFile partial(kept(QStringLiteral(".partial")).front());
    ASSERT_TRUE(partial.open(QIODevice::ReadOnly));
    const QString part = QString::fromUtf8(partial.readAll());
    EXPECT_EQ(part.count(QStringLiteral("done\t")), 4) << part.toStdString();
    partial.close();

    // The next start, the script in use (from the settings file): the rest
    // is measured, and the whole table kept in the part's place.
    deleteMainWindow();
    initialiseModuleState();
    batchScheduler().reset();
    start();
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    ASSERT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), script);
    ASSERT_TRUE(test::runEventsUntil([&] { return kept(QStringLiteral(".table")).size() == 1; }, 120000));
    ASSERT_TRUE(test::runEventsUntil([&] { return !measuredTables().percentDone(script); }, 60000));
    EXPECT_EQ(measuredTables().stepsMeasured(), kSteps - 4);
    EXPECT_TRUE(kept(QStringLiteral(".partial")).isEmpty());
    EXPECT_NE(&streamTableInUse(), &debianStreamTable());
    const CopyCell* vp9 = streamTableInUse().copyCell(QStringLiteral("MOV"), QStringLiteral(".mov"), TableStream::Video,
                                                      QStringLiteral("vp9"));
    ASSERT_TRUE(vp9);
    EXPECT_EQ(vp9->outcome, CopyOutcome::Refused);
    // The subtitle cells measured too: SubRip copied into Matroska, into
    // MOV as mov_text.
    QFile whole(kept(QStringLiteral(".table")).front());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const std::optional<StreamTable> table =
        keptTableFromText(QFileInfo(whole.fileName()).completeBaseName(), QString::fromUtf8(whole.readAll()));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->subtitleCells().size(), 2U);
    for (const SubtitleCell& cell : table->subtitleCells())
        EXPECT_TRUE(cell.kept()) << cell.container.toStdString() << " " << cell.reason().toStdString();
}

// The FFmpeg Manager opened from the window's header button while the
// script's measurement runs (its button shows the first row, Debian's, as
// the one in use): the measurement goes on under it to the whole table,
// and the script's row shows how far it came in full, its name column wide
// enough for the words.
TEST_F(StreamTableStart, TheFFmpegManagerShowsAMeasurementWholeAndNeverPausesIt)
{
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(debianFFmpeg);
    start(fewCells(), 4);
    ASSERT_TRUE(registerFFmpegExecutable(debianFFmpeg, QStringLiteral("ffmpeg")).registered);
    ASSERT_TRUE(test::runEventsUntil([] { return measuredTables().knownAsBuiltIn(debianFFmpeg); }, 60000));
    const QString script = wrapper();
    ASSERT_TRUE(registerFFmpegExecutable(script, QStringLiteral("ffmpeg")).registered);
    ASSERT_TRUE(test::runEventsUntil([] { return measuredTables().stepsMeasured() == 4; }, 120000));

    MainWindow& window = MainWindow::instance();
    WindowFFmpegManager& manager = WindowFFmpegManager::instance();
    manager.hide();
    bool debiansInUse = false;
    const QMetaObject::Connection inUse =
        QObject::connect(&measuredTables(), &MeasuredTables::tableInUseChanged,
                         [&debiansInUse](const QString& ffmpeg) { debiansInUse |= ffmpeg == debianFFmpeg; });
    test::clickWidgetAt(window.FFmpegInfoButton, QPointF(5, 5));
    ASSERT_TRUE(manager.isVisible());
    // Once Debian's table is in use (its facts read again).
    ASSERT_TRUE(test::runEventsUntil([&debiansInUse] { return debiansInUse; }, 60000));
    QObject::disconnect(inUse);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), debianFFmpeg);
    test::runPendingEvents();
    const std::optional<int> percent = measuredTables().percentDone(script);
    ASSERT_TRUE(percent) << "the measurement stopped as the manager opened";
    QTreeWidget* list = manager.FFmpegVersionList;
    ASSERT_EQ(list->topLevelItem(0)->text(1), debianFFmpeg);
    int row = 0;
    while (row < list->topLevelItemCount() && list->topLevelItem(row)->text(1) != script)
        ++row;
    ASSERT_LT(row, list->topLevelItemCount());
    const QString shown = QStringLiteral("ffmpeg (Measuring.. %1 %)").arg(*percent);
    EXPECT_EQ(managerRow(row), shown);
    // Drawn whole: the column is wide enough for the text and its margins.
    EXPECT_LE(list->fontMetrics().horizontalAdvance(shown) + 8, list->columnWidth(0));
    EXPECT_TRUE(list->topLevelItem(row)->toolTip(0).contains(
        QStringLiteral("Measuring what this ffmpeg writes.. %1 %").arg(*percent)));
    // The path beside it is shown too, cut in its middle where it must be.
    EXPECT_GE(list->columnWidth(1), 60);

    // Let go: the rest is measured under the open manager.
    measuredTables().setHoldAfterForTesting(0);
    ASSERT_TRUE(test::runEventsUntil([&] { return kept(QStringLiteral(".table")).size() == 1; }, 120000));
    ASSERT_TRUE(test::runEventsUntil([&] { return !measuredTables().percentDone(script); }, 60000));
    EXPECT_TRUE(manager.isVisible());
    EXPECT_EQ(measuredTables().stepsMeasured(), kSteps);
    EXPECT_TRUE(kept(QStringLiteral(".partial")).isEmpty());
    // Its row is its name again, in the column's own width.
    EXPECT_EQ(managerRow(row), QStringLiteral("ffmpeg"));
    EXPECT_EQ(list->columnWidth(0), 100);
    // Debian's stays the one in use, its own table with it.
    EXPECT_EQ(&streamTableInUse(), &debianStreamTable());
}

namespace {

// The program's runs waiting in `sleep`, by process id.
QStringList sleepingChildren()
{
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QStringList sleeping;
    for (const QString& thread : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& child :
             QString::fromLatin1(bytes(QStringLiteral("/proc/self/task/%1/children").arg(thread)))
                 .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (bytes(QStringLiteral("/proc/%1/comm").arg(child)).trimmed() == "sleep")
                sleeping << child;
    return sleeping;
}

} // namespace

// The window's batch leaves the measurement every lane while nothing of it
// is under way, and none while a job runs, however many lanes of its own
// limit it leaves free (one encode may thread across every processor), not
// even for the cells of the batch's own presets. (The script in ffmpeg's
// place waits while told to, as a long run would: the clips of the
// measurement are each a run that waits.)
TEST_F(StreamTableStart, AJobOfTheBatchPausesTheMeasurement)
{
    const QString slow = dir.filePath(QStringLiteral("slow"));
    QFile marker(slow);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString script = dir.filePath(QStringLiteral("ffmpeg"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n# " + dir.path().toUtf8() + "\ncase \"$2\" in -nostdin) [ -e '" + slow.toUtf8()
               + "' ] && exec sleep 600 ;; esac\nexec " + debianFFmpeg.toUtf8() + " \"$@\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(script);
    prefs().PrefMaxBatchThreads = 3; // four jobs at once
    start();
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: one lane in any case";
    // Nothing under way: the clips made side by side.
    ASSERT_TRUE(test::runEventsUntil([] { return sleepingChildren().size() >= 2; }, 60000));

    // One job of four, of an item into Matroska: every run on the lanes it
    // took is killed, and none starts beside it.
    const auto item = std::make_shared<BatchItem>();
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    BatchItems.append(item);
    batchScheduler().setRunningJobsForTesting(1);
    ASSERT_TRUE(test::runEventsUntil([] { return sleepingChildren().isEmpty(); }, 30000))
        << sleepingChildren().size() << " runs beside one job";
    // And stays so past the demand's beat.
    QElapsedTimer beside;
    beside.start();
    ASSERT_TRUE(test::runEventsUntil([&beside] { return beside.elapsed() > 1500; }, 60000));
    EXPECT_TRUE(sleepingChildren().isEmpty());

    // The batch's end gives the lanes back.
    batchScheduler().setRunningJobsForTesting(0);
    EXPECT_TRUE(test::runEventsUntil([] { return sleepingChildren().size() >= 2; }, 60000));
    measuredTables().stopAll();
    QFile::remove(slow);
}
