// The preview: its line, and whole previews on real ffmpeg with a fake
// player (a script that notes its arguments and waits to be ended).

#include "tools_fixture.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/output_naming.h"
#include "engine/engine_host.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "presets/preset_loader.h"
#include "records/batch_item.h"
#include "rules/container_rules.h"
#include "tools/preview_job.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Takes the place of the lookup that finds a player program, so tests decide which program a
// preview starts and can see whether one was looked for at all.
class FakePlayers : public PreviewPlayers {
public:
    QString program(PreviewPlayer player) override
    {
        // Noted before the answer is given, so a lookup that finds nothing is recorded too. An
        // empty list therefore shows that the preview ended before it got as far as the player.
        asked << player;
        return path;
    }
    // An empty path plays the part of a player that is not installed.
    QString path;
    QList<PreviewPlayer> asked;
};

// Gives each test an item to preview and a script as the player. The script's argument file is the
// link between the two processes: once it has content the player is running, and its lines show
// what the preview passed on.
class PreviewJobTest : public ToolJobTest {
protected:
    void SetUp() override
    {
        ToolJobTest::SetUp();
        // Only a pointer to the fixture's member is handed over, so TearDown has to take it back
        // before the fixture is destroyed.
        setPreviewPlayersForTesting(&players);
        argsFile = dir.filePath(QStringLiteral("player-args.txt"));
        // The script writes one argument per line and then turns into sleep. Because of exec no
        // shell stays in between, so ending the player process ends the sleep itself. The 60
        // seconds keep the player open until a test stops it, yet let it end by itself if none
        // does.
        players.path =
            writeText(QStringLiteral("player"),
                      QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\nexec sleep 60\n").arg(argsFile));
        // The preview starts the script as a program, which needs the execute bit.
        QFile(players.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        setPreviewPlayersForTesting(nullptr);
        ToolJobTest::TearDown();
    }

    // The clip has both a video and an audio stream, so tests can tell muted sound from sound that
    // was never there. The MP4 preset is applied through the item's place in the batch list. Null
    // means that the clip or the import failed, so callers assert the result.
    BatchItemPtr importClip(const QString& name)
    {
        const QString path = dir.filePath(name);
        if (!makeTestClip(
                path, 2, true,
                {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac")}))
            return nullptr;
        const BatchItemPtr item = importFile(path);
        if (item)
            useContainerPreset(BatchItems.indexOf(item), QStringLiteral("MP4"), QStringLiteral("MP4 Container [.mp4]"));
        return item;
    }

    // Returns an empty list while the script has not written yet, which makes it usable as a wait
    // condition. Skipping empty parts drops the piece after the last line break, but would also
    // drop an argument that is empty.
    QStringList playerArguments()
    {
        QFile file(argsFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static bool ended(const BatchItemPtr& item) { return jobDone(item); }

    FakePlayers players;
    QString argsFile;
    PreviewModeSettings PreviewSettings; // what the preview window hands to the start
};

TEST_F(PreviewJobTest, TheLineTakesTheRangeAndMutesTheAudio)
{
    const BatchItemPtr item = importClip(QStringLiteral("a.mp4"));
    ASSERT_TRUE(item);
    PreviewSettings.startSecond = 30;
    PreviewSettings.lengthText = QStringLiteral("05");
    // Only builds the line and starts nothing, so a start at second 30 does no harm with a clip of
    // 2 seconds.
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0), BuildRequest(PreviewSettings)));
    const QString line = item->plan.encodeLine;
    // The start second is written out as a time, 30 as 00:00:30, while the length text goes in
    // unchanged. The -an comes from the settings' default, as nothing here asks for muting. The
    // leading blank makes each piece match only at the start of an argument.
    for (const char* piece : {" -ss 00:00:30", " -t 05", " -an"})
        EXPECT_TRUE(line.contains(QLatin1String(piece))) << piece << " in " << line.toStdString();
}

TEST_F(PreviewJobTest, VlcPlaysTheClipUntilStopped)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(item);
    prefs().PrefPreviewPlayer = 1;
    // Puts the counter at 1 without a real job. Had the preview been counted only at its end it
    // would read 0 afterwards, and had it been counted only at its start, 2.
    batchScheduler().setRunningJobsForTesting(1); // another item encodes meanwhile
    QString error;
    ASSERT_TRUE(startPreviewJob(BatchItems.at(0), PreviewSettings, &error)) << error.toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return !playerArguments().isEmpty(); }, 60000));
    const QString clip = item->outputPreviewFile->path();
    // Compares the whole list, so an extra argument or another order fails as well; the clip has
    // to come last.
    EXPECT_EQ(playerArguments(),
              (QStringList{QStringLiteral("--repeat"), QStringLiteral("--video-on-top"),
                           QStringLiteral("--no-one-instance"), clip}));
    EXPECT_TRUE(QFile::exists(clip));
    // The script would sleep on for up to a minute, so the stop is what ends the job here.
    item->Engine->requestStop();
    ASSERT_TRUE(runEventsUntil([&] { return ended(item); }, 30000));
    // The clip goes beside the window as the job ends.
    EXPECT_TRUE(runEventsUntil([&] { return !QFile::exists(clip); }, 30000));
    EXPECT_EQ(batchScheduler().runningJobs(), 1) << "the preview was not counted";
    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PreviewJobTest, TheFirstPlayerRowPlaysAConvertedClip)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(item);
    // Sound is kept on so that the conversion has an audio stream to work on; muted, the clip
    // would have no second codec to check.
    PreviewSettings.muteAudio = false;
    QString error;
    ASSERT_TRUE(startPreviewJob(BatchItems.at(0), PreviewSettings, &error)) << error.toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return !playerArguments().isEmpty(); }, 60000));
    // The player preference is left alone, which gives the first row. This player gets a converted
    // file, not the clip itself, as its last argument. It has to be probed now, while the player
    // runs, because both files are removed after the stop.
    const QString converted = playerArguments().constLast();
    const QStringList codecs = codecNames(probe(converted));
    EXPECT_EQ(codecs, (QStringList{QStringLiteral("mpeg4"), QStringLiteral("ac3")}));
    const QJsonArray streams = probe(converted).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams.at(1).toObject().value(QStringLiteral("channels")).toInt(), 2);
    const QString clip = item->outputPreviewFile->path();
    item->Engine->requestStop();
    ASSERT_TRUE(runEventsUntil([&] { return ended(item); }, 30000));
    EXPECT_TRUE(runEventsUntil([&] { return !QFile::exists(clip) && !QFile::exists(converted); }, 30000));
}

// A preview played to its end converted nothing: the row is as it was
// before, however long its ending takes, with no clip left.
TEST_F(PreviewJobTest, APreviewPlayedToItsEndLeavesTheRowAsItWas)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(item);
    // Replaces the fixture's script by one without the sleep: it notes its arguments and exits at
    // once, which to the preview is a clip played to its end.
    players.path = writeText(QStringLiteral("player"),
                             QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\n").arg(argsFile));
    QFile(players.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;
    ASSERT_TRUE(startPreviewJob(BatchItems.at(0), PreviewSettings, &error)) << error.toStdString();
    // Both conditions are needed: a job that failed before the player started would also have
    // ended, but without any arguments noted.
    ASSERT_TRUE(runEventsUntil([&] { return !playerArguments().isEmpty() && ended(item); }, 60000))
        << item->EncodeTerminalOutput.toStdString();
    EXPECT_FALSE(item->IsConverted) << "a preview is no conversion of the item";
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    EXPECT_EQ(item->Encoding_Progress, 0);
    const QString clip = item->outputPreviewFile->path();
    EXPECT_TRUE(runEventsUntil([&] { return !QFile::exists(clip); }, 30000));
}

// The clip is a file of the preview's own, which its end removes: it never
// takes the name of a file that stands there, the item's earlier output
// under its own name among them, "Always overwrite files" on or off.
TEST_F(PreviewJobTest, TheClipNeverTakesTheNameOfAFileThatStandsThere)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(item);
    // An empty noJournal text means that the journal was opened. It lies in the test folder and is
    // closed again at the end of the test.
    ASSERT_TRUE(openReservationJournal(dir.filePath(QStringLiteral("reservations.journal"))).noJournal.isEmpty());
    players.path = writeText(QStringLiteral("player"),
                             QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\n").arg(argsFile));
    QFile(players.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The output in a folder of its own, where it keeps the source's name.
    prefs().PrefOutputFolderSameAsSource = false;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    item->destinationPath = makeFile(dir.filePath(QStringLiteral("out")));
    // With the folder still empty, the proposed name is the plain clip.mp4, the very name a clip
    // of the preview could clash with. The assertion after it makes sure that the test really sets
    // up this clash.
    const QString earlier = proposedOutputFile(*item)->path();
    ASSERT_EQ(QFileInfo(earlier).fileName(), QStringLiteral("clip.mp4"));
    const QByteArray earlierBytes = "the user's earlier output";
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "always overwrite" : "numbered");
        prefs().PrefOverwriteFiles = overwrite;
        {
            QFile file(earlier);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlierBytes);
        }
        // Without this the second pass would find the arguments of the first and take them for a
        // player that has already run.
        QFile::remove(argsFile);
        QString error;
        ASSERT_TRUE(startPreviewJob(BatchItems.at(0), PreviewSettings, &error)) << error.toStdString();
        ASSERT_TRUE(runEventsUntil([&] { return !playerArguments().isEmpty() && ended(item); }, 60000))
            << item->EncodeTerminalOutput.toStdString();
        ASSERT_TRUE(item->outputPreviewFile);
        const QString clip = item->outputPreviewFile->path();
        // Checked apart from the bytes below: the clip is removed at the end, so sharing the path
        // would cost the user the earlier output even if the encode had left it alone.
        EXPECT_NE(QFileInfo(clip).absoluteFilePath(), QFileInfo(earlier).absoluteFilePath());
        EXPECT_TRUE(runEventsUntil([&] { return !QFile::exists(clip); }, 30000)) << clip.toStdString();
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the earlier output is gone";
        EXPECT_EQ(file.readAll(), earlierBytes);
    }
    closeReservationJournal();
}

TEST_F(PreviewJobTest, AStopDuringTheEncodeOrAMissingPlayerPlaysNothing)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(item);
    // Stopped as soon as the scheduler has started it, its encode running.
    const QMetaObject::Connection atStart =
        QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted,
                         [](JobController* controller) { controller->requestStop(); });
    QString error;
    ASSERT_TRUE(startPreviewJob(BatchItems.at(0), PreviewSettings, &error));
    ASSERT_TRUE(runEventsUntil([&] { return ended(item); }, 30000));
    // The handler stops whatever job starts next, so it must be gone before the second preview,
    // which has to get as far as looking for its player.
    QObject::disconnect(atStart);
    // The stop came during the encode, and the player is looked up only after that, so no lookup
    // may have been recorded.
    EXPECT_TRUE(players.asked.isEmpty());

    players.path.clear();
    // The start succeeds even without a player, as the lookup comes later in the job. The user
    // therefore learns of it through a message and not through the error text.
    ASSERT_TRUE(startPreviewJob(BatchItems.at(0), PreviewSettings, &error));
    ASSERT_TRUE(runEventsUntil([&] { return ended(item); }, 30000));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QLatin1String("not found"))) << host.messages[0].toStdString();

    // The flag is set by hand in place of a running conversion. The start must refuse at once with
    // a reason; afterwards the flag is cleared so that the item does not go into the teardown
    // looking busy.
    item->IsConverting = true;
    EXPECT_FALSE(startPreviewJob(BatchItems.at(0), PreviewSettings, &error));
    EXPECT_TRUE(error.contains(QLatin1String("being converted")));
    item->IsConverting = false;
}

} // namespace
