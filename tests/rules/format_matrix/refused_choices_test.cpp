// Rows the lists offer that ffmpeg 5.1 refuses only in some company: an
// extension, a codec, a rate or a layout the user picks after the rules'
// defaults. Where the measured table knows the refusal, Start refuses the
// item with ffmpeg's cause in words, before ffmpeg runs; where it does not,
// the job fails with ffmpeg's own text, pinned here. A rate or layout that
// the audio codec itself does not take, or a codec the container does not
// take, is no longer offered for it: stored by a preset, it is written as
// the nearest one taken, and the job runs.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/common/text_rules.h"
#include "rules/video_encoder.h"

#include <QRegularExpression>

namespace kestrova::test {
namespace {

struct Choice {
    const char* name;
    const char* container;
    const char* videoCodec; // picked after the container's defaults
    const char* extension;  // empty: the container's first
    // Rows picked in the audio lists afterwards (empty: the defaults).
    const char* audioCodec;
    const char* sampleRate;
    const char* channels;
    const char* frameRate; // picked in the video window
    const char* text;      // what ffmpeg's log holds (for a mended row: what the line holds)
    // The audio texts stored into the item as a preset stores them, not
    // picked (the lists do not offer them).
    bool stored = false;
    // Written as the nearest row the codec takes: the job runs.
    bool mended = false;
    // Refused at Start by the measured table: the cause its reason names.
    const char* refusedFor = nullptr;
    // The item's sound left out (a source of picture alone).
    bool silent = false;
};

void PrintTo(const Choice& c, std::ostream* os)
{
    *os << c.name;
}

const Choice choices[] = {
    // Raw stream extensions take one stream; the clip has audio.
    {"Mp4RawH264", "MP4", "H264", ".h264", "", "", "", "", "h264 files have exactly one stream", false, false,
     "h264 files have exactly one stream"},
    {"Mp4RawHevc", "MP4", "H265", ".hevc", "", "", "", "", "hevc files have exactly one stream", false, false,
     "hevc files have exactly one stream"},
    {"MpegRawM2v", "MPEG", "MPEG2VIDEO", ".m2v", "", "", "", "", "mpeg2video files have exactly one stream", false,
     false, "mpeg2video files have exactly one stream"},
    // DV files take DV video with 2-channel PCM only.
    {"MovDvWithoutDv", "MOV", "H264", ".dv", "", "", "", "", "Can't initialize DV format!", false, false,
     "takes dvvideo video only"},
    // The picture alone: the extension's muxer takes its own codec only.
    {"MovDvOfH264Alone", "MOV", "H264", ".dv", "", "", "", "", "Can't initialize DV format!", false, false,
     "The DV container (the file extension \".dv\") takes dvvideo video only, and this item encodes H264", true},
    // (ffmpeg writes that one, a file of H.264 under HEVC's name.)
    {"Mp4RawHevcOfH264Alone", "MP4", "H264", ".hevc", "", "", "", "", "", false, false,
     "The HEVC container (the file extension \".hevc\") takes hevc video only, and this item encodes H264", true},
    // ffmpeg reads MTV files but writes none.
    {"AviMtv", "AVI", "MPEG4", ".mtv", "", "", "", "", "Unable to find a suitable output format", false, false,
     "ffmpeg has no writer for .mtv files"},
    // Codecs the container's muxer does not take ("Could not find tag for
    // codec pcm_s16le", "flac only supported in MP4.", "Unsupported audio
    // codec"): greyed, and a stored one is written as the nearest codec
    // the container holds.
    {"Mp4Pcm", "MP4", "MPEG2VIDEO", "", "PCM_S16LE", "", "", "", " -c:a alac", true, true},
    {"MovFlac", "MOV", "PRORES", "", "FLAC", "", "", "", " -c:a alac", true, true},
    {"ProgramStreamEac3", "MPEG PS", "H264", "", "EAC3", "", "", "", " -c:a ac3", true, true},
    {"Mxf44k", "MXF", "MPEG2VIDEO", "", "PCM_S16LE", "44100Hz", "", "", "only 48khz is implemented", false, false,
     "only 48khz is implemented"},
    {"Mxf12fps", "MXF", "JPEG2000", "", "", "", "", "12fps", "Unsupported frame rate 12/1", false, false,
     "The MXF container does not take 12 pictures a second"},
    // GXF lists no stereo row, but "Original" keeps a stereo source's two.
    {"GxfStereo", "GXF", "MPEG2VIDEO", "", "", "", "Stereo", "", "only mono tracks are allowed", true, false,
     "only mono tracks are allowed"},
    {"WebmOpus44k", "WEBM", "VP8", "", "OPUS", "44100Hz", "", "", " -ar 48000", true, true},
    // "Audio codec ac3 not compatible with flv", likewise E-AC-3 and DTS.
    {"FlvAc3", "FLV", "H264", "", "AC3", "", "", "", " -c:a aac", true, true},
    {"FlvEac3", "FLV", "H264", "", "EAC3", "", "", "", " -c:a aac", true, true},
    {"FlvDts", "FLV", "H264", "", "DTS", "", "", "", " -c:a aac", true, true},
    {"AsfWma96k", "ASF", "WMV2", "", "WMAV2", "96000Hz", "", "", " -ar 48000", true, true},
};

class RefusedChoices : public MatrixTest, public ::testing::WithParamInterface<Choice> {
protected:
    // The user picks the row of that text.
    void pick(const RuleControl& c, const char* text)
    {
        if (!*text)
            return;
        const int row = int(model.control(c).rows.indexOf(QLatin1String(text)));
        ASSERT_GE(row, 0) << text << " not offered";
        model.selectRow(c, row);
    }
};

TEST_P(RefusedChoices, FailWithFFmpegsText)
{
    SKIP_WITHOUT_FFMPEG();
    const Choice& c = GetParam();
    BatchItemPtr item = prepareItem(QLatin1String(c.container));
    ASSERT_TRUE(item);
    applyContainer(QLatin1String(c.container));
    model.pickVideoCodec(QLatin1String(c.videoCodec));
    ASSERT_EQ(item->video()->codec, QLatin1String(c.videoCodec));
    if (*c.extension) {
        ASSERT_GE(model.control(ctl::Convert_FileExtension).rows.indexOf(QLatin1String(c.extension)), 0);
        item->EncodeFileExtension = QLatin1String(c.extension);
    }
    if (c.stored) {
        AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
        for (auto [field, text] : {std::pair{&audio.codec, c.audioCodec}, std::pair{&audio.sampelrate, c.sampleRate},
                                   std::pair{&audio.channels, c.channels}}) {
            if (*text)
                *field = QLatin1String(text);
        }
    } else {
        pick(ctl::Convert_AudioCodec, c.audioCodec);
        pick(ctl::Convert_AudioSampleRate, c.sampleRate);
        pick(ctl::Convert_AudioChannels, c.channels);
    }
    pick(ctl::VideoFPS, c.frameRate);
    if (c.silent) {
        item->EncodeAudioStreamsObjects.clear();
        item->AudioStreams.clear();
    }

    const QString refusal = build(item);
    if (c.refusedFor) {
        EXPECT_TRUE(refusal.contains(QLatin1String(c.refusedFor))) << refusal.toStdString();
        return;
    }
    ASSERT_EQ(refusal, QString());
    const QString& line = item->plan.encodeLine;
    QString log;
    if (c.mended) {
        EXPECT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(c.text))) << line.toStdString();
        return;
    }
    EXPECT_NE(runLine(line, &log), 0) << line.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String(c.text))) << log.right(1500).toStdString() << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedChoices, ::testing::ValuesIn(choices),
                         [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

// Every rate the video window offers under MXF, with each of its encoders:
// refused before Start exactly where ffmpeg's muxer refuses the rate the line
// would write (MPEG-2 codes the nearest of its own), and written where it
// is not refused.
TEST_F(RefusedChoices, MxfTakesTheRatesItsMuxerWrites)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = prepareItem(QStringLiteral("MXF"));
    ASSERT_TRUE(item);
    applyContainer(QStringLiteral("MXF"));
    const QStringList codecs = model.control(ctl::Convert_VideoCodec).rows;
    int refused = 0;
    int written = 0;
    for (const QString& codec : codecs) {
        if (codec == QLatin1String("PassThru"))
            continue;
        model.pickVideoCodec(codec);
        const QStringList rates = model.control(ctl::VideoFPS).rows;
        for (int row = 0; row < rates.size(); ++row) {
            if (rates[row] == QLatin1String("Original"))
                continue;
            SCOPED_TRACE((codec + QLatin1Char(' ') + rates[row]).toStdString());
            model.selectRow(ctl::VideoFPS, row);
            const QString refusal = build(item);
            if (!refusal.isEmpty()) {
                ASSERT_TRUE(refusal.contains(QLatin1String("pictures a second"))) << refusal.toStdString();
                // The same encoder at that rate, as ffmpeg's muxer takes it.
                model.selectRow(ctl::VideoFPS, 0);
                ASSERT_EQ(build(item), QString());
                QString line = item->plan.encodeLine;
                const QString rate = QStringLiteral(" -r ") + cmdtext::numText(cmdtext::number(rates[row])) + ' ';
                static const QRegularExpression written(QStringLiteral(" -r \\S+ "));
                if (line.contains(written))
                    line.replace(written, rate);
                else
                    line.replace(QLatin1String(" -c:v "), rate + QLatin1String("-c:v "));
                QString log;
                EXPECT_NE(runLine(line, &log), 0) << line.toStdString();
                EXPECT_TRUE(log.contains(QLatin1String("Unsupported frame rate"))) << log.right(600).toStdString();
                ++refused;
                continue;
            }
            QString log;
            EXPECT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(800).toStdString() << "\n"
                                                               << item->plan.encodeLine.toStdString();
            ++written;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(written, 0);
}

// A rate typed far below the rows (a picture every ten seconds, as a slide
// show or a podcast's chapter pictures): an encoder of the MPEG family holds
// one picture's share of the bitrate in its buffer, which the line's own
// buffer of twice the bitrate no longer is; the line widens it, and the job
// runs in each container whose first codec is one of them.
// The video at `fps` and a typed 2048 kbit/s, with no quality set; held to
// it as a constant bitrate where `constant`.
void atBitrate(VideoObject& video, const QString& fps, bool constant)
{
    video.fps = fps;
    video.QVideo = -1;
    video.CRF = -1;
    video.bitratePreset = 0;
    video.bitrateManual = QStringLiteral("2048");
    video.CBRMode = constant;
}

TEST_F(RefusedChoices, APictureEveryTenSecondsIsWritten)
{
    SKIP_WITHOUT_FFMPEG();
    for (const char* container : {"FLV", "3GP", "ASF", "RealMedia", "AVI", "MPEG"}) {
        SCOPED_TRACE(container);
        BatchItemPtr item = prepareItem(QLatin1String(container));
        ASSERT_TRUE(item);
        applyContainer(QLatin1String(container));
        // The container's first codec to encode, as its list offers it.
        const QStringList codecs = model.control(ctl::Convert_VideoCodec).rows;
        model.pickVideoCodec(codecs.value(codecs.value(0) == QLatin1String("PassThru") ? 1 : 0));
        // At a bitrate the encoder keeps to on average.
        atBitrate(*item->video(), QStringLiteral("0.1"), false);
        ASSERT_EQ(build(item), QString());
        const QString& line = item->plan.encodeLine;
        QString log;
        EXPECT_EQ(runLine(line, &log), 0) << log.right(800).toStdString() << "\n" << line.toStdString();
        EXPECT_EQ(decodeErrors(item->outputFile->path()), QString()) << line.toStdString();
        BatchItems.clear();
    }
}

// "Force Constant Bitrate" at a rate a small picture needs no part of
// (2048 kbit/s at 10 pictures a second on 160x120), with every encoder of
// ffmpeg's MPEG family the lists offer, each in the first container that
// offers it: MPEG-1, MPEG-2 and MPEG-4 pad each picture up to the least
// rate; the others pad none and stopped at their first picture ("stuffing
// too large"), so the line holds them to the rate as their most, and the
// row says so. Every picture decodes, the whole second.
TEST_F(RefusedChoices, AConstantBitrateOfASmallPictureIsWritten)
{
    SKIP_WITHOUT_FFMPEG();
    const QStringList family = {"mpeg1video", "mpeg2video", "mpeg4", "msmpeg4", "msmpeg4v2", "wmv1",  "wmv2",
                                "flv",        "h263",       "h263p", "rv10",    "rv20",      "mjpeg", "amv"};
    QStringList seen;
    for (const ContainerRules& rules : videoContainers()) {
        const QString container = ruleText(rules.name);
        if (!rules.audio)
            continue;
        for (const QString& codec : rules.video->codecs.toStringList()) {
            if (codec == QLatin1String("PassThru"))
                continue;
            BatchItemPtr item = prepareItem(container);
            ASSERT_TRUE(item);
            applyContainer(container);
            model.pickVideoCodec(codec);
            const QString encoder = videoEncoderName(*item->video(), *item->advanced());
            if (!family.contains(encoder) || seen.contains(encoder)) {
                BatchItems.clear();
                continue;
            }
            seen << encoder;
            SCOPED_TRACE((container + QLatin1Char(' ') + codec + QLatin1Char(' ') + encoder).toStdString());
            atBitrate(*item->video(), QStringLiteral("10"), true);
            ASSERT_EQ(build(item), QString());
            const QString& line = item->plan.encodeLine;
            const bool pads = QStringList{"mpeg1video", "mpeg2video", "mpeg4"}.contains(encoder);
            EXPECT_EQ(line.contains(QLatin1String(" -minrate")), pads) << line.toStdString();
            EXPECT_TRUE(line.contains(QLatin1String(" -maxrate:v 2048k"))) << line.toStdString();
            QString log;
            ASSERT_EQ(runLine(line, &log), 0) << log.right(800).toStdString() << "\n" << line.toStdString();
            const QString path = item->outputFile->path();
            EXPECT_EQ(decodeErrors(path), QString()) << line.toStdString();
            const double seconds = durationOf(probe(path));
            EXPECT_GT(seconds, 0.8) << line.toStdString();
            EXPECT_LT(seconds, 1.3) << line.toStdString();
            BatchItems.clear();
        }
    }
    // The family as the window offers it: the padding encoders and the
    // others alike.
    EXPECT_GE(seen.size(), 8) << seen.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(seen.contains(QLatin1String("mpeg2video")) && seen.contains(QLatin1String("flv")));
}

} // namespace
} // namespace kestrova::test
