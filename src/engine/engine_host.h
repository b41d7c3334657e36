#pragma once

// What the encoding engine asks of the rest of the program while a job runs
// and when it ends: repaints and labels of the main window, the item's
// terminal view, the error log window, the merge window, the watch-folder
// log, and the desktop services. The windows install their host with
// setEngineHost(); without one the headless host below is used, which shows
// nothing and reaches the desktop services directly.
//
// Every call is made on the main thread from a job's step and must
// return without waiting for the user (no modal dialogs, no nested event
// loops): a job's ending goes on right after the call.

#include "platform/desktop_services.h"
#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// How the job of an item a watch folder sent ended. Interrupted: the
// program's end stopped it, and its file is to be taken again.
enum class WatchedJobEnd { Encoded, Failed, StoppedByUser, Interrupted };

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // ---- Main window ----
    // The whole batch list, background erased.
    virtual void repaintBatchList() {}
    // Every row of column 0 of the batch list.
    virtual void repaintBatchRows() {}
    // The item's own row of the batch list, when it is in the list.
    virtual void repaintItemRow(const BatchItemPtr& item) {}
    // The painted left action pane, background erased.
    virtual void repaintLeftPane() {}
    // A job has ended: the right pane shows what the window holds now
    // (the settings editor of the selected item, or the "Select Batch File
    // to Edit" page when none is selected).
    virtual void jobEndedShowPage() {}
    // The batch counts label and the settings summary list.
    virtual void updateFileCountLabel() {}
    // A tool's job has ended and its item holds its own settings again: the
    // windows that show the item load them afresh.
    virtual void showOwnSettingsAgain(const BatchItemPtr& item) {}

    // ---- The item's terminal window ----
    // At the start of a job: its title (the output file's name) and the
    // item's row.
    virtual void initTerminal(const BatchItemPtr& item, const QString& title, qint64 batchNumber) {}
    virtual bool isTerminalVisible(const BatchItemPtr& item) { return false; }
    // Replaces the text the terminal window shows.
    virtual void setTerminalText(const BatchItemPtr& item, const QString& text) {}

    // ---- Errors ----
    // A hint about a known ffmpeg error, shown as a message box that does
    // not block; several hints of one ending appear in the order called.
    virtual void showHint(const QString& message) {}
    // The "FFmpeg Error Log" of a failed job of `item`, showing `log`
    // (called once per error ending). `reason` names the failure where the
    // item's row does not (a tool's job leaves the row as it was); empty
    // where the row names it.
    virtual void showErrorLog(const BatchItemPtr& item, const QString& log, const QString& reason) {}

    // ---- Merge window ----
    virtual void updateMergeProgress(qint64 maximum, double value, const QString& elapsed, const QString& left,
                                     const QString& size)
    {}
    // Hides the merge window and sets its progress bar to 0.
    virtual void resetMergeWindow() {}

    // ---- DVD window ----
    virtual void updateMakeISOProgress(qint64 maximum, double value, const QString& elapsed, const QString& left,
                                       const QString& size)
    {}
    // Hides the DVD window on its first page, its progress bar at 0, and
    // frees the action pane.
    virtual void resetMakeISOWindow() {}
    // "Burn .iso file to DVD" is checked.
    virtual bool discBurnChecked() { return false; }
    // A message that does not block (the burn's result).
    virtual void showMessage(const QString& message) {}

    // ---- Watch folders ----
    virtual bool watchFoldersEnabled() { return false; }
    // Appends to the watch-folder log and saves the watch-folder files.
    virtual void appendWatchFolderLog(const QString& text) {}
    // The job of an item a watch folder sent has ended, whether watching is
    // on or not: its entry for the watch-folder log, and how it ended.
    virtual void watchedJobEnded(const BatchItem& item, const QString& logEntry, WatchedJobEnd end) {}
    // The job of an item a watch folder sent was refused as it began, for
    // its source, before any ffmpeg ran: told and taken again as a start
    // refused for it is (`reason` as the log gives it).
    virtual void watchedStartRefused(const BatchItem& item, const QString& reason) {}

    // ---- Desktop and program ----
    // The "Finished Processing" notification for an output file; the
    // headless host hands it to the desktop's notification service.
    virtual void showNotification(const File& outputFile);
    // Shows `file`, the output of `item`'s job, selected in the file
    // manager, beside the window; where nothing can show it, the item's
    // row says why (BatchItem::outputNotShown).
    virtual void revealFile(const BatchItemPtr& item, const File& file);
    // Moves a file to the trash; where it stays where it is, the refusal
    // says why.
    virtual platform::TrashMove moveToTrash(const QString& path);
    // Ends the program through the main window's close path (which refuses
    // while an item converts, saves the settings and quits); the headless
    // host saves the settings and quits the application.
    virtual void quitApplication();
    // Writes the settings file (before a power-off).
    virtual void saveSettings();
    // Asks the system to power off.
    virtual void powerOff();
};

// The host in use; the headless one until setEngineHost() installs another.
EngineHost& engineHost();
// Installs `host` (not owned); nullptr restores the headless host.
void setEngineHost(EngineHost* host);

} // namespace kestrova
