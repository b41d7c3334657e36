#pragma once

// The text form of a preset file (".prf").
//
// A preset wears the envelope of a property list: one header line, one
// entry per setting, a footer. Every entry is "<key>", the key name, the
// record index (if any), one blank, the value and "</key><false/>", ended by
// one CR. Flags are the lines of MakeBooleanKeyLine (" 1" or " 0" after the
// name). Values are joined unescaped; readers search the whole text for a
// key text (prefs/key_lines.h: whole names, letter case ignored, first
// occurrence wins), so the order of the entries carries no meaning.
//
// Preset files are outside input (users share them): every value is read as
// the type of the field it goes to, and nothing of a value is ever taken as
// a path, a command or an option.

#include "records/records_fwd.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova::presets {

inline constexpr QChar CR = QChar(13);

// "<?xml ...?><!DOCTYPE plist ...><plist version="1.0"><dict>" CR CR.
QString presetHeader();
// "</dict>" CR "</plist>" CR (the saver adds one line end after it).
QString presetFooter();

// "<key>" + name + suffix + " " + value + "</key><false/>" CR.
QString valueEntry(const QString& name, const QString& suffix, const QString& value);
inline QString valueEntry(const QString& name, const QString& value)
{
    return valueEntry(name, QString(), value);
}

// Number texts as the writers put them: plain decimal integers; reals in the
// shortest form that reads back to the same double ("0.15", "1000",
// "0.0001"; an exponent only below 1e-9 or from 1e15 on), "NaN" for a value
// that is no number.
QString integerText(qint64 value);
QString realText(double value);

// The number a value text begins with (leading blanks skipped): an optional
// sign, digits, an optional fraction and an optional exponent; 0 when the
// text begins with no number.
double valueNumber(QStringView text);
// The same number as a whole number, the fraction dropped toward zero. A
// whole-number text is taken exactly; a number outside the range of qint64
// gives its lowest value.
qint64 valueInteger(QStringView text);
// A double truncated toward zero (NaN and out of range: the lowest qint64).
qint64 truncateToInteger(double value);

// The value of a key read "directly": the text after the key text up to the
// next "<". nullopt when the key text does not occur. A key with no "<"
// after it (a cut file) reads as the empty text.
std::optional<QString> directValue(QStringView text, QStringView keyText);

// A preset name that can stand as a file name in the preset folders: not
// empty, not "." or "..", and without "/", "\" or NUL.
bool isPlainPresetName(const QString& name);

// A file extension that can only name a file beside its base name: empty,
// or an optional leading dot followed by letters, digits, "_", "-" and "+".
bool isPlainFileExtension(const QString& extension);

// The file name a preset is saved under: the name without ":" and "/" (and
// without "\", NUL and other control characters, which no file name should
// hold), plus ".prf". Empty when nothing usable is left.
QString presetFileNameForSave(const QString& name);

// The shell form of a file's path for a preset entry (the absolute path),
// and the file a path text of a preset names: none for an empty or relative
// path, never an error.
QString presetPathText(const File& file);
File fileFromPresetPath(const QString& path);

} // namespace kestrova::presets
