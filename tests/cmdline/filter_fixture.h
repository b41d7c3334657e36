#pragma once

// Items with filter records on generated clips, and what the filter tests
// read back from built lines and from ffmpeg.

#include "cmdline_fixture.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/video_record.h"

#include "batch/batch_list.h"
#include "engine/markers.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>

namespace kestrova::test {

inline const QString kStereoAudioLine = QStringLiteral(
    "Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 128 kb/s (default)");

using FilterSetUp = std::function<void(FilterObject&)>;

inline std::shared_ptr<FilterObject> filterRecord(const QString& type, const FilterSetUp& setUp = {})
{
    auto f = std::make_shared<FilterObject>();
    f->filterType = type;
    if (setUp)
        setUp(*f);
    return f;
}

// A 160x120 25 fps H.264 + stereo AAC clip tagged BT.709.
inline bool makeFilterClip(const QString& path, double seconds = 1.0)
{
    return makeTestClip(path, seconds, true,
                        {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                         QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-color_primaries"),
                         QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("bt709"),
                         QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-c:a"),
                         QStringLiteral("aac")});
}

// An item for such a clip (the built-in preset's settings) in the batch list.
inline BatchItemPtr addFilterItem(const QString& source, const QString& outFolder, double seconds,
                                  const RecordArray<FilterObject>& filters)
{
    BatchItemPtr item = makeItem(source, outFolder);
    item->AudioStreams = kStereoAudioLine + QStringLiteral("\r\n");
    item->AudioChannels = QStringLiteral("stereo");
    const qint64 whole = qint64(seconds);
    item->PlayTime = QStringLiteral("%1:%2:%3.00")
                         .arg(whole / 3600, 2, 10, QLatin1Char('0'))
                         .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(whole % 60, 2, 10, QLatin1Char('0'));
    item->EncodeFilterObjects = filters;
    BatchItems.append(item);
    return item;
}

// Such an item written losslessly (FFV1 in MKV) into `folder` (made where
// it is missing), so that its pictures compare with the source's.
inline BatchItemPtr addLosslessFilterItem(const QString& source, const QString& folder, double seconds,
                                          const RecordArray<FilterObject>& filters)
{
    QDir().mkpath(folder);
    BatchItemPtr item = addFilterItem(source, folder, seconds, filters);
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    item->video()->codec = QStringLiteral("FFV1");
    return item;
}

// Builds the item's line and runs it through ffmpeg; the output's path, or
// an empty text (the failure reported with the line).
inline QString encodeItem(const BatchItemPtr& item, int timeoutMs = 120000)
{
    if (!BuildFFmpegCommandLine(item))
        return {};
    QString log;
    const int exit = runLine(item->plan.encodeLine, &log, timeoutMs);
    EXPECT_EQ(exit, 0) << item->plan.encodeLine.toStdString() << "\n" << log.right(1500).toStdString();
    return exit == 0 ? item->outputFile->path() : QString();
}

// The argument after the first `option` of a line; a null text when the
// line has no such option.
inline QString optionValue(const QString& line, const QString& option)
{
    const QStringList args = platform::splitCommandLine(line);
    const qsizetype at = args.indexOf(option);
    return at < 0 || at + 1 >= args.size() ? QString() : args.at(at + 1);
}

// The average luma of the first frame of a file (0-255).
inline double averageLuma(const QString& path)
{
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path, QStringLiteral("-vf"),
             QStringLiteral("signalstats,metadata=print:key=lavfi.signalstats.YAVG"), QStringLiteral("-frames:v"),
             QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &log);
    const auto match = QRegularExpression(QStringLiteral("YAVG=([0-9.]+)")).match(log);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The MD5 of every decoded frame of the first video stream, one line each.
inline QString frameHashes(const QString& path)
{
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
             QStringLiteral("0:v:0"), QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")},
            &log);
    QStringList hashes;
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1Char('#')) && !line.trimmed().isEmpty())
            hashes << line.section(QLatin1Char(','), -1).trimmed();
    return hashes.join(QLatin1Char('\n'));
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A 2x2x2 identity table for lut3d.
inline bool writeIdentityCube(const QString& path)
{
    return writeFile(path, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
}

// A Photoshop curves file with one straight master curve.
inline bool writeStraightCurves(const QString& path)
{
    const char bytes[] = {0, 4, 0, 1, 0, 2, 0, 0, 0, 0, 0, (char)255, 0, (char)255};
    return writeFile(path, QByteArray(bytes, sizeof bytes));
}

// A small still picture made with ffmpeg.
inline bool makePicture(const QString& path)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:size=32x24"),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), path})
        == 0;
}

// A short sine tone made with ffmpeg.
inline bool makeTone(const QString& path, int frequency)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=1").arg(frequency), path})
        == 0;
}

} // namespace kestrova::test
