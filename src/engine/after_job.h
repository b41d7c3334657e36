#pragma once

// What a job's ending does beyond the item's own state, as the preferences
// and the watch folders ask: the output deletion after an error or a stop,
// the copy of the source's date, the notification, the watch-folder log
// entry, the move of the source to the trash and the action after the
// batch. The endings of every job kind call these on the main thread, after
// the item has been set idle and the scheduler has lowered its count.

#include "platform/file_identity.h"
#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

struct LinePlan;

namespace engine {

// Deletes a job's output file (a file or a link; never the item's source).
void deleteJobOutput(const BatchItem& item, const File& file);

// After an error (PrefDeleteTargetFileafterError) or a stop
// (PrefDeleteTargetFile): deletes the item's output file where the run
// writes it (among `reportedOutputs`, the job's outputs), and the other
// files the run reported writing or the job's line (`plan`) names as
// outputs when they were left empty. The source is never deleted. The
// files are touched beside the window, nothing waiting for them: by the
// release of the item's output reservation (releaseOutputReservation), which
// the ending makes next.
void deleteOutputAfterEnding(const BatchItem& item, const LinePlan& plan, bool afterError,
                             const QStringList& reportedOutputs);

// PrefKeepDate: gives the output the source's modification time (a
// creation time cannot be set here), on any thread. Failures are ignored.
void copySourceDateOf(const QString& source, const QString& output);

// PrefShowNotification: the "Finished Processing" notification.
void notifyFinished(const BatchItem& item);

// With the watch folders enabled: the date, the time and the source's path,
// then the message and an empty line, appended to the watch-folder log. An
// item a watch folder sent tells its folder in every case, with how its job
// ended (encoded, failed, or else stopped by the user).
void logToWatchFolders(const BatchItem& item, const QString& message);
// A job the program's end stopped: it did not end. An item a watch folder
// sent loses its partial output (the file is encoded again at the next
// start, under the same name) and tells its folder so; the log says what
// happened.
void endInterruptedJob(const BatchItem& item);
// The first of the three lines ("<date> <time>  -  <source>").
QString watchFolderLogEntry(const BatchItem& item, const QString& message);

// PrefSendtoTrash: moves the source to the trash (when that fails the file
// stays; it is never deleted instead), only while it is still the file its
// job encoded: `encoded` is its identity as the job began (device, inode,
// size, modification time), compared just before the move. A source
// replaced, appended to or touched since stays (as does one whose identity
// the job could not take). The item's row then says where its source went
// (sourceInTrash), or that it stayed and why (sourceKept), which the watch
// folders' log says too.
void moveSourceToTrash(BatchItem& item, const std::optional<platform::FileIdentity>& encoded);
// Why the source at `path` is not the file a job encoded (`encoded`, its
// identity as the job began): "it changed during its encode (another file
// has taken its name)"; nullopt while it is that very file, unchanged.
std::optional<QString> sourceChangedSinceEncode(const QString& path,
                                                const std::optional<platform::FileIdentity>& encoded);
// PrefSendtoTrash, for a source the trash may not take (`why`: the check
// could not tell that the output is whole): it stays, and the row and the
// watch folders' log say so.
void keepSourceInPlace(BatchItem& item, const QString& why);
// What the row of such an item says, on its header strip.
inline QString sourceInTrashText()
{
    return QStringLiteral("Source sent to the Trash");
}
inline QString sourceKeptText(const QString& why)
{
    return QStringLiteral("Source not sent to the Trash: ") + why;
}
// What the row of an item says whose converted file nothing could show
// (the after-finish action's show-file rows).
inline QString outputNotShownText(const QString& why)
{
    return QStringLiteral("The converted file could not be shown: ") + why;
}

// The action of the selected row of PrefAfterFinished.
void runAfterFinishedAction(const BatchItem& item);

// The actions of a successful ending, in order: date copy, notification,
// watch-folder entry, trash, after-finish action. The trash takes the
// item's source only when `sourceConverted`: the output is that source
// converted, the source then still `encoded` (moveSourceToTrash). A job
// made of many sources (a merge, a disc, a movie of images) leaves every
// one of them where it is.
void runSuccessActions(BatchItem& item, bool sourceConverted,
                       const std::optional<platform::FileIdentity>& encoded = std::nullopt);

// The same in steps, so that what the actions do on disk (the date copy;
// the look at the source and its move to the trash) is done beside the
// main thread on values made there, each in its place among the actions:
// the date copy (copySourceDateOf), then runSuccessActionsBeforeTrash, the
// trash's work (trashSourceOf), then runSuccessActionsAfterTrash with what
// that found.
struct SuccessFiles {
    QString source;
    QString output;
    bool keepDate = false;
    bool trash = false; // the source is to go to the trash
    std::optional<platform::FileIdentity> encoded;
};
struct SuccessFilesDone {
    bool trashed = false;
    QString kept; // why the source stays, where it was to go
};
SuccessFiles successFilesOf(const BatchItem& item, bool sourceConverted,
                            const std::optional<platform::FileIdentity>& encoded);
SuccessFilesDone trashSourceOf(const SuccessFiles& files);
// The notification and the watch-folder entry.
// `notKept`: what the output leaves out of its source, as the row tells it
// ("Not kept: 2 audio"), for the watch log's entry.
void runSuccessActionsBeforeTrash(const BatchItem& item, const QString& notKept = {});
// The row's word on the source, and the after-finish action.
void runSuccessActionsAfterTrash(BatchItem& item, const SuccessFilesDone& done);

} // namespace engine
} // namespace kestrova
