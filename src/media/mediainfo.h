#pragma once

// The MediaInfo tool (Debian's "mediainfo", found on the PATH): the colour
// facts of every imported video, and the whole import of a media file while
// no ffmpeg executable is set up.

#include "platform/process_runner.h"
#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

// The tool's path, empty when it is not installed.
QString mediaInfoToolPath();

// The report of `tool` (mediaInfoToolPath()) on `path` (its own argument, made absolute), split into
// lines; nothing when the tool is missing, could not start or did not end in
// time. The tool reads its arguments as UTF-8 whatever the locale. Touches no
// shared state: may run on any thread.
std::optional<QStringList> runMediaInfo(const QString& tool, const QString& path, bool full = false);
// The pieces of that run: its arguments and environment, and the report of
// a finished run.
QStringList mediaInfoArguments(const QString& path, bool full = false);
QProcessEnvironment mediaInfoEnvironment();
std::optional<QStringList> readMediaInfoRun(const platform::RunResult& run);

// The lines of the tool's report on `path` (none when the tool is missing).
QStringList GetMediaInfoLines(const QString& path);

// The four colour facts of a report's video section.
struct ColourFacts {
    QString range;
    QString primaries;
    QString transfer;
    QString matrix;
};
// Reads the lines from the first up to the line that is exactly "Audio";
// a line that begins with "Color range", "Color primaries", "Transfer
// characteristics" or "Matrix coefficients" inside a video section gives the
// value after its colon; a later line replaces an earlier one.
ColourFacts readColourFacts(const QStringList& lines);

// The facts of a MediaInfo report of the general, video and audio parts.
struct MediaInfoFacts {
    QString fileSizeText;
    QString durationText;
    QString videoFormat;
    QString videoBitRate;
    QString videoWidth;
    QString videoHeight;
    QString videoDAR;
    QString videoFrameRate;
    QString videoColorSpace;
    QString videoChromaSubsampling;
    QString audioFormat;
    QString audioBitRate;
    QString audioChannels;
    QString audioSamplingRate;
};

// Takes the report lines apart (key before the first " :", sections by the
// headers "Video", "Audio" and "Audio #1") into the facts.
class MediaInfoReportParser {
public:
    void addLine(const QString& line);
    const MediaInfoFacts& facts() const { return m_facts; }

private:
    MediaInfoFacts m_facts;
    bool m_inVideo = false;
    bool m_inAudio = false;
};

MediaInfoFacts parseMediaInfoReport(const QStringList& lines);

// Fills a new item from the facts (in the order of the item's table),
// without the records that the completion adds.
void fillItemFromMediaInfo(BatchItem& item, const MediaInfoFacts& facts, const File& source, const Picture& thumbnail);

// The thumbnail of a file without a decoder: the desktop's own thumbnail of
// it (the shared thumbnail cache, 128 pixels) scaled to fit 140 by 90, or the
// program's icon.
Picture mediaInfoThumbnail(const QString& path);

// Imports the file at `path` as a new batch item through the tool alone
// (no ffmpeg executable is set up): appends and selects the item and shows
// it (ImportHost::showMediaInfoItem). Nothing happens when the tool gave no
// report. Returns true.
bool AddFileWithMediaInfo(const QString& path, bool full);

} // namespace kestrova
