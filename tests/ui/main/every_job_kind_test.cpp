// Every kind of job through the one batch scheduler, the real engine and
// real ffmpeg (dvdauthor and genisoimage for the disc), on small generated
// clips: an encode, a two-pass encode, a merge, a DVD, images to movie,
// movie to images, a preview (played by a fake player that ends at once)
// and a file a watch folder sends. More are started than the job limit
// lets run; the scheduler's own events tell that no more than the limit
// held a place at any moment, that each job started and ended well, and
// ffprobe reads what each wrote. "Send Source File to the Trash" is on
// (the trash a fake): only the encodes send their sources; the tools' jobs
// leave every one of theirs in place.

#include "user_choices_fixture.h"

#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "platform/desktop_services.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/container_rules.h"
#include "support/movie_images.h"
#include "support/start_support.h"
#include "tools/images_to_movie_job.h"
#include "tools/movie_to_images_job.h"
#include "tools/preview_job.h"
#include "tools/watch_folders.h"
#include "ui/aux/terminal_window.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_watch_folder.h"

#include <QApplication>
#include <QDropEvent>
#include <QJsonArray>
#include <QMimeData>
#include <QUrl>

#include <map>

namespace kestrova::test {
namespace {

// A player that ends as soon as it is given the clip, noting it.
class EndingPlayers : public PreviewPlayers {
public:
    QString program(PreviewPlayer) override
    {
        ++asked;
        return path;
    }
    QString path;
    int asked = 0;
};

// What the scheduler told of one job.
struct Told {
    QString kind;
    bool holdsPlace = true;
    bool placeLeft = false;
    bool ended = false;
    bool converted = false;
};

class EveryJobKindTest : public UserChoicesTest {
protected:
    void SetUp() override
    {
        WatchFoldersLoaded = false;
        UserChoicesTest::SetUp();
        if (IsSkipped())
            return;
        prefs().PrefMaxBatchThreads = 1; // row "2": two jobs at once
        prefs().PrefStartEncodingAfterAddingFiles = false;
        prefs().PrefPreviewPlayer = 0;
        players.path = dir.filePath(QStringLiteral("player"));
        QFile script(players.path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setPreviewPlayersForTesting(&players);
        watching = QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted,
                                    [this](JobController* controller) { noteStart(controller); });
        prefs().PrefSendtoTrash = true;
        platform::setTrashServiceForTesting(&trash);
    }
    void TearDown() override
    {
        QObject::disconnect(watching);
        if (window)
            runEventsUntil([] { return !importIsRunning() && !anyBusy(); }, 20000);
        delete WindowWatchFolderNew::existing();
        WatchFoldersLoaded = false;
        setPreviewPlayersForTesting(nullptr);
        platform::setTrashServiceForTesting(nullptr);
        UserChoicesTest::TearDown();
    }

    static QString kindOf(const JobController& controller)
    {
        const Job& job = controller.job();
        if (job.is<jobs::Merge>())
            return QStringLiteral("merge");
        if (job.is<jobs::Disc>())
            return QStringLiteral("disc");
        if (job.is<jobs::Preview>())
            return QStringLiteral("preview");
        if (job.is<jobs::ImagesToMovie>())
            return QStringLiteral("images to movie");
        if (job.is<jobs::MovieToImages>())
            return QStringLiteral("movie to images");
        if (job.item->fromWatchFolder)
            return QStringLiteral("watched");
        return job.plan.passLines.isEmpty() ? QStringLiteral("encode") : QStringLiteral("two-pass");
    }

    // A job the scheduler started: counted while it holds its place, until
    // its last run has ended or its ending has begun.
    void noteStart(JobController* controller)
    {
        auto told = std::make_shared<Told>();
        told->kind = kindOf(*controller);
        told->holdsPlace = controller->job().holdsPlace();
        EXPECT_LE(batchScheduler().runningJobs(), BatchScheduler::jobLimit()) << told->kind.toStdString();
        if (told->holdsPlace)
            mostHeld = std::max(mostHeld, ++held);
        const auto leave = [this, told] {
            if (told->holdsPlace && !told->placeLeft) {
                told->placeLeft = true;
                --held;
            }
        };
        QObject::connect(controller, &JobController::leftLane, controller, leave);
        QObject::connect(controller, &JobController::ending, controller, [told, leave](bool converted) {
            leave();
            told->ended = true;
            told->converted = converted;
        });
        EXPECT_EQ(toldOf.count(told->kind), 0u) << told->kind.toStdString() << " started twice";
        toldOf[told->kind] = told;
    }
    bool ended(const char* kind) const
    {
        const auto found = toldOf.find(QLatin1String(kind));
        return found != toldOf.end() && found->second->ended;
    }
    // Started, ended and, except the preview, converted.
    void expectEndedWell(const char* kind)
    {
        SCOPED_TRACE(kind);
        const auto found = toldOf.find(QLatin1String(kind));
        ASSERT_NE(found, toldOf.end()) << "never started";
        EXPECT_TRUE(found->second->ended);
        if (found->second->holdsPlace) {
            EXPECT_TRUE(found->second->converted);
        }
    }

    // Files dropped on the window, as the user does while the left pane is
    // busy with a job.
    void dropFiles(const QStringList& files)
    {
        const qint64 before = BatchItems.count();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        const QPoint at(window->width() / 2, window->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        ASSERT_TRUE(
            runEventsUntil([&] { return BatchItems.count() == before + files.size() && !importIsRunning(); }, 60000));
    }
    BatchItemPtr itemOf(const QString& source) const
    {
        for (const BatchItemPtr& item : BatchItems) {
            if (item->sourcePath && item->sourcePath->path() == source)
                return item;
        }
        return nullptr;
    }
    QString madeClip(const QString& name, double seconds)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(makeTestClip(path, seconds, true, {QStringLiteral("-s"), QStringLiteral("160x120")}));
        return path;
    }
    static QStringList streamTypes(const QString& path)
    {
        QStringList types;
        for (const auto& s : probe(path).value(QStringLiteral("streams")).toArray())
            types << s.toObject().value(QStringLiteral("codec_type")).toString();
        return types;
    }
    static QString log(const BatchItemPtr& item) { return item ? item->EncodeTerminalOutput.right(800) : QString(); }

    EndingPlayers players;
    platform::FakeTrash trash;
    QMetaObject::Connection watching;
    std::map<QString, std::shared_ptr<Told>> toldOf;
    int held = 0;
    int mostHeld = 0;
};

TEST_F(EveryJobKindTest, EveryKindRunsThroughTheSchedulerWithinTheLimit)
{
    if (findTool(QStringLiteral("dvdauthor")).isEmpty() || findTool(QStringLiteral("genisoimage")).isEmpty()
        || findTool(QStringLiteral("isoinfo")).isEmpty()) {
        GTEST_SKIP() << "dvdauthor, genisoimage or isoinfo is not installed";
    }
    ASSERT_EQ(BatchScheduler::jobLimit(), 2);

    // The merge of a and b, started in its window: it joins the two rows
    // the batch holds as it starts, whatever is added after.
    const QString a = madeClip(QStringLiteral("a.mp4"), 2);
    const QString b = madeClip(QStringLiteral("b.mp4"), 3);
    addByHand({a, b});
    ASSERT_EQ(BatchItems.count(), 2);
    clickRow(0);
    const QString merged = dir.filePath(QStringLiteral("out/merged"));
    ASSERT_TRUE(startMergeInto(merged));
    const BatchItemPtr mergeItem = itemOf(a);
    ASSERT_TRUE(mergeItem && (mergeItem->IsConverting || batchScheduler().isQueued(mergeItem)));

    // The clips and images of the other jobs, dropped while it runs.
    const QString plain = madeClip(QStringLiteral("plain.mp4"), 3);
    const QString twice = madeClip(QStringLiteral("twice.mp4"), 3);
    const QString frames = madeClip(QStringLiteral("frames.mp4"), 2);
    const QString shown = madeClip(QStringLiteral("shown.mp4"), 3);
    QDir().mkpath(dir.filePath(QStringLiteral("shots")));
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=160x120:rate=25:duration=0.4"), QStringLiteral("-start_number"),
                       QStringLiteral("1"), QStringLiteral("-y"), dir.filePath(QStringLiteral("shots/shot-%05d.png"))}),
              0);
    const QString firstShot = dir.filePath(QStringLiteral("shots/shot-00001.png"));
    const QString lastShot = dir.filePath(QStringLiteral("shots/shot-00010.png"));
    dropFiles({plain, twice, frames, shown, firstShot, lastShot});
    const BatchItemPtr plainItem = itemOf(plain), twiceItem = itemOf(twice), framesItem = itemOf(frames),
                       shownItem = itemOf(shown), shotItem = itemOf(firstShot);
    ASSERT_TRUE(plainItem && twiceItem && framesItem && shownItem && shotItem);

    // Two passes at a bitrate, as the general and video settings set them.
    twiceItem->general()->EncodeOption_XPassEncoding = 1;
    VideoObject& twiceVideo = *twiceItem->video();
    twiceVideo.CRF = -1;
    twiceVideo.QVideo = -1;
    twiceVideo.bitratePreset = 4;
    // The movie takes the first image's settings.
    ApplyContainerRules(shotItem, QStringLiteral("MP4"), false);
    LoadPreset(*shotItem, QStringLiteral("MP4 Container [.mp4]"), 1);
    const QString movie = dir.filePath(QStringLiteral("out/movie.mp4"));
    shotItem->outputFile = makeFile(movie);
    ImagesToMovieSettings sequence;
    const itm::Sequence read = itm::readSequence(makeFile(firstShot), makeFile(lastShot));
    sequence.startText = read.start;
    sequence.endText = read.end;
    sequence.inputPattern = read.pattern;
    // Started one after the other, as quickly as the user clicks: more are
    // queued than may run.
    ASSERT_TRUE(startAndWait(StartRequest(plainItem)));
    ASSERT_TRUE(startAndWait(StartRequest(twiceItem)));
    QString error;
    ASSERT_TRUE(startMovieToImages(framesItem, mti::Choices(), &error)) << error.toStdString();
    ASSERT_EQ(movieStart(StartRequest(shotItem), sequence), StartOutcome::Queued);
    ASSERT_TRUE(startPreviewJob(shownItem, PreviewModeSettings(), &error)) << error.toStdString();
    EXPECT_GT(qint64(batchScheduler().queuedJobs().size()) + batchScheduler().runningJobs(),
              BatchScheduler::jobLimit() + 1);

    // A file a watch folder sends, with the folder's own preset.
    WatchFolderController& folders = WindowWatchFolderNew::instance().controller();
    const QString watched = dir.filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    folders.addFolder(watched);
    ASSERT_TRUE(runEventsUntil([&folders] { return !folders.looking(); }));
    ASSERT_EQ(folders.WatchFolder.size(), 1u);
    ASSERT_TRUE(folders.setEnabled(true));
    const QString made = madeClip(QStringLiteral("sent.mp4"), 2);
    ASSERT_TRUE(QFile::rename(made, watched + QStringLiteral("/sent.mp4")));

    ASSERT_TRUE(runEventsUntil(
        [&] {
            for (const char* kind :
                 {"merge", "encode", "two-pass", "movie to images", "images to movie", "preview", "watched"}) {
                if (!ended(kind))
                    return false;
            }
            return !anyBusy();
        },
        300000))
        << "started: " << toldOf.size();
    for (const char* kind : {"merge", "encode", "two-pass", "movie to images", "images to movie", "preview", "watched"})
        expectEndedWell(kind);

    // What each wrote: the merge as long as a and b together, the encodes
    // as long as their sources, every image of the clip, a movie of every
    // image.
    EXPECT_FALSE(mergeItem->failure.isSet()) << log(mergeItem).toStdString();
    const QStringList mergedFiles = QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("merged.*")});
    ASSERT_EQ(mergedFiles.size(), 1) << mergedFiles.join(u' ').toStdString();
    EXPECT_NEAR(probedSeconds(dir.filePath(QStringLiteral("out/") + mergedFiles.front())), 5.0, 0.3);
    for (const BatchItemPtr& item : {plainItem, twiceItem}) {
        SCOPED_TRACE(item->sourcePath->path().toStdString());
        EXPECT_FALSE(item->failure.isSet()) << log(item).toStdString();
        ASSERT_TRUE(item->outputFile);
        EXPECT_EQ(streamTypes(item->outputFile->path()), (QStringList{"video", "audio"}));
        EXPECT_NEAR(probedSeconds(item->outputFile->path()), 3.0, 0.3);
    }
    ASSERT_EQ(twiceItem->plan.passLines.size(), 1);
    EXPECT_TRUE(twiceItem->plan.passLines.front().contains(QLatin1String("-pass 1")));
    EXPECT_TRUE(twiceItem->plan.encodeLine.contains(QLatin1String("-pass 2")));
    const QStringList images =
        QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("frames-*.png")}, QDir::Files);
    EXPECT_EQ(images.size(), 50) << log(framesItem).toStdString();
    const QJsonArray movieStreams = probe(movie).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(movieStreams.size(), 1) << log(shotItem).toStdString();
    EXPECT_EQ(movieStreams.at(0).toObject().value(QStringLiteral("nb_frames")).toString(), QStringLiteral("10"));
    EXPECT_EQ(players.asked, 1);
    EXPECT_FALSE(shownItem->failure.isSet()) << log(shownItem).toStdString();
    BatchItemPtr sentItem;
    for (const BatchItemPtr& item : BatchItems) {
        if (item->fromWatchFolder)
            sentItem = item;
    }
    ASSERT_TRUE(sentItem);
    EXPECT_FALSE(sentItem->failure.isSet()) << log(sentItem).toStdString();
    ASSERT_TRUE(sentItem->outputFile);
    EXPECT_EQ(streamTypes(sentItem->outputFile->path()), (QStringList{"video", "audio"}));
    EXPECT_NEAR(probedSeconds(sentItem->outputFile->path()), 2.0, 0.3);
    folders.setEnabled(false);

    // The disc: made of the one clip the batch holds as it starts, an
    // encode started beside it.
    fakeDialogs.answer = 0; // "Remove All"
    clickEntry(RemoveAll);
    fakeDialogs.answer = 1;
    ASSERT_TRUE(BatchItems.isEmpty());
    const QString disc = madeClip(QStringLiteral("disc.mp4"), 2);
    addByHand({disc});
    ASSERT_EQ(BatchItems.count(), 1);
    clickRow(0);
    const QString image = dir.filePath(QStringLiteral("out/disc.iso"));
    // At "Full Resolution": the full PAL frame.
    ASSERT_TRUE(startDVDInto(image, [](WindowMakeISO& iso) { iso.VideoDVDSARForce->setSelectedRowIndex(2); }));
    const BatchItemPtr discItem = BatchItems.at(0);
    const QString beside = madeClip(QStringLiteral("beside.mp4"), 2);
    dropFiles({beside});
    // Told as the encode this time.
    toldOf.erase(QStringLiteral("encode"));
    ASSERT_TRUE(startAndWait(StartRequest(itemOf(beside))));
    ASSERT_TRUE(runEventsUntil([&] { return ended("disc") && ended("encode") && !anyBusy(); }, 300000));
    expectEndedWell("disc");
    expectEndedWell("encode");
    EXPECT_FALSE(discItem->failure.isSet()) << log(discItem).toStdString();
    EXPECT_TRUE(fakeDialogs.passingMessages.join(u'|').contains(QStringLiteral("The DVD image was written to")))
        << fakeDialogs.passingMessages.join(u'|').toStdString();
    QString listing;
    ASSERT_EQ(
        runTool(findTool(QStringLiteral("isoinfo")), {QStringLiteral("-f"), QStringLiteral("-i"), image}, &listing), 0);
    EXPECT_TRUE(listing.contains(QLatin1String("/VIDEO_TS/VTS_01_1.VOB"))) << listing.toStdString();
    // Its title step in the job's log: the standard alone, last.
    const QString discLog = TerminalWindow::of(discItem).text();
    EXPECT_TRUE(discLog.contains(QLatin1String("/dvdfolder\" \"-v\" \"pal\"\n"))) << discLog.right(1500).toStdString();
    const QString title = dir.filePath(QStringLiteral("title.vob"));
    ASSERT_EQ(runTool(findTool(QStringLiteral("xorriso")),
                      {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), image,
                       QStringLiteral("-extract"), QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), title}),
              0);
    QJsonObject titleVideo;
    for (const auto& s : probe(title).value(QStringLiteral("streams")).toArray()) {
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            titleVideo = s.toObject();
    }
    EXPECT_EQ(titleVideo.value(QStringLiteral("width")).toInt(), 720);
    EXPECT_EQ(titleVideo.value(QStringLiteral("height")).toInt(), 576);
    EXPECT_NEAR(probedSeconds(itemOf(beside)->outputFile->path()), 2.0, 0.3);

    // The encodes' sources went to the trash, and only those.
    QStringList encoded{plain, twice, beside, sentItem->sourcePath->path()};
    QStringList trashed = trash.moved();
    encoded.sort();
    trashed.sort();
    EXPECT_EQ(trashed, encoded);
    for (const QString& source : {a, b, firstShot, lastShot, frames, shown, disc})
        EXPECT_FALSE(trash.moved().contains(source)) << source.toStdString();

    // Never more than the limit held a place at once; the preview held none.
    EXPECT_EQ(mostHeld, 2);
    EXPECT_EQ(held, 0);
    EXPECT_FALSE(toldOf.at(QStringLiteral("preview"))->holdsPlace);
}

} // namespace
} // namespace kestrova::test
