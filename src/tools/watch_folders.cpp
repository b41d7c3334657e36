#include "tools/watch_folders.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "batch/program_end.h"
#include "media/import_driver.h"
#include "media/new_item.h"
#include "platform/checked_read.h"
#include "platform/command_text.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "tools/tools_host.h"
#include "tools/watch_folder_presets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <set>
#include <utility>

namespace kestrova {

bool WatchFoldersLoaded = false;

namespace {

constexpr int SendPeriodMs = 4000;
// How long the program's end waits for the watch files' writes.
constexpr int kProgramEndWritesMs = 1000;
// How often a file's running import is looked at.
constexpr int ImportLookMs = 50;

bool isInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QString writeFailure(const QString& path, const QString& error)
{
    return QStringLiteral("The watch folder file ") + QDir::toNativeSeparators(path)
        + QStringLiteral(" could not be written.\n\n") + error;
}

QString readFailure(const QString& path, const QString& error)
{
    return QStringLiteral("The watch folder file ") + QDir::toNativeSeparators(path)
        + QStringLiteral(" could not be read.\n\n") + error;
}

// The causes outside a file that a job can fail for, as ffmpeg and the
// system name them: the output's disk is full, or its folder cannot be
// written. Empty for any other failure.
QString outsideCauseOf(const QString& failure)
{
    for (const char* cause : {"No space left on device", "Disk quota exceeded", "Read-only file system",
                              "Permission denied", "is not writable"}) {
        if (failure.contains(QLatin1String(cause), Qt::CaseInsensitive))
            return QLatin1String(cause);
    }
    return {};
}

// Why a start was refused for its output folder ("is not writable",
// "does not exist"); empty for a refusal of another kind.
QString outputFolderCauseOf(const QString& refusal)
{
    static const QRegularExpression folder(
        QStringLiteral("The destination folder \"[^\\n]*\" (is not writable|does not exist)\\."));
    return folder.match(refusal).captured(1);
}

bool isSpaceCause(const QString& cause)
{
    return cause == QLatin1String("No space left on device") || cause == QLatin1String("Disk quota exceeded");
}

// Two names of one file, by the names alone: the window's thread asks no
// file system (a file named through a link is found by the looks beside
// it, tools/watch_file_looks.h).
bool sameFile(const QString& a, const QString& b)
{
    return a == b || QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

WatchFolderServices WatchFolderServices::program()
{
    WatchFolderServices s;
    s.now = [] { return QDateTime::currentDateTime(); };
    s.readStamp = platform::readFileStamp;
    s.openForWritingAmong = [](const QStringList& paths) {
        return platform::ProcOpenFileCheck().openForWritingAmong(paths);
    };
    s.makeWatcher = [] { return std::make_unique<platform::PollingDirectoryWatcher>(); };
    s.importRunning = importIsRunning;
    s.importFiles = [](ImportRequest request) { ImportFilesToBatch(std::move(request)); };
    s.takeRefusal = takeWatchFolderRefusal;
    s.checkLength = startLengthCheck;
    s.dropEarlierItems = [](const QString& path) {
        std::vector<BatchItemPtr> earlier;
        for (const BatchItemPtr& item : BatchItems) {
            if (item && item->fromWatchFolder && item->sourcePath && sameFile(item->sourcePath->path(), path)) {
                if (item->IsConverting || item->status != StatusIdle)
                    return false;
                earlier.push_back(item);
            }
        }
        // Their outputs stay: the new content is encoded beside them.
        for (const BatchItemPtr& item : earlier) {
            const qint64 row = BatchItems.indexOf(item);
            if (row >= 0)
                removeBatchItem(row, RemovedBy::Program);
        }
        if (!earlier.empty())
            toolsHost().refreshBatchList();
        return true;
    };
    s.batchOutputs = [] {
        QStringList outputs;
        for (const BatchItemPtr& item : BatchItems) {
            if (!item)
                continue;
            for (const File& output : {item->outputFile, item->outputPreviewFile}) {
                if (output)
                    outputs << output->path();
            }
        }
        return outputs;
    };
    s.watchedItemStates = [] {
        // The items are matched by their path first, and only a file no
        // item names so by its cleaned path; one item queued or encoding
        // makes its file wait.
        struct States {
            QHash<QString, WatchedItemState> byPath;
            QHash<QString, WatchedItemState> byCleanPath;
        };
        auto states = std::make_shared<States>();
        const auto note = [](QHash<QString, WatchedItemState>& into, const QString& path, WatchedItemState state) {
            WatchedItemState& known = into[path];
            if (known != WatchedItemState::Waiting)
                known = state;
        };
        for (const BatchItemPtr& item : BatchItems) {
            if (!item || !item->fromWatchFolder || !item->sourcePath)
                continue;
            const WatchedItemState state =
                item->IsConverting || item->status != StatusIdle ? WatchedItemState::Waiting : WatchedItemState::Idle;
            const QString& source = item->sourcePath->path();
            note(states->byPath, source, state);
            note(states->byCleanPath, QDir::cleanPath(source), state);
        }
        return [states](const QString& path) {
            if (const auto found = states->byPath.constFind(path); found != states->byPath.constEnd())
                return found.value();
            return states->byCleanPath.value(QDir::cleanPath(path), WatchedItemState::Gone);
        };
    };
    s.takeRemovedByUser = kestrova::takeRemovedByUser;
    s.isRemovedByUser = kestrova::isRemovedByUser;
    s.outsideCauseGone = [](const QString& cause, const QString& folder, qint64 sourceSize) {
        const QFileInfo info(folder);
        if (folder.isEmpty() || !info.isDir() || !info.isWritable())
            return false;
        if (!isSpaceCause(cause))
            return true;
        // Room for an output about the size of its source, and a little more.
        const QStorageInfo storage(folder);
        return storage.isValid() && storage.bytesAvailable() >= std::max<qint64>(sourceSize, 0) + qint64{1024} * 1024;
    };
    s.isBatchOutput = [](const QString& path) {
        for (const BatchItemPtr& item : BatchItems) {
            if (!item)
                continue;
            for (const File& output : {item->outputFile, item->outputPreviewFile}) {
                if (output && sameFile(output->path(), path))
                    return true;
            }
            // The other files its runs write (separate audio tracks, split
            // channels) are named in its lines; its source is not one.
            if (item->sourcePath && sameFile(item->sourcePath->path(), path))
                continue;
            for (const QString& line : item->plan.runs()) {
                if (line.contains(path) && platform::splitCommandLine(line).contains(path))
                    return true;
            }
        }
        return false;
    };
    return s;
}

WatchFolderController::WatchFolderController(WatchFolderServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    m_sendTimer =
        std::make_unique<WatchTimer>(SendPeriodMs, m_services.timersRun, [this] { TimerCheckFilesToSend_Action(); });
}

WatchFolderController::~WatchFolderController()
{
    for (const auto& folder : WatchFolder)
        folder->removeWatchFolder();
}

// ---------------------------------------------------------------- for the folders

QString WatchFolderController::logTime() const
{
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::ShortFormat);
}

void WatchFolderController::indexLastRow()
{
    const size_t index = m_rows.size() - 1;
    m_rowsOfPath[m_rows[index].path].push_back(index);
}

void WatchFolderController::appendRow(PendingFile row)
{
    m_rows.push_back(std::move(row));
    indexLastRow();
    const size_t index = m_rows.size() - 1;
    if (m_rows[index].status == QLatin1String(PendingAdded)) {
        if (const std::optional<size_t> before = rowBeforeItLeft(index)) {
            // Back after it left: what was measured of it stands, so a file
            // back as it left settles at the next tick. Its earlier row is
            // done with; a reading of it that still runs is dropped.
            PendingFile& earlier = m_rows[*before];
            if (earlier.modified && earlier.size.toLongLong() > 0) {
                m_rows[index].size = earlier.size;
                m_rows[index].modified = earlier.modified;
            }
            if (earlier.checkingLength) {
                earlier.checkingLength = false;
                if (const auto check = m_lengthChecks.find(earlier.path); check != m_lengthChecks.end()) {
                    check->second.release()->deleteLater();
                    m_lengthChecks.erase(check);
                }
                m_readings.erase(earlier.path);
            }
        }
    }
    emit pendingFilesChanged();
}

void WatchFolderController::appendLog(const QString& text)
{
    loadLog();
    m_log += text;
    m_logLineEnds += text.count(QLatin1Char('\n'));
    emit logAppended(text);
    // The last lines only: a folder left running for months keeps a log of
    // a few pages. The lines past them go from its front, counted as they
    // come rather than looked for from its end at each entry.
    if (m_logLineEnds > LogLinesKept) {
        qsizetype at = -1;
        for (qsizetype drop = m_logLineEnds - LogLinesKept; drop > 0; --drop)
            at = m_log.indexOf(QLatin1Char('\n'), at + 1);
        m_log.remove(0, at + 1);
        m_logLineEnds = LogLinesKept;
        emit logFrontDropped(at + 1);
    }
    saveLog();
}

void WatchFolderController::loadLog()
{
    if (m_logLoaded)
        return;
    m_logLoaded = true;
    const QString log = watchFilePath(WatchLogFileName);
    QString error;
    if (const std::optional<QByteArray> bytes = readWatchFile(log, &error)) {
        clearFailure(log);
        // The saved log is what this log began with, unless entries came
        // before it was read: they stay, after it.
        const QString saved = QString::fromUtf8(*bytes);
        if (!m_log.startsWith(saved)) {
            m_log = saved + m_log;
            m_logLineEnds = m_log.count(QLatin1Char('\n'));
            emit logReplaced();
        }
    } else if (!error.isEmpty()) {
        reportFailure(log, readFailure(log, error));
    }
}

void WatchFolderController::beginEntries()
{
    ++m_entriesBegun;
}

void WatchFolderController::endEntries()
{
    if (m_entriesBegun > 0 && --m_entriesBegun == 0 && std::exchange(m_entriesToSave, false))
        saveLog();
}

void WatchFolderController::saveLog()
{
    if (m_entriesBegun > 0) {
        m_entriesToSave = true;
        return;
    }
    if (holdSaveForProgramEnd(false))
        return;
    writeFile(watchFilePath(WatchLogFileName), m_log.toUtf8());
}

void WatchFolderController::writeFile(const QString& path, QByteArray bytes)
{
    const auto tell = [this, path](const std::optional<QString>& error) {
        if (error)
            reportFailure(path, writeFailure(path, *error));
        else
            clearFailure(path);
    };
    if (m_services.savesBeside) {
        writeWatchFileBeside(path, std::move(bytes), this, tell);
        return;
    }
    QString error;
    tell(writeWatchFile(path, bytes, &error) ? std::nullopt : std::optional<QString>(error));
}

void WatchFolderController::noteAddedWhileOff()
{
    if (m_enabled || m_toldWatchingOff)
        return;
    m_toldWatchingOff = true;
    appendLog(logTime()
              + QStringLiteral(" - Watching is off: the files added to the watch folders are not taken until "
                               "\"Enable Watch Folder\" is checked.\n\n"));
}

bool WatchFolderController::isBatchOutput(const QString& path) const
{
    return m_services.isBatchOutput && m_services.isBatchOutput(path);
}

void WatchFolderController::showMessage(const QString& message) const
{
    toolsHost().showMessage(message);
}

QString WatchFolderController::fileEntry(const QString& path, const QString& text) const
{
    return logTime() + QStringLiteral("  -  ") + path + QLatin1Char('\n') + text + QStringLiteral("\n\n");
}

PendingFile* WatchFolderController::rowWithOpenJob(const QString& path)
{
    // By its path first, then by its cleaned path.
    for (const bool byLinks : {false, true}) {
        for (size_t i = m_rows.size(); i-- > 0;) {
            PendingFile& row = m_rows[i];
            if ((row.job == PendingJob::Open || row.job == PendingJob::Refused)
                && (byLinks ? sameFile(row.path, path) : row.path == path))
                return &row;
        }
    }
    return nullptr;
}

QHash<QString, size_t> WatchFolderController::liveRows() const
{
    // The rows read back from "watchData.dat" tell of earlier runs: a row
    // this run listed comes after all of them, wherever it stands.
    QHash<QString, size_t> live;
    for (const bool restored : {true, false}) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].restored == restored)
                live.insert(m_rows[i].path, i);
        }
    }
    return live;
}

std::optional<size_t> WatchFolderController::rowBeforeItLeft(size_t index) const
{
    const auto rows = m_rowsOfPath.constFind(m_rows[index].path);
    if (rows == m_rowsOfPath.constEnd())
        return std::nullopt;
    std::optional<size_t> found;
    for (const bool restored : {true, false}) {
        for (const size_t i : *rows) {
            if (i == index && !restored)
                return found;
            if (m_rows[i].restored == restored && m_rows[i].status != QLatin1String(PendingRemoved))
                found = i;
        }
    }
    return found;
}

WatchFolderItem* WatchFolderController::folderHolding(const QString& path) const
{
    for (const auto& folder : WatchFolder) {
        if (isInside(path, folder->volumetoWatch))
            return folder.get();
    }
    return nullptr;
}

bool WatchFolderController::overlapsWatched(const QString& folder, const WatchFolderItem* besides) const
{
    for (const auto& watched : WatchFolder) {
        if (watched.get() == besides)
            continue;
        const QString& other = watched->volumetoWatch;
        if (folder == other || isInside(folder, other) || isInside(other, folder))
            return true;
    }
    return false;
}

void WatchFolderController::reportFailure(const QString& path, const QString& message)
{
    if (m_failedFiles.contains(path))
        return;
    m_failedFiles.insert(path);
    showMessage(message);
}

void WatchFolderController::clearFailure(const QString& path)
{
    m_failedFiles.remove(path);
}

// ---------------------------------------------------------------- the window's events

void WatchFolderController::open()
{
    if (WatchFoldersLoaded)
        return;
    closeAll();
    loadLog();
    loadFolderList();
    WatchFoldersLoaded = true;
}

void WatchFolderController::addFolder(const QString& chosen)
{
    const QString folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    // The folder's row shows at once; its first listing, beside the window,
    // tells whether it is empty (hidden entries count: every file in the
    // folder would be a file to send), and the rest is decided with it
    // (folderListed).
    WatchFolder.push_back(std::make_unique<WatchFolderItem>(*this));
    WatchFolder.back()->watchFolderSetup(folder, QString::fromLatin1(DefaultEncodePreset), std::nullopt,
                                         WatchFolderItem::FirstLook::Add);
    emit foldersChanged();
}

void WatchFolderController::folderListingHeld(const WatchFolderItem& folder)
{
    appendLog(logTime() + QStringLiteral("  -  ") + platform::notAnsweringText(folder.volumetoWatch + QLatin1Char('/'))
              + QStringLiteral(" It is watched once it answers; the other folders go on.\n\n"));
    emit foldersChanged();
}

void WatchFolderController::folderRescanHeld(const WatchFolderItem& folder, bool held)
{
    if (held)
        tellNotAnswering(folder.volumetoWatch);
    else
        tellAnswersAgain(folder.volumetoWatch);
    emit foldersChanged();
}

void WatchFolderController::tellNotAnswering(const QString& folder)
{
    // Once, whether the folder's rescan or a look at its files found it.
    if (m_toldNotAnswering.contains(folder))
        return;
    m_toldNotAnswering.insert(folder);
    appendLog(logTime() + QStringLiteral("  -  ") + platform::notAnsweringText(folder + QLatin1Char('/'))
              + QStringLiteral(" Its files wait until it answers; the other folders go on.\n\n"));
}

void WatchFolderController::tellAnswersAgain(const QString& folder)
{
    // Once neither its look nor its rescan waits on it any longer.
    if (folderDoesNotAnswer(folder) || !m_toldNotAnswering.remove(folder))
        return;
    appendLog(logTime() + QStringLiteral("  -  ") + QDir::toNativeSeparators(folder)
              + QStringLiteral("\nThe folder answers again: its files go on.\n\n"));
}

void WatchFolderController::folderListed(WatchFolderItem& folder, const platform::FirstListing& found, bool wasHeld)
{
    const auto at = std::find_if(WatchFolder.begin(), WatchFolder.end(),
                                 [&folder](const auto& item) { return item.get() == &folder; });
    if (at == WatchFolder.end())
        return;
    const QString path = folder.volumetoWatch;
    const QString native = QDir::toNativeSeparators(path);
    // The folder is let go as the last step: its listing's answer runs here.
    const auto refuse = [&](const QString& message) {
        at->get()->removeWatchFolder();
        std::unique_ptr<WatchFolderItem> gone = std::move(*at);
        WatchFolder.erase(at);
        emit foldersChanged();
        if (!message.isEmpty())
            showMessage(message);
    };
    if (wasHeld) {
        appendLog(logTime() + QStringLiteral("  -  ") + native + QStringLiteral("\nThe folder answers again.\n\n"));
    }
    switch (folder.listedFor()) {
    case WatchFolderItem::FirstLook::Add:
        if (found.read && !found.empty) {
            refuse(QStringLiteral("There are already files in the selected directory.\n\n"
                                  "Please make sure it is empty before adding a watch folder."));
            return;
        }
        // A folder inside a watched one would list each of its files twice.
        if (overlapsWatched(path, &folder)) {
            refuse(native + QStringLiteral(" is already being watched."));
            return;
        }
        if (breaksWatchFolderPath(path)) {
            refuse(native
                   + QStringLiteral(" cannot be watched: the watch folder list cannot keep a path that holds "
                                    "\"+++\" or a line break."));
            return;
        }
        // One the watcher refuses is listed and kept all the same; its eye
        // tries again.
        if (!found.begun)
            folder.showRefusal();
        saveFolderList();
        saveKnownFiles();
        break;
    case WatchFolderItem::FirstLook::Load:
        // A folder that is gone is left out.
        if (!found.exists) {
            refuse({});
            return;
        }
        [[fallthrough]];
    case WatchFolderItem::FirstLook::Eye:
        if (!found.begun)
            folder.showRefusal();
        break;
    }
    emit foldersChanged();
}

void WatchFolderController::removeFolder(int row)
{
    if (row >= 0 && size_t(row) < WatchFolder.size()) {
        WatchFolder[size_t(row)]->removeWatchFolder();
        WatchFolder.erase(WatchFolder.begin() + row);
    }
    emit foldersChanged();
    saveFolderList();
    saveKnownFiles();
}

void WatchFolderController::clearLog()
{
    m_log.clear();
    m_logLineEnds = 0;
    m_logLoaded = true;
    emit logReplaced();
    QFile::remove(watchFilePath(WatchDataFileName));
    QFile::remove(watchFilePath(WatchLogFileName));
    m_fileRows.clear();
}

bool WatchFolderController::setEnabled(bool checked)
{
    if (checked) {
        if (WatchFolder.empty()) {
            showMessage(QStringLiteral("There are no watchfolders yet."));
            return false;
        }
        loadWatchFolder();
        // Hand-overs whose import has ended count as sent now, not at the
        // next look at the import.
        if (!m_services.importRunning || !m_services.importRunning())
            markHandOversSent();
        // A file whose start was refused is tried again now (the cause may
        // be gone); its failed item goes first.
        const QHash<QString, size_t> live = liveRows();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            PendingFile& row = m_rows[i];
            if (row.job != PendingJob::Refused || row.importing || row.status != QLatin1String(PendingSent)
                || live.value(row.path) != i)
                continue;
            row.status = QString::fromLatin1(PendingAdded);
            row.retake = true;
            row.takenAgain = QStringLiteral("Its start was refused before: taken again");
        }
        m_enabled = true;
        m_toldWatchingOff = false;
        m_sendTimer->setMode(WatchTimer::Multiple);
        // The user's preferences stay as they are: what watching needs (a
        // start once imported, no command-line editor, an output outside
        // the watched folder) goes with each item a folder sends
        // (BatchItem::fromWatchFolder).
    } else {
        m_enabled = false;
        m_sendTimer->setMode(WatchTimer::Off);
    }
    return checked;
}

void WatchFolderController::toggleFolder(int row)
{
    if (row < 0 || size_t(row) >= WatchFolder.size())
        return;
    WatchFolderItem& folder = *WatchFolder[size_t(row)];
    folder.WatchFolderisEnable = !folder.WatchFolderisEnable;
    if (folder.WatchFolderisEnable)
        folder.watchFolderStart();
    else
        folder.watchFolderStop();
    emit foldersChanged();
}

void WatchFolderController::choosePreset(int row, const std::optional<WatchPresetPick>& pick)
{
    if (!pick || pick->title || row < 0 || size_t(row) >= WatchFolder.size())
        return;
    WatchPresetChoice choice;
    if (const WatchFolderPresetRow* builtin = findWatchFolderPreset(pick->text)) {
        choice = builtinWatchChoice(*builtin);
    } else {
        outputChoices().WatchFolderEncodeLoadMethode = 0;
        // A user preset is read from the file it was listed from.
        const QString file = pick->userFile.isEmpty() ? pick->text + QStringLiteral(".prf") : pick->userFile;
        const std::optional<WatchPresetChoice> read = readUserPresetChoice(file);
        if (!read)
            return;
        choice = *read;
        // One the import would not load would give the folder's files the
        // program's default under this preset's name.
        if (const QString refused = userPresetRefusal(choice); !refused.isEmpty()) {
            showMessage(QStringLiteral("The preset \"") + pick->text
                        + QStringLiteral("\" cannot be given to a watch folder: ") + refused
                        + QStringLiteral(". The folder keeps its preset."));
            return;
        }
    }
    if (breaksWatchField(choice.presetName)) {
        showMessage(QStringLiteral("The preset \"") + pick->text
                    + QStringLiteral("\" cannot be given to a watch folder: the watch folder list cannot keep a "
                                     "preset name that holds \"+++\" or a line break, or ends in \"+\"."));
        return;
    }
    setWatchFolderChoice(choice);
    WatchFolder[size_t(row)]->WatchFolderPreset = outputChoices().WatchFolderEncodepresetName;
    saveFolderList();
    emit foldersChanged();
}

void WatchFolderController::closeAll()
{
    // A file whose import still runs goes on into the batch without this
    // list: it is saved as sent, so that the next list does not offer it
    // again.
    markHandOversSent();
    // A file being read settles anew when it is watched again; what the
    // looks asked so far answer is dropped.
    m_lengthChecks.clear();
    m_readings.clear();
    m_handOverWaits.clear();
    m_handOverAnswers.clear();
    m_handOverPass.reset();
    m_passPresets.reset();
    ++m_lookGeneration;
    bool unfollowed = false;
    for (PendingFile& row : m_rows) {
        row.checkingLength = false;
        // A job that runs goes on without the list, which cannot learn of
        // its end: the file is not taken again. A refused one stays to be
        // taken again.
        if (row.job == PendingJob::Open) {
            row.job = PendingJob::Ended;
            unfollowed = true;
        }
    }
    if (unfollowed && m_dataLoaded)
        saveWatchFolder();
    if (!WatchFolder.empty())
        saveKnownFiles();
    while (!WatchFolder.empty()) {
        WatchFolder.back()->removeWatchFolder();
        WatchFolder.pop_back();
    }
    emit foldersChanged();
}

void WatchFolderController::appendJobLog(const QString& text)
{
    appendLog(text);
    saveWatchFolder();
}

void WatchFolderController::noteFile(const QString& path, const QString& text)
{
    appendLog(fileEntry(path, text));
}

void WatchFolderController::watchedJobEnded(const QString& path, const QString& logEntry, WatchedJobEnd end,
                                            const QString& failure, const QString& output)
{
    if (PendingFile* row = rowWithOpenJob(path)) {
        // Its import has done its part for this file, whatever the rest of
        // the request is still doing: the file is sent, and its end is
        // kept with it now.
        markSent(*row);
        const QString cause = end == WatchedJobEnd::Failed ? outsideCauseOf(failure) : QString();
        const QString outputFolder = output.isEmpty() ? QString() : QFileInfo(output).absolutePath();
        if (end == WatchedJobEnd::Encoded) {
            row->job = PendingJob::Encoded;
        } else if (end == WatchedJobEnd::Interrupted) {
            row->interrupted = true;
        } else if (!cause.isEmpty()) {
            row->job = PendingJob::FailedOutside;
            row->outsideCause = cause;
            row->outputFolder = outputFolder;
        } else {
            row->job = PendingJob::Ended;
        }
    }
    // A list that has not read its file yet would write it without the
    // rows stored there: it learns of the end when it is loaded, not now.
    if (!m_dataLoaded)
        return;
    appendLog(logEntry);
    saveWatchFolder();
}

void WatchFolderController::noteItemsTheUserDropped()
{
    if (!m_dataLoaded || !m_services.watchedItemStates)
        return;
    bool changed = false;
    // The batch is read once, at the first row that asks.
    std::function<WatchedItemState(const QString&)> stateOf;
    for (PendingFile& row : m_rows) {
        if (row.job != PendingJob::Open || row.importing || row.interrupted)
            continue;
        // As the program ends only the user's removal of its item ends a
        // row: a row of a file the user took nothing away of is passed over
        // unasked (a file no item names is looked for through the links of
        // every item, which asks the file system for each: at a big import's
        // end, hundreds of rows times hundreds of items).
        if (programIsEnding() && m_services.isRemovedByUser && !m_services.isRemovedByUser(row.path))
            continue;
        if (!stateOf)
            stateOf = m_services.watchedItemStates();
        const WatchedItemState state = stateOf(row.path);
        // As the program ends, its own stop takes the queued items off the
        // queue: only an item the user removed is the user's doing then. A
        // file with no item left is done only where the user removed it:
        // the import makes no more items once the program is ending, and
        // the files it still held are not the user's doing either.
        if (state == WatchedItemState::Waiting || (state == WatchedItemState::Idle && programIsEnding()))
            continue;
        if (state == WatchedItemState::Gone && m_services.takeRemovedByUser && !m_services.takeRemovedByUser(row.path))
            continue;
        row.job = PendingJob::Ended;
        changed = true;
        appendLog(fileEntry(row.path,
                            state == WatchedItemState::Gone ? QStringLiteral("Removed from the batch: not encoded")
                                                            : QStringLiteral("Taken off the queue: not encoded")));
    }
    if (changed) {
        emit pendingFilesChanged();
        saveWatchFolder();
    }
}

bool WatchFolderController::waitsForCause(const PendingFile& row, size_t index,
                                          const QHash<QString, size_t>& live) const
{
    // A file that failed so again and again waits for the next start.
    return m_services.outsideCauseGone && row.job == PendingJob::FailedOutside && !row.importing
        && row.status == QLatin1String(PendingSent) && row.outsideRetakes < OutsideRetakesKept
        && live.value(row.path) == index;
}

void WatchFolderController::retakeWhenCauseGone(const WatchLookAnswer& answer)
{
    if (answer.causesGone.isEmpty())
        return;
    const QHash<QString, size_t> live = liveRows();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        PendingFile& row = m_rows[i];
        if (!waitsForCause(row, i, live) || !answer.causesGone.contains(row.path))
            continue;
        ++row.outsideRetakes;
        row.status = QString::fromLatin1(PendingAdded);
        row.retake = true;
        row.takenAgain = row.startRefused
            ? QStringLiteral("Its output folder can be written now: taken again")
            : QStringLiteral("It failed for \"%1\"; that is gone: taken again").arg(row.outsideCause);
        row.startRefused = false;
    }
}

void WatchFolderController::watchedStartRefused(const QString& path, const QString& reason, const QString& outputFolder)
{
    // An output folder that cannot be written or is not there is a cause
    // outside the file: it is taken again at the first tick that finds the
    // folder writable, with nobody to switch watching off and on.
    const QString cause = outputFolder.isEmpty() ? QString() : outputFolderCauseOf(reason);
    if (PendingFile* row = rowWithOpenJob(path)) {
        markSent(*row);
        if (cause.isEmpty()) {
            row->job = PendingJob::Refused;
        } else {
            row->job = PendingJob::FailedOutside;
            row->outsideCause = cause;
            row->outputFolder = outputFolder;
            row->startRefused = true;
        }
    }
    if (!m_dataLoaded)
        return;
    appendLog(fileEntry(path,
                        reason
                            + (cause.isEmpty()
                                   ? QStringLiteral("\nTaken again when watching is next switched on, or at the "
                                                    "next start.")
                                   : QStringLiteral("\nTaken again once the folder can be written, or at the next "
                                                    "start."))));
    saveWatchFolder();
}

void WatchFolderController::folderFilesChanged()
{
    saveKnownFiles();
}

void WatchFolderController::saveKnownFiles()
{
    // A file listed but not yet in "watchData.dat" is left out: a later run
    // lists it again rather than never.
    QSet<QString> stored;
    for (const size_t k : m_fileRows) {
        if (k < m_rows.size())
            stored.insert(m_rows[k].path);
    }
    QSet<QString> unstored;
    for (const PendingFile& row : m_rows) {
        if (row.status != QLatin1String(PendingRemoved) && !stored.contains(row.path))
            unstored.insert(row.path);
    }
    KnownWatchFiles known;
    for (const auto& folder : WatchFolder) {
        // A folder with no watch has seen nothing: what an earlier run kept
        // of it stays unknown rather than empty (and as it was while its
        // first listing is out).
        if (const std::optional<QSet<QString>> seen = folder->knownToKeep())
            known[folder->volumetoWatch] = *seen - unstored;
    }
    writeFile(watchFilePath(WatchKnownFileName), knownFilesText(known));
}

// ---------------------------------------------------------------- the looks beside the window

std::optional<platform::FileStamp> WatchFolderController::rowStamp(const PendingFile& row)
{
    bool isNumber = false;
    const qint64 size = row.size.toLongLong(&isNumber);
    if (!isNumber || !row.modified)
        return std::nullopt;
    return platform::FileStamp{size, *row.modified};
}

QString WatchFolderController::lookKey(const QString& path) const
{
    if (const WatchFolderItem* folder = folderHolding(path))
        return folder->volumetoWatch;
    return QFileInfo(path).absolutePath();
}

bool WatchFolderController::looking() const
{
    return std::any_of(m_looks.begin(), m_looks.end(), [](const auto& look) { return look.second.out; })
        || std::any_of(WatchFolder.begin(), WatchFolder.end(), [](const auto& folder) { return folder->listing(); });
}

bool WatchFolderController::folderDoesNotAnswer(const QString& folder) const
{
    const auto found = m_looks.find(folder);
    if (found != m_looks.end() && found->second.out && found->second.toldHeld)
        return true;
    return std::any_of(WatchFolder.begin(), WatchFolder.end(), [&folder](const auto& item) {
        return (item->listingHeld() || item->rescanHeld()) && item->volumetoWatch == folder;
    });
}

WatchLookAsk WatchFolderController::askFor(const QString& key, int what) const
{
    WatchLookAsk ask;
    // One ask a file, whatever it is asked for.
    std::map<QString, size_t> asked;
    const auto askFile = [&](const PendingFile& row, bool whyNotTaken, bool againstOutputs) {
        const auto [at, added] = asked.emplace(row.path, ask.files.size());
        if (added)
            ask.files.push_back({row.path, rowStamp(row)});
        WatchedFileAsk& file = ask.files[at->second];
        file.whyNotTaken = file.whyNotTaken || whyNotTaken;
        file.againstOutputs = file.againstOutputs || againstOutputs;
    };
    const QHash<QString, size_t> live = liveRows();
    if (what & LookTick) {
        const QStringList outputs = m_services.batchOutputs ? m_services.batchOutputs() : QStringList();
        bool renameLook = false;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const PendingFile& row = m_rows[i];
            if (waitsForCause(row, i, live) && row.outputFolder == key)
                ask.causes.push_back({row.path, row.outsideCause, row.outputFolder, row.size.toLongLong()});
            if (live.value(row.path) != i || row.importing || lookKey(row.path) != key)
                continue;
            if (row.status == QLatin1String(PendingAdded) && !row.checkingLength) {
                askFile(row, true, !outputs.isEmpty());
                renameLook = renameLook || (!row.renameLooked && !row.retake);
            } else if (row.status == QLatin1String(PendingSent) && folderHolding(row.path)) {
                askFile(row, false, false);
            }
        }
        if (!ask.files.empty() && !outputs.isEmpty())
            ask.outputs = outputs;
        // The files a new one may have been renamed from: is each still there?
        if (renameLook) {
            for (const PendingFile& earlier : m_rows) {
                if (earlier.status == QLatin1String(PendingSent) && !earlier.renamedAway && earlier.modified
                    && (earlier.job == PendingJob::Open || earlier.job == PendingJob::Encoded)
                    && lookKey(earlier.path) == key && !ask.existence.contains(earlier.path))
                    ask.existence << earlier.path;
            }
        }
    }
    // The settled files, for the hand-over that follows each look (the end
    // of the last reading hands over the files read before it).
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PendingFile& row = m_rows[i];
        if (row.status == QLatin1String(PendingUploaded) && !row.importing && !row.checkingLength
            && live.value(row.path) == i && lookKey(row.path) == key)
            askFile(row, false, false);
    }
    if (what & LookReading) {
        for (const PendingFile& row : m_rows) {
            if (row.checkingLength && m_readings.count(row.path) && lookKey(row.path) == key)
                askFile(row, false, false);
        }
    }
    return ask;
}

void WatchFolderController::requestLook(const QString& key, int what)
{
    FolderLooks& folder = m_looks[key];
    if (folder.out) {
        // A tick's look is not taken twice in a row: the files it measures
        // settle by staying the same from one tick to the next.
        folder.wanted |= what & ~LookTick;
        return;
    }
    WatchLookAsk ask = askFor(key, what);
    if (ask.empty())
        return;
    folder.out = true;
    WatchLookServices services{m_services.readStamp, m_services.openForWritingAmong, m_services.outsideCauseGone};
    auto answer = std::make_shared<WatchLookAnswer>();
    const quint64 generation = m_lookGeneration;
    // The folder named with its closing "/": a look held there holds that
    // folder, not the folders beside it.
    platform::workBeside(
        this, {key + QLatin1Char('/')},
        [answer, ask = std::move(ask), services = std::move(services)] { *answer = lookAtWatchedFiles(ask, services); },
        [this, key, what, answer, generation] { lookAnswered(key, what, *answer, generation); },
        [this, key](const QString&) { folderHeld(key); }, m_services.lookBound);
}

void WatchFolderController::folderHeld(const QString& key)
{
    FolderLooks& folder = m_looks[key];
    if (folder.toldHeld || !folder.out)
        return;
    folder.toldHeld = true;
    // The folder the look was for, whichever of its paths holds it.
    tellNotAnswering(key);
    emit foldersChanged();
    // A hand-over does not wait for it, nor do the files read elsewhere.
    if (m_handOverWaits.count(key))
        handOverLookCame(key, nullptr);
    else if (m_enabled
             && std::any_of(m_readings.begin(), m_readings.end(),
                            [&](const auto& reading) { return lookKey(reading.first) == key; })
             && !readingsWaited())
        handOverSettled();
}

bool WatchFolderController::readingsWaited() const
{
    if (!m_lengthChecks.empty())
        return true;
    return std::any_of(m_readings.begin(), m_readings.end(),
                       [this](const auto& reading) { return !folderDoesNotAnswer(lookKey(reading.first)); });
}

void WatchFolderController::lookAnswered(const QString& key, int what, const WatchLookAnswer& answer,
                                         quint64 generation)
{
    FolderLooks& folder = m_looks[key];
    folder.out = false;
    const int wanted = std::exchange(folder.wanted, 0);
    if (std::exchange(folder.toldHeld, false)) {
        tellAnswersAgain(key);
        emit foldersChanged();
    }
    // Asked before the list was closed, or as the program ends: nothing
    // more is taken from it.
    if (generation != m_lookGeneration || programIsEnding())
        return;
    beginEntries();
    const auto saveEntries = qScopeGuard([this] { endEntries(); });
    const QHash<QString, size_t> live = liveRows();
    if (what & LookTick) {
        retakeWhenCauseGone(answer);
        // The stamps of the files sent, read at the first rename looked
        // for, hold for this walk only.
        m_sentByStamp.reset();
        const auto forgetStamps = qScopeGuard([this] { m_sentByStamp.reset(); });
        // Rows by index only: the list can grow while it is walked. A
        // file's earlier rows are done with: only its live row is measured.
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const PendingFile& row = m_rows[i];
            if (row.importing || row.checkingLength || row.status != QLatin1String(PendingAdded)
                || live.value(row.path) != i)
                continue;
            if (const auto look = answer.files.find(row.path); look != answer.files.end())
                measureAdded(i, look->second, answer);
        }
    }
    if (what & LookReading) {
        for (size_t i = m_rows.size(); i-- > 0;) {
            const auto reading = m_readings.find(m_rows[i].path);
            const auto look = answer.files.find(m_rows[i].path);
            if (!m_rows[i].checkingLength || reading == m_readings.end() || look == answer.files.end())
                continue;
            const LengthReading read = reading->second;
            m_readings.erase(reading);
            confirmReading(i, read, look->second);
        }
    }
    // After the walk: a file found changed now is measured again at the
    // next tick, like any other.
    if (what & LookTick) {
        tellKeptBeforeDeath(key, answer);
        findChangedSentFiles(key, answer);
    }
    // What settled goes now, with the other folders' of the tick or the
    // hand-over waiting for this one. The files read against their headers
    // go together, once the last reading has ended; a file still read goes
    // after it.
    if (m_handOverWaits.count(key))
        handOverLookCame(key, &answer);
    else if ((what & LookReading) && m_enabled && !readingsWaited())
        handOverSettled(key, &answer);
    else if (what & LookHandOver)
        handOverAll({{key, answer}});
    emit pendingFilesChanged();
    if (wanted)
        requestLook(key, wanted);
}

// ---------------------------------------------------------------- the send timer

void WatchFolderController::TimerCheckFilesToSend_Action()
{
    m_sendTimer->setMode(WatchTimer::Off);
    // The program is ending: the timer stays off, and what waits is taken
    // at the next start.
    if (programIsEnding())
        return;
    noteItemsTheUserDropped();
    beginEntries();
    const auto saveEntries = qScopeGuard([this] { endEntries(); });
    // Each folder holding a file to measure, to hand over or to look at
    // again, and each output folder a job failed in for a cause outside its
    // file, is looked at beside the window; its answer goes on with its
    // files on a later turn. The timer does not wait for the answers: a
    // folder that does not answer holds only its own files.
    std::set<QString> keys;
    const QHash<QString, size_t> live = liveRows();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PendingFile& row = m_rows[i];
        if (waitsForCause(row, i, live))
            keys.insert(row.outputFolder);
        if (live.value(row.path) != i || row.importing || row.checkingLength)
            continue;
        if (row.status == QLatin1String(PendingAdded) || row.status == QLatin1String(PendingUploaded)
            || (row.status == QLatin1String(PendingSent) && folderHolding(row.path)))
            keys.insert(lookKey(row.path));
    }
    std::set<QString> looked;
    for (const QString& key : keys) {
        requestLook(key, LookTick);
        if (m_looks[key].out && !m_looks[key].toldHeld)
            looked.insert(key);
    }
    // The files settled in all of them go together, in the list's order.
    awaitForHandOver(looked);
    emit pendingFilesChanged();
    if (m_enabled)
        m_sendTimer->setMode(WatchTimer::Single);
}

void WatchFolderController::tellKeptBeforeDeath(const QString& key, const WatchLookAnswer& answer)
{
    for (PendingFile& row : m_rows) {
        if (row.encodedBeforeDeath.isEmpty() || lookKey(row.path) != key)
            continue;
        const auto look = answer.files.find(row.path);
        if (look == answer.files.end())
            continue;
        const QString output = std::exchange(row.encodedBeforeDeath, QString());
        // Gone from its place: the Trash took it before the end, or the
        // user did since.
        const std::optional<platform::FileStamp>& stamp = look->second.stamp;
        if (!stamp || QString::number(stamp->size) != row.size || (row.modified && *row.modified != stamp->modified))
            continue;
        // Its output was checked whole before the end, not since: the
        // source stays, and the log says so once.
        appendLog(fileEntry(row.path,
                            QStringLiteral("Not sent to the Trash: Kestrova ended after its encode to ")
                                + QDir::toNativeSeparators(output)
                                + QStringLiteral(" and before the source went. The source stays where "
                                                 "it is.")));
    }
}

void WatchFolderController::findChangedSentFiles(const QString& key, const WatchLookAnswer& answer)
{
    // The live row of a path tells what became of its file.
    const QHash<QString, size_t> live = liveRows();
    for (const size_t i : live) {
        PendingFile& row = m_rows[i];
        if (row.status != QLatin1String(PendingSent) || row.importing || !folderHolding(row.path)
            || lookKey(row.path) != key)
            continue;
        const auto look = answer.files.find(row.path);
        if (look == answer.files.end() || !look->second.stamp)
            continue;
        const platform::FileStamp& stamp = *look->second.stamp;
        const bool sameSize = QString::number(stamp.size) == row.size;
        // A row read back from the file has its length only.
        if (!row.modified) {
            row.modified = stamp.modified;
            if (sameSize)
                continue;
        } else if (sameSize && *row.modified == stamp.modified) {
            continue;
        }
        row.status = QString::fromLatin1(PendingAdded);
        row.size = QString::number(stamp.size);
        row.modified = stamp.modified;
        row.retake = true;
    }
}

void WatchFolderController::measureAdded(size_t index, const WatchedFileLook& look, const WatchLookAnswer& answer)
{
    if (look.batchOutput) {
        // A file the batch writes, named through a link: never taken.
        PendingFile& row = m_rows[index];
        row.status = QString::fromLatin1(PendingRemoved);
        row.size = QStringLiteral("-1");
        appendLog(fileEntry(row.path, QStringLiteral("Not taken: a file Kestrova writes")));
        return;
    }
    if (!look.stamp) {
        // A pipe, a device, a link to one or to nothing: it waits, and the
        // log says why, once.
        PendingFile& row = m_rows[index];
        if (look.notTaken && !row.toldNotTaken) {
            row.toldNotTaken = true;
            appendLog(fileEntry(row.path, QStringLiteral("Not taken: ") + *look.notTaken));
        }
        return;
    }
    const platform::FileStamp& stamp = *look.stamp;
    m_rows[index].toldNotTaken = false;
    if (takeAsReturned(index, stamp) || takeAsRenamed(index, stamp, answer))
        return;
    PendingFile& row = m_rows[index];
    bool isNumber = false;
    const qint64 last = row.size.toLongLong(&isNumber);
    const bool unchanged = isNumber && stamp.size == last && row.modified && *row.modified == stamp.modified;
    // The writers were looked for only for a file that had settled.
    const bool settled = unchanged && stamp.size > 0 && !look.openForWriting;
    if (stamp.size > 0) {
        row.toldEmpty = false;
    } else if (unchanged && !row.toldEmpty) {
        // Empty for a whole period: it waits, and the log says why.
        row.toldEmpty = true;
        appendLog(fileEntry(row.path, QStringLiteral("Waiting: empty file")));
    }
    row.size = QString::number(stamp.size);
    row.modified = stamp.modified;
    if (!settled) {
        // Written to again: what it reads now is read again once it settles.
        row.heldShort.clear();
        return;
    }
    // Held and unchanged since: it is not waited for any longer (the
    // hand-over tells it).
    if (!row.heldShort.isEmpty())
        row.status = QString::fromLatin1(PendingUploaded);
    else
        checkLength(index);
}

bool WatchFolderController::takeAsReturned(size_t index, const platform::FileStamp& stamp)
{
    PendingFile& row = m_rows[index];
    if (row.returnLooked || row.retake)
        return false;
    const std::optional<size_t> before = rowBeforeItLeft(index);
    if (before && m_rows[*before].importing)
        return true; // its import decides first
    row.returnLooked = true;
    if (!before)
        return false;
    PendingFile& earlier = m_rows[*before];
    // Sent before and back as it left: its job goes on, or it is done. A
    // file back changed, or whose job did not encode it, is a new file.
    const bool unchanged = earlier.modified && *earlier.modified == stamp.modified
        && earlier.size == QString::number(stamp.size) && stamp.size > 0;
    if (earlier.status != QLatin1String(PendingSent) || !unchanged
        || (earlier.job != PendingJob::Open && earlier.job != PendingJob::Encoded))
        return false;
    row.status = QString::fromLatin1(PendingSent);
    row.size = QString::number(stamp.size);
    row.modified = stamp.modified;
    row.renameLooked = true;
    // The row that follows its job is the file's live one.
    row.job = std::exchange(earlier.job, PendingJob::None);
    row.interrupted = std::exchange(earlier.interrupted, false);
    noteSentStamp(index);
    appendLog(fileEntry(row.path, QStringLiteral("Back in the Watch Folder as it left: not encoded again")));
    saveWatchFolder();
    return true;
}

void WatchFolderController::noteSentStamp(size_t index)
{
    const PendingFile& row = m_rows[index];
    if (m_sentByStamp && row.status == QLatin1String(PendingSent) && row.modified) {
        std::vector<size_t>& rows = (*m_sentByStamp)[{row.size, *row.modified}];
        if (rows.empty() || rows.back() < index)
            rows.push_back(index);
        else if (std::find(rows.begin(), rows.end(), index) == rows.end())
            rows.insert(std::upper_bound(rows.begin(), rows.end(), index), index);
    }
}

bool WatchFolderController::takeAsRenamed(size_t index, const platform::FileStamp& stamp, const WatchLookAnswer& answer)
{
    PendingFile& row = m_rows[index];
    // Once, when the file is first measured; a file sent before that
    // changed is sent again whatever it matches.
    if (row.renameLooked || row.retake || stamp.size <= 0)
        return false;
    row.renameLooked = true;
    const WatchFolderItem* folder = folderHolding(row.path);
    if (!folder)
        return false;
    // The latest such file: a file renamed twice was last known by its
    // second name. The files sent are found by their stamps, read once in
    // the walk of a look's answer, however many new files it measures.
    if (!m_sentByStamp) {
        m_sentByStamp.emplace();
        for (size_t k = 0; k < m_rows.size(); ++k)
            noteSentStamp(k);
    }
    const QString size = QString::number(stamp.size);
    const auto sent = m_sentByStamp->constFind({size, stamp.modified});
    if (sent == m_sentByStamp->constEnd())
        return false;
    for (auto at = sent->crbegin(); at != sent->crend(); ++at) {
        const size_t k = *at;
        PendingFile& earlier = m_rows[k];
        if (k == index || earlier.path == row.path || earlier.status != QLatin1String(PendingSent)
            || earlier.renamedAway || (earlier.job != PendingJob::Open && earlier.job != PendingJob::Encoded))
            continue;
        if (!earlier.modified || *earlier.modified != stamp.modified || earlier.size != size)
            continue;
        // Still there (or not looked at: it became such a file since the
        // look was asked).
        if (folderHolding(earlier.path) != folder || !answer.existenceLooked.contains(earlier.path)
            || answer.existing.contains(earlier.path))
            continue;
        const QString from = earlier.path;
        earlier.renamedAway = true;
        row.status = QString::fromLatin1(PendingSent);
        row.size = QString::number(stamp.size);
        row.modified = stamp.modified;
        row.job = earlier.job == PendingJob::Encoded ? PendingJob::Encoded : PendingJob::None;
        noteSentStamp(index);
        appendLog(fileEntry(row.path, QStringLiteral("Renamed from ") + from + QStringLiteral(": not encoded again")));
        saveWatchFolder();
        return true;
    }
    return false;
}

void WatchFolderController::checkLength(size_t index)
{
    const QString path = m_rows[index].path;
    std::unique_ptr<QObject> run;
    if (m_services.checkLength && !m_lengthChecks.count(path)) {
        run =
            m_services.checkLength(path, [this, path](const LengthReading& reading) { lengthChecked(path, reading); });
    }
    if (!run) {
        m_rows[index].status = QString::fromLatin1(PendingUploaded);
        return;
    }
    m_rows[index].checkingLength = true;
    m_lengthChecks[path] = std::move(run);
}

void WatchFolderController::lengthChecked(const QString& path, const LengthReading& reading)
{
    // The run is inside its callback: it goes on a later turn.
    if (const auto found = m_lengthChecks.find(path); found != m_lengthChecks.end()) {
        found->second.release()->deleteLater();
        m_lengthChecks.erase(found);
    }
    const bool stillRead = std::any_of(m_rows.begin(), m_rows.end(), [&path](const PendingFile& row) {
        return row.path == path && row.checkingLength;
    });
    if (!stillRead)
        return;
    // Taken once the file is found as it was read, beside the window.
    m_readings[path] = reading;
    requestLook(lookKey(path), LookReading);
}

void WatchFolderController::confirmReading(size_t index, const LengthReading& reading, const WatchedFileLook& look)
{
    PendingFile& row = m_rows[index];
    row.checkingLength = false;
    // Changed or opened while it was read: the next tick measures it as
    // any other "Added" row.
    const std::optional<platform::FileStamp> stamp = look.stamp;
    if (!stamp || QString::number(stamp->size) != row.size || row.modified != stamp->modified || look.openForWriting)
        return;
    if (reading.cutShort)
        row.heldShort = reading.why.isEmpty() ? QStringLiteral("cut short") : reading.why;
    else
        row.status = QString::fromLatin1(PendingUploaded);
}

void WatchFolderController::handOverSettled(const QString& answeredKey, const WatchLookAnswer* answered)
{
    // The import takes one request at a time: what settled meanwhile goes
    // once it has ended. Nothing goes once the program is ending.
    if ((m_services.importRunning && m_services.importRunning()) || programIsEnding())
        return;
    std::set<QString> keys;
    const QHash<QString, size_t> live = liveRows();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PendingFile& row = m_rows[i];
        if (row.status == QLatin1String(PendingUploaded) && !row.importing && !row.checkingLength
            && live.value(row.path) == i)
            keys.insert(lookKey(row.path));
    }
    std::set<QString> looked;
    for (const QString& key : keys) {
        if (key == answeredKey && answered)
            continue;
        requestLook(key, LookHandOver);
        if (m_looks[key].out && !m_looks[key].toldHeld)
            looked.insert(key);
    }
    if (answered && keys.count(answeredKey))
        m_handOverAnswers[answeredKey] = *answered;
    awaitForHandOver(looked);
}

void WatchFolderController::awaitForHandOver(const std::set<QString>& keys)
{
    m_handOverWaits.insert(keys.begin(), keys.end());
    if (m_handOverWaits.empty() && !m_handOverAnswers.empty())
        handOverLookCame({}, nullptr);
}

void WatchFolderController::handOverLookCame(const QString& key, const WatchLookAnswer* answer)
{
    if (answer)
        m_handOverAnswers[key] = *answer;
    m_handOverWaits.erase(key);
    if (!m_handOverWaits.empty())
        return;
    const std::map<QString, WatchLookAnswer> answers = std::exchange(m_handOverAnswers, {});
    handOverAll(answers);
}

void WatchFolderController::handOverAll(const std::map<QString, WatchLookAnswer>& answers)
{
    if (answers.empty() || programIsEnding())
        return;
    if (m_handOverPass) {
        // A pass under way takes these answers too, from the list's top
        // (what it handed over already is passed by).
        for (const auto& [key, answer] : answers)
            m_handOverPass->answers[key] = answer;
        m_handOverPass->next = 0;
        return;
    }
    if (m_services.importRunning && m_services.importRunning())
        return;
    m_handOverPass.emplace();
    m_handOverPass->answers = answers;
    m_handOverPass->serial = ++m_handOverPasses;
    // Each preset is read once in a pass, however many files wait for it.
    m_passPresets.emplace();
    handOverSlice(m_handOverPass->serial);
}

void WatchFolderController::handOverSlice(quint64 serial)
{
    if (!m_handOverPass || m_handOverPass->serial != serial)
        return;
    if (programIsEnding()) {
        m_handOverPass.reset();
        m_passPresets.reset();
        return;
    }
    beginEntries();
    const auto saveEntries = qScopeGuard([this] { endEntries(); });
    QElapsedTimer slice;
    slice.start();
    const QHash<QString, size_t> live = liveRows();
    WatchHandOverPass& pass = *m_handOverPass;
    for (; pass.next < m_rows.size(); ++pass.next) {
        // The rest goes on a later turn: the window answers between.
        if (slice.elapsed() >= SliceMs) {
            QTimer::singleShot(0, this, [this, serial] { handOverSlice(serial); });
            return;
        }
        const size_t i = pass.next;
        const PendingFile& row = m_rows[i];
        if (row.status != QLatin1String(PendingUploaded) || row.importing || row.checkingLength
            || live.value(row.path) != i)
            continue;
        const auto folder = pass.answers.find(lookKey(row.path));
        if (folder == pass.answers.end())
            continue;
        if (const auto look = folder->second.files.find(row.path); look != folder->second.files.end())
            pass.handed = handOver(i, look->second) || pass.handed;
    }
    const bool handed = pass.handed;
    m_handOverPass.reset();
    m_passPresets.reset();
    if (handed) {
        // Kept as not done: a program killed from now on takes them again
        // at its next start.
        saveWatchFolder();
        finishHandOvers();
    }
}

bool WatchFolderController::handOver(size_t index, const WatchedFileLook& look)
{
    {
        PendingFile& row = m_rows[index];
        // A row read back from the file takes the preset of the folder it lies
        // in; with none watching it, it waits.
        if (row.restored && row.preset.isEmpty()) {
            const WatchFolderItem* folder = folderHolding(row.path);
            if (!folder)
                return false;
            row.preset = folder->WatchFolderPreset;
        }
        // A file whose folder's preset cannot be used waits as it is: its
        // earlier output and items stay until it can be sent.
        if (!usablePreset(row.path, row.preset))
            return false;
        // Measured again, beside the window: a file that changed since it
        // settled starts over.
        const std::optional<platform::FileStamp>& stamp = look.stamp;
        if (!stamp || QString::number(stamp->size) != row.size || !row.modified || *row.modified != stamp->modified
            || look.openForWriting) {
            row.status = QString::fromLatin1(PendingAdded);
            row.heldShort.clear();
            if (stamp) {
                row.size = QString::number(stamp->size);
                row.modified = stamp->modified;
            }
            return false;
        }
    }
    const QString path = m_rows[index].path;
    const QString preset = m_rows[index].preset;
    if (m_rows[index].retake) {
        // The earlier items of the file go first; one still encoding is
        // waited for.
        if (m_services.dropEarlierItems && !m_services.dropEarlierItems(path))
            return false;
        m_rows[index].retake = false;
        const QString why = std::exchange(m_rows[index].takenAgain, QString());
        appendLog(fileEntry(path, why.isEmpty() ? QStringLiteral("Changed after it was sent: sent again") : why));
    }
    if (!m_rows[index].heldShort.isEmpty()) {
        appendLog(logTime() + QStringLiteral("  -  ") + path + QStringLiteral("\nStill cut short (")
                  + m_rows[index].heldShort + QStringLiteral(") after a wait: sent as it is\n\n"));
        m_rows[index].heldShort.clear();
    }
    // The job is open from the hand-over on: an import may start the item,
    // and have its start refused, before the hand-over returns.
    const PendingJob jobBefore = m_rows[index].job;
    // A removal of an earlier item of the file is not one of this send's.
    if (m_services.takeRemovedByUser)
        m_services.takeRemovedByUser(path);
    m_rows[index].job = PendingJob::Open;
    m_rows[index].interrupted = false;
    try {
        if (!sendFileToBatch(path, preset)) {
            m_rows[index].job = jobBefore;
            return false;
        }
    } catch (const std::exception& error) {
        // The import began: trying again could add the file twice.
        m_rows[index].job = jobBefore;
        m_rows[index].status = QString::fromLatin1(PendingSent);
        saveWatchFolder();
        showMessage(QStringLiteral("The watch folder file ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" could not be imported.\n\n") + QString::fromLocal8Bit(error.what()));
        return true;
    }
    m_rows[index].importing = true;
    return true;
}

void WatchFolderController::finishHandOvers(bool waited)
{
    if (m_services.importRunning && m_services.importRunning()) {
        QTimer::singleShot(ImportLookMs, this, [this] { finishHandOvers(true); });
        return;
    }
    markHandOversSent();
    // What settled while the import ran goes now.
    if (waited && m_enabled && m_lengthChecks.empty())
        handOverSettled();
}

void WatchFolderController::markSent(PendingFile& row)
{
    if (!row.importing)
        return;
    row.importing = false;
    row.status = QString::fromLatin1(PendingSent);
    emit pendingFilesChanged();
}

void WatchFolderController::markHandOversSent()
{
    bool finished = false;
    for (PendingFile& row : m_rows) {
        if (!row.importing)
            continue;
        row.importing = false;
        row.status = QString::fromLatin1(PendingSent);
        finished = true;
        if (m_services.takeRefusal) {
            if (const std::optional<QString> reason = m_services.takeRefusal(row.path)) {
                row.job = PendingJob::None;
                appendLog(logTime() + QStringLiteral("  -  ") + *reason + QStringLiteral("\n\n"));
            }
        }
    }
    if (!finished)
        return;
    emit pendingFilesChanged();
    saveWatchFolder();
}

std::optional<WatchPresetChoice> WatchFolderController::usablePreset(const QString& path, const QString& preset)
{
    // A preset that cannot be used now (its file gone, unreadable or
    // refused by the checks) would give the file the program's default
    // instead: the file waits for it, and the log says why, once.
    const WatchFolderItem* folder = folderHolding(path);
    const QString place = folder ? folder->volumetoWatch : path;
    WatchPresetUse use;
    if (m_passPresets && m_passPresets->contains(preset)) {
        use = m_passPresets->value(preset);
    } else {
        use = watchPresetUse(preset);
        if (m_passPresets)
            m_passPresets->insert(preset, use);
    }
    if (!use.choice) {
        const QString told = place + QLatin1Char('\n') + preset + QLatin1Char('\n') + use.refusal;
        if (!m_unusablePresetsTold.contains(told)) {
            m_unusablePresetsTold.insert(told);
            appendLog(logTime() + QStringLiteral("  -  ") + QDir::toNativeSeparators(place)
                      + QStringLiteral("\nThe folder's preset \"") + preset + QStringLiteral("\" cannot be used: ")
                      + use.refusal + QStringLiteral(". Its files wait until it can be used.\n\n"));
        }
        return std::nullopt;
    }
    // Usable again: a later fault of it is told anew.
    const QString prefix = place + QLatin1Char('\n') + preset + QLatin1Char('\n');
    m_unusablePresetsTold.removeIf([&prefix](const QString& told) { return told.startsWith(prefix); });
    return use.choice;
}

bool WatchFolderController::sendFileToBatch(const QString& path, const QString& preset)
{
    const std::optional<WatchPresetChoice> usable = usablePreset(path, preset);
    if (!usable)
        return false;
    appendLog(logTime() + QStringLiteral("  -  ") + path + QStringLiteral("\nSent to Kestrova for encoding to ")
              + preset + QStringLiteral("\n\n"));
    // The folder's preset goes to this import only, as its request's choice:
    // the user's choice for new items, and the one a folder's preset menu
    // last set, stay as they are, so the settings file never keeps what a
    // file of a folder needed.
    const WatchPresetChoice& choice = *usable;
    ImportRequest request;
    request.files.push_back(makeFile(path));
    request.fromWatchFolder = true;
    request.choice = NewItemChoice{choice.container, choice.preset, choice.presetName, choice.presetSource};
    m_services.importFiles(std::move(request));
    return true;
}

// ---------------------------------------------------------------- the files

bool WatchFolderController::holdSaveForProgramEnd(bool withData)
{
    // As the program ends, every job's end and every file's word come at
    // once: the files are written once, at its end (a file whose job did
    // not end is not done in them already).
    if (!programIsEnding() || m_savedAtProgramEnd)
        return false;
    m_saveHeld = std::max(m_saveHeld, withData ? HeldSave::DataAndLog : HeldSave::Log);
    return true;
}

void WatchFolderController::saveAtProgramEnd()
{
    const HeldSave held = std::exchange(m_saveHeld, HeldSave::None);
    m_savedAtProgramEnd = true;
    if (held == HeldSave::DataAndLog && m_dataLoaded)
        saveWatchFolder();
    else if (held != HeldSave::None)
        saveLog();
    // The writes beside the window are made before the program goes, within
    // the end's bound.
    if (m_services.savesBeside)
        waitForWatchFileWrites(kProgramEndWritesMs);
}

bool WatchFolderController::saveWatchFolder()
{
    if (holdSaveForProgramEnd(true))
        return true;
    // The rows are kept in the file from here on: what a later load reads
    // back of it is known by them.
    writeFile(watchFilePath(WatchDataFileName), pendingFilesText(m_rows));
    m_fileRows.resize(m_rows.size());
    for (size_t k = 0; k < m_rows.size(); ++k)
        m_fileRows[k] = k;
    // The files now kept in the list are known files again.
    if (!WatchFolder.empty())
        saveKnownFiles();
    writeFile(watchFilePath(WatchLogFileName), m_log.toUtf8());
    return true;
}

bool WatchFolderController::loadWatchFolder()
{
    const QString data = watchFilePath(WatchDataFileName);
    QString error;
    if (const std::optional<QByteArray> bytes = readWatchFile(data, &error)) {
        clearFailure(data);
        std::vector<PendingFile> stored = readPendingFilesText(*bytes);
        std::vector<size_t> fileRows;
        QStringList finishedEntries;
        for (size_t k = 0; k < stored.size(); ++k) {
            // A row this list wrote itself is there already.
            if (k < m_fileRows.size() && m_fileRows[k] < m_rows.size()
                && m_rows[m_fileRows[k]].path == stored[k].path) {
                fileRows.push_back(m_fileRows[k]);
                continue;
            }
            if (const WatchFolderItem* folder = folderHolding(stored[k].path))
                stored[k].preset = folder->WatchFolderPreset;
            // Handed over and not done when that list ended (the program
            // stopped, crashed or was killed during its job, or its start
            // was refused), or settled and not yet handed over.
            // A job that ended whole as the program died, before this list
            // saved it, is done: the journal of that program says so.
            if (stored[k].status != QLatin1String(PendingSent)) {
                if (const std::optional<QString> output = takeRunFinishedBeforeADeath(stored[k].path)) {
                    stored[k].status = QString::fromLatin1(PendingSent);
                    stored[k].job = PendingJob::Encoded;
                    finishedEntries << fileEntry(
                        stored[k].path,
                        QStringLiteral("Encoded to ") + QDir::toNativeSeparators(*output)
                            + QStringLiteral(" before Kestrova last ended: not encoded again"));
                    stored[k].encodedBeforeDeath = *output;
                }
            } else if (stored[k].job == PendingJob::Encoded) {
                // Its end was saved, and the program died before what came
                // after it (the source's move to the Trash).
                if (const std::optional<QString> output = takeRunFinishedBeforeADeath(stored[k].path))
                    stored[k].encodedBeforeDeath = *output;
            }
            // The Trash, where it is on, was still to take the source: the
            // first look at the folder tells whether it is still there.
            if (!prefs().PrefSendtoTrash)
                stored[k].encodedBeforeDeath.clear();
            if (stored[k].status == QLatin1String(PendingUploaded)) {
                stored[k].retake = true;
                stored[k].takenAgain = QStringLiteral("Not done when Kestrova last ended: taken again");
            }
            m_rows.push_back(std::move(stored[k]));
            indexLastRow();
            fileRows.push_back(m_rows.size() - 1);
        }
        m_fileRows = std::move(fileRows);
        m_dataLoaded = true;
        emit pendingFilesChanged();
        if (!finishedEntries.isEmpty()) {
            for (const QString& entry : finishedEntries)
                appendLog(entry);
            saveWatchFolder();
        }
    } else if (!error.isEmpty()) {
        reportFailure(data, readFailure(data, error));
    } else {
        // No file yet: nothing stored to keep.
        m_dataLoaded = true;
    }

    loadLog();
    return true;
}

bool WatchFolderController::loadFolderList()
{
    const QString path = watchFilePath(WatchFoldersFileName);
    QString error;
    const std::optional<QByteArray> bytes = readWatchFile(path, &error);
    if (!bytes) {
        if (!error.isEmpty())
            reportFailure(path, readFailure(path, error));
        return true;
    }
    clearFailure(path);
    closeAll();
    // What each folder held when it was last looked at.
    const QString knownPath = watchFilePath(WatchKnownFileName);
    KnownWatchFiles known;
    if (const std::optional<QByteArray> knownBytes = readWatchFile(knownPath, &error))
        known = readKnownFilesText(*knownBytes);
    for (const StoredWatchFolder& stored : readWatchFoldersText(*bytes)) {
        // One stored twice, or inside or around another, is watched once; a
        // folder that is gone is left out as its listing answers.
        if (overlapsWatched(stored.path) || breaksWatchFolderPath(stored.path))
            continue;
        WatchFolder.push_back(std::make_unique<WatchFolderItem>(*this));
        const auto seen = known.find(stored.path);
        WatchFolder.back()->watchFolderSetup(stored.path, stored.preset,
                                             seen == known.end() ? std::nullopt
                                                                 : std::optional<QSet<QString>>(seen->second));
    }
    emit foldersChanged();
    return true;
}

bool WatchFolderController::saveFolderList()
{
    std::vector<StoredWatchFolder> folders;
    for (const auto& folder : WatchFolder) {
        // A folder being added is kept once its listing has taken it.
        if (folder->listing() && folder->listedFor() == WatchFolderItem::FirstLook::Add)
            continue;
        folders.push_back({folder->volumetoWatch, folder->WatchFolderPreset});
    }
    writeFile(watchFilePath(WatchFoldersFileName), watchFoldersText(folders));
    return true;
}

} // namespace kestrova
