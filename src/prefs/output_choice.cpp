/*
 * Keeps the output choices in one function-local object, which a reset hook empties and the
 * start-up fills: first the built-in choice, then its copy for the watch folders, then the three
 * default folders.
 */
#include "prefs/output_choice.h"

#include "batch/state_reset.h"
#include "prefs/working_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrova {

OutputChoices& outputChoices()
{
    static OutputChoices choices;
    return choices;
}

// This leaves the texts empty and both load methods 0 (user preset), not the built-in choice,
// which applyStartupChoices puts in.
static const ModuleStateReset resetOutputChoices([] { outputChoices() = {}; });

void resetCurrentChoiceToDefault()
{
    OutputChoices& choices = outputChoices();
    choices.CurrentEncodeContainer = QString::fromLatin1(DefaultEncodeContainer);
    choices.CurrentEncodePreset = QString::fromLatin1(DefaultEncodePreset);
    choices.CurrentEncodePresetName = QString::fromLatin1(DefaultEncodePreset);
    choices.CurrentEncodeLoadMethode = DefaultEncodeLoadMethode;
}

static File standardFolder(QStandardPaths::StandardLocation location)
{
    QString path = QStandardPaths::writableLocation(location);
    // Qt returns an empty path when it cannot determine the location; the home folder then stands
    // in.
    if (path.isEmpty())
        path = QDir::homePath();
    return makeFile(path);
}

void applyStartupChoices()
{
    // Has to come first, since the watch-folder members below are copied from the current ones.
    resetCurrentChoiceToDefault();
    OutputChoices& choices = outputChoices();
    choices.WatchFolderEncodeContainer = choices.CurrentEncodeContainer;
    choices.WatchFolderEncodepreset = choices.CurrentEncodePreset;
    choices.WatchFolderEncodepresetName = choices.CurrentEncodePresetName;
    choices.WatchFolderEncodeLoadMethode = choices.CurrentEncodeLoadMethode;
    workingFolders().OutputPath = standardFolder(QStandardPaths::DesktopLocation);
    workingFolders().AddFilesFolder = standardFolder(QStandardPaths::HomeLocation);
    workingFolders().AudioFilterFilesFolder = standardFolder(QStandardPaths::DesktopLocation);
}

} // namespace kestrova
