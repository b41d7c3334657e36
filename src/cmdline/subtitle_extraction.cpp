/*
 * Runs ffmpeg to turn embedded text subtitles into ASS work files, either in one call or in steps.
 * ExtractSubtitleStreamToASS does it all at once for one record. The stepped way reads the item
 * once in burnFilesRequestOf, and makeBurnFiles and then extractBurnStreams work from that request
 * alone, without touching the item again. Both ways share the same lookup and the same ffmpeg run.
 * Request and result streams are paired by position, so neither list may be reordered between the
 * steps.
 */
#include "cmdline/subtitle_extraction.h"

#include "batch/text_compare.h"
#include "cmdline/common/fontconfig_file.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/stream_mapping.h"
#include "engine/work_files.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "rules/source_streams.h"

#include <QFile>
#include <QFileInfo>

namespace kestrova {

using namespace cmdtext;

namespace {

QString newSubtitleWorkFile()
{
    // A file of its own for every extraction: two items with the same
    // output name never share one.
    return engine::newWorkFile(QStringLiteral("subtitlestream"), QStringLiteral(".ass"));
}

} // namespace

bool isImageSubtitleStream(const std::optional<SourceStream>& stream)
{
    // Matches part of the codec text, so "hdmv_pgs_subtitle" counts as PGS. A missing stream gives
    // false, not an error.
    return stream
        && (contains(stream->codec, QStringLiteral("pgs_subtitle"))
            || contains(stream->codec, QStringLiteral("dvd_subtitle"))
            || contains(stream->codec, QStringLiteral("dvb_subtitle")));
}

std::optional<SubtitleStreamExtraction> subtitleStreamExtraction(const BatchItem& item, qint64 subtitleIndex)
{
    // at() throws for an index outside the list; a negative one turns into a huge size_t and
    // throws too.
    const SubtitleObject& subtitle =
        requireObject(item.EncodeSubtitleObjects.at(size_t(subtitleIndex)), "null subtitle record");
    const FileItem& executable = requireObject(ffmpegCapabilities().CurrentFFmpegExecutable, "no ffmpeg executable");
    const FileItem& source = requireObject(item.sourcePath, "no source file");
    // Only input and stream numbers go to -map.
    const std::optional<SourceStream> stream = ownSubtitle(item, subtitle.StreamHardBurnStreamID);
    if (!stream || stream->specifier.isEmpty())
        return std::nullopt;
    return SubtitleStreamExtraction{subtitleIndex, executable.path(), source.nativePath(), stream->specifier};
}

bool runSubtitleStreamExtraction(const SubtitleStreamExtraction& extraction, const QString& work)
{
    // -nostdin keeps ffmpeg from waiting for an answer, and -y lets it overwrite the work file,
    // which already exists. The .ass ending of that file selects the output format.
    const platform::RunResult run = platform::runToEnd(
        ffmpeg::pathArgument(extraction.executable),
        QStringList{QStringLiteral("-nostdin")} + ffmpeg::inputArguments(ffmpeg::pathArgument(extraction.source))
            + QStringList{QStringLiteral("-map"), extraction.specifier, QStringLiteral("-y"), work},
        SubtitleExtractionTimeoutMs);
    // size() is 0 for a file that is gone, so this also catches a run that left nothing behind.
    if (!run.started || run.timedOut || run.crashed || QFileInfo(work).size() < 2) {
        QFile::remove(work);
        return false;
    }
    return true;
}

bool ExtractSubtitleStreamToASS(const BatchItemPtr& item, qint64 subtitleIndex, QString* assPath)
{
    const std::optional<SubtitleStreamExtraction> extraction =
        subtitleStreamExtraction(requireObject(item, "null batch item"), subtitleIndex);
    if (!extraction)
        return false;
    const QString work = newSubtitleWorkFile();
    if (work.isEmpty() || !runSubtitleStreamExtraction(*extraction, work))
        return false;
    // Reached only after a good run, so the item never holds the path of a removed file.
    engine::keepItemWorkFile(item, work);
    if (assPath)
        *assPath = work;
    return true;
}

std::optional<BurnFilesRequest> burnFilesRequestOf(const BatchItem& item)
{
    std::optional<BurnFilesRequest> request;
    for (size_t j = 0; j < item.EncodeSubtitleObjects.size(); ++j) {
        const auto& record = item.EncodeSubtitleObjects[j];
        if (!record || !sameText(record->Type, QStringLiteral("hard")))
            continue;
        // Set before the checks below: a record burned from an external file adds no stream but
        // still needs the fontconfig file.
        if (!request)
            request.emplace();
        if (record->HardburningUseExternalFile)
            continue;
        if (isImageSubtitleStream(ownSubtitle(item, record->StreamHardBurnStreamID)))
            continue;
        try {
            if (auto extraction = subtitleStreamExtraction(item, qint64(j)))
                request->streams.push_back(*std::move(extraction));
        } catch (const std::exception&) {
            // No ffmpeg or no source: the build tells why.
        }
    }
    return request;
}

QStringList burnFilesPaths(const BurnFilesRequest& request)
{
    QStringList paths{platform::userDataFolder()};
    paths += engine::workFolderPaths();
    for (const SubtitleStreamExtraction& stream : request.streams)
        paths.append(stream.source);
    return platform::withTheirFolders(paths);
}

BurnFiles makeBurnFiles(const BurnFilesRequest& request)
{
    BurnFiles files;
    QString error;
    // The error is stored, not thrown; buildBurnedInSubtitle raises it when the line is built.
    if (!WriteFontconfigFile(&error))
        files.fontconfigError = error;
    // A stream whose work file could not be made keeps its place with an empty path. If the second
    // of three fails, the third still sits at index 2 in both lists.
    for (const SubtitleStreamExtraction& stream : request.streams)
        files.streams.push_back(
            ExtractedSubtitleStream{stream.record, stream.source, stream.specifier, newSubtitleWorkFile()});
    return files;
}

BurnFiles extractBurnStreams(const BurnFilesRequest& request, BurnFiles files)
{
    for (size_t i = 0; i < files.streams.size() && i < request.streams.size(); ++i) {
        ExtractedSubtitleStream& made = files.streams[i];
        // The failed run has already removed its file; clearing the path makes extractedStream
        // pass over the entry.
        if (!made.path.isEmpty() && !runSubtitleStreamExtraction(request.streams[i], made.path))
            made.path.clear();
    }
    return files;
}

void removeBurnFilesBeside(const BurnFiles& files, const QStringList& keep)
{
    for (const ExtractedSubtitleStream& stream : files.streams) {
        if (!stream.path.isEmpty() && !keep.contains(stream.path))
            engine::removeWorkFileBeside(stream.path);
    }
}

} // namespace kestrova
