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
// A run that writes over an earlier file (the user lets outputs be
// overwritten) never destroys it before its new file is whole: the earlier
// file is moved aside in its folder (".<name>.kestrova-kept") as the run
// begins; it goes once the run's file is kept, and takes its name back,
// in place of what the run wrote, when the run fails or is stopped, or the
// program ends meanwhile. Main thread only.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// `path` was created empty for an item's run.
void noteOutputReservation(const QString& path);
// A run has finished writing `path`: it is the user's file now (the
// earlier file it wrote over goes).
void keepOutputFile(const QString& path);
// Removes `path` when it is a reservation still empty; forgets it either
// way. True when the file was removed. The earlier file a run wrote over
// takes its name back.
bool releaseOutputReservation(const QString& path);
// The same for an item's output files.
void releaseOutputReservations(const BatchItem& item);
// Every reservation still empty (the program ends).
void releaseAllOutputReservations();
// Forgets every reservation without touching a file (a fresh module
// state); an open journal is closed as it stands.
void forgetOutputReservations();

// ---- The journal ----
// While a journal is open, each reservation, each start of a run that
// writes a reserved file and each end of a reservation is appended to it
// (one line each). A program that dies leaves the journal behind; the next
// start reads it before anything is reserved and removes what the dead
// program left: its reservations still empty, and the files of the runs
// that were writing them (partial outputs nobody will finish). A file is
// removed only while it is the very file this program created (the same
// device and inode), never one that took its name since. An earlier file
// a dying run was writing over takes its name back.
struct ReservationCleanUp {
    QStringList emptyReservations; // removed: still empty
    QStringList partialOutputs;    // removed: its run was writing it
    QStringList putBack;           // an earlier file back under its name
    QStringList notPutBack;        // the names an earlier file is kept under
    bool any() const
    {
        return !emptyReservations.isEmpty() || !partialOutputs.isEmpty() || !putBack.isEmpty() || !notPutBack.isEmpty();
    }
};
// Cleans up after the program that wrote the journal at `path`, if any,
// and opens a new journal there.
ReservationCleanUp openReservationJournal(const QString& path);
// Stops journalling; the journal goes once no reservation is left.
void closeReservationJournal();
// A run begins writing the item's reserved output files; an earlier file
// under the item's output name that its lines write over is kept aside.
void noteOutputsBeingWritten(const BatchItem& item);
// The message of a clean-up for the user (empty when nothing was removed).
QString reservationCleanUpMessage(const ReservationCleanUp& cleanUp);

// A queued item's job leaves the queue unstarted (the batch scheduler,
// which sets the item idle): its reservation goes, and a tool's settings
// lent to it come back.
void releaseUnstartedJob(BatchItem& item);

// Removes the item at `index` from the batch (the removal of a row); its
// reservation goes with it, and the remembered settings of an import when
// they were taken from it.
void removeBatchItem(qint64 index);

} // namespace kestrova
