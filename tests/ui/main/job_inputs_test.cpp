// A job over the whole batch (Make DVD, Merge) holds the items it was set
// up with: rows removed or added while it runs change nothing it writes,
// a silent clip's neighbour keeps its sound, and with "Send Source File to
// the Trash" on every item's source stays where it is.
// Through the real windows, the real scheduler and real ffmpeg (and
// dvdauthor and genisoimage for the disc), on small generated clips of
// lengths of their own, so that each part of the output tells its source.

#include "user_choices_fixture.h"

#include "platform/desktop_services.h"
#include "prefs/preferences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"

#include <QApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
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

// A silent clip, then a clip with sound, added by hand and merged from the
// action pane in the mode the window proposes: the window tells that the
// sound differs and proposes the re-encoding merge, and the merged file
// holds the second clip's sound after the first clip's silence. The trash
// is on and takes neither clip.
TEST_F(JobInputsTest, AMergeInTheProposedModeKeepsTheSoundAfterASilentClip)
{
    platform::FakeTrash trash;
    platform::setTrashServiceForTesting(&trash);
    const std::shared_ptr<void> restore(nullptr, [](void*) { platform::setTrashServiceForTesting(nullptr); });
    prefs().PrefSendtoTrash = true;
    const QString silent = dir.filePath(QStringLiteral("silent.mp4"));
    const QString tone = dir.filePath(QStringLiteral("tone.mp4"));
    ASSERT_TRUE(makeTestClip(silent, 2.0, false, {QStringLiteral("-s"), QStringLiteral("160x120")}));
    ASSERT_TRUE(makeTestClip(tone, 2.0, true, {QStringLiteral("-s"), QStringLiteral("160x120")}));
    addByHand({silent, tone});
    ASSERT_EQ(BatchItems.count(), 2);
    clickRow(0);

    clickEntry(Merge);
    WindowMerge* merge = WindowMerge::existing();
    ASSERT_TRUE(merge && merge->isVisible());
    EXPECT_EQ(merge->pages().audioCodecValue->text(), QStringLiteral("Different Audio Codecs Found."));
    EXPECT_EQ(merge->MergeModeOptions->rowText(merge->MergeModeOptions->selectedRowIndex()),
              QStringLiteral("Re-encode (Complex Filter)"));
    merge->nextClicked();
    const QString merged = dir.filePath(QStringLiteral("out/joined"));
    fakeDialogs.savedFile = merged;
    merge->pages().start->click();
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 120000));
    const BatchItemPtr first = BatchItems.at(0);
    EXPECT_FALSE(first->failure.isSet()) << first->failure.reason().toStdString();
    const QStringList written = QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("joined.*")});
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    const QString file = dir.filePath(QStringLiteral("out/") + written.front());
    EXPECT_TRUE(fakeDialogs.passingMessages.join(u'|').contains(
        QStringLiteral("The batch files were merged into %1").arg(QDir::toNativeSeparators(file))))
        << fakeDialogs.passingMessages.join(u'|').toStdString();

    double audioSeconds = 0;
    int audioStreams = 0;
    for (const auto& s : probe(file).value(QStringLiteral("streams")).toArray()) {
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            ++audioStreams;
            audioSeconds = s.toObject().value(QStringLiteral("duration")).toString().toDouble();
        }
    }
    ASSERT_EQ(audioStreams, 1) << first->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_NEAR(audioSeconds, 4.0, 0.15);
    // The loudest sample of each second: two silent, then the tone.
    for (int second = 0; second < 4; ++second) {
        SCOPED_TRACE(second);
        QString report;
        runTool(findTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-hide_banner"), QStringLiteral("-ss"), QString::number(second + 0.1),
                 QStringLiteral("-t"), QStringLiteral("0.8"), QStringLiteral("-i"), file, QStringLiteral("-vn"),
                 QStringLiteral("-af"), QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                 QStringLiteral("-")},
                &report);
        const QRegularExpressionMatch level =
            QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+|-inf) dB")).match(report);
        ASSERT_TRUE(level.hasMatch()) << report.toStdString();
        const double db = level.captured(1) == QLatin1String("-inf") ? -200 : level.captured(1).toDouble();
        if (second < 2)
            EXPECT_LT(db, -80);
        else
            EXPECT_GT(db, -40);
    }
    EXPECT_TRUE(trash.moved().isEmpty()) << trash.moved().join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(silent));
    EXPECT_TRUE(QFileInfo::exists(tone));
}

} // namespace
} // namespace kestrova::test
