/*
 * Answers one batch of file system questions in a single blocking call. Stamps come first, since
 * they decide which files are settled and so worth checking for writers; existence and failure
 * causes follow. A service left unset falls back to the platform's own call, except the cause
 * check, which then reports nothing gone.
 */
#include "tools/watch_file_looks.h"

#include "platform/checked_read.h"

#include <QFileInfo>

namespace kestrova {

WatchLookAnswer lookAtWatchedFiles(const WatchLookAsk& ask, const WatchLookServices& services)
{
    WatchLookAnswer answer;
    QStringList settled;
    QSet<QString> outputs;
    bool outputsRead = false;
    for (const WatchedFileAsk& file : ask.files) {
        // Keyed by path, so a path asked twice shares one entry.
        WatchedFileLook& look = answer.files[file.path];
        look.stamp = services.readStamp ? services.readStamp(file.path) : platform::readFileStamp(file.path);
        if (!look.stamp && file.whyNotTaken) {
            look.notTaken = platform::notRegularFileReason(file.path);
            if (!look.notTaken) {
                if (const std::optional<QString> broken = platform::brokenLinkReason(file.path))
                    look.notTaken = QStringLiteral("it ") + *broken;
            }
        }
        // Open-file look only for a file that has settled (it walks /proc).
        if (look.stamp && file.expected && *look.stamp == *file.expected && look.stamp->size > 0)
            settled << file.path;
        // The outputs are resolved once, at the first file that needs them. Links are followed on
        // both sides; a path that does not exist resolves to empty and matches nothing.
        if (file.againstOutputs && !ask.outputs.isEmpty()) {
            if (!outputsRead) {
                outputsRead = true;
                for (const QString& output : ask.outputs) {
                    const QString real = QFileInfo(output).canonicalFilePath();
                    if (!real.isEmpty())
                        outputs.insert(real);
                }
            }
            const QString real = QFileInfo(file.path).canonicalFilePath();
            look.batchOutput = !real.isEmpty() && outputs.contains(real);
        }
    }
    if (!settled.isEmpty()) {
        QSet<QString> writing;
        if (services.openForWritingAmong)
            writing = services.openForWritingAmong(settled);
        else
            writing = platform::ProcOpenFileCheck().openForWritingAmong(settled);
        for (const QString& path : writing)
            answer.files[path].openForWriting = true;
    }
    for (const QString& path : ask.existence) {
        // Recorded even when the file is missing, so a path looked for and not found differs from
        // one never asked about.
        answer.existenceLooked.insert(path);
        if (QFileInfo::exists(path))
            answer.existing.insert(path);
    }
    for (const OutsideCauseAsk& cause : ask.causes) {
        if (services.outsideCauseGone && services.outsideCauseGone(cause.cause, cause.folder, cause.sourceSize))
            answer.causesGone.insert(cause.path);
    }
    return answer;
}

} // namespace kestrova
