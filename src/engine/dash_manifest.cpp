/*
 * Works out where a DASH manifest goes and which ffmpeg arguments package finished files into it
 * without encoding them again. The container decides between two routes, WebM manifest or DASH
 * muxer, and the same test decides whether the input files may be removed afterwards.
 */
#include "engine/dash_manifest.h"

#include "engine/engine_text.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"

namespace kestrova::engine {

namespace {

bool isWebm(const BatchItem& item)
{
    return containsText(item.EncodeContainer, u"WEBM");
}

} // namespace

QString dashManifestPath(const BatchItem& item)
{
    const QString base = item.sourcePath ? item.sourcePath->nameWithoutExtension() : QString();
    const QString folder = item.destinationPath ? item.destinationPath->path() : QString();
    // The slash is added only where it is missing: "/out" and "/out/" with source "clip" both give
    // "/out/clip_manifest.mpd".
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + base
        + QStringLiteral("_manifest.mpd");
}

QString dashSegmentSeconds(const BatchItem& item)
{
    const auto advanced = item.advanced();
    if (!advanced)
        return {};
    bool ok = false;
    const double seconds = advanced->EncodeOption_DashMinTime.trimmed().toDouble(&ok);
    // Written anew from the number, " 4.50 " becomes "4.5". The comparisons also turn away NaN and
    // infinity; 86400 seconds, one day, is the longest duration accepted.
    return ok && seconds > 0 && seconds <= 86400 ? QString::number(seconds) : QString();
}

QStringList dashPackagingArguments(const BatchItem& item, const QStringList& files, const QString& manifest)
{
    const auto& advanced = requireObject(item.advanced(), "item without advanced options");
    const bool webm = isWebm(item);
    QStringList args;
    QStringList maps;
    QStringList videoStreams;
    const qsizetype n = files.size();
    for (qsizetype j = 0; j < n; ++j) {
        // Options before -i apply to the next input only, so the format is repeated for each file.
        if (webm)
            args << QStringLiteral("-f") << QStringLiteral("webm_dash_manifest");
        args << QStringLiteral("-i") << files[j];
        maps << QStringLiteral("-map") << QString::number(j);
        // The order of the files matters: the last one is left out here and gets adaptation set 1
        // to itself. Three files give "id=0,streams=0,1 id=1,streams=2".
        if (j < n - 1)
            videoStreams << QString::number(j);
    }
    args << QStringLiteral("-c") << QStringLiteral("copy") << maps;
    args << QStringLiteral("-f") << (webm ? QStringLiteral("webm_dash_manifest") : QStringLiteral("dash"));
    args << QStringLiteral("-adaptation_sets")
         << QStringLiteral("id=0,streams=") + videoStreams.join(QLatin1Char(',')) + QStringLiteral(" id=1,streams=")
            + QString::number(n - 1);
    // The WebM manifest takes its segments from the files' cues; the DASH
    // muxer cuts segments of the duration given (in seconds; ffmpeg 5.1
    // has no minimum duration any more) and writes one file per stream.
    if (!webm) {
        const QString seconds = dashSegmentSeconds(item);
        if (!seconds.isEmpty())
            args << QStringLiteral("-seg_duration") << seconds;
        // With EncodeOption_DashOneFile set the option is left out, and the muxer writes a file
        // for each segment.
        if (!advanced.EncodeOption_DashOneFile)
            args << QStringLiteral("-single_file") << QStringLiteral("1");
    }
    args << manifest;
    return args;
}

bool dashRemovesFiles(const BatchItem& item)
{
    const auto advanced = item.advanced();
    if (!advanced || advanced->EncodeOption_DashOneFile || !advanced->EncodeOption_DashRemoveFiles)
        return false;
    // A WebM manifest refers to the input files themselves, so removing them would leave it
    // nothing to play; the DASH muxer has copied the streams into files of its own.
    return !isWebm(item);
}

} // namespace kestrova::engine
