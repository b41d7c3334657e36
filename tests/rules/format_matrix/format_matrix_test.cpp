// Every video codec row of every container, and every audio codec row
// beside the container's default video codec (and of each audio-only
// format), at the defaults the format rules give with LoadingSettings
// down: the built line runs on a generated clip and the output holds the
// streams ffprobe should find, or ffmpeg fails with the text a row is
// known for.

#include "cmdline/common/kept_streams.h"
#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include <map>

namespace kestrova::test {
namespace {

struct Case {
    std::string name;
    QString container;
    QString videoCodec; // empty for an audio-only format
    int audioRow = -1;  // the audio codec row picked; -1 the rules' default
    QString audioCodec = {};
    bool withoutAudio = false; // the item's audio stream removed
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const ContainerRules& c : videoContainers()) {
        const QString container = ruleText(c.name);
        for (const QString& codec : c.video->codecs.toStringList())
            cases.push_back({caseName(container + "_Video_" + codec), container, codec});
        if (!c.audio) {
            // The picture formats take no audio: their encoders without it.
            for (const QString& codec : c.video->codecs.toStringList().mid(1))
                cases.push_back(
                    {caseName(container + "_Video_" + codec + "_WithoutAudio"), container, codec, -1, {}, true});
            continue;
        }
        // The audio rows the default video codec offers.
        const QString video = ruleText(c.audio->defaultCodec);
        const CodecBranch* branch = findBranch(c.audio->branches, video);
        for (const RuleStep& step : branch->steps) {
            if (std::string_view(step.control.name) != "Convert_AudioCodec")
                continue;
            const QStringList rows = step.rows.toStringList();
            for (int row = 0; row < rows.size(); ++row)
                cases.push_back({caseName(container + "_Audio_" + rows[row]), container, video, row, rows[row]});
        }
    }
    for (const AudioOnlyRuleSet* f : audioOnlyFormats()) {
        for (const RuleStep& step : f->steps) {
            if (std::string_view(step.control.name) != "Convert_AudioCodec")
                continue;
            const QStringList rows = step.rows.toStringList();
            for (int row = 0; row < rows.size(); ++row)
                cases.push_back({caseName(ruleText(f->format) + "_AudioOnly_" + rows[row]),
                                 ruleText(f->format),
                                 {},
                                 row,
                                 rows[row]});
        }
    }
    return cases;
}

// What ffprobe names the streams of our codec texts (the copies keep the
// source's h264 and aac).
QString probedVideo(const QString& codec)
{
    static const std::map<QString, QString> names = {
        {"PassThru", "h264"},
        {"H264", "h264"},
        {"H264RGB", "h264"},
        {"H265", "hevc"},
        {"MPEG1VIDEO", "mpeg1video"},
        {"MPEG2VIDEO", "mpeg2video"},
        {"MPEG4", "mpeg4"},
        {"XVID", "mpeg4"},
        {"DX50", "mpeg4"},
        {"MSMPEG4", "msmpeg4v3"},
        {"DVVIDEO", "dvvideo"},
        {"PRORES", "prores"},
        {"DNxHD", "dnxhd"},
        {"DNxHR", "dnxhd"},
        {"AVRP", "avrp"},
        {"R10K", "r10k"},
        {"V210", "v210"},
        {"V308", "v308"},
        {"V408", "v408"},
        {"V410", "v410"},
        {"Y41P", "y41p"},
        {"AYUV", "ayuv"},
        {"YUV4", "yuv4"},
        {"HUFFYUV", "huffyuv"},
        {"MJPEG", "mjpeg"},
        {"JPEG2000", "jpeg2000"},
        {"QUICKTIME RLE", "qtrle"},
        {"SVQ1", "svq1"},
        {"FFV1", "ffv1"},
        {"UTVIDEO", "utvideo"},
        {"RAWVIDEO", "rawvideo"},
        {"AVUI", "avui"},
        {"HAP", "hap"},
        {"JPEG-LS", "jpegls"},
        {"CINEFORM HD", "cfhd"},
        {"VP8", "vp8"},
        {"VP9", "vp9"},
        {"AV1", "av1"},
        {"THEORA", "theora"},
        {"DIRAC", "dirac"},
        {"SORENSON", "flv1"},
        {"SCREEN VIDEO", "flashsv"},
        {"SCREEN VIDEO 2", "flashsv2"},
        {"WMV2", "wmv2"},
        {"WMV1", "wmv1"},
        {"RV20", "rv20"},
        {"RV10", "rv10"},
        {"AVS", "cavs"},
        {"GIF", "gif"},
        {"WEBP", "webp"},
        {"AMV", "amv"},
    };
    const auto it = names.find(codec);
    return it == names.end() ? QString() : it->second;
}

QString probedAudio(const QString& codec, const QString& container)
{
    static const std::map<QString, QString> names = {
        {"PassThru", "aac"},     {"OGG", "vorbis"}, {"VORBIS", "vorbis"},
        {"SMPTE 302M", "s302m"}, {"WMA2", "wmav2"}, {"ADPCM_SWF", "adpcm_swf"},
    };
    // The DVD program stream takes its 16-bit PCM as DVD audio, and the
    // program streams' PCM reads back as DVD audio; MP4 files tag MPEG-1
    // Layer II as MPEG audio, which ffprobe names mp3.
    if (container == QLatin1String("VOB") && codec == QLatin1String("PCM_S16LE"))
        return QStringLiteral("pcm_dvd");
    if (codec == QLatin1String("PCM_S16BE")
        && (container == QLatin1String("MPEG") || container == QLatin1String("MPEG PS")))
        return QStringLiteral("pcm_dvd");
    if (codec == QLatin1String("MP2") && container == QLatin1String("MP4"))
        return QStringLiteral("mp3");
    const auto it = names.find(codec);
    return it == names.end() ? codec.toLower() : it->second;
}

// What becomes of the rows that do not simply encode: one refused before
// the start (with our message), or a row the windows grey that the builder
// writes as its mend (the text: the codec ffprobe names). Every other row
// runs: none is left to ffmpeg to refuse, nor written into a file that
// reads back as another codec.
enum class Outcome { Refused, Mended };
struct Known {
    Outcome outcome;
    const char* text;
};
const std::map<std::string, Known>& knownRows()
{
    using O = Outcome;
    const char* const notCopied = "cannot be copied into it";
    const char* const carryCopy = "cannot carry the source's H264 video as it is";
    const char* const noXavs = "needs the encoder libxavs, which the ffmpeg in use does not have";
    const char* const cannotCarry = "container cannot carry";
    static const std::map<std::string, Known> rows = {
        // Copies of the clip's H.264 video or AAC audio where the container
        // takes no copy of them.
        {"MPEG_Audio_PassThru", {O::Refused, notCopied}},
        {"MPEG_PS_Audio_PassThru", {O::Refused, notCopied}},
        {"VOB_Audio_PassThru", {O::Refused, notCopied}},
        {"MXF_Video_PassThru", {O::Refused, "cannot carry the source's H264 video as it is"}},
        {"MXF_Audio_PassThru", {O::Refused, notCopied}},
        {"WEBM_Video_PassThru", {O::Refused, carryCopy}},
        {"WEBM_Audio_PassThru", {O::Refused, notCopied}},
        {"GXF_Video_PassThru", {O::Refused, "cannot carry the source's H264 video as it is"}},
        {"GXF_Audio_PassThru", {O::Refused, notCopied}},
        {"OGG_Video_PassThru", {O::Refused, "cannot carry the source's H264 video as it is"}},
        {"OGG_Audio_PassThru", {O::Refused, notCopied}},
        {"RealMedia_Video_PassThru", {O::Refused, "cannot carry the source's H264 video as it is"}},
        {"MP3_AudioOnly_PassThru", {O::Refused, notCopied}},
        {"FLAC_AudioOnly_PassThru", {O::Refused, notCopied}},
        {"OGG_AudioOnly_PassThru", {O::Refused, notCopied}},
        {"CAF_AudioOnly_PassThru", {O::Refused, notCopied}},
        // AAC copied into WAV decodes with errors.
        {"WAV_AudioOnly_PassThru", {O::Refused, notCopied}},
        {"AC3_AudioOnly_PassThru", {O::Refused, notCopied}},
        // Outputs of one picture stream, given the clip's audio.
        // Copies of the clip's H.264 into files of one codec's pictures; their
        // sound is left out of the line.
        {"WEBP_Video_PassThru", {O::Refused, carryCopy}},
        {"GIF_Video_PassThru", {O::Refused, carryCopy}},
        {"AVS_Video_PassThru", {O::Refused, carryCopy}},
        // Debian's ffmpeg has no AVS encoder: Start refuses the preset's codec.
        {"AVS_Video_AVS", {O::Refused, noXavs}},
        {"AVS_Audio_PassThru", {O::Refused, noXavs}},
        {"AVS_Audio_AAC", {O::Refused, noXavs}},
        {"AVS_Audio_AC3", {O::Refused, noXavs}},
        // Refused before the start: ffmpeg would end with 0 on a file that
        // players do not read.
        {"MPEG_TS_Audio_PCM_S16BE", {O::Refused, cannotCarry}},
        {"AVCHD_Audio_PCM_S16LE", {O::Refused, cannotCarry}},
        {"AVCHD_Audio_PCM_S24LE", {O::Refused, cannotCarry}},
        {"AVCHD_Audio_PCM_S32LE", {O::Refused, cannotCarry}},
        {"AVCHD_Audio_PCM_S64LE", {O::Refused, cannotCarry}},
        {"MOV_Audio_PCM_S64LE", {O::Mended, "pcm_s32le"}},
        // Codecs the container's muxer does not take: written as the
        // nearest one it does.
        {"MPEG_PS_Audio_AAC", {O::Mended, "ac3"}},
        {"MPEG_PS_Audio_SMPTE_302M", {O::Mended, "pcm_dvd"}},
        {"MXF_Audio_AC3", {O::Mended, "pcm_s16le"}},
        {"GXF_Audio_PCM_S24LE", {O::Mended, "pcm_s16le"}},
        {"OGG_Video_DIRAC", {O::Mended, "theora"}},
        {"MKV_Video_QUICKTIME_RLE", {O::Refused, cannotCarry}},
    };
    return rows;
}

class FormatMatrix : public MatrixTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FormatMatrix, DefaultsEncode)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    const bool audioOnly = c.videoCodec.isEmpty();
    // DNxHR takes no picture smaller than 256x120.
    BatchItemPtr item =
        prepareItem(c.container, c.videoCodec == QLatin1String("DNxHR") ? QSize(256, 144) : QSize(160, 120));
    ASSERT_TRUE(item);
    if (audioOnly)
        item->EncodeVideoStreamsObjects.clear();
    if (c.withoutAudio)
        item->EncodeAudioStreamsObjects.clear();
    applyContainer(c.container);
    if (!audioOnly)
        model.pickVideoCodec(c.videoCodec);
    if (c.audioRow >= 0) {
        model.pickAudioCodec(c.audioRow);
        ASSERT_EQ(item->EncodeAudioStreamsObjects[0]->codec, c.audioCodec);
    }

    const auto known = knownRows().find(c.name);
    const QString refusal = build(item);
    if (known != knownRows().end() && known->second.outcome == Outcome::Refused) {
        EXPECT_TRUE(refusal.contains(QLatin1String(known->second.text))) << refusal.toStdString();
        return;
    }
    ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    const QString& line = item->plan.encodeLine;
    QString log;
    const int exit = runLine(line, &log);
    ASSERT_EQ(exit, 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    const QJsonArray streams = streamsOf(item->outputFile->path());
    const QStringList video = streamCodecs(streams, "video");
    const QStringList audio = streamCodecs(streams, "audio");
    if (known != knownRows().end() && known->second.outcome == Outcome::Mended) {
        EXPECT_EQ(c.audioRow >= 0 ? audio : video, QStringList{QLatin1String(known->second.text)})
            << line.toStdString();
        return;
    }
    if (audioOnly) {
        EXPECT_TRUE(video.isEmpty()) << video.join(',').toStdString();
    } else {
        EXPECT_EQ(video, QStringList{probedVideo(item->video()->codec)}) << line.toStdString();
    }
    // AVS, GIF and WebP hold no sound: the line leaves it out.
    if (c.withoutAudio || containerHoldsNoSound(*item)) {
        EXPECT_TRUE(audio.isEmpty()) << line.toStdString();
    } else {
        EXPECT_EQ(audio, QStringList{probedAudio(item->EncodeAudioStreamsObjects[0]->codec, c.container)})
            << line.toStdString();
    }
    // The DVD target's PAL frame, whatever the source's size.
    if (c.container == QLatin1String("VOB") && item->video()->codec == QLatin1String("MPEG2VIDEO")) {
        for (const auto& s : streams) {
            const QJsonObject stream = s.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() != QLatin1String("video"))
                continue;
            EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 720) << line.toStdString();
            EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 576);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FormatMatrix, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
