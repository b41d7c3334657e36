#pragma once

// Applying a choice of the presets menu to the selected batch item: a
// built-in entry by the procedure of its row (presets/builtin_presets.h), any
// other text as a user preset around the rules of its container; then the
// choice is recorded in the item.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The chosen entry: its text, and for a user preset the file it was listed
// from (empty for a built-in entry).
struct PresetChoice {
    QString text;
    QString userFile;
};

// What applying does beyond the item and the format rules: loading a preset
// file into the selected item and the windows around it. The program uses
// these as they stand; tests record or replace them.
class PresetApplySteps {
public:
    virtual ~PresetApplySteps() = default;
    // Whether a built-in preset's file can be read.
    virtual bool builtinPresetReadable(const QString& fileName);
    // LoadPresetFile (presets/preset_loader.h) into the item.
    virtual bool loadPresetFile(BatchItem& item, const QString& fileName, qint64 source);
    // Closes each settings editor that is open; the closed ones stay closed.
    virtual void closeSettingsEditors();
    // The passthru wizard for the selected item.
    virtual void initialiseWizard();
    // Rebuilds the settings summary list of the selected item.
    virtual void buildSettingsList();
};

// The message shown, with nothing changed, when a built-in preset's file
// cannot be read.
QString builtinPresetUnreadableMessage(const QString& presetName);

// Applies the choice to the selected item (selectedItem(), which must exist).
// A submenu title changes nothing. A built-in entry whose file cannot be read
// shows BuiltinPresetUnreadableMessage and changes nothing. Otherwise the
// text goes into the item's EncodePreset, the preset is applied with
// LoadingSettings raised (it is down again on every way out, an exception
// included), and the tail records the text as EncodePresetName with its
// place in "Containers/Format    ", "Common Presets" or `userPresetNames`
// (the "User Presets" submenu as listed; the last match wins). A user
// preset that is refused, gone or unreadable changes nothing (its load
// tells the user why, once): the item keeps the name of the preset whose
// settings it holds. A preset that was applied becomes the choice for new
// items (and the item's EncodePresetLoadMethode its source), unless
// `choiceForNewItems` is false (a tool's own format, applied to the tool's
// settings lent to the item). What the preset reset of the user's own trim,
// filters and metadata is marked on the item for its row
// (BatchItem::presetReset), but for a tool's own format. Returns whether
// the preset was applied.
bool applyPresetChoice(const PresetChoice& choice, const QStringList& userPresetNames, PresetApplySteps& steps,
                       bool choiceForNewItems = true);

// The message shown when a preset was chosen while several rows of the
// batch list were selected: it went to the one file the right pane shows.
// It tells that a paste of that file's settings gives the other files its
// streams too (`streamsGiven`, as streamsAPasteGives says them).
QString presetForOneFileMessage(const QString& presetName, const QString& fileName, const QString& streamsGiven);

// The source streams a paste of `item`'s settings gives the rows it is
// pasted onto: "sound track 1 and no subtitles", "sound tracks 1 and 2 and
// subtitle track 1", "every stream of the source".
QString streamsAPasteGives(const BatchItem& item);

} // namespace kestrova
