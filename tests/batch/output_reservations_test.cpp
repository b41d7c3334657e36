#include "batch/output_reservations.h"

#include "batch/batch_list.h"
#include "platform/command_text.h"
#include "platform/native_names.h"

#include "batch_fixture.h"
#include "support/odd_files.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    static ino_t inodeOf(const QString& path)
    {
        struct ::stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    // An item whose run writes `output` (and reads a source elsewhere).
    static BatchItem writingItem(const QString& output)
    {
        BatchItem item;
        item.outputFile = makeFile(output);
        item.sourcePath = makeFile(QStringLiteral("/nowhere/source.mov"));
        item.plan.encodeLine = QStringLiteral(" -i /nowhere/source.mov -c copy -y ") + platform::quoteArg(output);
        return item;
    }
    // Every name in the folder (and in its sub folders, as "sub/name").
    QStringList names(const QString& sub = {}) const
    {
        QStringList all;
        const QDir folder(sub.isEmpty() ? dir.path() : dir.filePath(sub));
        for (const QFileInfo& info :
             folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString name = sub.isEmpty() ? info.fileName() : sub + QLatin1Char('/') + info.fileName();
            all << name;
            if (info.isDir() && !info.isSymLink())
                all << names(name);
        }
        return all;
    }
    QTemporaryDir dir;
};

// The child of a kill while a file is made: it opens the journal
// (argv[2]) and makes `argv[3]`, a reservation or (argv[4] "copy") the
// copy of the earlier file under that name that a run writing over it
// makes where it cannot move it aside, and kills itself with SIGKILL at
// the step argv[5] names ("journaled": its line written, the file not yet
// named; "made": made under its name, its identity not yet written;
// "after": once made), the file system with unnamed files or without
// (argv[6] "named").
int makeAndDie(int argc, char** argv)
{
    if (argc < 7)
        return 2;
    const QString journal = QString::fromLocal8Bit(argv[2]);
    const QString file = QString::fromLocal8Bit(argv[3]);
    const QByteArray step = argv[5];
    openReservationJournal(journal);
    ReservationSeams seams;
    seams.withoutUnnamedFiles = QByteArray(argv[6]) == "named";
    seams.step = [step](ReservationStep at) {
        if ((at == ReservationStep::Journaled && step == "journaled")
            || (at == ReservationStep::Made && step == "made"))
            ::raise(SIGKILL);
    };
    setReservationSeamsForTesting(seams);
    if (QByteArray(argv[4]) == "copy") {
        setKeepFaultForTesting([](KeepStep at, const QString&) { return at == KeepStep::MoveAside ? EBUSY : 0; });
        BatchItem item;
        item.outputFile = makeFile(file);
        item.sourcePath = makeFile(QStringLiteral("/nowhere/source.mov"));
        item.plan.encodeLine = QStringLiteral(" -i /nowhere/source.mov -c copy -y ") + platform::quoteArg(file);
        if (!noteOutputsBeingWritten(item, item.plan).copy)
            return 3;
    } else if (!createReservation(file)) {
        return 3;
    }
    ::raise(SIGKILL);
    return 4;
}

const ChildMode makeAndDieMode("make-and-die", &makeAndDie);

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

    // Its job leaves the queue unstarted (the scheduler sets it idle). The
    // reservation goes beside the calling thread, which does not wait.
    const auto gone = [](const BatchItemPtr& item) {
        return runEventsUntil([&item] { return !QFile::exists(item->outputFile->path()); });
    };
    releaseUnstartedJob(*queued);
    EXPECT_TRUE(gone(queued));
    removeBatchItem(1, RemovedBy::User);
    EXPECT_EQ(BatchItems.count(), 2);
    EXPECT_TRUE(gone(removed));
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
        noteOutputsBeingWritten(running, running.plan);
    }
    for (const QString& path : {partial, finished, touched}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    keepOutputFile(finished);
    // Its source's record of that end is not saved before the death.
    noteRunFinished(finished, QStringLiteral("/watched/finished.mp4"));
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
    // The next start knows the finished run, once.
    EXPECT_TRUE(anyRunFinishedBeforeADeath());
    EXPECT_EQ(takeRunFinishedBeforeADeath(QStringLiteral("/watched/other.mp4")), std::nullopt);
    EXPECT_EQ(takeRunFinishedBeforeADeath(QStringLiteral("/watched/finished.mp4")), std::optional<QString>(finished));
    EXPECT_FALSE(anyRunFinishedBeforeADeath());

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

// The program ends normally while a run still writes its output: the
// unfinished file goes with the empty reservations (only while it is the
// file the program made), and the journal goes too, so the next start
// has nothing to clean up after and tells of no crash.
TEST_F(OutputReservations, ANormalEndTakesTheUnfinishedOutputsOfRunsStillWriting)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    EXPECT_FALSE(openReservationJournal(journal).any());
    const QString partial = make("partial.mov");
    const QString finished = make("finished.mov");
    const QString replaced = make("replaced.mov");
    const QString never = make("never.mov");
    for (const QString& path : {partial, finished, replaced, never})
        noteOutputReservation(path);
    BatchItem running;
    for (const QString& path : {partial, finished, replaced}) {
        running.outputFile = makeFile(path);
        noteOutputsBeingWritten(running, running.plan);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    keepOutputFile(finished);
    const QString theirs = make("theirs.mov", "their data");
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(replaced).constData()), 0);

    releaseAllOutputReservations();
    closeReservationJournal();
    for (const QString& gone : {partial, never})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    EXPECT_TRUE(QFile::exists(finished));
    EXPECT_EQ(bytesOf(replaced), QByteArray("their data"));
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_FALSE(openReservationJournal(journal).any());
    closeReservationJournal();
}

// While another program holds the first journal, this one keeps the next
// one beside it: neither cleans up after the other nor writes into the
// other's journal, and neither writes over a file the other holds. Once the
// other has died, whichever comes upon its journal first (a start, or a
// check of a file a run would write over) puts right what it left.
TEST_F(OutputReservations, ASecondProgramKeepsAJournalOfItsOwn)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    const QString second = dir.filePath(QStringLiteral("reservations-2.journal"));
    // The other program: a reservation, and an earlier file kept aside
    // while its run writes over it.
    ASSERT_FALSE(openReservationJournal(journal).any());
    const QString theirs = make("theirs.mov");
    noteOutputReservation(theirs);
    const QString clip = make("clip.mov", "earlier");
    const BatchItem theirRun = writingItem(clip);
    ASSERT_FALSE(noteOutputsBeingWritten(theirRun, theirRun.plan).refusal);
    make("clip.mov", "their partial");
    const QByteArray before = bytesOf(journal);
    // It goes on running, its journal locked, while this program starts.
    forgetOutputReservations();
    const int other = ::open(QFile::encodeName(journal).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const JournalOpening opening = openReservationJournal(journal);
    EXPECT_FALSE(opening.any());
    EXPECT_TRUE(opening.noJournal.isEmpty()) << opening.noJournal.toStdString();
    const QString mine = make("mine.mov");
    noteOutputReservation(mine);
    EXPECT_EQ(bytesOf(journal), before);
    EXPECT_TRUE(bytesOf(second).contains("mine.mov"));
    EXPECT_TRUE(QFile::exists(theirs));

    // Its file is not written over: it holds what the other run wrote.
    const BatchItem myRun = writingItem(clip);
    const std::optional<QString> refused = earlierFileRefusal(myRun);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              "The output \"" + clip
                  + "\" was not written over: another Kestrova running on this computer "
                    "is writing it.");
    EXPECT_EQ(noteOutputsBeingWritten(myRun, myRun.plan).refusal, refused);
    EXPECT_EQ(bytesOf(clip), "their partial");

    // The other dies. This program's next check puts its files right, and
    // its journal goes; the earlier file can then be written over.
    ::close(other);
    EXPECT_EQ(earlierFileRefusal(myRun), std::nullopt);
    const ReservationCleanUp adopted = takeCleanUpOfOtherPrograms();
    EXPECT_EQ(adopted.putBack, QStringList{clip});
    EXPECT_EQ(adopted.emptyReservations, QStringList{theirs});
    EXPECT_TRUE(otherProgramsCleanUpMessage(adopted).startsWith(QStringLiteral("Another Kestrova on this computer")));
    EXPECT_EQ(bytesOf(clip), "earlier");
    EXPECT_FALSE(QFile::exists(journal));
    ASSERT_FALSE(noteOutputsBeingWritten(myRun, myRun.plan).refusal);
    make("clip.mov", "my partial");

    // Now this one dies: the next start takes the first journal and puts
    // right what the second left.
    forgetOutputReservations();
    const JournalOpening next = openReservationJournal(journal);
    EXPECT_EQ(next.putBack, QStringList{clip});
    EXPECT_EQ(next.emptyReservations, QStringList{mine});
    EXPECT_EQ(bytesOf(clip), "earlier");
    EXPECT_TRUE(QFile::exists(journal));
    EXPECT_FALSE(QFile::exists(second));
    closeReservationJournal();
    EXPECT_EQ(names(), QStringList{QStringLiteral("clip.mov")});
}

// A program killed while it starts a child leaves its journal's lock in
// that child until the child's exec (or end): the next start waits for it
// and takes the journal as the dead program's, where a program still
// running keeps its own (above).
TEST_F(OutputReservations, AJournalStillLockedByWhatAKilledProgramStartedIsTakenOnceItLetsGo)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    const QString theirs = make("theirs.mov");
    const QByteArray name = QFile::encodeName(journal);
    const QByteArray line = journal::pendingLine(theirs, false) + '\n';
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    // The program: its journal locked and written, then a child started
    // (held before its exec), then its end.
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, line.constData(), size_t(line.size())) < 0)
            ::_exit(1);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(release[1]);
            char byte = 0;
            while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::_exit(child > 0 ? 0 : 1);
    }
    ::close(release[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
        const int look = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(look, 0);
        EXPECT_NE(::flock(look, LOCK_EX | LOCK_NB), 0) << "the child holds the lock";
        ::close(look);
    }
    int waits = 0;
    ReservationSeams seams;
    seams.orphanedLockWait = [&](const QString& path) {
        EXPECT_EQ(path, journal);
        if (waits++ == 0)
            ::close(release[1]);
    };
    setReservationSeamsForTesting(seams);
    const JournalOpening opening = openReservationJournal(journal);
    setReservationSeamsForTesting({});
    if (waits == 0)
        ::close(release[1]);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(opening.emptyReservations, QStringList{theirs});
    EXPECT_TRUE(opening.noJournal.isEmpty()) << opening.noJournal.toStdString();
    EXPECT_FALSE(QFile::exists(theirs));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("reservations-2.journal"))));
    closeReservationJournal();
}

// An earlier file a run writes over is kept aside while the run writes:
// it goes once the run's file is kept, comes back when the run is
// released, and is put back by the start after a program that died. A
// file the run only reads and a reservation are never moved.
TEST_F(OutputReservations, AnEarlierFileIsKeptAsideWhileARunWritesOverIt)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    ASSERT_FALSE(openReservationJournal(journal).any());
    const auto running = [](const QString& output, const QString& line) {
        BatchItem item;
        item.outputFile = makeFile(output);
        item.sourcePath = makeFile(QStringLiteral("/nowhere/source.mov"));
        item.plan.encodeLine = line;
        EXPECT_FALSE(noteOutputsBeingWritten(item, item.plan).refusal);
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

    // Neither an input of the line nor a reservation moves.
    const QString input = make("input.mov", "read");
    running(input, QStringLiteral(" -i ") + platform::quoteArg(input) + QStringLiteral(" -f null -"));
    const QString reserved = make("reserved.mov");
    noteOutputReservation(reserved);
    writing(reserved);
    EXPECT_TRUE(QFileInfo(input).isFile() && QFileInfo(reserved).isFile());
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

// A release asked for beside the window and done only once the next start
// has the name again leaves that start's hold alone, whether it reserved
// the name anew or its run kept the earlier file under it aside (a refused
// start's release of a name it wrote over): the run's end gives the earlier
// file back in place of what it wrote.
TEST_F(OutputReservations, AReleaseDoneAfterTheNameIsTakenAgainLeavesTheNewHold)
{
    ASSERT_FALSE(openReservationJournal(dir.filePath(QStringLiteral("reservations.journal"))).any());
    std::atomic<bool> released{false};
    ReservationSeams seams;
    seams.releasedBeside = [&released](const QString&) { released = true; };
    setReservationSeamsForTesting(seams);
    // The release's thread meets the next start before it does its part.
    const auto releasedAfter = [&released](const QString& path, const std::function<void()>& next) {
        released = false;
        beforeReleaseOf(path, next);
        releaseOutputReservationBeside(path);
        return runEventsUntil([&released] { return released.load(); }, 60000);
    };

    const QString output = make("clip.mov", "earlier");
    const BatchItem item = writingItem(output);
    ASSERT_TRUE(releasedAfter(output, [&] {
        EXPECT_FALSE(noteOutputsBeingWritten(item, item.plan).refusal);
        make("clip.mov", "the new run's part");
    }));
    EXPECT_TRUE(keepsEarlierFileOf(output));
    EXPECT_EQ(bytesOf(output), "the new run's part");
    EXPECT_FALSE(releaseOutputReservation(output));
    EXPECT_EQ(bytesOf(output), "earlier");

    const QString reserved = dir.filePath(QStringLiteral("reserved.mov"));
    ASSERT_TRUE(createReservation(reserved));
    ASSERT_TRUE(releasedAfter(reserved, [&] { noteOutputReservation(reserved); }));
    EXPECT_TRUE(QFile::exists(reserved)) << "the new reservation stays";
    EXPECT_TRUE(releaseOutputReservation(reserved));
    setReservationSeamsForTesting({});
    EXPECT_EQ(names(), (QStringList{"clip.mov", "reservations.journal"}));
    closeReservationJournal();
}

// An earlier file that cannot simply be moved aside under ".<name>.kestrova-kept"
// is kept another way: under a name cut short where that name would pass
// the file system's limit, at the end of the output's links (the link
// stays), or copied where the move fails (a file mounted in its place:
// beside it; a folder that may not be changed: into the per-user folder),
// the run then writing into the file itself. Whether the run's file is
// kept, the run is released, or the program dies (the next start), no byte
// of it is lost, and nothing of the program's own is left anywhere.
TEST_F(OutputReservations, AnEarlierFileThatCannotBeMovedIsKeptAnotherWay)
{
    enum class Way { LongName, Link, Mounted, ReadOnlyFolder };
    enum class End { Kept, Released, Died };
    struct Case {
        const char* name;
        Way way;
    };
    const std::vector<Case> ways{{"long name", Way::LongName},
                                 {"link", Way::Link},
                                 {"mounted", Way::Mounted},
                                 {"read-only folder", Way::ReadOnlyFolder}};
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
    const QString data = dir.filePath(QStringLiteral("data/reservations.journal"));
    int n = 0;
    for (const Case& c : ways) {
        for (const End end : {End::Kept, End::Released, End::Died}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(end)));
            ASSERT_FALSE(openReservationJournal(data).any());
            const QString sub = QStringLiteral("case%1").arg(n++);
            ASSERT_TRUE(QDir(dir.path()).mkpath(sub + QStringLiteral("/elsewhere")));
            const QString folder = dir.filePath(sub);
            // The 245-byte name: its ".<name>.kestrova-kept" would have 260.
            const QString fileName = c.way == Way::LongName ? QString(241, QLatin1Char('n')) + QStringLiteral(".mov")
                                                            : QStringLiteral("clip.mov");
            ASSERT_EQ(QFile::encodeName(fileName).size(), c.way == Way::LongName ? 245 : 8);
            const QString output = folder + QLatin1Char('/') + fileName;
            QString written = output;
            if (c.way == Way::Link) {
                written = folder + QStringLiteral("/elsewhere/target.mov");
                ASSERT_TRUE(QFile::link(written, output));
            }
            const QByteArray earlier = "earlier " + QByteArray(c.name) + QByteArray(5000, 'x');
            {
                QFile f(written);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(earlier);
            }
            const ino_t inode = inodeOf(written);
            setKeepFaultForTesting([&](KeepStep step, const QString& in) {
                if (in != QFileInfo(written).absolutePath())
                    return 0;
                if (c.way == Way::Mounted)
                    return step == KeepStep::MoveAside ? EBUSY : 0;
                if (c.way == Way::ReadOnlyFolder)
                    return EROFS;
                return 0;
            });

            const BatchItem run = writingItem(output);
            EXPECT_EQ(earlierFileRefusal(run), std::nullopt);
            RunBeginning begins = noteOutputsBeingWritten(run, run.plan);
            ASSERT_FALSE(begins.refusal) << begins.refusal->toStdString();
            const bool copied = c.way == Way::Mounted || c.way == Way::ReadOnlyFolder;
            ASSERT_EQ(begins.copy.has_value(), copied);
            if (copied) {
                ASSERT_EQ(copyEarlierFile(*begins.copy), std::nullopt);
                ASSERT_EQ(earlierFileCopied(run, std::nullopt), std::nullopt);
            }
            EXPECT_TRUE(keepsEarlierFileOf(output));
            // Where it is kept meanwhile.
            const QStringList keptHere = names(sub).filter(QStringLiteral(".kestrova-kept"));
            const QStringList keptInData = names(QStringLiteral("data")).filter(QStringLiteral(".kestrova-kept"));
            if (c.way == Way::ReadOnlyFolder) {
                EXPECT_TRUE(keptHere.isEmpty());
                EXPECT_EQ(keptInData.size(), 1);
            } else {
                ASSERT_EQ(keptHere.size(), 1) << names(sub).join(u' ').toStdString();
                const QString keptName = QFileInfo(keptHere[0]).fileName();
                EXPECT_LE(QFile::encodeName(keptName).size(), 255);
                EXPECT_TRUE(keptName.startsWith(QLatin1Char('.')));
                EXPECT_EQ(QFileInfo(dir.filePath(keptHere[0])).path(), QFileInfo(written).path());
            }

            // The run writes a part of its file: through the link, into the
            // file itself where it was copied.
            {
                QFile f(output);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("partial");
            }
            if (copied) {
                EXPECT_EQ(inodeOf(written), inode);
            }
            if (end == End::Kept) {
                keepOutputFile(output);
                EXPECT_EQ(bytesOf(written), "partial");
            } else if (end == End::Released) {
                EXPECT_FALSE(releaseOutputReservation(output));
                EXPECT_EQ(bytesOf(written), earlier);
            } else {
                forgetOutputReservations();
                const JournalOpening next = openReservationJournal(data);
                EXPECT_EQ(next.putBack, QStringList{written});
                EXPECT_TRUE(next.notPutBack.isEmpty());
                EXPECT_EQ(bytesOf(written), earlier);
            }
            EXPECT_FALSE(keepsEarlierFileOf(output));
            EXPECT_TRUE(takeEarlierFilesNotPutBack().isEmpty());
            if (c.way == Way::Link) {
                EXPECT_TRUE(QFileInfo(output).isSymLink());
            }
            EXPECT_TRUE(names(sub).filter(QStringLiteral(".kestrova-kept")).isEmpty())
                << names(sub).join(u' ').toStdString();
            EXPECT_TRUE(names(QStringLiteral("data")).filter(QStringLiteral(".kestrova-kept")).isEmpty());
            setKeepFaultForTesting({});
            closeReservationJournal();
            EXPECT_FALSE(QFile::exists(data));
        }
    }
}

// Where the earlier file cannot be kept, the job is refused at its start
// (and again as its run begins) with the reason, and the file is not
// touched: no journal in this run (none opened, a pipe or a link to
// nothing in its place),
// a link to nothing or to a folder, the job's own source under a link,
// another job of the batch writing it; where it can be neither moved nor
// copied, the run's begin refuses it.
TEST_F(OutputReservations, AFileThatCannotBeKeptIsNotWrittenOver)
{
    using namespace kestrova::test;
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    const QString clip = make("clip.mov", "earlier");
    const auto unchanged = [&] {
        EXPECT_EQ(bytesOf(clip), "earlier");
        EXPECT_TRUE(names().filter(QStringLiteral("kestrova-kept")).isEmpty()) << names().join(u' ').toStdString();
    };
    const auto refusal = [](const BatchItem& item) {
        const std::optional<QString> atStart = earlierFileRefusal(item);
        const RunBeginning begins = noteOutputsBeingWritten(item, item.plan);
        EXPECT_EQ(begins.refusal, atStart);
        EXPECT_FALSE(begins.copy);
        return atStart.value_or(QStringLiteral("(none)"));
    };
    const QString said = QStringLiteral("The output \"%1\" was not written over: ");

    // No journal: none opened, then something that is no file in its
    // place, told once at the start and left as it is; no other journal is
    // kept in its stead.
    EXPECT_EQ(refusal(writingItem(clip)),
              said.arg(clip) + "Kestrova keeps no journal in this run to give the earlier file back after a crash.");
    for (OddKind kind : {OddKind::NamedPipe, OddKind::Folder, OddKind::Device, OddKind::Socket}) {
        SCOPED_TRACE(oddKindName(kind));
        ASSERT_TRUE(makeOddFile(kind, journal));
        const FileKind before = fileKindAt(journal);
        const JournalOpening opening = openReservationJournal(journal);
        EXPECT_EQ(opening.noJournal, journal + ": it is " + oddKindName(kind) + ", not a regular file");
        EXPECT_EQ(refusal(writingItem(clip)),
                  said.arg(clip)
                      + "Kestrova keeps no journal in this run to give the earlier file back "
                        "after a crash ("
                      + opening.noJournal + ").");
        EXPECT_TRUE(noJournalMessage(opening.noJournal).contains(opening.noJournal));
        unchanged();
        noteOutputReservation(make("reserved.mov"));
        EXPECT_EQ(fileKindAt(journal), before);
        EXPECT_EQ(names().filter(QStringLiteral("journal")), QStringList{QStringLiteral("reservations.journal")});
        releaseAllOutputReservations();
        closeReservationJournal();
        EXPECT_EQ(fileKindAt(journal), before);
        if (kind == OddKind::Folder)
            ASSERT_TRUE(QDir(journal).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(journal));
    }
    // A link to nothing in its place: nothing is made where it points.
    const QString nowhere = dir.filePath(QStringLiteral("gone/reservations.journal"));
    ASSERT_TRUE(QFile::link(nowhere, journal));
    EXPECT_EQ(openReservationJournal(journal).noJournal,
              journal + ": it is a link to nothing (" + nowhere + "), not to a regular file");
    EXPECT_TRUE(refusal(writingItem(clip)).contains(QStringLiteral("keeps no journal")));
    closeReservationJournal();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    ASSERT_TRUE(QFile::remove(journal));

    ASSERT_FALSE(openReservationJournal(journal).any());
    const QString dangling = dir.filePath(QStringLiteral("dangling.mov"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/nothing.mov")), dangling));
    EXPECT_EQ(refusal(writingItem(dangling)),
              said.arg(dangling) + "it is a link to nothing (" + dir.filePath(QStringLiteral("gone/nothing.mov"))
                  + "), not to a regular file.");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    const QString toFolder = dir.filePath(QStringLiteral("folder.mov"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a folder")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("a folder")), toFolder));
    EXPECT_TRUE(refusal(writingItem(toFolder))
                    .endsWith(QStringLiteral("it is a link to a folder (") + dir.filePath(QStringLiteral("a folder"))
                              + "), not to a regular file."));

    // The job's own source, reached through a link.
    const QString toSource = dir.filePath(QStringLiteral("to source.mov"));
    ASSERT_TRUE(QFile::link(clip, toSource));
    BatchItem own = writingItem(toSource);
    own.sourcePath = makeFile(clip);
    EXPECT_EQ(refusal(own), said.arg(toSource) + "it is the job's own source.");
    unchanged();

    // Another job of the batch writes over it (one of its links) already.
    const BatchItem first = writingItem(clip);
    ASSERT_FALSE(noteOutputsBeingWritten(first, first.plan).refusal);
    const QString aside = dir.filePath(QStringLiteral(".clip.mov.kestrova-kept"));
    EXPECT_EQ(bytesOf(aside), "earlier");
    const QString toClip = dir.filePath(QStringLiteral("to clip.mov"));
    ASSERT_TRUE(QFile::link(clip, toClip));
    make("clip.mov", "first's partial");
    EXPECT_EQ(refusal(writingItem(toClip)), said.arg(toClip) + "another job of this batch is writing it.");
    EXPECT_EQ(refusal(writingItem(clip)), said.arg(clip) + "another job of this batch is writing it.");
    EXPECT_FALSE(releaseOutputReservation(clip));
    unchanged();

    // It can be neither moved nor copied: the folder may not be changed,
    // and the per-user folder holds no place for a copy. Only the try
    // tells: the run's begin refuses it.
    make("kept", "a file where the folder of copies would be");
    setKeepFaultForTesting([](KeepStep, const QString&) { return EROFS; });
    const QString readOnly = qt_error_string(EROFS);
    const BatchItem stuck = writingItem(clip);
    EXPECT_EQ(earlierFileRefusal(stuck), std::nullopt);
    EXPECT_EQ(noteOutputsBeingWritten(stuck, stuck.plan).refusal.value_or(QString()),
              said.arg(clip) + "the earlier file could be neither moved aside (" + readOnly + ") nor copied ("
                  + readOnly + ").");
    setKeepFaultForTesting({});
    unchanged();
    EXPECT_TRUE(journal::parse(bytesOf(journal)).paths().empty()) << bytesOf(journal).toStdString();
    closeReservationJournal();
    EXPECT_FALSE(QFile::exists(journal));
}

// A program killed at any step of making a file of its own (a reservation,
// the copy of an earlier file): its journal names the file before the file
// has its name, so the next start removes whatever was made, and the name
// is free again (the output is not numbered for a file nobody wrote). On a
// file system without unnamed files the file is named in the journal
// first by its path only, then by its identity.
TEST_F(OutputReservations, AKillWhileAFileIsMadeLeavesNothingTheNextStartDoesNotClear)
{
    struct Case {
        const char* kind;
        const char* step;
        const char* way;
        bool made; // a file stood under its name as the program died
    };
    const Case cases[] = {
        {"reservation", "journaled", "unnamed", false},
        {"reservation", "after", "unnamed", true},
        {"reservation", "journaled", "named", false},
        {"reservation", "made", "named", true},
        {"reservation", "after", "named", true},
        {"copy", "journaled", "unnamed", false},
        {"copy", "after", "unnamed", true},
        {"copy", "journaled", "named", false},
        {"copy", "made", "named", true},
        {"copy", "after", "named", true},
    };
    // Every file under `folder` (not the folders), by its path below it.
    const auto files = [](const QString& folder) {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(folder).relativeFilePath(it.next());
        found.sort();
        return found;
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " killed at " + c.step + ", " + c.way);
        const QString folder = dir.filePath(QStringLiteral("case%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString journal = folder + QStringLiteral("/reservations.journal");
        const QString file = folder + QStringLiteral("/k0248.mp4");
        const bool copy = QByteArray(c.kind) == "copy";
        if (copy) {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            childModeArguments(QStringLiteral("make-and-die"),
                               {journal, file, QLatin1String(c.kind), QLatin1String(c.step), QLatin1String(c.way)}));
        ASSERT_TRUE(waitForEnd(child));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "exit code " << child.exitCode();
        const QString made = copy ? folder + QStringLiteral("/.k0248.mp4.kestrova-kept") : file;
        EXPECT_EQ(QFileInfo::exists(made), c.made);

        // The next start.
        forgetOutputReservations();
        const JournalOpening opening = openReservationJournal(journal);
        // A reservation it made is told; a copy never begun is not.
        EXPECT_EQ(opening.emptyReservations, c.made && !copy ? QStringList{made} : QStringList());
        EXPECT_EQ(opening.partialOutputs, QStringList());
        EXPECT_EQ(opening.notPutBack, QStringList());
        if (copy) {
            EXPECT_EQ(files(folder),
                      (QStringList{QStringLiteral("k0248.mp4"), QStringLiteral("reservations.journal")}));
            EXPECT_EQ(bytesOf(file), "earlier");
        } else {
            EXPECT_EQ(files(folder), QStringList{QStringLiteral("reservations.journal")});
            // The name is free: this start's reservation takes it itself.
            EXPECT_TRUE(createReservation(file)) << qt_error_string(errno).toStdString();
            EXPECT_TRUE(releaseOutputReservation(file));
        }
        closeReservationJournal();
        EXPECT_EQ(files(folder), copy ? QStringList{QStringLiteral("k0248.mp4")} : QStringList());
    }
}

// A name that is not UTF-8 (Latin-1, from an old camera's card) is
// journaled as its bytes: the next start after a death removes that very
// reservation, not the file Qt's own conversion of its name would give.
// A UTF-8 name's line is the same as ever, so that a journal written
// before reads the same.
TEST_F(OutputReservations, TheJournalKeepsTheBytesOfANameThatIsNotUtf8)
{
    const QString journal = dir.filePath(QStringLiteral("reservations.journal"));
    ASSERT_FALSE(openReservationJournal(journal).any());
    const QString latin = dir.filePath(platform::nameOfNative(QByteArray("caf\xe9 100%.mov")));
    // The name the lossy conversion makes of it, an empty file of its own.
    const QString lookalike = make("caf\xef\xbf\xbd 100%.mov");
    ASSERT_TRUE(createReservation(latin)) << qt_error_string(errno).toStdString();
    struct ::stat st {};
    ASSERT_EQ(::lstat(platform::nativeName(latin).constData(), &st), 0);
    EXPECT_TRUE(bytesOf(journal).contains("/caf%E9%20100%25.mov")) << bytesOf(journal).toStdString();

    closeReservationJournal();
    forgetOutputReservations();
    const JournalOpening opening = openReservationJournal(journal);
    EXPECT_EQ(opening.emptyReservations, QStringList{latin});
    EXPECT_NE(::lstat(platform::nativeName(latin).constData(), &st), 0);
    EXPECT_TRUE(QFile::exists(lookalike));
    closeReservationJournal();

    const journal::Identity id{7, 42};
    const struct {
        QString path;
        QByteArray line;
    } cases[] = {
        {QString::fromUtf8("/films/caf\xc3\xa9 #1.mov"), "R 7 42 /films/caf%C3%A9%20%231.mov"},
        {QString::fromUtf8("/films/\xe5\xa4\x9c\n%.mkv"), "R 7 42 /films/%E5%A4%9C%0A%25.mkv"},
        {platform::nameOfNative(QByteArray("/films/\xe9t\xe9 \xff.mp4")), "R 7 42 /films/%E9t%E9%20%FF.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(journal::reservedLine(id, c.path), c.line);
        const journal::Entries read = journal::parse(c.line + '\n');
        ASSERT_EQ(read.reserved.size(), 1U);
        EXPECT_EQ(read.reserved.begin()->first, c.path);
        EXPECT_EQ(read.reserved.begin()->second.id, id);
    }
}
