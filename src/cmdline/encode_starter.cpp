#include "cmdline/encode_starter.h"

#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "batch/output_reservations.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/output_naming.h"
#include "engine/batch_scheduler.h"
#include "prefs/preferences.h"
#include "presets/builtin_presets.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"

#include <QStandardPaths>

namespace kestrova {

void AskOutputFileName(BatchItemPtr item)
{
    try {
        if (!item)
            return;
        const File proposal = item->outputFile ? item->outputFile : proposedOutputFile(*item);
        QString folder;
        if (item->outputFile && item->outputFile->parent())
            folder = item->outputFile->parent()->path();
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const std::optional<QString> chosen =
            cmdlineHost().askSaveFileName(folder, proposal ? proposal->nameWithoutExtension() : QString());
        if (chosen && !chosen->isEmpty() && BatchItems.contains(item))
            item->outputFile = makeFile(*chosen);
    } catch (const std::exception&) {
        // The start goes on with the item's current output file.
    }
}

bool StartItemEncoding(BatchItemPtr item)
{
    CmdlineHost& host = cmdlineHost();
    const Preferences& p = prefs();

    if (p.PrefSCloseSettingsWindowWhenConverting)
        host.closeSettingsWindows();
    // Nobody is there to answer for what a watch folder sent.
    if (p.PrefAskForFileName && !item->fromWatchFolder)
        AskOutputFileName(item);

    // Dialogs may have let other events run: the item may have left the batch.
    if (!BatchItems.contains(item))
        return false;
    const auto advanced = item->advanced();
    const BuildRequest request =
        advanced && advanced->EncodeOption_CreateDash ? BuildRequest(host.dashRepresentations()) : BuildRequest();
    return queueItemInMode(item, request) == StartOutcome::Queued;
}

StartOutcome startItemInMode(BatchItemPtr item, const BuildRequest& request,
                             const std::function<bool(QString* error)>& prepare)
{
    if (prefs().PrefSCloseSettingsWindowWhenConverting)
        cmdlineHost().closeSettingsWindows();
    return queueItemInMode(item, request, prepare);
}

StartOutcome prepareItemLines(BatchItemPtr item, const BuildRequest& request,
                              const std::function<bool(QString* error)>& prepare)
{
    CmdlineHost& host = cmdlineHost();
    const auto refuse = [&](const QString& detail) {
        releaseOutputReservations(*item);
        const QString message = QStringLiteral("The encoding could not be started.");
        if (item->fromWatchFolder) {
            // Its row shows the failure; the folder goes on with its next file.
            item->failure.set(QStringLiteral("Not started"));
            host.refuseWatchedStart(item, message, detail);
        } else {
            host.showMessage(message, detail);
        }
        return StartOutcome::Refused;
    };
    // Not sent to ffmpeg: the encoder is not there.
    if (const std::optional<QString> missing = missingEncoderRefusal(*item))
        return refuse(*missing);
    try {
        BuildFFmpegCommandLine(item, request);
    } catch (const CommandLineBuildError& error) {
        return refuse(error.message());
    } catch (const std::exception& error) {
        return refuse(QString::fromUtf8(error.what()));
    }

    // An item a watch folder sent starts with nobody to answer the editor.
    if (editCommandLineFor(*item) || (runningJobState().AltKeyAtStart && !item->fromWatchFolder)) {
        const bool cancelled = host.editCommandLine(item);
        if (cancelled || !BatchItems.contains(item)) {
            releaseOutputReservations(*item);
            return StartOutcome::Cancelled;
        }
    }
    QString error;
    if (prepare && !prepare(&error))
        return refuse(error);
    return StartOutcome::Queued;
}

StartOutcome queueItemInMode(BatchItemPtr item, const BuildRequest& request,
                             const std::function<bool(QString* error)>& prepare)
{
    // The editor may have let rows move: the item is kept by its handle.
    const StartOutcome prepared = prepareItemLines(item, request, prepare);
    if (prepared != StartOutcome::Queued)
        return prepared;
    CmdlineHost& host = cmdlineHost();

    // A new run: nothing of the previous one is shown any longer, and the
    // item counts as converted only once this run has succeeded.
    item->status = StatusQueued;
    item->IsConverted = false;
    item->failure.clear();
    item->Encoding_Progress = 0;
    item->EncodedFileSize.clear();
    item->Encoding_FPS.clear();
    item->EncodeElapsedTime.clear();
    item->EncodeRemainingTime.clear();
    item->StatusText.clear();
    item->qValue = 0;
    item->EncodeTerminalOutput.clear();
    host.updateFileCountLabel();
    host.repaintRow(item);
    host.wakeScheduler();
    host.showBusyPage();
    return StartOutcome::Queued;
}

} // namespace kestrova
