#include "batch/output_reservations.h"

#include "batch/batch_list.h"
#include "batch/program_end.h"
#include "batch/remembered_settings.h"
#include "batch/state_reset.h"
#include "batch/tool_settings.h"
#include "platform/checked_read.h"
#include "platform/command_text.h"
#include "platform/file_copy.h"
#include "platform/native_names.h"
#include "platform/path_look.h"
#include "records/batch_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace {

using journal::FileState;
using journal::fileStateOf;
using journal::Identity;
using journal::isTheFile;
using journal::KeptEntry;

// A plain file (not a link, not a folder) that holds nothing.
qint64 changeTimeNs(const struct ::stat& st)
{
    return qint64(st.st_ctim.tv_sec) * 1000000000 + qint64(st.st_ctim.tv_nsec);
}

bool isEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() == 0;
}

// A name as the end at a quit's deadline uses it, made as the name is
// first held: that end converts and allocates nothing.
struct EndNames {
    QByteArray native; // the name's bytes, for the system's calls
    QByteArray ended;  // its line of an end in the journal, with its line break
};

EndNames endNamesOf(const QString& path)
{
    return {platform::nativeName(path), journal::endedLine(path) + '\n'};
}

// The earlier file of an output, kept while a run writes over it.
struct Kept {
    QString written; // the file the run writes over: the output, or the end of its links
    KeptEntry entry;
    // A copied file as it was copied: a run that never wrote into it
    // leaves these as they were, and nothing needs to be written back.
    qint64 size = -1;
    qint64 modified = -1;
    qint64 changed = -1;
    QString moveFailure; // why it was copied, not moved
    // The names of `written` and of `entry.kept`, for the deadline's end.
    EndNames writtenNames;
    QByteArray keptNative;
};

Kept withEndNames(Kept kept)
{
    kept.writtenNames = endNamesOf(kept.written);
    kept.keptNative = platform::nativeName(kept.entry.kept);
    return kept;
}

// How many reservations and kept earlier files have been noted: read with
// nothing held by a release asked for on one thread and done on another.
std::atomic<quint64> reservationsNoted{0};

// What this program holds while it runs.
struct Held {
    std::map<QString, EndNames> reservations;
    // Each reservation's and each kept earlier file's place in the order
    // they were noted (reservationsNoted): a release asked for before it
    // was noted is not its own (a refused start's release of a name done
    // once the next start's run keeps its earlier file aside).
    std::map<QString, quint64> notedAt;
    // The reservations a run has begun writing, and each one's file as it
    // was created: at the program's end, what such a run left unfinished
    // goes while it is still that file.
    std::map<QString, Identity> writing;
    // By the item's output path: kept, the run may write.
    std::map<QString, Kept> kept;
    // By the item's output path: a copy being made; the run waits for it.
    std::map<QString, Kept> copying;
    // Files written over whose earlier file could not be put back: the
    // journal keeps their lines for the next start.
    std::set<QString> leftInJournal;
    // Reservations still empty whose folder refused their removal as they
    // were let go (it turned read-only), by their file's device, inode and
    // change time (an inode is soon reused): their journal lines stay open,
    // and each goes once its name is picked again while it is still that
    // file.
    std::map<QString, std::tuple<quint64, quint64, qint64>> leftBehind;
    QStringList notPutBack; // since it was last asked
    ReservationCleanUp othersCleanedUp;
    // This program's journal, kept open with an exclusive lock while the
    // program owns it (batch/reservation_journal.h), and the first
    // journal's name, from which the others' are made.
    QString journalPath;
    QString firstJournalPath;
    int journalFd = -1;
    // Why this program keeps no journal (empty when it keeps one, or was
    // given none).
    QString noJournalReason;
    // By source: the runs a program that died had finished (its journal
    // cleaned up at this start), not yet taken by the source's record.
    std::map<QString, QString> finishedBeforeDeath;
    // How many files the program's end has removed.
    int removedAtEnd = 0;
    // Reservations being made or removed beside the window, their lines
    // in the journal: it keeps them until they are done.
    int making = 0;
};

// Whether a journal is kept, read without what is held (by the naming of
// a row's output, say, while a step beside the window holds it).
std::atomic<bool> journalKept{false};

Held& held()
{
    static Held state;
    return state;
}

// What is held is taken by the main thread and by the file work of jobs
// beside it, and at the deadline of a quit by the deadline's thread for
// good (releaseAllOutputReservationsAtTheDeadline). Each entry point holds
// this while it reads or changes what is held.
std::recursive_timed_mutex& heldMutex()
{
    static std::recursive_timed_mutex mutex;
    return mutex;
}

struct HeldLock {
    HeldLock() { heldMutex().lock(); }
    ~HeldLock() { heldMutex().unlock(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

ReservationSeams& reservationSeams()
{
    static ReservationSeams seams;
    return seams;
}

void reservationStep(ReservationStep step)
{
    if (reservationSeams().step)
        reservationSeams().step(step);
}

// The sources of watched items the user removed, until their folder asks.
std::set<QString>& removedByUser()
{
    static std::set<QString> sources;
    return sources;
}

const ModuleStateReset resetRemovedByUser([] { removedByUser().clear(); });

bool nothingHeld()
{
    const Held& h = held();
    return h.reservations.empty() && h.kept.empty() && h.copying.empty() && h.leftInJournal.empty()
        && h.leftBehind.empty() && h.making == 0;
}

// ---- Journal ----

// Writes to the journal this program holds (`truncate`: in place of what
// it held); with `durable`, on the disk before it returns. True when all
// of it was written.
bool writeJournal(const QByteArray& bytes, bool truncate, bool durable = false)
{
    const int fd = held().journalFd;
    if (fd < 0)
        return false;
    if (truncate && ::ftruncate(fd, 0) != 0)
        return false;
    off_t at = ::lseek(fd, 0, SEEK_END);
    if (at < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
        at += n;
    }
    bool ok = done == bytes.size();
    if (durable && ok)
        ok = ::fsync(fd) == 0;
    return ok;
}

bool appendToJournal(const QByteArray& line, bool durable = false)
{
    if (held().journalFd < 0)
        return false;
    // A journal that cannot be written costs only the clean-up after a
    // crash for a reservation, which stands all the same; an earlier file
    // is kept only once its line is written (durable).
    return writeJournal(line + '\n', false, durable);
}

// Whether a file opened unnamed can be given a name through its descriptor
// (/proc/self/fd); without /proc every file is made under its name.
bool namesUnnamedFiles()
{
    static const bool named = ::access("/proc/self/fd", X_OK) == 0;
    return named && !reservationSeams().withoutUnnamedFiles;
}

// A file made anew for the program, named in its journal before it exists.
struct MadeFile {
    int fd = -1; // open for writing; -1: none was made
    Identity id;
    int error = 0;              // why none was made (EEXIST: the name is taken)
    bool journalFailed = false; // a line could not be written
    bool journaled = false;     // a line names it: an end of it is written where none was made
};

// Makes `path` (a reservation, or with `copy` the copy of an earlier file;
// exclusively: a name that stands or appears meanwhile is
// never truncated) with `line` of its identity in the journal before it
// has its name, so that no kill leaves a file there that the next start
// does not know of. The file is made unnamed in its folder first, its
// line written, then it is given its name; where the file system has no
// unnamed files, a line naming only the path comes first, the file under
// its name next, then its identity's line. With `needsJournal`, a line
// that cannot be written makes no file; otherwise it is made all the same
// (without the clean-up after a crash).
MadeFile makeJournaledFile(const QString& path, bool copy, const std::function<QByteArray(const Identity&)>& line,
                           bool durable, bool needsJournal)
{
    MadeFile made;
    // A copy is the program's own; a reservation the user's to be.
    const mode_t mode = copy ? 0600 : 0666;
    const QByteArray name = platform::nativeName(path);
    struct ::stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        made.error = EEXIST;
        return made;
    }
    const auto write = [&](const QByteArray& text) {
        // Only the lines take what is held: the file's own calls may wait on
        // a folder that does not answer.
        const HeldLock lock;
        if (appendToJournal(text, durable)) {
            made.journaled = true;
            return true;
        }
        made.journalFailed = true;
        return !needsJournal;
    };
    if (namesUnnamedFiles()) {
        const QByteArray folder = platform::nativeName(QFileInfo(path).absolutePath());
        const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            struct ::stat unnamed {};
            if (::fstat(fd, &unnamed) != 0) {
                made.error = errno;
                ::close(fd);
                return made;
            }
            made.id = Identity{quint64(unnamed.st_dev), quint64(unnamed.st_ino)};
            if (!write(line(made.id))) {
                made.error = EIO;
                ::close(fd);
                return made;
            }
            reservationStep(ReservationStep::Journaled);
            const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
                made.error = errno;
                ::close(fd);
                return made;
            }
            made.fd = fd;
            return made;
        }
        // A folder that cannot be written, a full disk: no file at all.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            made.error = errno;
            return made;
        }
        // No unnamed files on this file system.
    }
    if (!write(journal::pendingLine(path, copy))) {
        made.error = EIO;
        return made;
    }
    reservationStep(ReservationStep::Journaled);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    struct ::stat named {};
    if (fd < 0 || ::fstat(fd, &named) != 0) {
        made.error = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.constData());
        }
        return made;
    }
    made.id = Identity{quint64(named.st_dev), quint64(named.st_ino)};
    reservationStep(ReservationStep::Made);
    if (!write(line(made.id))) {
        made.error = EIO;
        ::close(fd);
        ::unlink(name.constData());
        return made;
    }
    made.fd = fd;
    return made;
}

void journalEnded(const QString& path)
{
    if (held().journalFd < 0)
        return;
    if (nothingHeld()) {
        // Nothing left to clean up after: the journal starts afresh.
        writeJournal({}, true);
        return;
    }
    appendToJournal(journal::endedLine(path));
}

void closeJournal(bool removeWhenDone)
{
    const int fd = held().journalFd;
    // With nothing left it holds nothing a later start could clean up
    // after: it goes (while it is still locked, so no other program has
    // opened it meanwhile), if it is still the file this program holds.
    if (removeWhenDone && fd >= 0 && nothingHeld()) {
        struct ::stat locked {};
        const FileState named = fileStateOf(held().journalPath);
        if (::fstat(fd, &locked) == 0 && isTheFile(named, {quint64(locked.st_dev), quint64(locked.st_ino)}))
            QFile::remove(held().journalPath);
    }
    held().journalPath.clear();
    if (fd >= 0) {
        ::close(fd);
        held().journalFd = -1;
        journalKept = false;
    }
}

// ---- The program's end ----

// A step on one file at the end: the removal of a reservation still empty
// or of the file a run was writing (while it is still that file), or the
// return of an earlier file a run wrote over. `work` touches files only,
// never what is held, and says whether it did its part.
struct EndStep {
    QString path;
    std::function<bool()> work;
};

// How long the end waits for its steps: far longer than an answering disk
// takes for them, well within the end's two seconds.
constexpr std::chrono::milliseconds kEndStepsWait{500};

// The end's steps as they run, shared with their threads.
struct EndStepRun {
    std::vector<EndStep> steps;
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;
    size_t finished = 0;
    bool letGo = false;
    std::vector<bool> done;   // by step: it has answered
    std::vector<bool> worked; // by step: it did its part
};

struct EndStepsDone {
    std::set<QString> worked; // the steps that did their part
    std::set<QString> left;   // the steps that had not answered
};

// A step may wait on the disk (the discard of what a removed file held, a
// copy back), or for ever on a folder that does not answer: a few run at
// once, on threads that nothing joins, and the end waits for them at most
// `wait`. What has not answered by then is let go and stays for the next
// start.
EndStepsDone runSideBySide(std::vector<EndStep> steps, std::chrono::milliseconds wait)
{
    constexpr size_t kMostThreads = 8;
    auto run = std::make_shared<EndStepRun>();
    run->steps = std::move(steps);
    const size_t count = run->steps.size();
    run->done.assign(count, false);
    run->worked.assign(count, false);
    const auto work = [run, count] {
        for (;;) {
            size_t i = 0;
            {
                const std::lock_guard lock(run->mutex);
                if (run->letGo || run->next >= count)
                    return;
                i = run->next++;
            }
            const bool worked = run->steps[i].work();
            {
                const std::lock_guard lock(run->mutex);
                run->done[i] = true;
                run->worked[i] = worked;
                ++run->finished;
            }
            run->changed.notify_all();
        }
    };
    for (size_t t = 0; t < std::min(count, kMostThreads); ++t)
        std::thread(work).detach();
    EndStepsDone result;
    std::unique_lock lock(run->mutex);
    run->changed.wait_for(lock, wait, [&run, count] { return run->finished == count; });
    run->letGo = true;
    for (size_t i = 0; i < count; ++i) {
        if (!run->done[i])
            result.left.insert(run->steps[i].path);
        else if (run->worked[i])
            result.worked.insert(run->steps[i].path);
    }
    return result;
}

// ---- The earlier file a run writes over ----

KeepFault& keepFault()
{
    static KeepFault fault;
    return fault;
}

// The error the test seam makes of a step in `folder` (0: none).
int faultOf(KeepStep step, const QString& folder)
{
    return keepFault() ? keepFault()(step, folder) : 0;
}

// True when the plan's runs write `path`: a line names it, and not as an
// input.
bool linesWrite(const LinePlan& plan, const QString& path)
{
    bool written = false;
    for (const QString& line : plan.runs()) {
        const QStringList args = platform::splitCommandLine(line);
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] != path)
                continue;
            if (i > 0 && args[i - 1] == QLatin1String("-i"))
                return false;
            written = true;
        }
    }
    return written;
}

// A free name in `folder` for the earlier file of `fileName`:
// ".<name>.kestrova-kept", numbered "-1" .. "-100" when taken, the name cut
// short where the whole would pass the file system's limit on one name.
// Empty when none is free.
QString keptName(const QDir& folder, const QString& fileName)
{
    const QString tail = QStringLiteral(".kestrova-kept");
    constexpr int kMostNumbers = 100;
    const auto fits = [&tail](const QString& name) {
        return platform::nativeName(QLatin1Char('.') + name + tail + QLatin1Char('-') + QString::number(kMostNumbers))
                   .size()
            <= NAME_MAX;
    };
    QString name = fileName;
    while (!name.isEmpty() && !fits(name))
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    const QString base = folder.filePath(QLatin1Char('.') + name + tail);
    for (int n = 0; n <= kMostNumbers; ++n) {
        QString candidate = n == 0 ? base : base + QLatin1Char('-') + QString::number(n);
        if (!fileStateOf(candidate).ok)
            return candidate;
    }
    return {};
}

QString writtenOverRefusal(const QString& path, const QString& why)
{
    return QStringLiteral("The output \"%1\" was not written over: %2.").arg(QDir::toNativeSeparators(path), why);
}

QString noJournalClause()
{
    const QString clause =
        QStringLiteral("Kestrova keeps no journal in this run to give the earlier file back after a crash");
    return held().noJournalReason.isEmpty() ? clause
                                            : clause + QStringLiteral(" (") + held().noJournalReason + QLatin1Char(')');
}

bool sameFileByName(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// What stands at an output's name, looked at on disk with nothing held:
// the folder may not answer.
struct EarlierFileFacts {
    bool there = false;
    std::optional<QString> notRegular; // a folder, a pipe, a device, a link to one or to nothing
    QString written;                   // the file at the end of its links
    bool ownSource = false;
    FileState writtenState;
};

EarlierFileFacts earlierFileFacts(const QString& source, const QString& path)
{
    EarlierFileFacts facts;
    if (path.isEmpty() || !fileStateOf(path).ok)
        return facts;
    facts.there = true;
    facts.notRegular = platform::notRegularFileReason(path);
    if (facts.notRegular)
        return facts;
    facts.written = QFileInfo(platform::linkTargetOf(path)).absoluteFilePath();
    facts.ownSource = !source.isEmpty() && sameFileByName(source, facts.written);
    facts.writtenState = fileStateOf(facts.written);
    return facts;
}

// What the run of `plan` would write over at `path`.
struct AtStake {
    QString written; // empty: nothing of the user's stands there
    FileState state;
    std::optional<QString> refusal;
    bool needsOthers = false; // asked without the other programs' journals, which decide
};

// One put-right after the programs that died at a time: what one thread
// renames back in their output folders is done before another reads their
// journals. Taken before what is held, never while it is held, so that a
// folder that does not answer holds no step on the reservations.
std::mutex& puttingRightMutex()
{
    static std::mutex mutex;
    return mutex;
}

// What the other programs on this per-user folder hold now; those that
// died are put right first (their earlier files renamed back, their
// unfinished outputs removed), with nothing held, and the clean-up is kept
// for the user's word. Nothing where this program keeps no journal.
journal::OtherJournals otherJournalsNow()
{
    const std::lock_guard puttingRight(puttingRightMutex());
    QString first;
    QString own;
    {
        const HeldLock lock;
        if (held().journalFd < 0 || held().firstJournalPath.isEmpty())
            return {};
        first = held().firstJournalPath;
        own = held().journalPath;
    }
    journal::OtherJournals others = journal::readOtherJournals(first, own);
    const HeldLock lock;
    held().othersCleanedUp.add(others.cleanedUp);
    return others;
}

// What is held must be held by the caller. Without `others` (the other
// programs' journals as otherJournalsNow read them), a name that they may
// hold is only marked as needing them.
AtStake earlierFileAt(const EarlierFileFacts& facts, const LinePlan& plan, const QString& path,
                      const journal::OtherJournals* others = nullptr)
{
    AtStake at;
    // A reservation is this program's own empty file.
    if (path.isEmpty() || held().reservations.count(path) > 0 || !facts.there || !linesWrite(plan, path))
        return at;
    const auto refuse = [&at, &path](const QString& why) {
        at.refusal = writtenOverRefusal(path, why);
        return at;
    };
    // A folder, a pipe or a device, a link to one or to nothing.
    if (facts.notRegular)
        return refuse(*facts.notRegular);
    const QString& written = facts.written;
    if (facts.ownSource)
        return refuse(QStringLiteral("it is the job's own source"));
    for (const auto* files : {&held().kept, &held().copying}) {
        for (const auto& [output, kept] : *files) {
            if (output == path || kept.written == written)
                return refuse(QStringLiteral("another job of this batch is writing it"));
        }
    }
    if (held().journalFd < 0)
        return refuse(noJournalClause());
    // What other programs on this folder hold, read by the caller with
    // nothing held.
    if (!others) {
        at.needsOthers = true;
        return at;
    }
    if (others->held.count(path) > 0 || others->held.count(written) > 0)
        return refuse(QStringLiteral("another Kestrova running on this computer is writing it"));
    at.state = facts.writtenState;
    if (at.state.ok && at.state.regular)
        at.written = written;
    return at;
}

qint64 nanoseconds(const struct ::timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec);
}

// The earlier file of `kept` goes (the run's file is whole, or the copy is
// no longer wanted), while it is still the file that was kept.
void removeKept(const Kept& kept)
{
    const Identity& id = kept.entry.copied ? kept.entry.copy : kept.entry.earlier;
    if (isTheFile(fileStateOf(kept.entry.kept), id))
        QFile::remove(kept.entry.kept);
}

// The places a copy of the earlier file at `written` may be made: beside
// it under `aside`, else in the per-user folder beside the journal at
// `journalPath`.
QStringList copyPlaces(const QString& written, const QString& aside, const QString& journalPath)
{
    QStringList places;
    if (!aside.isEmpty())
        places << aside;
    const QDir folder(QFileInfo(journalPath).dir().filePath(QStringLiteral("kept")));
    if (folder.mkpath(QStringLiteral("."))) {
        const QString inFolder = keptName(folder, QFileInfo(written).fileName());
        if (!inFolder.isEmpty())
            places << inFolder;
    }
    return places;
}

RunBeginning refusedBeginning(const QString& reason)
{
    RunBeginning begins;
    begins.refusal = reason;
    return begins;
}

// The run of `plan` is about to write over the earlier file at `path`: it
// is moved aside (a rename in its own folder), so that it stays whole until
// the run's new one is; where it cannot be moved, a copy is to be made.
// Called with nothing held: the looks at the folder and the rename hold
// only this thread where it does not answer.
RunBeginning keepEarlierFile(const QString& source, const LinePlan& plan, const QString& path)
{
    std::unique_lock lock(heldMutex(), std::defer_lock);
    EarlierFileFacts facts;
    QFileInfo info;
    QString aside;
    AtStake at;
    std::optional<journal::OtherJournals> others;
    for (int look = 0;; ++look) {
        facts = earlierFileFacts(source, path);
        info = QFileInfo(facts.written);
        aside = facts.written.isEmpty() ? QString() : keptName(info.dir(), info.fileName());
        lock.lock();
        at = earlierFileAt(facts, plan, path, others ? &*others : nullptr);
        if (!at.needsOthers)
            break;
        lock.unlock();
        // The other programs' journals decide. Those that died are put
        // right first, with nothing held; where one had written this name,
        // its earlier file may be back: the name is looked at once more, as
        // it stands now (once: a program dying just then is put right at
        // the next look, and its name was held by its journal till now).
        others = otherJournalsNow();
        if (look == 0 && others->cleanedUp.any())
            others.reset();
    }
    if (at.refusal)
        return refusedBeginning(*at.refusal);
    if (at.written.isEmpty())
        return {};
    const QString journalFailure = QStringLiteral("the journal could not be written");
    QString moveFailure = QStringLiteral("no free name was found beside it");
    if (!aside.isEmpty()) {
        KeptEntry entry;
        entry.kept = aside;
        entry.earlier = at.state.id;
        // On the disk before the rename: a crash after it finds both names.
        if (!appendToJournal(journal::keptLine(at.written, entry), true))
            return refusedBeginning(writtenOverRefusal(path, journalFailure));
        // Held as kept from now on, so that no other run takes the file
        // while it is moved; the move itself holds nothing.
        Kept kept;
        kept.written = at.written;
        kept.entry = entry;
        held().kept[path] = withEndNames(kept);
        held().notedAt[path] = ++reservationsNoted;
        lock.unlock();
        const int fault = faultOf(KeepStep::MoveAside, info.absolutePath());
        bool moved = false;
        if (fault != 0)
            errno = fault;
        else
            moved =
                ::rename(platform::nativeName(at.written).constData(), platform::nativeName(aside).constData()) == 0;
        const int error = errno;
        lock.lock();
        if (moved)
            return {};
        held().kept.erase(path);
        moveFailure = qt_error_string(error);
        appendToJournal(journal::endedLine(at.written));
    }

    // A file that cannot be moved (mounted in its place, in a folder that
    // may not be changed) is copied; the run then writes into it, and the
    // copy gives it its bytes back. The copy is made with nothing held (its
    // folder may not answer; the journal's lines take what is held), counted
    // as a file being made so that the journal is kept meanwhile; what it
    // keeps is held once it stands.
    ++held().making;
    const QString journalPath = held().journalPath;
    lock.unlock();
    const auto relock = [&lock] {
        lock.lock();
        --held().making;
    };
    const auto refuseCopy = [&](const QString& copyFailure) {
        return refusedBeginning(
            writtenOverRefusal(path,
                               QStringLiteral("the earlier file could be neither moved aside (%1) nor copied (%2)")
                                   .arg(moveFailure, copyFailure)));
    };
    const int from =
        ::open(platform::nativeName(at.written).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct ::stat earlier {};
    if (from < 0 || ::fstat(from, &earlier) != 0 || !S_ISREG(earlier.st_mode)
        || Identity{quint64(earlier.st_dev), quint64(earlier.st_ino)} != at.state.id) {
        const QString why = from < 0 ? qt_error_string(errno) : QStringLiteral("it was replaced meanwhile");
        if (from >= 0)
            ::close(from);
        relock();
        return refuseCopy(why);
    }
    ::fcntl(from, F_SETFL, ::fcntl(from, F_GETFL) & ~O_NONBLOCK);
    QString copyFailure = QStringLiteral("no place was found for a copy");
    for (const QString& place : copyPlaces(at.written, aside, journalPath)) {
        KeptEntry entry;
        entry.kept = place;
        entry.earlier = at.state.id;
        entry.copied = true;
        // On the disk before the copy has its name.
        MadeFile made;
        if (const int fault = place == aside ? faultOf(KeepStep::CopyBeside, info.absolutePath()) : 0; fault != 0)
            made.error = fault;
        else
            made = makeJournaledFile(
                place, true,
                [&](const Identity& copy) {
                    entry.copy = copy;
                    return journal::keptLine(at.written, entry);
                },
                true, true);
        if (made.fd < 0) {
            // Nothing was made: the line of the copy (or of its name) ends.
            if (made.journaled) {
                const HeldLock linesLock;
                appendToJournal(journal::endedLine(place) + '\n' + journal::endedLine(at.written));
            }
            if (made.journalFailed) {
                ::close(from);
                relock();
                return refusedBeginning(writtenOverRefusal(path, journalFailure));
            }
            if (copyFailure.startsWith(QLatin1String("no place")))
                copyFailure = qt_error_string(made.error);
            continue;
        }
        relock();
        held().notedAt[path] = ++reservationsNoted;
        held().copying[path] = withEndNames(Kept{at.written,
                                                 entry,
                                                 qint64(earlier.st_size),
                                                 nanoseconds(earlier.st_mtim),
                                                 nanoseconds(earlier.st_ctim),
                                                 moveFailure,
                                                 {},
                                                 {}});
        RunBeginning begins;
        begins.copy = EarlierFileCopy{from, made.fd};
        return begins;
    }
    ::close(from);
    relock();
    return refuseCopy(copyFailure);
}

// The run never wrote into a copied file: it is as it was copied.
bool unchangedSinceCopied(const Kept& kept)
{
    struct ::stat now {};
    return ::lstat(platform::nativeName(kept.written).constData(), &now) == 0
        && Identity{quint64(now.st_dev), quint64(now.st_ino)} == kept.entry.earlier && qint64(now.st_size) == kept.size
        && nanoseconds(now.st_mtim) == kept.modified && nanoseconds(now.st_ctim) == kept.changed;
}

// The earlier file of `kept` comes back under its name, in place of what
// the run wrote there; false where it could not. Files only (any thread,
// with or without what is held).
bool earlierFileBack(const Kept& kept)
{
    const KeptEntry& entry = kept.entry;
    if (!entry.copied) {
        return !isTheFile(fileStateOf(entry.kept), entry.earlier)
            || ::rename(platform::nativeName(entry.kept).constData(), platform::nativeName(kept.written).constData())
            == 0;
    }
    if (!isTheFile(fileStateOf(entry.kept), entry.copy))
        return true;
    if (!unchangedSinceCopied(kept) && journal::copyBack(kept.written, entry).has_value())
        return false;
    QFile::remove(entry.kept);
    return true;
}

// What is held once `kept`'s earlier file is back (`back`), or could not
// be put back.
void earlierFileBackNoted(const Kept& kept, bool back)
{
    if (!back) {
        // Told now; the journal keeps it for the next start, which tries
        // again and names it.
        held().notPutBack.append(kept.entry.kept);
        held().leftInJournal.insert(kept.written);
        return;
    }
    journalEnded(kept.written);
}

// The earlier file of `path` comes back under its name, in place of what
// the run wrote there.
void putEarlierFileBack(const QString& path)
{
    if (const auto making = held().copying.find(path); making != held().copying.end()) {
        // The run has not begun: the earlier file is as it was.
        const Kept kept = making->second;
        held().copying.erase(making);
        removeKept(kept);
        journalEnded(kept.written);
        return;
    }
    const auto found = held().kept.find(path);
    if (found == held().kept.end())
        return;
    const Kept kept = found->second;
    held().kept.erase(found);
    earlierFileBackNoted(kept, earlierFileBack(kept));
}

// The run's new file at `path` is whole: the earlier one goes.
void dropEarlierFile(const QString& path)
{
    const auto found = held().kept.find(path);
    if (found == held().kept.end())
        return;
    const FileState now = fileStateOf(found->second.written);
    if (!now.ok || !now.regular) {
        // Nothing of the run's stands under the name: nothing replaces
        // the earlier file.
        putEarlierFileBack(path);
        return;
    }
    const Kept kept = found->second;
    held().kept.erase(found);
    removeKept(kept);
    journalEnded(kept.written);
}

// Everything held goes at the program's end (once): the reservations
// still empty, the unfinished files of the runs still writing them (their
// ffmpeg ends with the program, and the next start would remove them), while
// each is the very file this program made; each earlier file takes its name
// back. Side by side, the journal not written for each; what a folder that
// does not answer holds stays, its lines in the journal, for the next start.
// Returns how many files it removed now.
int releaseAll()
{
    Held& h = held();
    const std::map<QString, Identity> writing = std::exchange(h.writing, {});
    const std::map<QString, Kept> kept = std::exchange(h.kept, {});
    const std::map<QString, Kept> copying = std::exchange(h.copying, {});
    std::vector<EndStep> steps;
    std::set<QString> removals;
    for (const auto& [path, names] : h.reservations) {
        // A run writing over an earlier file gives it back instead (below).
        if (kept.count(path) > 0 || copying.count(path) > 0)
            continue;
        const auto written = writing.find(path);
        const std::optional<Identity> id =
            written == writing.end() ? std::nullopt : std::optional<Identity>(written->second);
        removals.insert(path);
        steps.push_back({path, [path = path, id] {
                             const FileState state = fileStateOf(path);
                             const bool goes =
                                 id ? isTheFile(state, *id) : state.ok && state.regular && state.size == 0;
                             return goes && ::unlink(platform::nativeName(path).constData()) == 0;
                         }});
    }
    for (const auto& [path, file] : kept)
        steps.push_back({path, [file = file] { return earlierFileBack(file); }});
    // A copy whose run has not begun: the earlier file is as it was.
    for (const auto& [path, file] : copying)
        steps.push_back({path, [file = file] {
                             removeKept(file);
                             return true;
                         }});
    const EndStepsDone done = runSideBySide(std::move(steps), kEndStepsWait);
    int removed = 0;
    for (const QString& path : removals)
        removed += done.worked.count(path) > 0 ? 1 : 0;
    h.removedAtEnd += removed;
    const std::map<QString, EndNames> released = std::exchange(h.reservations, {});
    h.notedAt.clear();
    // What a folder that does not answer held stays, its line in the
    // journal: the next start removes it, or gives the earlier file back.
    for (const QString& path : done.left)
        h.leftInJournal.insert(removals.count(path) > 0 ? path
                                                        : (kept.count(path) > 0 ? kept : copying).at(path).written);
    for (const auto* files : {&kept, &copying}) {
        for (const auto& [path, file] : *files) {
            if (done.left.count(path) == 0)
                earlierFileBackNoted(file, done.worked.count(path) > 0);
        }
    }
    if (h.journalFd < 0)
        return removed;
    if (!nothingHeld()) {
        // A journal that stays holds the end of every reservation, on the
        // disk once.
        QByteArray ended;
        for (const auto& reservation : released)
            if (done.left.count(reservation.first) == 0)
                ended += reservation.second.ended;
        writeJournal(ended, false, true);
    } else {
        // Nothing left to clean up after: the journal starts afresh.
        writeJournal({}, true);
    }
    return removed;
}

// The state of the file named by `native` (its bytes), as fileStateOf
// gives it.
FileState nativeFileState(const QByteArray& native)
{
    FileState state;
    struct ::stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return state;
    state.ok = true;
    state.regular = S_ISREG(st.st_mode);
    state.id = Identity{quint64(st.st_dev), quint64(st.st_ino)};
    state.size = qint64(st.st_size);
    return state;
}

// The end at a quit's deadline, on the deadline's thread, with what is held
// taken from the main thread for good. It ends by `until`, allocates
// nothing, starts no thread and waits on the disk for nothing beyond each
// call itself: the journal's lines are not synced (the process's end loses
// none of them). The earlier files moved aside take their names back
// first; then the copies of earlier files go whose runs have not begun,
// and the reservations still empty and the unfinished files of the runs
// still writing them, while each is the very file this program made. Each
// step ends its line in the journal at once, so that what the time leaves
// is what a kill at that moment would leave: the journal holds it for the
// next start. A copied earlier file stays for the next start as well (the
// run's ffmpeg may still write into the file itself). Nothing held is
// changed: the process ends. Returns how many files it removed.
int releaseAtTheDeadline(std::chrono::steady_clock::time_point until)
{
    const Held& h = held();
    const auto inTime = [until] { return std::chrono::steady_clock::now() < until; };
    const auto ended = [](const QByteArray& line) { writeJournal(line, false); };
    for (const auto& [path, kept] : h.kept) {
        if (!inTime())
            return 0;
        if (kept.entry.copied)
            continue;
        const bool there = isTheFile(nativeFileState(kept.keptNative), kept.entry.earlier);
        if (!there || ::rename(kept.keptNative.constData(), kept.writtenNames.native.constData()) == 0)
            ended(kept.writtenNames.ended);
    }
    for (const auto& [path, copy] : h.copying) {
        if (!inTime())
            return 0;
        if (isTheFile(nativeFileState(copy.keptNative), copy.entry.copy))
            ::unlink(copy.keptNative.constData());
        ended(copy.writtenNames.ended);
    }
    int removed = 0;
    for (const auto& [path, names] : h.reservations) {
        if (!inTime())
            break;
        if (h.kept.count(path) == 0 && h.copying.count(path) == 0) {
            const FileState state = nativeFileState(names.native);
            const auto written = h.writing.find(path);
            const bool goes = written != h.writing.end() ? isTheFile(state, written->second)
                                                         : state.ok && state.regular && state.size == 0;
            if (goes && ::unlink(names.native.constData()) == 0)
                ++removed;
        }
        ended(names.ended);
    }
    return removed;
}

// `path` is reserved from now on (what is held is held). A name reserved
// again before an earlier release of it is done is noted anew: that
// release, asked for before, leaves it (and an earlier file its new run
// keeps aside) alone.
void noteReserved(const QString& path)
{
    held().reservations.try_emplace(path, endNamesOf(path));
    held().notedAt[path] = ++reservationsNoted;
}

} // namespace

bool createReservation(const QString& path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // What is held is taken for each line and at the end only: the file is
    // made in the output's folder, which may not answer (on a thread beside
    // the window), while the main thread goes on with what is held.
    {
        const HeldLock lock;
        ++held().making;
    }
    const MadeFile made = makeJournaledFile(
        path, false, [&path](const Identity& id) { return journal::reservedLine(id, path); }, false, false);
    const int error = made.error;
    if (made.fd >= 0)
        ::close(made.fd);
    const HeldLock lock;
    --held().making;
    if (made.fd < 0) {
        if (made.journaled)
            appendToJournal(journal::endedLine(path));
        errno = error;
        return false;
    }
    noteReserved(path);
    return true;
}

void noteOutputReservation(const QString& path)
{
    const HeldLock lock;
    if (path.isEmpty())
        return;
    noteReserved(path);
    appendToJournal(journal::reservedLine(fileStateOf(path).id, path));
}

void keepOutputFile(const QString& path)
{
    const HeldLock lock;
    held().writing.erase(path);
    dropEarlierFile(path);
    held().notedAt.erase(path);
    if (held().reservations.erase(path) > 0)
        journalEnded(path);
    if (reservationSeams().kept)
        reservationSeams().kept(path);
}

namespace {

std::mutex beforeReleaseMutex;
QHash<QString, std::vector<std::function<void()>>>& workBeforeRelease()
{
    static QHash<QString, std::vector<std::function<void()>>> work;
    return work;
}

// The work noted for `path`'s release, done with nothing held.
void doWorkBeforeRelease(const QString& path)
{
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(beforeReleaseMutex);
        work = workBeforeRelease().take(path);
    }
    for (const std::function<void()>& step : work) {
        try {
            step();
        } catch (...) {
            // The release goes on whatever the work met.
        }
    }
}

} // namespace

void beforeReleaseOf(const QString& path, std::function<void()> work)
{
    if (path.isEmpty() || !work)
        return;
    const std::lock_guard lock(beforeReleaseMutex);
    workBeforeRelease()[path].push_back(std::move(work));
}

namespace {

// Releases `path`'s reservation (releaseOutputReservation); with `asOf`,
// only one noted by then: a release asked for before a new reservation of
// the name leaves that one alone.
bool releaseReservationAsOf(const QString& path, std::optional<quint64> asOf)
{
    doWorkBeforeRelease(path);
    {
        const HeldLock lock;
        // As the program ends, every reservation goes at once at its very
        // end (releaseAllOutputReservations), the journal written once for
        // all.
        if (programIsEnding())
            return false;
        if (const auto noted = held().notedAt.find(path);
            asOf && noted != held().notedAt.end() && noted->second > *asOf)
            return false;
        putEarlierFileBack(path);
        auto& paths = held().reservations;
        const auto found = paths.find(path);
        held().writing.erase(path);
        held().notedAt.erase(path);
        if (found == paths.end())
            return false;
        paths.erase(found);
        // Its line stays until the file is gone, which is looked at with
        // nothing held.
        ++held().making;
    }
    const bool empty = isEmptyFile(path);
    const bool removed = empty && QFile::remove(path);
    // Still there and empty: its folder refused the removal.
    struct ::stat left {};
    const bool refused = empty && !removed && ::lstat(platform::nativeName(path).constData(), &left) == 0
        && S_ISREG(left.st_mode) && left.st_size == 0;
    const HeldLock lock;
    --held().making;
    if (refused) {
        held().leftBehind[path] = {quint64(left.st_dev), quint64(left.st_ino), changeTimeNs(left)};
        return false;
    }
    journalEnded(path);
    return removed;
}

} // namespace

bool removeLeftReservation(const QString& path)
{
    std::tuple<quint64, quint64, qint64> file;
    {
        const HeldLock lock;
        const auto found = held().leftBehind.find(path);
        if (found == held().leftBehind.end())
            return false;
        file = found->second;
        ++held().making;
    }
    struct ::stat now {};
    const bool same = ::lstat(platform::nativeName(path).constData(), &now) == 0 && S_ISREG(now.st_mode)
        && now.st_size == 0 && file == std::tuple(quint64(now.st_dev), quint64(now.st_ino), changeTimeNs(now));
    const bool removed = same && QFile::remove(path);
    const HeldLock lock;
    --held().making;
    // Refused again, it waits for the next pick; another file in its place
    // is not the reservation's to remove.
    if (same && !removed)
        return false;
    held().leftBehind.erase(path);
    journalEnded(path);
    return removed;
}

bool releaseOutputReservation(const QString& path)
{
    return releaseReservationAsOf(path, std::nullopt);
}

void releaseOutputReservationBeside(const QString& path)
{
    if (path.isEmpty())
        return;
    // Nothing waits for it: where the folder does not answer, it holds the
    // look's thread only, and is done once the folder answers; a
    // reservation of the same name made meanwhile stays.
    const quint64 asOf = reservationsNoted.load();
    platform::workBeside(nullptr, {path},
                         [path, asOf] {
                             releaseReservationAsOf(path, asOf);
                             if (reservationSeams().releasedBeside)
                                 reservationSeams().releasedBeside(path);
                         },
                         {});
}

std::optional<QString> earlierFileRefusal(const BatchItem& item)
{
    if (!item.outputFile)
        return std::nullopt;
    return earlierFileRefusalOf(item.sourcePath ? item.sourcePath->path() : QString(), item.plan,
                                item.outputFile->path());
}

std::optional<QString> earlierFileRefusalOf(const QString& source, const LinePlan& plan, const QString& output)
{
    const EarlierFileFacts facts = earlierFileFacts(source, output);
    {
        const HeldLock lock;
        const AtStake at = earlierFileAt(facts, plan, output);
        if (!at.needsOthers)
            return at.refusal;
    }
    const journal::OtherJournals others = otherJournalsNow();
    const HeldLock lock;
    return earlierFileAt(facts, plan, output, &others).refusal;
}

RunBeginning noteOutputsBeingWritten(const BatchItem& item, const LinePlan& plan)
{
    RunFiles files;
    files.output = item.outputFile ? item.outputFile->path() : QString();
    files.preview = item.outputPreviewFile ? item.outputPreviewFile->path() : QString();
    files.source = item.sourcePath ? item.sourcePath->path() : QString();
    return noteRunFilesBeingWritten(files, plan);
}

RunBeginning noteRunFilesBeingWritten(const RunFiles& files, const LinePlan& plan)
{
    // Each file as the run begins, looked at with nothing held.
    std::vector<std::pair<QString, Identity>> states;
    for (const QString& file : {files.output, files.preview}) {
        if (!file.isEmpty())
            states.emplace_back(file, fileStateOf(file).id);
    }
    {
        const HeldLock lock;
        for (const auto& [file, id] : states) {
            if (held().reservations.count(file) > 0) {
                held().writing[file] = id;
                appendToJournal(journal::writingLine(file));
            }
        }
    }
    if (files.output.isEmpty())
        return {};
    return keepEarlierFile(files.source, plan, files.output);
}

std::optional<QString> copyEarlierFile(EarlierFileCopy copy)
{
    std::optional<QString> failed = platform::copyFileContents(copy.from, copy.to);
    ::close(copy.from);
    if (::close(copy.to) != 0 && !failed)
        failed = qt_error_string(errno);
    return failed;
}

std::optional<QString> earlierFileCopied(const BatchItem& item, const std::optional<QString>& failure)
{
    const HeldLock lock;
    const QString path = item.outputFile ? item.outputFile->path() : QString();
    const auto found = held().copying.find(path);
    if (found == held().copying.end())
        return writtenOverRefusal(path, QStringLiteral("the earlier file is no longer kept"));
    const Kept kept = found->second;
    held().copying.erase(found);
    std::optional<QString> refusal;
    if (failure)
        refusal = writtenOverRefusal(path,
                                     QStringLiteral("the earlier file could be neither moved aside (%1) nor "
                                                    "copied (%2)")
                                         .arg(kept.moveFailure, *failure));
    else if (!appendToJournal(journal::copyWholeLine(kept.written), true))
        refusal = writtenOverRefusal(path, QStringLiteral("the journal could not be written"));
    if (refusal) {
        removeKept(kept);
        journalEnded(kept.written);
        return refusal;
    }
    held().kept[path] = kept;
    return std::nullopt;
}

bool keepsJournal()
{
    return journalKept.load();
}

bool keepsEarlierFileOf(const QString& path)
{
    const HeldLock lock;
    return held().kept.count(path) > 0 || held().copying.count(path) > 0;
}

QStringList takeEarlierFilesNotPutBack()
{
    const HeldLock lock;
    return std::exchange(held().notPutBack, {});
}

ReservationCleanUp takeCleanUpOfOtherPrograms()
{
    const HeldLock lock;
    return std::exchange(held().othersCleanedUp, {});
}

ReservationCleanUp cleanUpAfterProgramsThatDied()
{
    // The clean-up that otherJournalsNow keeps is taken here with the rest.
    otherJournalsNow();
    const HeldLock lock;
    ReservationCleanUp cleanedUp = takeCleanUpOfOtherPrograms();
    // The watched files whose runs it finished are done for this program's
    // watch list too.
    for (const auto& [source, output] : cleanedUp.finishedRuns)
        held().finishedBeforeDeath.insert({source, output});
    return cleanedUp;
}

void setKeepFaultForTesting(KeepFault fault)
{
    keepFault() = std::move(fault);
}

void setReservationSeamsForTesting(ReservationSeams seams)
{
    const HeldLock lock;
    reservationSeams() = std::move(seams);
}

JournalOpening openReservationJournal(const QString& path)
{
    const HeldLock lock;
    JournalOpening opening;
    closeJournal(false);
    held().firstJournalPath = path;
    held().noJournalReason.clear();
    const auto describe = [](const QString& file, const QString& why) {
        return QDir::toNativeSeparators(file) + QStringLiteral(": ") + why;
    };
    // Only a regular file is the journal: anything else in the first
    // one's place (a link to a device or a pipe, to nothing) is neither
    // written nor waited on, and no other journal is kept in its stead.
    bool seeking = true;
    if (const std::optional<QString> refused = platform::notRegularFileReason(path)) {
        opening.noJournal = describe(path, *refused);
        seeking = false;
    }
    for (int slot = 1; slot <= journal::kSlots; ++slot) {
        const QString file = journal::slotPath(path, slot);
        if (slot == 1 && !opening.noJournal.isEmpty())
            continue;
        const bool take = seeking;
        if (!take && !fileStateOf(file).ok)
            continue;
        const auto& waitSeam = reservationSeams().orphanedLockWait;
        const journal::Locked locked = journal::lockJournal(file, take, [&waitSeam, &file] {
            if (waitSeam)
                waitSeam(file);
        });
        if (locked.heldByAnother)
            continue;
        if (locked.fd < 0) {
            if (take) {
                opening.noJournal = describe(file, locked.refusal);
                seeking = false;
            }
            continue;
        }
        // A journal nobody holds: its program died.
        opening.add(journal::cleanUpAfter(journal::parse(journal::readJournal(locked.fd))));
        if (take) {
            held().journalFd = locked.fd;
            journalKept = true;
            held().journalPath = file;
            seeking = false;
            writeJournal({}, true);
        } else {
            QFile::remove(file);
            ::close(locked.fd);
        }
    }
    if (seeking)
        opening.noJournal = describe(path, QStringLiteral("every journal beside it is held by another Kestrova"));
    held().noJournalReason = opening.noJournal;
    held().finishedBeforeDeath = opening.finishedRuns;
    return opening;
}

void noteRunFinished(const QString& output, const QString& source)
{
    const HeldLock lock;
    if (!output.isEmpty() && !source.isEmpty())
        appendToJournal(journal::finishedLine(output, source));
}

std::optional<QString> takeRunFinishedBeforeADeath(const QString& source)
{
    const HeldLock lock;
    auto& finished = held().finishedBeforeDeath;
    if (finished.empty())
        return std::nullopt;
    auto found = finished.find(source);
    if (found == finished.end()) {
        // The same file under another name (a link on the way to it).
        found = std::find_if(finished.begin(), finished.end(),
                             [&](const auto& run) { return sameFileByName(source, run.first); });
    }
    if (found == finished.end())
        return std::nullopt;
    const QString output = found->second;
    finished.erase(found);
    // Whole when it was kept: it counts while a file with something in it
    // stands under its name.
    const QFileInfo info(output);
    if (!info.isFile() || info.size() <= 0)
        return std::nullopt;
    return output;
}

bool anyRunFinishedBeforeADeath()
{
    const HeldLock lock;
    return !held().finishedBeforeDeath.empty();
}

void closeReservationJournal()
{
    const HeldLock lock;
    closeJournal(true);
}

QString otherProgramsCleanUpMessage(const ReservationCleanUp& cleanUp)
{
    return QStringLiteral("Another Kestrova on this computer did not close normally. The output files its jobs left "
                          "unfinished have been removed.\n\n")
        + reservationCleanUpMessage(cleanUp);
}

QString notPutBackMessage(const QStringList& keptAs)
{
    QStringList names;
    for (const QString& name : keptAs)
        names << QStringLiteral("  ") + QDir::toNativeSeparators(name);
    return QStringLiteral("The earlier file that the job was writing over could not be put back in its place; it is "
                          "kept under this name, and the next start tries again:\n")
        + names.join(QLatin1Char('\n'));
}

QString noJournalHeading()
{
    return QStringLiteral("Kestrova keeps no journal of its output files in this run: its crash protection is off.");
}

QString noJournalMessage(const QString& reason)
{
    return QStringLiteral("The journal could not be kept: %1.\n\nKestrova leaves it as it is. Until it is mended, "
                          "the output files a crash leaves unfinished are not cleaned up at the next start, and no "
                          "job writes over an earlier file.")
        .arg(reason);
}

QString reservationCleanUpMessage(const ReservationCleanUp& cleanUp)
{
    if (!cleanUp.any())
        return {};
    QStringList lines;
    const auto list = [&lines](const QStringList& files, const QString& heading) {
        if (files.isEmpty())
            return;
        lines << heading;
        constexpr int kShown = 10;
        for (int i = 0; i < files.size() && i < kShown; ++i)
            lines << QStringLiteral("  ") + QDir::toNativeSeparators(files[i]);
        if (files.size() > kShown)
            lines << QStringLiteral("  and %1 more").arg(files.size() - kShown);
    };
    list(cleanUp.partialOutputs,
         QStringLiteral("Unfinished output files of jobs that were running (%1):").arg(cleanUp.partialOutputs.size()));
    list(cleanUp.putBack,
         QStringLiteral("Earlier files that the running jobs were writing over, back in their place (%1):")
             .arg(cleanUp.putBack.size()));
    list(cleanUp.notPutBack,
         QStringLiteral("Earlier files that could not be put back in their place, kept under these names (%1):")
             .arg(cleanUp.notPutBack.size()));
    list(cleanUp.emptyReservations,
         QStringLiteral("Empty output files reserved for jobs that never ran (%1):")
             .arg(cleanUp.emptyReservations.size()));
    return lines.join(QLatin1Char('\n'));
}

QStringList reservedOutputPaths(const BatchItem& item)
{
    QStringList paths;
    for (const File& file : {item.outputFile, item.outputPreviewFile}) {
        if (file)
            paths << file->path();
    }
    return paths;
}

void releaseOutputReservations(const BatchItem& item)
{
    for (const QString& path : reservedOutputPaths(item))
        releaseOutputReservationBeside(path);
}

int releaseAllOutputReservations()
{
    const HeldLock lock;
    return releaseAll();
}

std::optional<int> releaseAllOutputReservationsAtTheDeadline(std::chrono::milliseconds wait,
                                                             std::chrono::milliseconds budget)
{
    // Taken for good: the process ends on this thread, and the main thread
    // meets what is held no more (it waits at its next step for the end).
    if (!heldMutex().try_lock_for(wait))
        return std::nullopt;
    const int removed = releaseAtTheDeadline(std::chrono::steady_clock::now() + budget);
    return held().removedAtEnd + removed;
}

bool nothingLeftForTheNextStart()
{
    const HeldLock lock;
    return nothingHeld();
}

bool removedAtProgramEnd(const QString& path)
{
    const HeldLock lock;
    return programIsEnding() && held().reservations.count(path) > 0;
}

void forgetOutputReservations()
{
    {
        const std::lock_guard beforeLock(beforeReleaseMutex);
        workBeforeRelease().clear();
    }
    const HeldLock lock;
    // A fresh module state has no journal open either (what the journal
    // holds stays for the next start that opens it).
    closeJournal(false);
    held() = Held{};
}

void releaseUnstartedJob(BatchItem& item)
{
    releaseOutputReservations(item);
    // A tool's job that never ran gives the item its own settings back.
    returnLentSettings(item);
}

void removeBatchItem(qint64 index, RemovedBy by)
{
    const BatchItemPtr item = BatchItems.takeAt(index);
    if (!item)
        return;
    if (by == RemovedBy::User && item->fromWatchFolder && item->sourcePath)
        removedByUser().insert(item->sourcePath->path());
    releaseOutputReservations(*item);
    // New files no longer take the settings of an item that is gone.
    forgetRememberedSettingsOf(*item);
}

bool takeRemovedByUser(const QString& sourcePath)
{
    return removedByUser().erase(sourcePath) > 0;
}

bool isRemovedByUser(const QString& sourcePath)
{
    return removedByUser().count(sourcePath) > 0;
}

} // namespace kestrova
