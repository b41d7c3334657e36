#include "rules/stream_table_measure.h"

#include "batch/text_compare.h"
#include "platform/spawn_run.h"
#include "rules/container_muxers.h"
#include "rules/rule_sets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrova {

namespace {

QStringList rowTexts(const RowList& rows)
{
    return rows.toStringList();
}

// The picture the video clips hold: 2 s at 25 fps, as a camera's or a
// download's would be, only smaller.
QString pictureSource(const char* size)
{
    return QStringLiteral("testsrc2=s=%1:r=25:d=%2").arg(QLatin1String(size)).arg(kTableClipSeconds);
}

// A tone on each of `channels` channels at `rate` Hz, with the layout a file
// of that count carries (none for more than eight: a field recorder's
// tracks).
QString soundSource(int channels, int rate)
{
    QStringList tones;
    for (int c = 0; c < channels; ++c)
        tones << QStringLiteral("0.3*sin(2*PI*%1*t)").arg(300 + 40 * c);
    QString layout;
    switch (channels) {
    case 1:
        layout = QStringLiteral(":c=mono");
        break;
    case 2:
        layout = QStringLiteral(":c=stereo");
        break;
    case 6:
        layout = QStringLiteral(":c=5.1");
        break;
    case 8:
        layout = QStringLiteral(":c=7.1");
        break;
    default:
        break;
    }
    return QStringLiteral("aevalsrc=%1%2:s=%3:d=%4")
        .arg(tones.join(QLatin1Char('|')), layout)
        .arg(rate)
        .arg(kTableClipSeconds);
}

QString safeName(QString text)
{
    for (QChar& c : text)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return text;
}

// A console line without ffmpeg's "[name @ 0x...] " and "[level] " marks;
// `level` gets the level named ("info", "error").
QString bareConsoleLine(QString line, QString* level = nullptr)
{
    static const QRegularExpression context(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-f]+\\] "));
    static const QRegularExpression levelMark(
        QStringLiteral("^\\[(quiet|panic|fatal|error|warning|info|verbose|debug|trace)\\] "));
    line.remove(QLatin1Char('\r'));
    for (int round = 0; round < 3; ++round) {
        line.remove(context);
        if (const auto m = levelMark.match(line); m.hasMatch()) {
            if (level)
                *level = m.captured(1);
            line.remove(0, m.capturedLength());
        }
    }
    return line;
}

bool isErrorLevel(const QString& level)
{
    return level == QLatin1String("error") || level == QLatin1String("fatal") || level == QLatin1String("panic");
}

struct ReadStream {
    QString kind; // "Video", "Audio", "Data", "Subtitle", "Attachment"
    QString codec;
};

// The streams of the console's first input report.
std::vector<ReadStream> inputStreams(const QString& console, bool* opened)
{
    static const QRegularExpression streamLine(
        QStringLiteral("^\\s*Stream #0:\\d+\\S*: (Video|Audio|Data|Subtitle|Attachment): ([^\\s,]+)"));
    std::vector<ReadStream> streams;
    bool inInput = false;
    *opened = false;
    for (const QString& raw : console.split(QLatin1Char('\n'))) {
        const QString line = bareConsoleLine(raw);
        if (line.startsWith(QLatin1String("Input #0"))) {
            inInput = true;
            *opened = true;
            continue;
        }
        if (!inInput)
            continue;
        if (line.startsWith(QLatin1String("Stream mapping")) || line.startsWith(QLatin1String("Output #"))
            || line.startsWith(QLatin1String("Input #")))
            break;
        if (const auto m = streamLine.match(line); m.hasMatch())
            streams.push_back({m.captured(1), m.captured(2)});
    }
    return streams;
}

// The span the framecrc lines of output stream 0 cover, in seconds.
double decodedSeconds(const QString& frames)
{
    static const QRegularExpression timeBase(QStringLiteral("^#tb 0: (\\d+)/(\\d+)"));
    double tb = 0;
    qint64 first = 0;
    qint64 end = 0;
    bool any = false;
    for (const QString& line : frames.split(QLatin1Char('\n'))) {
        if (const auto m = timeBase.match(line); m.hasMatch()) {
            const double den = m.captured(2).toDouble();
            tb = den > 0 ? m.captured(1).toDouble() / den : 0;
            continue;
        }
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() < 5 || f[0].trimmed() != QLatin1String("0"))
            continue;
        const qint64 pts = f[2].trimmed().toLongLong();
        const qint64 duration = f[3].trimmed().toLongLong();
        if (!any || pts < first)
            first = pts;
        end = any ? std::max(end, pts + duration) : pts + duration;
        any = true;
    }
    return any ? double(end - first) * tb : 0.0;
}

// A message of ffmpeg's as the table keeps it: without the file's path and
// the numbers of the measurement's own streams and outputs, which a copy
// in the user's line would not share ("Could not find tag for codec
// pcm_s16le, codec not currently supported in container").
QString tableDetail(QString message, const QString& output)
{
    static const QRegularExpression streamNumber(QStringLiteral("( in)? stream #?\\d+(:\\d+)?"));
    static const QRegularExpression outputNumber(QStringLiteral(" for output file #\\d+"));
    message.replace(output + QStringLiteral(": "), QString());
    message.replace(output, QFileInfo(output).fileName());
    message.remove(streamNumber).remove(outputNumber);
    message = message.simplified();
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return message;
}

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', seconds > 0 && seconds < 0.1 ? 3 : 2);
}

} // namespace

std::vector<TablePreset> tablePresets()
{
    std::vector<TablePreset> presets;
    const auto listed = [&presets](const QString& container, const QString& extension) {
        return std::any_of(presets.begin(), presets.end(), [&](const TablePreset& p) {
            return sameText(p.container, container) && sameText(p.extension, extension);
        });
    };
    for (const ContainerRules& rules : videoContainers())
        for (const QString& extension : rowTexts(rules.video->extensions))
            if (!listed(QString::fromLatin1(rules.name.data(), qsizetype(rules.name.size())), extension))
                presets.push_back({QString::fromLatin1(rules.name.data(), qsizetype(rules.name.size())), extension});
    for (const AudioOnlyRuleSet* format : audioOnlyFormats()) {
        const QString name = QString::fromLatin1(format->format.data(), qsizetype(format->format.size()));
        for (const QString& extension : rowTexts(format->extensions))
            if (!listed(name, extension))
                presets.push_back({name, extension, true});
    }
    return presets;
}

std::vector<TableSource> tableSources()
{
    using S = TableStream;
    using E = std::vector<SourceEncoder>;
    const auto picture = [](const char* codec, E encoders) {
        return TableSource{S::Video, QLatin1String(codec), 0, std::move(encoders)};
    };
    const auto sound = [](const char* codec, int channels, E encoders, const char* file = ".mkv", int rate = 48000) {
        return TableSource{S::Audio, QLatin1String(codec), channels, std::move(encoders), QLatin1String(file), rate};
    };
    return {
        picture("h264", {{"libx264", {"-preset", "ultrafast", "-pix_fmt", "yuv420p"}}}),
        picture("hevc",
                {{"libx265", {"-preset", "ultrafast", "-pix_fmt", "yuv420p", "-x265-params", "log-level=error"}}}),
        picture("mpeg2video", {{"mpeg2video", {"-b:v", "2M"}}}),
        picture("mpeg1video", {{"mpeg1video", {"-b:v", "1M"}}}),
        picture("mpeg4", {{"mpeg4", {"-q:v", "5"}}}),
        picture("vp8", {{"libvpx", {"-deadline", "realtime", "-cpu-used", "8", "-b:v", "500k"}}}),
        picture("vp9", {{"libvpx-vp9", {"-deadline", "realtime", "-cpu-used", "8", "-b:v", "500k"}}}),
        picture("av1",
                {{"libsvtav1", {"-preset", "12", "-pix_fmt", "yuv420p"}},
                 {"libaom-av1", {"-cpu-used", "8", "-pix_fmt", "yuv420p"}},
                 {"librav1e", {"-speed", "10", "-pix_fmt", "yuv420p"}}}),
        picture("mjpeg", {{"mjpeg", {"-pix_fmt", "yuvj420p", "-q:v", "5"}}}),
        picture("prores", {{"prores_ks", {"-pix_fmt", "yuv422p10le"}}}),
        picture("ffv1", {{"ffv1", {"-pix_fmt", "yuv420p"}}}),
        picture("theora", {{"libtheora", {"-q:v", "5"}}}),
        picture("dvvideo", {{"dvvideo", {"-pix_fmt", "yuv420p"}}}),
        picture("wmv2", {{"wmv2", {"-b:v", "1M"}}}),
        sound("aac", 2, {{"aac", {"-b:a", "128k"}}}),
        sound("mp3", 2, {{"libmp3lame", {"-b:a", "128k"}}}),
        sound("ac3", 2, {{"ac3", {}}}),
        sound("eac3", 2, {{"eac3", {}}}),
        sound("flac", 2, {{"flac", {}}}),
        sound("opus", 2, {{"libopus", {}}, {"opus", {"-strict", "-2"}}}),
        sound("vorbis", 2, {{"libvorbis", {}}}),
        sound("pcm_s16le", 1, {{"pcm_s16le", {}}}),
        sound("pcm_s16le", 2, {{"pcm_s16le", {}}}),
        sound("pcm_s16le", 6, {{"pcm_s16le", {}}}),
        sound("pcm_s16le", 8, {{"pcm_s16le", {}}}),
        sound("pcm_s16le", 12, {{"pcm_s16le", {}}}),
        sound("pcm_s24le", 2, {{"pcm_s24le", {}}}),
        sound("alac", 2, {{"alac", {}}}),
        sound("dts", 2, {{"dca", {"-strict", "-2"}}}),
        sound("mp2", 2, {{"mp2", {}}}),
        sound("truehd", 2, {{"truehd", {"-strict", "-2"}}}),
        sound("wmav2", 2, {{"wmav2", {}}}),
        // Songs and recordings in their own files.
        sound("aac", 2, {{"aac", {"-b:a", "128k"}}}, ".m4a"),
        sound("alac", 2, {{"alac", {}}}, ".m4a"),
        sound("mp3", 2, {{"libmp3lame", {"-b:a", "128k"}}}, ".mp3"),
        sound("ac3", 2, {{"ac3", {}}}, ".ac3"),
        sound("flac", 2, {{"flac", {}}}, ".flac"),
        sound("opus", 2, {{"libopus", {}}, {"opus", {"-strict", "-2"}}}, ".ogg"),
        sound("vorbis", 2, {{"libvorbis", {}}}, ".ogg"),
        sound("pcm_s16le", 2, {{"pcm_s16le", {}}}, ".wav"),
        sound("pcm_s16le", 12, {{"pcm_s16le", {}}}, ".wav"),
        // The rate of CDs and of most songs, which some muxers take where
        // they do not take 48 kHz.
        sound("aac", 2, {{"aac", {"-b:a", "128k"}}}, ".mkv", 44100),
        sound("mp3", 2, {{"libmp3lame", {"-b:a", "128k"}}}, ".mkv", 44100),
        sound("flac", 2, {{"flac", {}}}, ".mkv", 44100),
        sound("vorbis", 2, {{"libvorbis", {}}}, ".mkv", 44100),
        sound("pcm_s16le", 1, {{"pcm_s16le", {}}}, ".mkv", 44100),
        sound("pcm_s16le", 2, {{"pcm_s16le", {}}}, ".mkv", 44100),
        sound("alac", 2, {{"alac", {}}}, ".mkv", 44100),
        sound("aac", 2, {{"aac", {"-b:a", "128k"}}}, ".m4a", 44100),
        sound("mp3", 2, {{"libmp3lame", {"-b:a", "128k"}}}, ".mp3", 44100),
        sound("flac", 2, {{"flac", {}}}, ".flac", 44100),
    };
}

std::vector<TableEncoder> tableEncoders()
{
    const auto strict = [](const char* name) {
        return TableEncoder{
            QLatin1String(name), {QStringLiteral("-strict"), QStringLiteral("-2")}, QStringLiteral(".nut"), {}};
    };
    std::vector<TableEncoder> encoders;
    for (const char* name :
         {"libx264",    "libx264rgb", "libx265",   "libvpx",  "libvpx-vp9", "libaom-av1", "libsvtav1", "mpeg1video",
          "mpeg2video", "mpeg4",      "libxvid",   "msmpeg4", "wmv1",       "wmv2",       "flv",       "rv10",
          "rv20",       "h263",       "h263p",     "mjpeg",   "amv",        "libtheora",  "dnxhd",     "prores",
          "prores_ks",  "dvvideo",    "prores_aw", "avrp",    "r10k",       "v210",       "v308",      "v408",
          "v410",       "y41p",       "ayuv",      "yuv4",    "huffyuv",    "jpeg2000",   "qtrle",     "svq1",
          "ffv1",       "utvideo",    "avui",      "hap",     "jpegls",     "cfhd",       "flashsv",   "flashsv2",
          "gif",        "libwebp"})
        encoders.push_back(strict(name));
    // The fastest settings of the slow encoders: one picture is all they code.
    for (TableEncoder& e : encoders) {
        if (e.name == QLatin1String("libx265"))
            e.arguments << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-x265-params")
                        << QStringLiteral("log-level=error");
        if (e.name == QLatin1String("libaom-av1"))
            e.arguments << QStringLiteral("-cpu-used") << QStringLiteral("8");
        if (e.name == QLatin1String("libsvtav1"))
            e.arguments << QStringLiteral("-preset") << QStringLiteral("12");
        if (e.name.startsWith(QLatin1String("libvpx")))
            e.arguments << QStringLiteral("-deadline") << QStringLiteral("realtime") << QStringLiteral("-cpu-used")
                        << QStringLiteral("8");
        // The encoders NUT has no tag for, in a file of theirs.
        static const std::pair<const char*, const char*> files[] = {{"rv10", ".rm"},      {"rv20", ".rm"},
                                                                    {"avrp", ".mov"},     {"qtrle", ".mov"},
                                                                    {"flashsv2", ".flv"}, {"libwebp", ".webp"}};
        for (const auto& [name, file] : files)
            if (e.name == QLatin1String(name))
                e.file = QLatin1String(file);
    }
    // Raw pictures, in QuickTime's 4:2:2 (the file the windows write them
    // into that asks most of their format).
    TableEncoder raw = strict("rawvideo");
    raw.file = QStringLiteral(".mov");
    raw.formats = {QStringLiteral("uyvy422")};
    encoders.push_back(raw);
    return encoders;
}

StreamTableMeasure::StreamTableMeasure(QString ffmpeg, QString workFolder, int timeoutMs)
    : m_ffmpeg(std::move(ffmpeg)), m_folder(std::move(workFolder)), m_timeoutMs(timeoutMs)
{}

QString StreamTableMeasure::sourceFile(const TableSource& source) const
{
    return QDir(m_folder).filePath(QStringLiteral("source-%1-%2-%3%4")
                                       .arg(safeName(source.codec))
                                       .arg(source.channels)
                                       .arg(source.rate)
                                       .arg(source.file));
}

int StreamTableMeasure::makeSources(const std::function<bool(const TableSource&)>& wanted)
{
    m_made.clear();
    for (const TableSource& source : tableSources()) {
        if (stopped())
            break;
        if (wanted && !wanted(source))
            continue;
        if (makeSource(source))
            m_made.push_back(source);
    }
    return int(m_made.size());
}

bool StreamTableMeasure::makeSource(const TableSource& source) const
{
    QDir().mkpath(m_folder);
    for (const SourceEncoder& encoder : source.encoders) {
        if (stopped())
            return false;
        QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                            QStringLiteral("error"),        QStringLiteral("-y"),       QStringLiteral("-f"),
                            QStringLiteral("lavfi"),        QStringLiteral("-i")};
        if (source.stream == TableStream::Video)
            args << pictureSource(source.codec == QLatin1String("dvvideo") ? "720x576" : "320x240")
                 << QStringLiteral("-c:v") << encoder.name;
        else
            args << soundSource(source.channels, source.rate) << QStringLiteral("-c:a") << encoder.name;
        args << encoder.arguments;
        const QString file = sourceFile(source);
        args << file;
        const platform::RunResult made = run(args);
        if (made.started && !made.timedOut && made.exitCode == 0 && QFileInfo(file).size() > 0)
            return true;
        QFile::remove(file);
    }
    return false;
}

platform::RunResult StreamTableMeasure::run(const QStringList& arguments) const
{
    ++m_runs;
    // A run is bounded by its own processor time: it runs at the lowest
    // priority, and waits long on a busy machine without being stuck.
    return platform::spawnToEnd(m_ffmpeg, arguments, m_timeoutMs, m_stop, platform::RunBound::ProcessorTime);
}

std::vector<TableSource> StreamTableMeasure::madeSources() const
{
    return m_made;
}

QString firstConsoleError(const QString& console)
{
    for (const QString& raw : console.split(QLatin1Char('\n'))) {
        QString level;
        QString line = bareConsoleLine(raw, &level).trimmed();
        if (isErrorLevel(level) && !line.isEmpty())
            return line;
    }
    return {};
}

namespace {

// What a muxer's refusal of a copy says, for the table: ffmpeg's first
// error, in one line. A muxer that takes a codec only past its format's
// standard runs its sentence over two lines and ends it with "-strict -1";
// the table says that in one.
QString refusalDetail(const QString& console, const QString& output, const QString& container, const QString& codec)
{
    const QString first = firstConsoleError(console);
    if (first.endsWith(QLatin1Char(',')) && console.contains(QLatin1String("-strict -1")))
        return QStringLiteral("%1 takes %2 only with -strict -1").arg(container, codec);
    return tableDetail(first, output);
}

} // namespace

CopyCell judgeReadBack(CopyCell cell, const QString& console, const QString& frames, double seconds)
{
    bool opened = false;
    const std::vector<ReadStream> streams = inputStreams(console, &opened);
    if (!opened) {
        cell.outcome = CopyOutcome::Unreadable;
        cell.detail = firstConsoleError(console);
        return cell;
    }
    const QString kind = QLatin1String(cell.stream == TableStream::Video ? "Video" : "Audio");
    const auto found =
        std::find_if(streams.begin(), streams.end(), [&kind](const ReadStream& s) { return s.kind == kind; });
    if (found == streams.end()) {
        const bool data = std::any_of(streams.begin(), streams.end(),
                                      [](const ReadStream& s) { return s.kind == QLatin1String("Data"); });
        cell.outcome = data ? CopyOutcome::AsData : CopyOutcome::Missing;
        cell.detail.clear();
        return cell;
    }
    if (found->codec.compare(cell.codec, Qt::CaseInsensitive) != 0) {
        cell.outcome = CopyOutcome::AsOtherCodec;
        cell.detail = found->codec;
        return cell;
    }
    // The errors of the decode: every error-level line after the report.
    int errors = 0;
    QString first;
    bool afterReport = false;
    for (const QString& raw : console.split(QLatin1Char('\n'))) {
        QString level;
        const QString line = bareConsoleLine(raw, &level).trimmed();
        if (line.startsWith(QLatin1String("Stream mapping")))
            afterReport = true;
        if (afterReport && isErrorLevel(level) && !line.isEmpty()) {
            if (first.isEmpty())
                first = line;
            ++errors;
        }
    }
    if (errors > 0) {
        cell.outcome = CopyOutcome::DecodeErrors;
        cell.detail = errors == 1 ? first : first + QStringLiteral(", and more");
        return cell;
    }
    // Whole within a tenth of its length.
    const double decoded = decodedSeconds(frames);
    if (decoded < seconds * 0.9) {
        cell.outcome = CopyOutcome::Short;
        cell.detail = QStringLiteral("%1 s of %2 s").arg(secondsText(decoded), secondsText(seconds));
        return cell;
    }
    cell.outcome = CopyOutcome::Kept;
    cell.detail.clear();
    return cell;
}

CopyCell StreamTableMeasure::measureCopy(const TablePreset& preset, const TableSource& source,
                                         const TableSource* base) const
{
    const int rate = source.stream == TableStream::Audio ? source.rate : 0;
    CopyCell cell{preset.container, preset.extension,  source.stream,
                  source.codec,     source.channels,   rate,
                  source.file,      CopyOutcome::Kept, {}};
    const QString stem =
        QDir(m_folder).filePath(QStringLiteral("copy-%1%2-%3-%4-%5-%6%7")
                                    .arg(safeName(preset.container), safeName(preset.extension),
                                         source.stream == TableStream::Video ? "v" : "a", safeName(source.codec))
                                    .arg(source.channels)
                                    .arg(rate)
                                    .arg(safeName(source.file)));
    const QString output = stem + preset.extension;
    const QString frames = stem + QStringLiteral(".crc");
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                        QStringLiteral("level+error"), QStringLiteral("-y")};
    const TableSource* picture = source.stream == TableStream::Video ? &source : base;
    if (base)
        args << QStringLiteral("-i") << sourceFile(*base);
    args << QStringLiteral("-i") << sourceFile(source);
    if (base)
        args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("1:a:0");
    else
        args << QStringLiteral("-map") << QLatin1String(source.stream == TableStream::Video ? "0:v:0" : "0:a:0");
    args << QStringLiteral("-c") << QStringLiteral("copy");
    // A copied picture as the builder writes it.
    if (picture) {
        if (copyNeedsStartCodes(preset.container) && picture->codec == QLatin1String("h264"))
            args << QStringLiteral("-bsf:v") << QStringLiteral("h264_mp4toannexb");
        if (copyNeedsStartCodes(preset.container) && picture->codec == QLatin1String("hevc"))
            args << QStringLiteral("-bsf:v") << QStringLiteral("hevc_mp4toannexb");
        if (picture->codec == QLatin1String("hevc"))
            args << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    }
    if (const QString muxer = plainContainerMuxer(preset.container, preset.extension); !muxer.isEmpty())
        args << QStringLiteral("-f") << muxer;
    args << output;
    const platform::RunResult write = run(args);
    if (!write.started || write.timedOut || write.exitCode != 0) {
        cell.outcome = CopyOutcome::Refused;
        cell.detail = write.timedOut ? QStringLiteral("the copy did not end")
                                     : refusalDetail(write.output, output, preset.container, source.codec);
        QFile::remove(output);
        return cell;
    }
    const QStringList readArgs = {QStringLiteral("-hide_banner"),
                                  QStringLiteral("-nostdin"),
                                  QStringLiteral("-loglevel"),
                                  QStringLiteral("level+info"),
                                  QStringLiteral("-y"),
                                  QStringLiteral("-i"),
                                  output,
                                  QStringLiteral("-map"),
                                  QLatin1String(source.stream == TableStream::Video ? "0:v:0?" : "0:a:0?"),
                                  QStringLiteral("-f"),
                                  QStringLiteral("framecrc"),
                                  frames};
    const platform::RunResult read = run(readArgs);
    QString frameText;
    if (QFile file(frames); file.open(QIODevice::ReadOnly))
        frameText = QString::fromUtf8(file.readAll());
    cell = judgeReadBack(cell, read.output, frameText, kTableClipSeconds);
    cell.detail = tableDetail(cell.detail, output);
    if (read.timedOut && cell.kept()) {
        cell.outcome = CopyOutcome::DecodeErrors;
        cell.detail = QStringLiteral("the decode did not end");
    }
    QFile::remove(output);
    QFile::remove(frames);
    return cell;
}

std::vector<CopyCell> StreamTableMeasure::measurePreset(const TablePreset& preset) const
{
    std::vector<CopyCell> cells;
    const TableSource* base = nullptr;
    for (const TableSource& source : m_made) {
        if (source.stream != TableStream::Video || stopped())
            continue;
        cells.push_back(measureCopy(preset, source, nullptr));
        if (!base && cells.back().kept())
            base = &source;
    }
    // The sound of a video container goes beside a picture it keeps; a
    // container that keeps none writes no sound of a source with a picture.
    if (!preset.audioOnly && !base)
        return cells;
    for (const TableSource& source : m_made)
        if (source.stream == TableStream::Audio && !stopped())
            cells.push_back(measureCopy(preset, source, preset.audioOnly ? nullptr : base));
    return cells;
}

bool StreamTableMeasure::takesSize(const TableEncoder& encoder, const QString& format, int width, int height,
                                   QString* message) const
{
    const QString stem = QDir(m_folder).filePath(
        QStringLiteral("size-%1-%2-%3x%4").arg(safeName(encoder.name), format).arg(width).arg(height));
    const QString output = stem + encoder.file;
    const QString frames = stem + QStringLiteral(".crc");
    if (stopped())
        return false;
    QStringList args = {QStringLiteral("-hide_banner"),
                        QStringLiteral("-nostdin"),
                        QStringLiteral("-loglevel"),
                        QStringLiteral("level+error"),
                        QStringLiteral("-y"),
                        QStringLiteral("-f"),
                        QStringLiteral("lavfi"),
                        QStringLiteral("-i"),
                        QStringLiteral("testsrc2=s=256x256:r=25:d=0.2,scale=%1:%2").arg(width).arg(height),
                        QStringLiteral("-frames:v"),
                        QStringLiteral("1"),
                        QStringLiteral("-c:v"),
                        encoder.name,
                        QStringLiteral("-pix_fmt"),
                        format};
    args << encoder.arguments << output;
    const platform::RunResult write = run(args);
    bool taken = false;
    if (write.started && !write.timedOut && write.exitCode == 0) {
        const platform::RunResult read = run(
            {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
             QStringLiteral("level+error"), QStringLiteral("-y"), QStringLiteral("-i"), output, QStringLiteral("-map"),
             QStringLiteral("0:v:0"), QStringLiteral("-f"), QStringLiteral("framecrc"), frames});
        QString text;
        if (QFile file(frames); file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        taken = read.exitCode == 0 && text.contains(QStringLiteral("#dimensions 0: %1x%2").arg(width).arg(height));
        if (!taken && message)
            *message = read.exitCode == 0 ? QStringLiteral("it reads back at another size")
                                          : tableDetail(firstConsoleError(read.output), output);
    } else if (message) {
        *message = write.timedOut ? QStringLiteral("the encode did not end")
                                  : tableDetail(firstConsoleError(write.output), output);
    }
    QFile::remove(output);
    QFile::remove(frames);
    return taken;
}

std::vector<SizeCell> StreamTableMeasure::measureSizes(const TableEncoder& encoder) const
{
    // The formats the encoder takes, in its own order.
    const platform::RunResult help =
        run({QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("encoder=") + encoder.name});
    static const QRegularExpression formatsLine(QStringLiteral("Supported pixel formats:([^\n]*)"));
    const auto match = formatsLine.match(help.output);
    if (!help.output.contains(QStringLiteral("Encoder %1 ").arg(encoder.name)))
        return {};
    const QStringList formats =
        match.hasMatch() ? match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : encoder.formats;
    std::vector<SizeCell> cells;
    constexpr int kBase = 256; // a size every encoder of a step of 16 or less takes
    QString baseRefusal;
    for (const QString& format : formats) {
        const QString chroma = chromaOfPixelFormat(format);
        if (std::any_of(cells.begin(), cells.end(), [&](const SizeCell& c) { return c.chroma == chroma; }))
            continue;
        QString message;
        if (!takesSize(encoder, format, kBase, kBase, &message)) {
            if (baseRefusal.isEmpty())
                baseRefusal = message;
            continue;
        }
        SizeCell cell{encoder.name, chroma, format, 16, 16, {}};
        for (const bool width : {true, false}) {
            int& step = width ? cell.widthStep : cell.heightStep;
            QString refusal;
            for (const int s : {1, 2, 4, 8, 16}) {
                QString message;
                if (takesSize(encoder, format, width ? kBase + s : kBase, width ? kBase : kBase + s, &message)) {
                    step = s;
                    break;
                }
                if (refusal.isEmpty())
                    refusal = message;
            }
            if (step > 1 && cell.detail.isEmpty())
                cell.detail = refusal;
        }
        cells.push_back(cell);
    }
    // The refusal without the list of sizes ffmpeg goes on to give ("Found
    // no DV profile for 256x256 yuv411p video. Valid DV profiles are:").
    if (const qsizetype list = baseRefusal.lastIndexOf(QLatin1String(". ")); list > 0 && baseRefusal.endsWith(u':'))
        baseRefusal.truncate(list);
    if (cells.empty() && !formats.isEmpty() && !stopped())
        cells.push_back(SizeCell{encoder.name, QString(), formats.first(), 0, 0, baseRefusal});
    return cells;
}

StreamTable StreamTableMeasure::measureAll(int threads, const Progress& progress) const
{
    const std::vector<TablePreset> presets = tablePresets();
    const std::vector<TableEncoder> encoders = tableEncoders();
    std::vector<std::vector<CopyCell>> measured(presets.size());
    std::vector<std::vector<SizeCell>> sizes(encoders.size());
    const std::size_t total = presets.size() + encoders.size();
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < std::max(1, threads); ++t)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < total && !stopped(); i = next++) {
                    if (i < presets.size())
                        measured[i] = measurePreset(presets[i]);
                    else
                        sizes[i - presets.size()] = measureSizes(encoders[i - presets.size()]);
                    const int count = ++done;
                    if (progress)
                        progress(count, int(total));
                }
            });
    }
    StreamTable table;
    for (const std::vector<CopyCell>& cells : measured)
        for (const CopyCell& cell : cells)
            table.add(cell);
    for (const std::vector<SizeCell>& cells : sizes)
        for (const SizeCell& cell : cells)
            table.add(cell);
    return table;
}

} // namespace kestrova
