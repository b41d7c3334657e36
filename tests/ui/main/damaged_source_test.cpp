// A source cut off part way (a download that broke off) opens with its
// whole length in the header, and ffmpeg ends with 0 having read what is
// there. Added, given a preset and started as a user does, such a job ends
// failed with the lengths on its row; its output stays for the user to
// judge, its source stays where it is and the after-job action does not
// run, while a whole source beside it finishes as before.

#include "batch_list_fixture.h"

#include "controls/canvas.h"
#include "media/import_driver.h"
#include "platform/file_manager.h"
#include "support/cut_and_multitrack_media.h"
#include "ui/presets/preset_apply.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestrova::test {
namespace {

class DamagedSourceTest : public BatchListFixture {
protected:
    void SetUp() override
    {
        BatchListFixture::SetUp();
        platform::setFileManagerForTesting(&fileManager);
    }
    void TearDown() override
    {
        platform::setFileManagerForTesting(nullptr);
        BatchListFixture::TearDown();
    }

    // A press and release on an entry of the left pane, the pointer moved
    // there first, as a person clicks it.
    void clickLeftPane(int y)
    {
        Canvas* pane = window->CanvasLeftPane;
        const QPointF at(20, y);
        const QPointF global = pane->mapToGlobal(at);
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &release);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane, &leave);
    }

    static void applyPreset(int row, const char* entry)
    {
        batchListView().SelectedBatchIndex = row;
        PresetApplySteps steps;
        ApplyPresetChoice({QLatin1String(entry), QString()}, {}, steps);
    }

    static double durationOf(const QString& path)
    {
        return probe(path)
            .value(QStringLiteral("format"))
            .toObject()
            .value(QStringLiteral("duration"))
            .toString()
            .toDouble();
    }

    platform::FakeFileManager fileManager;
};

TEST_F(DamagedSourceTest, ACutSourceEndsFailedWithItsOutputAndItsSourceKept)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ScopedHome home; // the trash the whole source goes to
    ASSERT_TRUE(home.isValid());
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

    prefs().PrefSendtoTrash = true;
    prefs().PrefAfterFinished = AfterFinishedShowFile;
    // Even where failed outputs go, a short one stays.
    prefs().PrefDeleteTargetFileafterError = true;
    prefs().PrefMaxBatchThreads = 2;

    // Add Files, a preset for each, Start All.
    showList();
    window->CanvasLeftPaneSize_MouseDown(0, 0); // the wide pane, with its captions
    fakeDialogs.chosenFiles = {cutMp4, cutMkv, whole};
    clickLeftPane(20);
    fakeDialogs.chosenFiles.clear();
    ASSERT_TRUE(runUntil([] { return !ImportIsRunning(); }));
    ASSERT_EQ(BatchItems.count(), 3);
    // The header still gives the whole length.
    EXPECT_EQ(BatchItems.at(0)->PlayTime, QStringLiteral("00:00:10.00"));
    applyPreset(0, "MATROSKA Container [.mkv]");
    applyPreset(1, "MP4 Container [.mp4]");
    applyPreset(2, "MATROSKA Container [.mkv]");
    const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    clickLeftPane(120);
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(items.begin(), items.end(), [](const BatchItemPtr& item) {
                return item->status == StatusIdle && !item->IsConverting && !item->Engine;
            });
        },
        180000));

    static const QRegularExpression reason(
        QStringLiteral("^The output is (\\d+\\.\\d) s of the source's 10\\.0 s; the source seems damaged or cut$"));
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const batchObject& item = *items[size_t(row)];
        EXPECT_FALSE(item.IsConverted);
        ASSERT_TRUE(item.failure.isSet());
        const QRegularExpressionMatch m = reason.match(item.failure.reason());
        ASSERT_TRUE(m.hasMatch()) << item.failure.reason().toStdString();
        const double shown = m.captured(1).toDouble();
        EXPECT_GT(shown, 1.0);
        EXPECT_LT(shown, 4.5);
        // The output stays, as long as ffmpeg could make it.
        ASSERT_TRUE(item.outputFile);
        EXPECT_NEAR(durationOf(item.outputFile->path()), shown, 0.5);
        EXPECT_TRUE(QFileInfo::exists(item.sourcePath->path())) << "the source stays where it is";
        // The row says why.
        const auto texts = rowTexts(row);
        EXPECT_TRUE(findText(texts, QStringLiteral("The output is"))) << "no reason on the row";
        EXPECT_TRUE(findExact(texts, QStringLiteral("Retry")));
    }
    EXPECT_TRUE(items[0]->outputFile->path().endsWith(QLatin1String(".mkv")));
    EXPECT_TRUE(items[1]->outputFile->path().endsWith(QLatin1String(".mp4")));

    // The whole source beside them: done, trashed, its output shown.
    const batchObject& done = *items[2];
    EXPECT_TRUE(done.IsConverted) << done.EncodeTerminalOutput.right(800).toStdString();
    EXPECT_FALSE(done.failure.isSet());
    EXPECT_FALSE(QFileInfo::exists(whole)) << "a finished source goes to the trash";
    ASSERT_TRUE(done.outputFile);
    EXPECT_EQ(fileManager.revealed, QStringList{done.outputFile->path()});
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("3 Files 0 Queues 2 Failed"));
}

} // namespace
} // namespace kestrova::test
