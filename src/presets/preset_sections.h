#pragma once

// The key groups of a preset file. Each writer returns complete entries
// (every one ended by CR) for one item and changes nothing; each reader
// takes the whole preset text and writes the values it finds into an item.
//
// The functions with an item index or without an item work on BatchItems:
// writers on the item at the index, readers on the selected item
// (batchListView().SelectedBatchIndex). An index that names no item raises
// OutOfBoundsException; an item without its general or advanced record
// raises OutOfBoundsException too. The overloads with an item work on that
// item directly.

#include "records/records_fwd.h"

#include <QString>
#include <QStringView>

namespace kestrova {

// General group: "EncodePreset " to the "AudioSplitChannels" flag.
QString WritePresetGeneralKeys(const batchObject& item);
// "AllwaySetEncodeandTagDate ", written after the metadata count.
QString WritePresetTagDateKey(const batchObject& item);
// Reads the general group (both parts) into the item. The choice for new
// items is not touched: only the user's pick in the presets menu sets it.
void ReadPresetGeneralKeys(QStringView text, batchObject& item);

// The file extension of a preset text, as the general group reads it.
QString ReadPresetFileExtension(QStringView text);

// The user's own ffmpeg options a preset carries, as the general group
// reads them ("VideoUserDecodeOptions ", "VideoUserEncodeOptions ").
struct PresetCustomOptions {
    QString decode;
    QString encode;
    bool empty() const { return decode.isEmpty() && encode.isEmpty(); }
};
PresetCustomOptions ReadPresetCustomOptions(QStringView text);

// Metadata: the count entry, and the tags and flags of record 0 when the
// item has exactly one metadata record.
QString WritePresetMetadataCount(const batchObject& item);
QString WritePresetMetadataKeys(const batchObject& item);
void ReadPresetMetadataKeys(QStringView text, batchObject& item);

// Trimming: the flag, and the five texts while trimming is on.
QString WritePresetTrimmingKeys(const batchObject& item);
void ReadPresetTrimmingKeys(QStringView text, batchObject& item);

// Advanced section: 342 entries of element 0 of EncodeAdvancedObject.
QString WritePresetAdvancedKeys(const batchObject& item);
bool ReadPresetAdvancedKeys(QStringView text, batchObject& item);

// Video streams: "VideoStreamsCount " and 19 entries per record.
QString WritePresetVideoKeys(const batchObject& item);
bool ReadPresetVideoKeys(QStringView text, batchObject& item);

// Audio streams: "AudioStreamsCount " and 13 entries per record.
QString WritePresetAudioKeys(const batchObject& item);
bool ReadPresetAudioKeys(QStringView text, batchObject& item);

// Subtitles: three entries per subtitle record, applied by index to the
// records the item already has (a preset never adds or removes one).
QString WritePresetSubtitleKeys(const batchObject& item);
void ReadPresetSubtitleKeys(QStringView text, batchObject& item);

// Filter chain: "FilterStreamsCount " and the entries of every record.
QString WritePresetFilterKeys(const batchObject& item);
bool ReadPresetFilterKeys(QStringView text, batchObject& item);

} // namespace kestrova
