#pragma once

#include "records/records_fwd.h"

namespace kestrova {

// Gives the item at targetIndex the encoding settings of the item at
// sourceIndex (both indexes into BatchItems). The target keeps its own files,
// facts, crop values, chapters, status, progress and command lines.
// The target carries what the source carries, on its own streams: the
// source's video record when the target's source has video (none when the
// source carries none), the source's audio records on the target's own
// audio streams (see AudioRecordsOnStreamsOf). Nothing that belongs to the
// source's own files travels: its external audio files and its subtitle
// files stay with it.
// OutOfBoundsException for an index outside the batch list, before anything
// changes.
void PasteBatchItemSettings(qint64 sourceIndex, qint64 targetIndex);

// The same for two items held by handle.
void pasteItemSettings(const BatchItem& source, BatchItem& target);

// The item settings that travel with a paste (and, without the
// normalisation threshold, with the remembered settings of an import): the
// output format, the preset choice, the audio options, the fontconfig and
// crop-detection flags and the trimming.
void copyItemSettingFields(const BatchItem& source, BatchItem& target, bool withNormalisationThreshold);

// Every encoding setting of an item, to be put back later exactly as it
// was: the item settings a paste copies (with the normalisation threshold)
// and copies of all its setting records. PutBackItemSettings gives the item
// these settings again, each record array as a whole.
std::shared_ptr<BatchItem> copyOfItemSettings(const BatchItem& item);
void putBackItemSettings(const BatchItem& copy, BatchItem& item);

// Whether an item's source has a video stream (its probed streams name one,
// or it holds a video record).
bool sourceHasVideo(const BatchItem& item);

// The item's video record becomes a copy of the source's on the item's own
// video stream; the item gets none when the source carries none (an audio
// output) or its own source has no video.
void giveVideoRecordOf(const BatchItem& source, BatchItem& item);

// Copies of `records` (another item's audio settings) for the item's own
// audio streams: a record whose stream the item's source has; a record of an
// external audio file does not travel. When none of them names one of the
// item's streams, the first (its stream number made the item's first
// stream's) stands for them. An item whose streams are not known (no probed
// stream list) takes copies of every record that names no file; an item
// whose source has no audio, none.
RecordArray<AudioObject> audioRecordsOnStreamsOf(const BatchItem& item, const RecordArray<AudioObject>& records);

// Whether a subtitle record uses a subtitle file of its item's own (a soft
// or a burned-in one) rather than a stream of the item's source.
bool usesSubtitleFile(const SubtitleObject& record);

// Removes the video filters of an item whose video stream is copied unchanged
// (ffmpeg refuses filtering together with stream copy). Returns how many
// filter records were removed.
int removeVideoFiltersFromPassThruItem(BatchItem& item);

} // namespace kestrova
