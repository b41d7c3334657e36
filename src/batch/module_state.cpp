/*
 * Defines the program's module variables and puts them back to their first values. One macro list
 * is expanded twice, first into definitions and then, inside InitialiseModuleState, into resets,
 * so the two cannot drift apart. State kept elsewhere joins in by constructing a ModuleStateReset,
 * whose function is stored and run on each reset. ApplyStartupChoices then fills in the starting
 * preset and folders; it has to run after InitialiseModuleState, which would empty them again.
 */
#include "batch/module_state.h"

#include "batch/batch_list_view.h"
#include "batch/output_reservations.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrova {

// Every module variable with its first value, in one list: the definitions
// and InitialiseModuleState both come from it.
#define KESTROVA_MODULE_STATE(X)                                                                                       \
    X(BatchList, BatchItems, {})                                                                                       \
    X(Boolean, LoadingSettings, false)                                                                                 \
    X(Integer, SelectedAudioStreamIndex, 0)                                                                            \
    X(Integer, CurrentFilterIndex, 0)                                                                                  \
    X(Integer, SelectedSubtitleIndex, 0)                                                                               \
    X(Integer, AdvancedSelectedGroup, 0)                                                                               \
    X(String, CurrentEncodeContainer, {})                                                                              \
    X(String, CurrentEncodePreset, {})                                                                                 \
    X(String, CurrentEncodePresetName, {})                                                                             \
    X(Integer, CurrentEncodeLoadMethode, 0)                                                                            \
    X(String, WatchFolderEncodeContainer, {})                                                                          \
    X(String, WatchFolderEncodepreset, {})                                                                             \
    X(String, WatchFolderEncodepresetName, {})                                                                         \
    X(Integer, WatchFolderEncodeLoadMethode, 0)                                                                        \
    X(Boolean, ImportFromWatchFolder, false)                                                                           \
    X(File, OutputPath, {})                                                                                            \
    X(File, AddFilesFolder, {})                                                                                        \
    X(File, AudioFilterFilesFolder, {})                                                                                \
    X(std::vector<File>, FilesToImport, {})                                                                            \
    X(String, DropExtensions, {})                                                                                      \
    X(QStringList, UserPresetNames, {})                                                                                \
    X(Integer, UserPresetFolderCount, 0)                                                                               \
    X(QStringList, SearchDataBase, {})                                                                                 \
    X(Integer, ExtractSubtitlesFormat, 0)                                                                              \
    X(BatchItemPtr, SettingsHolder, {})

// `First` is the initialiser in both expansions, so a changed first value takes effect at program
// start and at reset alike.
#define KESTROVA_STATE_DEFINE(Type, Name, First) Type Name = First;
// The braces give each row a scope of its own; without them the repeated name `fresh` would clash.
// The typed local is what lets an initialiser such as {} work for each type in the list.
#define KESTROVA_STATE_RESET(Type, Name, First)                                                                        \
    {                                                                                                                  \
        Type fresh = First;                                                                                            \
        Name = std::move(fresh);                                                                                       \
    }

KESTROVA_MODULE_STATE(KESTROVA_STATE_DEFINE)

static std::vector<void (*)()>& registeredResets()
{
    // A function-local static is built on first use. ModuleStateReset objects in other source
    // files register during static initialisation, in an order the language leaves open between
    // files, so a plain global might not be constructed yet.
    static std::vector<void (*)()> resets;
    return resets;
}

// Stores a bare function pointer, so a lambda passed here must capture nothing. Destroying the
// ModuleStateReset object does not take the entry out again.
ModuleStateReset::ModuleStateReset(void (*reset)())
{
    registeredResets().push_back(reset);
}

// Can be run repeatedly, as the registered functions stay in the list.
void InitialiseModuleState()
{
    // Emptying BatchItems lets go of the list's handles only; an item lives on while someone else
    // holds a shared handle to it.
    KESTROVA_MODULE_STATE(KESTROVA_STATE_RESET)
    batchListView() = {};
    // Runs in order of registration, which is not fixed between source files, so a reset must not
    // rely on another one having run before it. The variables of the macro list already have their
    // first values here.
    for (auto reset : registeredResets())
        reset();
    forgetOutputReservations();
}

// The preset and its displayed name both start from DefaultEncodePreset.
void ResetCurrentChoiceToDefault()
{
    CurrentEncodeContainer = QString::fromLatin1(DefaultEncodeContainer);
    CurrentEncodePreset = QString::fromLatin1(DefaultEncodePreset);
    CurrentEncodePresetName = QString::fromLatin1(DefaultEncodePreset);
    CurrentEncodeLoadMethode = DefaultEncodeLoadMethode;
}

// Qt returns an empty path when it cannot determine the location; the home folder stands in for it
// then.
static File standardFolder(QStandardPaths::StandardLocation location)
{
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        path = QDir::homePath();
    return makeFile(path);
}

void ApplyStartupChoices()
{
    // Must come first: the watch folder's four values below are copied from the current choice.
    // They are copies, so a later change of the current choice does not alter them.
    ResetCurrentChoiceToDefault();
    WatchFolderEncodeContainer = CurrentEncodeContainer;
    WatchFolderEncodepreset = CurrentEncodePreset;
    WatchFolderEncodepresetName = CurrentEncodePresetName;
    WatchFolderEncodeLoadMethode = CurrentEncodeLoadMethode;
    batchListView().SelectedBatchIndex = -1;
    OutputPath = standardFolder(QStandardPaths::DesktopLocation);
    AddFilesFolder = standardFolder(QStandardPaths::HomeLocation);
    AudioFilterFilesFolder = standardFolder(QStandardPaths::DesktopLocation);
}

// Stops at the first match. An item with IsConverting set counts whatever its status, and an empty
// list gives false because lastIndex() is -1.
bool AnyItemConvertingOrQueued()
{
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        const batchObject& item = requireObject(BatchItems.at(i), "null batch item");
        if (item.IsConverting)
            return true;
        if (item.status == StatusQueued)
            return true;
    }
    return false;
}

} // namespace kestrova
