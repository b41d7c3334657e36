#pragma once

// The built-in presets: the table of the presets menu's entries (what each
// entry runs and which file it loads) and the contents of the preset files
// in the "Presets" folder beside the program, written by the preset writer
// from the same table.
//
// A new AdvancedObject holds 0 or false in many fields whose neutral value
// is something else (an AQ strength of 100, deblocking rows of 6, a scaler
// row of 16 that selects none, ...), and the advanced part of the command
// line writes those fields as they stand, which encoders refuse or obey to
// poor effect. Every built-in preset therefore carries every advanced key at
// the value that adds nothing to the encoder's own behaviour, apart from the
// few options its row sets on purpose (a profile, colour tags, ...).

#include "records/records_fwd.h"

#include <QString>

#include <QStringList>
#include <optional>

#include <vector>

namespace kestrova {

inline constexpr const char* BuiltinMovPresetName = "MOV Container [.mov]";

// Gives every field of the record that a preset carries its neutral value:
// nothing is added to an H.264 or H.265 encoder's own defaults, and the
// quantiser limits (1 to 69) suit both encoders. Fields that no preset
// carries keep their values.
void setNeutralAdvancedValues(AdvancedObject& advanced);

// A new advanced record for an item, at the neutral values: every item's
// advanced record starts from here, whatever preset (or none) is read into
// it afterwards.
std::shared_ptr<AdvancedObject> newAdvancedObject();

// How a built-in entry is applied.
enum class BuiltinPresetVariant {
    RulesFirst,    // video record, container rules, load (then the wizard step where the row has it)
    LoadFirst,     // video record, load, container rules
    MovCodecRules, // video record, "MOV" rules, the MOV video and audio rules of the row's codec, load
    AudioOnly,     // load, then the rules of the row's audio-only format; no video record, no container rules
};

// The settings a built-in preset file gives an item.
struct BuiltinVideoContent {
    QString codec; // empty: the preset has no video stream
    QString resolution = QStringLiteral("Original");
    QString width; // ResolutionX / ResolutionY; empty with "Original"
    QString height;
    bool noUpscale = false; // a smaller source keeps its size
    QString fps = QStringLiteral("Original");
    QString pixelFormat = QStringLiteral("YUV420p");
    qint64 crf = -1;
    qint64 quality = -1; // QVideo
    QString bitrate;     // kbit/s, for the codecs without a quality mode
    qint64 aspect = 0;   // row of the aspect list, 0 "Auto"
};

struct BuiltinAudioContent {
    QString codec; // empty: the preset has no audio stream
    QString sampleRate = QStringLiteral("Original");
    QString bitrate = QStringLiteral("Original");
    QString channels = QStringLiteral("Original");
};

struct BuiltinPresetContent {
    QString extension;
    BuiltinVideoContent video;
    BuiltinAudioContent audio;
    QString fourcc;
    // The advanced options the row sets beside the neutral values.
    void (*advanced)(AdvancedObject&) = nullptr;
};

struct BuiltinPreset {
    QString entry;  // compared with the chosen text, letter case ignored
    QString format; // the container for the rules (video rows) or the audio-only format; the file's container
    BuiltinPresetVariant variant = BuiltinPresetVariant::RulesFirst;
    bool wizard = false;                // ends with the passthru wizard step
    QString movCodec;                   // the codec given to the MOV rules (MovCodecRules rows)
    void (*audioOnlyRules)() = nullptr; // the audio-only format's rules (AudioOnly rows)
    QString presetName;                 // the file's name without ".prf"
    bool offered = true;                // listed by the menu; the others are reached through a user preset of that name
    BuiltinPresetContent content;
};

// The 93 rows, in the order they are compared.
const std::vector<BuiltinPreset>& builtinPresets();

// The row whose entry text equals `text`, letter case ignored (blanks
// count); null when none does.
const BuiltinPreset* findBuiltinPreset(const QString& text);

// The built-in submenus of the presets menu, in menu order: their titles and
// entry texts (every entry has its row in builtinPresets()).
struct BuiltinPresetSubmenu {
    QString title;
    QStringList entries;
};
const std::vector<BuiltinPresetSubmenu>& builtinPresetMenu();
inline constexpr const char* UserPresetsTitle = "User Presets";

// The item a built-in preset file describes, and the file's text as the
// preset writer writes it (the file holds this text and one line end).
BatchItemPtr makeBuiltinPresetItem(const BuiltinPreset& preset);
QString builtinPresetText(const BuiltinPreset& preset);
QString builtinPresetFileName(const BuiltinPreset& preset); // presetName + ".prf"

// The item whose preset text is the built-in "MOV Container [.mov]" preset:
// container "MOV" with the extension ".mov", H.264 video at CRF 20 in
// YUV420p with the source's size and frame rate, AAC audio with the source's
// rate, bitrate and channels, neutral advanced values, no metadata, no
// trimming, no filters.
BatchItemPtr makeBuiltinMovPresetItem();
QString builtinMovPresetText();

// The encoder a video codec of the presets needs that the ffmpeg in use
// lacks ("libxavs" for AVS while ffmpegCapabilities().FFmpegHasLibxavs is false); empty when the
// ffmpeg has it. The preset menu turns off the entries of such presets.
QString missingVideoEncoder(const QString& videoCodec);
// The same for the built-in preset of a menu's entry ("AVS [.cavs]"):
// every menu of the presets turns such an entry off.
QString missingEncoderOfPresetEntry(const QString& entry);
// For a Start: the refusal of an item whose video codec needs an encoder the
// ffmpeg in use lacks (a preset restored from the settings file, say), with
// the preset menu's reason; nullopt when it can be encoded.
std::optional<QString> missingEncoderRefusal(const BatchItem& item);

// For a new item whose preset could not be loaded (the import calls this
// when LoadPreset returns false): gives the item settings held in the
// program itself, so that it never stays without container, codecs or
// extension. A built-in preset whose file is missing or unreadable (source
// 1) becomes the program's own copy of that preset; any other preset (a
// user preset that is missing, unreadable or refused) becomes the built-in
// "MOV Container [.mov]". The item's container, preset text, name and
// source are those of the settings it now holds. The user is told once per
// preset and reason in a run (through the preset message sink); `refusal`
// is the loader's refusal message, empty for a file that was not there or
// could not be read. The choice for new items stays as it is.
void applyPresetFallback(BatchItem& item, const QString& presetName, qint64 source, const QString& refusal);
// The messages of the fallback: a refusal, and a preset that was not there.
QString defaultPresetFallbackMessage(const QString& refusal);
QString missingPresetFallbackMessage(const QString& presetName, qint64 source);
// Forgets which fallbacks were told in this run (for tests).
void resetPresetFallbackNotices();

} // namespace kestrova
