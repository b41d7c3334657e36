// Start All and Stop All in the window on real ffmpeg: the output files
// reserved for runs that never happened go again, and no stopped row looks
// converted.

#include "batch_list_fixture.h"
#include "support/test_clip.h"

#include "batch/batch_list.h"
#include "cmdline/encode_starter.h"
#include "controls/canvas.h"
#include "engine/batch_scheduler.h"
#include "support/start_support.h"

#include <QDir>
#include <QFileInfo>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class StopAllTest : public BatchListFixture {
protected:
    // A click on an entry of the left pane (Start All / Stop is the second),
    // then the pointer moves off the pane.
    void clickEntry(int y)
    {
        Canvas* pane = window->CanvasLeftPane;
        for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            mouse(pane, type, QPoint(20, y));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane, &leave);
    }

    static int withStatus(qint64 status)
    {
        return int(std::count_if(BatchItems.begin(), BatchItems.end(),
                                 [status](const BatchItemPtr& item) { return item->status == status; }));
    }

    QStringList emptyFiles() const
    {
        QStringList names;
        for (const QFileInfo& info : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (info.size() == 0)
                names << info.fileName();
        }
        return names;
    }

    bool drawnConverted(int row) { return findExact(rowTexts(row), QStringLiteral("Restart")) != nullptr; }
};

} // namespace

TEST_F(StopAllTest, StoppedAndRemovedItemsLeaveNoEmptyFileAndNoConvertedRow)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const QString clip = folder.filePath(QStringLiteral("clip.mkv"));
    // Stereo, as the rows' items say their sources are.
    TestClip stereo;
    stereo.seconds = 10.0;
    stereo.channels = 2;
    ASSERT_TRUE(makeTestClip(clip, stereo));
    const int count = 12;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(QFile::copy(clip, folder.filePath(QStringLiteral("item%1.mkv").arg(i))));
    QFile::remove(clip);
    addItems(count);
    prefs().PrefMaxBatchThreads = 3; // four jobs at once
    prefs().PrefDeleteTargetFile = false;
    prefs().PrefDeleteTargetFileafterError = false;
    showList();

    // Two items converted once already: their rows offer "Restart".
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(startAndWait(BatchItems.at(i)));
    ASSERT_TRUE(runUntil([] { return BatchItems.at(0)->IsConverted && BatchItems.at(1)->IsConverted; }))
        << BatchItems.at(0)->failure.reason().toStdString()
        << BatchItems.at(0)->EncodeTerminalOutput.right(1500).toStdString();
    ASSERT_TRUE(runUntil([] { return withStatus(StatusIdle) == 12 && batchScheduler().runningJobs() == 0; }));
    const QString firstOutput = BatchItems.at(0)->outputFile->path();
    EXPECT_TRUE(drawnConverted(0));
    EXPECT_FALSE(BatchItems.at(0)->EncodedFileSize.isEmpty());

    // Start All, each clip read at its own pace: four run, eight wait.
    for (const BatchItemPtr& item : BatchItems)
        item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re");
    clickEntry(120);
    ASSERT_EQ(withStatus(StatusQueued), count);
    // The new run of a converted row shows nothing of the old one, once its
    // start's looks at its files have answered.
    ASSERT_TRUE(runUntil([] { return !batchScheduler().isStarting(BatchItems.at(0)); }));
    EXPECT_FALSE(BatchItems.at(0)->IsConverted);
    EXPECT_TRUE(BatchItems.at(0)->EncodedFileSize.isEmpty());
    EXPECT_EQ(BatchItems.at(0)->Encoding_Progress, 0.0);
    EXPECT_FALSE(drawnConverted(0));
    ASSERT_TRUE(runUntil([] {
        int progressing = 0;
        for (const BatchItemPtr& item : BatchItems)
            progressing += item->status == StatusEncoding && item->Encoding_Progress > 0;
        return progressing == 4;
    }));
    ASSERT_EQ(withStatus(StatusQueued), 8);
    // Every item has its reservation, the two converted ones a new name.
    EXPECT_GE(emptyFiles().size(), 8) << emptyFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_NE(BatchItems.at(0)->outputFile->path(), firstOutput);

    // A queued row removed: its reserved file goes with it.
    const QString removedOutput = BatchItems.at(count - 1)->outputFile->path();
    ASSERT_TRUE(QFileInfo::exists(removedOutput));
    list().clearSelection();
    list().setSelected(count - 1, true);
    window->RemoveBatchFile();
    ASSERT_EQ(BatchItems.count(), count - 1);
    EXPECT_FALSE(QFileInfo::exists(removedOutput));

    // Stop All.
    clickEntry(120);
    ASSERT_TRUE(runUntil([] {
        return std::all_of(BatchItems.begin(), BatchItems.end(), [](const BatchItemPtr& item) {
            return item->status == StatusIdle && !item->IsConverting && !item->Engine;
        });
    }));
    EXPECT_EQ(emptyFiles(), QStringList());
    for (qint64 row = 0; row < BatchItems.count(); ++row) {
        EXPECT_FALSE(BatchItems.at(row)->IsConverted) << row;
        EXPECT_FALSE(drawnConverted(int(row))) << row;
        EXPECT_TRUE(findExact(rowTexts(int(row)), QStringLiteral("Start"))) << row;
    }
    // The files of the first run stay.
    EXPECT_GT(QFileInfo(firstOutput).size(), 0);
}
