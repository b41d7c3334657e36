#pragma once

// Where the engine keeps the files of a job that are not its output.

#include "records/records_fwd.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kestrova::engine {

// The private work folder: this program's own folder in "work" in the
// per-user folder (named for the program's id and the time it began, so
// that a later program of the same id never takes it for its own), both
// readable by their owner only (0700). Created when missing (their modes
// are set again when they exist); empty when one cannot be made or is a
// link. It touches the per-user folder, which may not answer as any other.
QString privateWorkFolder();

// The work folders of programs no longer running (a crash, a kill, an end
// whose removals a folder that did not answer held) go with what they
// hold; this program's own and those of programs still running stay. It
// touches the per-user folder: call it beside the window. The number of
// folders removed.
int removeLeftWorkFolders();

// What the making of a work file looks at first, beside the window: the
// per-user folder and the work folder in it (platform/path_look.h).
QStringList workFolderPaths();

// Removes a work file beside the window, waiting for nothing.
void removeWorkFileBeside(const QString& path);

// A new empty file in the private work folder whose name begins with `stem`
// and ends with `suffix`, unique among the files there (so that jobs that
// run at the same time never share one). Empty when it cannot be made.
QString newWorkFile(const QString& stem, const QString& suffix);

// Work files made while an item's line is built (a subtitle stream taken
// out for burning) and read by the item's next runs. They are removed,
// beside the window, with the job's other work files when its job ends,
// when the item's line is built again while it is neither queued nor
// running, and when the item is gone; what is left at the program's end
// goes with its work folder at the next start.
void keepItemWorkFile(const BatchItemPtr& item, const QString& path);
QStringList itemWorkFiles(const BatchItem& item);
void removeItemWorkFiles(const BatchItem& item);

// The concat lists of the stream-copy merges, in the per-user folder:
// each merge job writes a list of its own ("concatfile-<process>-<n>.txt",
// this program's id and the job's number), so that a list still being
// removed beside the window is never the one the next merge writes.
// mergeListPath() is the name the next merge takes, takeMergeListPath()
// takes it (main thread).
QString mergeListPath();
QString takeMergeListPath();

// Removes the merge lists that programs no longer running left behind (a
// crash, a kill): those of this program's own id that are not its own
// jobs' are of an earlier program of the same id. It touches the per-user
// folder: call it beside the window. The number of lists removed.
int removeLeftMergeLists();

// The fontconfig file for burned-in subtitles: "fonts.conf" in the per-user
// folder (written by the subtitle options), and that folder.
QString fontconfigFilePath();
QString fontconfigFolder();

// `env` with FONTCONFIG_FILE and FONTCONFIG_PATH pointing at the file and
// folder above: what an encode run gets when its item needs fontconfig.
QProcessEnvironment withFontconfig(QProcessEnvironment env);

// Whether this run has written the fontconfig file above (a job that burns
// subtitles in has been made): the check's decoders then draw with it too,
// known without a look at the folder from the window's thread.
void noteFontconfigWritten();
bool fontconfigWrittenThisRun();

} // namespace kestrova::engine
