#pragma once

// The import of media files into the batch: every file chosen in the Add
// Files dialog, dropped on the main window or sent by a watch folder comes
// in through ImportFilesToBatch.

#include "media/new_item.h"
#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova {

// Side files that are skipped without a message (subtitles, archives, DVD
// control files, texts, databases), by the end of their name.
bool isSkippedSideFile(const QString& fileName);
// A user preset file (".prf").
bool isPresetFile(const QString& fileName);
// The message for a file that is no regular file (what it is:
// platform::notARegularFileKind). The import refuses such a file at once,
// without a probe.
QString notARegularFileMessage(const QString& fileName, const QString& kind);
// The message for a file whose probe did not end within its time.
QString probeTimedOutMessage(const QString& fileName);
// Copies a preset file into the per-user folder under its own base name,
// replacing one of that name. True when the copy is there; false with the
// reason in *error when it is not (the preset of that name stays whole).
bool takePresetFile(const File& file, QString* error = nullptr);
// The import's message when preset files were copied: it names the per-user
// folder they were copied to.
QString presetsFoundMessage();
// The import's one message when preset files could not be copied: each
// failure as "path: reason", and whether others were copied.
QString presetsNotCopiedMessage(const QStringList& failures, bool othersCopied);
// The import's one message for the files that were in the batch already
// when they were added (each gets a row of its own all the same).
QString addedAgainMessage(const QStringList& files);

// Imports `files` in order: side files are skipped, preset files taken in,
// pipes, devices, sockets and folders refused with a message naming what
// they are (no probe is started for them), every other file probed with the executable in use and, when it has a video
// or an audio stream, added as a new batch item with its facts, thumbnail, records and settings (with a subtitle file
// found beside it). At the end the last item of the batch is selected and given its container rules, and, when the
// preferences ask for it, every idle item is started.
//
// A file sent by a watch folder (ImportRequest::fromWatchFolder) is imported for
// nobody at the screen: its item is marked as the folder's
// (BatchItem::fromWatchFolder), holds the folder's preset and no settings
// of the selected row, and is started as soon as it is in whatever the
// preferences say, no other item with it; a file it refuses shows no
// message, its reason is kept for the folder (TakeWatchFolderRefusal). Its
// end selects nothing: the row the user selected stays the selected one.
//
// Once the program is ending (batch/program_end.h), no item is made of the
// files not yet in, and the queued imports are dropped.
//
// The call returns at once: the import runs on the main thread as a state
// machine driven by its processes' signals, so that the window repaints and
// running jobs go on while it runs. The probes, frame grabs and MediaInfo
// runs of a few files run side by side; the items are made in file order,
// each once its file's runs have ended, and every dialog stays on the main
// thread. importIsRunning() tells when it has ended.
//
// Without an executable, the first media file is imported through the
// MediaInfo tool alone and the import stops there.
//
// One import at a time: a call made while an import runs (from a dialog of
// that import: a drop, Add Files, a watch folder) is queued with its files
// and its choice for new items and runs when the current one has ended. A
// watch folder's request joins the one queued before it when that is a
// watch folder's with the same choice. The
// executable in use cannot change while an import runs
// (ExecutableChangeLock).
//
// A failure thrown by a step ends the whole import (and drops the queued
// ones) and passes on to the event loop's handling; items already added
// stay.
void ImportFilesToBatch(std::vector<File> files);

// One import: its files, whether they come from a watch folder, the
// choice its new items are given and the settings they take over. All of
// it goes with every file of the request, also when requests of a watch
// folder are joined, and a request queued behind another keeps what it was
// asked with, whatever the earlier imports select meanwhile.
struct ImportRequest {
    std::vector<File> files;
    bool fromWatchFolder = false;
    NewItemChoice choice;
    // The settings of the row selected when the files were added, as
    // RememberItemSettings takes them, given over the choice to every new
    // item; null: the choice alone (a watch folder's files always).
    BatchItemPtr rememberedSettings;
};
// The import of `request`, as above. ImportFilesToBatch(files) makes its
// request of the files, the current choice for new items and the settings
// of the selected row (ImportHost::selectedItem; the snapshot an earlier
// import took when none is selected, or the row is a watch folder's),
// not from a watch folder; a watch folder hands its own.
void ImportFilesToBatch(ImportRequest request);

// True from ImportFilesToBatch until its import (and every one queued
// behind it) has ended.
bool importIsRunning();

// After the event loop has ended for good: the import that ran goes now,
// with the folder of its frames (the results of its runs come to no one).
void discardImportAtProgramEnd();

// Why the import refused a file a watch folder sent ("Not a media file:
// clip.mp4"), taken once; nullopt when it did not refuse it.
std::optional<QString> takeWatchFolderRefusal(const QString& path);

// The time a file's probe may take (ffmpeg::ProbeTimeoutMs by default;
// 0 restores it).
void setProbeTimeoutForTesting(int milliseconds);

// The number of files whose runs go on side by side (2 to 8 by default).
void setImportParallelismForTesting(int workers); // 0 restores the default

} // namespace kestrova
