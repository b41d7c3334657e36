#pragma once

// The key tables of the preset format. Each row binds one key name to one
// field of a record (by member pointer, so a misspelt field does not
// compile) and names how the value is written and read. Where a key is the
// field's own name (or the field's name without "EncodeOption_") the row is
// made from the field name alone; every other row spells its key, since the
// preset format fixes those names letter for letter.
//
// The rows stand in the order in which the writers put the entries.

#include "records/records_fwd.h"

#include <QString>

#include <variant>
#include <vector>

namespace kestrova::presets {

template <class R>
using MemberPtr = std::variant<qint64 R::*, double R::*, QString R::*, bool R::*, File R::*, Color R::*>;

// How an entry is written and read. Plain kinds follow the field's type;
// the others carry a rule of their own (see the table files).
enum class KeyKind {
    Plain, // integer, real, text or flag by the field's type
    // advanced section
    Partitions,      // "Default" for an empty text; read up to "<", "Default" when missing or empty
    GopMultiplier,   // read only when the key occurs
    GopSize,         // read up to "<" only when the key occurs, "Auto" for an empty value
    TimeCodeStart,   // read up to "<" only when the key occurs; empty: the timecode type's default
    MasterGuarded,   // read only when "265MasterRX " has a value
    ColourGuarded,   // read only when "ColorUseSource 1" is absent
    ColourTransfer,  // ColourGuarded, then 0 becomes 16 for an HLG source
    ToneMappingFile, // file path after "265ToneMappingFileX " or the key alone
    // video and audio stream sections
    OriginalText,   // written "Original" for "original"; read up to "<" when present, normalised
    DirectInteger,  // read up to "<" only when the key occurs
    QVideo,         // -1 when the key is missing
    ZeroIsOriginal, // written "0" for empty or "Original"; read up to "<" when present, "0" -> "Original"
    DirectText,     // read up to "<" only when the key occurs
    Language,       // DirectText, an empty value stores "Default"
    ExternalFile,   // shell path, or the key alone without blank when there is no file
    // filter section
    FlagOff,           // false exactly when "<key><index> 0" occurs
    FixedOnCrop196,    // read only: on -> CropMode 3, CropSquareType 1
    FixedOnCrop43,     // read only: on -> CropMode 2, CropSquareType 1
    FixedOnCropCustom, // written as the flag CropCustom; on -> CropMode 4, CropModulus 1
    ColourRed,         // one component of a colour, 0..255
    ColourGreen,
    ColourBlue,
    WatermarkFile, // shell path, or the key and index alone when there is no file
    CurvesFile,    // path, written only when there is a file
    LutFile,       // path, written only when there is a file, with LUT3DMode after it
    LutMode,       // written with LutFile; read only when the LUT3DFile value is not empty
    NnediFile,     // path, written only when there is a file, with the seven Nnedi rows after it
    NnediSetting,  // written only with a weights file; always read
};

template <class R>
struct KeyRow {
    QString key;       // the key name as written
    const char* field; // the field's name in the record's field table
    MemberPtr<R> member;
    KeyKind kind = KeyKind::Plain;
    bool readOnly = false; // read from presets but never written
    // Read only when the preset holds the key: a key added after presets
    // were first written, which older presets lack (their records keep a
    // new record's value).
    bool optional = false;
};

// The advanced section, 342 rows in the order written.
const std::vector<KeyRow<AdvancedObject>>& advancedKeyRows();
// The 19 entries of each video stream record, the 13 of each audio stream
// record, and the entries of each filter record (450 written rows and the
// two crop entries that are only read), each in the order written.
const std::vector<KeyRow<VideoObject>>& videoKeyRows();
const std::vector<KeyRow<AudioObject>>& audioKeyRows();
const std::vector<KeyRow<FilterObject>>& filterKeyRows();

// A record field that presets do not keep, and why. The key tables and
// these lists together name every field of the records (a test walks every
// field against them), so that a field added later is either given a key
// or listed here with its reason.
struct FieldNotKept {
    const char* field;
    const char* reason;
};
const std::vector<FieldNotKept>& generalFieldsNotKept();
const std::vector<FieldNotKept>& videoFieldsNotKept();
const std::vector<FieldNotKept>& audioFieldsNotKept();
const std::vector<FieldNotKept>& filterFieldsNotKept();
// A subtitle record belongs to the item's own streams and files (its type,
// stream numbers, subtitle files, burn-in style); a preset carries only
// these fields of each record.
const std::vector<const char*>& subtitleFieldsCarried();

} // namespace kestrova::presets
