// The window's thread never waits on a file system as a tool runs: a
// merge of two clips, a DVD image of one and a movie of five images, each
// started from its window, the clips and what is made of them in a folder
// whose every path call is watched (support/stalling_file_system.h). The
// main thread makes none of them, and the merged file holds both clips,
// the image its title, the movie every image.

#include "ui/main/user_choices_fixture.h"

#include "support/stalling_file_system.h"
#include "ui/tools/window_image_sequences.h"

namespace kestrova::test {
namespace {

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
    if (disc
        && (findTool(QStringLiteral("dvdauthor")).isEmpty() || findTool(QStringLiteral("genisoimage")).isEmpty()
            || findTool(QStringLiteral("isoinfo")).isEmpty()))
        GTEST_SKIP() << "dvdauthor, genisoimage and isoinfo are needed";
    QString a;
    if (c.tool == Tool::Movie) {
        ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=5:duration=1"),
                           dir.filePath(QStringLiteral("shot-%03d.png"))}),
                  0);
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

INSTANTIATE_TEST_SUITE_P(Tools, ToolStartsTest,
                         ::testing::Values(ToolCase{"AMergeOfTwoClips", Tool::Merge},
                                           ToolCase{"ADVDImageOfAClip", Tool::Disc},
                                           ToolCase{"AMovieOfFiveImages", Tool::Movie}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
