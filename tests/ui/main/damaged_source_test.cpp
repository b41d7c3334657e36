// Sources that are not whole, added, given a built-in preset and started as
// a user does with "send the source to the trash" on: a file cut off part
// way (its header still gives the whole length), one with noise in its
// middle, one whose end was overwritten with zeros. Each job ends failed
// with what happened on its row; its output stays for the user to judge and
// the row names it, its source stays where it is and the after-job action
// does not run, while a whole source beside them finishes and goes to the
// trash. A recording whose sound stops before its picture is whole.

#include "batch_list_fixture.h"

#include "batch/output_reservations.h"
#include "controls/canvas.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "support/recorded_media.h"
#include "ui/aux/window_ffmpeg_log.h"
#include "ui/presets/preset_apply.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <map>

namespace kestrova::test {
namespace {

class DamagedSourceTest : public TrashOnFixture {
protected:
    void SetUp() override
    {
        TrashOnFixture::SetUp();
        prefs().PrefAfterFinished = AfterFinishedShowFile;
        // Even where failed outputs go, a damaged source's stays.
        prefs().PrefDeleteTargetFileafterError = true;
        prefs().PrefMaxBatchThreads = 2;
    }

    // Add Files with `files`, the preset of each row, Start All, and the
    // event loop until every job has ended. Empty when that failed.
    std::vector<BatchItemPtr> addAndStartAll(const QStringList& files, const std::vector<const char*>& presets)
    {
        showList();
        window->CanvasLeftPaneSize_MouseDown(0, 0); // the wide pane, with its captions
        fakeDialogs.chosenFiles = files;
        clickLeftPane(20);
        fakeDialogs.chosenFiles.clear();
        if (!runUntil([] { return !importIsRunning(); }) || BatchItems.count() != files.size()) {
            ADD_FAILURE() << "the import gave " << BatchItems.count() << " items";
            return {};
        }
        for (int row = 0; row < int(presets.size()); ++row) {
            batchListView().SelectedBatchIndex = row;
            PresetApplySteps steps;
            applyPresetChoice({QLatin1String(presets[size_t(row)]), QString()}, {}, steps);
        }
        const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
        clickLeftPane(120);
        const bool ended = runUntil([&] { return jobsEnded(items); }, 300000);
        if (!ended) {
            ADD_FAILURE() << "the jobs did not end";
            return {};
        }
        return items;
    }

    // The seconds ffprobe gives the first stream of `type`, or the whole file.
    static double durationOf(const QString& path, const QString& type = QString())
    {
        const QJsonObject description = probe(path);
        if (type.isEmpty())
            return description.value(QStringLiteral("format"))
                .toObject()
                .value(QStringLiteral("duration"))
                .toString()
                .toDouble();
        for (const QJsonValue& stream : description.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject s = stream.toObject();
            if (s.value(QStringLiteral("codec_type")).toString() != type)
                continue;
            const QString own = s.value(QStringLiteral("duration")).toString();
            if (!own.isEmpty())
                return own.toDouble();
            // Matroska keeps it in a tag.
            return QTime::fromString(
                       s.value(QStringLiteral("tags")).toObject().value(QStringLiteral("DURATION")).toString().left(12),
                       QStringLiteral("HH:mm:ss.zzz"))
                       .msecsSinceStartOfDay()
                / 1000.0;
        }
        return -1;
    }

    // A failed item: its source in place and not sent to the trash, its
    // output kept and named on its row with the reason, "Retry" beside.
    void expectKeptAsDamaged(int row, const BatchItemPtr& item)
    {
        SCOPED_TRACE(item->sourcePath->path().toStdString());
        EXPECT_FALSE(item->IsConverted);
        ASSERT_TRUE(item->failure.isSet());
        EXPECT_TRUE(QFileInfo::exists(item->sourcePath->path())) << "the source stays where it is";
        EXPECT_FALSE(trash.moved().contains(item->sourcePath->path())) << "a damaged source is never trashed";
        ASSERT_TRUE(item->outputFile);
        const QString kept = item->failure.keptOutput();
        EXPECT_EQ(kept, item->outputFile->path());
        EXPECT_TRUE(QFileInfo(kept).size() > 0) << "the output stays";
        EXPECT_TRUE(item->EncodeTerminalOutput.contains(QStringLiteral("The output is kept: ") + kept));
        const auto texts = rowTexts(row);
        EXPECT_TRUE(findText(texts, item->failure.reason().left(20))) << "no reason on the row";
        EXPECT_TRUE(findExact(texts, QStringLiteral("Retry")));
        // The row names the file its reason sends the user to, not the one
        // a retry would write beside it.
        EXPECT_TRUE(findText(texts, QFileInfo(kept).fileName())) << "the kept output is not named";
        EXPECT_FALSE(findText(texts, QFileInfo(kept).completeBaseName() + QStringLiteral("-0")));
    }
};

TEST_F(DamagedSourceTest, ACutSourceEndsFailedWithItsOutputAndItsSourceKept)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    const QString cutMp4 = sources.filePath(QStringLiteral("download cut.mp4"));
    const QString cutMkv = sources.filePath(QStringLiteral("recording cut.mkv"));
    const QString whole = sources.filePath(QStringLiteral("whole.mp4"));
    for (const auto& [cut, ext] : {std::pair{cutMp4, ".mp4"}, std::pair{cutMkv, ".mkv"}}) {
        const QString full = sources.filePath(QStringLiteral("full") + QLatin1String(ext));
        ASSERT_TRUE(makeWholeClip(full, 10.0));
        ASSERT_TRUE(makeCutCopy(full, cut, 0.3));
        QFile::remove(full);
    }
    ASSERT_TRUE(makeWholeClip(whole, 2.0));

    const std::vector<BatchItemPtr> items = addAndStartAll(
        {cutMp4, cutMkv, whole}, {"MATROSKA Container [.mkv]", "MP4 Container [.mp4]", "MATROSKA Container [.mkv]"});
    ASSERT_EQ(items.size(), 3u);
    // The header gives the whole length; each stream's is measured by it.
    EXPECT_EQ(items[0]->PlayTime, QStringLiteral("00:00:10.00"));
    static const QRegularExpression reason(QStringLiteral("^Video (\\d+\\.\\d) s of 10\\.0 s, audio (\\d+\\.\\d) s of "
                                                          "10\\.0 s(, .*)?; the source seems damaged or cut$"));
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const BatchItem& item = *items[size_t(row)];
        expectKeptAsDamaged(row, items[size_t(row)]);
        const QRegularExpressionMatch m = reason.match(item.failure.reason());
        ASSERT_TRUE(m.hasMatch()) << item.failure.reason().toStdString();
        const double shown = m.captured(1).toDouble();
        EXPECT_GT(shown, 1.0);
        EXPECT_LT(shown, 4.5);
        EXPECT_NEAR(durationOf(item.outputFile->path(), QStringLiteral("video")), shown, 0.5);
    }
    EXPECT_TRUE(items[0]->outputFile->path().endsWith(QLatin1String(".mkv")));
    EXPECT_TRUE(items[1]->outputFile->path().endsWith(QLatin1String(".mp4")));

    // The whole source beside them: done, trashed, its output shown.
    const BatchItem& done = *items[2];
    EXPECT_TRUE(done.IsConverted) << done.EncodeTerminalOutput.right(800).toStdString();
    EXPECT_FALSE(done.failure.isSet());
    EXPECT_EQ(trash.moved(), QStringList{whole});
    ASSERT_TRUE(done.outputFile);
    // Shown beside the window.
    EXPECT_TRUE(runEventsUntil([&] { return !fileManager.revealed().isEmpty(); }));
    EXPECT_EQ(fileManager.revealed(), QStringList{done.outputFile->path()});
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("3 Files 0 Queues 2 Failed"));
}

TEST_F(DamagedSourceTest, NoiseInTheMiddleOrZerosOverTheEndKeepTheSourceAndSayWhatHappened)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    const QString noisy = sources.filePath(QStringLiteral("noisy.mkv"));
    const QString zeroed = sources.filePath(QStringLiteral("zeroed.mp4"));
    const QString whole = sources.filePath(QStringLiteral("whole.mkv"));
    ASSERT_TRUE(makeCameraClip(whole, 10.0));
    ASSERT_TRUE(makeNoisyCopy(whole, noisy, 6000));
    const QString fullMp4 = sources.filePath(QStringLiteral("full.mp4"));
    ASSERT_TRUE(makeCameraClip(fullMp4, 10.0));
    ASSERT_TRUE(makeZeroedTailCopy(fullMp4, zeroed, 0.4));
    // Where in their time the noise and the zeros begin.
    const std::optional<double> noiseAt = packetTimeAtByte(whole, QFileInfo(whole).size() / 2);
    const std::optional<double> zerosAt =
        packetTimeAtByte(fullMp4, QFileInfo(fullMp4).size() - qint64(double(QFileInfo(fullMp4).size()) * 0.4));
    ASSERT_TRUE(noiseAt && zerosAt);
    QFile::remove(fullMp4);

    const std::vector<BatchItemPtr> items = addAndStartAll(
        {noisy, zeroed, whole}, {"MATROSKA Container [.mkv]", "MP4 Container [.mp4]", "MATROSKA Container [.mkv]"});
    ASSERT_EQ(items.size(), 3u);
    for (int row : {0, 1})
        expectKeptAsDamaged(row, items[size_t(row)]);

    // The noise: a second of picture gone, its timestamps running on, so
    // that every stream lasts its 10 s; what came out of each stream and
    // what ffmpeg met there say so.
    static const QRegularExpression errors(
        QStringLiteral("^Video \\d+\\.\\d s of 10\\.0 s, audio \\d+\\.\\d s of 10\\.0 s, (\\d+ read errors?)?( and )?"
                       "(\\d+ decode errors?)?( at 00:00:(\\d\\d)| between 00:00:(\\d\\d) and 00:00:(\\d\\d))?; the "
                       "source seems damaged$"));
    const QRegularExpressionMatch noise = errors.match(items[0]->failure.reason());
    EXPECT_TRUE(noise.hasMatch()) << items[0]->failure.reason().toStdString();
    // The first error ffmpeg met is placed within a second of the noise
    // (the time is given in whole seconds), where ffmpeg's reports place
    // it at all: where they come too seldom (a fast encode) the span
    // between them is given.
    if (noise.hasCaptured(5)) {
        EXPECT_LE(std::abs(noise.captured(5).toInt() - *noiseAt), 1.0) << "the noise lies at " << *noiseAt;
    }
    if (noise.hasCaptured(6)) {
        EXPECT_GE(*noiseAt, noise.captured(6).toInt() - 1.0) << "the noise lies at " << *noiseAt;
        EXPECT_LE(*noiseAt, noise.captured(7).toInt() + 1.0) << "the noise lies at " << *noiseAt;
    }
    EXPECT_GT(durationOf(items[0]->outputFile->path(), QStringLiteral("video")), 9.5);

    // The zeros: the picture and the sound stop at 6 s.
    static const QRegularExpression shortStreams(
        QStringLiteral("^Video (\\d+\\.\\d) s of 10\\.0 s, audio \\d+\\.\\d s of 10\\.0 s, \\d+ decode errors( at "
                       "00:00:0(\\d)| between 00:00:0(\\d) and 00:00:(\\d\\d))?; the source seems damaged or cut$"));
    const QRegularExpressionMatch zeros = shortStreams.match(items[1]->failure.reason());
    ASSERT_TRUE(zeros.hasMatch()) << items[1]->failure.reason().toStdString();
    if (zeros.hasCaptured(3)) {
        EXPECT_LE(std::abs(zeros.captured(3).toInt() - *zerosAt), 1.0) << "the zeros begin at " << *zerosAt;
    }
    if (zeros.hasCaptured(4)) {
        EXPECT_GE(*zerosAt, zeros.captured(4).toInt() - 1.0) << "the zeros begin at " << *zerosAt;
        EXPECT_LE(*zerosAt, zeros.captured(5).toInt() + 1.0) << "the zeros begin at " << *zerosAt;
    }
    EXPECT_NEAR(zeros.captured(1).toDouble(), durationOf(items[1]->outputFile->path(), QStringLiteral("video")), 0.1);
    EXPECT_LT(zeros.captured(1).toDouble(), 8.0);

    // The whole source: done with no word of damage, and trashed.
    const BatchItem& done = *items[2];
    EXPECT_TRUE(done.IsConverted) << done.EncodeTerminalOutput.right(800).toStdString();
    EXPECT_FALSE(done.failure.isSet());
    EXPECT_EQ(trash.moved(), QStringList{whole});
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("3 Files 0 Queues 2 Failed"));
}

TEST_F(DamagedSourceTest, ASoundTrackShorterThanThePictureIsWhole)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    const QString toMp3 = sources.filePath(QStringLiteral("camera.mp4"));
    const QString toMp4 = sources.filePath(QStringLiteral("screen.mp4"));
    ASSERT_TRUE(makeShortSoundClip(toMp3, 4.0, 3.0));
    ASSERT_TRUE(QFile::copy(toMp3, toMp4));

    const std::vector<BatchItemPtr> items = addAndStartAll({toMp3, toMp4}, {"MP3 [.mp3]", "MP4 Container [.mp4]"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->PlayTime, QStringLiteral("00:00:04.00"));
    for (const BatchItemPtr& item : items) {
        SCOPED_TRACE(item->sourcePath->path().toStdString());
        EXPECT_TRUE(item->IsConverted) << item->failure.reason().toStdString();
        EXPECT_FALSE(item->failure.isSet());
    }
    EXPECT_EQ(trash.moved().size(), 2);
    EXPECT_TRUE(trash.moved().contains(toMp3));
    EXPECT_TRUE(trash.moved().contains(toMp4));
    // The sound alone lasts as the sound did; the video keeps both lengths.
    EXPECT_NEAR(durationOf(items[0]->outputFile->path()), 3.0, 0.15);
    EXPECT_NEAR(durationOf(items[1]->outputFile->path(), QStringLiteral("video")), 4.0, 0.15);
    EXPECT_NEAR(durationOf(items[1]->outputFile->path(), QStringLiteral("audio")), 3.0, 0.15);
}

// A batch of damaged songs, two at a time: the failures go into one
// "FFmpeg Error Log", which lists every song with the reason its row shows,
// then each song's log under its name; once closed, the next failure opens
// a new one.
TEST_F(DamagedSourceTest, ABatchOfDamagedSongsOpensOneErrorLog)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    const QString whole = sources.filePath(QStringLiteral("whole.mp3"));
    ASSERT_TRUE(makeToneFile(whole, 6.0, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));
    QStringList songs;
    for (int i = 1; i <= 8; ++i) {
        songs << sources.filePath(QStringLiteral("song %1.mp3").arg(i));
        ASSERT_TRUE(makeGarbledSoundCopy(whole, songs.last()));
    }
    const std::vector<BatchItemPtr> items = addAndStartAll(songs, {});
    ASSERT_EQ(items.size(), size_t(songs.size()));

    const auto openLogs = [] {
        QList<WindowFFmpegLog*> logs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* log = qobject_cast<WindowFFmpegLog*>(widget); log && log->isVisible())
                logs << log;
        }
        return logs;
    };
    QList<WindowFFmpegLog*> logs = openLogs();
    ASSERT_EQ(logs.size(), 1) << "one error log for the batch";
    EXPECT_EQ(logs[0]->failureCount(), songs.size());
    const QString text = logs[0]->ffmpegErrorTxt->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("%1 jobs failed:\n").arg(songs.size()))) << text.left(400).toStdString();
    for (const BatchItemPtr& item : items) {
        SCOPED_TRACE(item->sourcePath->name().toStdString());
        ASSERT_TRUE(item->failure.isSet());
        EXPECT_TRUE(text.contains(item->sourcePath->name() + QStringLiteral(": ") + item->failure.reason() + u'\n'))
            << text.left(2000).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\n--- ") + item->sourcePath->name() + QStringLiteral(" ---\n")));
    }

    // Closed, the log goes; a song that fails again opens a new one.
    logs[0]->OKButton->click();
    runPendingEvents();
    EXPECT_TRUE(openLogs().isEmpty());
    clickLeftPane(120);
    ASSERT_TRUE(runUntil([&] { return jobsEnded(items) && !openLogs().isEmpty(); }, 300000));
    logs = openLogs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0]->failureCount(), songs.size());
    logs[0]->OKButton->click();
    runPendingEvents();
}

// Start All takes a red row again: each run takes the name of the output
// its last run failed with (the row's own file), never one beside it, and
// puts what it writes in that file's place only when it is whole. A run that
// fails again leaves the kept output exactly as it was; one that succeeds
// leaves its own file in that place.
TEST_F(DamagedSourceTest, ARedRowRunAgainTakesItsOutputsPlaceOnlyWhenWhole)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    // The journal the program keeps, so that a run may write over a file.
    ASSERT_TRUE(openReservationJournal(sources.filePath(QStringLiteral("reservations.journal"))).noJournal.isEmpty());
    const auto closeJournal = qScopeGuard([] { closeReservationJournal(); });
    const QString full = sources.filePath(QStringLiteral("full.mp4"));
    const QString cut = sources.filePath(QStringLiteral("download.mp4"));
    ASSERT_TRUE(makeWholeClip(full, 4.0));
    ASSERT_TRUE(makeCutCopy(full, cut, 0.4));
    const std::vector<BatchItemPtr> items = addAndStartAll({cut}, {"MATROSKA Container [.mkv]"});
    ASSERT_EQ(items.size(), 1u);
    const BatchItemPtr item = items[0];
    expectKeptAsDamaged(0, item);
    const QString own = item->failure.keptOutput();
    const QByteArray first = fileBytes(own);
    const QDir folder = QFileInfo(own).dir();
    const auto filesThere = [&] { return folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QStringList once = filesThere();
    ASSERT_EQ(once, QStringList{QFileInfo(own).fileName()});

    // Start All, and the event loop until the row's new run has ended.
    const auto runAgain = [&] {
        if (WindowFFmpegLog* log = WindowFFmpegLog::existing())
            log->OKButton->click();
        runPendingEvents();
        clickLeftPane(120);
        ASSERT_FALSE(jobsEnded(items)) << "not started: "
                                       << fakeDialogs.explanations.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(runUntil([&] { return jobsEnded(items); }, 120000));
    };
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        runAgain();
        expectKeptAsDamaged(0, item);
        EXPECT_EQ(item->failure.keptOutput(), own);
        EXPECT_EQ(filesThere(), once);
        EXPECT_EQ(fileBytes(own), first) << "the kept output as it was";
        EXPECT_TRUE(item->EncodeTerminalOutput.contains(
            QStringLiteral("What this run wrote is not kept: the earlier file is back in its place, as it was: ")
            + QDir::toNativeSeparators(own)))
            << item->EncodeTerminalOutput.right(800).toStdString();
    }

    // The source made whole again: the run succeeds into the same file.
    ASSERT_TRUE(QFile::remove(cut));
    ASSERT_TRUE(QFile::copy(full, cut));
    runAgain();
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(800).toStdString();
    ASSERT_TRUE(item->outputFile);
    EXPECT_EQ(item->outputFile->path(), own);
    EXPECT_EQ(filesThere(), once);
    EXPECT_NEAR(durationOf(own, QStringLiteral("video")), 4.0, 0.3);
}

// Without a journal no run writes over a file: a red row run again writes
// beside the output its last run left, which stays as it was.
TEST_F(DamagedSourceTest, WithoutAJournalARedRowRunAgainWritesBesideItsKeptOutput)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    const QString full = sources.filePath(QStringLiteral("full.mp4"));
    const QString cut = sources.filePath(QStringLiteral("download.mp4"));
    ASSERT_TRUE(makeWholeClip(full, 4.0));
    ASSERT_TRUE(makeCutCopy(full, cut, 0.4));
    const std::vector<BatchItemPtr> items = addAndStartAll({cut}, {"MATROSKA Container [.mkv]"});
    ASSERT_EQ(items.size(), 1u);
    const QString own = items[0]->failure.keptOutput();
    ASSERT_FALSE(own.isEmpty());
    const QByteArray first = fileBytes(own);
    if (WindowFFmpegLog* log = WindowFFmpegLog::existing())
        log->OKButton->click();
    runPendingEvents();
    clickLeftPane(120);
    ASSERT_TRUE(runUntil([&] { return jobsEnded(items); }, 120000));
    ASSERT_TRUE(items[0]->failure.isSet());
    EXPECT_EQ(QFileInfo(items[0]->failure.keptOutput()).fileName(), QStringLiteral("download-0.mkv"));
    EXPECT_EQ(fileBytes(own), first) << "the output the first run left, as it was";
}

// Red rows whose outputs were kept, Start All, and the same tile (Stop now)
// while the first runs write: every kept output is exactly as it was, those
// whose runs had begun and those still queued, nothing is left beside them,
// and each row is red again, naming its output, as before the start.
TEST_F(DamagedSourceTest, AStopOfRedRowsRunAgainLeavesEveryKeptOutputAsItWas)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    ASSERT_TRUE(openReservationJournal(sources.filePath(QStringLiteral("reservations.journal"))).noJournal.isEmpty());
    const auto closeJournal = qScopeGuard([] { closeReservationJournal(); });
    const QString full = sources.filePath(QStringLiteral("full.mp4"));
    ASSERT_TRUE(makeWholeClip(full, 20.0));
    QStringList cuts;
    for (int i = 1; i <= 6; ++i) {
        cuts << sources.filePath(QStringLiteral("download %1.mp4").arg(i));
        ASSERT_TRUE(makeCutCopy(full, cuts.last(), 0.4));
    }
    const std::vector<BatchItemPtr> items =
        addAndStartAll(cuts, std::vector<const char*>(6, "MATROSKA Container [.mkv]"));
    ASSERT_EQ(items.size(), 6u);
    std::map<QString, QByteArray> kept;
    for (int row = 0; row < 6; ++row) {
        expectKeptAsDamaged(row, items[size_t(row)]);
        const QString output = items[size_t(row)]->failure.keptOutput();
        kept[output] = fileBytes(output);
        // Read at its own pace from now on: its run lasts its 8 s.
        items[size_t(row)]->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-readrate 1");
    }
    const QDir folder = QFileInfo(kept.begin()->first).dir();
    const auto filesThere = [&] { return folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QStringList before = filesThere();
    if (WindowFFmpegLog* log = WindowFFmpegLog::existing())
        log->OKButton->click();
    runPendingEvents();

    clickLeftPane(120);
    // Stopped once a run has begun writing in its output's place.
    ASSERT_TRUE(runUntil([&] {
        return std::any_of(items.begin(), items.end(),
                           [](const BatchItemPtr& item) { return item->IsConverting && item->Encoding_Progress > 0; });
    }));
    const auto running =
        std::count_if(items.begin(), items.end(), [](const BatchItemPtr& item) { return item->IsConverting; });
    EXPECT_GE(running, 1);
    EXPECT_LT(running, 6) << "some still queued";
    clickLeftPane(120);
    ASSERT_TRUE(runUntil([&] { return jobsEnded(items); }, 120000));

    EXPECT_EQ(filesThere(), before) << "nothing left beside the kept outputs";
    for (int row = 0; row < 6; ++row) {
        const BatchItemPtr& item = items[size_t(row)];
        SCOPED_TRACE(item->sourcePath->name().toStdString());
        EXPECT_EQ(fileBytes(item->outputFile->path()), kept[item->outputFile->path()]) << "the kept output as it was";
        expectKeptAsDamaged(row, item);
    }
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("6 Files 0 Queues 6 Failed"));
}

} // namespace
} // namespace kestrova::test
