#include "engine/after_job.h"

#include "batch/batch_list.h"
#include "batch/batch_state.h"
#include "batch/output_reservations.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "platform/command_text.h"
#include "platform/path_look.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "records/line_plan.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <exception>

namespace kestrova::engine {

namespace {

template <class F>
void ignoringFailures(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

bool nothingLeftToDo()
{
    return !AnyItemConverting() && !AnyItemQueued();
}

// Deletes the job's output `path` (a file or a link; never its source), on
// any thread.
void deleteJobOutputAt(const QString& source, const QString& path)
{
    // A failed run must never cost the user the source.
    if (path.isEmpty() || source == path)
        return;
    // What the run wrote over a kept earlier file gives way to it as the
    // job's output is released (a link in its place stays a link).
    if (keepsEarlierFileOf(path))
        return;
    // The program's end removes it with the others.
    if (removedAtProgramEnd(path))
        return;
    const QFileInfo info(path);
    if (info.isFile() || info.isSymLink())
        QFile::remove(path);
}

} // namespace

void deleteJobOutput(const BatchItem& item, const File& file)
{
    if (file)
        deleteJobOutputAt(item.sourcePath ? item.sourcePath->path() : QString(), file->path());
}

void deleteOutputAfterEnding(const BatchItem& item, const LinePlan& plan, bool afterError,
                             const QStringList& reportedOutputs)
{
    const bool wanted = afterError ? prefs().PrefDeleteTargetFileafterError : prefs().PrefDeleteTargetFile;
    if (!wanted)
        return;
    const QString source = item.sourcePath ? item.sourcePath->path() : QString();
    const QString own = item.outputFile ? item.outputFile->path() : QString();
    // The item's output goes only where the run writes it: a disc or a
    // movie of images writes a file of its own, and the item's output of an
    // earlier encode stays.
    const bool ownWritten = std::any_of(reportedOutputs.begin(), reportedOutputs.end(), [&own](const QString& path) {
        return !own.isEmpty() && QDir::cleanPath(path) == QDir::cleanPath(own);
    });
    const QString output = ownWritten ? own : QString();
    // The other files of the run (the files of a channel split, the
    // separate audio files) that it left empty go with it, those ffmpeg
    // reported and those it made before it gave up without a word on them;
    // what it wrote into them stays.
    QStringList others = reportedOutputs;
    const QStringList args = platform::splitCommandLine(plan.encodeLine);
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("-y"))
            others << args[i + 1];
    }
    const auto work = [source, output, others] {
        deleteJobOutputAt(source, output);
        for (const QString& path : others) {
            const QFileInfo made(path);
            if (made.isFile() && made.size() == 0)
                deleteJobOutputAt(source, made.absoluteFilePath());
        }
    };
    // The files are touched beside the window, by the release of the
    // output's reservation that ends the job: before it, an earlier file
    // the run wrote over is still known as kept, and stays.
    if (!own.isEmpty()) {
        beforeReleaseOf(own, work);
        return;
    }
    platform::workBeside(nullptr, platform::withTheirFolders(others), work, {});
}

void copySourceDateOf(const QString& sourcePath, const QString& outputPath)
{
    ignoringFailures([&] {
        const QFileInfo source(sourcePath);
        if (!source.exists())
            return;
        const QDateTime modified = source.lastModified();
        QFile output(outputPath);
        if (!output.open(QIODevice::ReadWrite))
            return;
        output.setFileTime(modified, QFileDevice::FileModificationTime);
        output.close();
    });
}

void notifyFinished(const BatchItem& item)
{
    if (!prefs().PrefShowNotification)
        return;
    ignoringFailures([&] { engineHost().showNotification(item.outputFile); });
}

QString watchFolderLogEntry(const BatchItem& item, const QString& message)
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString source = item.sourcePath ? item.sourcePath->nativePath() : QString();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::ShortFormat) + QStringLiteral("  -  ") + source + EOL() + message + EOL()
        + EOL();
}

void logToWatchFolders(const BatchItem& item, const QString& message)
{
    EngineHost& host = engineHost();
    if (item.fromWatchFolder) {
        // The endings set the item's state first.
        const WatchedJobEnd end = item.IsConverted ? WatchedJobEnd::Encoded
            : item.failure.isSet()                 ? WatchedJobEnd::Failed
                                                   : WatchedJobEnd::StoppedByUser;
        host.watchedJobEnded(item, watchFolderLogEntry(item, message), end);
        return;
    }
    if (!host.watchFoldersEnabled())
        return;
    host.appendWatchFolderLog(watchFolderLogEntry(item, message));
}

void endInterruptedJob(const BatchItem& item)
{
    EngineHost& host = engineHost();
    if (!item.fromWatchFolder) {
        if (host.watchFoldersEnabled())
            host.appendWatchFolderLog(watchFolderLogEntry(item, QStringLiteral("Interrupted when Kestrova ended.")));
        return;
    }
    deleteJobOutput(item, item.outputFile);
    host.watchedJobEnded(item,
                         watchFolderLogEntry(item, QStringLiteral("Interrupted when Kestrova ended; taken again")),
                         WatchedJobEnd::Interrupted);
}

std::optional<QString> sourceChangedSinceEncode(const QString& path,
                                                const std::optional<platform::FileIdentity>& encoded)
{
    if (!encoded)
        return QStringLiteral("it was not there as its encode began");
    if (const std::optional<QString> change = platform::identityChange(*encoded, platform::identityOf(path)))
        return QStringLiteral("it changed during its encode (%1)").arg(*change);
    return std::nullopt;
}

void moveSourceToTrash(BatchItem& item, const std::optional<platform::FileIdentity>& encoded)
{
    if (!prefs().PrefSendtoTrash || !item.sourcePath)
        return;
    SuccessFiles files;
    files.source = item.sourcePath->path();
    files.trash = true;
    files.encoded = encoded;
    const SuccessFilesDone done = trashSourceOf(files);
    if (done.trashed)
        item.sourceInTrash = true;
    else
        keepSourceInPlace(item, done.kept);
}

void keepSourceInPlace(BatchItem& item, const QString& why)
{
    if (!prefs().PrefSendtoTrash || !item.sourcePath)
        return;
    item.sourceKept = why;
    EngineHost& host = engineHost();
    if (item.fromWatchFolder || host.watchFoldersEnabled())
        host.appendWatchFolderLog(watchFolderLogEntry(
            item, QStringLiteral("Not sent to the Trash: ") + why + QStringLiteral(". The source stays where it is.")));
}

void runAfterFinishedAction(const BatchItem& item)
{
    EngineHost& host = engineHost();
    // The row that tells where the file could not be shown.
    const qint64 row = BatchItems.indexOf(&item);
    const BatchItemPtr held = row >= 0 ? BatchItems.at(row) : nullptr;
    switch (prefs().PrefAfterFinished) {
    case AfterFinishedShowFile:
        ignoringFailures([&] { host.revealFile(held, item.outputFile); });
        break;
    case AfterFinishedShowAll:
        if (!AnyItemConvertingOrQueued())
            ignoringFailures([&] { host.revealFile(held, item.outputFile); });
        break;
    case AfterFinishedQuit:
        if (nothingLeftToDo())
            host.quitApplication();
        break;
    case AfterFinishedShutdown:
        if (nothingLeftToDo()) {
            host.saveSettings();
            host.powerOff();
        }
        break;
    case AfterFinishedShutdownOnce:
        if (nothingLeftToDo()) {
            prefs().PrefAfterFinished = AfterFinishedDoNothing;
            host.saveSettings();
            host.powerOff();
        }
        break;
    default:
        break;
    }
}

SuccessFiles successFilesOf(const BatchItem& item, bool sourceConverted,
                            const std::optional<platform::FileIdentity>& encoded)
{
    SuccessFiles files;
    files.source = item.sourcePath ? item.sourcePath->path() : QString();
    files.output = item.outputFile ? item.outputFile->path() : QString();
    files.keepDate = prefs().PrefKeepDate && !files.source.isEmpty() && !files.output.isEmpty();
    files.trash = sourceConverted && prefs().PrefSendtoTrash && !files.source.isEmpty();
    files.encoded = encoded;
    return files;
}

SuccessFilesDone trashSourceOf(const SuccessFiles& files)
{
    SuccessFilesDone done;
    if (!files.trash)
        return done;
    // What ffmpeg read must be what goes: a file put in its place, or the
    // file written to since, is not what the output holds.
    if (const std::optional<QString> changed = sourceChangedSinceEncode(files.source, files.encoded)) {
        done.kept = *changed;
        return done;
    }
    const platform::TrashMove move = engineHost().moveToTrash(files.source);
    done.trashed = move.moved;
    if (!move.moved)
        done.kept = move.refusal.isEmpty() ? QStringLiteral("the trash refused it") : move.refusal;
    return done;
}

void runSuccessActionsBeforeTrash(const BatchItem& item, const QString& notKept)
{
    notifyFinished(item);
    // What the output leaves out of its source, in the row's words: a
    // watched file's source may go to the Trash next.
    logToWatchFolders(item,
                      QStringLiteral("Encoded to ") + (item.outputFile ? item.outputFile->nativePath() : QString())
                          + (notKept.isEmpty() ? QString() : EOL() + notKept));
}

void runSuccessActionsAfterTrash(BatchItem& item, const SuccessFilesDone& done)
{
    if (done.trashed)
        item.sourceInTrash = true;
    else if (!done.kept.isEmpty())
        keepSourceInPlace(item, done.kept);
    runAfterFinishedAction(item);
}

void runSuccessActions(BatchItem& item, bool sourceConverted, const std::optional<platform::FileIdentity>& encoded)
{
    const SuccessFiles files = successFilesOf(item, sourceConverted, encoded);
    if (files.keepDate)
        copySourceDateOf(files.source, files.output);
    runSuccessActionsBeforeTrash(item);
    runSuccessActionsAfterTrash(item, trashSourceOf(files));
}

} // namespace kestrova::engine
