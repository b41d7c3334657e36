// The count below the batch list when a start is refused: the row counts
// as queued from the start on, and as idle again the moment its start is
// refused, without waiting for another job to run. Through the row's
// Start button and through Start All, for a setting ffmpeg would refuse
// and for an output folder that cannot be written.

#include "batch_list_fixture.h"

#include "records/advanced_record.h"

namespace kestrova::test {
namespace {

struct RefusedStart {
    const char* name;
    // Spoils the item or its output folder.
    std::function<void(BatchItem& item, const QString& outputFolder)> spoil;
    const char* told; // in what Start then says
    bool startAll;    // Start All, else the row's Start button
};

void PrintTo(const RefusedStart& c, std::ostream* os)
{
    *os << c.name;
}

void refusedTimeScale(BatchItem& item, const QString&)
{
    // As a preset made elsewhere stores it: ffmpeg takes no scale below 0.
    item.advanced()->EncodeOption_InputTSScale = QStringLiteral("-2");
}

void unwritableFolder(BatchItem&, const QString& folder)
{
    ASSERT_TRUE(makeFolderUnwritable(folder, true));
}

class RefusedStartCount : public BatchListFixture, public ::testing::WithParamInterface<RefusedStart> {
protected:
    void TearDown() override
    {
        makeFolderUnwritable(folder.filePath(QStringLiteral("out")), false);
        BatchListFixture::TearDown();
    }
};

TEST_P(RefusedStartCount, FollowsTheRowAtOnce)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip));
    const QString out = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    workingFolders().OutputPath = makeFile(out);
    addThroughTheChooser({clip});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    GetParam().spoil(*item, out);
    ASSERT_EQ(window->filecountLabel->text(), QStringLiteral("1 Files 0 Queues"));

    if (GetParam().startAll) {
        clickLeftPane(120);
        // The click itself queues the row, before its start has looked at
        // any file.
        EXPECT_EQ(item->status, StatusQueued);
        EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("1 Files 1 Queues"));
    } else {
        clickAt(list(), G() - 50, 150);
    }
    ASSERT_TRUE(runUntil([&] { return !fakeDialogs.explanations.isEmpty(); }));
    EXPECT_TRUE(fakeDialogs.explanations.join(QLatin1Char('\n')).contains(QLatin1String(GetParam().told)))
        << fakeDialogs.explanations.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_FALSE(item->IsConverting);
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("1 Files 0 Queues"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedStartCount,
    ::testing::Values(RefusedStart{"TimeScaleByTheRowsStart", refusedTimeScale, "The option -itsscale", false},
                      RefusedStart{"TimeScaleByStartAll", refusedTimeScale, "The option -itsscale", true},
                      RefusedStart{"UnwritableFolderByTheRowsStart", unwritableFolder, "out", false},
                      RefusedStart{"UnwritableFolderByStartAll", unwritableFolder, "out", true}),
    [](const ::testing::TestParamInfo<RefusedStart>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
