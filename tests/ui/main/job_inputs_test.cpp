// A job over the whole batch (Make DVD, Merge) holds the items it was set
// up with: rows removed or added while it runs change nothing it writes.
// Through the real windows, the real scheduler and real ffmpeg (and
// dvdauthor and genisoimage for the disc), on small generated clips of
// lengths of their own, so that each part of the output tells its source.

#include "user_choices_fixture.h"

#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"

#include <QApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace kestrova::test {
namespace {

class JobInputsTest : public UserChoicesTest {
protected:
    // Clips a, b and c of one, two and three seconds, in the batch.
    void addThreeClips()
    {
        QStringList files;
        int seconds = 1;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
            files << dir.filePath(QLatin1String(name));
            ASSERT_TRUE(makeTestClip(files.last(), seconds++, true, {QStringLiteral("-s"), QStringLiteral("160x120")}));
        }
        addByHand(files);
        ASSERT_EQ(BatchItems.count(), 3);
        clickRow(0);
    }
    // Waits until the job item's console shows the encode of `source`.
    static bool encodes(const BatchItemPtr& job, const QString& source)
    {
        const auto ended = [&job] { return job->status == StatusIdle && !batchScheduler().isQueued(job); };
        return runEventsUntil([&] { return job->EncodeTerminalOutput.contains(source) || ended(); }, 120000)
            && !ended();
    }
    // Row 1 removed and a fourth clip added, as the user does while the job
    // runs (the rows after the running job's own may be removed).
    void removeSecondRowAndAddAClip()
    {
        auto& list = *window->BatchListBox;
        list.clearSelection();
        list.setSelected(1, true);
        window->RemoveBatchFile();
        ASSERT_EQ(BatchItems.count(), 2);
        ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("d.mp4")), 4.0, true,
                                 {QStringLiteral("-s"), QStringLiteral("160x120")}));
        // The left pane is busy while the job runs: the clip is dropped on
        // the window.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("d.mp4")))});
        const QPoint at(window->width() / 2, window->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        ASSERT_TRUE(runEventsUntil([] { return BatchItems.count() == 3 && !importIsRunning(); }, 60000));
    }
};

TEST_F(JobInputsTest, AMadeDVDHoldsTheItemsItWasSetUpWith)
{
    if (findTool(QStringLiteral("dvdauthor")).isEmpty() || findTool(QStringLiteral("genisoimage")).isEmpty()) {
        GTEST_SKIP() << "dvdauthor or genisoimage is not installed";
    }
    addThreeClips();
    const BatchItemPtr first = BatchItems.at(0);
    const QString b = BatchItems.at(1)->sourcePath->nativePath();

    const QString image = dir.filePath(QStringLiteral("out/disc.iso"));
    // The VOB files stay beside the image: one a source.
    ASSERT_TRUE(startDVDInto(image, [](WindowMakeISO& iso) { iso.VideoDVDRemoveVOBfiles->setValue(false); }));

    ASSERT_TRUE(encodes(first, b)) << first->EncodeTerminalOutput.right(800).toStdString();
    removeSecondRowAndAddAClip();
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));
    EXPECT_FALSE(first->failure.isSet()) << first->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_GT(QFileInfo(image).size(), 0);
    EXPECT_TRUE(fakeDialogs.passingMessages.join(u'|').contains(QStringLiteral("The DVD image was written to")))
        << fakeDialogs.passingMessages.join(u'|').toStdString();

    // Three titles, from a, b and c in their order; none from d.
    QStringList vobs;
    QDirIterator found(dir.filePath(QStringLiteral("out")), {QStringLiteral("*.vob")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        vobs << found.next();
    vobs.sort();
    ASSERT_EQ(vobs.size(), 3) << vobs.join(u' ').toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(probedSeconds(vobs[i]), i + 1, 0.3) << vobs[i].toStdString();
}

TEST_F(JobInputsTest, AMergeJoinsTheItemsItWasSetUpWith)
{
    addThreeClips();
    const BatchItemPtr first = BatchItems.at(0);

    // Rows change as soon as the merge has been started.
    const QString merged = dir.filePath(QStringLiteral("out/merged"));
    ASSERT_TRUE(startMergeInto(merged));
    ASSERT_TRUE(first->IsConverting || batchScheduler().isQueued(first));
    removeSecondRowAndAddAClip();
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 120000));
    EXPECT_FALSE(first->failure.isSet()) << first->EncodeTerminalOutput.right(800).toStdString();
    // 1 + 2 + 3 seconds: a, the removed b and c, never d.
    const QStringList written = QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("merged.*")});
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    EXPECT_NEAR(probedSeconds(dir.filePath(QStringLiteral("out/") + written.front())), 6.0, 0.3);
}

} // namespace
} // namespace kestrova::test
