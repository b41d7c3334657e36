// The settings reader: LoadPreferences.

#include "prefs/settings_file.h"

#include "batch/flag_scope.h"
#include "batch/time_helpers.h"
#include "platform/bounded_read.h"
#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/key_lines.h"
#include "prefs/output_choice.h"
#include "prefs/preference_table.h"
#include "prefs/preferences.h"
#include "prefs/prefs_host.h"
#include "prefs/settings_units.h"
#include "prefs/window_places.h"
#include "prefs/working_folders.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <variant>

namespace kestrova {

namespace {

constexpr QChar kReplacementCharacter = QChar(0xFFFD);

// Upper bound of the executable count taken from the file, so that a
// hand-edited count cannot make the start-up loop for ages.
constexpr qint64 kMaxExecutableEntries = 10000;

// The most of a settings file's entries that is read (a real one holds a
// few kilobytes); what stands after it counts as cut off.
constexpr qint64 kMaxSettingsTextSize = qint64{16} * 1024 * 1024;
// The longest entry taken: far more than a path or a text needs. A longer
// one (a prefix text pasted by mistake) is left out on its own, and the
// entries after it are read as usual.
constexpr qsizetype kMaxSettingsEntrySize = qsizetype{64} * 1024;
// Without a mapping of the file (a file system that cannot map), the most
// of it that is read.
constexpr qint64 kMaxSettingsReadSize = qint64{64} * 1024 * 1024;

qint64 truncatedInteger(double v)
{
    constexpr double limit = 9.0e15;
    if (v > limit)
        v = limit;
    if (v < -limit)
        v = -limit;
    return qint64(std::trunc(v));
}

// A whole number of a pop-up's rows, nullopt for anything outside them.
std::optional<qint64> rowIn(const std::optional<QString>& value, const QStringList& rows)
{
    if (!value)
        return std::nullopt;
    const auto v = leadingNumberIfAny(*value);
    if (!v)
        return std::nullopt;
    const qint64 row = truncatedInteger(*v);
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    return row;
}

// A text the file holds as it was written: not cut off and free of bytes
// that were not UTF-8.
std::optional<QString> usableText(std::optional<QString> value)
{
    if (value && value->contains(kReplacementCharacter))
        return std::nullopt;
    return value;
}

// The addresses earlier builds had for their own, which the settings files
// they wrote keep: they name no real host, and stand for no address at all,
// not for one the user set.
bool isEarlierBuildsAddress(const QString& text)
{
    static const char* const earlier[] = {"https://kestrova.example/kestrova5.dat", "https://kestrova.example/",
                                          "https://kestrova.example/download.html"};
    return std::any_of(std::begin(earlier), std::end(earlier),
                       [&text](const char* address) { return text.trimmed() == QLatin1String(address); });
}

// Digits only, one to seven of them (what the field accepts).
bool isProbeNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 7)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A preset's load method: 0 a user preset, 1 a built-in one; anything
// else gives the built-in one.
qint64 loadMethod(const QString& value)
{
    const qint64 method = truncatedInteger(leadingNumber(value));
    return method == 0 || method == 1 ? method : DefaultEncodeLoadMethode;
}

bool userPresetExists(const QString& name)
{
    return QFileInfo(QDir(platform::userDataFolder()).filePath(name + QStringLiteral(".prf"))).isFile();
}

// An ffmpeg executable the user put into the per-user folder, as an entry
// of the executable list (not marked); nullopt when there is none.
std::optional<FFmpegExecutableEntry> userFolderExecutable()
{
    const QFileInfo own(QDir(platform::userDataFolder()).filePath(QStringLiteral("ffmpeg")));
    if (!own.isFile())
        return std::nullopt;
    return FFmpegExecutableEntry{QStringLiteral("FFmpeg"), QDir::toNativeSeparators(own.absoluteFilePath()), false};
}

bool anyEmpty(const QString& a, const QString& b, const QString& c)
{
    return a.isEmpty() || b.isEmpty() || c.isEmpty();
}

// Tells the windows on every way out, after the loading flag is down.
class WindowsToldAtEnd {
public:
    WindowsToldAtEnd() = default;
    ~WindowsToldAtEnd()
    {
        prefsHost().preferencesChanged();
        prefsHost().batchListMarginChanged(batchListLeftMargin());
    }
    WindowsToldAtEnd(const WindowsToldAtEnd&) = delete;
    WindowsToldAtEnd& operator=(const WindowsToldAtEnd&) = delete;
};

// What the reader could not take of a settings file.
struct SettingsDamage {
    bool cut = false;            // it ends before its closing lines
    bool tooLarge = false;       // its entries run past kMaxSettingsTextSize
    bool strayText = false;      // it holds text that is no entry
    QStringList overlong;        // "name (size)" of the entries left out for their size
    QSet<QString> refusedNames;  // their names, case-folded: those settings keep their values
    QStringList notUtf8;         // the entries holding bytes that are not UTF-8
    QString unreadable;          // why the file could not be opened or read
    bool notRegularFile = false; // a folder, pipe, device or socket (or a link to one) stands there
    bool any() const
    {
        return cut || tooLarge || strayText || !overlong.isEmpty() || !notUtf8.isEmpty() || !unreadable.isEmpty();
    }
};

class SettingsReader {
public:
    SettingsReader(const QString& text, QSize screen, QSet<QString> refused)
        // A file that lacks its closing line was cut off: there, a key that is
        // not found keeps its value instead of taking the missing-key value.
        : m_reader(text), m_complete(text.contains(QLatin1String("</plist>"), Qt::CaseInsensitive)),
          m_screenHeight(screen.height()), m_screenWidth(screen.width()), m_refused(std::move(refused))
    {}

    void run();

private:
    std::optional<QString> value(const char* name) { return m_reader.takeValue(QString::fromLatin1(name)); }
    std::optional<QString> value(const QString& name) { return m_reader.takeValue(name); }

    // A check box: the key's tested form decides; the other form, or neither
    // form in a whole file, gives the other state; a cut file without either
    // form keeps the box's state.
    void check(const char* name, bool testsOne, bool& target)
    {
        const QString base = QLatin1String(name);
        if (isRefused(base))
            return;
        const QString tested = base + (testsOne ? QStringLiteral(" 1") : QStringLiteral(" 0"));
        const QString other = base + (testsOne ? QStringLiteral(" 0") : QStringLiteral(" 1"));
        if (m_reader.hasKey(tested))
            target = testsOne;
        else if (m_complete || m_reader.hasKey(other))
            target = !testsOne;
    }

    void popup(const char* name, const QStringList& rows, qint64& target)
    {
        // A row outside the pop-up's rows (a hand edit, a player that is gone,
        // fewer processors) keeps the row the pop-up has.
        if (const auto row = rowIn(value(name), rows))
            target = *row;
    }

    // A text entry read with GetKeyValue; a value that `accept` refuses, and
    // a key missing from a whole file, give the empty text.
    template <class Accept>
    void sharedText(const char* key, QString& target, Accept accept)
    {
        const QString keyText = QString::fromLatin1(key) + QLatin1Char(' ');
        if (isRefused(QString::fromLatin1(key)))
            return;
        if (const auto found = usableText(m_reader.findValue(keyText)))
            target = accept(*found) ? *found : QString();
        else if (m_complete && !m_reader.hasKey(keyText))
            target.clear();
    }

    // A window coordinate: taken when it lies between 0 and `limit`
    // (both excluded), otherwise `fallback`; a missing key keeps `target`.
    // The number as read is kept for the writer (see StoredPlace).
    void coordinate(const char* name, StoredPlaceKey key, double limit, qint64 fallback, qint64& target)
    {
        if (const auto v = value(name)) {
            const double c = leadingNumber(*v);
            target = (c > 0 && c < limit) ? truncatedInteger(c) : fallback;
            storedPlace(key) = {true, truncatedInteger(c), target};
        }
    }

    void readGroup(SettingsGroup group);
    void readPreference(const PreferenceRow& row);
    void readWindowPlaces();
    void readPresets();
    void readExecutables();
    void tellAboutExecutables(int folded, const QString& missingInUse);
    void readDestinationFolder();
    void readSubtitleExtractFormat();

    // An entry left out for its size: its setting keeps the value it has,
    // as it would in a cut file.
    bool isRefused(const QString& name) const { return m_refused.contains(name.toCaseFolded()); }

    KeyTextReader m_reader;
    bool m_complete;
    double m_screenHeight;
    double m_screenWidth;
    QSet<QString> m_refused;
};

void SettingsReader::readWindowPlaces()
{
    WindowFrame main = mainWindowFrame();
    if (const auto v = value("Window_Height")) {
        const double h = leadingNumber(*v);
        if (h > 100) {
            main.height = h < m_screenHeight - 50 ? truncatedInteger(h) : truncatedInteger(m_screenHeight * 0.25 * 3);
            setMainWindowFrame(main);
        }
    }
    if (const auto v = value("Window_Width")) {
        const double w = leadingNumber(*v);
        if (w > 200) {
            main.width = w < m_screenWidth - 50 ? truncatedInteger(w) : truncatedInteger(m_screenWidth / 5 * 4.5);
            setMainWindowFrame(main);
        }
    }
    if (const auto v = value("Window_Pos_Top")) {
        const double t = leadingNumber(*v);
        if (t > 0 && t < m_screenHeight - 200) {
            main.top = truncatedInteger(t);
            setMainWindowFrame(main);
        }
    }
    if (const auto v = value("Window_Pos_Left")) {
        const double l = leadingNumber(*v);
        if (l > 0 && l < m_screenWidth - 200) {
            main.left = truncatedInteger(l);
            setMainWindowFrame(main);
        }
    }
    main = mainWindowFrame();

    coordinate("Settings_Pos_Top", StoredPlaceKey::SettingsTop, m_screenHeight - 700, main.top + 20,
               windowPlaces().SettingsWindowTop);
    coordinate("Settings_Pos_Left", StoredPlaceKey::SettingsLeft, m_screenWidth - 100, main.left + 50,
               windowPlaces().SettingsWindowLeft);
    // The writer stores the position the settings window had when it last
    // closed; a run that never closes it keeps the position read here.
    windowPlaces().SettingsWindowSavedTop = windowPlaces().SettingsWindowTop;
    windowPlaces().SettingsWindowSavedLeft = windowPlaces().SettingsWindowLeft;
    coordinate("Advanced_Pos_Top", StoredPlaceKey::AdvancedTop, m_screenHeight - 200, main.top + 20,
               windowPlaces().AdvancedWindowTop);
    coordinate("Advanced_Pos_Left", StoredPlaceKey::AdvancedLeft, m_screenWidth - 100, main.left + 50,
               windowPlaces().AdvancedWindowLeft);
    WindowFrame preview = previewWindowFrame();
    // The preview window keeps a place on the screen: a top past its bottom
    // gives 50, a left more than a screen's width away gives 0.
    if (const auto v = value("Preview_Pos_Top")) {
        const double t = leadingNumber(*v);
        preview.top = t > 0 && t < m_screenHeight ? truncatedInteger(t) : 50;
        setPreviewWindowFrame(preview);
    }
    if (const auto v = value("Preview_Pos_Left")) {
        const double l = leadingNumber(*v);
        preview.left = std::abs(l) < m_screenWidth ? truncatedInteger(l) : 0;
        setPreviewWindowFrame(preview);
    }
}

void SettingsReader::readPresets()
{
    if (const auto v = usableText(value("currentEncodeContainer")))
        outputChoices().CurrentEncodeContainer = *v;
    if (const auto v = usableText(value("currentEncodepreset")))
        outputChoices().CurrentEncodePreset = *v;
    if (const auto v = usableText(value("currentEncodepresetName")))
        outputChoices().CurrentEncodePresetName = *v;
    if (const auto v = value("currentEncodeLoadMethode"))
        outputChoices().CurrentEncodeLoadMethode = loadMethod(*v);

    // The preset name becomes a file name in the per-user folder: it must be
    // a plain name, and a user preset must still be there.
    const QString& name = outputChoices().CurrentEncodePresetName;
    if ((!name.isEmpty() && !isPlainFileName(name))
        || (outputChoices().CurrentEncodeLoadMethode == 0 && !name.isEmpty() && !userPresetExists(name)))
        resetCurrentChoiceToDefault();
    if (anyEmpty(outputChoices().CurrentEncodeContainer, outputChoices().CurrentEncodePreset,
                 outputChoices().CurrentEncodePresetName))
        resetCurrentChoiceToDefault();

    if (const auto v = usableText(value("WatchFolderEncodeContainer")))
        outputChoices().WatchFolderEncodeContainer = *v;
    if (const auto v = usableText(value("WatchFolderEncodepreset")))
        outputChoices().WatchFolderEncodepreset = *v;
    if (const auto v = usableText(value("WatchFolderEncodepresetName")))
        outputChoices().WatchFolderEncodepresetName = *v;
    if (const auto v = value("WatchFolderEncodeLoadMethode"))
        outputChoices().WatchFolderEncodeLoadMethode = loadMethod(*v);
    if (anyEmpty(outputChoices().WatchFolderEncodeContainer, outputChoices().WatchFolderEncodepreset,
                 outputChoices().WatchFolderEncodepresetName)
        || !isPlainFileName(outputChoices().WatchFolderEncodepresetName)) {
        outputChoices().WatchFolderEncodeContainer = outputChoices().CurrentEncodeContainer;
        outputChoices().WatchFolderEncodepreset = outputChoices().CurrentEncodePreset;
        outputChoices().WatchFolderEncodepresetName = outputChoices().CurrentEncodePresetName;
        outputChoices().WatchFolderEncodeLoadMethode = outputChoices().CurrentEncodeLoadMethode;
    }
}

void SettingsReader::readExecutables()
{
    auto& list = prefs().FFmpegExecutables;
    // The count is taken from the entries that follow it: a count that
    // says fewer (a hand edit, "-5") would drop the user's entries at the
    // next save, and one that says more reads nothing more. Indexes that
    // are missing in between are passed over, as the loop always did.
    value("FFmpegBinaryCount");
    const qint64 count = qint64(m_reader.highestIndex(u"FFmpegBinaryPath", qsizetype(kMaxExecutableEntries))) + 1;

    qsizetype selected = -1;
    for (qsizetype i = 0; i < qsizetype(list.size()); ++i) {
        if (list[size_t(i)].isDefault)
            selected = i;
    }
    // An entry whose file is gone stays listed (marked missing), so that
    // nothing the user added disappears without a word; a path listed
    // before is folded into the earlier entry.
    int folded = 0;
    QString missingInUse;
    for (qint64 i = 0; i < count; ++i) {
        const QString index = QString::number(i);
        QString name;
        if (const auto v = usableText(value(QStringLiteral("FFmpegBinaryName") + index)))
            name = *v;
        const auto path = usableText(value(QStringLiteral("FFmpegBinaryPath") + index));
        if (!path || path->isEmpty() || !QDir::isAbsolutePath(*path))
            continue;
        const QFileInfo info(*path);
        const QString native = QDir::toNativeSeparators(info.absoluteFilePath());
        const auto mark = value(QStringLiteral("FFmpegBinaryDefault") + index);
        const bool marked = mark && *mark == QLatin1String("1");
        const auto same = std::find_if(list.begin(), list.end(),
                                       [&native](const FFmpegExecutableEntry& entry) { return entry.path == native; });
        if (same != list.end()) {
            ++folded;
            if (marked && !same->missing)
                selected = same - list.begin();
            continue;
        }
        list.push_back({name, native, false, !info.isFile()});
        if (marked && list.back().missing)
            missingInUse = native;
        else if (marked)
            selected = qsizetype(list.size()) - 1;
    }

    if (list.empty()) {
        // The user's own copy in the per-user folder is used, not marked.
        if (const auto own = userFolderExecutable()) {
            list.push_back(*own);
            ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(own->path);
        }
    } else if (selected < 0) {
        const auto present =
            std::find_if(list.begin(), list.end(), [](const FFmpegExecutableEntry& entry) { return !entry.missing; });
        if (present != list.end())
            selected = present - list.begin();
    }
    for (qsizetype i = 0; i < qsizetype(list.size()); ++i)
        list[size_t(i)].isDefault = i == selected;
    if (selected >= 0 && QFileInfo(list[size_t(selected)].path).isFile())
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(list[size_t(selected)].path);
    tellAboutExecutables(folded, missingInUse);
}

void SettingsReader::tellAboutExecutables(int folded, const QString& missingInUse)
{
    QStringList told;
    if (!missingInUse.isEmpty()) {
        told << QStringLiteral("The FFmpeg file in use was not found: %1").arg(missingInUse);
        told << (ffmpegCapabilities().CurrentFFmpegExecutable
                     ? QStringLiteral("%1 is used instead.")
                           .arg(ffmpegCapabilities().CurrentFFmpegExecutable->nativePath())
                     : QStringLiteral("Add an FFmpeg file in the FFmpeg Manager."));
    }
    if (folded > 0)
        told << QStringLiteral("The FFmpeg Manager listed the same file more than once (%1 repeated entries); "
                               "each file is now listed once.")
                    .arg(folded);
    if (!told.isEmpty())
        prefsHost().showMessage(QStringLiteral("The list of FFmpeg files has changed."),
                                told.join(QStringLiteral("\n\n")));
}

void SettingsReader::readDestinationFolder()
{
    if (const auto v = value("outputPath")) {
        const auto path = usableText(v);
        if (path && QDir::isAbsolutePath(*path) && QFileInfo(*path).isDir())
            workingFolders().OutputPath = makeFile(*path);
        else
            workingFolders().OutputPath = makeFile(defaultOutputFolderPath());
        prefs().PrefOutputFolder = workingFolders().OutputPath->nativePath();
    }
}

void SettingsReader::readSubtitleExtractFormat()
{
    // A row of the extraction window's format pop-up, otherwise its first row.
    if (const auto v = value("SubsExtractToFormat"))
        subtitleExtraction().ExtractSubtitlesFormat = rowIn(v, subtitleExtractFormatRows()).value_or(0);
}

void SettingsReader::readGroup(SettingsGroup group)
{
    switch (group) {
    case SettingsGroup::None:
        break;
    case SettingsGroup::WindowPlaces:
        readWindowPlaces();
        break;
    case SettingsGroup::PresetChoices:
        readPresets();
        break;
    case SettingsGroup::Executables:
        readExecutables();
        break;
    case SettingsGroup::DestinationFolder:
        readDestinationFolder();
        break;
    case SettingsGroup::SubtitleExtractFormat:
        readSubtitleExtractFormat();
        break;
    }
}

void SettingsReader::readPreference(const PreferenceRow& row)
{
    Preferences& p = prefs();
    const char* key = row.key;
    switch (row.reading) {
    case PreferenceReading::NotStored:
        break;
    case PreferenceReading::CheckedByOne:
    case PreferenceReading::ClearedByZero:
        check(key, row.reading == PreferenceReading::CheckedByOne, p.*std::get<bool Preferences::*>(row.field));
        break;
    case PreferenceReading::Row:
        popup(key, row.rows(), p.*std::get<qint64 Preferences::*>(row.field));
        break;
    case PreferenceReading::Digits:
        // Probe size and analyze duration go into command lines: whole numbers only.
        if (const auto v = value(key)) {
            const auto field = std::get<QString Preferences::*>(row.field);
            if (v->isEmpty())
                p.*field = Preferences{}.*field;
            else if (isProbeNumber(*v))
                p.*field = *v;
        }
        break;
    // Prefix, suffix and sub-folder texts become parts of file names.
    case PreferenceReading::NamePart:
        sharedText(key, p.*std::get<QString Preferences::*>(row.field), isSafeNamePart);
        break;
    case PreferenceReading::FolderName:
        sharedText(key, p.*std::get<QString Preferences::*>(row.field),
                   [](const QString& name) { return name.isEmpty() || isPlainFileName(name); });
        break;
    case PreferenceReading::Address:
        if (const auto v = usableText(value(key)); v && !isEarlierBuildsAddress(*v))
            p.*std::get<QString Preferences::*>(row.field) = *v;
        break;
    }
}

void SettingsReader::run()
{
    for (const PreferenceRow& row : settingsFileRows()) {
        if (row.group != SettingsGroup::None)
            readGroup(row.group);
        else
            readPreference(row);
    }
}

void missingFileDefaults(QSize screen)
{
    WindowFrame main = mainWindowFrame();
    main.height = truncatedInteger(screen.height() * 0.25 * 3);
    main.width = truncatedInteger(screen.width() / 5.0 * 4.5);
    setMainWindowFrame(main);
    main = mainWindowFrame(); // the window may have kept another size
    // Centred, but never off the screen's top left corner (the window may
    // be larger than the screen): a place the next start reads back as it
    // was written.
    main.left = std::max<qint64>(0, truncatedInteger(double(screen.width() - main.width) * 0.5));
    main.top = std::max<qint64>(0, truncatedInteger(double(screen.height() - main.height) * 0.5));
    setMainWindowFrame(main);

    if (auto own = userFolderExecutable()) {
        auto& list = prefs().FFmpegExecutables;
        for (auto& entry : list)
            entry.isDefault = false;
        own->isDefault = true;
        list.push_back(*own);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(own->path);
    }
}

QString sizeText(qint64 bytes)
{
    if (bytes >= qint64{1024} * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

// The position of `tag` (ASCII, letter case ignored) in `bytes` at or after
// `from`; -1 when there is none.
qsizetype findTag(QByteArrayView bytes, QByteArrayView tag, qsizetype from)
{
    const qsizetype last = bytes.size() - tag.size();
    for (qsizetype at = from; at <= last; ++at) {
        const void* lt = std::memchr(bytes.data() + at, '<', size_t(last - at + 1));
        if (!lt)
            return -1;
        at = static_cast<const char*>(lt) - bytes.data();
        if (qstrnicmp(bytes.data() + at, tag.data(), tag.size()) == 0)
            return at;
    }
    return -1;
}

// A name for the message: the content up to its first blank, at most 64
// bytes of it, as text.
QString entryName(QByteArrayView content)
{
    QByteArrayView name = content.first(std::min<qsizetype>(content.size(), 64));
    const qsizetype blank = name.indexOf(' ');
    if (blank >= 0)
        name = name.first(blank);
    const QString text = QString::fromUtf8(name).trimmed();
    return text.isEmpty() ? QStringLiteral("(an entry without a name)") : text;
}

// The file's bytes without the entries longer than kMaxSettingsEntrySize
// (each named in `damage`), up to kMaxSettingsTextSize; `digest` takes the
// digest of every byte read. Entries are cut as
// the key-line readers cut them: "<key>", the content up to the next
// "</key", the next entry after it.
QByteArray readSettingsEntries(QFile& file, SettingsDamage& damage, std::optional<QByteArray>& digest)
{
    const qint64 size = file.size();
    QByteArray read;
    QByteArrayView bytes;
    // A file of gigabytes is mapped, not read: only what is kept is copied.
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (mapped) {
        bytes = QByteArrayView(reinterpret_cast<const char*>(mapped), size);
    } else {
        read = platform::readAtMost(file, kMaxSettingsReadSize + 1);
        if (read.size() > kMaxSettingsReadSize) {
            read.truncate(kMaxSettingsReadSize);
            damage.tooLarge = true;
        }
        bytes = read;
    }
    QByteArray kept;
    qsizetype copied = 0; // bytes[0, copied) are dealt with
    const auto keep = [&](qsizetype end) {
        const qsizetype room = kMaxSettingsTextSize - kept.size();
        if (end - copied > room) {
            kept += bytes.sliced(copied, room);
            damage.tooLarge = true;
            copied = bytes.size();
            return false;
        }
        kept += bytes.sliced(copied, end - copied);
        copied = end;
        return true;
    };
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = findTag(bytes, "<key>", pos);
        if (open < 0)
            break;
        const qsizetype contentStart = open + 5;
        const qsizetype close = findTag(bytes, "</key", contentStart);
        const qsizetype contentEnd = close < 0 ? bytes.size() : close;
        if (contentEnd - contentStart > kMaxSettingsEntrySize) {
            if (!keep(open))
                break;
            const QString name = entryName(bytes.sliced(contentStart));
            damage.overlong << name + QStringLiteral(" (") + sizeText(contentEnd - contentStart) + QLatin1Char(')');
            damage.refusedNames.insert(name.toCaseFolded());
            // The whole entry goes, its closing "</key>" with it.
            copied = close < 0 ? bytes.size() : close + 5;
            if (copied < bytes.size() && bytes[copied] == '>')
                ++copied;
        }
        if (close < 0)
            break;
        pos = close + 5;
        if (pos - copied > kMaxSettingsTextSize - kept.size()) {
            keep(pos);
            break;
        }
    }
    if (copied < bytes.size())
        keep(bytes.size());
    digest = settingsFileDigest(bytes);
    if (mapped)
        file.unmap(mapped);
    return kept;
}

// True when the text between two entries holds more than the envelope:
// blanks and line ends, elements ("<false/>", the header's), and the ">"
// that ends the "</key" before.
bool holdsStrayText(QStringView between)
{
    for (qsizetype i = 0; i < between.size(); ++i) {
        const QChar c = between[i];
        if (c.isSpace() || c == QLatin1Char('>'))
            continue;
        if (c != QLatin1Char('<'))
            return true;
        const qsizetype end = between.indexOf(QLatin1Char('>'), i);
        if (end < 0)
            return true;
        i = end;
    }
    return false;
}

void findDamage(const QString& text, SettingsDamage& damage)
{
    const std::vector<KeyEntry> entries = keyEntries(text);
    const QString trimmed = QStringView(text).trimmed().toString();
    // An empty file holds nothing to lose (a save from long ago that died).
    if (trimmed.isEmpty())
        return;
    if (!text.contains(QLatin1String("</plist>"), Qt::CaseInsensitive)
        || (!entries.empty() && entries.back().close < 0))
        damage.cut = true;
    qsizetype from = 0;
    for (const KeyEntry& entry : entries) {
        if (holdsStrayText(QStringView(text).mid(from, entry.open - from)))
            damage.strayText = true;
        if (entry.name.contains(kReplacementCharacter) || entry.value.contains(kReplacementCharacter))
            damage.notUtf8 << entry.name.toString();
        from = entry.close < 0 ? text.size() : entry.close + 5;
    }
    if (holdsStrayText(QStringView(text).mid(from)))
        damage.strayText = true;
    if (entries.empty())
        damage.strayText = true;
}

// A copy of the damaged file kept before, byte for byte the file now;
// empty when there is none.
QString earlierCopyOf(const QString& path)
{
    const QFileInfo original(path);
    const QDir folder = original.absoluteDir();
    for (const QFileInfo& copy :
         folder.entryInfoList({original.fileName() + QStringLiteral(".*.damaged")}, QDir::Files | QDir::Hidden)) {
        if (copy.size() != original.size())
            continue;
        QFile a;
        QFile b;
        if (platform::openRegularFileForReading(a, path)
            || platform::openRegularFileForReading(b, copy.absoluteFilePath()))
            continue;
        bool same = true;
        while (same && !a.atEnd())
            same = a.read(qint64{1024} * 1024) == b.read(qint64{1024} * 1024);
        if (same && b.atEnd())
            return copy.absoluteFilePath();
    }
    return {};
}

// Copies the settings file beside itself through the checked save: the
// copy's path, or nullopt with the reason.
std::optional<QString> copySettingsFile(const QString& path, QString& copyPath)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    copyPath = path + QLatin1Char('.') + stamp + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(copyPath) || QFileInfo(copyPath).isSymLink(); ++n)
        copyPath = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".damaged");
    QFile in;
    if (std::optional<QString> refused = platform::openRegularFileForReading(in, path))
        return refused;
    platform::CheckedSave out(copyPath);
    if (!out.open())
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray block = in.read(qint64{1024} * 1024);
        if (in.error() != QFileDevice::NoError)
            return in.errorString();
        if (!out.write(block))
            return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

// Keeps the file that could not be read whole beside the one the next save
// writes, and tells the user once what was not read and where the file is.
// When no copy can be made, the file is not written in this run.
void keepDamagedFile(const SettingsDamage& damage)
{
    const QString path = settingsFilePath();
    // A link leads to a file of someone else's, which the settings would be
    // written into: neither it nor the link is touched.
    const bool link = QFileInfo(path).isSymLink();
    // What is no file of settings is neither copied nor replaced.
    QString copy = damage.notRegularFile || link ? QString() : earlierCopyOf(path);
    std::optional<QString> failure;
    if (damage.notRegularFile)
        failure = damage.unreadable;
    else if (link)
        failure = QStringLiteral("it is a link");
    else if (copy.isEmpty())
        failure = copySettingsFile(path, copy);
    QStringList told;
    if (!damage.unreadable.isEmpty())
        told << QStringLiteral("The file could not be read: %1.").arg(damage.unreadable);
    if (damage.cut)
        told << QStringLiteral("The file ends early: it was cut off.");
    if (damage.tooLarge)
        told << QStringLiteral("The file is larger than %1: what stands after that was not read.")
                    .arg(sizeText(kMaxSettingsTextSize));
    if (damage.strayText)
        told << QStringLiteral("The file holds text that is not Kestrova's settings.");
    if (!damage.overlong.isEmpty())
        told << QStringLiteral("These values are longer than the %1 a setting may hold and were not read: %2.")
                    .arg(sizeText(kMaxSettingsEntrySize), damage.overlong.join(QStringLiteral(", ")));
    if (!damage.notUtf8.isEmpty())
        told << QStringLiteral("These values hold bytes that are not UTF-8 text and were not read: %1.")
                    .arg(damage.notUtf8.join(QStringLiteral(", ")));
    told << QStringLiteral("The settings that could be read are used; the others have their first values.");
    if (!failure) {
        told << QStringLiteral("The file as it was is kept as %1").arg(QDir::toNativeSeparators(copy));
    } else if (link && !damage.notRegularFile) {
        settingsGuards().DamagedFileNotKept = true;
        told << QStringLiteral("%1 is a link to %2, which Kestrova could not read whole as its settings: Kestrova "
                               "leaves both as they are and does not save its settings in this run.")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(platform::linkTargetOf(path)));
    } else if (damage.notRegularFile) {
        settingsGuards().DamagedFileNotKept = true;
        told << QStringLiteral("Kestrova leaves %1 as it is and does not save its settings in this run.")
                    .arg(QDir::toNativeSeparators(path));
    } else {
        // Without a copy the file is not replaced: it stays for the user.
        settingsGuards().DamagedFileNotKept = true;
        told << QStringLiteral("A copy of the file could not be made (%1): Kestrova leaves %2 as it is and does "
                               "not save its settings in this run.")
                    .arg(*failure, QDir::toNativeSeparators(path));
    }
    prefsHost().showMessage(
        QStringLiteral("Kestrova could not read all of its settings file %1.").arg(QDir::toNativeSeparators(path)),
        told.join(QStringLiteral("\n\n")));
}

} // namespace

void LoadPreferences()
{
    const WindowsToldAtEnd tellWindows;
    const LoadingSettingsScope loading;
    for (auto key : {StoredPlaceKey::SettingsTop, StoredPlaceKey::SettingsLeft, StoredPlaceKey::AdvancedTop,
                     StoredPlaceKey::AdvancedLeft})
        storedPlace(key) = StoredPlace{};
    const QSize screen = mainScreenSize();
    // Without a stored place the settings window opens 20 below where the
    // main window was at the start.
    windowPlaces().SettingsWindowTop = mainWindowFrame().top + 20;
    SettingsDamage damage;
    std::optional<QByteArray> fileDigest;
    // What a later save compares the file and the values with, on every way out.
    const auto remember = qScopeGuard([&fileDigest] { rememberSettingsAsRead(fileDigest); });
    try {
        const QString path = settingsFilePath();
        QFile file(path);
        if (!file.exists()) {
            missingFileDefaults(screen);
            // A link to nothing is no file to save through either: it is
            // left as it is, and told as the other kinds are.
            const std::optional<QString> dangling = platform::notRegularFileReason(path);
            if (!dangling)
                return;
            damage.unreadable = *dangling;
            damage.notRegularFile = true;
        } else if (const std::optional<QString> refused = platform::openRegularFileForReading(file, path)) {
            // A pipe, a device or a folder in the file's place is not
            // opened: an open of a pipe would hold the start until a writer
            // came.
            damage.unreadable = *refused;
            damage.notRegularFile = platform::notRegularFileReason(path).has_value();
        } else {
            const QByteArray bytes = readSettingsEntries(file, damage, fileDigest);
            if (file.error() != QFileDevice::NoError)
                damage.unreadable = file.errorString();
            file.close();
            // Bytes that are not UTF-8 become replacement characters; the
            // values holding them are not taken.
            const QString text = QString::fromUtf8(bytes);
            findDamage(text, damage);
            SettingsReader reader(text, screen, damage.refusedNames);
            reader.run();
        }
    } catch (...) {
        // A failure while reading ends the reading: what was applied stays,
        // and the start-up goes on.
    }
    if (damage.any())
        keepDamagedFile(damage);
}

} // namespace kestrova
