/*
 * Runs the mediainfo tool and turns its text report into colour facts or a whole batch item. A run
 * passes from arguments and environment through the process runner to a list of lines, and an
 * empty optional means that no usable run took place. One reader takes the colour facts from those
 * lines; a parser that remembers its section collects the general, video and audio facts. The
 * import fills an item from these, adds it to the shared batch list and only then calls the host,
 * so the window meets a complete row.
 */
#include "media/mediainfo.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "ffmpeg/ffmpeg_args.h"
#include "media/import_host.h"
#include "media/new_item.h"
#include "media/thumbnail.h"
#include "platform/line_reader.h"
#include "platform/native_names.h"
#include "platform/process_runner.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <stdexcept>

namespace kestrova {

namespace {

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace

QString mediaInfoToolPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("mediainfo"));
}

QStringList mediaInfoArguments(const QString& path, bool full)
{
    QStringList args;
    // The full report can repeat a key in several notations; the parser assigns each time, so the
    // last one read stays.
    if (full)
        args << QStringLiteral("-f");
    args << ffmpeg::pathArgument(path);
    return args;
}

QProcessEnvironment mediaInfoEnvironment()
{
    // The tool decodes its arguments by the locale; the path is handed over
    // as UTF-8, so a non-UTF-8 locale would lose every non-ASCII name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, so this one entry settles the encoding
    // whatever was inherited.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// The exit code plays no part: a run that started and ended in time counts, and its lines are
// whatever the tool printed.
std::optional<QStringList> readMediaInfoRun(const platform::RunResult& run)
{
    if (!run.started || run.timedOut)
        return std::nullopt;
    return platform::splitLines(run.output);
}

std::optional<QStringList> runMediaInfo(const QString& tool, const QString& path, bool full)
{
    if (tool.isEmpty() || path.isEmpty())
        return std::nullopt;
    if (!platform::holdsRawBytes(path))
        return readMediaInfoRun(platform::runToEnd(tool, mediaInfoArguments(path, full), ffmpeg::MediaInfoTimeoutMs,
                                                   mediaInfoEnvironment()));
    // The tool opens no name that is not UTF-8 (it reports nothing of it):
    // it reads the file through a link of a plain name in a folder of its
    // own, and its report names the file as the row does.
    const QTemporaryDir folder;
    // The folder and the link in it are deleted when this object goes out of scope, so it has to
    // outlive the run below. The source itself is not touched by that.
    if (!folder.isValid())
        return std::nullopt;
    // The link keeps the source's ending: "clip.mkv" is read as "source.mkv".
    const QString link = folder.filePath(QStringLiteral("source.") + QFileInfo(path).suffix());
    // A relative link target is resolved from the link's own folder, not from the working
    // directory, so the link needs the absolute path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (::symlink(platform::nativeName(absolute).constData(), QFile::encodeName(link).constData()) != 0)
        return std::nullopt;
    std::optional<QStringList> lines = readMediaInfoRun(
        platform::runToEnd(tool, mediaInfoArguments(link, full), ffmpeg::MediaInfoTimeoutMs, mediaInfoEnvironment()));
    if (lines) {
        const QString shown = platform::shownName(absolute);
        for (QString& line : *lines)
            line.replace(link, shown);
    }
    return lines;
}

// A failed run and a missing tool both become an empty list here; a caller that must tell failure
// apart uses runMediaInfo.
QStringList GetMediaInfoLines(const QString& path)
{
    return runMediaInfo(mediaInfoToolPath(), path).value_or(QStringList());
}

ColourFacts readColourFacts(const QStringList& lines)
{
    ColourFacts facts;
    bool inVideo = false;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (sameText(trimmed, QStringLiteral("Audio")))
            break;
        // A section header is a line of its own without " :".
        if (!trimmed.isEmpty() && !line.contains(QStringLiteral(" :"))) {
            // Any other header, "Audio #1" or "Text" for example, switches the video section off
            // without ending the loop, so a later "Video #2" is still read.
            inVideo = sameText(trimmed, QStringLiteral("Video"))
                || trimmed.startsWith(QLatin1String("Video #"), Qt::CaseInsensitive);
            continue;
        }
        if (!inVideo)
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // Skips the colon and the blank after it: "Color range : Limited" gives "Limited". A line
        // that ends at its colon gives an empty value.
        const QString value = line.mid(colon + 2).trimmed();
        if (line.startsWith(QLatin1String("Color range"), Qt::CaseInsensitive))
            facts.range = value;
        if (line.startsWith(QLatin1String("Color primaries"), Qt::CaseInsensitive))
            facts.primaries = value;
        if (line.startsWith(QLatin1String("Transfer characteristics"), Qt::CaseInsensitive))
            facts.transfer = value;
        if (line.startsWith(QLatin1String("Matrix coefficients"), Qt::CaseInsensitive))
            facts.matrix = value;
    }
    return facts;
}

// The section flags carry over from line to line, so the lines must arrive in report order, and
// each report needs a parser of its own.
void MediaInfoReportParser::addLine(const QString& line)
{
    QString key;
    QString value;
    const qsizetype separator = line.indexOf(QStringLiteral(" :"));
    if (separator >= 0) {
        key = line.left(separator + 1).trimmed();
        value = line.mid(separator + 1).trimmed();
    } else {
        value = line.trimmed();
    }
    // The value still starts with the separating colon, and only that first one goes: ": 16:9"
    // becomes "16:9".
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        value.remove(colon, 1);
    value = value.trimmed();
    // A line without " :" has no key yet; its text becomes the key, which lets the header tests
    // below recognise "Video" or "Audio".
    if (key.isEmpty()) {
        key = value;
        value.clear();
    }

    if (sameText(key, QStringLiteral("Video"))) {
        m_inVideo = true;
        m_inAudio = false;
    } else if (sameText(key, QStringLiteral("Audio")) || sameText(key, QStringLiteral("Audio #1"))) {
        m_inVideo = false;
        m_inAudio = true;
    }

    MediaInfoFacts& f = m_facts;
    if (!m_inVideo && !m_inAudio) {
        if (sameText(key, QStringLiteral("File size")))
            f.fileSizeText = value;
        else if (sameText(key, QStringLiteral("Duration")))
            f.durationText = value;
    } else if (m_inVideo) {
        if (sameText(key, QStringLiteral("Format"))) {
            // MediaInfo names this codec AVC, while the item shows it as H264; other formats keep
            // the report's name.
            f.videoFormat = sameText(value, QStringLiteral("AVC")) ? QStringLiteral("H264") : value;
        } else if (sameText(key, QStringLiteral("Bit rate"))) {
            f.videoBitRate = value;
        } else if (sameText(key, QStringLiteral("Width")) || sameText(key, QStringLiteral("Height"))) {
            // Large sizes come with grouped digits: "1 920 pixels" loses the word, then the
            // blanks, and ends as "1920".
            QString n = value;
            const qsizetype pixels = n.indexOf(QStringLiteral("pixels"), 0, Qt::CaseInsensitive);
            if (pixels >= 0)
                n.remove(pixels, 6);
            (sameText(key, QStringLiteral("Width")) ? f.videoWidth : f.videoHeight) = withoutBlanks(n);
        } else if (sameText(key, QStringLiteral("Display aspect ratio"))) {
            f.videoDAR = QStringLiteral("DAR") + value;
        } else if (sameText(key, QStringLiteral("Frame rate"))) {
            f.videoFrameRate = value;
        } else if (sameText(key, QStringLiteral("Color space"))) {
            f.videoColorSpace = value;
        } else if (sameText(key, QStringLiteral("Chroma subsampling"))) {
            QString v = value;
            // "4:2:0" becomes "420", which fillItemFromMediaInfo joins to the colour space as
            // "YUV420".
            v.remove(QLatin1Char(':'));
            f.videoChromaSubsampling = v;
            // This key ends the reading of the video facts, so a later "Format" or "Bit rate"
            // changes nothing until an audio header sets its flag.
            m_inVideo = false;
        }
    } else {
        // Channels and sampling rate lose their blanks here ("48.0 kHz" becomes "48.0kHz"); the
        // bit rate keeps them until audioSummary builds the row's text.
        if (sameText(key, QStringLiteral("Format")))
            f.audioFormat = value;
        else if (sameText(key, QStringLiteral("Bit rate")))
            f.audioBitRate = value;
        else if (sameText(key, QStringLiteral("Channel(s)")))
            f.audioChannels = withoutBlanks(value);
        else if (sameText(key, QStringLiteral("Sampling rate")))
            f.audioSamplingRate = withoutBlanks(value);
    }
}

MediaInfoFacts parseMediaInfoReport(const QStringList& lines)
{
    MediaInfoReportParser parser;
    for (const QString& line : lines)
        parser.addLine(line);
    return parser.facts();
}

// Meant for a fresh item, once: giveNewItemChoice appends a general and an advanced record, so a
// second call would leave two of each.
void fillItemFromMediaInfo(BatchItem& item, const MediaInfoFacts& f, const File& source, const Picture& thumbnail)
{
    item.sourcePath = source;
    item.destinationPath.reset();
    item.status = StatusIdle;
    item.screenshot = thumbnail;
    item.VideoStreams.clear();
    item.VideoFPS = f.videoFrameRate.toUpper();
    item.VideoBitrate = f.videoBitRate.toUpper();
    item.VideoCodec = f.videoFormat.toUpper();
    item.VideoSARDAR = f.videoDAR.toUpper();
    // Widths and heights join as "1920X1080"; a report without either leaves just "X".
    item.VideoResolution = (f.videoWidth + QLatin1Char('x') + f.videoHeight).toUpper();
    item.VideoPixelFormat = (f.videoColorSpace + f.videoChromaSubsampling).toUpper();
    item.Filesize = f.fileSizeText;
    item.PlayTime = f.durationText;
    item.TotalBitRate.clear();
    item.AudioStreams.clear();
    // With a count of 1, audioSummary adds no "(Additional ...)" part.
    item.AudioChannelCount = 1;
    item.AudioCodec = f.audioFormat.toUpper();
    item.AudioSampleRate = f.audioSamplingRate.toUpper();
    item.AudioChannels = f.audioChannels.toUpper();
    item.AudioBitrate = f.audioBitRate.toUpper();
    item.SubtitlesStreams.clear();
    item.SubtitlesStreamsLanguages.clear();
    item.ChaptersStreams.clear();
    giveNewItemChoice(item, NewItemChoice::current());
    // Both summaries are built from the fields set above, so they come last.
    item.AudioDisplayInfo = audioSummary(item);
    item.VideoDisplayInfo = videoSummary(item);
}

Picture mediaInfoThumbnail(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The thumbnail's name is the hash of its file's URI as the desktop's
    // thumbnailers write it: its bytes percent-encoded, with the delimiters
    // a path may hold as they are.
    const QByteArray uri = platform::fileUriOf(absolute);
    // On Linux this is normally ~/.cache/thumbnails/normal/ plus 32 hex digits and ".png". MD5
    // only forms the name here, and a different spelling of the URI would give a different file.
    const QString cached = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/thumbnails/normal/")
        + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    const QImage shell(cached);
    if (!shell.isNull()) {
        // A thumbnail that cannot be scaled is treated like a missing one, and the icon takes its
        // place.
        try {
            return ScalePictureToFit(shell, 140, 90);
        } catch (const std::exception&) {
        }
    }
    return aboutIconPicture();
}

// Waits for the tool to finish or time out. The result is true with or without a report, so it
// does not tell the caller whether an item was added.
bool AddFileWithMediaInfo(const QString& path, bool full)
{
    const std::optional<QStringList> lines = runMediaInfo(mediaInfoToolPath(), path, full);
    if (!lines)
        return true;
    const MediaInfoFacts facts = parseMediaInfoReport(*lines);
    const File source = makeFile(QFileInfo(path).absoluteFilePath());
    const Picture thumbnail = mediaInfoThumbnail(path);

    auto item = std::make_shared<BatchItem>();
    // The list and this function share the item, so what is filled in below reaches the row; the
    // view is rebuilt only after the records are in place.
    BatchItems.append(item);
    fillItemFromMediaInfo(*item, facts, source, thumbnail);

    // The frame rate decides whether there is a video record, so a sound file gets none. Its
    // stream ID stays empty, as the report's facts hold no stream number.
    if (!facts.videoFrameRate.isEmpty()) {
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        item->EncodeVideoStreamsObjects.back()->streamID.clear();
    }
    if (!facts.audioFormat.isEmpty())
        item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    LoadingSettings = false;
    importHost().refreshBatchList();
    // The row is looked up after the refresh, and an item no longer in the list gives a negative
    // index and is not shown.
    const qint64 row = BatchItems.indexOf(item);
    if (row >= 0)
        importHost().showMediaInfoItem(row);
    return true;
}

} // namespace kestrova
