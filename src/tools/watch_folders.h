#pragma once

// The watch folders without their window: the watched folders, the list of
// pending files, the log, the send timer and the three files that keep them.
//
// Each folder's check (every 2 s) lists a media file that appears in its tree
// as an "Added" row with the folder's preset. The send timer (every 4 s while
// "Enable Watch Folder" is checked) then measures each "Added" row: a file
// whose length (above 0) and last-write time are what they were at the last
// tick, and that no process holds open for writing, is read by ffmpeg
// (tools/watch_length_check.h, while the timers go on) and becomes
// "Uploaded" when it reads as far as its header says. One that reads cut
// short is held for one more period: changed by then, it settles anew;
// unchanged, it becomes "Uploaded" and goes as it is, with a line in the
// log. Every file that has settled is handed over at once, in the list's
// order (those read against their header once the last reading of the
// tick has ended): measured once more and, when unchanged, imported as a
// new batch item with its row's preset; once the import has ended (or its
// job has, the import still running for other files) it is "Sent to
// Kestrova". None is handed over while an import runs; what
// settled meanwhile goes when it has ended. The batch scheduler keeps the
// jobs-at-once limit. A file that changes on the way goes back to "Added";
// so does a file sent already that changes again (a writer that paused
// with the file closed): once settled it is sent again, and the items made
// from it earlier leave the batch. Their outputs stay where they are: the
// new content is written under a name of its own (numbered beside the
// earlier one), or over it only where "Always overwrite files" is on, and
// then only once the new file is whole. A file that leaves the folder and comes back is
// taken at the next tick after it is back, once: as it left and sent
// before, it is not sent again (its rows before it left are done with).
// A file whose length and
// last-write time are those of a file sent before under another name in
// the same folder, now gone, was renamed: it is not sent again, also after
// a restart ("watchData.dat" keeps both).
//
// Every file gets its word in the log: listed, not a media type, empty,
// renamed, sent, refused by the import, and how its job ended, never in a
// message. A folder's preset that cannot be used (its file gone, unreadable,
// not a file, or refused by the preset checks) is told once in the log, and
// the folder's settled files wait until it can be used: none is sent with
// another preset. A file whose job did not end (the program's end stopped it, the
// program crashed or was killed, its start was refused) is taken again:
// refused, when watching is switched on again; otherwise at the next start
// (its row is saved as not done until its job ends). A stop by the user is
// an ending, and so is an item the user removes from the batch or takes off
// the queue (noted at the next tick, or as the program ends). A job that
// failed for a cause outside the file (a full disk, an output folder that
// cannot be written), or whose start was refused for an output folder that
// cannot be written or is not there, leaves the file to be taken again at
// the first tick
// that finds the cause gone (OutsideRetakesKept times in a run), or at the
// next start.
//
// The log keeps its last LogLinesKept lines and is saved with every step
// that added entries (once for the many entries of a large drop);
// the files each folder holds are saved as they change (watchKnown.dat), so
// that files that came while the program was closed are listed when the
// folders are watched again.
//
// Everything runs on the main thread, from the timers and the window's
// handlers, but for the looks at the files and the writes of the watch
// files: every call that touches a watched file or an output folder runs
// beside the window, folder by folder (tools/watch_file_looks.h), and each
// tick, hand-over and reading goes on from its folder's answer on a later
// turn; the watch files are written by a writer of their own
// (writeWatchFileBeside). The per-file work of a folder's check and of a
// hand-over goes in slices of a few milliseconds (SliceMs), so that a
// folder taking thousands of files at once never holds the window. A folder that does not answer
// within the look's bound is told in the log; its files wait for it, and
// the other folders go on. The clock, the file readers, the directory
// watchers, the import and the timers come from the services the
// controller is made with, so that tests drive every tick themselves; its
// messages go to the tools' host (tools/tools_host.h).

#include "engine/engine_host.h"
#include "media/import_driver.h"
#include "platform/directory_watcher.h"
#include "platform/open_files.h"
#include "platform/path_look.h"
#include "tools/watch_file_looks.h"
#include "tools/watch_folder_files.h"
#include "tools/watch_folder_item.h"
#include "tools/watch_folder_presets.h"
#include "tools/watch_length_check.h"
#include "tools/watch_timer.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kestrova {

// True from the loading of the folder list until the window really closes.
extern bool WatchFoldersLoaded;

// Where the batch items made from a watched file stand: none left in the
// batch, one queued or encoding, or only idle ones (taken off the queue, or
// ended).
enum class WatchedItemState { Gone, Waiting, Idle };

struct WatchFolderServices {
    // The local date and time of log entries.
    std::function<QDateTime()> now;
    // Length and last-write time of a file, read from the opened file.
    // Like every service that touches a watched file or an output folder
    // (openForWritingAmong, outsideCauseGone), it is called beside the
    // window (tools/watch_file_looks.h), never on the window's thread.
    std::function<std::optional<platform::FileStamp>(const QString& path)> readStamp;
    // Those of the files that a process holds open for writing.
    std::function<QSet<QString>(const QStringList& paths)> openForWritingAmong;
    // A new directory watcher for a folder.
    std::function<std::unique_ptr<platform::DirectoryWatcher>()> makeWatcher;
    // The import: whether one runs, and the start of ImportFilesToBatch for
    // a request: the files, from a watch folder, with the folder's preset
    // as the choice for their items (it may end later).
    std::function<bool()> importRunning;
    std::function<void(ImportRequest)> importFiles;
    // A file a batch item's runs write, by its name. It is never listed: an
    // output in a watched folder would be encoded again, and its output
    // again, until the disk is full.
    std::function<bool(const QString& path)> isBatchOutput;
    // The outputs of the batch's items: a listed file that is one of them
    // through a link is found by the look at it, and not taken.
    std::function<QStringList()> batchOutputs;
    // Why the import refused a file sent to it; nullopt when it did not.
    std::function<std::optional<QString>(const QString& path)> takeRefusal;
    // Before a file is sent again: the batch items made from it earlier
    // leave the batch (the files they wrote stay). False, with nothing done,
    // while one of them is queued or encoding: the file waits for its end.
    std::function<bool(const QString& path)> dropEarlierItems;
    // The check of a settled file against its header, started as
    // StartLengthCheck starts it; a null run (or no function) counts the
    // file as whole at once.
    std::function<std::unique_ptr<QObject>(const QString& path, std::function<void(const LengthReading&)> done)>
        checkLength;
    // Where the batch items made from each file stand: the batch read once,
    // then asked for each file's path (a tick asks for every file whose job
    // is open, as many as the batch has items).
    std::function<std::function<WatchedItemState(const QString& path)>()> watchedItemStates;
    // True once when the user removed an item made from the file from the
    // batch (since the file was last sent): only then is a file with no
    // item left done. No function: every such file counts as removed.
    std::function<bool(const QString& path)> takeRemovedByUser;
    // What takeRemovedByUser would say now, taking nothing. No function:
    // the file's item is looked for in the batch first, as ever.
    std::function<bool(const QString& path)> isRemovedByUser;
    // Whether the cause outside the file that a job failed for is gone:
    // the output's folder has room for an output of about the source's
    // size ("No space left on device"), or can be written to again.
    std::function<bool(const QString& cause, const QString& outputFolder, qint64 sourceSize)> outsideCauseGone;
    // Whether the timers tick by themselves (tests tick them).
    bool timersRun = true;
    // Whether the watch files are written beside the window
    // (writeWatchFileBeside), or at once (tests that read them back).
    bool savesBeside = true;
    // How long a folder's look may take before the log says that the
    // folder does not answer.
    std::chrono::milliseconds lookBound = platform::kPathLookBound;

    // The program's: the system clock, the open file's stamp, /proc, the
    // polling watcher, ImportFilesToBatch, the batch's output files, the
    // length check with the ffmpeg in use.
    static WatchFolderServices program();
};

// A row of the folders' preset menu as chosen: a built-in or user preset's
// text (with the file a user preset was listed from), or a submenu's title.
struct WatchPresetPick {
    QString text;
    QString userFile; // empty for a built-in row and a title
    bool title = false;
};

// A hand-over pass under way: the answers it hands over by, the row it
// goes on from, whether it handed any over, and which pass it is.
struct WatchHandOverPass {
    std::map<QString, WatchLookAnswer> answers;
    size_t next = 0;
    bool handed = false;
    quint64 serial = 0;
};

class WatchFolderController : public QObject {
    Q_OBJECT
public:
    explicit WatchFolderController(WatchFolderServices services, QObject* parent = nullptr);
    ~WatchFolderController() override;

    const WatchFolderServices& services() const { return m_services; }

    // ---- State ----
    // The watched folders; row i of the folder list shows element i.
    std::vector<std::unique_ptr<WatchFolderItem>> WatchFolder;
    // The pending-file list.
    const std::vector<PendingFile>& pendingFiles() const { return m_rows; }
    const QString& log() const { return m_log; }
    // "Enable Watch Folder".
    bool enabled() const { return m_enabled; }
    WatchTimer& TimerCheckFilesToSend() { return *m_sendTimer; }
    // A settled file is being read against its header.
    bool checkingLength() const { return !m_lengthChecks.empty() || !m_readings.empty(); }
    // A look at a folder's files, or a folder's first listing, runs beside
    // the window.
    bool looking() const;
    // The folder's look, or its first listing, has not answered within its
    // bound.
    bool folderDoesNotAnswer(const QString& folder) const;

    // ---- The window's events ----
    // The window's creation: the folder list is loaded and every stored
    // folder watched (once until the window really closes).
    void open();
    // Add Folder with the chosen folder: listed at once, and looked at
    // beside the window. Once its first listing answers it is refused (with
    // a message, and its row goes) when it is not empty, is or lies inside
    // a watched folder, or has a path that cannot be stored; otherwise it
    // is watched and the list saved.
    void addFolder(const QString& folder);
    // Remove Folder for the selected row (-1: none).
    void removeFolder(int row);
    // Clear Log: an empty log, and both files of pending rows and log gone.
    void clearLog();
    // "Enable Watch Folder" checked or cleared by the user. Returns the box's
    // value after it: checking it with no folder shows "There are no
    // watchfolders yet." and leaves it cleared, nothing else done.
    bool setEnabled(bool checked);
    // The eye of a row: the folder's watching switched off or on.
    void toggleFolder(int row);
    // A row of the preset menu chosen for a folder (nullopt: dismissed).
    void choosePreset(int row, const std::optional<WatchPresetPick>& pick);
    // The window's real close: every folder stopped and dropped; a file
    // whose import still runs is saved as sent.
    void closeAll();
    // An entry of the encoding engine, appended; the files are then saved.
    void appendJobLog(const QString& text);
    // An entry on a watched file ("<time>  -  <path>", then the text).
    void noteFile(const QString& path, const QString& text);
    // The job of an item made from `path` ended: its entry appended, and
    // the file's row done unless the program's end stopped it. `output` is
    // the file the job wrote or was to write. A job that failed for a cause
    // outside the file (`failure` names a full disk or a folder that cannot
    // be written, the output's) leaves the file to be taken again once the
    // cause is gone.
    void watchedJobEnded(const QString& path, const QString& logEntry, WatchedJobEnd end, const QString& failure = {},
                         const QString& output = {});
    // The files whose items the user removed from the batch, or took off
    // the queue, are done: logged, and kept so for the next start. Run at
    // every tick, and by the window as the program ends. A file whose item
    // the import did not make (the program ended first) stays not done.
    void noteItemsTheUserDropped();
    // The start of an item made from `path` was refused: logged, and the
    // file taken again when watching is next switched on (or at the next
    // start). Refused for its output folder (`outputFolder`), which cannot
    // be written or is not there: taken again at the first tick that finds
    // the folder writable.
    void watchedStartRefused(const QString& path, const QString& reason, const QString& outputFolder = {});
    // A folder's check took changes: the known files are saved.
    void folderFilesChanged();
    // A folder's first listing answered (`wasHeld`: after the log said it
    // does not answer): an added folder is taken or refused, a stored one
    // that is gone is left out, one the watcher refused is told. The folder
    // may be let go in it.
    void folderListed(WatchFolderItem& folder, const platform::FirstListing& found, bool wasHeld);
    // A folder's first listing has not answered within the look's bound:
    // the log and its row say so.
    void folderListingHeld(const WatchFolderItem& folder);
    // A rescan of a watched folder has not answered within the look's
    // bound (`held`), or answers again: the log and its row say so.
    void folderRescanHeld(const WatchFolderItem& folder, bool held);

    // ---- The send timer and the files ----
    void TimerCheckFilesToSend_Action();
    // The file to the import with the preset; false, with nothing sent,
    // while the preset cannot be used (one line in the log says why, until
    // it is used again).
    bool sendFileToBatch(const QString& path, const QString& preset);
    // The choice the folder's preset gives a file now; nullopt (the log told
    // why, once) while it cannot be used. Read once in a hand-over pass.
    std::optional<WatchPresetChoice> usablePreset(const QString& path, const QString& preset);
    bool saveWatchFolder();
    // The program's end: the files, held since it began, written once.
    void saveAtProgramEnd();
    bool loadWatchFolder();
    bool loadFolderList();
    bool saveFolderList();
    // The files the folders hold, to "watchKnown.dat".
    void saveKnownFiles();

    static constexpr int LogLinesKept = 500;
    // The work of a drop (a folder's check) and of a hand-over goes in
    // slices of about this long, the window answering between them.
    static constexpr qint64 SliceMs = 5;
    // How often a file is taken again in one run for a cause outside it.
    static constexpr int OutsideRetakesKept = 3;

    // ---- For the folders ----
    // "<short date> <short time>" of now.
    QString logTime() const;
    void appendRow(PendingFile row);
    void appendLog(const QString& text);
    // Between the two, the entries appended are saved once, at the end: a
    // folder taking hundreds of files at once writes its log once, not at
    // each of them. They nest.
    void beginEntries();
    void endEntries();
    // A file was listed: while "Enable Watch Folder" is cleared, the log
    // says once (until it is checked again) that nothing is taken.
    void noteAddedWhileOff();
    bool isBatchOutput(const QString& path) const;
    void showMessage(const QString& message) const;

signals:
    // The folders, their presets or their marks changed.
    void foldersChanged();
    void pendingFilesChanged();
    void logAppended(const QString& text);
    // The log's first `chars` characters went (its lines past those kept).
    void logFrontDropped(qsizetype chars);
    void logReplaced();

private:
    // The folder holding a path, null when none.
    WatchFolderItem* folderHolding(const QString& path) const;
    // True when the folder is watched already, or lies inside or around a
    // folder that is (`besides` aside).
    bool overlapsWatched(const QString& folder, const WatchFolderItem* besides = nullptr) const;
    void measureAdded(size_t index, const WatchedFileLook& look, const WatchLookAnswer& answer);
    // Row `index`'s file sent, by its stamp, for the renames looked for in
    // the walk that runs (nothing outside one).
    void noteSentStamp(size_t index);
    // The last row appended, in the rows of its path.
    void indexLastRow();
    // A new row whose file is one sent before under another name, now gone:
    // it is marked sent and logged. True when it was.
    bool takeAsRenamed(size_t index, const platform::FileStamp& stamp, const WatchLookAnswer& answer);
    // Every settled row handed over, unless an import runs: each folder
    // holding one looked at again first, beside the window, but for the
    // folder of `answeredKey`, whose `answered` look has just come.
    void handOverSettled(const QString& answeredKey = {}, const WatchLookAnswer* answered = nullptr);
    // The settled rows whose folders' looks answered for them, handed over
    // in the list's order, unless an import runs: a pass of slices of a few
    // milliseconds each (handOverSlice), the window answering between them.
    // A pass under way takes the answers of another into it.
    void handOverAll(const std::map<QString, WatchLookAnswer>& answers);
    void handOverSlice(quint64 serial);
    // A hand-over waits for the looks of the folders it needs: `keys` are
    // waited for (with those a running hand-over waits for already); each
    // answers with its look, or with none when it does not answer (its
    // files wait for the next one). Once the last has answered, the
    // settled files of all of them go together.
    void awaitForHandOver(const std::set<QString>& keys);
    void handOverLookCame(const QString& key, const WatchLookAnswer* answer);

    // ---- The looks beside the window (tools/watch_file_looks.h) ----
    // What a look at a folder is for (flags).
    enum LookFor : int { LookTick = 1, LookHandOver = 2, LookReading = 4 };
    // The folder a file's looks go with: the watched folder holding it,
    // else its own folder.
    QString lookKey(const QString& path) const;
    // A look at the folder for what `what` asks; one at a time in each
    // folder: a hand-over's or a reading's look asked meanwhile follows
    // it, a tick's waits for the next tick.
    void requestLook(const QString& key, int what);
    WatchLookAsk askFor(const QString& key, int what) const;
    void lookAnswered(const QString& key, int what, const WatchLookAnswer& answer, quint64 generation);
    void folderHeld(const QString& key);
    // "The folder … does not answer." and "The folder answers again." in
    // the log, each once for what the folder's looks and rescans find.
    void tellNotAnswering(const QString& folder);
    void tellAnswersAgain(const QString& folder);
    // A reading runs, or waits for its folder's look (one that does not
    // answer aside: the other folders' files do not wait for it).
    bool readingsWaited() const;
    // The stamp a row holds; none before it was measured.
    static std::optional<platform::FileStamp> rowStamp(const PendingFile& row);
    // The last row of the file whose job is not done; null when none.
    PendingFile* rowWithOpenJob(const QString& path);
    // The row that tells what became of each file, by path: its last row,
    // a row listed in this run coming after every row read back. A file's
    // other rows are done with: nothing measures, hands over or takes them
    // again.
    QHash<QString, size_t> liveRows() const;
    // The last row of the file of row `index` before it, a "Removed" row
    // aside (in the order of liveRows): what the file was when it left.
    std::optional<size_t> rowBeforeItLeft(size_t index) const;
    // A new row of a file that left the folder and came back as it left,
    // after it was sent: it is not sent again, and its row takes the job
    // of the earlier one. True when it was taken so, or while the earlier
    // row's import still runs (the row waits for its end).
    bool takeAsReturned(size_t index, const platform::FileStamp& stamp);
    // "<time>  -  <path>", a line end, the text and an empty line.
    QString fileEntry(const QString& path, const QString& text) const;
    // A settled row's file read against its header; "Uploaded" when whole.
    void checkLength(size_t index);
    void lengthChecked(const QString& path, const LengthReading& reading);
    // The reading taken, once a look has found the file as it was read.
    void confirmReading(size_t index, const LengthReading& reading, const WatchedFileLook& look);
    // True when the row's file went to the import.
    bool handOver(size_t index, const WatchedFileLook& look);
    // Rows whose import has ended become "Sent to Kestrova" and the files are
    // saved, and what settled meanwhile is handed over; while it runs, this
    // looks again shortly.
    void finishHandOvers(bool waited = false);
    // Rows handed to the import become "Sent to Kestrova" and are saved.
    void markHandOversSent();
    // A row handed to the import whose item is in (its job has ended, or
    // its start was refused) is "Sent to Kestrova", however long the rest
    // of its request goes on.
    void markSent(PendingFile& row);
    // Rows of the folder whose job ended whole as the program died, before
    // the Trash took the source: a source the look finds still there, as
    // it was encoded, is named in the log (once).
    void tellKeptBeforeDeath(const QString& key, const WatchLookAnswer& answer);
    // Sent rows of the folder whose file changed since go back to "Added"
    // for a retake.
    void findChangedSentFiles(const QString& key, const WatchLookAnswer& answer);
    // Whether a row whose job failed for a cause outside the file waits for
    // a look at that cause.
    bool waitsForCause(const PendingFile& row, size_t index, const QHash<QString, size_t>& live) const;
    // Rows whose job failed for a cause outside the file go back to "Added"
    // once the look found the cause gone.
    void retakeWhenCauseGone(const WatchLookAnswer& answer);
    // True while the program is ending and has not written the files at
    // its end yet: the save (of the list and the log, or of the log) waits.
    bool holdSaveForProgramEnd(bool withData);
    // A watch file written, beside the window where the services say so;
    // a failure shown once.
    void writeFile(const QString& path, QByteArray bytes);
    // The saved log read in front of this one, once.
    void loadLog();
    void saveLog();
    // A failure of a file: shown once, until the file works again.
    void reportFailure(const QString& path, const QString& message);
    void clearFailure(const QString& path);

    WatchFolderServices m_services;
    std::vector<PendingFile> m_rows;
    // The rows of each path, in the list's order.
    QHash<QString, std::vector<size_t>> m_rowsOfPath;
    // The rows of the files sent, by their length's text and last-write
    // time, while a look's answer is walked (a renamed file is found there).
    std::optional<QHash<std::pair<QString, qint64>, std::vector<size_t>>> m_sentByStamp;
    QString m_log;
    // The line ends the log holds.
    qsizetype m_logLineEnds = 0;
    bool m_enabled = false;
    std::unique_ptr<WatchTimer> m_sendTimer;
    // Row k of "watchData.dat" as last read or written is m_rows[m_fileRows[k]].
    std::vector<size_t> m_fileRows;
    QSet<QString> m_failedFiles;
    // The running length checks by path.
    std::map<QString, std::unique_ptr<QObject>> m_lengthChecks;
    // The readings ended, by path, waiting for the look that confirms them.
    std::map<QString, LengthReading> m_readings;
    // Each folder's look: out, what was asked of it meanwhile, and whether
    // the log said it does not answer.
    struct FolderLooks {
        bool out = false;
        int wanted = 0;
        bool toldHeld = false;
    };
    std::map<QString, FolderLooks> m_looks;
    // The folders the log has said do not answer, until they answer again.
    QSet<QString> m_toldNotAnswering;
    // Raised by closeAll: the answers of looks asked before it are dropped.
    quint64 m_lookGeneration = 0;
    // The folders a hand-over waits for, and the answers come so far.
    std::set<QString> m_handOverWaits;
    std::map<QString, WatchLookAnswer> m_handOverAnswers;
    // The folders' presets that could not be used, each told once in the
    // log ("folder\npreset\nwhy"), until it is used again.
    QSet<QString> m_unusablePresetsTold;
    std::optional<WatchHandOverPass> m_handOverPass;
    quint64 m_handOverPasses = 0;
    // The presets read in the hand-over pass that runs (none outside one).
    std::optional<QHash<QString, WatchPresetUse>> m_passPresets;
    // The log has said that watching is off, since it was last on.
    bool m_toldWatchingOff = false;
    bool m_logLoaded = false;
    // Inside beginEntries and endEntries, and whether an entry came then.
    int m_entriesBegun = 0;
    bool m_entriesToSave = false;
    // What the program's end has to write, and whether it has.
    enum class HeldSave { None, Log, DataAndLog };
    HeldSave m_saveHeld = HeldSave::None;
    bool m_savedAtProgramEnd = false;
    // The rows of "watchData.dat" have been read: the file may be written.
    bool m_dataLoaded = false;
};

} // namespace kestrova
