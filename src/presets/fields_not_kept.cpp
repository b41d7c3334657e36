// The record fields that presets do not keep, each with its reason.

#include "presets/preset_tables.h"

namespace kestrova::presets {

// Each entry pairs a field's name with its reason. The list is built on the first call and lives
// until the program ends, so the returned reference stays valid.
const std::vector<FieldNotKept>& generalFieldsNotKept()
{
    static const std::vector<FieldNotKept> fields = {
        {"EncodeOption_NotCopyChapters",
         "the window stores this choice in the item's chapter record, which belongs "
         "to the item's own chapters"},
    };
    return fields;
}

// Names are plain strings that the compiler does not tie to the record, so renaming a field means
// changing its entry here too.
const std::vector<FieldNotKept>& videoFieldsNotKept()
{
    static const std::vector<FieldNotKept> fields = {
        {"bitrate", "no window edits it; the line takes bitrateManual, which is kept"},
        {"streamID", "the video stream of the item's own source"},
    };
    return fields;
}

// All three describe one item's streams or outside file, and would be wrong for another item that
// loads the preset.
const std::vector<FieldNotKept>& audioFieldsNotKept()
{
    static const std::vector<FieldNotKept> fields = {
        {"EncodeAudioSaveSeperateMapping", "made from the item's own streams when its line is built"},
        {"ExternalaudioStreams", "what the item's outside audio file holds, read from that file"},
        {"AudioExternalFileFFmpegOutput", "what ffmpeg reported of the item's outside audio file"},
    };
    return fields;
}

// These reasons hold only while no window edits the fields and no line reads them.
const std::vector<FieldNotKept>& filterFieldsNotKept()
{
    static const std::vector<FieldNotKept> fields = {
        {"CropAutoDetect", "no window edits it and no line reads it"},
        {"CropKeepAspectRatio", "no window edits it and no line reads it"},
        {"CropAutoDetectType", "no window edits it and no line reads it"},
    };
    return fields;
}

// The reverse of the lists above: a name here is carried, so adding one has the opposite meaning.
const std::vector<const char*>& subtitleFieldsCarried()
{
    static const std::vector<const char*> fields = {"CharsetEncoding", "StreamLangauge", "HardburningScaler"};
    return fields;
}

} // namespace kestrova::presets
