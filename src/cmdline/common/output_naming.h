#pragma once

// The file an encode writes: chosen, named and reserved each time an item's
// lines are built.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kestrova {

// A build could not go on; what() is a message for the user.
class CommandLineBuildError : public std::runtime_error {
public:
    explicit CommandLineBuildError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The output file of the item, made from the item's current output
// file (or the name source while it has none), the output preferences, the
// segment counter pattern and the name template, and reserved on disk (not
// for segment outputs). May create the sub folder. CommandLineBuildError when
// a folder or the file cannot be created.
File MakeOutputFile(const File& nameSource, BatchItem& item);
// The preview's clip, named from "previewtemp" on the desktop beside the
// item's output: always a free name, reserved, never a file that stands
// there.
File MakePreviewClipFile(BatchItem& item);

// Where the item's next output goes and the base name a numbered neighbour
// is counted from, worked out as MakeOutputFile does (the item's output
// file or its source's name, the segment counter pattern, the name
// template, the sub folder, "Destination folder is same as source"),
// without creating anything; an empty plan for an item without a source or
// a folder.
struct OutputFilePlan {
    File candidate;
    QString base;
};
OutputFilePlan outputFilePlanWithoutCreating(const BatchItem& item);
// What a pick of an item's next output name needs, as values made on the
// main thread: the plan's candidate and the base a numbered neighbour is
// counted from, the sub folders the build makes, and what may not be
// written over (the source, the outputs of the batch's busy items) or is
// the item's own (the output its last failed run left, where a journal
// keeps earlier files).
struct OutputNameRequest {
    QString candidate;
    QString base;
    QString extension; // with its dot
    QStringList foldersToMake;
    bool segments = false;  // segment outputs: the candidate as it stands
    bool overwrite = false; // "Always overwrite files"
    QString keptOutput;
    QString source;
    QStringList busyOutputs;
    bool operator==(const OutputNameRequest&) const = default;
};
// What a pick found: the name (empty with `error`, a build's message),
// whether it is a numbered neighbour, and whether the pick reserved it.
struct OutputNamePick {
    QString path;
    bool numbered = false;
    bool reserved = false;
    QString error;
};
// The request of the item's next build (main thread; nothing is looked up
// on disk). Throws as the plan does for an item without folders.
OutputNameRequest outputNameRequest(const BatchItem& item);
// Picks the name on disk, on any thread: with `reserve` the sub folders are
// made and the name is reserved (createReservation), else the free name is
// only looked up (the candidate itself where none is free or its folder is
// still to be made).
OutputNamePick pickOutputName(const OutputNameRequest& request, bool reserve);
// A pick made beside the window for the item's next build: the build takes
// it where it asks for the very same request, else picks anew (the held
// pick's reservation then goes). dropHeldOutputPick lets it go unused.
void holdOutputPickForNextBuild(const BatchItem& item, const OutputNameRequest& request, const OutputNamePick& pick);
void dropHeldOutputPick(const BatchItem& item);
// A pick of a further output the same build names (a preview's clip beside
// the item's output), held beside the ones held already.
void holdNextOutputPick(const BatchItem& item, const OutputNameRequest& request, const OutputNamePick& pick);
// The request of the preview clip a build names once its first output
// took `first` for `firstRequest`, as MakePreviewClipFile names it (main
// thread; nothing is looked up on disk): a free name, never written over.
OutputNameRequest previewClipNameRequest(const BatchItem& item, const OutputNameRequest& firstRequest,
                                         const OutputNamePick& first);
// True while a pick for `request` is held for the item's next build.
bool holdsOutputPickFor(const BatchItem& item, const OutputNameRequest& request);
// True while any pick made beside the window is held for it.
bool holdsOutputPicks(const BatchItem& item);
// The held pick's file, else the plan's candidate (nothing is looked up).
File heldOrPlannedOutputFile(const BatchItem& item);

// The file a build of the plan would take ("Always overwrite files", the
// numbered neighbours), looked up on disk without creating or reserving
// anything; the candidate itself when no name is free.
File freeOutputFile(const OutputFilePlan& plan, const BatchItem& item);
// Both: the output file the item's next encode writes, as the window shows
// it. The rows and the name dialogs name an output through this, and the
// build through MakeOutputFile, by the same rules.
File proposedOutputFile(const BatchItem& item);

// The base name with the suffix and prefix fields of the preferences added
// where the item's memo (Suffix, Prefix) differs from the current choice;
// updates the memo.
QString ApplyOutputNameTemplate(const QString& name, BatchItem& item);

// The candidate, or the first free numbered neighbour base-0 .. base-100 in
// its folder, created empty at once; the candidate unchanged for segment
// outputs. The item keeps the base name a numbered neighbour was counted
// from (numberedFrom). CommandLineBuildError when no name is free or the
// file cannot be created.
File ReserveOutputFile(const File& candidate, BatchItem& item, const QString& baseName);

// CommandLineBuildError for stream choices that ffmpeg takes without a
// complaint but writes into a file that players do not read: audio in a
// raw ".yuv" file, PCM audio in an MPEG transport stream or AVCHD file.
void checkOutputStreams(const BatchItem& item);

// The path of a segment output as ffmpeg's segment muxer takes it: the
// counter of the file's name (its last "%0Nd") kept and every other "%"
// doubled, so that each part is written under the name the row shows with
// the part's number in the counter's place (a source "p%03d.mp4" gives
// p%03d00.mp4, p%03d01.mp4 ...).
QString segmentMuxerPath(const QString& path);

// A file beside the item's main output named after it with the suffix
// appended directly and the item's extension. Nothing is created.
File MakeSideOutputFile(const File& nameSource, const BatchItem& item, const QString& suffix);

} // namespace kestrova
