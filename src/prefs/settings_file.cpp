#include "prefs/settings_file.h"

#include "batch/flag_scope.h"
#include "batch/state_reset.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "prefs/key_lines.h"
#include "prefs/output_choice.h"
#include "prefs/preference_table.h"
#include "prefs/preferences.h"
#include "prefs/prefs_host.h"
#include "prefs/window_places.h"
#include "prefs/working_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>
#include <type_traits>
#include <variant>

namespace kestrova {

SettingsGuards& settingsGuards()
{
    static SettingsGuards guards;
    return guards;
}

static const ModuleStateReset resetSettingsGuards([] { settingsGuards() = {}; });

QString settingsFilePath()
{
    return platform::userDataFolder() + QStringLiteral("/kestrova5.ini");
}

QString defaultOutputFolderPath()
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

static bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

bool isSafeNamePart(const QString& text)
{
    return !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')) && !hasControlCharacter(text);
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && isSafeNamePart(name);
}

void resetSettingsFile()
{
    const QString path = settingsFilePath();
    // A dangling link in the file's place counts as a file.
    const auto present = [&path] { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    if (present() && !QFile::remove(path) && !QFile::remove(path) && present())
        throw std::runtime_error("the settings file could not be deleted");
    settingsGuards().SettingsWereReset = true;
}

// ---------------------------------------------------------------- writer

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

// One entry in the line form of its row.
QString entryText(PreferenceLineForm form, const QString& key, const QString& value)
{
    switch (form) {
    case PreferenceLineForm::TwoLine:
        return twoLineValueEntry(key, value);
    case PreferenceLineForm::OneLine:
        return oneLineValueEntry(key, value);
    case PreferenceLineForm::CR:
        return crValueEntry(key, value);
    }
    return QString();
}

QString preferenceEntry(const PreferenceRow& row, const Preferences& p)
{
    const QString key = QLatin1String(row.key);
    return std::visit(
        [&](auto field) -> QString {
            using Field = decltype(field);
            if constexpr (std::is_same_v<Field, std::monostate>) {
                return QString();
            } else {
                const auto& value = p.*field;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>)
                    return row.form == PreferenceLineForm::CR ? MakeBooleanKeyLine(value, key)
                                                              : twoLineBooleanEntry(key, value);
                else if constexpr (std::is_same_v<T, qint64>)
                    return entryText(row.form, key, number(value));
                else
                    return entryText(row.form, key, value);
            }
        },
        row.field);
}

void appendWindowPlaces(QString& text)
{
    const WindowFrame main = mainWindowFrame();
    const WindowFrame preview = previewWindowFrame();
    const auto value = [&text](const char* key, qint64 v) { text += twoLineValueEntry(QLatin1String(key), number(v)); };
    value("Window_Height", main.height);
    value("Window_Width", main.width);
    value("Window_Pos_Top", main.top);
    value("Window_Pos_Left", main.left);
    value("Settings_Pos_Top", placeToWrite(StoredPlaceKey::SettingsTop, windowPlaces().SettingsWindowSavedTop));
    value("Settings_Pos_Left", placeToWrite(StoredPlaceKey::SettingsLeft, windowPlaces().SettingsWindowSavedLeft));
    value("Advanced_Pos_Top", placeToWrite(StoredPlaceKey::AdvancedTop, windowPlaces().AdvancedWindowTop));
    value("Advanced_Pos_Left", placeToWrite(StoredPlaceKey::AdvancedLeft, windowPlaces().AdvancedWindowLeft));
    value("Preview_Pos_Top", preview.top);
    value("Preview_Pos_Left", preview.left);
}

void appendPresetChoices(QString& text)
{
    const auto value = [&text](const char* key, const QString& v) { text += twoLineValueEntry(QLatin1String(key), v); };
    value("currentEncodeContainer", outputChoices().CurrentEncodeContainer);
    value("currentEncodepreset", outputChoices().CurrentEncodePreset);
    value("currentEncodepresetName", outputChoices().CurrentEncodePresetName);
    value("currentEncodeLoadMethode", number(outputChoices().CurrentEncodeLoadMethode));
    value("WatchFolderEncodeContainer", outputChoices().WatchFolderEncodeContainer);
    value("WatchFolderEncodepreset", outputChoices().WatchFolderEncodepreset);
    value("WatchFolderEncodepresetName", outputChoices().WatchFolderEncodepresetName);
    value("WatchFolderEncodeLoadMethode", number(outputChoices().WatchFolderEncodeLoadMethode));
}

// The executable list: every entry, missing ones too, under the indexes 0
// to count - 1, so that the count always equals the entries written. The
// last marked entry is the one in use (repeats are folded when the list is
// read and when an executable is added).
void appendExecutables(QString& text)
{
    const auto& executables = prefs().FFmpegExecutables;
    qsizetype inUse = -1;
    for (qsizetype i = 0; i < qsizetype(executables.size()); ++i) {
        if (executables[size_t(i)].isDefault)
            inUse = i;
    }
    text +=
        twoLineValueEntry(QStringLiteral("FFmpegBinaryCount"), number(qint64(executables.size())) + QLatin1Char(' '));
    for (qsizetype i = 0; i < qsizetype(executables.size()); ++i) {
        const FFmpegExecutableEntry& entry = executables[size_t(i)];
        const QString index = QString::number(i);
        text += twoLineValueEntry(QStringLiteral("FFmpegBinaryName") + index, entry.name);
        text += twoLineValueEntry(QStringLiteral("FFmpegBinaryPath") + index, entry.path);
        text += twoLineBooleanEntry(QStringLiteral("FFmpegBinaryDefault") + index, i == inUse);
    }
}

void appendGroup(SettingsGroup group, QString& text)
{
    switch (group) {
    case SettingsGroup::None:
        break;
    case SettingsGroup::WindowPlaces:
        appendWindowPlaces(text);
        break;
    case SettingsGroup::PresetChoices:
        appendPresetChoices(text);
        break;
    case SettingsGroup::Executables:
        appendExecutables(text);
        break;
    case SettingsGroup::DestinationFolder:
        if (workingFolders().OutputPath)
            text += twoLineValueEntry(QStringLiteral("outputPath"), workingFolders().OutputPath->nativePath());
        break;
    case SettingsGroup::SubtitleExtractFormat:
        text += oneLineValueEntry(QStringLiteral("SubsExtractToFormat"),
                                  number(subtitleExtraction().ExtractSubtitlesFormat));
        break;
    }
}

QString composeSettingsText()
{
    QString text = keyFileHeaderLine() + QStringLiteral("\r\n");
    for (const PreferenceRow& row : settingsFileRows()) {
        if (row.group != SettingsGroup::None)
            appendGroup(row.group, text);
        else if (row.reading != PreferenceReading::NotStored)
            text += preferenceEntry(row, prefs());
    }
    text += keyFileTrailer();
    return text;
}

} // namespace

std::optional<QString> SavePreferences(SaveFailureNotice notice)
{
    if (settingsGuards().UnhandledExceptionOccurred || settingsGuards().SavingSettings
        || settingsGuards().SettingsWereReset || settingsGuards().DamagedFileNotKept)
        return std::nullopt;
    // The loading flag is put back to what it was, so that a save that runs
    // while a window is being filled does not end that window's loading.
    const FlagScope saving(settingsGuards().SavingSettings);
    const FlagScope loading(LoadingSettings);

    const QByteArray bytes = composeSettingsText().toUtf8();

    // A failed write (full disk, crash, power loss) leaves the previous file
    // whole (platform/checked_save.h).
    const QString path = settingsFilePath();
    const std::optional<QString> reason = platform::saveFile(path, bytes);
    if (!reason) {
        platform::noteFileSaved(path);
        return std::nullopt;
    }
    const QString message = platform::saveFailureMessage(path, *reason);
    if (notice == SaveFailureNotice::Caller)
        return message;
    if (platform::isNewSaveFailure(path))
        prefsHost().showMessage(QStringLiteral("Kestrova could not save its settings."), message);
    return message;
}

QStringList removeStaleUserSaveTemporaries()
{
    return platform::removeStaleSaveTemporaries(platform::userDataFolder(),
                                                {QFileInfo(settingsFilePath()).fileName(), QStringLiteral("*.prf"),
                                                 QStringLiteral("*.sha256"), QStringLiteral("*.dat"),
                                                 QStringLiteral("*_chaptermetadata.txt"), QStringLiteral("*.damaged")});
}

} // namespace kestrova
