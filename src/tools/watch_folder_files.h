#pragma once

// The watch-folder files in the per-user folder:
//
// - "watchFolders.dat": the watched folders, each as its path, "+++", its
//   preset name, "+++"; entries one after the other, the whole ended by
//   CR LF.
// - "watchData.dat": the pending files, each as its status, "+++", its path,
//   "+++", its size, "+++" and a CR; the whole ended by CR LF. A file
//   handed to the batch whose job has not ended is written "Uploaded": read
//   back by a later run, it is taken again. The size field may go on after
//   the number with " t=" and the file's last-write time, and for a file
//   sent whose job ended, " j=encoded" or " j=ended": so a later run knows
//   a file it has done by more than its name (a reader that takes the
//   number a field begins with reads the size as before). A field may end
//   with " o=<size>,<time>,<path>" (the output an earlier version kept for
//   a file's next send to replace): it is read over and not written again.
// - "watchLog.dat": the log text, as it stands (its last lines).
// - "watchKnown.dat": the files each watched folder held when it was last
//   looked at, so that files that came while the program was closed are
//   taken when watching starts again: per folder a line "D " and its path,
//   then a line "F " and the full path of each file; lines end with LF.
//
// The texts are UTF-8 bytes written as they are (no line-end translation).
// A reader splits at every "+++" and takes whole groups of fields (two per
// folder, three per pending file); what is left after the last whole group
// is ignored. Nothing in a field can hold "+++" (it would split the field),
// nor a line break, nor end in "+" (it would run into the separator after
// it): names holding them are kept out of the files. A watched folder's path
// ending in "+" is the exception: it is written with a "/" after it (the
// same folder to any reader) and read back without it.

#include "platform/open_files.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QSet>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kestrova {

inline constexpr const char* WatchFoldersFileName = "watchFolders.dat";
inline constexpr const char* WatchDataFileName = "watchData.dat";
inline constexpr const char* WatchLogFileName = "watchLog.dat";
inline constexpr const char* WatchKnownFileName = "watchKnown.dat";

// The statuses of a pending file.
inline constexpr const char* PendingAdded = "Added";
inline constexpr const char* PendingUploaded = "Uploaded";
inline constexpr const char* PendingSent = "Sent to Kestrova";
inline constexpr const char* PendingRemoved = "Removed";

// What became of the job of a file handed to the batch.
enum class PendingJob {
    None,          // not handed over, or the import refused it
    Open,          // handed over; its job has not ended
    Refused,       // its item's start was refused: taken again when watching is
                   // switched on again, or at the next start
    Encoded,       // its job encoded it
    Ended,         // its job failed or was stopped by the user, its item left the
                   // batch or the queue by the user's hand, or it goes on without
                   // the list (the window closed)
    FailedOutside, // its job failed for a cause outside the file (a full
                   // disk, an output folder it cannot write): taken again
                   // once the cause is gone, or at the next start
};

// One row of the pending-file list.
struct PendingFile {
    QString status;
    QString path;
    QString size;   // bytes as decimal text: "0" when listed, "-1" when removed
    QString preset; // the preset of the folder that listed the file (not saved)
    // The last-write time measured at the send timer's last tick; none yet.
    std::optional<qint64> modified{};
    // Read back from "watchData.dat".
    bool restored = false;
    // Handed to the import, which has not ended yet.
    bool importing = false;
    // Sent before and changed since: its earlier items leave the batch when
    // it is sent again (their outputs stay).
    bool retake = false;
    // Why it is taken again, for the log at its hand-over (empty: it
    // changed after it was sent).
    QString takenAgain{};
    // Its job (an open, refused or outside-failed one is written as
    // "Uploaded", so that a later run takes the file again; an encoded or
    // ended one is kept in the size field).
    PendingJob job = PendingJob::None;
    // Its job was stopped by the program's end: the file is taken again
    // (not saved).
    bool interrupted = false;
    // The cause outside the file its job failed for, the folder its output
    // was to go to, and how often it was taken again for that cause in this
    // run (not saved).
    QString outsideCause{};
    QString outputFolder{};
    int outsideRetakes = 0;
    // That cause refused its start (not saved).
    bool startRefused = false;
    // The log told that it is empty (not saved).
    bool toldEmpty = false;
    // The log told why it cannot be read as a file (not saved).
    bool toldNotTaken = false;
    // Compared once with the files sent before under other names (not
    // saved).
    bool renameLooked = false;
    // Its file was renamed: a later row holds it (not saved).
    bool renamedAway = false;
    // Settled, and ffmpeg reads it against its header (not saved).
    bool checkingLength = false;
    // Settled but cut short (why, for the log): held for one more period,
    // sent as it is when it has not changed by then (not saved).
    QString heldShort{};
    // Listed again after it left the folder: compared once with the row it
    // had before (not saved).
    bool returnLooked = false;
    // Its job's output, where the job ended whole as an earlier run of the
    // program died, before the Trash took the source (not saved): the log
    // names a source left so.
    QString encodedBeforeDeath{};
};

struct StoredWatchFolder {
    QString path;
    QString preset;
};

// True for a text that cannot stand in a field: it holds "+++", a CR or an
// LF, or it ends in "+".
bool breaksWatchField(const QString& text);
// True for a watched folder's path that the folder list cannot keep: it
// holds "+++", a CR or an LF (a "+" at its end is kept).
bool breaksWatchFolderPath(const QString& path);

QByteArray pendingFilesText(const std::vector<PendingFile>& rows);
std::vector<PendingFile> readPendingFilesText(const QByteArray& text);
QByteArray watchFoldersText(const std::vector<StoredWatchFolder>& folders);
std::vector<StoredWatchFolder> readWatchFoldersText(const QByteArray& text);

// The files of watched folders as "watchKnown.dat" keeps them: folder path
// to the full paths of its files. Paths holding a line break are left out.
using KnownWatchFiles = std::map<QString, QSet<QString>>;
QByteArray knownFilesText(const KnownWatchFiles& known);
KnownWatchFiles readKnownFilesText(const QByteArray& text);

// The full path of a watch-folder file in the per-user folder.
QString watchFilePath(const char* fileName);

// Replaces a file with the bytes, all or nothing. False with *error set when
// it cannot be written.
bool writeWatchFile(const QString& path, const QByteArray& bytes, QString* error);
// The whole file; nullopt when it does not exist (error empty) or cannot be
// read (*error set).
std::optional<QByteArray> readWatchFile(const QString& path, QString* error);

// The same write beside the window, which never waits for it: the bytes are
// handed to one thread of the writer's own, which writes the files in the
// order they were handed over, each through the one checked save; bytes
// handed over for a file whose earlier bytes wait are written in their
// place, once. `told` gets the write's failure (nullopt: written) on
// `context`'s thread on a later turn (never once `context` is gone); a
// write replaced so tells nothing. A disk that is slow to sync (a busy
// machine, a home folder on a share) holds only that thread.
void writeWatchFileBeside(const QString& path, QByteArray bytes, QObject* context,
                          std::function<void(const std::optional<QString>& error)> told);
// Waits, at most `ms`, until every write handed over has been made (the
// program's end). True when they all were.
bool waitForWatchFileWrites(int ms);

} // namespace kestrova
