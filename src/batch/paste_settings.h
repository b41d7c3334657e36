#pragma once

#include "records/records.h"

namespace kestrova {

// Gives the item at targetIndex the encoding settings of the item at
// sourceIndex (both indexes into BatchItems). The target keeps its own files,
// facts, crop values, chapters, status, progress and command lines.
// OutOfBoundsException for an index outside the batch list, before anything
// changes.
void PasteBatchItemSettings(qint64 sourceIndex, qint64 targetIndex);

// The same for two items held by handle.
void PasteItemSettings(const batchObject& source, batchObject& target);

// The item settings that travel with a paste (and, without the
// normalisation threshold, with the remembered settings of an import): the
// output format, the preset choice, the audio options, the fontconfig and
// crop-detection flags and the trimming.
void CopyItemSettingFields(const batchObject& source, batchObject& target, bool withNormalisationThreshold);

// Every encoding setting of an item, to be put back later exactly as it
// was: the item settings a paste copies (with the normalisation threshold)
// and copies of all its setting records. PutBackItemSettings gives the item
// these settings again, each record array as a whole.
std::shared_ptr<batchObject> CopyOfItemSettings(const batchObject& item);
void PutBackItemSettings(const batchObject& copy, batchObject& item);

// Removes the video filters of an item whose video stream is copied unchanged
// (ffmpeg refuses filtering together with stream copy). Returns how many
// filter records were removed.
int RemoveVideoFiltersFromPassThruItem(batchObject& item);

} // namespace kestrova
