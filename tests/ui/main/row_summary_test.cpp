// The large row's output summary says what the file will hold: generated
// sources imported as Add Files imports them, given a built-in preset and
// stored values, their rows painted by the list, started with Start All and
// the outputs probed. A stored choice the lines write otherwise carries a
// mark on the row whose tooltip gives its note.

#include "batch_list_fixture.h"
#include "support/test_clip.h"

#include "media/import_driver.h"
#include "records/filter_record.h"
#include "ui/presets/preset_apply.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_video_settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestrova::test {
namespace {

enum class Source { Movie, QuietMovie, SilentMovie, Surround71, TwelveChannels, TwelveUnlaid, PhoneCall };

class RowSummaryTest : public BatchListFixture {
protected:
    void SetUp() override
    {
        BatchListFixture::SetUp();
        // The window is made larger than the screen once it shows.
        roomForLargeWindows();
        if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(sources.isValid());
    }

    // A two-second clip: a 160x120 picture at 25 fps with stereo AAC (or
    // with a quiet AAC of 8 kbit/s, as screen recordings have), the same
    // without sound, a WAV of 7.1 or of twelve channels, twelve channels
    // without a layout (a field recorder's multitrack WAV), or a call
    // recorded at 8 kHz mono beside the picture.
    QString makeSource(Source kind)
    {
        QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
        const auto lavfi = [&](const QString& graph) {
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << graph;
        };
        QString path;
        switch (kind) {
        case Source::Movie:
        case Source::QuietMovie:
        case Source::SilentMovie: {
            path = sources.filePath(QStringLiteral("movie%1.mp4").arg(int(kind)));
            TestClip clip{.seconds = 2,
                          .withAudio = kind != Source::SilentMovie,
                          .channels = 2,
                          .videoCodec = QStringLiteral("libx264"),
                          .audioCodec = QStringLiteral("aac"),
                          .extraArgs = {QStringLiteral("-shortest")}};
            if (kind == Source::QuietMovie)
                clip.extraArgs << QStringLiteral("-b:a") << QStringLiteral("8k");
            EXPECT_TRUE(makeTestClip(path, clip)) << path.toStdString();
            return path;
        }
        case Source::Surround71:
            path = sources.filePath(QStringLiteral("surround.wav"));
            lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2,"
                                 "pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0"));
            break;
        case Source::TwelveChannels:
        case Source::TwelveUnlaid: {
            const bool unlaid = kind == Source::TwelveUnlaid;
            path = sources.filePath(unlaid ? QStringLiteral("multitrack.wav") : QStringLiteral("twelve.wav"));
            for (int i = 0; i < 12; ++i)
                lavfi(QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=2").arg(300 + 50 * i));
            // A channel map without a layout leaves the channels unnamed.
            args << QStringLiteral("-filter_complex")
                 << (unlaid ? QStringLiteral("amerge=inputs=12,channelmap=map=0|1|2|3|4|5|6|7|8|9|10|11")
                            : QStringLiteral("amerge=inputs=12"));
            break;
        }
        case Source::PhoneCall:
            path = sources.filePath(QStringLiteral("call.mp4"));
            args << testPictureInput(QStringLiteral("160x120"), 25, 2);
            lavfi(QStringLiteral("anoisesrc=color=pink:sample_rate=8000:amplitude=0.3:duration=2:seed=1"));
            args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-c:a")
                 << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("24k");
            break;
        }
        args << QStringLiteral("-y") << path;
        QString log;
        EXPECT_EQ(runTool(findTool(QStringLiteral("ffmpeg")), args, &log), 0) << log.toStdString();
        return path;
    }

    // Imports the file as Add Files does and gives it the preset.
    BatchItemPtr importWith(const QString& path, const char* preset)
    {
        const BatchItemPtr item = importFile(path);
        if (!item || BatchItems.count() != 1)
            return nullptr;
        batchListView().SelectedBatchIndex = 0;
        PresetApplySteps steps;
        applyPresetChoice({QLatin1String(preset), QString()}, {}, steps);
        return item;
    }

    // The row's summary line beside the video or the audio icon: the text
    // drawn on its baseline (in the case the presets store the rows).
    QString summaryLine(int baseline)
    {
        const std::vector<TextRecorder::Text> texts = rowTexts(0);
        const qreal from = list().viewport()->width() - 300;
        const TextRecorder::Text* line = nullptr;
        for (const auto& t : texts)
            if (qRound(t.at.y()) == baseline && t.at.x() >= from && (!line || t.at.x() < line->at.x()))
                line = &t;
        return line ? line->text : QString();
    }

    // Start All in the left pane, then the wait until the job has ended.
    void startAll()
    {
        clickLeftPane(120);
        ASSERT_TRUE(runUntil([] { return jobsEnded(BatchItems); }, 180000));
    }

    // The sound's rate in kbit/s as its packets hold it; 0 when unknown.
    static double soundKbps(const QString& path)
    {
        QString sizes;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=size"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                &sizes);
        double bytes = 0;
        for (const QString& size : sizes.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            bytes += size.trimmed().toDouble();
        // A RealMedia file gives the length of the whole file only.
        double seconds = streamOf(path, "audio").value(QStringLiteral("duration")).toString().toDouble();
        if (!(seconds > 0))
            seconds = probe(path)
                          .value(QStringLiteral("format"))
                          .toObject()
                          .value(QStringLiteral("duration"))
                          .toString()
                          .toDouble();
        return seconds > 0 ? bytes * 8 / 1000 / seconds : 0;
    }

    static QJsonObject streamOf(const QString& path, const char* type)
    {
        for (const auto& value : probe(path).value(QStringLiteral("streams")).toArray())
            if (value.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String(type))
                return value.toObject();
        return {};
    }

    QTemporaryDir sources;
};

struct SummaryCase {
    const char* name;
    Source source;
    const char* preset;
    std::function<void(BatchItem&)> setUp; // the stored values
    const char* video;                     // held by the video line; null: the row has none
    const char* audio;                     // held by the audio line
    const char* notShown;                  // held by neither line
    const char* mendNote;                  // held by the mark's tooltip; null: the row has no mark
    const char* videoCodec;                // ffprobe's names of the output's codecs
    const char* audioCodec;
    int channels;     // of the output's sound
    const char* line; // held by the encode line; null: not looked at
    // The sound's rate on the row is the file's within 10 %.
    bool soundRateOfTheFile = false;
    int sampleRate = 0; // of the output's sound as it decodes; 0: not looked at
    // The pictures a second the output holds, as the video line says them;
    // 0: not looked at.
    double pictureRate = 0;
};

// A video filter of `type` set up by `set`.
void addVideoFilter(BatchItem& i, const char* type, const std::function<void(FilterObject&)>& set)
{
    auto filter = std::make_shared<FilterObject>();
    filter->filterType = QLatin1String(type);
    filter->filterKind = QStringLiteral("Video");
    set(*filter);
    i.EncodeFilterObjects.push_back(filter);
}

// A Channel Mapping filter of the audio filters to the layout row, each
// position taking one of the first two source channels.
void mapChannels(BatchItem& i, qint64 layout)
{
    auto filter = std::make_shared<FilterObject>();
    filter->filterType = QStringLiteral("Channel Mapping");
    filter->filterKind = QStringLiteral("Audio");
    filter->ChannelMappingLayout = layout;
    filter->ChannelMappingFR = filter->ChannelMappingMR = filter->ChannelMappingBR = 1;
    i.EncodeFilterObjects.push_back(filter);
}

void quantiser(BatchItem& i, const char* codec)
{
    i.video()->codec = QLatin1String(codec);
    i.video()->CRF = -1;
    i.video()->QVideo = 4;
}

const SummaryCase kSummaryCases[] = {
    // Lossless sound shows no bitrate (the files run at 600-950 kbit/s).
    {"FlacPreset",
     Source::Movie,
     "FLAC [.flac]",
     {},
     nullptr,
     "FLAC Stereo 48000Hz lossless",
     "kb/s",
     nullptr,
     nullptr,
     "flac",
     2,
     nullptr},
    {"AlacPreset",
     Source::Movie,
     "ALAC [.m4a]",
     {},
     nullptr,
     "ALAC Stereo 48000Hz lossless",
     "kb/s",
     nullptr,
     nullptr,
     "alac",
     2,
     nullptr},
    // A quantiser: the quality written, not the record's unused bitrate.
    {"Mpeg4Quantiser", Source::Movie, "AVI Container [.avi]", [](BatchItem& i) { quantiser(i, "MPEG4"); }, " Q 4", "",
     "368.64", nullptr, "mpeg4", nullptr, 0, " -q:v 4"},
    // x264 does not read the quantiser scale: the row claims none.
    {"H264Quantiser", Source::Movie, "MP4 Container [.mp4]", [](BatchItem& i) { quantiser(i, "H264"); }, "H264 160x120",
     "", " Q 4", nullptr, "h264", nullptr, 0, nullptr},
    {"Mpeg2Quantiser", Source::Movie, "MPEG Container [.mpg]", [](BatchItem& i) { quantiser(i, "MPEG2VIDEO"); }, " Q 4",
     "", "368.64", nullptr, "mpeg2video", nullptr, 0, " -q:v 4"},
    // The encoders that read the quantiser scale but take no constant
    // quality: the quantiser is written, and the row says "Q".
    {"MjpegQuantiser", Source::Movie, "AVI Container [.avi]", [](BatchItem& i) { quantiser(i, "MJPEG"); }, " Q 4", "",
     nullptr, nullptr, "mjpeg", nullptr, 0, " -q:v 4"},
    {"Mpeg1Quantiser", Source::Movie, "MPEG Container [.mpg]", [](BatchItem& i) { quantiser(i, "MPEG1VIDEO"); }, " Q 4",
     "", nullptr, nullptr, "mpeg1video", nullptr, 0, " -q:v 4"},
    {"MsMpeg4Quantiser", Source::Movie, "AVI Container [.avi]", [](BatchItem& i) { quantiser(i, "MSMPEG4"); }, " Q 4",
     "", nullptr, nullptr, "msmpeg4v3", nullptr, 0, " -q:v 4"},
    {"XvidQuantiser", Source::Movie, "AVI Container [.avi]", [](BatchItem& i) { quantiser(i, "XVID"); }, " Q 4", "",
     nullptr, nullptr, "mpeg4", nullptr, 0, " -q:v 4"},
    {"TheoraQuantiser", Source::Movie, "OGG Container [.ogg]", [](BatchItem& i) { quantiser(i, "THEORA"); }, " Q 4", "",
     nullptr, nullptr, "theora", nullptr, 0, " -q:v 4"},
    // ProRes codes at the rate of its profile: no bitrate on the row.
    {"ProResProxy",
     Source::Movie,
     "PRORES Proxy Profile [.mov]",
     {},
     "PRORES",
     "",
     "368.64",
     nullptr,
     "prores",
     nullptr,
     0,
     nullptr},
    // libaom's bitrate mode writes "-b:v 0" before the bitrate it codes to.
    {"Av1Bitrate", Source::Movie, "WEBM Container [.webm]",
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("AV1");
         i.video()->CRF = -1;
         i.video()->bitratePreset = 0;
         i.video()->bitrateManual = QStringLiteral("300");
     },
     " 300 kb/s", "", " 0 kb/s", nullptr, "av1", nullptr, 0, " -b:v 300k"},
    // MOV carries no 64-bit PCM: written as 32-bit, marked.
    {"Pcm64InMov", Source::Movie, "MOV Container [.mov]",
     [](BatchItem& i) { i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PCM_S64LE"); }, "H264",
     "PCM_S32LE Stereo 48000Hz 3072 kb/s", "PCM_S64LE", "PCM_S32LE", "h264", "pcm_s32le", 2, " -c:a pcm_s32le"},
    {"MjpegTwoPasses", Source::Movie, "MOV Container [.mov]",
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("MJPEG");
         i.video()->CRF = -1;
         i.video()->bitratePreset = 0;
         i.video()->bitrateManual = QStringLiteral("2000");
         i.general()->EncodeOption_XPassEncoding = 1;
     },
     " 2000 kb/s", "", nullptr, nullptr, "mjpeg", nullptr, 0, " -b:v 2000k"},
    // libmp3lame codes one or two channels: the line writes two.
    {"SurroundToMp3",
     Source::Surround71,
     "MP3 [.mp3]",
     {},
     nullptr,
     "MP3 Stereo 48000Hz",
     "7.1",
     nullptr,
     nullptr,
     "mp3",
     2,
     " -ac 2"},
    // A movie preset over a sound file: its video record writes no picture,
    // and the row shows none.
    {"SurroundToMov",
     Source::Surround71,
     "MOV Container [.mov]",
     {},
     nullptr,
     "AAC 7.1 48000Hz",
     "H264",
     nullptr,
     nullptr,
     "aac",
     8,
     " -vn"},
    // Twelve channels are more than AAC codes: written as 7.1.
    {"TwelveChannelsToAac",
     Source::TwelveChannels,
     "AAC [.m4a]",
     {},
     nullptr,
     "AAC 7.1 48000Hz",
     "12",
     nullptr,
     nullptr,
     "aac",
     8,
     " -ac 8"},
    // A quiet source's measured 8 kbit/s is below what AAC needs for
    // stereo: "Original" writes the codec's least, and the row says so.
    {"QuietSourceOriginalRate",
     Source::QuietMovie,
     "MP4 Container [.mp4]",
     {},
     "H264",
     "AAC Stereo 48000Hz 64 kb/s",
     " 8 kb/s",
     nullptr,
     "h264",
     "aac",
     2,
     " -ab 64k"},
    // A stereo source mapped to 5.1 at the 64 kbit/s offered for stereo:
    // libvorbis takes 84 at least for 5.1, and is given it.
    {"OggMappedTo51", Source::Movie, "OGG [.ogg]",
     [](BatchItem& i) {
         mapChannels(i, 12);
         i.EncodeAudioStreamsObjects.front()->bitrate = QStringLiteral("64kbit/s");
     },
     nullptr, "5.1 48000Hz 84 kb/s", " 64 kb/s", "84kbit/s", nullptr, "vorbis", 6, " -ab 84k"},
    // Mapped to mono at 448: libvorbis codes at most 240 for one channel.
    {"OggMappedToMono", Source::Movie, "OGG [.ogg]",
     [](BatchItem& i) {
         mapChannels(i, 0);
         i.EncodeAudioStreamsObjects.front()->bitrate = QStringLiteral("448kbit/s");
     },
     nullptr, "Mono 48000Hz 240 kb/s", " 448 kb/s", "240kbit/s", nullptr, "vorbis", 1, " -ab 240k"},
    // libopus codes at most 256 kbit/s a channel.
    {"OpusMappedToMono", Source::Movie, "Matroska Container [.mkv]",
     [](BatchItem& i) {
         mapChannels(i, 0);
         i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("OPUS");
         i.EncodeAudioStreamsObjects.front()->bitrate = QStringLiteral("512kbit/s");
         i.advanced()->EncodeOption_AudioOpusEncoder = 1;
     },
     "H264", "OPUS Mono 48000Hz 256 kb/s", " 512 kb/s", "256kbit/s", "h264", "opus", 1, " -ab 256k"},
    // Twelve channels without a layout cannot be mixed: the line takes the
    // first eight, in their order, as 7.1.
    {"TwelveUnlaidToAac",
     Source::TwelveUnlaid,
     "AAC [.m4a]",
     {},
     nullptr,
     "AAC 7.1 48000Hz",
     "12",
     nullptr,
     nullptr,
     "aac",
     8,
     "channelmap=map=0|1|2|3|4|5|6|7:channel_layout=7.1"},
    {"TwelveUnlaidToMp3",
     Source::TwelveUnlaid,
     "MP3 [.mp3]",
     {},
     nullptr,
     "MP3 Stereo 48000Hz",
     "12",
     nullptr,
     nullptr,
     "mp3",
     2,
     "channelmap=map=0|1:channel_layout=stereo"},
    // AAC at 8 kHz mono writes about 37 kbit/s of full-band sound at most,
    // whatever it is given: the preset's 160 is written as 32, and the row
    // says so.
    {"PhoneCallToAac",
     Source::PhoneCall,
     "Android Phones [.mp4]",
     {},
     "H264",
     "AAC Mono 8000Hz 32 kb/s",
     " 160 kb/s",
     "32kbit/s",
     "h264",
     "aac",
     1,
     " -ab 32k",
     true},
    // Mapped to 7.1: libvorbis codes six channels at most here, DTS two.
    {"VorbisMappedTo71", Source::Movie, "OGG [.ogg]", [](BatchItem& i) { mapChannels(i, 20); }, nullptr, "OGG 5.1",
     "7.1", nullptr, nullptr, "vorbis", 6, nullptr},
    {"DtsMappedTo71", Source::Movie, "Matroska Container [.mkv]",
     [](BatchItem& i) {
         mapChannels(i, 20);
         i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("DTS");
     },
     "H264", "DTS Stereo", "7.1", nullptr, "h264", "dts", 2, nullptr},
    // Opus decodes at 48 kHz whatever rate it was coded at.
    {"OpusOfACall", Source::PhoneCall, "Matroska Container [.mkv]",
     [](BatchItem& i) { i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("OPUS"); }, "H264",
     "OPUS Mono 48000Hz", " 8000", nullptr, "h264", "opus", 1, nullptr, false, 48000},
    // RealAudio 1.0 codes 8 kHz mono at 8 kbit/s, whatever it is given.
    {"RealAudioAtItsOneRate", Source::Movie, "RealMedia Container [.rm]",
     [](BatchItem& i) { i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("RA_144"); }, "RV20",
     "RA_144 Mono 8000Hz 8 kb/s", " 128 kb/s", "8kbit/s", "rv20", "ra_144", 1, " -ab 8k", true},
    // libspeex codes at the modes of its band: 44 kbit/s at 32 kHz for the
    // preset's 160; a typed 32 at 16 kHz inside its band, at the mode below.
    {"SpeexAtItsBandsTop", Source::Movie, "OGG Container [.ogg]",
     [](BatchItem& i) { i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("SPEEX"); }, "THEORA",
     "SPEEX Stereo 32000Hz 44 kb/s", " 160 kb/s", "44kbit/s", "theora", "speex", 2, " -ab 44k", true},
    {"SpeexWideband", Source::Movie, "OGG Container [.ogg]",
     [](BatchItem& i) {
         i.EncodeAudioStreamsObjects.front()->codec = QStringLiteral("SPEEX");
         i.EncodeAudioStreamsObjects.front()->sampelrate = QStringLiteral("16000Hz");
         i.EncodeAudioStreamsObjects.front()->bitrate = QStringLiteral("32kbit/s");
     },
     "THEORA", "SPEEX Stereo 16000Hz 27.8 kb/s", " 32 kb/s", nullptr, "theora", "speex", 2, " -ab 32k", true},
    // A deinterlacer that makes a picture of each field, or a filter that
    // keeps one picture in two, takes the source's rate out of the line:
    // the row says the rate the file holds.
    {"YadifSendFieldAtTheFieldRate", Source::Movie, "Matroska Container [.mkv]",
     [](BatchItem& i) { addVideoFilter(i, "Yadif", [](FilterObject& f) { f.YadifMode = 1; }); }, " 50FPS", "", " 25FPS",
     nullptr, "h264", nullptr, 0, "yadif=mode=1", false, 0, 50.0},
    {"FramestepAtHalfTheRate", Source::Movie, "Matroska Container [.mkv]",
     [](BatchItem&
            i) { addVideoFilter(i, "Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("2"); }); },
     " 12.5FPS", "", " 25FPS", nullptr, "h264", nullptr, 0, "framestep=2", false, 0, 12.5},
};

void PrintTo(const SummaryCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowSummaryCases : public RowSummaryTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(RowSummaryCases, EveryFigureOnTheRowIsOneTheFileHas)
{
    const SummaryCase& c = GetParam();
    const BatchItemPtr item = importWith(makeSource(c.source), c.preset);
    ASSERT_NE(item, nullptr);
    // The values are stored in the item (a preset or a saved batch holds
    // them), not chosen in a window: no window shows the item.
    WindowVideoSettings::instance().setTarget(nullptr);
    WindowAudioSettings::instance().setTarget(nullptr, 0);
    WindowAdvancedSettings::instance().setTarget(nullptr);
    WindowSettings::instance().setTarget(nullptr);
    if (c.setUp)
        c.setUp(*item);
    showList();
    // The rows are read once the list has painted itself at the new size.
    ASSERT_TRUE(resizeShownWindow(QSize(1280, 720)));

    const QString video = summaryLine(95);
    const QString audio = summaryLine(116);
    if (c.video)
        EXPECT_TRUE(video.contains(QLatin1String(c.video), Qt::CaseInsensitive)) << video.toStdString();
    else
        EXPECT_EQ(video, QString());
    EXPECT_TRUE(audio.contains(QLatin1String(c.audio), Qt::CaseInsensitive)) << audio.toStdString();
    if (c.notShown) {
        EXPECT_FALSE(video.contains(QLatin1String(c.notShown), Qt::CaseInsensitive)) << video.toStdString();
        EXPECT_FALSE(audio.contains(QLatin1String(c.notShown), Qt::CaseInsensitive)) << audio.toStdString();
    }

    // The mark of a mended choice, and its note under the pointer.
    const QRect mark = rowMendMarkArea(*item, list().width());
    EXPECT_EQ(mark.isEmpty(), c.mendNote == nullptr);
    if (!mark.isEmpty()) {
        const QPoint at = mark.center() + QPoint(0, list().rowTop(0));
        mouse(list().viewport(), QEvent::MouseMove, at, Qt::NoButton);
        EXPECT_TRUE(list().toolTip().contains(QLatin1String(c.mendNote))) << list().toolTip().toStdString();
    }

    startAll();
    if (c.line) {
        EXPECT_TRUE(item->plan.encodeLine.contains(QLatin1String(c.line))) << item->plan.encodeLine.toStdString();
    }
    ASSERT_TRUE(item->IsConverted) << item->plan.runs().join('\n').toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    if (c.videoCodec) {
        EXPECT_EQ(streamOf(output, "video").value(QStringLiteral("codec_name")).toString(),
                  QLatin1String(c.videoCodec));
    } else if (!c.video) {
        EXPECT_TRUE(streamOf(output, "video").isEmpty()) << "a row without a video line writes no picture";
    }
    const QJsonObject sound = streamOf(output, "audio");
    if (c.audioCodec) {
        EXPECT_EQ(sound.value(QStringLiteral("codec_name")).toString(), QLatin1String(c.audioCodec));
        EXPECT_EQ(sound.value(QStringLiteral("channels")).toInt(), c.channels);
    }
    if (c.sampleRate > 0) {
        EXPECT_EQ(sound.value(QStringLiteral("sample_rate")).toString().toInt(), c.sampleRate);
    }
    if (c.pictureRate > 0) {
        const QStringList rate =
            streamOf(output, "video").value(QStringLiteral("avg_frame_rate")).toString().split(QLatin1Char('/'));
        ASSERT_EQ(rate.size(), 2);
        EXPECT_NEAR(rate[0].toDouble() / std::max(1.0, rate[1].toDouble()), c.pictureRate, c.pictureRate * 0.02)
            << video.toStdString();
    }
    if (c.soundRateOfTheFile) {
        static const QRegularExpression kbps(QStringLiteral("(\\d+(?:\\.\\d+)?) kb/s"));
        const QRegularExpressionMatch shown = kbps.match(audio);
        ASSERT_TRUE(shown.hasMatch()) << audio.toStdString();
        const double row = shown.captured(1).toDouble();
        const double file = soundKbps(output);
        EXPECT_NEAR(file, row, row * 0.1) << audio.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowSummaryCases, ::testing::ValuesIn(kSummaryCases),
                         [](const ::testing::TestParamInfo<SummaryCase>& info) {
                             return std::string(info.param.name);
                         });

// A DASH job writes every rendition of the advanced settings' list, each
// at its size and bitrate: the row gives their count and their largest and
// smallest sizes, and the files have them.
TEST_F(RowSummaryTest, ADashRowNamesTheRenditionsTheJobWrites)
{
    const BatchItemPtr item = importWith(makeSource(Source::Movie), "MP4 Container [.mp4]");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(LoadAdvancedSettings(item));
    WindowAdvancedSettings::instance().VideoDashEnable->setValue(true); // the list's four rows
    ASSERT_TRUE(item->advanced()->EncodeOption_CreateDash);
    item->advanced()->EncodeOption_DashRemoveFiles = false; // kept beside the manifest, to be probed
    WindowAdvancedSettings::instance().close();
    showList();
    window->resize(1280, 720);
    QCoreApplication::processEvents();
    const QString video = summaryLine(95);
    EXPECT_TRUE(video.endsWith(QStringLiteral("DASH 4 sizes 1280x720 to 160x90"))) << video.toStdString();
    EXPECT_FALSE(video.contains(QStringLiteral("160x120"))) << video.toStdString();

    startAll();
    ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    const QStringList sizes = {"1280x720", "640x360", "320x180", "160x90"};
    ASSERT_EQ(item->plan.dashOutputFiles.size(), sizes.size() + 1);
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(item->plan.dashOutputFiles.at(i).toStdString());
        const QJsonObject picture = streamOf(item->plan.dashOutputFiles.at(i), "video");
        EXPECT_EQ(QStringLiteral("%1x%2")
                      .arg(picture.value(QStringLiteral("width")).toInt())
                      .arg(picture.value(QStringLiteral("height")).toInt()),
                  sizes.at(i));
    }
}

// A sound preset on a source without sound would give ffmpeg an output
// without a stream: Start All refuses it with the reason, nothing runs.
TEST_F(RowSummaryTest, ASoundPresetOnASilentSourceIsRefusedAtStart)
{
    const BatchItemPtr item = importWith(makeSource(Source::SilentMovie), "WAV [.wav]");
    ASSERT_NE(item, nullptr);
    showList();
    startAll();
    EXPECT_FALSE(item->IsConverted);
    EXPECT_TRUE(item->EncodeTerminalOutput.isEmpty()) << item->EncodeTerminalOutput.toStdString();
    EXPECT_TRUE(fakeDialogs.explanations.join('\n').contains(QStringLiteral("has no sound")))
        << fakeDialogs.messages.join('\n').toStdString() << fakeDialogs.explanations.join('\n').toStdString();
}

} // namespace
} // namespace kestrova::test
