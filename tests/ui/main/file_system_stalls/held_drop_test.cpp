// A folder dropped on the main window is walked beside it: a folder of the
// drop whose calls hold (support/stalling_file_system.h) holds no turn of
// the window's thread, which makes no call there and says on the window
// which folder does not answer; a clip dropped meanwhile comes in all the
// same, and once the folder answers, the drop's clips come in, in the
// order of its walk. The drag itself is answered from its names alone, on
// the window and on the batch list: a drop that then holds nothing the
// batch takes says so.

#include "ui/main/user_choices_fixture.h"

#include "platform/path_look.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"
#include "ui/tools/dropped_files.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace kestrova::test {
namespace {

class HeldDropTest : public UserChoicesTest {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        UserChoicesTest::TearDown();
    }

    // Dragged onto the window and dropped there, as the user does.
    void drop(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at(window->width() / 2, window->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropped);
    }
    // Dragged over `target` and dropped there; whether each of the drag's
    // events was taken.
    static bool dragAndDrop(QWidget* target, const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at(target->width() / 2, target->height() - 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return enter.isAccepted() && move.isAccepted() && dropped.isAccepted();
    }
    static QStringList sourceNames()
    {
        QStringList names;
        for (const BatchItemPtr& item : BatchItems)
            names << (item->sourcePath ? item->sourcePath->name() : QString());
        return names;
    }
};

TEST_F(HeldDropTest, AFolderOfTheDropThatDoesNotAnswerHoldsOnlyItsDrop)
{
    // The folder dropped holds two clips and a folder of one, which holds.
    const QString dropped = dir.filePath(QStringLiteral("clips"));
    const QString held = dropped + QStringLiteral("/inner");
    ASSERT_TRUE(QDir().mkpath(held));
    for (const QString& name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("inner/c.mp4")})
        ASSERT_TRUE(QFile::rename(clip(name.section(u'/', -1)), dropped + QLatin1Char('/') + name));
    const QString loose = clip(QStringLiteral("loose.mp4"));

    MainThreadBeat beat;
    stallingFileSystemWatch(QDir(held).absolutePath().toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    drop({dropped});
    const QString notice = platform::notAnsweringText(QDir(held).absolutePath() + QLatin1Char('/'));
    ASSERT_TRUE(runEventsUntil([&] { return window->filecountLabel->text() == notice; }, 30000))
        << window->filecountLabel->text().toStdString();
    EXPECT_TRUE(BatchItems.isEmpty());

    // Another drop goes on meanwhile.
    drop({loose});
    ASSERT_TRUE(runEventsUntil([] { return BatchItems.count() == 1 && !importIsRunning(); }, 60000));
    EXPECT_EQ(sourceNames(), QStringList{QStringLiteral("loose.mp4")});
    ASSERT_TRUE(beat.beatsOn());
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still";
    EXPECT_GT(stallingFileSystemHeldCount(), 0);

    // The folder answers: the drop's clips come in, in its walk's order.
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([] { return BatchItems.count() == 4 && !importIsRunning(); }, 60000))
        << sourceNames().join(u',').toStdString();
    EXPECT_EQ(sourceNames(), (QStringList{"loose.mp4", "c.mp4", "b.mp4", "a.mp4"}));
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
}

// Drags over the window and over the batch list, every path of them in the
// watched folder: the window's thread makes no call there from the drag's
// first event to the import's end. A clip and a folder whose name holds a
// dot come in; a folder of nothing the batch takes is taken by the drag,
// and its drop says so.
TEST_F(HeldDropTest, ADragIsAnsweredFromItsNamesAndADropOfNothingTakenSaysSo)
{
    const QString watched = QDir(dir.path()).absolutePath();
    const QString film = dir.filePath(QStringLiteral("Film.2020"));
    const QString notes = dir.filePath(QStringLiteral("notes"));
    ASSERT_TRUE(QDir().mkpath(film));
    ASSERT_TRUE(QDir().mkpath(notes));
    ASSERT_TRUE(QFile::rename(clip(QStringLiteral("b.mp4")), film + QStringLiteral("/b.mp4")));
    QFile text(notes + QStringLiteral("/read me.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    const QString a = clip(QStringLiteral("a.mp4"));
    stallingFileSystemWatch(watched.toUtf8().constData());
    EXPECT_TRUE(QFileInfo(a).isFile());
    ASSERT_FALSE(takeMainThreadCalls().isEmpty()) << "the folder's path calls are not watched";

    EXPECT_TRUE(dragAndDrop(window, {a}));
    ASSERT_TRUE(runEventsUntil([] { return BatchItems.count() == 1 && !importIsRunning(); }, 60000));
    // Over the batch list now that it shows.
    EXPECT_TRUE(dragAndDrop(window->BatchListBox->viewport(), {film}));
    ASSERT_TRUE(runEventsUntil([] { return BatchItems.count() == 2 && !importIsRunning(); }, 60000));
    EXPECT_EQ(sourceNames(), (QStringList{"a.mp4", "b.mp4"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    EXPECT_TRUE(dragAndDrop(window->BatchListBox->viewport(), {notes}));
    ASSERT_TRUE(runEventsUntil([this] { return !messages.isEmpty(); }, 60000));
    EXPECT_EQ(messages, QStringList{nothingDroppedTakenMessage()});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    EXPECT_EQ(BatchItems.count(), 2);
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
}

} // namespace
} // namespace kestrova::test
