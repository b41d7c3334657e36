#include "cmdline/subtitle_extraction.h"

#include "cmdline/common/text_rules.h"
#include "cmdline/stream_mapping.h"
#include "engine/work_files.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"

#include <QFile>
#include <QFileInfo>

namespace kestrova {

using namespace cmdtext;

bool ExtractSubtitleStreamToASS(const QString& sourcePath, const BatchItemPtr& item, qint64 subtitleIndex,
                                QString* assPath)
{
    const BatchItem& record = requireObject(item, "null batch item");
    const SubtitleObject& subtitle =
        requireObject(record.EncodeSubtitleObjects.at(size_t(subtitleIndex)), "null subtitle record");
    const FileItem& executable = requireObject(ffmpegCapabilities().CurrentFFmpegExecutable, "no ffmpeg executable");
    const qint64 stream = subtitle.StreamHardBurnStreamID;
    const QString line = stream >= 0 && stream < record.SubtitlesStreams.size()
        ? lineAt(record.SubtitlesStreams, stream + 1)
        : QString();
    // Only input and stream numbers go to -map.
    const QString specifier = GetStreamSpecifier(line);
    if (specifier.isEmpty())
        return false;

    // A file of its own for every extraction: two items with the same output
    // name never share one.
    const QString work = engine::newWorkFile(QStringLiteral("subtitlestream"), QStringLiteral(".ass"));
    if (work.isEmpty())
        return false;
    const platform::RunResult run = platform::runToEnd(
        ffmpeg::pathArgument(executable.path()),
        QStringList{QStringLiteral("-nostdin")} + ffmpeg::inputArguments(ffmpeg::pathArgument(sourcePath))
            + QStringList{QStringLiteral("-map"), specifier, QStringLiteral("-y"), work},
        SubtitleExtractionTimeoutMs);
    if (!run.started || run.timedOut || run.crashed || QFileInfo(work).size() < 2) {
        QFile::remove(work);
        return false;
    }
    engine::keepItemWorkFile(item, work);
    if (assPath)
        *assPath = work;
    return true;
}

} // namespace kestrova
