// The builder's tables of what each video encoder takes, held against the
// installed ffmpeg: the pixel formats "ffmpeg -h encoder=NAME" lists, and
// the codec names of the windows mapped to the encoders the line writes.

#include "cmdline_fixture.h"

#include "cmdline/codecs/encoder_ranges.h"
#include "records/video_record.h"

namespace kestrova::test {
namespace {

// The pixel formats ffmpeg lists for an encoder; empty when it has none.
QStringList listedFormats(const QString& encoder)
{
    QString text;
    runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-h"), QLatin1String("encoder=") + encoder},
            &text);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1String("Supported pixel formats:"));
        if (at >= 0)
            return line.mid(at + 24).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return {};
}

TEST(EncoderTables, PixelFormatsAreTheInstalledFfmpegs)
{
    SKIP_WITHOUT_FFMPEG();
    const char* const encoders[] = {
        "libx264",    "libx264rgb", "libx265", "libvpx",  "libvpx-vp9", "libaom-av1", "libsvtav1", "mpeg1video",
        "mpeg2video", "mpeg4",      "libxvid", "msmpeg4", "wmv1",       "wmv2",       "flv",       "rv10",
        "rv20",       "h263",       "h263p",   "mjpeg",   "amv",        "libtheora",  "dnxhd",     "prores",
        "prores_ks",  "prores_aw",  "dvvideo", "avrp",    "r10k",       "v210",       "v308",      "v408",
        "v410",       "y41p",       "ayuv",    "yuv4",    "huffyuv",    "jpeg2000",   "qtrle",     "svq1",
        "ffv1",       "utvideo",    "avui",    "hap",     "jpegls",     "cfhd",       "flashsv",   "flashsv2",
        "gif",        "libwebp",
    };
    int compared = 0;
    for (const char* name : encoders) {
        const QString encoder = QLatin1String(name);
        const QStringList listed = listedFormats(encoder);
        if (listed.isEmpty())
            continue; // this ffmpeg lacks it
        const QStringList* table = encoderPixelFormats(encoder);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(*table, listed) << name;
        ++compared;
    }
    EXPECT_GT(compared, 40);
}

TEST(EncoderTables, CodecNamesGoToTheirEncoders)
{
    struct Case {
        const char* codec;
        qint64 av1Encoder;
        qint64 proresEncoder;
        const char* encoder;
    };
    for (const Case& c :
         {Case{"H264", 0, 0, "libx264"}, Case{"VP9", 0, 0, "libvpx-vp9"}, Case{"AV1", 0, 0, "libaom-av1"},
          Case{"AV1", 1, 0, "libsvtav1"}, Case{"Prores", 0, 1, "prores_ks"}, Case{"QUICKTIME RLE", 0, 0, "qtrle"},
          Case{"MPEG2VIDEO", 0, 0, "mpeg2video"}, Case{"HUFFYUV", 0, 0, "huffyuv"}, Case{"PassThru", 0, 0, ""}}) {
        VideoObject video;
        video.codec = QLatin1String(c.codec);
        AdvancedObject a;
        a.EncodeOption_AV1Encoder = c.av1Encoder;
        a.EncodeOption_ProresEncoder = c.proresEncoder;
        EXPECT_EQ(videoEncoderName(video, a), QLatin1String(c.encoder)) << c.codec;
    }
}

} // namespace
} // namespace kestrova::test
