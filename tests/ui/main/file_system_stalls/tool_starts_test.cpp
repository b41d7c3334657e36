// The window's thread never waits on a file system as a tool runs: a
// merge of two clips, a DVD image of one and a movie of five images, each
// started from its window, the clips and what is made of them in a folder
// whose every path call is watched (support/stalling_file_system.h). The
// main thread makes none of them, and the merged file holds both clips,
// the image its title, the movie every image. With the folder held, the
// window stays live and the tool ends once it answers.

#include "ui/main/user_choices_fixture.h"

#include "batch/tool_settings.h"
#include "controls/page_panel.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "records/general_record.h"
#include "support/decoded_length.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

namespace kestrova::test {
namespace {

// A disc needs dvdauthor and genisoimage, and its test isoinfo to read
// the image back.
bool discToolsMissing()
{
    return findTool(QStringLiteral("dvdauthor")).isEmpty() || findTool(QStringLiteral("genisoimage")).isEmpty()
        || findTool(QStringLiteral("isoinfo")).isEmpty();
}

// The five images a movie is made of, shot-001.png to shot-005.png.
bool makeFiveShots(const QTemporaryDir& dir)
{
    return runTool(findTool(QStringLiteral("ffmpeg")),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                    QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=5:duration=1"),
                    dir.filePath(QStringLiteral("shot-%03d.png"))})
        == 0;
}

enum class Tool { Merge, Disc, Movie };

struct ToolCase {
    const char* name;
    Tool tool; // a merge of two clips, a DVD image of one, a movie of five images
};

class ToolStartsTest : public UserChoicesTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        UserChoicesTest::TearDown();
    }
};

TEST_P(ToolStartsTest, AToolStartedFromItsWindowTouchesNoneOfItsPathsOnTheMainThread)
{
    const ToolCase& c = GetParam();
    const bool disc = c.tool == Tool::Disc;
    if (disc && discToolsMissing())
        GTEST_SKIP() << "dvdauthor, genisoimage and isoinfo are needed";
    QString a;
    if (c.tool == Tool::Movie) {
        ASSERT_TRUE(makeFiveShots(dir));
        a = dir.filePath(QStringLiteral("shot-001.png"));
        addByHand({a, dir.filePath(QStringLiteral("shot-005.png"))});
    } else {
        a = clip(QStringLiteral("a.mp4"));
        const QString b = clip(QStringLiteral("b.mp4"));
        addByHand(disc ? QStringList{a} : QStringList{a, b});
    }
    stallingFileSystemWatch(QDir(dir.path()).absolutePath().toUtf8().constData());
    // The watch stands in front of the program's calls: a look of the
    // test's own on the main thread is seen.
    EXPECT_TRUE(QFileInfo(a).isFile());
    ASSERT_FALSE(takeMainThreadCalls().isEmpty()) << "the folder's path calls are not watched";

    const QString made = dir.filePath(disc                        ? QStringLiteral("out/disc.iso")
                                          : c.tool == Tool::Movie ? QStringLiteral("out/movie")
                                                                  : QStringLiteral("out/merged"));
    if (disc) {
        clickRow(0);
        ASSERT_TRUE(startDVDInto(made));
    } else if (c.tool == Tool::Movie) {
        clickEntry(ToMovie);
        WindowImagesToMovie& movie = WindowImagesToMovie::instance();
        ASSERT_TRUE(movie.isVisible());
        fakeDialogs.savedFile = made;
        movie.imageStartButton->click();
        ASSERT_TRUE(runEventsUntil([&] { return !movie.lookingAtImages(); }));
    } else {
        ASSERT_TRUE(startMergeInto(made));
    }
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->failure.reason().toStdString();
    if (disc) {
        QString listing;
        ASSERT_EQ(
            runTool(findTool(QStringLiteral("isoinfo")), {QStringLiteral("-f"), QStringLiteral("-i"), made}, &listing),
            0);
        EXPECT_TRUE(listing.contains(QLatin1String("/VIDEO_TS/VTS_01_1.VOB"))) << listing.toStdString();
        return;
    }
    const QString stem = c.tool == Tool::Movie ? QStringLiteral("movie") : QStringLiteral("merged");
    const QStringList written = QDir(dir.filePath(QStringLiteral("out"))).entryList({stem + QStringLiteral(".*")});
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    const QString file = dir.filePath(QStringLiteral("out/") + written.front());
    if (c.tool == Tool::Movie) {
        const QJsonArray streams = probe(file).value(QStringLiteral("streams")).toArray();
        ASSERT_EQ(streams.size(), 1);
        EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("nb_frames")).toString(), QStringLiteral("5"));
        return;
    }
    EXPECT_NEAR(probedSeconds(file), 2.0, 0.2);
}

// With the folder held, a tool's start and its steps wait for nothing on
// the window's thread: the movie's start looks at its images beside it and
// says the folder does not answer (nothing starts), and starts once it
// answers; the DVD, its folder held as its VOB file is encoded, says so on
// its row and goes on to the image once the folder answers.
using HeldToolTest = ToolStartsTest;

TEST_P(HeldToolTest, AToolOnAHeldFolderKeepsTheWindowLiveAndEndsOnceItAnswers)
{
    const ToolCase& c = GetParam();
    const bool disc = c.tool == Tool::Disc;
    if (disc && discToolsMissing())
        GTEST_SKIP() << "dvdauthor, genisoimage and isoinfo are needed";
    const QString folder = QDir(dir.path()).absolutePath();
    const QString notice = QStringLiteral("The folder \"%1\" does not answer.").arg(folder);
    if (disc) {
        addByHand({clip(QStringLiteral("a.mp4"))});
    } else {
        ASSERT_TRUE(makeFiveShots(dir));
        addByHand({dir.filePath(QStringLiteral("shot-001.png")), dir.filePath(QStringLiteral("shot-005.png"))});
    }
    ASSERT_FALSE(BatchItems.isEmpty());
    const BatchItemPtr first = BatchItems.at(0);
    stallingFileSystemWatch(folder.toUtf8().constData());
    MainThreadBeat beat;
    // The movie and the image go beside their sources: the folder held is
    // the one every look of the start meets.
    const QString made = dir.filePath(disc ? QStringLiteral("disc.iso") : QStringLiteral("movie"));
    const auto expectLiveWhileHeld = [&](const std::function<bool()>& told) {
        ASSERT_TRUE(runEventsUntil(told, 120000)) << first->StatusText.toStdString();
        ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
        EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300)))
            << "the window's thread stood still while the folder held";
        EXPECT_GT(stallingFileSystemHeldCount(), 0);
        stallingFileSystemHold(0, 0);
    };
    WindowImagesToMovie* movie = nullptr;
    if (disc) {
        // The VOB file's encode reads its source at its own pace: the
        // folder is held while it runs, so that the DVD's next step meets it.
        first->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-re");
        clickRow(0);
        ASSERT_TRUE(startDVDInto(made));
        ASSERT_TRUE(runEventsUntil(
            [&] { return first->EncodeTerminalOutput.contains(QLatin1String("makeisotemp0.vob")); }, 60000));
        stallingFileSystemHold(1, patientMs(300000));
        beat.startMeasuring();
        expectLiveWhileHeld([&] { return first->StatusText == notice; });
    } else {
        clickEntry(ToMovie);
        movie = &WindowImagesToMovie::instance();
        ASSERT_TRUE(movie->isVisible());
        // Clicked in the movie's window, which the user is in.
        movie->activateWindow();
        ASSERT_TRUE(runEventsUntil([&] { return QApplication::activeWindow() == movie; }));
        fakeDialogs.savedFile = made;
        stallingFileSystemHold(1, patientMs(300000));
        beat.startMeasuring();
        movie->imageStartButton->click();
        expectLiveWhileHeld([&] { return messages.size() == 1; });
        ASSERT_EQ(fakeDialogs.explanations.size(), 1);
        EXPECT_TRUE(fakeDialogs.explanations.back().contains(notice)) << fakeDialogs.explanations.back().toStdString();
        EXPECT_FALSE(first->Engine) << "the movie started on images not looked at";
        // The refusal is told over the movie's window, which stays up for
        // the next try (over the main window, the box brought that up over
        // it).
        EXPECT_EQ(fakeDialogs.messageParents.back(), movie);
        EXPECT_TRUE(movie->isVisible());
        // Once the folder answers (the looks held there have ended), the
        // start goes through.
        ASSERT_TRUE(runEventsUntil([&] { return !platform::folderIsHeld(folder); }));
        messages.clear();
        movie->imageStartButton->click();
        ASSERT_TRUE(runEventsUntil([&] { return !movie->lookingAtImages(); }));
    }
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    stallingFileSystemWatch(nullptr);
    EXPECT_FALSE(first->failure.isSet()) << first->failure.reason().toStdString();
    EXPECT_NE(first->StatusText, notice);
    if (disc) {
        QString listing;
        ASSERT_EQ(
            runTool(findTool(QStringLiteral("isoinfo")), {QStringLiteral("-f"), QStringLiteral("-i"), made}, &listing),
            0);
        EXPECT_TRUE(listing.contains(QLatin1String("/VIDEO_TS/VTS_01_1.VOB"))) << listing.toStdString();
        return;
    }
    const QStringList written = QDir(dir.path()).entryList({QStringLiteral("movie.*")});
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    const QJsonArray streams = probe(dir.filePath(written.front())).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("nb_frames")).toString(), QStringLiteral("5"));
}

// A tool started from its window while the folder its line names its
// output in holds (the merge's and the movie's own folder, the folder the
// DVD's line would write beside its source): the start keeps the window
// live, its row says the folder does not answer, and nothing starts. Once
// the folder answers the start goes on, and every stream of what it makes
// is whole. Stopped while it holds, nothing starts and no name stays
// reserved there once the folder answers.
struct HeldOutputCase {
    const char* name;
    Tool tool;
    bool stoppedWhileHeld;
};

// The disc's title, copied out of the image into `vob`.
QString titleOf(const QString& image, const QString& vob)
{
    QProcess isoinfo;
    isoinfo.setStandardOutputFile(vob);
    isoinfo.start(findTool(QStringLiteral("isoinfo")),
                  {QStringLiteral("-i"), image, QStringLiteral("-x"), QStringLiteral("/VIDEO_TS/VTS_01_1.VOB;1")});
    EXPECT_TRUE(isoinfo.waitForFinished(patientMs(60000)));
    return vob;
}

// The title holds the clip's second of pictures and of sound.
void expectTitleOfASecond(const QString& title)
{
    for (const char* stream : {"v:0", "a:0"}) {
        const std::optional<DecodedStream> decoded = decodedStream(title, QLatin1String(stream));
        ASSERT_TRUE(decoded) << stream;
        EXPECT_NEAR(decoded->seconds, 1.0, 0.15) << stream;
    }
}

class HeldOutputTest : public UserChoicesTest, public ::testing::WithParamInterface<HeldOutputCase> {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        UserChoicesTest::TearDown();
    }
};

TEST_P(HeldOutputTest, AToolWhoseOutputFolderHoldsWaitsForItAndWritesItWhole)
{
    const HeldOutputCase& c = GetParam();
    const bool disc = c.tool == Tool::Disc;
    if (disc && discToolsMissing())
        GTEST_SKIP() << "dvdauthor, genisoimage and isoinfo are needed";
    // The merge and the movie write into out/, where the DVD's line names
    // its output too; the image goes apart.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QString held = QDir(dir.filePath(QStringLiteral("out"))).absolutePath();
    const QString a =
        c.tool == Tool::Movie ? dir.filePath(QStringLiteral("shot-001.png")) : clip(QStringLiteral("a.mp4"));
    if (c.tool == Tool::Movie) {
        ASSERT_TRUE(makeFiveShots(dir));
        addByHand({a, dir.filePath(QStringLiteral("shot-005.png"))});
    } else if (disc) {
        addByHand({a});
    } else {
        addByHand({a, clip(QStringLiteral("b.mp4"))});
    }
    ASSERT_FALSE(BatchItems.isEmpty());
    const BatchItemPtr first = BatchItems.at(0);
    const QStringList before = QDir(held).entryList(QDir::Files | QDir::Hidden);
    std::vector<BatchItemPtr> started;
    QObject connections;
    QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, &connections,
                     [&started](JobController* controller) { started.push_back(controller->item()); });
    const QString image = images.filePath(QStringLiteral("disc.iso"));
    const QString made =
        disc ? image : dir.filePath(c.tool == Tool::Movie ? QStringLiteral("out/movie") : QStringLiteral("out/merged"));
    MainThreadBeat beat;
    QWidget* window = nullptr;
    if (c.tool == Tool::Movie) {
        clickEntry(ToMovie);
        window = &WindowImagesToMovie::instance();
        ASSERT_TRUE(window->isVisible());
        fakeDialogs.savedFile = made;
    } else if (disc) {
        clickRow(0);
    }
    // Held from the click on.
    const auto hold = [&] {
        stallingFileSystemWatch(held.toUtf8().constData());
        stallingFileSystemHold(1, patientMs(300000));
        beat.startMeasuring();
    };
    if (c.tool == Tool::Movie) {
        hold();
        WindowImagesToMovie::instance().imageStartButton->click();
    } else if (disc) {
        ASSERT_TRUE(startDVDInto(made, {}, hold));
        window = WindowMakeISO::existing();
    } else {
        ASSERT_TRUE(startMergeInto(made, hold));
        window = WindowMerge::existing();
    }
    const QString notice = QStringLiteral("The folder \"%1\" does not answer.").arg(held);
    ASSERT_TRUE(runEventsUntil([&] { return first->StatusText == notice; }, 120000)) << first->StatusText.toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_TRUE(started.empty()) << "the tool's job started before its folder answered";
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible()) << "the tool's window went while its start waited";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The window the start came from says what its row says.
    const QLabel* windowNotice = window->findChild<QLabel*>(QStringLiteral("LabelStartNotice"));
    ASSERT_TRUE(windowNotice);
    EXPECT_TRUE(windowNotice->isVisible()) << "the window does not show its notice (the merge's and the DVD's on "
                                              "their progress page)";
    EXPECT_EQ(windowNotice->text(), notice);

    if (c.stoppedWhileHeld) {
        if (disc)
            WindowMakeISO::existing()->pages().stop->click();
        else
            WindowMerge::existing()->pages().stop->click();
        stallingFileSystemHold(0, 0);
        // The held looks answer, and the name they reserved goes.
        ASSERT_TRUE(runEventsUntil([&] {
            return !platform::folderIsHeld(held) && !batchScheduler().isStarting(first)
                && QDir(held).entryList(QDir::Files | QDir::Hidden) == before;
        })) << QDir(held).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        ASSERT_TRUE(beat.beatsOn());
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(first->status, StatusIdle);
        EXPECT_FALSE(first->Engine);
        EXPECT_NE(first->StatusText, notice);
        EXPECT_FALSE(holdsLentSettings(*first)) << "the first item holds the tool's settings";
        EXPECT_FALSE(QFileInfo::exists(made)) << made.toStdString();
        return;
    }
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    stallingFileSystemWatch(nullptr);
    EXPECT_EQ(windowNotice->text(), QString());
    EXPECT_EQ(started, std::vector<BatchItemPtr>{first});
    EXPECT_FALSE(first->failure.isSet()) << first->failure.reason().toStdString();
    EXPECT_NE(first->StatusText, notice);
    EXPECT_FALSE(holdsLentSettings(*first)) << "the first item kept the tool's settings";
    if (disc) {
        expectTitleOfASecond(titleOf(image, dir.filePath(QStringLiteral("title.vob"))));
        return;
    }
    const QString stem = c.tool == Tool::Movie ? QStringLiteral("movie") : QStringLiteral("merged");
    const QStringList written = QDir(dir.filePath(QStringLiteral("out"))).entryList({stem + QStringLiteral(".*")});
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    const QString file = dir.filePath(QStringLiteral("out/") + written.front());
    const std::optional<DecodedStream> pictures = decodedStream(file, QStringLiteral("v:0"));
    ASSERT_TRUE(pictures);
    if (c.tool == Tool::Movie) {
        EXPECT_EQ(probe(file).value(QStringLiteral("streams")).toArray().size(), 1);
        EXPECT_EQ(pictures->frames, 5);
        return;
    }
    // Both clips, each of its pictures and its sound.
    const std::optional<DecodedStream> clipPictures = decodedStream(a, QStringLiteral("v:0"));
    ASSERT_TRUE(clipPictures);
    EXPECT_EQ(pictures->frames, 2 * clipPictures->frames);
    EXPECT_NEAR(pictures->seconds, 2.0, 0.15);
    const std::optional<DecodedStream> sound = decodedStream(file, QStringLiteral("a:0"));
    ASSERT_TRUE(sound);
    EXPECT_NEAR(sound->seconds, 2.0, 0.15);
}

// The DVD window's look at whether an image stands under the chosen name,
// its folder held: the window stays live on its progress page and says
// what a held start's row says, no box comes and nothing starts. Once the
// folder answers the DVD is made; stopped while it waits, the options are
// there again and nothing starts.
struct HeldImageCase {
    const char* name;
    bool stoppedWhileHeld;
};

class HeldImageFolderTest : public UserChoicesTest, public ::testing::WithParamInterface<HeldImageCase> {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        UserChoicesTest::TearDown();
    }
};

TEST_P(HeldImageFolderTest, TheImagesFolderHeldKeepsTheWindowLiveAndSaysSoUntilItAnswers)
{
    if (discToolsMissing())
        GTEST_SKIP() << "dvdauthor, genisoimage and isoinfo are needed";
    addByHand({clip(QStringLiteral("a.mp4"))});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr first = BatchItems.at(0);
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QString held = QDir(images.path()).absolutePath();
    const QString image = images.filePath(QStringLiteral("disc.iso"));
    clickRow(0);
    clickEntry(MakeDVD);
    WindowMakeISO* iso = WindowMakeISO::existing();
    ASSERT_TRUE(iso && iso->isVisible());
    iso->pages().next->click();
    ASSERT_TRUE(runEventsUntil(toolfiles::saveDialogFolderLookedAt));
    fakeDialogs.savedFile = image;
    std::vector<BatchItemPtr> started;
    QObject connections;
    QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, &connections,
                     [&started](JobController* controller) { started.push_back(controller->item()); });
    MainThreadBeat beat;
    stallingFileSystemWatch(held.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(300000));
    beat.startMeasuring();
    iso->pages().start->click();

    const QLabel* windowNotice = iso->pages().startNotice;
    const QString notice = QStringLiteral("The folder \"%1\" does not answer.").arg(held);
    ASSERT_TRUE(runEventsUntil([&] { return windowNotice->text() == notice; }, 120000))
        << windowNotice->text().toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_TRUE(iso->isVisible());
    EXPECT_TRUE(windowNotice->isVisible()) << "the window is not on its progress page";
    EXPECT_TRUE(fakeDialogs.warnings.isEmpty()) << fakeDialogs.warnings.join(u'|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(started.empty()) << "the DVD started before its image's folder answered";

    if (GetParam().stoppedWhileHeld) {
        iso->pages().stop->click();
        EXPECT_EQ(iso->pages().panel->selectedPanelIndex(), 1);
        EXPECT_EQ(windowNotice->text(), QString());
        stallingFileSystemHold(0, 0);
        ASSERT_TRUE(runEventsUntil([&] { return !platform::folderIsHeld(held); }));
        ASSERT_TRUE(beat.beatsOn());
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(batchScheduler().isStarting(first));
        EXPECT_EQ(iso->pages().panel->selectedPanelIndex(), 1);
        EXPECT_FALSE(iso->lookingAtImage());
        EXPECT_FALSE(QFileInfo::exists(image));
        return;
    }
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !started.empty(); }, 120000));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    stallingFileSystemWatch(nullptr);
    EXPECT_EQ(started, std::vector<BatchItemPtr>{first});
    EXPECT_FALSE(first->failure.isSet()) << first->failure.reason().toStdString();
    expectTitleOfASecond(titleOf(image, dir.filePath(QStringLiteral("title.vob"))));
}

// A merge by the stream copy, whose list goes into the program's own work
// folder, started while that folder holds: the window's thread writes no
// list there, the window stays live and the row says the folder does
// not answer; once it answers, the merge goes on and its file holds both
// clips.
class HeldWorkFolderTest : public UserChoicesTest {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        UserChoicesTest::TearDown();
    }
};

TEST_F(HeldWorkFolderTest, AMergesListIsWrittenBesideTheWindowAndTheMergeGoesOnOnceItsFolderAnswers)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    const QString a = clip(QStringLiteral("a.mp4"));
    addByHand({a, clip(QStringLiteral("b.mp4"))});
    ASSERT_EQ(BatchItems.count(), 2);
    const BatchItemPtr first = BatchItems.at(0);
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString work = QDir(platform::userDataFolder()).absolutePath();
    MainThreadBeat beat;
    ASSERT_TRUE(startMergeInto(dir.filePath(QStringLiteral("out/merged")), [&] {
        stallingFileSystemWatch(work.toUtf8().constData());
        stallingFileSystemHold(1, patientMs(300000));
        beat.startMeasuring();
    }));
    WindowMerge* window = WindowMerge::existing();
    ASSERT_TRUE(window);
    const QString notice = QStringLiteral("The folder \"%1\" does not answer.").arg(work);
    ASSERT_TRUE(runEventsUntil([&] { return first->StatusText == notice; }, 120000)) << first->StatusText.toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_FALSE(first->Engine) << "the merge started before its list was written";
    EXPECT_TRUE(window->isVisible());

    // What the main thread did to the list by the time the job started (the
    // job's end removes it with its other work files).
    QStringList listCalls;
    QObject connections;
    QObject::connect(
        &batchScheduler().events(), &SchedulerEvents::jobStarted, &connections,
        [&listCalls](JobController*) { listCalls += takeMainThreadCalls().filter(QStringLiteral("concatfile-")); });
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(listCalls.isEmpty()) << listCalls.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(first->failure.isSet()) << first->failure.reason().toStdString();
    EXPECT_TRUE(first->plan.encodeLine.contains(QLatin1String("-f concat"))) << first->plan.encodeLine.toStdString();
    const QStringList written = QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("merged.*")});
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    const QString file = dir.filePath(QStringLiteral("out/") + written.front());
    // Both clips, each of its pictures and its sound.
    const std::optional<DecodedStream> pictures = decodedStream(file, QStringLiteral("v:0"));
    const std::optional<DecodedStream> clipPictures = decodedStream(a, QStringLiteral("v:0"));
    ASSERT_TRUE(pictures && clipPictures);
    EXPECT_EQ(pictures->frames, 2 * clipPictures->frames);
    const std::optional<DecodedStream> sound = decodedStream(file, QStringLiteral("a:0"));
    ASSERT_TRUE(sound);
    EXPECT_NEAR(sound->seconds, 2.0, 0.15);
}

// The work folder held as a merge ends: its list is removed beside the
// window, which stays live, and goes once the folder answers. A second
// merge started while that removal is held writes a list of its own, and
// each merged file holds both clips.
TEST_F(HeldWorkFolderTest, AMergesListGoesBesideTheWindowAndTheNextMergeKeepsItsOwn)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    const QString a = clip(QStringLiteral("a.mp4"));
    addByHand({a, clip(QStringLiteral("b.mp4"))});
    ASSERT_EQ(BatchItems.count(), 2);
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString work = QDir(platform::userDataFolder()).absolutePath();
    const auto listsIn = [&work] { return QDir(work).entryList({QStringLiteral("concatfile-*")}, QDir::Files); };
    ASSERT_EQ(listsIn(), QStringList());
    stallingFileSystemWatch(work.toUtf8().constData());
    MainThreadBeat beat;
    // The folder holds from the first merge's run on: its ending finds it
    // held.
    QObject connections;
    QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, &connections,
                     [&connections, &beat](JobController*) {
                         QObject::disconnect(&batchScheduler().events(), nullptr, &connections, nullptr);
                         stallingFileSystemHold(1, patientMs(300000));
                         beat.startMeasuring();
                     });
    QStringList listCalls;
    const auto takeListCalls = [&listCalls] {
        listCalls += takeMainThreadCalls().filter(QStringLiteral("concatfile-"));
    };
    ASSERT_TRUE(startMergeInto(dir.filePath(QStringLiteral("out/first"))));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->failure.reason().toStdString();
    takeListCalls();
    // The first list is still there: its removal waits for the folder.
    const QStringList firstLists = listsIn();
    EXPECT_EQ(firstLists.size(), 1) << firstLists.join(u' ').toStdString();
    takeMainThreadCalls();

    ASSERT_TRUE(startMergeInto(dir.filePath(QStringLiteral("out/second")), [] {}));
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    takeListCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(listCalls.isEmpty()) << listCalls.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->failure.reason().toStdString();
    EXPECT_TRUE(runEventsUntil([&] { return listsIn().isEmpty(); })) << listsIn().join(u' ').toStdString();

    const std::optional<DecodedStream> clipPictures = decodedStream(a, QStringLiteral("v:0"));
    ASSERT_TRUE(clipPictures);
    for (const char* stem : {"first", "second"}) {
        SCOPED_TRACE(stem);
        const QStringList written =
            QDir(dir.filePath(QStringLiteral("out"))).entryList({QLatin1String(stem) + QStringLiteral(".*")});
        ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
        const QString file = dir.filePath(QStringLiteral("out/") + written.front());
        const std::optional<DecodedStream> pictures = decodedStream(file, QStringLiteral("v:0"));
        ASSERT_TRUE(pictures);
        EXPECT_EQ(pictures->frames, 2 * clipPictures->frames);
        const std::optional<DecodedStream> sound = decodedStream(file, QStringLiteral("a:0"));
        ASSERT_TRUE(sound);
        EXPECT_NEAR(sound->seconds, 2.0, 0.15);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolStartsTest,
                         ::testing::Values(ToolCase{"AMergeOfTwoClips", Tool::Merge},
                                           ToolCase{"ADVDImageOfAClip", Tool::Disc},
                                           ToolCase{"AMovieOfFiveImages", Tool::Movie}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Tools, HeldToolTest,
                         ::testing::Values(ToolCase{"ADVDImageOfAClip", Tool::Disc},
                                           ToolCase{"AMovieOfFiveImages", Tool::Movie}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Tools, HeldImageFolderTest,
                         ::testing::Values(HeldImageCase{"Waited", false}, HeldImageCase{"StoppedWhileHeld", true}),
                         [](const ::testing::TestParamInfo<HeldImageCase>& info) {
                             return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Tools, HeldOutputTest,
                         ::testing::Values(HeldOutputCase{"AMergeOfTwoClips", Tool::Merge, false},
                                           HeldOutputCase{"ADVDImageOfAClip", Tool::Disc, false},
                                           HeldOutputCase{"AMovieOfFiveImages", Tool::Movie, false},
                                           HeldOutputCase{"AMergeStoppedWhileHeld", Tool::Merge, true},
                                           HeldOutputCase{"ADVDStoppedWhileHeld", Tool::Disc, true}),
                         [](const ::testing::TestParamInfo<HeldOutputCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kestrova::test
