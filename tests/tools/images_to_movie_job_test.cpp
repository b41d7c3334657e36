// Images to movie: the sequence read from the two file names, and whole
// runs on real ffmpeg over ten generated images.

#include "tools_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/command_line_builder.h"
#include "engine/engine_host.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "presets/preset_loader.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/container_rules.h"
#include "support/movie_images.h"
#include "tools/images_to_movie_job.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The files named here are not created: the names alone give the numbers, the width of the counter
// and the pattern for ffmpeg.
TEST(ImagesToMovieSequence, NamesGiveNumbersWidthAndPattern)
{
    struct Case {
        const char* first;
        const char* last;
        const char* start;
        const char* end;
        int width;
        const char* pattern;
    };
    // The width comes from the first name, and longer numbers still fit: "%04d" prints 12000 with
    // five digits, "%01d" prints 10 with two. A first name without a number starts at 0. A percent
    // sign in the path is doubled, so "x%1.png" becomes "x%%" followed by the counter "%01d".
    for (const Case& c :
         {Case{"/shots/frame-00001.PNG", "/shots/frame-00120.PNG", "1", "120", 5, "/shots/frame-%05d.PNG"},
          Case{"/s/a9.png", "/s/a10.png", "9", "10", 1, "/s/a%01d.png"},
          Case{"/s/img01.png", "/s/img20.png", "1", "20", 2, "/s/img%02d.png"},
          Case{"/s/f0001.png", "/s/f12000.png", "1", "12000", 4, "/s/f%04d.png"},
          Case{"/s/title.png", "/s/title2.png", "0", "2", 1, "/s/title%01d.png"},
          Case{"/50%/x%1.png", "/50%/x%9.png", "1", "9", 1, "/50%%/x%%%01d.png"}}) {
        SCOPED_TRACE(c.first);
        const itm::Sequence s = itm::readSequence(makeFile(QLatin1String(c.first)), makeFile(QLatin1String(c.last)));
        EXPECT_EQ(s.start, QLatin1String(c.start));
        EXPECT_EQ(s.end, QLatin1String(c.end));
        EXPECT_EQ(s.counterWidth, c.width);
        EXPECT_EQ(s.pattern, QLatin1String(c.pattern));
    }
    EXPECT_EQ(itm::frameCount(QStringLiteral("frame=   12 fps=0.0 q=-0.0 size=")), 12);
    // -1 marks a report without a frame number, which keeps it apart from a real count of 0.
    EXPECT_EQ(itm::frameCount(QStringLiteral("size=  12kB")), -1);
    EXPECT_EQ(itm::suggestedSaveName(QStringLiteral("a.b.c.png")), QStringLiteral("a.b.c-movie"));
    EXPECT_EQ(itm::suggestedSaveName(QStringLiteral("frame0001")), QStringLiteral("frame0001"));
}

// Makes real images and runs the job on the first imported item. A test changes the ImagesToMovie
// member between runs, and each start gets the settings as they are at that moment.
class ImagesToMovieTest : public ToolJobTest {
protected:
    // Ten images frame-00001.PNG ... frame-00010.PNG in `folder`, the first
    // and the last imported.
    bool makeSequence(const QString& folder)
    {
        const QString path = dir.filePath(folder);
        // ffmpeg does not create missing folders for its images, so the folder has to exist before
        // it runs.
        QDir().mkpath(path);
        // 0.4 seconds of the source at 25 frames a second are the ten images.
        QStringList args = videoSource(0.4);
        args << QStringLiteral("-start_number") << QStringLiteral("1") << QStringLiteral("-y")
             << path + QStringLiteral("/frame-%05d.PNG");
        if (runTool(ffmpeg(), args) != 0)
            return false;
        if (importFiles({path + QStringLiteral("/frame-00001.PNG"), path + QStringLiteral("/frame-00010.PNG")}).empty())
            return false;
        // The movie takes the first item's settings.
        useContainerPreset(0, QStringLiteral("MP4"), QStringLiteral("MP4 Container [.mp4]"));
        // Item 0 is the first image and item 1 the last, since just these two are imported. The
        // images between them are known through the pattern alone.
        const itm::Sequence s = itm::readSequence(BatchItems.at(0)->sourcePath, BatchItems.at(1)->sourcePath);
        ImagesToMovie.startText = s.start;
        ImagesToMovie.endText = s.end;
        ImagesToMovie.inputPattern = s.pattern;
        return true;
    }

    // The movie's video stream, after a run of the job.
    QJsonObject run(const QString& name)
    {
        const BatchItemPtr first = BatchItems.at(0);
        // The name comes without an extension; the item's preset adds it, so run("all") writes an
        // MP4 file.
        first->outputFile = makeFile(dir.filePath(name) + first->EncodeFileExtension);
        // EXPECT is used since ASSERT cannot leave a function that returns a value. After a
        // refused start the run goes on and ends in further failures.
        EXPECT_EQ(movieStart(BatchItems.at(0), ImagesToMovie), StartOutcome::Queued);
        EXPECT_TRUE(runEventsUntil([&] { return jobDone(first); }, 60000));
        const QJsonObject description = probe(first->outputFile->path());
        for (const auto& s : description.value(QStringLiteral("streams")).toArray()) {
            // The loop returns in its first round, so this is the file's first stream. The
            // duration belongs to the container and is added under a key of its own, which lets a
            // test read both from one object. A file without streams gives an empty object.
            QJsonObject stream = s.toObject();
            stream.insert(QStringLiteral("format_duration"),
                          description.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")));
            return stream;
        }
        return {};
    }

    ImagesToMovieSettings ImagesToMovie; // what the image sequence window hands to the start
};

TEST_F(ImagesToMovieTest, TheSequenceItsEndAndALoop)
{
    // The trash takes no image: the same sequence makes each movie.
    prefs().PrefSendtoTrash = true;
    // The folder's name starts with a dash and holds a semicolon and a shell command, so it would
    // do harm if the path were ever read by a shell or as an option.
    ASSERT_TRUE(makeSequence(QStringLiteral("-d;$(touch p)")));
    EXPECT_EQ(ImagesToMovie.startText, QStringLiteral("1"));
    EXPECT_EQ(ImagesToMovie.endText, QStringLiteral("10"));
    EXPECT_TRUE(ImagesToMovie.inputPattern.endsWith(QLatin1String("/frame-%05d.PNG")));

    QJsonObject video = run(QStringLiteral("all"));
    const QString line = BatchItems.at(0)->plan.encodeLine;
    // The 9 is the last number less the first, 10 - 1.
    EXPECT_TRUE(line.contains(QLatin1String(" -framerate 25 -start_number 1 -start_number_range 9")))
        << line.toStdString();
    // ffmpeg uses just the last "-vf" given for a stream, so a second one would silently drop the
    // filters of the first.
    EXPECT_EQ(line.count(QLatin1String(" -vf ")), 1) << line.toStdString();
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("10"));

    ImagesToMovie.endText = QStringLiteral("5");
    video = run(QStringLiteral("five"));
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("5"));

    ImagesToMovie.endText = QStringLiteral("10");
    ImagesToMovie.loop = true;
    ImagesToMovie.lengthText = QStringLiteral("3 seconds");
    video = run(QStringLiteral("looped"));
    // 3 seconds at 25 frames a second are 75 frames, so the ten images are repeated seven and a
    // half times and the length cuts the last round.
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("75"));
    EXPECT_EQ(video.value(QStringLiteral("format_duration")).toString(), QStringLiteral("3.000000"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p"))));
    EXPECT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
    expectSourcesInPlace({BatchItems.begin(), BatchItems.end()});
}

TEST_F(ImagesToMovieTest, AnEndlessLoopIsRefusedAndAFailedRunIsAFailure)
{
    ASSERT_TRUE(makeSequence(QStringLiteral("seq")));
    // A loop without a length would never end, so the start has to refuse it and name the setting
    // to change.
    ImagesToMovie.loop = true;
    ImagesToMovie.lengthText = QStringLiteral("Disabled");
    BatchItems.at(0)->outputFile = makeFile(dir.filePath(QStringLiteral("endless.mov")));
    EXPECT_EQ(movieStart(BatchItems.at(0), ImagesToMovie), StartOutcome::Refused);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("Movie Length"))) << messages[0].toStdString();
    EXPECT_FALSE(BatchItems.at(0)->Engine);

    // Without the loop, the length "Disabled" is accepted again.
    ImagesToMovie.loop = false;
    ImagesToMovie.inputPattern = dir.filePath(QStringLiteral("seq/missing-%05d.png"));
    // No image matches the pattern, yet run() still expects the job to be queued: the failure
    // comes from the run itself. It has to leave one log and an item that is idle again.
    run(QStringLiteral("failed"));
    EXPECT_EQ(host.errorLogs.size(), 1);
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
}

// ffmpeg's image reader stops at the first missing number: a sequence
// with a gap is told before the start, with the numbers and what the movie
// would hold, and one whose end is set before the gap runs whole.
TEST_F(ImagesToMovieTest, AGapInTheNumbersIsToldBeforeTheStart)
{
    ASSERT_TRUE(makeSequence(QStringLiteral("gap")));
    // Two gaps are made, so the message has to list both numbers, while the part that would be
    // used ends before the first gap, at image 2.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("gap/frame-00003.PNG"))));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("gap/frame-00007.PNG"))));
    BatchItems.at(0)->outputFile = makeFile(dir.filePath(QStringLiteral("gap.mp4")));
    EXPECT_EQ(movieStart(BatchItems.at(0), ImagesToMovie), StartOutcome::Refused);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("no image numbered 3, 7"))
                && messages[0].contains(QLatin1String("images 1 to 2 only")))
        << messages[0].toStdString();
    EXPECT_FALSE(BatchItems.at(0)->Engine);

    // With the end at 2 both gaps lie outside the sequence. The message count stays at 1 below, so
    // the second start has nothing to say.
    ImagesToMovie.endText = QStringLiteral("2");
    const QJsonObject video = run(QStringLiteral("before the gap"));
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("2"));
    EXPECT_EQ(messages.size(), 1);
}

// The movie's rate is the tool's own: the first item's records keep their
// values, and a clip encoded afterwards keeps its own rate.
TEST_F(ImagesToMovieTest, TheToolsRateChangesNoItem)
{
    ASSERT_TRUE(makeSequence(QStringLiteral("rate")));
    const BatchItemPtr first = BatchItems.at(0);
    ASSERT_TRUE(first->video());
    const QString itemRate = first->video()->fps;
    ImagesToMovie.fpsText = QStringLiteral("12");
    const QJsonObject video = run(QStringLiteral("twelve"));
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("12/1"));
    // All ten images are kept, so 12 is the rate at which they are read. Reading them at 25 and
    // converting to 12 would leave about five frames.
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("10"));
    EXPECT_EQ(first->video()->fps, itemRate);
    for (const BatchItemPtr& item : BatchItems)
        EXPECT_FALSE(item->video() && item->video()->fps == QLatin1String("12"));
}

} // namespace
