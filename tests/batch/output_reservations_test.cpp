#include "batch/output_reservations.h"

#include "batch/batch_list.h"
#include "platform/command_text.h"

#include "batch_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class OutputReservations : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString make(const char* name, const QByteArray& content = {}) const
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(OutputReservations, OnlyAnEmptyFileOfOurOwnGoes)
{
    const QString reserved = make("reserved.mov");
    const QString written = make("written.mov", "data");
    const QString kept = make("kept.mov");
    const QString foreign = make("foreign.mov");
    for (const QString& path : {reserved, written, kept})
        noteOutputReservation(path);
    keepOutputFile(kept);

    EXPECT_TRUE(releaseOutputReservation(reserved));
    EXPECT_FALSE(releaseOutputReservation(written));
    EXPECT_FALSE(releaseOutputReservation(kept));
    EXPECT_FALSE(releaseOutputReservation(foreign));
    EXPECT_FALSE(QFile::exists(reserved));
    for (const QString& path : {written, kept, foreign})
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();

    // A reservation is released once: a file made later under its name stays.
    const QString again = make("reserved.mov");
    EXPECT_FALSE(releaseOutputReservation(again));
    EXPECT_TRUE(QFile::exists(again));

    // A link or a folder under a reserved name is never removed.
    ASSERT_TRUE(QFile::remove(again));
    ASSERT_TRUE(QFile::link(written, again));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mov")));
    noteOutputReservation(again);
    noteOutputReservation(dir.filePath(QStringLiteral("folder.mov")));
    releaseAllOutputReservations();
    EXPECT_TRUE(QFileInfo(again).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder.mov"))).isDir());
}

TEST_F(OutputReservations, LeavingTheQueueRemovalAndTheProgramsEnd)
{
    auto queued = std::make_shared<BatchItem>();
    queued->status = StatusQueued;
    queued->outputFile = makeFile(make("queued.mov"));
    auto removed = std::make_shared<BatchItem>();
    removed->outputFile = makeFile(make("removed.mov"));
    auto other = std::make_shared<BatchItem>();
    other->outputFile = makeFile(make("other.mov"));
    for (const auto& item : {queued, removed, other}) {
        noteOutputReservation(item->outputFile->path());
        BatchItems.append(item);
    }

    // Its job leaves the queue unstarted (the scheduler sets it idle).
    releaseUnstartedJob(*queued);
    EXPECT_FALSE(QFile::exists(queued->outputFile->path()));
    removeBatchItem(1);
    EXPECT_EQ(BatchItems.count(), 2);
    EXPECT_FALSE(QFile::exists(removed->outputFile->path()));
    EXPECT_TRUE(QFile::exists(other->outputFile->path()));
    releaseAllOutputReservations();
    EXPECT_FALSE(QFile::exists(other->outputFile->path()));
}

// A program that died leaves its journal: the next start removes its
// reservations still empty and the files its running jobs were writing,
// and nothing else, not even a file that has taken a reserved name since.
TEST_F(OutputReservations, TheJournalCleansUpAfterAProgramThatDied)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    EXPECT_FALSE(openReservationJournal(journal).any());

    const QString never = make("never ran.mov");
    const QString partial = make("partial\nname%.mov");
    const QString finished = make("finished.mov");
    const QString replaced = make("replaced.mov");
    const QString released = make("released.mov");
    const QString touched = make("touched.mov");
    for (const QString& path : {never, partial, finished, replaced, released, touched})
        noteOutputReservation(path);
    BatchItem running;
    for (const QString& path : {partial, replaced}) {
        running.outputFile = makeFile(path);
        noteOutputsBeingWritten(running);
    }
    for (const QString& path : {partial, finished, touched}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    keepOutputFile(finished);
    EXPECT_TRUE(releaseOutputReservation(released));
    // The user's own file under a reserved name (another inode: both
    // files exist at once before the rename).
    const QString theirs = make("theirs.mov", "their data");
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(replaced).constData()), 0);

    // The program dies: nothing more is released.
    closeReservationJournal();
    forgetOutputReservations();

    const ReservationCleanUp cleanUp = openReservationJournal(journal);
    EXPECT_EQ(cleanUp.emptyReservations, QStringList{never});
    EXPECT_EQ(cleanUp.partialOutputs, QStringList{partial});
    for (const QString& gone : {never, partial, released})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    for (const QString& stays : {finished, replaced, touched})
        EXPECT_TRUE(QFile::exists(stays)) << stays.toStdString();
    const QString message = reservationCleanUpMessage(cleanUp);
    EXPECT_TRUE(message.contains(QStringLiteral("never ran.mov")));
    EXPECT_FALSE(message.contains(QStringLiteral("finished.mov")));

    // Told once: the journal starts afresh, and a clean end, with nothing
    // left to clean up after, takes it away.
    noteOutputReservation(make("next.mov"));
    releaseAllOutputReservations();
    EXPECT_EQ(QFileInfo(journal).size(), 0);
    closeReservationJournal();
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_FALSE(openReservationJournal(journal).any());
    closeReservationJournal();
    EXPECT_FALSE(QFile::exists(journal));
}

// While another instance holds the journal, this one neither cleans up
// after it nor writes into it.
TEST_F(OutputReservations, TheJournalOfARunningInstanceIsLeftAlone)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    ASSERT_FALSE(openReservationJournal(journal).any());
    noteOutputReservation(make("theirs.mov"));
    const QByteArray before = [&] {
        QFile f(journal);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    // The other instance keeps its lock; this one starts.
    closeReservationJournal();
    const int other = ::open(QFile::encodeName(journal).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(openReservationJournal(journal).any());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("theirs.mov"))));
    noteOutputReservation(make("mine.mov"));
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    closeReservationJournal();
    ::close(other);
}

// An earlier file a run writes over is kept aside while the run writes:
// it goes once the run's file is kept, comes back when the run is
// released, and is put back by the start after a program that died. A
// file the run only reads, a source, a link and a reservation are never
// moved.
TEST_F(OutputReservations, AnEarlierFileIsKeptAsideWhileARunWritesOverIt)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    ASSERT_FALSE(openReservationJournal(journal).any());
    const auto running = [](const QString& output, const QString& line) {
        BatchItem item;
        item.outputFile = makeFile(output);
        item.sourcePath = makeFile(QStringLiteral("/nowhere/source.mov"));
        item.plan.encodeLine = line;
        noteOutputsBeingWritten(item);
        return item;
    };
    const auto writing = [&running](const QString& output) {
        return running(output, QStringLiteral(" -i /nowhere/source.mov -c copy -y ") + platform::quoteArg(output));
    };
    const auto holds = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const auto names = [this] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };

    // Kept: the earlier file goes. Released: it comes back in place of
    // what the run wrote.
    const QString kept = make("kept.mov", "earlier");
    const QString released = make("released name%.mov", "earlier");
    for (const QString& path : {kept, released}) {
        writing(path);
        EXPECT_FALSE(QFile::exists(path));
        make(QFileInfo(path).fileName().toUtf8().constData(), "new");
    }
    EXPECT_EQ(names().size(), 5); // the journal, both new files, both earlier ones
    keepOutputFile(kept);
    EXPECT_FALSE(releaseOutputReservation(released));
    EXPECT_EQ(holds(kept), "new");
    EXPECT_EQ(holds(released), "earlier");
    EXPECT_EQ(names(), (QStringList{"kept.mov", "released name%.mov", "reservations.journal"}));

    // Neither an input of the line, nor a link, nor a reservation moves.
    const QString input = make("input.mov", "read");
    running(input, QStringLiteral(" -i ") + platform::quoteArg(input) + QStringLiteral(" -f null -"));
    const QString link = dir.filePath(QStringLiteral("link.mov"));
    ASSERT_TRUE(QFile::link(input, link));
    writing(link);
    const QString reserved = make("reserved.mov");
    noteOutputReservation(reserved);
    writing(reserved);
    EXPECT_TRUE(QFileInfo(input).isFile() && QFileInfo(link).isSymLink() && QFileInfo(reserved).isFile());
    EXPECT_TRUE(releaseOutputReservation(reserved));

    // The program dies: while one run had written a part, another had not
    // begun writing, and the kept file of a third has been replaced since.
    const QString partial = make("partial.mov", "earlier partial");
    const QString unwritten = make("unwritten.mov", "earlier unwritten");
    const QString replaced = make("replaced.mov", "earlier replaced");
    for (const QString& path : {partial, unwritten, replaced})
        writing(path);
    make("partial.mov", "unfinish");
    const QString aside = dir.filePath(QStringLiteral(".replaced.mov.kestrova-kept"));
    ASSERT_TRUE(QFile::exists(aside));
    // Another inode: both files exist at once before the rename.
    const QString theirs = make("theirs", "theirs");
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(aside).constData()), 0);
    forgetOutputReservations();

    const ReservationCleanUp cleanUp = openReservationJournal(journal);
    EXPECT_EQ(cleanUp.partialOutputs, QStringList{partial});
    EXPECT_EQ(cleanUp.putBack, (QStringList{partial, unwritten}));
    EXPECT_EQ(holds(partial), "earlier partial");
    EXPECT_EQ(holds(unwritten), "earlier unwritten");
    EXPECT_EQ(holds(aside), "theirs");
    EXPECT_FALSE(QFile::exists(replaced));
    EXPECT_EQ(holds(kept), "new");
    EXPECT_EQ(holds(released), "earlier");
    const QString message = reservationCleanUpMessage(cleanUp);
    EXPECT_TRUE(message.contains(QStringLiteral("back in their place (2):\n  ") + QDir::toNativeSeparators(partial)));
    closeReservationJournal();
    EXPECT_FALSE(QFile::exists(journal));
}
