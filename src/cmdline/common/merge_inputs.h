#pragma once

// What an Audio Merge joins, as it was looked at beside the window: the
// length and the sound of each outside file (one bounded probe each), and
// the ends of the source's streams as its file states them, where it
// merges those. The start looks before it builds the item's lines
// (cmdline/encode_starter.h); a row that shows a merge of files looks once
// as it is painted; the last answer is kept by path, and the line's
// channels, its plan and the row read it, never the files themselves, so
// that the window's thread touches none of them. A merge that was never
// looked at is written and planned without those facts.

#include "check/stream_lengths.h"
#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

// An outside file as its probe tells it: its length and the channels and
// layout of the sound amovie reads of it (its first).
struct MergedFileFacts {
    std::optional<double> seconds;
    int channels = 0;
    QString layout;
};

// What one look found: each outside file's facts, and the source's
// stated streams (nullopt where it merges none of them, or its file could
// not be read).
struct MergeInputsLook {
    std::vector<std::pair<QString, MergedFileFacts>> files;
    QString source;
    std::optional<std::vector<engine::ContainerStream>> sourceStreams;
};

// What the item's look reads, with their folders (for the look's bound);
// empty where it merges nothing to look at.
QStringList mergeInputPaths(const BatchItem& item);

// The look of the item's merge inputs, as work of values to run beside the
// window (with the ffmpeg chosen now).
std::function<MergeInputsLook()> mergeInputsLook(const BatchItem& item);

// Keeps what a look found, for the builds and the rows after it.
void keepMergeInputs(const MergeInputsLook& look);

// The last look's facts of the outside file at `path`, and the streams
// the file at `source` stated; nullopt where none was looked at.
std::optional<MergedFileFacts> knownMergedFile(const QString& path);
std::optional<std::vector<engine::ContainerStream>> knownMergedSourceStreams(const QString& source);

// The sound an Audio Merge of outside files gives, as the last look at
// them tells it: its channels (0 where a file's are not known) and the
// layout amerge makes of theirs (empty where it is not told); none where
// the item merges no files.
struct MergedFilesSound {
    int channels = 0;
    QString layout;
};
std::optional<MergedFilesSound> mergedFilesSound(const BatchItem& item);

// The layout that sound reaches the channel row with ("3.0", "9
// channels"); empty where the item merges no files or theirs are not
// told (the line, the plan and the row then take the item's records).
QString mergedFilesLayout(const BatchItem& item);

// The row's look: where the item merges outside files not looked at yet,
// they are looked at beside the window on a later turn, and the row is
// painted again with the answer. A paint asks for it.
void lookAtMergedFilesSoon(const BatchItemPtr& item);

} // namespace kestrova
