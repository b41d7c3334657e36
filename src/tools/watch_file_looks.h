#pragma once

// What the watch folders ask of the file system, asked beside the window.
//
// A watched folder, or the output folder a watched file's job failed in,
// may not answer (a share whose server went away, a mount that stalls):
// every call that touches it holds its caller in the kernel. So the watch
// folders' looks at their files (each file's stamp, whether a process
// writes it, why one without a stamp is not taken, whether a file sent
// before under another name is still there, whether a file is one the
// batch writes through a link) and at an output folder (whether the cause a
// job failed for there is gone) are made folder by folder on a thread of
// their own (platform/path_look.h's workBeside), which the window never
// waits for; the controller applies each answer on a later turn. A folder
// that does not answer holds only its own files.

#include "platform/open_files.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kestrova {

// A file to look at: its stamp, and whether a process writes it where the
// stamp is still `expected` (with a length above 0: a file that settled).
struct WatchedFileAsk {
    QString path;
    std::optional<platform::FileStamp> expected;
    // Why it is not taken, should it have no stamp (a pipe, a broken link).
    bool whyNotTaken = false;
    // Whether it is, through its links, one of the look's batch outputs.
    bool againstOutputs = false;
};

// Whether a job's failure for `cause` in `folder` has gone.
struct OutsideCauseAsk {
    QString path; // the watched file whose job failed
    QString cause;
    QString folder;
    qint64 sourceSize = 0;
};

// What one folder's look asks.
struct WatchLookAsk {
    std::vector<WatchedFileAsk> files;
    // Paths whose being there is looked at (links followed).
    QStringList existence;
    std::vector<OutsideCauseAsk> causes;
    // The files the batch writes, for the files asked against them.
    QStringList outputs;
    bool empty() const { return files.empty() && existence.isEmpty() && causes.empty(); }
};

struct WatchedFileLook {
    std::optional<platform::FileStamp> stamp;
    std::optional<QString> notTaken;
    bool openForWriting = false;
    bool batchOutput = false;
};

struct WatchLookAnswer {
    std::map<QString, WatchedFileLook> files;
    QSet<QString> existing;
    QSet<QString> existenceLooked;
    // The paths of the asked causes that are gone.
    QSet<QString> causesGone;
};

// The file system's side of the looks, run on the look's own thread.
struct WatchLookServices {
    std::function<std::optional<platform::FileStamp>(const QString& path)> readStamp;
    std::function<QSet<QString>(const QStringList& paths)> openForWritingAmong;
    std::function<bool(const QString& cause, const QString& outputFolder, qint64 sourceSize)> outsideCauseGone;
};

// The answer to `ask`: every writer looked for in one pass.
WatchLookAnswer lookAtWatchedFiles(const WatchLookAsk& ask, const WatchLookServices& services);

} // namespace kestrova
