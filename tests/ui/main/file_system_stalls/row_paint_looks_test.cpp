// Painting the batch list's rows touches no file and asks for no look that
// a row's last answer holds: forty rows whose outputs go to a folder whose
// every path call is watched (support/stalling_file_system.h), each drawn
// once, then an arrow key held down through them as the window system
// repeats it. The
// main thread makes no call in the folder, and the paints of the whole run
// ask for no more looks than the folder's answer going stale allows (one a
// kRowFolderAnswerFreshMs); a row's name is asked again once its folder
// changes, and the row names the file its next encode takes.

#include "ui/main/batch_list_fixture.h"

#include "support/stalling_file_system.h"

#include <QElapsedTimer>
#include <QFile>

namespace kestrova::test {
namespace {

class RowPaintLooksTest : public BatchListFixture {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        BatchListFixture::TearDown();
    }

    // Paints the list until a round of its looks brings nothing new.
    bool settled()
    {
        for (int round = 0; round < 10; ++round) {
            const quint64 before = rowOutputNewAnswers();
            list().viewport()->repaint();
            if (!runEventsUntil([] { return !rowOutputLooksUnderWay(); }, 60000))
                return false;
            if (rowOutputNewAnswers() == before)
                return true;
        }
        return false;
    }

    // The key as the window system hands it to the list.
    void send(QEvent::Type type, bool autoRepeat)
    {
        QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(&list(), &event);
    }
};

TEST_F(RowPaintLooksTest, APaintAsksNoLookTheLastAnswerHoldsAndTouchesNoFile)
{
    addItems(40);
    showList();
    const QString watched = QDir(folder.path()).absolutePath();
    stallingFileSystemWatch(watched.toUtf8().constData());
    EXPECT_TRUE(QFileInfo(watched).isDir());
    ASSERT_FALSE(takeMainThreadCalls().isEmpty()) << "the folder's path calls are not watched";

    ASSERT_TRUE(settled());
    EXPECT_EQ(rowOutputName(BatchItems.at(0), 0), QStringLiteral("item0.mov"));
    // Each row is drawn once, its name asked for as it first shows.
    for (int row = 0; row < 40; ++row) {
        list().scrollTo(list().model()->index(row, 0));
        ASSERT_TRUE(settled());
    }
    list().scrollToTop();
    clickAt(list(), 40, 60);
    ASSERT_TRUE(runEventsUntil([&] { return !window->followedRowWaits(); }));
    ASSERT_TRUE(settled());
    const QStringList priming = takeMainThreadCalls();
    EXPECT_TRUE(priming.isEmpty()) << priming.join(QLatin1Char('\n')).toStdString();

    // Down held through thirty rows, each repeat drawn before the next: the
    // rows come again, their last answers holding.
    QElapsedTimer clock;
    clock.start();
    const quint64 asked = rowOutputLooksAsked();
    int paints = 0;
    struct PaintCount : QObject {
        int* count;
        explicit PaintCount(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counting(&paints);
    list().viewport()->installEventFilter(&counting);
    for (int step = 0; step < 30; ++step) {
        if (step > 0)
            send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, step > 0);
        list().viewport()->repaint();
        QCoreApplication::processEvents();
    }
    send(QEvent::KeyRelease, false);
    QCoreApplication::processEvents();
    list().viewport()->removeEventFilter(&counting);
    const qint64 elapsed = clock.elapsed();
    ASSERT_EQ(batchListView().SelectedBatchIndex, 30);
    ASSERT_GE(paints, 30);
    // The one folder's answer goes stale once a kRowFolderAnswerFreshMs at
    // most; the names its last answer gave hold throughout.
    EXPECT_LE(rowOutputLooksAsked() - asked, quint64(1 + elapsed / kRowFolderAnswerFreshMs))
        << paints << " paints in " << elapsed << " ms";
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();

    // A file made under the first row's name: once the folder is looked at
    // anew, the row names the next one, as its encode would take it.
    stallingFileSystemWatch(nullptr);
    QFile taken(folder.filePath(QStringLiteral("item0.mov")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    bool renamed = false;
    for (int round = 0; round < 20 && !renamed; ++round) {
        ASSERT_TRUE(settled());
        renamed = rowOutputName(BatchItems.at(0), 0) == QStringLiteral("item0-0.mov");
    }
    EXPECT_TRUE(renamed) << rowOutputName(BatchItems.at(0), 0).toStdString();
}

} // namespace
} // namespace kestrova::test
