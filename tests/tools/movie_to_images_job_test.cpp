// Movie to images: the options the choices give, the output names, and
// whole runs on real ffmpeg over a tiny generated clip.

#include "tools_fixture.h"

#include "batch/batch_list.h"
#include "engine/engine_host.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "records/batch_item.h"
#include "tools/movie_to_images_job.h"

#include <QDirIterator>

#include <map>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Table test of the text side alone, with no clip and no ffmpeg: each row of choices goes through
// extractionOptions and must give exactly that option text or be refused. The fixture tests
// further down run such options for real, so a change in wording fails here first and a change in
// effect fails there.
TEST(MovieToImagesOptions, TheChoicesGiveTheOptions)
{
    // Width, height and count are texts, as in Choices, so a row can hold input that is no number,
    // such as "640;rm". A null options pointer marks a row that must be refused; it is tested
    // before it is turned into a string.
    struct Case {
        int format, resolution;
        const char* width;
        const char* height;
        int frames;
        const char* count;
        const char* options; // nullptr: refused
    };
    // The count means something different in each frames row. With row 0, count 5 selects frames
    // 0, 5, 10 and so on; with row 2, count 2 becomes a rate of 1/2 = 0.5; with row 1, count 10
    // gives the rate 0.1 and a limit of 10 frames. An empty count passes in row 0 but is refused
    // in row 1, as is "0" in row 2. The width and height of 9 leave no trace, because resolution
    // row 0 adds no -s. Spacing is compared too, double blanks included.
    for (const Case& c : {
             Case{0, 0, "", "", 0, "", " -vsync 1 -f image2 -y "},
             Case{4, 4, "640", "480", 0, "5",
                  " -s 640x480 -vsync 0 -vf \"select=not(mod(n\\,5))\" -pix_fmt rgb48  -f image2 -y "},
             Case{0, 7, "1280", "720", 2, "2", " -s 1280x720 -vsync 1 -r 0.5  -f image2 -y "},
             Case{1, 0, "9", "9", 1, "10", " -vsync 0 -r 0.1 -vframes 10  -f image2 -y "},
             Case{8, 0, "", "", 0, "", " -vsync 1 -pix_fmt bgr24   -f image2 -y "},
             Case{10, 0, "", "", 0, "", " -vsync 1 -pix_fmt bgr24 -rle 0  -f image2 -y "},
             Case{0, 0, "", "", 1, "", nullptr},
             Case{0, 0, "", "", 2, "0", nullptr},
             Case{0, 4, "640;rm", "480", 0, "", nullptr},
         }) {
        mti::Choices choices;
        choices.formatRow = c.format;
        choices.formatText = mti::formatRows().value(c.format);
        choices.resolutionRow = c.resolution;
        choices.width = QLatin1String(c.width);
        choices.height = QLatin1String(c.height);
        choices.framesRow = c.frames;
        choices.count = QLatin1String(c.count);
        QString error;
        const QString options = mti::extractionOptions(choices, &error);
        SCOPED_TRACE(options.toStdString());
        if (c.options) {
            EXPECT_EQ(options, QLatin1String(c.options));
        } else {
            // A refusal has two halves, empty options and a filled error, and callers need both:
            // the first to start nothing, the second to tell the reason.
            EXPECT_TRUE(options.isEmpty());
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // The extension comes from the format's text, not from its row number, so extra words and even
    // a trailing blank in that text must not reach the file name.
    EXPECT_EQ(mti::imageExtension(QStringLiteral("TIFF 16bit")), QStringLiteral(".tiff"));
    EXPECT_EQ(mti::imageExtension(QStringLiteral("TGA Alpha Channel ")), QStringLiteral(".tga"));
}

// Prepares items whose images land in the folder "out" under the test folder, and runs extractions
// there. Tests that need the images to stay, or a run that is stopped or fails, call
// startMovieToImages themselves and wait with imagesDone.
class MovieToImagesTest : public ToolJobTest {
protected:
    // The job has ended and told what it wrote (its report is counted
    // beside the window once ffmpeg has ended).
    static bool imagesDone(const BatchItemPtr& item)
    {
        // An item without an engine counts as done once its job has ended; with an engine, the
        // wait goes on until the report is there. Waiting for jobDone alone could read the report
        // too early.
        return jobDone(item) && (!item->MTIEngine || item->MTIEngine->hasTold());
    }
    BatchItemPtr importClip(const QString& relative, double seconds)
    {
        // The relative name may hold a folder, as in "a/clip.mp4", which lets two sources share
        // one file name. That folder has to exist before ffmpeg writes the clip into it.
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        if (!makeTestClip(path, seconds, false)) {
            // ASSERT macros return without a value and so cannot stand in a method that returns an
            // item. The failure is recorded here and null is returned, which is why callers assert
            // the result.
            ADD_FAILURE() << "could not make " << path.toStdString();
            return nullptr;
        }
        const BatchItemPtr item = importFile(path);
        if (!item)
            return nullptr;
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        item->destinationPath = makeFile(dir.filePath(QStringLiteral("out")));
        // This extension shows up in the names that imageOutputFile gives, such as "clip_4.mov",
        // although the images themselves end in .png or .tiff.
        item->EncodeFileExtension = QStringLiteral(".mov");
        return item;
    }

    // Runs the job to its end; the images written, by name.
    QStringList extract(const BatchItemPtr& item, const mti::Choices& choices)
    {
        // Expectations rather than assertions, since the method returns a list: after a failed
        // start it still goes on to collect whatever is in the folder.
        QString error;
        EXPECT_TRUE(startMovieToImages(item, choices, &error)) << error.toStdString();
        EXPECT_TRUE(runEventsUntil([&] { return imagesDone(item); }, 60000));
        report = item->MTIEngine ? item->MTIEngine->report() : QString();
        // Sorting by name equals sorting by number here because the numbers are padded to five
        // digits, so the first entry is image 00001.
        QStringList images = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
        // Emptying the folder frees the first name again. Without this, a second PNG extraction in
        // the same test would find Clip-00001.png standing there and move on to a numbered name.
        for (const QString& name : images)
            QFile::remove(dir.filePath(QStringLiteral("out/") + name));
        return images;
    }
    QString report; // the last run's word on what it wrote
};

// The defaults stand for the plainest extraction: frames row 0 without a count and resolution row
// 0 without a size. The format text is looked up from the row, so the two cannot disagree.
mti::Choices choicesFor(int format, int frames = 0, const QString& count = {}, int resolution = 0,
                        const QString& width = {}, const QString& height = {})
{
    mti::Choices c;
    c.formatRow = format;
    c.formatText = mti::formatRows().value(format);
    c.framesRow = frames;
    c.count = count;
    c.resolutionRow = resolution;
    c.width = width;
    c.height = height;
    return c;
}

TEST_F(MovieToImagesTest, FramesBecomeNumberedImages)
{
    const BatchItemPtr item = importClip(QStringLiteral("Videos/Clip.mkv"), 4);
    ASSERT_TRUE(item);
    QStringList images = extract(item, choicesFor(0));
    // Both paths go in through a single arg call, so nothing in the source path that looks like a
    // marker is filled with the folder. The %05d stays in the line for ffmpeg, which puts the
    // image number there.
    EXPECT_EQ(item->plan.encodeLine,
              QStringLiteral(" -i \"%1\" -vsync 1 -f image2 -y \"%2/Clip-%05d.png\"")
                  .arg(item->sourcePath->path(), dir.filePath(QStringLiteral("out"))));
    // Four seconds giving 100 images means 25 a second: with no count, every frame of the clip
    // becomes an image.
    EXPECT_EQ(images.size(), 100);
    // value(0) gives an empty string when no image was written, so the test reports a mismatch
    // instead of reading past the end of the list.
    EXPECT_EQ(images.value(0), QStringLiteral("Clip-00001.png"));
    // The run ends saying what it wrote where.
    EXPECT_EQ(report,
              QStringLiteral("100 images were written to %1: Clip-00001.png to Clip-00100.png.")
                  .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("out")))));

    // Count 5 in frames row 0 keeps frames 0, 5, up to 95 of the 100, which makes 20. The images
    // are still numbered without gaps from 00001, as the numbers count images and not source
    // frames.
    images = extract(item, choicesFor(4, 0, QStringLiteral("5"), 4, QStringLiteral("640"), QStringLiteral("480")));
    EXPECT_EQ(images.size(), 20);
    EXPECT_EQ(images.value(0), QStringLiteral("Clip-00001.tiff"));
    EXPECT_TRUE(report.startsWith(QStringLiteral("20 images were written to "))) << report.toStdString();
    // In frames row 1 the count is a limit: 10 images, though the clip has 100 frames.
    EXPECT_EQ(extract(item, choicesFor(0, 1, QStringLiteral("10"))).size(), 10);

    EXPECT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MovieToImagesTest, UncompressedTgaAndHostileNames)
{
    const BatchItemPtr tga = importClip(QStringLiteral("tga.mp4"), 1);
    ASSERT_TRUE(tga);
    QString error;
    // Started directly and not through extract, which would delete the image before its size could
    // be read.
    ASSERT_TRUE(startMovieToImages(tga, choicesFor(10, 1, QStringLiteral("1")), &error));
    ASSERT_TRUE(runEventsUntil([&] { return imagesDone(tga); }, 60000));
    // Row 10 carries -rle 0, so the size does not depend on what the picture shows and can be
    // compared exactly.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("out/tga-00001.tga"))).size(), 57644);
    // Leaves the folder empty, since extract counts whatever files it finds there and the next
    // runs expect exactly two.
    QFile::remove(dir.filePath(QStringLiteral("out/tga-00001.tga")));

    // Each name strains another step: a percent sign next to the %05d of the output pattern, a
    // leading dash with quotes and shell syntax in the command line, and the source's extension
    // occurring twice in the name.
    for (const char* name : {"50%off.mp4", "-Clip \"x\" $(touch p);.mkv", "a.mp4.b.mp4"}) {
        SCOPED_TRACE(name);
        const BatchItemPtr item = importClip(QLatin1String(name), 1);
        ASSERT_TRUE(item);
        const QStringList images = extract(item, choicesFor(0, 1, QStringLiteral("2")));
        EXPECT_EQ(images.size(), 2) << item->EncodeTerminalOutput.toStdString();
    }
    // The loop's items are out of scope, so the last one, a.mp4.b.mp4, is reached through the
    // batch list.
    const BatchItemPtr& last = BatchItems.at(BatchItems.lastIndex());
    EXPECT_EQ(mti::imageOutputFile(last->sourcePath, *last, QStringLiteral(".png"))->name(),
              QStringLiteral("a.b.mp4.mov"));
    // Looks in the test folder for the file that the $(touch p) in the second name would make if a
    // shell ran it there.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p"))));
    EXPECT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MovieToImagesTest, AFailedRunShowsTheLogAndAStopEndsThatProcess)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mp4"), 4);
    ASSERT_TRUE(item);
    // A size ffmpeg refuses.
    QString error;
    // A width of 0 is still a number, so the choices are accepted and the start succeeds; the
    // failure comes from the ffmpeg process. That sets it apart from "640;rm" in the table, which
    // is refused before anything is queued.
    ASSERT_TRUE(startMovieToImages(item, choicesFor(0, 0, {}, 4, QStringLiteral("0"), QStringLiteral("480")), &error));
    ASSERT_TRUE(runEventsUntil([&] { return imagesDone(item); }, 60000));
    // Asserted, because this one log is the baseline for the end of the test, where the count must
    // still be 1 after the stop.
    ASSERT_EQ(host.errorLogs.size(), 1);
    EXPECT_EQ(item->status, StatusIdle);

    // Stopped as soon as the scheduler has started it.
    bool stopped = false;
    // The scheduler creates the controller, so the test can only get hold of it through
    // jobStarted. Stopping inside that handler makes the moment fixed, with no guess about how far
    // ffmpeg has come.
    const QMetaObject::Connection atStart =
        QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, [&](JobController* controller) {
            auto* job = qobject_cast<MovieToImagesMainEngine*>(controller);
            ASSERT_TRUE(job);
            // Connected before requestStop, so the signal is caught even if the job were to finish
            // within that call. A stop must arrive as not ok and as stopped, both at once.
            QObject::connect(job, &MovieToImagesMainEngine::finished,
                             [&](bool ok, bool wasStopped) { stopped = wasStopped && !ok; });
            job->requestStop();
        });
    ASSERT_TRUE(startMovieToImages(item, choicesFor(0), &error));
    ASSERT_TRUE(runEventsUntil([&] { return imagesDone(item); }, 60000));
    // The handler refers to local variables of this test and must be cut off before they go out of
    // scope.
    QObject::disconnect(atStart);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(host.errorLogs.size(), 1) << "a stop is no failure";
}

} // namespace

namespace {

// The files of a folder, by name, with their bytes.
std::map<QString, QByteArray> filesIn(const QString& folder)
{
    // The map is ordered by name, so begin() is the first image. A file that cannot be opened is
    // still entered, with empty bytes, which keeps the file counts right.
    std::map<QString, QByteArray> files;
    // Hidden files are listed as well, so leftovers with a dot name would show up in the counts.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(info.absoluteFilePath());
        files[info.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return files;
}

} // namespace

// A second extraction into the same folder from another video of the same
// name: without "Always overwrite files" its images take the next free name
// and every earlier image keeps its bytes; with it, they are written again
// under the first name, as asked. Two extractions queued at once take two
// names, and a stray image of a name takes it too.
TEST_F(MovieToImagesTest, EarlierImagesAreNeverWrittenOverUnasked)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    const BatchItemPtr first = importClip(QStringLiteral("a/clip.mp4"), 1);
    ASSERT_TRUE(first);
    const QString other = dir.filePath(QStringLiteral("b/clip.mp4"));
    QDir().mkpath(QFileInfo(other).path());
    // The negated picture gives the second video different image bytes under the same file name.
    // Otherwise overwriting could not be told from leaving the files alone.
    ASSERT_TRUE(makeTestClip(other, 1, false, {QStringLiteral("-vf"), QStringLiteral("negate")}));
    const BatchItemPtr second = importFile(other);
    ASSERT_TRUE(second);
    second->destinationPath = makeFile(out);
    second->EncodeFileExtension = QStringLiteral(".mov");
    const mti::Choices twoFrames = choicesFor(0, 1, QStringLiteral("2"));
    // Unlike extract, this leaves the images in the folder, since each step of the test builds on
    // what the steps before it wrote.
    const auto run = [&](const BatchItemPtr& item) {
        QString error;
        EXPECT_TRUE(startMovieToImages(item, twoFrames, &error)) << error.toStdString();
        EXPECT_TRUE(runEventsUntil([&] { return imagesDone(item); }, 60000));
    };

    run(first);
    const std::map<QString, QByteArray> earlier = filesIn(out);
    ASSERT_EQ(earlier.size(), 2u);
    ASSERT_EQ(earlier.begin()->first, QStringLiteral("clip-00001.png"));
    run(second);
    // Not const, because the checks use operator[]. That enters a missing name with empty bytes,
    // so an earlier image that vanished fails the comparison.
    std::map<QString, QByteArray> now = filesIn(out);
    for (const auto& [name, bytes] : earlier)
        EXPECT_TRUE(now[name] == bytes) << name.toStdString() << " was written over";
    ASSERT_EQ(now.size(), 4u);
    EXPECT_TRUE(now.count(QStringLiteral("clip_0-00001.png")) && now.count(QStringLiteral("clip_0-00002.png")));
    // Different bytes show that the numbered images really come from the second video and are no
    // copy of the first one's.
    EXPECT_NE(now[QStringLiteral("clip_0-00001.png")], now[QStringLiteral("clip-00001.png")]);
    EXPECT_TRUE(second->MTIEngine->report().contains(QStringLiteral("clip_0-00001.png to clip_0-00002.png")))
        << second->MTIEngine->report().toStdString();

    // Both queued before either has written anything.
    QString error;
    // No events run between the two starts, so no file of the first can warn the second. The names
    // must be held from the start of the job: clip and clip_0 are on disk, the first takes clip_1
    // and the second clip_2.
    ASSERT_TRUE(startMovieToImages(first, twoFrames, &error)) << error.toStdString();
    ASSERT_TRUE(startMovieToImages(second, twoFrames, &error)) << error.toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return imagesDone(first) && imagesDone(second); }, 60000));
    now = filesIn(out);
    // Four names with two images each: clip, clip_0, clip_1 and clip_2.
    EXPECT_EQ(now.size(), 8u);
    for (const char* name : {"clip-00001.png", "clip_0-00001.png", "clip_1-00001.png", "clip_2-00002.png"})
        EXPECT_TRUE(now.count(QLatin1String(name))) << name;
    for (const auto& [name, bytes] : earlier)
        EXPECT_TRUE(now[name] == bytes) << name.toStdString() << " was written over";

    // One stray image of the next name is enough to pass it by.
    {
        // The number 42 is beyond what a two-image run would write, so a check for image 00001
        // alone would miss it.
        QFile stray(out + QStringLiteral("/clip_3-00042.png"));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write("an image of its own");
    }
    // Asking for a name does not hold it: the same question gives clip_4 again further down, once
    // the queued job that held it is gone.
    EXPECT_EQ(mti::imageOutputFile(first->sourcePath, *first, QStringLiteral(".png"))->name(),
              QStringLiteral("clip_4.mov"));
    // Images of another kind do not take a name.
    EXPECT_EQ(mti::imageOutputFile(first->sourcePath, *first, QStringLiteral(".jpg"))->name(),
              QStringLiteral("clip.mov"));
    // An extraction taken off the queue before it ran leaves its name free.
    {
        QString error;
        ASSERT_TRUE(startMovieToImages(first, twoFrames, &error)) << error.toStdString();
        // The queued job holds clip_4 without having written a file, so the next free name is
        // clip_5 until takeOff gives clip_4 back.
        EXPECT_EQ(mti::imageOutputFile(first->sourcePath, *first, QStringLiteral(".png"))->name(),
                  QStringLiteral("clip_5.mov"));
        ASSERT_TRUE(batchScheduler().takeOff(first));
        EXPECT_EQ(mti::imageOutputFile(first->sourcePath, *first, QStringLiteral(".png"))->name(),
                  QStringLiteral("clip_4.mov"));
    }

    // Asked to: written again under the first name.
    prefs().PrefOverwriteFiles = true;
    run(second);
    prefs().PrefOverwriteFiles = false;
    now = filesIn(out);
    // Eight images and the stray one, as before: the overwriting run added no name.
    EXPECT_EQ(now.size(), 9u);
    // Both now come from the second, negated video, so clip-00001.png really was replaced. The
    // unequal bytes of the same pair earlier in the test are the counterpart.
    EXPECT_EQ(now[QStringLiteral("clip-00001.png")], now[QStringLiteral("clip_0-00001.png")]);
    EXPECT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
}

// Every name up to the one numbered 100 taken: without "Always overwrite
// files" the extraction is refused with the reason and writes nothing.
TEST_F(MovieToImagesTest, WhenEveryNameIsTakenNothingIsWritten)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    const BatchItemPtr item = importClip(QStringLiteral("clip.mp4"), 1);
    ASSERT_TRUE(item);
    // One image for each name is enough to block it. The plain name and the numbers 0 to 100 make
    // 102 files.
    QStringList taken{QStringLiteral("clip-00001.png")};
    for (int i = 0; i <= 100; ++i)
        taken << QStringLiteral("clip_%1-00001.png").arg(i);
    for (const QString& name : taken) {
        QFile file(out + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    QString error;
    // The refusal comes from the start call itself, so no events have to run before the checks
    // that follow.
    EXPECT_FALSE(startMovieToImages(item, choicesFor(0, 1, QStringLiteral("2")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("none of them is written over"))) << error.toStdString();
    EXPECT_FALSE(batchScheduler().isQueued(item));
    const std::map<QString, QByteArray> now = filesIn(out);
    EXPECT_EQ(now.size(), size_t(taken.size()));
    for (const auto& [name, bytes] : now)
        EXPECT_EQ(bytes, QByteArray("earlier")) << name.toStdString();
}
