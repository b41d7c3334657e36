/*
 * Keeps the list of ffmpeg executables, which lives in the preferences, in step with a second list
 * of information texts and with the one executable in use. Registering a file checks it, marks its
 * row, makes it current, empties the batch and saves. Choosing a row runs in three stages: pick
 * the row, read its file by checksum and test run, then store what was read. Removing a row goes
 * back through those stages to bring another one into use. Rows and texts share an index, so both
 * lists must change together.
 */
#include "ffmpeg/executables.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "ffmpeg/checksum.h"
#include "ffmpeg/ffmpeg_args.h"
#include "ffmpeg/ffmpeg_check.h"
#include "ffmpeg/measured_tables.h"
#include "ffmpeg/registration_notice.h"
#include "platform/installed.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kestrova {

namespace {

platform::Installed<FFmpegHost> g_installed;
// A count, not a flag, so that locks may overlap: with two alive and one destroyed it is 1, and
// changes stay refused until it is back at 0.
int g_changeLocks = 0;

// The information text of each row, kept while the program runs. It follows
// the rows; when the list was changed elsewhere (the settings reader), the
// texts are dropped.
std::vector<QString>& infoCache()
{
    static std::vector<QString> cache;
    return cache;
}

// Compares sizes only, so code that adds or erases a row here must do the same to the cache. To be
// called before the cache is indexed by row.
void syncCache()
{
    std::vector<QString>& cache = infoCache();
    if (cache.size() != ffmpegExecutableList().size())
        cache.assign(ffmpegExecutableList().size(), QString());
}

} // namespace

FFmpegHost& ffmpegHost()
{
    return g_installed.get();
}

void setFFmpegHost(FFmpegHost* host)
{
    g_installed.set(host);
}

ExecutableRegistrations& executableRegistrations()
{
    static ExecutableRegistrations notifier;
    return notifier;
}

std::vector<FFmpegExecutableEntry>& ffmpegExecutableList()
{
    return prefs().FFmpegExecutables;
}

// Searches from the end, so the last marked row wins if several are marked; -1 when none is.
qint64 selectedExecutableRow()
{
    const auto& list = ffmpegExecutableList();
    for (qint64 i = qint64(list.size()) - 1; i >= 0; --i) {
        if (list[size_t(i)].isDefault)
            return i;
    }
    return -1;
}

// A row outside the list, such as -1, clears every mark.
void selectExecutableRow(qint64 row)
{
    auto& list = ffmpegExecutableList();
    for (qint64 i = 0; i < qint64(list.size()); ++i)
        list[size_t(i)].isDefault = (i == row);
}

ExecutableChangeLock::ExecutableChangeLock()
{
    ++g_changeLocks;
}

ExecutableChangeLock::~ExecutableChangeLock()
{
    --g_changeLocks;
}

bool executableChangeAllowed()
{
    return g_changeLocks == 0;
}

RegistrationResult registerFFmpegExecutable(const QString& path, const QString& name)
{
    RegistrationResult result;
    if (!executableChangeAllowed()) {
        result.refusedWhileImporting = true;
        return result;
    }
    return registerCheckedFFmpegExecutable(path, name, checkExecutableFile(path, false));
}

RegistrationResult registerCheckedFFmpegExecutable(const QString& path, const QString& name,
                                                   const CheckJudgement& check)
{
    RegistrationResult result;
    if (!executableChangeAllowed()) {
        result.refusedWhileImporting = true;
        return result;
    }
    // Handed back even when the check fails; the list and the executable in use are still
    // untouched then.
    result.checkText = check.text;
    if (!isFFmpegVersionText(check.text))
        return result;

    // Must come before the row is added: with 3 rows and 3 texts both grow to 4, while a sync
    // between the two insertions would see 4 against 3 and drop every text.
    syncCache();
    // A file that is listed already is chosen again, not listed twice.
    auto& list = ffmpegExecutableList();
    // Rows are matched by this absolute path. It does not resolve links, so a link and its target
    // count as two rows.
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    auto row = std::find_if(list.begin(), list.end(), [&native](const auto& entry) { return entry.path == native; });
    if (row == list.end()) {
        list.push_back({name, native, false});
        infoCache().push_back(QString());
        // Adding to the vector may move its storage, so the iterator is taken anew.
        row = list.end() - 1;
    }
    // The file has just passed its check, so an earlier missing mark no longer holds. A row found
    // by its path keeps its old name.
    row->missing = false;
    selectExecutableRow(row - list.begin());
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(native);
    setFFmpegCapabilities(check, true);
    result.registered = true;
    measuredTables().useTableOf(native);

    emptyBatchForExecutableChange();
    SavePreferences();
    emit executableRegistrations().registered(result.checkText);
    return result;
}

// Only the file name is kept: "/a/ffmpeg" and "/b/ffmpeg" share one target, and the later copy
// replaces the earlier.
QString userFolderCopyPath(const QString& source)
{
    return platform::userDataFolder() + QLatin1Char('/') + QFileInfo(source).fileName();
}

std::optional<QString> copyExecutableToUserFolder(const QString& source)
{
    if (!platform::ensureUserDataFolder())
        return std::nullopt;
    const QString target = userFolderCopyPath(source);
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    if (!sourceInfo.isFile())
        return std::nullopt;
    // Copying a file onto itself would delete it first.
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        return target;
    // Copy beside the target, then put the copy in its place, so that a
    // failed copy never leaves a half-written executable under the name.
    const QString partial = target + QStringLiteral(".partial");
    // QFile::copy does not overwrite, so a leftover partial file would make every later copy fail.
    QFile::remove(partial);
    // A copy cut short by a full disk is no executable: its size must be
    // the source's.
    if (!QFile::copy(source, partial) || QFileInfo(partial).size() != sourceInfo.size()) {
        QFile::remove(partial);
        return std::nullopt;
    }
    QFile::setPermissions(partial, sourceInfo.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    // exists() follows links and is false for a dangling one, hence the second test. QFile::rename
    // does not overwrite either, so the name must be free first.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        if (!QFile::remove(target)) {
            QFile::remove(partial);
            return std::nullopt;
        }
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return std::nullopt;
    }
    return target;
}

void emptyBatchForExecutableChange()
{
    // Counts down so that a removal does not shift the items still to be visited.
    for (qint64 i = BatchItems.lastIndex(); i >= 0; --i)
        removeBatchItem(i, RemovedBy::User);
    ffmpegHost().batchEmptied();
}

// Three outcomes: a text means nothing is left to read, a path means the file must be read first,
// and neither means the choice was refused.
FFmpegRowUse chooseFFmpegRow(qint64 row)
{
    auto& list = ffmpegExecutableList();
    if (list.empty())
        return {QString(), QString()};
    if (row < 0 || row >= qint64(list.size()))
        return {};
    if (!executableChangeAllowed())
        return {};
    // A missing file is never the one in use.
    if (list[size_t(row)].missing)
        return {};
    syncCache();
    const QString path = list[size_t(row)].path;
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(path);
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return {QString(), QString()};
    measuredTables().useTableOf(path);
    const QString& cached = infoCache()[size_t(row)];
    if (!cached.isEmpty())
        return {cached, QString()};
    return {std::nullopt, path};
}

// Works from its arguments alone and touches neither the rows nor the cached texts.
FFmpegRowReading readFFmpegRowInfo(const QString& path, const QString& algorithm)
{
    FFmpegRowReading reading;
    reading.checksum = GetFileChecksum(algorithm, makeFile(path));
    reading.codecs = platform::runToEnd(ffmpeg::pathArgument(path), checkArguments(true), ffmpeg::CheckTimeoutMs);
    return reading;
}

QString takeFFmpegRowInfo(const QString& path, const QString& algorithm, const FFmpegRowReading& reading)
{
    const CheckJudgement judgement = judgeCheckRun(path, reading.codecs);
    QString text = QStringLiteral("HASH ") + algorithm + reading.checksum + QStringLiteral("\r\n\r\n") + judgement.text;
    syncCache();
    const auto& list = ffmpegExecutableList();
    // Found by path, not by index, because rows may have moved since the row was chosen.
    for (size_t row = 0; row < list.size(); ++row) {
        if (list[row].path == path)
            infoCache()[row] = text;
    }
    // A reading that arrives after another file came into use must not overwrite that file's
    // capabilities.
    const File& current = ffmpegCapabilities().CurrentFFmpegExecutable;
    if (current && current->path() == path)
        setFFmpegCapabilities(judgement, false);
    return text;
}

std::optional<QString> useFFmpegRow(qint64 row, const QString& algorithm)
{
    const FFmpegRowUse use = chooseFFmpegRow(row);
    if (use.read.isEmpty())
        return use.text;
    return takeFFmpegRowInfo(use.read, algorithm, readFFmpegRowInfo(use.read, algorithm));
}

void clearExecutableInfoCache()
{
    infoCache().assign(ffmpegExecutableList().size(), QString());
}

// Resolves the parent folder, not the file itself, so a link lying in the user folder counts as
// inside wherever it points.
bool isInUserFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(platform::userDataFolder()).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && folder == parent;
}

RemovalResult removeSelectedFFmpegExecutable(ExecutableRemoval kind, const QString& algorithm)
{
    return removeFFmpegExecutable(selectedExecutableRow(), kind, algorithm);
}

RemovalResult removeFFmpegExecutable(qint64 row, ExecutableRemoval kind, const QString& algorithm)
{
    RemovalResult result;
    if (!executableChangeAllowed())
        return result;
    if (row < 0 || row >= qint64(ffmpegExecutableList().size()))
        return result;
    syncCache();
    auto& list = ffmpegExecutableList();
    // A copy, since erasing the row destroys the entry and the path is needed before and after
    // other steps.
    const QString path = list[size_t(row)].path;
    if (kind == ExecutableRemoval::DeleteFile && isInUserFolder(path)) {
        // QFile::remove takes a link away without touching what it points to.
        result.fileDeleted = QFile::remove(path);
    }
    const bool wasInUse = list[size_t(row)].isDefault;
    measuredTables().stopMeasuringOf(path);
    list.erase(list.begin() + row);
    infoCache().erase(infoCache().begin() + row);
    result.removed = true;
    if (!wasInUse)
        return result; // a row not in use (a missing file): the one in use stays
    selectExecutableRow(-1);
    ffmpegCapabilities().CurrentFFmpegExecutable.reset();
    // The first row whose file is present takes over: with row 0 missing and row 1 present, row 1.
    // If none is, row 0 is passed and the text comes out empty, whether the list is empty or all
    // its files are missing.
    const auto present = std::find_if(list.begin(), list.end(), [](const auto& entry) { return !entry.missing; });
    result.infoText = useFFmpegRow(present == list.end() ? 0 : present - list.begin(), algorithm).value_or(QString());
    return result;
}

} // namespace kestrova
