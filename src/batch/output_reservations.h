#pragma once

// Output files reserved for a run. Starting an item creates its output file
// empty at once, so that no other item (nor another program) takes the
// name; until a run writes it, that empty file is only a reservation. A
// reservation that no run has written goes again when its item leaves the
// queue, is stopped, fails or is removed, and when the program ends: no
// empty file is left behind for a run that never happened.
//
// Only files this program created itself are ever removed, and only while
// they are still empty.
//
// What is held is taken under one lock, by the main thread and by the file
// work a job does beside it (platform/path_look.h): the reservations'
// making and removal, a run's begin and its earlier file's move aside take
// it for their journal lines and their own state only, never across a call
// on an output's folder, which may not answer. At the deadline of a quit
// the deadline's thread takes it (releaseAllOutputReservationsAtTheDeadline)
// for good.
//
// A run that writes over an earlier file (the user lets outputs be
// overwritten) never destroys it before its new file is whole, and never
// writes over a file it has not kept. As the run begins, the earlier file
// is moved aside in its folder (".<name>.kestrova-kept", cut short where
// the name would pass the file system's limit); where it cannot be moved
// (a file mounted in its place, a folder that may not be changed) it is
// copied first, beside it or into the per-user folder, and the run writes
// into the file itself. An output that is a link is written through: the
// file at the end of its links is the one kept. The earlier file goes once
// the run's file is kept, and takes its name back (its bytes, for a copy),
// in place of what the run wrote, when the run fails or is stopped, or the
// program ends meanwhile. Where it cannot be kept, the run does not begin
// and says why: a journal to record it in (journal below), a regular file
// at the end of the links, no other job of this program or of another
// writing it, and a place to keep it are all needed.

#include "batch/reservation_journal.h"
#include "records/line_plan.h"
#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrova {

// Makes `path` empty for an item's run: its reservation. Its journal line
// is written before the file has its name, so that no kill leaves a file
// there that the next start does not know of; the file is made
// exclusively (a name that stands or appears meanwhile is never
// truncated). False, with errno set, when it was not made (EEXIST: the
// name is taken).
bool createReservation(const QString& path);
// A reservation still empty whose folder refused its removal as it was let
// go (the folder turned read-only as its job began) stays in the journal;
// a pick of its name, on any thread, removes it while it is still that
// file, so that the next run takes the name again rather than one beside
// it. True when `path` was such a reservation and is gone.
bool removeLeftReservation(const QString& path);
// `path` was created empty for an item's run (by the caller).
void noteOutputReservation(const QString& path);
// A run has finished writing `path`: it is the user's file now (the
// earlier file it wrote over goes).
void keepOutputFile(const QString& path);
// Removes `path` when it is a reservation still empty; forgets it either
// way. True when the file was removed. The earlier file a run wrote over
// takes its name back.
bool releaseOutputReservation(const QString& path);
// Work on a job's files that must be done before the reservation of `path`
// goes, while an earlier file the run wrote over is still known as kept
// (what a stopped or failed job deletes of what it wrote): done first by
// the next release of `path`, on the thread that releases it.
void beforeReleaseOf(const QString& path, std::function<void()> work);
// The same beside the calling thread, waited for a moment only (the
// reservation's folder may not answer: platform/path_look.h).
void releaseOutputReservationBeside(const QString& path);
// The same for an item's output files.
void releaseOutputReservations(const BatchItem& item);
// The names the item's reservations are held under: its output's and its
// preview's.
QStringList reservedOutputPaths(const BatchItem& item);
// Every reservation still empty, and the unfinished file of every run
// still writing one (the program ends: nobody finishes it). Once the
// program is ending, the reservations wait for this: releaseOutputReservation
// then removes none. A removal whose folder does not answer within a short
// wait is let go: its file stays, its line in the journal, for the next
// start. Returns how many files it removed.
int releaseAllOutputReservations();
// The same, from the thread that ends the process at a quit's deadline,
// whatever the main thread is doing: what is held is taken from the main
// thread for good (waiting at most `wait` for a step of the main thread's
// to end), and within `budget` from then on the earlier files moved aside
// take their names back and the files go, with no allocation, no thread
// and no sync of the disk. What the budget leaves, and a copied earlier
// file a run may still write into, stays for the next start, as does the
// journal with what it is to know. How many files the end removed (the
// main thread's too, where it came first); nullopt when what is held could
// not be taken.
std::optional<int> releaseAllOutputReservationsAtTheDeadline(std::chrono::milliseconds wait,
                                                             std::chrono::milliseconds budget);
// True while nothing is held that the journal must keep for the next start
// (an earlier file that could not be put back): closing it removes it.
bool nothingLeftForTheNextStart();
// True once the program is ending for a reservation it holds: the end
// removes it (with what a run left unfinished in it), beside the others.
bool removedAtProgramEnd(const QString& path);
// A run of `source` finished writing `output` (kept): the journal holds it
// until the source's own record of that end is saved (in the same turn of
// the event loop), so that a program killed in between does not take the
// source again at its next start.
void noteRunFinished(const QString& output, const QString& source);
// The output a run of `source` finished in a program that died before the
// source's record of it was saved (found as openReservationJournal cleaned
// up after it), once: nullopt when there is none.
std::optional<QString> takeRunFinishedBeforeADeath(const QString& source);
bool anyRunFinishedBeforeADeath();
// Forgets every reservation without touching a file (a fresh module
// state); an open journal is closed as it stands.
void forgetOutputReservations();

// ---- The journal ----
// While a journal is open, each reservation, each start of a run that
// writes a reserved file, each earlier file kept and each end of one of
// them is appended to it (one line each; batch/reservation_journal.h). A
// program that dies leaves the journal behind; the next start reads it
// before anything is reserved and removes what the dead program left: its
// reservations still empty, and the files of the runs that were writing
// them (partial outputs nobody will finish). A file is removed only while
// it is the very file this program created (the same device and inode),
// never one that took its name since. An earlier file a dying run was
// writing over takes its name back.
//
// The journal at `path` is the first program's; a second program on the
// same folder keeps the next free one beside it. The clean-up covers every
// journal there whose program has died. When `path` is not a regular file
// (a folder, a pipe, a device, a link to one or to nothing) or cannot be
// made, no journal is kept in this run (`noJournal` says why) and it is
// left as it is: no run then writes over an earlier file.
struct JournalOpening : ReservationCleanUp {
    QString noJournal;
};
// Cleans up after the programs that died with a journal beside `path`, and
// opens this program's journal.
JournalOpening openReservationJournal(const QString& path);
// Stops journalling; the journal goes once no reservation is left.
void closeReservationJournal();
// The message of a clean-up for the user (empty when nothing was removed).
QString reservationCleanUpMessage(const ReservationCleanUp& cleanUp);
// The notice of a clean-up after another program on this folder that died
// while this one ran: its heading, then the clean-up's message.
QString otherProgramsCleanUpMessage(const ReservationCleanUp& cleanUp);
// The notice of an earlier file that could not be put back in its place.
QString notPutBackMessage(const QStringList& keptAs);
// The notice of a run without a journal: its heading and its text.
QString noJournalHeading();
QString noJournalMessage(const QString& reason);

// The test seam: while set, the move aside of an earlier file, or the
// making of its copy beside it, fails with the error number the function
// returns for the folder it is in (EBUSY: the file is mounted in its
// place; EROFS: a folder that may not be changed); 0 lets it go on. An
// empty function removes the seam.
enum class KeepStep { MoveAside, CopyBeside };
// The test seams of a file's making (a reservation, a copy): `step` runs
// once its line is in the journal and before it has its name (Journaled),
// and, where it is made under its name, once it is made and before its
// identity's line (Made); a test's child kills itself there. With
// `withoutUnnamedFiles` every file is made as on a file system without
// unnamed files (FAT, network shares).
enum class ReservationStep { Journaled, Made };
struct ReservationSeams {
    bool withoutUnnamedFiles = false;
    std::function<void(ReservationStep step)> step;
    std::function<void(const QString& path)> kept;           // an output kept, its end journaled
    std::function<void(const QString& path)> releasedBeside; // a release beside the caller, done
    // The journal's lock is held by what an ended program started: waited for.
    std::function<void(const QString& path)> orphanedLockWait;
};
void setReservationSeamsForTesting(ReservationSeams seams);
using KeepFault = std::function<int(KeepStep step, const QString& folder)>;
void setKeepFaultForTesting(KeepFault fault);

// ---- A run begins ----
// A copy of an earlier file that a run makes before it begins: its bytes
// from `from` into `to` (both open), made by copyEarlierFile on any thread.
struct EarlierFileCopy {
    int from = -1;
    int to = -1;
};
struct RunBeginning {
    // The run must not begin: why (the earlier file was not touched).
    std::optional<QString> refusal;
    // The run begins once this copy is made (earlierFileCopied).
    std::optional<EarlierFileCopy> copy;
};
// Why the run of the item's plan could not write over the earlier file
// under its output name (its lines write it): nullopt when nothing stands
// there, or what stands there can be kept. Asked when the item is started;
// the run's begin asks again.
std::optional<QString> earlierFileRefusal(const BatchItem& item);
// The same of the values, on any thread (the output's folder is looked at
// with nothing held).
std::optional<QString> earlierFileRefusalOf(const QString& source, const LinePlan& plan, const QString& output);
// A run of `plan` begins writing the item's reserved output files: the
// earlier file under the item's output name that its lines write over is
// kept (moved aside, or a copy to be made first).
RunBeginning noteOutputsBeingWritten(const BatchItem& item, const LinePlan& plan);
// The same of the run's files as values, on any thread: the looks at the
// output's folder and the move aside hold nothing of what is held.
struct RunFiles {
    QString output;
    QString preview;
    QString source;
};
RunBeginning noteRunFilesBeingWritten(const RunFiles& files, const LinePlan& plan);
// Copies the earlier file into its copy, both closed at the end; on any
// thread. nullopt when the copy is whole, else the reason.
std::optional<QString> copyEarlierFile(EarlierFileCopy copy);
// The copy of the item's earlier file was made (or not: `failure`). nullopt
// when the run may begin, else why not (the copy is gone).
std::optional<QString> earlierFileCopied(const BatchItem& item, const std::optional<QString>& failure);
// True while this program keeps its journal: a run may then write over an
// earlier file, kept aside until the run's new file is whole.
bool keepsJournal();
// True while an earlier file of `path` is kept: what stands under the name
// is the run's, and the earlier file takes its place when it is released.
bool keepsEarlierFileOf(const QString& path);
// The earlier files that could not be put back in their place since the
// last call, under the names they are kept as (told to the user; the
// journal keeps them for the next start, which tries again).
QStringList takeEarlierFilesNotPutBack();
// What was put right after other programs on this folder that died since
// this one started (found as a run's earlier file was checked), since the
// last call.
ReservationCleanUp takeCleanUpOfOtherPrograms();

// What other programs on this per-user folder left as they died (their
// journals nobody holds) since it was last asked, put right now: their
// reservations still empty and their unfinished outputs removed while each
// is the very file that program made, their earlier files put back. The
// running program asks every few seconds, so that what a program that died
// beside it left is not left until a next start. Nothing while this program
// keeps no journal.
ReservationCleanUp cleanUpAfterProgramsThatDied();

// A queued item's job leaves the queue unstarted (the batch scheduler,
// which sets the item idle): its reservation goes, and a tool's settings
// lent to it come back.
void releaseUnstartedJob(BatchItem& item);

// Who takes an item out of the batch: the user (a row removed, Remove All,
// the batch emptied for another ffmpeg), or the program itself (a watched
// file's earlier items before it is sent again).
enum class RemovedBy { User, Program };

// Removes the item at `index` from the batch (the removal of a row); its
// reservation goes with it, and the remembered settings of an import when
// they were taken from it. An item a watch folder sent that the user
// removes is noted for its folder (takeRemovedByUser).
void removeBatchItem(qint64 index, RemovedBy by);

// True once for a watched file whose item the user removed from the batch
// since it was last asked: its folder counts the file as done. A file the
// user did not take away (its item never made, as the program ended) is
// not one.
bool takeRemovedByUser(const QString& sourcePath);
// What takeRemovedByUser would answer now; it takes nothing.
bool isRemovedByUser(const QString& sourcePath);

} // namespace kestrova
