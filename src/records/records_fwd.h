#pragma once

// The names of the record classes, the item handle and the item's picture,
// for the code that passes them along without reading their fields. Include
// the record's own header where its fields are read or written.

#include "records/record_types.h"

#include <memory>

namespace kestrova {

struct VideoObject;    // records/video_record.h
struct AudioObject;    // records/audio_record.h
struct SubtitleObject; // records/subtitle_record.h
struct MetadataObject; // records/metadata_record.h
struct ChaptersObject; // records/chapters_record.h
struct GeneralObject;  // records/general_record.h
struct AdvancedObject; // records/advanced_record.h
struct FilterObject;   // records/filter_record.h
struct BatchItem;      // records/batch_item.h

using BatchItemPtr = std::shared_ptr<BatchItem>;

class CompactPicture; // records/compact_picture.h

} // namespace kestrova
