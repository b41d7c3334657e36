#include "batch/module_state.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrova {

BatchList BatchItems;
Integer SelectedBatchIndex = -1;
Integer DragOverRow = 0;
Integer BatchRowHeight = 180;

Boolean LoadingSettings = false;
Integer SelectedAudioStreamIndex = 0;
Integer CurrentFilterIndex = 0;
Integer SelectedSubtitleIndex = 0;
Integer AdvancedSelectedGroup = 0;

File CurrentFFmpegExecutable;
Boolean FFmpegHasLibvidstab = false;
Boolean FFmpegHasLibvorbis = false;
Boolean FFmpegHasLibxvid = false;

String CurrentEncodeContainer;
String CurrentEncodePreset;
String CurrentEncodePresetName;
Integer CurrentEncodeLoadMethode = 0;
String WatchFolderEncodeContainer;
String WatchFolderEncodepreset;
String WatchFolderEncodepresetName;
Integer WatchFolderEncodeLoadMethode = 0;
Boolean ImportFromWatchFolder = false;

File OutputPath;
File AddFilesFolder;
File AudioFilterFilesFolder;

std::vector<File> FilesToImport;
String DropExtensions;

QStringList UserPresetNames;
Integer UserPresetFolderCount = 0;

Integer SettingsWindowTop = 0;
Integer SettingsWindowLeft = 0;
Integer SettingsWindowSavedTop = 0;
Integer SettingsWindowSavedLeft = 0;
Integer AdvancedWindowTop = 50;
Integer AdvancedWindowLeft = 0;
Integer FiltersWindowTop = 50;
Integer FiltersWindowLeft = 0;

Boolean SavingSettings = false;
Boolean SettingsWereReset = false;
Boolean UnhandledExceptionOccurred = false;

Integer RunningJobCount = 0;
Boolean LeftPaneBusy = false;
Integer ProgressMaximum = 0;
Boolean CommandLineEditCancelled = false;
Boolean AltKeyAtStart = false;
String AspectRatioText;

Boolean WizardSubtitlesSoft = false;
Boolean WizardSubtitlesHard = false;
Integer WizardPassthruState = 0;

QStringList SearchDataBase;
Integer ExtractSubtitlesFormat = 0;

BatchItemPtr SettingsHolder;

void InitialiseModuleState()
{
    BatchItems.clear();
    SelectedBatchIndex = -1;
    DragOverRow = 0;
    BatchRowHeight = 180;

    LoadingSettings = false;
    SelectedAudioStreamIndex = 0;
    CurrentFilterIndex = 0;
    SelectedSubtitleIndex = 0;
    AdvancedSelectedGroup = 0;

    CurrentFFmpegExecutable.reset();
    FFmpegHasLibvidstab = false;
    FFmpegHasLibvorbis = false;
    FFmpegHasLibxvid = false;

    CurrentEncodeContainer.clear();
    CurrentEncodePreset.clear();
    CurrentEncodePresetName.clear();
    CurrentEncodeLoadMethode = 0;
    WatchFolderEncodeContainer.clear();
    WatchFolderEncodepreset.clear();
    WatchFolderEncodepresetName.clear();
    WatchFolderEncodeLoadMethode = 0;
    ImportFromWatchFolder = false;

    OutputPath.reset();
    AddFilesFolder.reset();
    AudioFilterFilesFolder.reset();

    FilesToImport.clear();
    DropExtensions.clear();

    UserPresetNames.clear();
    UserPresetFolderCount = 0;

    SettingsWindowTop = 0;
    SettingsWindowLeft = 0;
    SettingsWindowSavedTop = 0;
    SettingsWindowSavedLeft = 0;
    AdvancedWindowTop = 50;
    AdvancedWindowLeft = 0;
    FiltersWindowTop = 50;
    FiltersWindowLeft = 0;

    SavingSettings = false;
    SettingsWereReset = false;
    UnhandledExceptionOccurred = false;

    RunningJobCount = 0;
    LeftPaneBusy = false;
    ProgressMaximum = 0;
    CommandLineEditCancelled = false;
    AltKeyAtStart = false;
    AspectRatioText.clear();

    WizardSubtitlesSoft = false;
    WizardSubtitlesHard = false;
    WizardPassthruState = 0;

    SearchDataBase.clear();
    ExtractSubtitlesFormat = 0;

    SettingsHolder.reset();
}

void ResetCurrentChoiceToDefault()
{
    CurrentEncodeContainer = QString::fromLatin1(DefaultEncodeContainer);
    CurrentEncodePreset = QString::fromLatin1(DefaultEncodePreset);
    CurrentEncodePresetName = QString::fromLatin1(DefaultEncodePreset);
    CurrentEncodeLoadMethode = DefaultEncodeLoadMethode;
}

static File standardFolder(QStandardPaths::StandardLocation location)
{
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        path = QDir::homePath();
    return makeFile(path);
}

void ApplyStartupChoices()
{
    ResetCurrentChoiceToDefault();
    WatchFolderEncodeContainer = CurrentEncodeContainer;
    WatchFolderEncodepreset = CurrentEncodePreset;
    WatchFolderEncodepresetName = CurrentEncodePresetName;
    WatchFolderEncodeLoadMethode = CurrentEncodeLoadMethode;
    SelectedBatchIndex = -1;
    OutputPath = standardFolder(QStandardPaths::DesktopLocation);
    AddFilesFolder = standardFolder(QStandardPaths::HomeLocation);
    AudioFilterFilesFolder = standardFolder(QStandardPaths::DesktopLocation);
}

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
