#pragma once

#include "records/records_fwd.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// Reads the preset file presetName + ".prf" into the selected batch item:
// from the per-user folder (source 0) or from the "Presets" folder beside
// the program (source 1). Returns true when the file was read. A load never
// changes the choice for new items (outputChoices()): the program loads
// presets for its own ends too (an import, a watch folder, Make DVD, the
// merge); the presets menu makes the user's pick the choice itself.
//
// A file that cannot be found or read (or a name that is no plain file
// name) returns false and changes nothing; the user is told which preset is
// missing
// (MissingPresetMessage through the preset message sink) unless
// `tellWhenMissing` is false. Any other source returns false and changes
// nothing.
// A file the checks of ApplyPresetBytes refuse returns false and changes
// nothing; its message is shown, or handed to *refusal when given (the
// caller tells it). The built-in presets and the user presets this program
// saved (presets/preset_trust.h) bring their own ffmpeg options unasked.
// The preset goes into `item`, the one the caller names.
bool LoadPreset(BatchItem& item, const QString& presetName, qint64 source, bool tellWhenMissing = true,
                QString* refusal = nullptr);
QString missingPresetMessage(const QString& presetName, qint64 source);

// Whether a preset of a video container gives `item` a video record where
// it has none. A source whose probe found sound and no picture (a sound
// file) gets none: nothing would fill it, its output holds no picture, and
// the settings list would offer a video stream that is never written.
bool presetGivesVideoRecord(const BatchItem& item);

// As LoadPreset, for the file of that exact name (its extension included,
// in any letter case) in the folder of the source: the presets menu loads a
// user preset from the file it listed.
bool LoadPresetFile(BatchItem& item, const QString& fileName, qint64 source);

// The longest value a preset entry may hold, and the longest of the
// preset's own ffmpeg options (custom decode and encode options).
inline constexpr qsizetype MaxPresetValueLength = qsizetype{8} * 1024;
inline constexpr qsizetype MaxPresetOptionsLength = qsizetype{64} * 1024;

// Applies the bytes of a preset file to an item, after the checks a file
// from elsewhere gets (each refusal is a message naming the preset, shown
// through the preset message sink or, when `refusal` is given, put there):
// - a file without a single entry ("<key>") is refused;
// - unless `trusted`, a value longer than MaxPresetValueLength
//   (MaxPresetOptionsLength for the preset's own options) is refused,
//   naming its key;
// - a file extension that is no plain name part (isPlainFileExtension) is
//   refused with a message naming the preset: returns false, and the item
//   does not change;
// - a preset that is not whole (presets/preset_check.h: a key missing, a
//   count out of range, an extension its container does not write, a key
//   given twice with two values, the end cut off) is refused naming the
//   key, built-in presets and the program's own saved ones too;
// - ffmpeg options of the preset's own (custom decode and encode options)
//   are applied unasked only when `trusted`; otherwise the user is asked
//   (askPresetQuestion, with the exact texts; one answer per file content
//   in a run), and "No" loads the rest with both options empty.
bool applyPresetBytes(const QByteArray& bytes, bool trusted, const QString& presetName, BatchItem& item,
                      QString* refusal = nullptr);
// The refusal applyPresetBytes would make of the bytes (its message);
// nullopt when they pass its checks.
std::optional<QString> presetBytesRefusal(const QByteArray& bytes, bool trusted, const QString& presetName);

// Whether LoadPreset of the name and source would load the preset, asked
// before anything is given it: its file's path and bytes when it would;
// otherwise why not, in a few words ("its file ... is not there", "its
// file ... cannot be read: it is a named pipe, not a regular file", the
// check's refusal).
struct PresetUse {
    std::optional<QByteArray> bytes;
    QString refusal; // empty when it can be used
};
PresetUse presetUse(const QString& presetName, qint64 source);
// The key of the first value longer than a preset may hold; nullopt when
// every value fits.
std::optional<QString> overlongPresetValue(QStringView text);

// The question asked about a preset's own options.
QString presetOptionsQuestion(const QString& decodeOptions, const QString& encodeOptions);
// The messages of the refusals.
QString presetExtensionRefusedMessage(const QString& presetName, const QString& extension);
QString presetEmptyRefusedMessage(const QString& presetName);
QString presetValueTooLongMessage(const QString& presetName, const QString& key, qsizetype limit);

// The preset file of a name in one of the two folders (an empty path for a
// name that is no plain file name or a source other than 0 and 1). When no
// file has the exact name, a file whose name differs only in letter case is
// the preset's file.
QString presetFilePath(const QString& presetName, qint64 source);
// The file of that exact name in one of the two folders (empty as above).
QString presetFolderFilePath(const QString& fileName, qint64 source);

// The bytes of a preset file (its text is UTF-8); nullopt when the file
// cannot be opened or read, or is larger than any preset can be.
std::optional<QByteArray> readPresetFile(const QString& path);

// Applies a preset text to an item, group by group in the loader's order:
// general, metadata, trimming, advanced, video, audio, subtitles, filters.
void applyPresetText(QStringView text, BatchItem& item);

} // namespace kestrova
