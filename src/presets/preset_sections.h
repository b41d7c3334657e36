#pragma once

// The key groups of a preset file. Each writer returns complete entries
// (every one ended by CR) for one item and changes nothing; each reader
// takes the whole preset text and writes the values it finds into an item.
// An item without its general or advanced record raises
// OutOfBoundsException.

#include "records/records_fwd.h"

#include <QString>
#include <QStringView>

namespace kestrova {

// General group: "EncodePreset " to the "AudioSplitChannels" flag.
QString writePresetGeneralKeys(const BatchItem& item);
// "AllwaySetEncodeandTagDate ", written after the metadata count.
QString writePresetTagDateKey(const BatchItem& item);
// Reads the general group (both parts) into the item. The choice for new
// items is not touched: only the user's pick in the presets menu sets it.
void readPresetGeneralKeys(QStringView text, BatchItem& item);

// The file extension of a preset text, as the general group reads it.
QString readPresetFileExtension(QStringView text);

// The user's own ffmpeg options a preset carries, as the general group
// reads them ("VideoUserDecodeOptions ", "VideoUserEncodeOptions ").
struct PresetCustomOptions {
    QString decode;
    QString encode;
    bool empty() const { return decode.isEmpty() && encode.isEmpty(); }
};
PresetCustomOptions readPresetCustomOptions(QStringView text);

// Metadata: the count entry, and the tags and flags of record 0 when the
// item has exactly one metadata record.
QString writePresetMetadataCount(const BatchItem& item);
QString writePresetMetadataKeys(const BatchItem& item);
void readPresetMetadataKeys(QStringView text, BatchItem& item);

// Trimming: the flag, and the five texts while trimming is on.
QString writePresetTrimmingKeys(const BatchItem& item);
void readPresetTrimmingKeys(QStringView text, BatchItem& item);

// Advanced section: 342 entries of element 0 of EncodeAdvancedObject.
QString WritePresetAdvancedKeys(const BatchItem& item);
bool ReadPresetAdvancedKeys(QStringView text, BatchItem& item);

// Video streams: "VideoStreamsCount " and 19 entries per record.
QString WritePresetVideoKeys(const BatchItem& item);
bool ReadPresetVideoKeys(QStringView text, BatchItem& item);

// Audio streams: "AudioStreamsCount " and 13 entries per record.
QString WritePresetAudioKeys(const BatchItem& item);
bool ReadPresetAudioKeys(QStringView text, BatchItem& item);

// Subtitles: three entries per subtitle record, applied by index to the
// records the item already has (a preset never adds or removes one).
QString writePresetSubtitleKeys(const BatchItem& item);
void readPresetSubtitleKeys(QStringView text, BatchItem& item);

// Filter chain: "FilterStreamsCount " and the entries of every record.
QString WritePresetFilterKeys(const BatchItem& item);
bool ReadPresetFilterKeys(QStringView text, BatchItem& item);

} // namespace kestrova
