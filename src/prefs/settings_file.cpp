#include "prefs/settings_file.h"

#include "batch/flag_scope.h"
#include "batch/module_state.h"
#include "batch/text_compare.h"
#include "platform/user_folders.h"
#include "prefs/key_lines.h"
#include "prefs/preferences.h"
#include "prefs/window_places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace kestrova {

QString settingsFilePath()
{
    return platform::userDataFolder() + QStringLiteral("/kestrova5.ini");
}

QString defaultOutputFolderPath()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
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

void ResetSettingsFile()
{
    const QString path = settingsFilePath();
    // A dangling link in the file's place counts as a file.
    const auto present = [&path] { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    if (present() && !QFile::remove(path) && !QFile::remove(path) && present())
        throw std::runtime_error("the settings file could not be deleted");
    SettingsWereReset = true;
}

// ---------------------------------------------------------------- writer

namespace {

QString number(Integer value)
{
    return QString::number(value);
}

QString composeSettingsText()
{
    const Preferences& p = prefs();
    const WindowFrame main = mainWindowFrame();
    const WindowFrame preview = previewWindowFrame();

    QString text = keyFileHeaderLine() + QStringLiteral("\r\n");
    const auto value = [&text](const char* key, const QString& v) { text += twoLineValueEntry(QLatin1String(key), v); };
    const auto flag = [&text](const char* key, bool v) { text += twoLineBooleanEntry(QLatin1String(key), v); };
    const auto oneLine = [&text](const char* key, const QString& v) { text += oneLineValueEntry(QLatin1String(key), v); };

    value("Window_Height", number(main.height));
    value("Window_Width", number(main.width));
    value("Window_Pos_Top", number(main.top));
    value("Window_Pos_Left", number(main.left));
    value("Settings_Pos_Top", number(SettingsWindowSavedTop));
    value("Settings_Pos_Left", number(SettingsWindowSavedLeft));
    value("Advanced_Pos_Top", number(AdvancedWindowTop));
    value("Advanced_Pos_Left", number(AdvancedWindowLeft));
    value("Preview_Pos_Top", number(preview.top));
    value("Preview_Pos_Left", number(preview.left));
    value("currentEncodeContainer", CurrentEncodeContainer);
    value("currentEncodepreset", CurrentEncodePreset);
    value("currentEncodepresetName", CurrentEncodePresetName);
    value("currentEncodeLoadMethode", number(CurrentEncodeLoadMethode));
    value("WatchFolderEncodeContainer", WatchFolderEncodeContainer);
    value("WatchFolderEncodepreset", WatchFolderEncodepreset);
    value("WatchFolderEncodepresetName", WatchFolderEncodepresetName);
    value("WatchFolderEncodeLoadMethode", number(WatchFolderEncodeLoadMethode));

    // The executable list. The count covers every entry; an entry whose path
    // repeats the one before it is left out, and the indexes keep the
    // entries' own positions. The last marked entry is the one in use.
    const auto& executables = p.FFmpegExecutables;
    qsizetype inUse = -1;
    for (qsizetype i = 0; i < qsizetype(executables.size()); ++i) {
        if (executables[size_t(i)].isDefault)
            inUse = i;
    }
    value("FFmpegBinaryCount", number(Integer(executables.size())) + QLatin1Char(' '));
    QString lastPath;
    for (qsizetype i = 0; i < qsizetype(executables.size()); ++i) {
        const FFmpegExecutableEntry& entry = executables[size_t(i)];
        if (sameText(entry.path, lastPath))
            continue;
        const QString index = QString::number(i);
        text += twoLineValueEntry(QStringLiteral("FFmpegBinaryName") + index, entry.name);
        text += twoLineValueEntry(QStringLiteral("FFmpegBinaryPath") + index, entry.path);
        text += twoLineBooleanEntry(QStringLiteral("FFmpegBinaryDefault") + index, i == inUse);
        lastPath = entry.path;
    }

    flag("PrefEditCommandLine", p.PrefEditCommandLine);
    value("PrefMaxBatchThreads", number(p.PrefMaxBatchThreads));
    value("PrefCoreSelecting", number(p.PrefCoreSelecting));
    value("PrefPreviewPlayer", number(p.PrefPreviewPlayer));
    flag("PrefSCloseSettingsWindowWhenConverting", p.PrefSCloseSettingsWindowWhenConverting);
    flag("PrefEditMessageMetadataRotate", p.PrefEditMessageMetadataRotate);
    flag("PrefStartEncodingAfterAddingFiles", p.PrefStartEncodingAfterAddingFiles);
    flag("PrefOutputFolderSameAsSource", p.PrefOutputFolderSameAsSource);
    flag("PrefOverwriteFiles", p.PrefOverwriteFiles);
    flag("PrefDeleteTargetFile", p.PrefDeleteTargetFile);
    flag("PrefDeleteTargetFileafterError", p.PrefDeleteTargetFileafterError);
    flag("PrefKeepDate", p.PrefKeepDate);
    value("PrefAfterFinished", number(p.PrefAfterFinished));
    flag("PrefShowNortification", p.PrefShowNotification);
    value("PrefSubsCharsetEncoding", number(p.PrefSubsCharsetEncoding));
    if (OutputPath)
        value("outputPath", OutputPath->nativePath());
    oneLine("SubsExtractToFormat", number(ExtractSubtitlesFormat));
    oneLine("PrefSubsAutoAdding", number(p.PrefSubsAutoAdding));
    oneLine("PrefProbeSize", p.PrefProbeSize);
    oneLine("PrefAnalyzeduration", p.PrefAnalyzeduration);
    flag("PrefHideVideoThumbnail", p.PrefHideVideoThumbnail);
    text += MakeBooleanKeyLine(p.PrefPrefix, QStringLiteral("PrefPrefix"));
    text += crValueEntry(QStringLiteral("PrefPrefixText"), p.PrefPrefixText);
    text += MakeBooleanKeyLine(p.PrefSuffix, QStringLiteral("PrefSuffix"));
    text += crValueEntry(QStringLiteral("PrefSuffixText"), p.PrefSuffixText);
    flag("PrefAskForFileName", p.PrefAskForFileName);
    flag("PrefSendtoTrash", p.PrefSendtoTrash);
    flag("PrefShowPassthruWizard", p.PrefShowPassthruWizard);
    flag("PrefOpenOptionWindow", p.PrefOpenOptionWindow);
    flag("PrefUseSubFolder", p.PrefUseSubFolder);
    oneLine("PrefSubFolderName", p.PrefSubFolderName);
    value("UpdateVersionFileAddress", p.UpdateVersionFileAddress);
    value("WebSiteAddress", p.WebSiteAddress);
    value("DownloadPageAddress", p.DownloadPageAddress);

    text += keyFileTrailer();
    return text;
}

} // namespace

void SavePreferences()
{
    if (UnhandledExceptionOccurred || SavingSettings || SettingsWereReset)
        return;
    // The loading flag is put back to what it was, so that a save that runs
    // while a window is being filled does not end that window's loading.
    const FlagScope saving(SavingSettings);
    const FlagScope loading(LoadingSettings);

    const QByteArray bytes = composeSettingsText().toUtf8();

    // Written to a temporary file beside the settings file and renamed over
    // it only when everything was written, so that a failed write (full
    // disk, crash, power loss) leaves the previous file whole.
    QSaveFile file(settingsFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace kestrova
