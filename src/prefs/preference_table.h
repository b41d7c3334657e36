#pragma once

// The table of the settings file's entries, in file order: one row per
// preference (prefs/preference_rows.inc) and one per group of entries that
// are not preferences. The settings writer and reader walk it, and so do
// the tests; the preferences window walks the same rows to bind its
// controls.

#include "prefs/preferences.h"

#include <variant>
#include <vector>

namespace kestrova {

// The line form of an entry (prefs/key_lines.h): a two-line entry, a one-line
// entry, or an entry ended by CR alone.
enum class PreferenceLineForm { TwoLine, OneLine, CR };

// How the settings reader takes a preference's entry.
enum class PreferenceReading {
    // Not kept in the file.
    NotStored,
    // A check box tested by "<key> 1" in the unread rest: checked exactly
    // when that entry is there. A whole file without it clears the box; a
    // cut file without either form keeps it.
    CheckedByOne,
    // The same, tested by "<key> 0": cleared exactly when that entry is there.
    ClearedByZero,
    // A value entry holding a pop-up's row; a number outside the rows (a hand
    // edit, a player that is gone, fewer processors) keeps the row.
    Row,
    // A value entry of up to seven digits (it goes into command lines); an
    // empty value gives the first value, anything else keeps the text.
    Digits,
    // A text found anywhere in the unread rest (the rest is not cut), which
    // becomes part of output file names: a text with "/", "\" or control
    // characters, and a missing entry in a whole file, give the empty text.
    NamePart,
    // As NamePart, for a folder name: empty, or a plain name (not "." or "..").
    FolderName,
    // A value entry holding an address, taken as it stands; a missing entry
    // or one that is not whole UTF-8 keeps the address.
    Address,
};

// Entries of the file that are not preferences, written and read by the
// settings file's own code at the place of their row.
enum class SettingsGroup {
    None, // the row is a preference
    WindowPlaces,
    PresetChoices,
    Executables,
    DestinationFolder,
    SubtitleExtractFormat,
};

using PreferenceField =
    std::variant<std::monostate, bool Preferences::*, qint64 Preferences::*, QString Preferences::*>;

struct PreferenceRow {
    SettingsGroup group = SettingsGroup::None;
    const char* name = ""; // the field's name (and the window control's)
    const char* key = "";  // the entry's name in the file
    PreferenceField field;
    PreferenceLineForm form = PreferenceLineForm::TwoLine;
    PreferenceReading reading = PreferenceReading::NotStored;
    const QStringList& (*rows)() = nullptr; // the pop-up's rows for Row
};

// Every row, in file order.
const std::vector<PreferenceRow>& settingsFileRows();

} // namespace kestrova
