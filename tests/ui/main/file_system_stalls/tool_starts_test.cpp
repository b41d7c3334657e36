// The window's thread never waits on a file system as a tool runs: a
// merge of two clips and a DVD image of one, each started from its window,
// the clips and what is made of them in a folder whose every path call is
// watched (support/stalling_file_system.h). The main thread makes none of
// them, and the merged file holds both clips, the image its title.

#include "ui/main/user_choices_fixture.h"

#include "support/stalling_file_system.h"

#include <cstdlib>

namespace kestrova::test {
namespace {

QStringList takeMainThreadCalls()
{
    char* text = stallingFileSystemTakeMainThreadCalls();
    if (!text)
        return {};
    const QString calls = QString::fromUtf8(text);
    std::free(text);
    return calls.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct ToolCase {
    const char* name;
    bool disc; // a DVD image of the first clip, else a merge of both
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
    if (c.disc
        && (findTool(QStringLiteral("dvdauthor")).isEmpty() || findTool(QStringLiteral("genisoimage")).isEmpty()
            || findTool(QStringLiteral("isoinfo")).isEmpty()))
        GTEST_SKIP() << "dvdauthor, genisoimage and isoinfo are needed";
    const QString a = clip(QStringLiteral("a.mp4"));
    const QString b = clip(QStringLiteral("b.mp4"));
    addByHand(c.disc ? QStringList{a} : QStringList{a, b});
    stallingFileSystemWatch(QDir(dir.path()).absolutePath().toUtf8().constData());
    // The watch stands in front of the program's calls: a look of the
    // test's own on the main thread is seen.
    EXPECT_TRUE(QFileInfo(a).isFile());
    ASSERT_FALSE(takeMainThreadCalls().isEmpty()) << "the folder's path calls are not watched";

    const QString made = dir.filePath(c.disc ? QStringLiteral("out/disc.iso") : QStringLiteral("out/merged"));
    if (c.disc) {
        clickRow(0);
        ASSERT_TRUE(startDVDInto(made));
    } else {
        ASSERT_TRUE(startMergeInto(made));
    }
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->failure.reason().toStdString();
    if (c.disc) {
        QString listing;
        ASSERT_EQ(
            runTool(findTool(QStringLiteral("isoinfo")), {QStringLiteral("-f"), QStringLiteral("-i"), made}, &listing),
            0);
        EXPECT_TRUE(listing.contains(QLatin1String("/VIDEO_TS/VTS_01_1.VOB"))) << listing.toStdString();
        return;
    }
    const QStringList merged = QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("merged.*")});
    ASSERT_EQ(merged.size(), 1) << merged.join(u' ').toStdString();
    EXPECT_NEAR(probedSeconds(dir.filePath(QStringLiteral("out/") + merged.front())), 2.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolStartsTest,
                         ::testing::Values(ToolCase{"AMergeOfTwoClips", false}, ToolCase{"ADVDImageOfAClip", true}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
