#pragma once

// Taking an embedded text subtitle stream out of the source into an ASS
// file, so that the subtitles filter can burn it into the picture.

#include "cmdline/common/build_request.h"
#include "records/records_fwd.h"
#include "records/source_facts.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova {

// Upper bound of the extraction run (milliseconds); a run that takes longer
// is ended and counts as failed.
inline constexpr int SubtitleExtractionTimeoutMs = 120000;

// A subtitle stream of the source whose codec draws pictures (PGS, DVD,
// DVB): burned in as an overlay, never taken out.
bool isImageSubtitleStream(const std::optional<SourceStream>& stream);

// What one extraction runs, taken of the item's settings on the main
// thread: the ffmpeg executable, the source and the stream (its input and
// stream numbers), for record `record` of the item.
struct SubtitleStreamExtraction {
    qint64 record = -1;
    QString executable;
    QString source;
    QString specifier;
};

// The extraction of record subtitleIndex of the item (its
// StreamHardBurnStreamID-th subtitle stream); nullopt when the stream line
// names no stream. Raises NilObjectException when no ffmpeg executable is
// set up or the item has no source.
std::optional<SubtitleStreamExtraction> subtitleStreamExtraction(const BatchItem& item, qint64 subtitleIndex);

// Runs the extraction into `work`, an existing file; false, with the file
// removed, when ffmpeg fails or runs too long, or the file holds less than
// 2 bytes. It reads the source and writes in the per-user folder: beside
// the window where one waits.
bool runSubtitleStreamExtraction(const SubtitleStreamExtraction& extraction, const QString& work);

// Runs the extraction of record subtitleIndex of the item into a new ASS
// work file in the private work folder, where no window waits for it (a
// build on its own). The file is kept for the item's runs
// (engine::keepItemWorkFile) and its path stored in *assPath. False, with
// no file left, where subtitleStreamExtraction gives none or the run
// fails. Raises NilObjectException when no ffmpeg executable is set up.
bool ExtractSubtitleStreamToASS(const BatchItemPtr& item, qint64 subtitleIndex, QString* assPath);

// What a start makes on disk, beside the window, before it builds the line
// of an item that burns subtitles in: the fontconfig file and the embedded
// text streams taken out. Taken of the item on the main thread; nullopt
// for an item that burns none.
struct BurnFilesRequest {
    std::vector<SubtitleStreamExtraction> streams;
};
std::optional<BurnFilesRequest> burnFilesRequestOf(const BatchItem& item);

// What its first step beside the window looks at: the per-user folder,
// the work folder and the sources with their folders.
QStringList burnFilesPaths(const BurnFilesRequest& request);

// The first step, beside the window: the fontconfig file written and an
// empty work file made for each stream (an empty path where none could be).
BurnFiles makeBurnFiles(const BurnFilesRequest& request);

// The second: each stream taken out into its work file, the path emptied
// (and the file removed) where its run failed. It may take as long as the
// runs take (SubtitleExtractionTimeoutMs each at most).
BurnFiles extractBurnStreams(const BurnFilesRequest& request, BurnFiles files);

// The work files of `files`, removed beside the window (a start that ended
// before its build, or streams its build did not take).
void removeBurnFilesBeside(const BurnFiles& files, const QStringList& keep = {});

} // namespace kestrova
