#pragma once

// The journal of the output files the program holds (batch/output_reservations.h
// keeps it): its lines, its files in the per-user folder, and what the
// start after a program that died puts right from one.
//
// Each running program keeps a journal of its own, locked (flock) while it
// runs: the first "reservations.journal", a second program on the same
// per-user folder the next free one ("reservations-2.journal", ...). The
// system drops a lock when its program ends, however it ends: a journal
// nobody holds is one a program left as it died, and whichever program
// comes upon it next (at its start, or as it checks a file a run of its own
// would write over) puts right what it left and removes it. A journal still
// held is read, never written, by the others: the files it holds are not
// theirs to write over.
//
// A file the program makes (a reservation, the copy of an earlier file) is
// named in the journal before it exists, so that a program killed at any
// point leaves no file its journal does not name: made unnamed first (its
// identity known), its line written, then given its name; where the file
// system has no unnamed files (FAT, network shares), an "N" line first,
// then the file under its name, then its identity's line.
//
// Lines (paths percent-encoded):
//   "N <path>"                   a reservation about to be made under <path>;
//                                until a line with its identity follows, the
//                                next start removes an empty file found there
//   "N <path> copy"              the same for the copy of an earlier file
//   "R <device> <inode> <path>"  a reservation made (the empty file's identity)
//   "W <path>"                   a run writes the reserved file
//   "K <device> <inode> <path> <kept>"
//                                the earlier file under <path> (that identity)
//                                is moved aside to <kept>
//   "C <device> <inode> <path> <kept> <device> <inode>"
//                                the earlier file under <path> is being
//                                copied into <kept> (the copy's identity);
//                                the run writes into the earlier file itself
//   "V <path>"                   that copy is whole: the run may write
//   "D <path>"                   no longer a reservation, nor kept, nor about
//                                to be made
//   "F <path> <source>"          the run that wrote <path> from <source>
//                                finished: the next start tells the
//                                source's own record of it (the watch
//                                list), should the program die before that
//                                record is saved

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace kestrova {

// What a start put right after a program that died.
struct ReservationCleanUp {
    QStringList emptyReservations; // removed: still empty
    QStringList partialOutputs;    // removed: its run was writing it
    QStringList putBack;           // an earlier file back under its name
    QStringList notPutBack;        // the names an earlier file is kept under
    // By source: the output its run finished (not the user's to be told:
    // the file is whole and theirs).
    std::map<QString, QString> finishedRuns;
    bool any() const
    {
        return !emptyReservations.isEmpty() || !partialOutputs.isEmpty() || !putBack.isEmpty() || !notPutBack.isEmpty();
    }
    void add(const ReservationCleanUp& other);
};

namespace journal {

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};

// What a file at a path is now, without following a link.
struct FileState {
    bool ok = false;
    bool regular = false;
    Identity id;
    qint64 size = 0;
};
FileState fileStateOf(const QString& path);
bool isTheFile(const FileState& state, const Identity& id);

// An earlier file kept while a run writes over it.
struct KeptEntry {
    QString kept;
    Identity earlier; // the earlier file's (moved: now at `kept`; copied: still under its name)
    bool copied = false;
    Identity copy;      // the copy's own
    bool whole = false; // the copy is whole ("V")
};

// What a journal holds open: its reservations and its kept files, by path.
struct Entries {
    struct Reserved {
        Identity id;
        bool writing = false;
    };
    std::map<QString, Reserved> reserved;
    std::map<QString, KeptEntry> kept;
    // Files about to be made whose identity no line gave ("N"): true for
    // the copy of an earlier file.
    std::map<QString, bool> pending;
    // By source: the output its run finished writing.
    std::map<QString, QString> finished;
    // Every path it holds: the reservations and the files written over.
    std::set<QString> paths() const;
};
Entries parse(const QByteArray& text);

QByteArray pendingLine(const QString& path, bool copy);
QByteArray reservedLine(const Identity& id, const QString& path);
QByteArray writingLine(const QString& path);
QByteArray keptLine(const QString& path, const KeptEntry& kept);
QByteArray copyWholeLine(const QString& path);
QByteArray endedLine(const QString& path);
QByteArray finishedLine(const QString& path, const QString& source);

// Puts the earlier file of `path` back from its copy: the copy's bytes
// written into the file under the name, which must be the earlier file
// itself (the run wrote into it). nullopt when it holds them again.
std::optional<QString> copyBack(const QString& path, const KeptEntry& kept);

// Puts right what a dead program's journal held: removes its reservations
// still empty and the files its runs were writing (each only while it is
// the very file that program made), an empty file it was about to make
// and died making, and puts each earlier file back.
ReservationCleanUp cleanUpAfter(const Entries& entries);

// The journal files of the per-user folder, the first one named `first`.
QString slotPath(const QString& first, int slot);
constexpr int kSlots = 16;

// A journal file opened and locked by this program.
struct Locked {
    int fd = -1;
    bool heldByAnother = false; // a running program holds it
    QString refusal;            // why it could not be opened
};
// Opens the journal at `path` (made when `create` and nothing stands there)
// and locks it, unless another program holds it. A lock whose program has
// ended, still held by what that program started (see
// platform::lockTakersEnded), is waited for a moment, `waiting` called as
// the wait begins.
Locked lockJournal(const QString& path, bool create, const std::function<void()>& waiting = {});
// The whole text of an open journal, up to a size no journal of ours
// reaches.
QByteArray readJournal(int fd);

// What the other programs' journals beside `own` hold, and what was put
// right after those whose programs died (their journals removed).
struct OtherJournals {
    std::set<QString> held;
    ReservationCleanUp cleanedUp;
};
OtherJournals readOtherJournals(const QString& first, const QString& own);

} // namespace journal
} // namespace kestrova
