#include "presets/preset_loader.h"

#include "batch/batch_list.h"
#include "platform/checked_read.h"
#include "platform/user_folders.h"
#include "prefs/key_lines.h"
#include "presets/preset_check.h"
#include "presets/preset_format.h"
#include "presets/preset_messages.h"
#include "presets/preset_sections.h"
#include "presets/preset_trust.h"
#include "records/batch_item.h"
#include "records/general_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrova {

namespace {

// No preset comes near this size; a larger file is not read at all.
constexpr qint64 MaxPresetFileSize = qint64{16} * 1024 * 1024;

} // namespace

namespace {

// The folder of a preset source: the per-user folder (0) or the "Presets"
// folder beside the program (1); empty for any other source.
QString presetFolder(qint64 source)
{
    if (source == 0)
        return platform::userDataFolder();
    if (source == 1)
        return platform::programPresetsFolder();
    return QString();
}

} // namespace

QString presetFilePath(const QString& presetName, qint64 source)
{
    if (!presets::isPlainPresetName(presetName))
        return QString();
    const QString folder = presetFolder(source);
    if (folder.isEmpty())
        return QString();
    const QString fileName = presetName + QStringLiteral(".prf");
    QString exact = folder + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(exact))
        return exact;
    // Preset names were looked up on a file system that ignores letter case:
    // "MATROSKA Container [.mkv]" is the file "Matroska Container [.mkv].prf".
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + name;
    }
    return exact;
}

QString presetFolderFilePath(const QString& fileName, qint64 source)
{
    if (!presets::isPlainPresetName(fileName))
        return QString();
    const QString folder = presetFolder(source);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}

std::optional<QByteArray> readPresetFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // A regular file only: a pipe in a preset's place would hold the pick.
    return platform::readRegularFile(path, MaxPresetFileSize).bytes;
}

void applyPresetText(QStringView text, BatchItem& item)
{
    // Hundreds of keys are looked up in the one text.
    const KeyTextIndex index(text);
    readPresetGeneralKeys(text, item);
    readPresetMetadataKeys(text, item);
    readPresetTrimmingKeys(text, item);
    ReadPresetAdvancedKeys(text, item);
    ReadPresetVideoKeys(text, item);
    ReadPresetAudioKeys(text, item);
    readPresetSubtitleKeys(text, item);
    ReadPresetFilterKeys(text, item);
}

QString presetOptionsQuestion(const QString& decodeOptions, const QString& encodeOptions)
{
    QString question = QStringLiteral("This preset adds ffmpeg options of its own:\n");
    if (!decodeOptions.isEmpty())
        question += QStringLiteral("\nCustom Decode options: ") + decodeOptions;
    if (!encodeOptions.isEmpty())
        question += QStringLiteral("\nCustom Encode options: ") + encodeOptions;
    return question + QStringLiteral("\n\nUse them?");
}

QString presetExtensionRefusedMessage(const QString& presetName, const QString& extension)
{
    return QStringLiteral("The preset \"%1\" was not loaded: its file extension \"%2\" is not a plain name "
                          "(letters, digits, \"_\", \"-\" and \"+\" after the dot).")
        .arg(presetName, extension);
}

QString presetEmptyRefusedMessage(const QString& presetName)
{
    return QStringLiteral("The preset \"%1\" was not loaded: its file holds no settings.").arg(presetName);
}

QString presetValueTooLongMessage(const QString& presetName, const QString& key, qsizetype limit)
{
    return QStringLiteral("The preset \"%1\" was not loaded: its value of \"%2\" is longer than the %3 KB a "
                          "preset value may hold.")
        .arg(presetName, key)
        .arg(limit / 1024);
}

namespace {

// The preset's own ffmpeg options, which may be longer than other values.
bool isOptionsKey(QStringView key)
{
    return key.compare(QLatin1String("VideoUserDecodeOptions"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("VideoUserEncodeOptions"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> overlongPresetValue(QStringView text)
{
    // Every value a reader takes ends before the next "</" (or "<"), so no
    // value is longer than the stretch between two "</". The stretch also
    // holds the entry's markup and its key: a little room is left for them.
    constexpr qsizetype Markup = 256;
    const QLatin1String close("</");
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(close, from);
        if (end < 0)
            end = text.size();
        const QStringView stretch = text.mid(from, end - from);
        if (stretch.size() > MaxPresetValueLength + Markup) {
            // The key of the stretch: the name after its last "<key>".
            const qsizetype open = stretch.lastIndexOf(QLatin1String("<key>"), Qt::CaseInsensitive);
            QStringView name = open < 0 ? QStringView() : stretch.mid(open + 5, 64);
            const qsizetype blank = name.indexOf(QLatin1Char(' '));
            if (blank >= 0)
                name = name.left(blank);
            if (!isOptionsKey(name) || stretch.size() > MaxPresetOptionsLength + Markup)
                return name.isEmpty() ? QStringLiteral("(a text outside any entry)") : name.toString();
        }
        from = end + close.size();
    }
    return std::nullopt;
}

std::optional<QString> presetBytesRefusal(const QByteArray& bytes, bool trusted, const QString& presetName)
{
    // Bytes that are no UTF-8 become replacement characters; the rest of
    // the text reads as usual.
    const QString text = QString::fromUtf8(bytes);
    // A file without a single entry would give the item empty codecs.
    if (!text.contains(QLatin1String("<key>"), Qt::CaseInsensitive))
        return presetEmptyRefusedMessage(presetName);
    // Values go into rows, windows and command lines: a value from elsewhere
    // longer than any setting needs is no preset of ours. (A preset this
    // program saved holds what the user typed, and is read as it is.)
    if (const std::optional<QString> key = trusted ? std::nullopt : overlongPresetValue(text)) {
        return presetValueTooLongMessage(presetName, *key,
                                         isOptionsKey(*key) ? MaxPresetOptionsLength : MaxPresetValueLength);
    }
    // The extension is joined to the output's base name: anything but a
    // plain name part could lead the output out of its folder.
    const QString extension = readPresetFileExtension(text);
    if (!presets::isPlainFileExtension(extension))
        return presetExtensionRefusedMessage(presetName, extension);
    // A preset cut short, or one that says two things at once, is not
    // applied in part: nothing of it reaches the item.
    return presetWholeRefusal(text, presetName, !trusted);
}

bool applyPresetBytes(const QByteArray& bytes, bool trusted, const QString& presetName, BatchItem& item,
                      QString* refusal)
{
    if (const std::optional<QString> refused = presetBytesRefusal(bytes, trusted, presetName)) {
        if (refusal)
            *refusal = *refused;
        else
            showPresetMessage(*refused);
        return false;
    }
    const QString text = QString::fromUtf8(bytes);
    // The preset's own options go into the command line as options: from a
    // file of unknown origin they are used only when the user agrees.
    const PresetCustomOptions custom = readPresetCustomOptions(text);
    bool useCustom = true;
    if (!custom.empty() && !trusted) {
        const int remembered = presets::rememberedOptionsAnswer(bytes);
        if (remembered >= 0) {
            useCustom = remembered == 1;
        } else {
            useCustom = askPresetQuestion(presetOptionsQuestion(custom.decode, custom.encode));
            presets::rememberOptionsAnswer(bytes, useCustom);
        }
    }
    applyPresetText(text, item);
    if (!useCustom) {
        GeneralObject& g = requireObject(item.general(), "item without general settings");
        g.EncodeOption_Customdecodeoptions.clear();
        g.EncodeOption_CustomEncodeoptions.clear();
    }
    return true;
}

bool presetGivesVideoRecord(const BatchItem& item)
{
    return !item.sourcePath || !item.VideoStreams.isEmpty() || item.AudioStreams.isEmpty();
}

QString missingPresetMessage(const QString& presetName, qint64 source)
{
    return (source == 1 ? QStringLiteral("The built-in preset \"%1\" is missing or cannot be read.")
                        : QStringLiteral("The preset \"%1\" is missing or cannot be read."))
               .arg(presetName)
        + QStringLiteral(" Nothing was changed.");
}

namespace {

bool isTrustedPreset(const QString& path, qint64 source, const QByteArray& bytes)
{
    return source == 1 || presets::isSavedPreset(QFileInfo(path).fileName(), bytes);
}

bool loadPresetAt(BatchItem& item, const QString& path, const QString& presetName, qint64 source, bool tellWhenMissing,
                  QString* refusal = nullptr)
{
    if (source != 0 && source != 1)
        return false;
    const std::optional<QByteArray> bytes = readPresetFile(path);
    if (!bytes) {
        if (tellWhenMissing)
            showPresetMessage(missingPresetMessage(presetName, source));
        return false;
    }
    return applyPresetBytes(*bytes, isTrustedPreset(path, source, *bytes), presetName, item, refusal);
}

} // namespace

PresetUse presetUse(const QString& presetName, qint64 source)
{
    PresetUse use;
    const QString path = presetFilePath(presetName, source);
    if (path.isEmpty() || (source != 0 && source != 1)) {
        use.refusal = QStringLiteral("\"%1\" is no preset name").arg(presetName);
        return use;
    }
    const platform::RegularFileRead read = platform::readRegularFile(path, MaxPresetFileSize);
    if (!read.bytes) {
        use.refusal = read.missing
            ? QStringLiteral("its file %1 is not there").arg(QDir::toNativeSeparators(path))
            : QStringLiteral("its file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), read.error);
        return use;
    }
    if (const std::optional<QString> refused =
            presetBytesRefusal(*read.bytes, isTrustedPreset(path, source, *read.bytes), presetName)) {
        // The check's own words, without the heading a message has.
        const QString heading = QStringLiteral("was not loaded: ");
        const qsizetype at = refused->indexOf(heading);
        use.refusal = at < 0 ? *refused : refused->mid(at + heading.size());
        if (use.refusal.endsWith(QLatin1Char('.')))
            use.refusal.chop(1);
        return use;
    }
    use.bytes = *read.bytes;
    return use;
}

bool LoadPreset(BatchItem& item, const QString& presetName, qint64 source, bool tellWhenMissing, QString* refusal)
{
    return loadPresetAt(item, presetFilePath(presetName, source), presetName, source, tellWhenMissing, refusal);
}

namespace {

bool loadPresetFileInto(BatchItem& item, const QString& fileName, qint64 source)
{
    const QString presetName =
        fileName.endsWith(QStringLiteral(".prf"), Qt::CaseInsensitive) ? fileName.chopped(4) : fileName;
    return loadPresetAt(item, presetFolderFilePath(fileName, source), presetName, source, true);
}

} // namespace

bool LoadPresetFile(BatchItem& item, const QString& fileName, qint64 source)
{
    return loadPresetFileInto(item, fileName, source);
}

} // namespace kestrova
