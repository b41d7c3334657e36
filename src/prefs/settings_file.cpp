#include "prefs/settings_file.h"

#include "batch/flag_scope.h"
#include "batch/state_reset.h"
#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/native_names.h"
#include "platform/user_folders.h"
#include "prefs/key_lines.h"
#include "prefs/output_choice.h"
#include "prefs/preference_table.h"
#include "prefs/preferences.h"
#include "prefs/prefs_host.h"
#include "prefs/settings_units.h"
#include "prefs/window_places.h"
#include "prefs/working_folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <type_traits>
#include <unistd.h>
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

// The current choice and the watch folders' choice, two units.
void appendPresetChoices(QString& current, QString& watch)
{
    const auto value = [](QString& text, const char* key, const QString& v) {
        text += twoLineValueEntry(QLatin1String(key), v);
    };
    value(current, "currentEncodeContainer", outputChoices().CurrentEncodeContainer);
    value(current, "currentEncodepreset", outputChoices().CurrentEncodePreset);
    value(current, "currentEncodepresetName", outputChoices().CurrentEncodePresetName);
    value(current, "currentEncodeLoadMethode", number(outputChoices().CurrentEncodeLoadMethode));
    value(watch, "WatchFolderEncodeContainer", outputChoices().WatchFolderEncodeContainer);
    value(watch, "WatchFolderEncodepreset", outputChoices().WatchFolderEncodepreset);
    value(watch, "WatchFolderEncodepresetName", outputChoices().WatchFolderEncodepresetName);
    value(watch, "WatchFolderEncodeLoadMethode", number(outputChoices().WatchFolderEncodeLoadMethode));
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

// The names of the units of the groups (a preference's unit is its key).
constexpr QLatin1String kWindowPlacesUnit("WindowPlaces");
constexpr QLatin1String kCurrentChoiceUnit("CurrentEncodePreset");
constexpr QLatin1String kWatchChoiceUnit("WatchFolderEncodePreset");
constexpr QLatin1String kExecutablesUnit("FFmpegBinaries");
constexpr QLatin1String kDestinationUnit("outputPath");
constexpr QLatin1String kSubtitleFormatUnit("SubsExtractToFormat");

void appendGroup(SettingsGroup group, std::vector<SettingsUnit>& units)
{
    const auto unit = [&units](const QString& id) -> QString& {
        units.push_back(SettingsUnit{id, QString()});
        return units.back().text;
    };
    switch (group) {
    case SettingsGroup::None:
        break;
    case SettingsGroup::WindowPlaces:
        appendWindowPlaces(unit(kWindowPlacesUnit));
        break;
    case SettingsGroup::PresetChoices: {
        QString current;
        QString watch;
        appendPresetChoices(current, watch);
        unit(kCurrentChoiceUnit) = current;
        unit(kWatchChoiceUnit) = watch;
        break;
    }
    case SettingsGroup::Executables:
        appendExecutables(unit(kExecutablesUnit));
        break;
    case SettingsGroup::DestinationFolder: {
        QString& text = unit(kDestinationUnit);
        if (workingFolders().OutputPath)
            text += twoLineValueEntry(QStringLiteral("outputPath"), workingFolders().OutputPath->nativePath());
        break;
    }
    case SettingsGroup::SubtitleExtractFormat:
        unit(kSubtitleFormatUnit) = oneLineValueEntry(QStringLiteral("SubsExtractToFormat"),
                                                      number(subtitleExtraction().ExtractSubtitlesFormat));
        break;
    }
}

// The unit an entry of a file belongs to, by the entry's name (letter case
// ignored); empty for a name no unit writes.
QString unitOfEntry(QStringView name, const QHash<QString, QString>& unitsByName)
{
    const QString folded = name.toString().toCaseFolded();
    if (folded.startsWith(QLatin1String("ffmpegbinary")))
        return kExecutablesUnit;
    if (folded == QLatin1String("outputpath"))
        return kDestinationUnit;
    return unitsByName.value(folded);
}

// What this program last read from the settings file or wrote into it.
struct SettingsAsSeen {
    bool known = false;            // the file was read in this run (or written)
    QHash<QString, QString> units; // unit texts of this program's values then
    QByteArray fileDigest;         // the file's bytes then (empty: there was none)
    // The file then held this program's values (it was read, or written
    // whole), not entries another program wrote that this one kept.
    bool fileHeldOurValues = false;
};

SettingsAsSeen& settingsAsSeen()
{
    static SettingsAsSeen seen;
    return seen;
}

QHash<QString, QString> unitTexts(const std::vector<SettingsUnit>& units)
{
    QHash<QString, QString> texts;
    for (const SettingsUnit& unit : units)
        texts.insert(unit.id, unit.text);
    return texts;
}

QPointer<QTimer>& pendingSaveTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

void stopPendingSave()
{
    if (QTimer* timer = pendingSaveTimer())
        timer->stop();
}

const ModuleStateReset resetSettingsAsSeen([] {
    settingsAsSeen() = {};
    stopPendingSave();
});

} // namespace

std::vector<SettingsUnit> composeSettingsUnits()
{
    std::vector<SettingsUnit> units;
    for (const PreferenceRow& row : settingsFileRows()) {
        if (row.group != SettingsGroup::None)
            appendGroup(row.group, units);
        else if (row.reading != PreferenceReading::NotStored)
            units.push_back(SettingsUnit{QLatin1String(row.key), preferenceEntry(row, prefs())});
    }
    return units;
}

QString settingsTextOf(const std::vector<SettingsUnit>& units)
{
    QString text = keyFileHeaderLine() + QStringLiteral("\r\n");
    for (const SettingsUnit& unit : units)
        text += unit.text;
    text += keyFileTrailer();
    return text;
}

std::optional<QString> mergedSettingsText(const std::vector<SettingsUnit>& ours, const QHash<QString, QString>& base,
                                          QStringView fileText)
{
    const QString trailer = keyFileTrailer();
    if (!fileText.endsWith(trailer) || fileText.contains(QChar(0xFFFD)))
        return std::nullopt;
    const std::vector<KeyEntry> entries = keyEntries(fileText);
    if (entries.empty())
        return std::nullopt;
    QHash<QString, QString> unitsByName;
    for (const SettingsUnit& unit : ours) {
        for (const KeyEntry& entry : keyEntries(unit.text))
            unitsByName.insert(entry.name.toString().toCaseFolded(), unit.id);
    }
    // Each entry of the file runs from its "<key>" up to the next one's
    // (the last up to the closing lines), its line ends and "<false/>"
    // elements with it.
    QHash<QString, QString> theirs;
    const qsizetype end = fileText.size() - trailer.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].close < 0 || entries[i].close >= end)
            return std::nullopt;
        const qsizetype to = i + 1 < entries.size() ? entries[i + 1].open : end;
        const QString unit = unitOfEntry(entries[i].name, unitsByName);
        if (!unit.isEmpty())
            theirs[unit] += fileText.mid(entries[i].open, to - entries[i].open);
    }
    std::vector<SettingsUnit> merged = ours;
    for (SettingsUnit& unit : merged) {
        const auto before = base.constFind(unit.id);
        const bool changedHere = before == base.cend() || *before != unit.text;
        const auto file = theirs.constFind(unit.id);
        if (!changedHere && file != theirs.cend())
            unit.text = *file;
    }
    return settingsTextOf(merged);
}

QByteArray settingsFileDigest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void rememberSettingsAsRead(const std::optional<QByteArray>& fileDigest)
{
    SettingsAsSeen& seen = settingsAsSeen();
    seen.known = true;
    seen.units = unitTexts(composeSettingsUnits());
    seen.fileDigest = fileDigest.value_or(QByteArray());
    seen.fileHeldOurValues = true;
}

namespace {

// Held while a save reads the file and writes it again: another program's
// save on the same folder waits for it, so that neither writes over a
// change it did not read. A lock that cannot be had within a second (a
// program stuck in its save, a folder without locks) is done without.
class SettingsFileLock {
public:
    SettingsFileLock()
    {
        // The lock is the per-user folder's own: no file of its own to leave there.
        m_fd = ::open(platform::nativeName(platform::userDataFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        QDeadlineTimer deadline(1000);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)
               && !deadline.hasExpired())
            QThread::msleep(2);
    }
    ~SettingsFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

private:
    int m_fd = -1;
};

// The largest settings file another program's entries are taken from.
constexpr qint64 kMaxMergedFileSize = qint64{16} * 1024 * 1024;

// What a save writes: this program's settings, over what another program
// wrote into the file since this one read or wrote it.
struct SettingsWrite {
    std::vector<SettingsUnit> units; // this program's
    QByteArray bytes;
    bool ours = true; // the bytes are this program's settings alone
};

// nullopt with the reason when the file must not be written.
std::optional<SettingsWrite> settingsToWrite(const QString& path, QString& refusal)
{
    SettingsWrite write;
    write.units = composeSettingsUnits();
    const SettingsAsSeen& seen = settingsAsSeen();
    const platform::RegularFileRead onDisk = platform::readRegularFile(path, kMaxMergedFileSize);
    const auto oursAlone = [&write] {
        write.bytes = settingsTextOf(write.units).toUtf8();
        return write;
    };
    if (!seen.known || !onDisk.bytes
        || (seen.fileHeldOurValues && settingsFileDigest(*onDisk.bytes) == seen.fileDigest))
        return oursAlone();
    if (const std::optional<QString> merged =
            mergedSettingsText(write.units, seen.units, QString::fromUtf8(*onDisk.bytes))) {
        write.bytes = merged->toUtf8();
        write.ours = write.bytes == settingsTextOf(write.units).toUtf8();
        return write;
    }
    // What the file became is no settings text: a link's file is someone
    // else's, and the settings are not written through the link into it.
    if (QFileInfo(path).isSymLink()) {
        refusal = QStringLiteral("it is a link to %1, which holds no settings of Kestrova's")
                      .arg(QDir::toNativeSeparators(platform::linkTargetOf(path)));
        return std::nullopt;
    }
    return oursAlone();
}

} // namespace

std::optional<QString> SavePreferences(SaveFailureNotice notice)
{
    if (settingsGuards().UnhandledExceptionOccurred || settingsGuards().SavingSettings
        || settingsGuards().SettingsWereReset || settingsGuards().DamagedFileNotKept)
        return std::nullopt;
    // This save writes every change a pending one was asked for.
    stopPendingSave();
    // The loading flag is put back to what it was, so that a save that runs
    // while a window is being filled does not end that window's loading.
    const FlagScope saving(settingsGuards().SavingSettings);
    const FlagScope loading(LoadingSettings);

    // A failed write (full disk, crash, power loss) leaves the previous file
    // whole (platform/checked_save.h).
    const QString path = settingsFilePath();
    QString refusal;
    const SettingsFileLock lock;
    const std::optional<SettingsWrite> write = settingsToWrite(path, refusal);
    const std::optional<QString> reason =
        write ? platform::saveFile(path, write->bytes) : std::optional<QString>(refusal);
    if (!reason) {
        platform::noteFileSaved(path);
        SettingsAsSeen& seen = settingsAsSeen();
        seen.known = true;
        seen.units = unitTexts(write->units);
        seen.fileDigest = settingsFileDigest(write->bytes);
        seen.fileHeldOurValues = write->ours;
        return std::nullopt;
    }
    const QString message = platform::saveFailureMessage(path, *reason);
    if (notice == SaveFailureNotice::Caller)
        return message;
    if (platform::isNewSaveFailure(path))
        prefsHost().showMessage(QStringLiteral("Kestrova could not save its settings."), message);
    return message;
}

void saveSettingsSoon()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        SavePreferences();
        return;
    }
    QPointer<QTimer>& timer = pendingSaveTimer();
    if (!timer) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setInterval(kSettingsSaveDelayMs);
        QObject::connect(timer, &QTimer::timeout, [] { SavePreferences(); });
    }
    // The first change of a burst sets the time: a long run of typing is
    // saved every moment, not only once it stops.
    if (!timer->isActive())
        timer->start();
}

bool settingsSavePending()
{
    const QPointer<QTimer>& timer = pendingSaveTimer();
    return timer && timer->isActive();
}

QStringList removeStaleUserSaveTemporaries()
{
    return platform::removeStaleSaveTemporaries(platform::userDataFolder(),
                                                {QFileInfo(settingsFilePath()).fileName(), QStringLiteral("*.prf"),
                                                 QStringLiteral("*.sha256"), QStringLiteral("*.dat"),
                                                 QStringLiteral("*_chaptermetadata.txt"), QStringLiteral("*.damaged")});
}

} // namespace kestrova
