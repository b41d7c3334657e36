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
#include <bit>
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

// The picture the video clips hold: `seconds` at 25 fps, as a camera's or
// a download's would be, only smaller.
QString pictureSource(const char* size, double seconds)
{
    return QStringLiteral("testsrc2=s=%1:r=%2:d=%3").arg(QLatin1String(size)).arg(kTableClipRate).arg(seconds);
}

// Two seconds of AMR, which this ffmpeg decodes and Debian's cannot
// encode: silent frames of its highest mode, in the storage format's own
// file ("#!AMR", or "#!AMR-WB" for the wideband codec).
QByteArray amrFile(bool wideband)
{
    const int frames = int(kTableClipSeconds * 50); // 20 ms a frame
    QByteArray file = wideband ? QByteArray("#!AMR-WB\n") : QByteArray("#!AMR\n");
    for (int i = 0; i < frames; ++i) {
        file += char(wideband ? 0x44 : 0x3c); // mode 8 (23.85 kbit/s) and 7 (12.2 kbit/s), quality bit set
        file += QByteArray(wideband ? 60 : 31, '\0');
    }
    return file;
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

// The length output stream 0 of a framecrc file decodes to, in seconds: a
// sound's samples (each frame's duration in the time base, which framecrc
// gives a sound as 1/rate), a picture's count at the clip's rate; never the
// frames' stamps, which a container may write otherwise.
double decodedSeconds(const QString& frames, TableStream stream)
{
    static const QRegularExpression timeBase(QStringLiteral("^#tb 0: (\\d+)/(\\d+)"));
    double tb = 0;
    qint64 samples = 0;
    int pictures = 0;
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
        samples += std::max<qint64>(0, f[3].trimmed().toLongLong());
        ++pictures;
    }
    return stream == TableStream::Video ? double(pictures) / kTableClipRate : double(samples) * tb;
}

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', seconds > 0 && seconds < 0.1 ? 3 : 2);
}

} // namespace

QString tableDetail(QString message, const QString& output)
{
    // No muxer of this ffmpeg's goes by the file's extension: ffmpeg names
    // the file it was asked to write.
    if (message.startsWith(QLatin1String("Unable to find a suitable output format for ")))
        return QStringLiteral("ffmpeg has no writer for .%1 files").arg(QFileInfo(output).suffix().toLower());
    static const QRegularExpression streamNumber(QStringLiteral("( in)? stream #?\\d+(:\\d+)?"));
    static const QRegularExpression outputNumber(QStringLiteral(" for output file #\\d+"));
    // The file, by its path or its name, at the head of the message ("x.ts:
    // Invalid data found when processing input") or within it.
    for (const QString& file : {output, QFileInfo(output).fileName()}) {
        message.replace(file + QStringLiteral(": "), QString());
        message.replace(QLatin1Char('\'') + file + QLatin1Char('\''), QStringLiteral("the file"));
        message.replace(file, QStringLiteral("the file"));
    }
    message.remove(streamNumber).remove(outputNumber);
    message = message.simplified();
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return message;
}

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
            if (const QString name = QString::fromLatin1(rules.name.data(), qsizetype(rules.name.size()));
                !listed(name, extension))
                presets.push_back({name, extension, false, takesStandardSizesOnly(name)});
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
        TableSource source;
        source.codec = QLatin1String(codec);
        source.encoders = std::move(encoders);
        return source;
    };
    // RealVideo in its own file: Matroska's muxer takes none.
    const auto rm = [&picture](const char* codec, E encoders) {
        TableSource source = picture(codec, std::move(encoders));
        source.file = QStringLiteral(".rm");
        return source;
    };
    // A short clip of a picture, in a file of `file`'s kind.
    const auto brief = [&picture](const char* codec, E encoders, const char* file = ".mkv") {
        TableSource source = picture(codec, std::move(encoders));
        source.file = QLatin1String(file);
        source.seconds = kTableShortClipSeconds;
        return source;
    };
    const auto sound = [](const char* codec, int channels, E encoders, const char* file = ".mkv", int rate = 48000) {
        TableSource source;
        source.stream = S::Audio;
        source.codec = QLatin1String(codec);
        source.channels = channels;
        source.encoders = std::move(encoders);
        source.file = QLatin1String(file);
        source.rate = rate;
        return source;
    };
    const auto raw = [](const char* codec, QByteArray bytes, const char* rawExtension, int rate) {
        TableSource source;
        source.stream = S::Audio;
        source.codec = QLatin1String(codec);
        source.channels = 1;
        source.encoders = {{QStringLiteral("copy"), {}}};
        source.file = QStringLiteral(".3gp");
        source.rate = rate;
        source.rawFile = std::move(bytes);
        source.rawExtension = QLatin1String(rawExtension);
        return source;
    };
    std::vector<TableSource> sources = {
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
        // RealVideo (a RealMedia file's own, and the picture its sound is
        // measured beside), Flash's Sorenson and DivX 3's MPEG-4.
        rm("rv20", {{"rv20", {"-b:v", "1M"}}}),
        picture("flv1", {{"flv", {"-b:v", "1M"}}}),
        picture("msmpeg4v3", {{"msmpeg4", {"-b:v", "1M"}}}),
        // The codecs of editing, capture and screen recording programs, of
        // old players and of still pictures in a film's file, each in the
        // file it mostly comes in: short clips, as most are lossless.
        brief("huffyuv", {{"huffyuv", {}}}, ".avi"),
        brief("ffvhuff", {{"ffvhuff", {}}}),
        brief("utvideo", {{"utvideo", {}}}, ".avi"),
        brief("magicyuv", {{"magicyuv", {}}}, ".avi"),
        brief("dnxhd", {{"dnxhd", {"-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p"}}}, ".mov"),
        brief("cfhd", {{"cfhd", {}}}, ".mov"),
        brief("hap", {{"hap", {}}}, ".mov"),
        brief("qtrle", {{"qtrle", {}}}, ".mov"),
        brief("png", {{"png", {}}}, ".mov"),
        brief("tiff", {{"tiff", {}}}, ".mov"),
        brief("targa", {{"targa", {}}}),
        brief("sgi", {{"sgi", {}}}, ".mov"),
        brief("dpx", {{"dpx", {}}}),
        brief("jpeg2000", {{"jpeg2000", {}}, {"libopenjpeg", {}}}),
        brief("jpegls", {{"jpegls", {}}}),
        brief("rawvideo", {{"rawvideo", {"-pix_fmt", "yuv420p"}}}, ".avi"),
        brief("v210", {{"v210", {}}}, ".mov"),
        brief("v308", {{"v308", {}}}, ".mov"),
        brief("v408", {{"v408", {}}}, ".mov"),
        brief("v410", {{"v410", {}}}, ".mov"),
        brief("r210", {{"r210", {}}}, ".mov"),
        brief("r10k", {{"r10k", {}}}, ".mov"),
        brief("avrp", {{"avrp", {}}}, ".mov"),
        brief("ayuv", {{"ayuv", {}}}),
        brief("y41p", {{"y41p", {}}}, ".avi"),
        brief("yuv4", {{"yuv4", {}}}, ".avi"),
        brief("cljr", {{"cljr", {}}}),
        brief("speedhq", {{"speedhq", {}}}),
        brief("dirac", {{"vc2", {}}}),
        brief("snow", {{"snow", {}}}),
        brief("asv1", {{"asv1", {}}}),
        brief("asv2", {{"asv2", {}}}),
        brief("svq1", {{"svq1", {}}}, ".mov"),
        brief("rpza", {{"rpza", {}}}, ".mov"),
        brief("smc", {{"smc", {}}}, ".mov"),
        brief("cinepak", {{"cinepak", {}}}, ".avi"),
        brief("msvideo1", {{"msvideo1", {}}}, ".avi"),
        brief("zmbv", {{"zmbv", {}}}, ".avi"),
        brief("zlib", {{"zlib", {}}}, ".avi"),
        brief("flashsv", {{"flashsv", {}}}, ".flv"),
        brief("flashsv2", {{"flashsv2", {}}}, ".flv"),
        brief("gif", {{"gif", {}}}, ".gif"),
        brief("amv", {{"amv", {"-pix_fmt", "yuvj420p", "-strict", "-1"}}}),
        brief("msmpeg4v2", {{"msmpeg4v2", {}}}, ".avi"),
        brief("wmv1", {{"wmv1", {}}}, ".wmv"),
        rm("rv10", {{"rv10", {}}}),
        sound("aac", 2, {{"aac", {"-b:a", "128k"}}}),
        sound("mp3", 2, {{"libmp3lame", {"-b:a", "128k"}}}),
        sound("ac3", 2, {{"ac3", {}}}),
        sound("ac3", 6, {{"ac3", {}}}),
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
        sound("dts", 6, {{"dca", {"-strict", "-2"}}}),
        sound("mp2", 2, {{"mp2", {}}}),
        sound("truehd", 2, {{"truehd", {"-strict", "-2"}}}),
        sound("wmav2", 2, {{"wmav2", {}}}),
        sound("wmav1", 2, {{"wmav1", {}}}, ".mkv", 44100),
        sound("tta", 2, {{"tta", {}}}, ".mkv", 44100),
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
        sound("wavpack", 2, {{"wavpack", {}}}, ".wv", 44100),
        // The PCM of WAV files other than 16 bits, of Macs' AIFF and of
        // discs (DVD's LPCM in a VOB, Blu-ray's in a transport stream).
        sound("pcm_s24le", 2, {{"pcm_s24le", {}}}, ".wav"),
        sound("pcm_s32le", 2, {{"pcm_s32le", {}}}, ".wav"),
        sound("pcm_f32le", 2, {{"pcm_f32le", {}}}, ".wav"),
        sound("pcm_u8", 1, {{"pcm_u8", {}}}, ".wav", 22050),
        sound("pcm_alaw", 1, {{"pcm_alaw", {}}}, ".wav", 8000),
        sound("pcm_mulaw", 1, {{"pcm_mulaw", {}}}, ".wav", 8000),
        sound("pcm_s16be", 2, {{"pcm_s16be", {}}}, ".aiff", 44100),
        sound("pcm_dvd", 2, {{"pcm_dvd", {}}}, ".vob"),
        sound("pcm_bluray", 2, {{"pcm_bluray", {}}}, ".m2ts"),
        // The ADPCM kinds of WAV files (Yamaha's of phones' and keyboards'
        // recordings among them), of QuickTime and of a Mac's AIFF-C (whose
        // streams a muxer may take otherwise), and of Flash, the speech
        // codecs of telephones, dictation machines and Flash, and
        // RealAudio's.
        sound("adpcm_ima_wav", 2, {{"adpcm_ima_wav", {}}}, ".wav", 44100),
        sound("adpcm_ms", 2, {{"adpcm_ms", {}}}, ".wav", 44100),
        sound("adpcm_yamaha", 2, {{"adpcm_yamaha", {}}}, ".wav", 44100),
        sound("adpcm_ima_qt", 2, {{"adpcm_ima_qt", {}}}, ".mov", 44100),
        // A mono QuickTime film's, whose copy CAF holds whole where the
        // stereo one decodes with errors.
        sound("adpcm_ima_qt", 1, {{"adpcm_ima_qt", {}}}, ".mov", 44100),
        sound("adpcm_ima_qt", 2, {{"adpcm_ima_qt", {}}}, ".aiff", 44100),
        sound("adpcm_swf", 1, {{"adpcm_swf", {}}}, ".flv", 22050),
        sound("adpcm_g722", 1, {{"g722", {}}}, ".wav", 16000),
        sound("adpcm_g726", 1, {{"g726", {}}}, ".wav", 8000),
        sound("gsm_ms", 1, {{"libgsm_ms", {}}}, ".wav", 8000),
        sound("gsm", 1, {{"libgsm", {}}}, ".mov", 8000),
        sound("nellymoser", 1, {{"nellymoser", {}}}, ".flv", 22050),
        sound("speex", 1, {{"libspeex", {}}}, ".ogg", 16000),
        sound("ra_144", 1, {{"real_144", {}}}, ".rm", 8000),
        raw("amr_nb", amrFile(false), ".amr", 8000),
        raw("amr_wb", amrFile(true), ".amr", 16000),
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
    // The pictures again at PAL's size, for the broadcast containers.
    const std::size_t pictures = std::size_t(std::count_if(
        sources.begin(), sources.end(), [](const TableSource& s) { return s.stream == TableStream::Video; }));
    for (std::size_t i = 0; i < pictures; ++i) {
        TableSource pal = sources[i];
        pal.pal = true;
        sources.push_back(pal);
    }
    return sources;
}

std::vector<TableEncoder> tableEncoders()
{
    const auto strict = [](const char* name) {
        return TableEncoder{
            QLatin1String(name), {QStringLiteral("-strict"), QStringLiteral("-2")}, QStringLiteral(".nut"), {}, {}};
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
    // DNxHR's profiles code any size from 256x120 up, where DNxHD's own
    // code a few: the HQ profile stands for them.
    TableEncoder dnxhr = strict("dnxhr");
    dnxhr.ffmpegEncoder = QStringLiteral("dnxhd");
    dnxhr.arguments << QStringLiteral("-profile:v") << QStringLiteral("dnxhr_hq");
    dnxhr.file = QStringLiteral(".mov");
    encoders.push_back(dnxhr);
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
    return QDir(m_folder).filePath(QStringLiteral("source-%1-%2-%3%4%5")
                                       .arg(safeName(source.codec))
                                       .arg(source.channels)
                                       .arg(source.rate)
                                       .arg(QLatin1String(source.pal ? "-pal" : ""), source.file));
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
    makeSubtitleSources();
    return int(m_made.size());
}

bool StreamTableMeasure::makeSource(const TableSource& source) const
{
    QDir().mkpath(m_folder);
    const QString file = sourceFile(source);
    // A stream this ffmpeg cannot encode (AMR) is copied from bytes of its
    // own storage format.
    const QString rawFile = file + source.rawExtension;
    if (!source.rawFile.isEmpty()) {
        QFile bytes(rawFile);
        if (!bytes.open(QIODevice::WriteOnly | QIODevice::Truncate) || bytes.write(source.rawFile) < 0)
            return false;
    }
    bool made = false;
    for (const SourceEncoder& encoder : source.encoders) {
        if (stopped())
            break;
        QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                            QStringLiteral("error"), QStringLiteral("-y")};
        if (!source.rawFile.isEmpty())
            args << QStringLiteral("-i") << rawFile << QStringLiteral("-c:a") << encoder.name;
        else if (source.stream == TableStream::Video)
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << pictureSource(source.pal || source.codec == QLatin1String("dvvideo") ? "720x576" : "320x240",
                                  source.seconds)
                 << QStringLiteral("-c:v") << encoder.name;
        else
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << soundSource(source.channels, source.rate) << QStringLiteral("-c:a") << encoder.name;
        args << encoder.arguments;
        args << file;
        const platform::RunResult result = run(args);
        if (result.started && !result.timedOut && result.exitCode == 0 && QFileInfo(file).size() > 0) {
            made = true;
            break;
        }
        QFile::remove(file);
    }
    if (!source.rawFile.isEmpty())
        QFile::remove(rawFile);
    return made;
}

namespace {

// The flag that stops the runs of the calling thread.
thread_local const std::atomic<bool>* t_stopRuns = nullptr;

std::atomic<platform::RunPriority> s_runPriority{platform::RunPriority::Lowest};

} // namespace

void StreamTableMeasure::stopThisThreadsRunsWhen(const std::atomic<bool>* flag)
{
    t_stopRuns = flag;
}

void StreamTableMeasure::setRunPriority(platform::RunPriority priority)
{
    s_runPriority = priority;
}

bool StreamTableMeasure::stopped() const
{
    return (m_stop && m_stop->load()) || (t_stopRuns && t_stopRuns->load());
}

platform::RunResult StreamTableMeasure::run(const QStringList& arguments, int cells) const
{
    if (stopped()) {
        platform::RunResult none;
        none.timedOut = true;
        return none;
    }
    ++m_runs;
    // Every run is at the lowest priority from its start, beside whatever
    // the user runs; so it is bounded by its own processor time, and waits
    // long on a busy machine without being taken for one that is stuck.
    return platform::spawnToEnd(m_ffmpeg, arguments, m_timeoutMs * std::max(1, cells), t_stopRuns ? t_stopRuns : m_stop,
                                platform::RunBound::ProcessorTime, nullptr, s_runPriority.load());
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
    const auto another = found == streams.end()
        ? streams.end()
        : std::find_if(std::next(found), streams.end(), [&kind](const ReadStream& s) { return s.kind == kind; });
    if (found == streams.end()) {
        const bool data = std::any_of(streams.begin(), streams.end(),
                                      [](const ReadStream& s) { return s.kind == QLatin1String("Data"); });
        cell.outcome = data ? CopyOutcome::AsData : CopyOutcome::Missing;
        cell.detail.clear();
        return cell;
    }
    if (const QStringList named = rawStreamCodecs(cell.extension);
        !named.isEmpty() && !named.contains(found->codec, Qt::CaseInsensitive)) {
        cell.outcome = CopyOutcome::NotItsName;
        cell.detail = named.join(QStringLiteral(" or "));
        return cell;
    }
    // A codec the container stores under another name reads back so.
    if (found->codec.compare(storedCodec(cell.container, cell.codec.toLower()), Qt::CaseInsensitive) != 0) {
        cell.outcome = CopyOutcome::AsOtherCodec;
        cell.detail = found->codec;
        return cell;
    }
    if (another != streams.end()) {
        cell.outcome = CopyOutcome::ExtraStream;
        cell.detail = another->codec;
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
    const double decoded = decodedSeconds(frames, cell.stream);
    if (decoded < seconds * 0.9) {
        cell.outcome = CopyOutcome::Short;
        cell.detail = QStringLiteral("%1 s of %2 s").arg(secondsText(decoded), secondsText(seconds));
        return cell;
    }
    cell.outcome = CopyOutcome::Kept;
    cell.detail.clear();
    return cell;
}

namespace {

// The options every write of a cell starts with.
QStringList writePrefix()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
            QStringLiteral("level+error"), QStringLiteral("-y")};
}

bool wroteWhole(const platform::RunResult& run)
{
    return run.started && !run.timedOut && run.exitCode == 0;
}

// The framecrc file a read back of `output` writes.
QString framesFile(const QString& output)
{
    return QFileInfo(output).path() + QLatin1Char('/') + QFileInfo(output).completeBaseName() + QStringLiteral(".crc");
}

// The console of a read back of several files as the read back of input
// `input` alone would give it: its own report, numbered as the first
// input's, then the mapping and all that follows it.
QString inputConsole(const QString& console, int input)
{
    static const QRegularExpression inputNumber(QStringLiteral("^Input #(\\d+)"));
    const QString own = QStringLiteral("#%1:").arg(input);
    QStringList lines;
    bool mine = false;
    bool mapped = false;
    for (const QString& raw : console.split(QLatin1Char('\n'))) {
        const QString line = bareConsoleLine(raw);
        if (line.startsWith(QLatin1String("Stream mapping")))
            mapped = true;
        if (mapped) {
            lines << raw;
            continue;
        }
        if (const auto m = inputNumber.match(line); m.hasMatch())
            mine = m.captured(1).toInt() == input;
        if (!mine)
            continue;
        QString renumbered = raw;
        renumbered.replace(QStringLiteral("Input #%1").arg(input), QStringLiteral("Input #0"));
        renumbered.replace(QStringLiteral("Stream ") + own, QStringLiteral("Stream #0:"));
        lines << renumbered;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void inTableRuns(const std::vector<CellExpected>& expected,
                 const std::function<void(const std::vector<std::size_t>&, bool)>& measure)
{
    std::vector<std::size_t> together;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == CellExpected::Refused) {
            measure({i}, false);
            continue;
        }
        together.push_back(i);
        if (together.size() == std::size_t(kTableCellsARun)) {
            measure(together, true);
            together.clear();
        }
    }
    if (!together.empty())
        measure(together, true);
}

CellExpected expectedCopy(const TablePreset& preset, const TableSource& source)
{
    const CopyCell* held =
        debianStreamTable().copyCell(preset.container, preset.extension, source.stream, source.codec, source.channels,
                                     source.stream == TableStream::Audio ? source.rate : 0, source.file);
    if (!held || held->outcome == CopyOutcome::Refused)
        return CellExpected::Refused;
    return held->kept() ? CellExpected::Kept : CellExpected::Written;
}

StreamTableMeasure::CellWrite StreamTableMeasure::copyWrite(const TablePreset& preset, const TableSource& source,
                                                            const TableSource* base, const QString& output) const
{
    CellWrite write;
    if (base)
        write.inputs << QStringLiteral("-i") << sourceFile(*base);
    write.inputs << QStringLiteral("-i") << sourceFile(source);
    write.inputCount = base ? 2 : 1;
    if (base)
        write.maps = {{0, QStringLiteral("v:0")}, {1, QStringLiteral("a:0")}};
    else
        write.maps = {{0, QLatin1String(source.stream == TableStream::Video ? "v:0" : "a:0")}};
    write.options << QStringLiteral("-c") << QStringLiteral("copy");
    // The copied streams as the builder writes them.
    if (const TableSource* picture = source.stream == TableStream::Video ? &source : base)
        write.options << copyOptions(preset.container, true, picture->codec);
    if (source.stream == TableStream::Audio)
        write.options << copyOptions(preset.container, false, source.codec);
    if (const QString muxer = plainContainerMuxer(preset.container, preset.extension); !muxer.isEmpty())
        write.options << QStringLiteral("-f") << muxer;
    write.options << output;
    return write;
}

std::vector<platform::RunResult> StreamTableMeasure::writeCells(const std::vector<CellWrite>& writes,
                                                                const std::vector<std::size_t>& which,
                                                                bool together) const
{
    const auto arguments = [](const std::vector<const CellWrite*>& some) {
        QStringList args = writePrefix();
        for (const CellWrite* write : some)
            args << write->inputs;
        int first = 0;
        for (const CellWrite* write : some) {
            for (const auto& [input, streams] : write->maps)
                args << QStringLiteral("-map") << QStringLiteral("%1:%2").arg(first + input).arg(streams);
            args << write->options;
            first += write->inputCount;
        }
        return args;
    };
    if (together && which.size() > 1) {
        std::vector<const CellWrite*> all;
        all.reserve(which.size());
        for (const std::size_t i : which)
            all.push_back(&writes[i]);
        // Each output is written as it would be alone; one that ffmpeg
        // refuses ends the run for them all, and each is written again
        // alone for its own reason.
        if (const platform::RunResult run = this->run(arguments(all), int(which.size())); wroteWhole(run))
            return std::vector<platform::RunResult>(which.size(), run);
    }
    std::vector<platform::RunResult> results;
    results.reserve(which.size());
    for (const std::size_t i : which)
        results.push_back(run(arguments({&writes[i]})));
    return results;
}

std::vector<CopyCell> StreamTableMeasure::measureCopies(const TablePreset& preset,
                                                        const std::vector<const TableSource*>& sources,
                                                        const TableSource* base) const
{
    std::vector<CopyCell> cells;
    QStringList outputs;
    std::vector<CellWrite> writes;
    std::vector<CellExpected> expected;
    for (const TableSource* source : sources) {
        const int rate = source->stream == TableStream::Audio ? source->rate : 0;
        cells.push_back({preset.container,
                         preset.extension,
                         source->stream,
                         source->codec,
                         source->channels,
                         rate,
                         source->file,
                         CopyOutcome::Kept,
                         {}});
        const QString stem =
            QDir(m_folder).filePath(QStringLiteral("copy-%1%2-%3-%4-%5-%6%7")
                                        .arg(safeName(preset.container), safeName(preset.extension),
                                             source->stream == TableStream::Video ? "v" : "a", safeName(source->codec))
                                        .arg(source->channels)
                                        .arg(rate)
                                        .arg(safeName(source->file)));
        outputs << stem + preset.extension;
        writes.push_back(copyWrite(preset, *source, base, outputs.back()));
        expected.push_back(expectedCopy(preset, *source));
    }
    // What a run of ffmpeg gave the cells of `which` (by their place).
    const auto measured = [&](const std::vector<std::size_t>& which, bool together) {
        const std::vector<platform::RunResult> written = writeCells(writes, which, together);
        std::vector<std::size_t> read;
        for (std::size_t k = 0; k < which.size(); ++k) {
            const std::size_t i = which[k];
            if (wroteWhole(written[k])) {
                read.push_back(i);
                continue;
            }
            cells[i].outcome = CopyOutcome::Refused;
            cells[i].detail = written[k].timedOut
                ? QStringLiteral("the copy did not end")
                : refusalDetail(written[k].output, outputs[int(i)], preset.container, sources[i]->codec);
            QFile::remove(outputs[int(i)]);
        }
        // The files read back together where each is expected to read back
        // whole, else each alone.
        for (const bool kept : {true, false}) {
            std::vector<CopyCell> some;
            QStringList files;
            std::vector<double> seconds;
            std::vector<std::size_t> places;
            for (const std::size_t i : read)
                if ((expected[i] == CellExpected::Kept) == kept) {
                    some.push_back(cells[i]);
                    files << outputs[int(i)];
                    seconds.push_back(sources[i]->seconds);
                    places.push_back(i);
                }
            some = readBacks(std::move(some), files, seconds, kept);
            for (std::size_t k = 0; k < places.size(); ++k) {
                cells[places[k]] = std::move(some[k]);
                QFile::remove(files[int(k)]);
            }
        }
    };
    inTableRuns(expected, measured);
    return cells;
}

CopyCell StreamTableMeasure::measureCopy(const TablePreset& preset, const TableSource& source,
                                         const TableSource* base) const
{
    return measureCopies(preset, {&source}, base).front();
}

CopyCell StreamTableMeasure::readBack(CopyCell cell, const QString& output, double seconds) const
{
    return readBacks({std::move(cell)}, {output}, {seconds}, false).front();
}

std::vector<CopyCell> StreamTableMeasure::readBacks(std::vector<CopyCell> cells, const QStringList& outputs,
                                                    const std::vector<double>& seconds, bool together) const
{
    const auto arguments = [&](const std::vector<std::size_t>& which) {
        QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                            QStringLiteral("level+info"), QStringLiteral("-y")};
        for (const std::size_t i : which)
            args << QStringLiteral("-i") << outputs[int(i)];
        for (std::size_t k = 0; k < which.size(); ++k)
            args << QStringLiteral("-map")
                 << QStringLiteral("%1:%2").arg(k).arg(
                        QLatin1String(cells[which[k]].stream == TableStream::Video ? "v:0?" : "a:0?"))
                 // Every picture decoded, none doubled or dropped for its
                 // stamp.
                 << QStringLiteral("-vsync") << QStringLiteral("0") << QStringLiteral("-f")
                 << QStringLiteral("framecrc") << framesFile(outputs[int(which[k])]);
        return args;
    };
    const auto judged = [&](std::size_t i, const QString& console, bool timedOut) {
        QString frameText;
        if (QFile file(framesFile(outputs[int(i)])); file.open(QIODevice::ReadOnly))
            frameText = QString::fromUtf8(file.readAll());
        CopyCell cell = judgeReadBack(cells[i], console, frameText, seconds[i]);
        cell.detail = tableDetail(cell.detail, outputs[int(i)]);
        if (timedOut && cell.kept()) {
            cell.outcome = CopyOutcome::DecodeErrors;
            cell.detail = QStringLiteral("the decode did not end");
        }
        QFile::remove(framesFile(outputs[int(i)]));
        return cell;
    };
    std::vector<CopyCell> read(cells.size());
    std::vector<std::size_t> alone;
    for (std::size_t first = 0; first < cells.size(); first += std::size_t(kTableCellsARun)) {
        std::vector<std::size_t> which;
        for (std::size_t i = first; i < std::min(cells.size(), first + std::size_t(kTableCellsARun)); ++i)
            which.push_back(i);
        // A read back of several whose console names no error tells each
        // file's streams by its own report and its length by its own
        // frames; any error might be any file's, and each is read again
        // alone.
        if (together && which.size() > 1) {
            const platform::RunResult run = this->run(arguments(which), int(which.size()));
            if (wroteWhole(run) && firstConsoleError(run.output).isEmpty()) {
                for (std::size_t k = 0; k < which.size(); ++k)
                    read[which[k]] = judged(which[k], inputConsole(run.output, int(k)), false);
                continue;
            }
        }
        alone.insert(alone.end(), which.begin(), which.end());
    }
    for (const std::size_t i : alone) {
        const platform::RunResult run = this->run(arguments({i}));
        read[i] = judged(i, run.output, run.timedOut);
    }
    return read;
}

QString StreamTableMeasure::writeRefusal(const platform::RunResult& write, const QString& output)
{
    return write.timedOut ? QStringLiteral("the encode did not end")
                          : tableDetail(firstConsoleError(write.output), output);
}

std::vector<CopyCell> StreamTableMeasure::measurePreset(const TablePreset& preset) const
{
    if (stopped())
        return {};
    std::vector<const TableSource*> pictures;
    std::vector<const TableSource*> sounds;
    for (const TableSource& source : m_made) {
        if (source.stream == TableStream::Audio)
            sounds.push_back(&source);
        else if (source.pal == preset.standardPictures)
            pictures.push_back(&source);
    }
    std::vector<CopyCell> cells = measureCopies(preset, pictures, nullptr);
    const TableSource* base = nullptr;
    for (std::size_t i = 0; i < cells.size() && !base; ++i)
        if (cells[i].kept())
            base = pictures[i];
    // The sound of a video container goes beside a picture it keeps; into
    // one that keeps none (a file of one bare stream, GIF) it is copied
    // alone, as from a song.
    if (stopped())
        return cells;
    for (CopyCell& cell : measureCopies(preset, sounds, preset.audioOnly ? nullptr : base))
        cells.push_back(std::move(cell));
    return cells;
}

bool StreamTableMeasure::takesSize(const TableEncoder& encoder, const QString& format, int width, int height,
                                   QString* message, int sourceWidth, int sourceHeight) const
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
                        QStringLiteral("testsrc2=s=%1x%2:r=25:d=0.2,scale=%3:%4,setsar=1")
                            .arg(sourceWidth)
                            .arg(sourceHeight)
                            .arg(width)
                            .arg(height),
                        QStringLiteral("-frames:v"),
                        QStringLiteral("1"),
                        QStringLiteral("-c:v"),
                        encoder.coder(),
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
        const bool picture = text.contains(QLatin1String("\n0,"));
        taken = read.exitCode == 0 && picture
            && text.contains(QStringLiteral("#dimensions 0: %1x%2").arg(width).arg(height));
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

namespace {

// One side's edge between a size refused and one taken, both multiples of
// `step`, for a search that tries sides one at a time (`takes`, which gives
// ffmpeg's message for a refusal). The sides in `guesses` are tried first,
// where they lie between the two (the edge of the cell measured before, and
// the step beside it); then those of `ladder` in its order, up to the first
// taken (doublings or halvings toward the taken one); then the rest is
// halved down to the step. Where either of the two is a power of two, the
// step beside it between them is tried before the halves: most encoders'
// limits lie there (16383 beside 16384, 14 beside 16, 8193 beside 8192).
// On a refusal `why` gets its message, so that it ends with that of the
// refused side nearest the edge. The side taken nearest the refused one.
class SideEdge {
public:
    using Takes = std::function<bool(int side, QString* message)>;
    SideEdge(int refused, int taken, int step, Takes takes, std::function<bool()> stopped)
        : m_refused(refused), m_taken(taken), m_step(step), m_takes(std::move(takes)), m_stopped(std::move(stopped))
    {}

    int find(const std::vector<int>& guesses, const std::vector<int>& ladder, QString& why)
    {
        for (const int side : guesses)
            if (between(side))
                tryOne(side, why);
        for (const int side : ladder) {
            if (!between(side))
                continue;
            if (tryOne(side, why))
                break;
        }
        bool belowThePower = false;
        bool aboveThePower = false;
        while (std::abs(m_taken - m_refused) > m_step && !m_stopped()) {
            const int larger = std::max(m_refused, m_taken);
            const int smaller = std::min(m_refused, m_taken);
            if (!belowThePower && std::has_single_bit(unsigned(larger)) && between(larger - m_step)) {
                belowThePower = true;
                tryOne(larger - m_step, why);
                continue;
            }
            if (!aboveThePower && std::has_single_bit(unsigned(smaller)) && between(smaller + m_step)) {
                aboveThePower = true;
                tryOne(smaller + m_step, why);
                continue;
            }
            const int middle = (m_refused + m_taken) / 2 / m_step * m_step;
            if (middle == m_refused || middle == m_taken)
                break;
            tryOne(middle, why);
        }
        return m_taken;
    }

private:
    bool between(int side) const
    {
        return side % m_step == 0 && side > std::min(m_refused, m_taken) && side < std::max(m_refused, m_taken)
            && !m_stopped();
    }
    bool tryOne(int side, QString& why)
    {
        QString message;
        if (m_takes(side, &message)) {
            m_taken = side;
            return true;
        }
        m_refused = side;
        why = message;
        return false;
    }

    int m_refused;
    int m_taken;
    int m_step;
    Takes m_takes;
    std::function<bool()> m_stopped;
};

// A side found before (0: none) and the step beyond it, toward `beyond`'s
// sign: the two sides that tell at once whether the edge is there again.
std::vector<int> edgeGuesses(int found, int beyond)
{
    if (found <= 0)
        return {};
    return {found, found + beyond};
}

} // namespace

void StreamTableMeasure::measureSides(const TableEncoder& encoder, SizeCell& cell, int base,
                                      const SizeCell* before) const
{
    constexpr int kOtherSide = 64;
    const auto stop = [this] { return stopped(); };
    for (const bool width : {true, false}) {
        const int step = width ? cell.widthStep : cell.heightStep;
        int& least = width ? cell.leastWidth : cell.leastHeight;
        // The smallest: the step itself, else the first of its doublings
        // up to the base that is taken, narrowed by halves.
        QString message;
        const SideEdge::Takes takes = [&](int side, QString* why) {
            return takesSize(encoder, cell.pixelFormat, width ? side : base, width ? base : side, why);
        };
        if (takes(step, &message)) {
            least = step;
            continue;
        }
        cell.leastDetail = message;
        std::vector<int> doublings;
        for (int side = step * 2; side < base; side *= 2)
            doublings.push_back(side);
        least = SideEdge(step, base, step, takes, stop)
                    .find(edgeGuesses(before ? (width ? before->leastWidth : before->leastHeight) : 0, -step),
                          doublings, cell.leastDetail);
    }
    // Both sides at their smallest may still be refused where each alone
    // is taken (FFV1's Flash Screen Video stops at 1x1, taking 1x256 and
    // 256x1): both are raised to the smallest square side taken.
    if (QString message;
        !stopped() && !takesSize(encoder, cell.pixelFormat, cell.leastWidth, cell.leastHeight, &message)) {
        const int step = std::max(cell.widthStep, cell.heightStep);
        cell.leastDetail = message;
        const int start = (std::max(cell.leastWidth, cell.leastHeight) + step - 1) / step * step;
        std::vector<int> doublings;
        for (int side = start; side < base; side *= 2)
            doublings.push_back(side);
        const int taken =
            SideEdge(
                start - step, base, step,
                [&](int side, QString* why) { return takesSize(encoder, cell.pixelFormat, side, side, why); }, stop)
                .find({}, doublings, cell.leastDetail);
        cell.leastWidth = std::max(cell.leastWidth, taken);
        cell.leastHeight = std::max(cell.leastHeight, taken);
    }
    for (const bool width : {true, false}) {
        const int step = width ? cell.widthStep : cell.heightStep;
        const int otherStep = width ? cell.heightStep : cell.widthStep;
        int& most = width ? cell.mostWidth : cell.mostHeight;
        // The other side small, as a picture of two large sides is bound
        // by its area rather than its side, but not at its smallest, where
        // x265 takes no wide picture (16384x16).
        const int leastOther = width ? cell.leastHeight : cell.leastWidth;
        const int other = std::max(leastOther, (kOtherSide + otherStep - 1) / otherStep * otherStep);
        QString message;
        const SideEdge::Takes takes = [&](int side, QString* why) {
            return takesSize(encoder, cell.pixelFormat, width ? side : other, width ? other : side, why);
        };
        const int top = kTableLargestSide / step * step;
        if (takes(top, &message)) {
            most = top;
            continue;
        }
        cell.mostDetail = message;
        std::vector<int> guesses = edgeGuesses(before ? (width ? before->mostWidth : before->mostHeight) : 0, step);
        guesses.push_back(top - step);
        std::vector<int> halvings;
        for (int side = top / 2 / step * step; side > base; side = side / 2 / step * step)
            halvings.push_back(side);
        most = SideEdge(top, base, step, takes, stop).find(guesses, halvings, cell.mostDetail);
    }
}

void StreamTableMeasure::measureThinSides(const TableEncoder& encoder, SizeCell& cell, int base,
                                          const SizeCell* before) const
{
    const auto stop = [this] { return stopped(); };
    for (const bool wide : {true, false}) {
        const int most = wide ? cell.mostWidth : cell.mostHeight;
        const int least = wide ? cell.leastHeight : cell.leastWidth;
        const int step = wide ? cell.widthStep : cell.heightStep;
        const int otherStep = wide ? cell.heightStep : cell.widthStep;
        if (most <= 0 || least <= 0 || stopped())
            continue;
        const auto takes = [&](int side, int other, QString* message) {
            return takesSize(encoder, cell.pixelFormat, wide ? side : other, wide ? other : side, message,
                             wide ? kTableLargestSide : 64, wide ? 64 : kTableLargestSide);
        };
        QString why;
        if (takes(most, least, &why))
            continue;
        // The smallest other side beside the largest, up to the one the
        // largest was measured beside (a multiple of its step of 64 or
        // more), by halves.
        const int otherLeast =
            SideEdge(
                least, std::max(least, (64 + otherStep - 1) / otherStep * otherStep), otherStep,
                [&](int other, QString* message) { return takes(most, other, message); }, stop)
                .find(edgeGuesses(before ? (wide ? before->thinWideHeight : before->thinTallWidth) : 0, -otherStep), {},
                      why);
        // The largest side beside the smallest other, from the base the
        // smallest was measured beside.
        const int sideTaken =
            SideEdge(
                most, base, step, [&](int side, QString* message) { return takes(side, least, message); }, stop)
                .find(edgeGuesses(before ? (wide ? before->thinWidest : before->thinTallest) : 0, step), {}, why);
        (wide ? cell.thinWidest : cell.thinTallest) = sideTaken;
        (wide ? cell.thinWideHeight : cell.thinTallWidth) = otherLeast;
        if (cell.thinDetail.isEmpty())
            cell.thinDetail = why;
    }
}

std::vector<SizeCell> StreamTableMeasure::measureSizes(const TableEncoder& encoder) const
{
    // The formats the encoder takes, in its own order.
    const platform::RunResult help =
        run({QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("encoder=") + encoder.coder()});
    static const QRegularExpression formatsLine(QStringLiteral("Supported pixel formats:([^\n]*)"));
    const auto match = formatsLine.match(help.output);
    if (!help.output.contains(QStringLiteral("Encoder %1 ").arg(encoder.coder())))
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
        SizeCell cell{encoder.name, chroma, format, 16, 16, {}, 0, 0, 0, 0, {}, {}, 0, 0, 0, 0, {}};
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
        // Sides each taken alone may still make a picture no decoder reads
        // together (CineForm's 4:2:2 at odd multiples of its steps both
        // ways, 304x232): the height's step is raised until one past both
        // reads back.
        QString together;
        for (QString message; cell.heightStep < 64
             && !takesSize(encoder, format, kBase + cell.widthStep, kBase + cell.heightStep, &message);) {
            cell.heightStep *= 2;
            together = message;
        }
        if (!together.isEmpty()) {
            const QString heights =
                QStringLiteral("heights of multiples of %1 beside such widths (%2)").arg(cell.heightStep).arg(together);
            cell.detail = cell.detail.isEmpty() ? heights : cell.detail + QStringLiteral("; ") + heights;
        }
        // The cell before (another chroma of the same encoder) mostly has
        // the same edges: they are tried first.
        const SizeCell* before = cells.empty() ? nullptr : &cells.back();
        measureSides(encoder, cell, kBase, before);
        measureThinSides(encoder, cell, kBase, before);
        cells.push_back(cell);
    }
    // The refusal without the list of sizes ffmpeg goes on to give ("Found
    // no DV profile for 256x256 yuv411p video. Valid DV profiles are:").
    if (const qsizetype list = baseRefusal.lastIndexOf(QLatin1String(". ")); list > 0 && baseRefusal.endsWith(u':'))
        baseRefusal.truncate(list);
    if (cells.empty() && !formats.isEmpty() && !stopped())
        cells.push_back(
            SizeCell{encoder.name, QString(), formats.first(), 0, 0, baseRefusal, 0, 0, 0, 0, {}, {}, 0, 0, 0, 0, {}});
    return cells;
}

StreamTable StreamTableMeasure::measureAll(int threads, const Progress& progress) const
{
    const std::vector<TablePreset> presets = tablePresets();
    const std::vector<TableEncoder> encoders = tableEncoders();
    std::vector<std::vector<CopyCell>> measured(presets.size());
    std::vector<std::vector<SizeCell>> sizes(encoders.size());
    std::vector<std::vector<SubtitleCell>> subtitles(presets.size());
    std::vector<std::vector<SoundCell>> sounds(presets.size());
    const std::size_t total = presets.size() + encoders.size();
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < std::max(1, threads); ++t)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < total && !stopped(); i = next++) {
                    if (i < presets.size()) {
                        measured[i] = measurePreset(presets[i]);
                        const TableSource* base = subtitleBase(presets[i], measured[i]);
                        subtitles[i] = measureSubtitles(presets[i], base);
                        sounds[i] = measureSounds(presets[i], presets[i].audioOnly ? nullptr : base);
                    } else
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
    for (const std::vector<SubtitleCell>& cells : subtitles)
        for (const SubtitleCell& cell : cells)
            table.add(cell);
    for (const std::vector<SoundCell>& cells : sounds)
        for (const SoundCell& cell : cells)
            table.add(cell);
    return table;
}

} // namespace kestrova
