#pragma once

// The registered ffmpeg executables: the list kept in the preferences
// (prefs().FFmpegExecutables, saved in the settings file), the one in use
// (ffmpegCapabilities().CurrentFFmpegExecutable with its capability flags), and the ways to add,
// choose and remove one. The manager and install windows are the faces of
// these routines; nothing here shows a window.

#include "ffmpeg/ffmpeg_host.h"
#include "platform/process_runner.h"
#include "prefs/preferences.h"
#include "records/records_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrova {

// ---- The list ----

std::vector<FFmpegExecutableEntry>& ffmpegExecutableList();
// The selected row (the one marked default), -1 when none is.
qint64 selectedExecutableRow();
// Marks `row` as the selected row (-1: none).
void selectExecutableRow(qint64 row);

// ---- Changing the executable in use ----

// While an import runs, the executable in use must not change under it:
// the import holds this lock, and every routine below that would change the
// executable refuses (returns without a change) while it is held.
class ExecutableChangeLock {
public:
    ExecutableChangeLock();
    ~ExecutableChangeLock();
    ExecutableChangeLock(const ExecutableChangeLock&) = delete;
    ExecutableChangeLock& operator=(const ExecutableChangeLock&) = delete;
};
bool executableChangeAllowed();

struct RegistrationResult {
    bool registered = false;
    bool refusedWhileImporting = false;
    // The version check's text: ffmpeg's "-version" output for a registered
    // executable, or the check's message for a refused one (for example
    // "The found file is not an ffmpeg executable").
    QString checkText;
};

// Registers the executable at `path` under the display name `name`: checks
// it first and refuses a file whose check is not a real ffmpeg's version
// text (the list, the executable in use and the flags stay as they were).
// Otherwise appends a row (or takes the row that lists the file already),
// selects it, makes the file the executable in use
// with the flags of that check, empties the batch (ffmpegHost().batchEmptied()),
// saves the settings and tells executableRegistrations() (registration_notice.h).
RegistrationResult registerFFmpegExecutable(const QString& path, const QString& name);
// The same with the check already made (a window runs it beside itself).
struct CheckJudgement;
RegistrationResult registerCheckedFFmpegExecutable(const QString& path, const QString& name,
                                                   const CheckJudgement& check);

// Copies `source` into the per-user folder under its own name, replacing a
// file of that name; the copy keeps the executable permission. Returns the
// copy's path, or nothing when the copy failed (a partial copy is removed).
std::optional<QString> copyExecutableToUserFolder(const QString& source);
// The path a copy of `source` would get in the per-user folder.
QString userFolderCopyPath(const QString& source);

// Removes every item of the batch list, last first, clears the selection and
// tells the host.
void emptyBatchForExecutableChange();

// Makes row `row`'s executable the one in use and returns the text of its
// information pane: "HASH ", the algorithm name, the checksum, two line ends
// and the codec list check (which sets the flags). The text is kept per row,
// so choosing the row again runs nothing. An empty list gives an empty text
// and changes nothing. Nothing (no change) while an import runs, and for a
// row whose file is missing.
std::optional<QString> useFFmpegRow(qint64 row, const QString& algorithm);

// The same choice without reading the file, for a window that must not wait
// on it: row `row`'s executable is made the one in use, and its text is
// given when it is kept (or empty, for an empty list); else `read` names
// the file whose checksum and codec list make the text (readFFmpegRowInfo
// beside the main thread, then takeFFmpegRowInfo). Neither is set when
// nothing changes (an import runs, the row is missing or out of range).
struct FFmpegRowUse {
    std::optional<QString> text;
    QString read;
};
FFmpegRowUse chooseFFmpegRow(qint64 row);
// What the text of an executable is made of, read on any thread: its
// checksum and the run of its codec list.
struct FFmpegRowReading {
    QString checksum;
    platform::RunResult codecs;
};
FFmpegRowReading readFFmpegRowInfo(const QString& path, const QString& algorithm);
// The text of `path` from what was read of it, on the main thread: kept
// for its row while the row still lists it, and its codec flags taken while
// it is still the executable in use.
QString takeFFmpegRowInfo(const QString& path, const QString& algorithm, const FFmpegRowReading& reading);

// Forgets the information texts of every row (the checksum choice was
// pressed).
void clearExecutableInfoCache();

enum class ExecutableRemoval {
    FromManager, // the row only
    DeleteFile,  // the row, and the file itself when it is a copy in the per-user folder
};

struct RemovalResult {
    bool removed = false;
    bool fileDeleted = false;
    QString infoText; // the information of the row now in use (row 0), or empty
};

// Removes the selected row (nothing when no row is selected): the executable
// in use becomes the first present row's (row 0 in a list without missing
// files), or none when there is none, and no row is selected afterwards.
// Removing a row that is not in use changes nothing else. A file is only ever deleted when it lies directly in
// the per-user folder (a copy made by the add window); a system ffmpeg or a
// build elsewhere is only taken off the list.
RemovalResult removeSelectedFFmpegExecutable(ExecutableRemoval kind, const QString& algorithm);
// The same for row `row` (a missing file's row, which is never selected).
RemovalResult removeFFmpegExecutable(qint64 row, ExecutableRemoval kind, const QString& algorithm);

// True when `path` names a file directly inside the per-user folder.
bool isInUserFolder(const QString& path);

} // namespace kestrova
