#pragma once

// The presets of the watch folders: a folder keeps a preset's name only,
// and the name is turned into the four values of a preset choice when a
// file is sent to the batch and when the user picks a folder's preset.
//
// A built-in preset is named by its row text ("MP4 Container [.mp4]") and
// found in the table below; any other name is a user preset, the ".prf" file
// of that name in the per-user folder, of which three entries are read.

#include "prefs/output_choice.h"
#include "records/record_types.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova {

// A preset as the batch's choice for new items holds it.
struct WatchPresetChoice {
    QString container;  // container key, such as "MP4"
    QString preset;     // preset display text
    QString presetName; // a built-in row text or a user preset's name
    PresetSource presetSource = PresetSource::BuiltInPreset;

    friend bool operator==(const WatchPresetChoice&, const WatchPresetChoice&) = default;
};

struct WatchFolderPresetRow {
    const char* text;      // also the preset text and name of the choice
    const char* container; // the container key
};

// The 90 rows: the built-in rows of the folders' preset menu, and six that
// only a user preset of the same name reaches.
const std::vector<WatchFolderPresetRow>& watchFolderPresetRows();

// The row whose text equals `text`, letter case ignored; null when none.
const WatchFolderPresetRow* findWatchFolderPreset(const QString& text);

// The choice of a built-in row, spelled as the table spells it.
WatchPresetChoice builtinWatchChoice(const WatchFolderPresetRow& row);

// The choice a user preset file gives: its "EncodePreset ",
// "EncodePresetName " and "EncodeContainer " values (empty when missing),
// load method 0. nullopt when `fileName` is no plain file name in the
// per-user folder ("a/b", "..") or the file cannot be read.
std::optional<WatchPresetChoice> readUserPresetChoice(const QString& fileName);

// A folder's preset as it can be given to a file now: its choice, when the
// import would load it (a built-in row; a user preset whose file is there,
// can be read and passes the preset checks, as does the preset its
// "EncodePresetName " names); otherwise why it cannot be used, in a few
// words for the log.
struct WatchPresetUse {
    std::optional<WatchPresetChoice> choice;
    QString refusal;
};
WatchPresetUse watchPresetUse(const QString& name);
// Why the user preset a choice names cannot be loaded into an item (the
// import loads its "EncodePresetName "); empty when it can.
QString userPresetRefusal(const WatchPresetChoice& choice);

// The built-in part of a folder's preset menu: "Containers/Format    ",
// "Common Presets", "Devices" and "Audio Only" with their rows, in menu
// order (every row has its row in the table).
struct WatchPresetSubmenu {
    QString title;
    QStringList entries;
};
const std::vector<WatchPresetSubmenu>& watchFolderPresetMenu();

// Sets outputChoices().WatchFolderEncodeContainer and the three that go with it.
void setWatchFolderChoice(const WatchPresetChoice& choice);

} // namespace kestrova
