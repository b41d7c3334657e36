/*
 * Checks the text parsers that take single facts out of lines in the format FFmpeg prints, and
 * three calculations beside them: the file size text, the thumbnail's seek position and the
 * estimated video bitrate. Each test walks a table of inputs and expected results, so a new rule
 * is covered by adding a row. The parsers and the first two calculations depend on their argument
 * alone in these tables. The bitrate estimate also takes a batch item, so its test resets the
 * shared batch state before it starts and again when it ends.
 */
#include "media/probe_parsers.h"
#include "media/thumbnail.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/bitrate_estimate.h"

#include "batch/batch_list.h"
#include "batch/state_reset.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// The rows share one function pointer type, so a parser fits the table only if it takes a single
// line and returns a QString.
struct ParserCase {
    const char* name;
    QString (*parser)(const QString&);
    QString line;
    QString expected;
};

} // namespace

TEST(ProbeParsers, EachFactFromItsLine)
{
    // Shared by the stream number and video codec rows. The number keeps the [0x1](und) behind it,
    // and the codec runs up to the first comma, so it still holds the slash and hex value that
    // cutCodecTag shortens in its own rows.
    const QString videoLine = QStringLiteral("  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), "
                                             "yuv420p(tv, bt709), 1920x1080 [SAR 1:1 DAR 16:9], 4000 kb/s, 25 fps");
    // Expected texts are exact, blanks included: the total bitrate and the pixel format keep the
    // blank in front of them, the resolution has none. A parser that finds nothing answers with a
    // fallback of its own, such as No Codec, No pixelformat, (und) or an empty string. A comma
    // inside parentheses does not end a pixel format, so yuv420p(tv, bt709) stays whole, while a
    // later group such as (attached pic) must not be drawn into a plain yuv420p.
    const ParserCase cases[] = {
        {"stream text", &GetStreamText, QStringLiteral("   Stream #0:1: Audio: aac  "),
         QStringLiteral("Stream #0:1: Audio: aac")},
        {"stream text without stream", &GetStreamText, QStringLiteral("Duration: N/A"), QStringLiteral("No Codec")},
        {"stream line", &GetStreamLine, QStringLiteral("  Stream #0:1"), QStringLiteral("  Stream #0:1")},
        {"stream line without stream", &GetStreamLine, QStringLiteral("Metadata:"), QStringLiteral("No Codec")},
        {"stream number", &GetStreamNumber, videoLine, QStringLiteral("0:0[0x1](und)")},
        {"stream number, mpeg-ps", &GetStreamNumber, QStringLiteral("Stream #0:0[0x1e0]: Video: mpeg2video"),
         QStringLiteral("0:0[0x1e0]")},
        {"stream number without stream", &GetStreamNumber, QStringLiteral("x"), QStringLiteral("No Codec")},
        {"duration", &GetDuration, QStringLiteral("  Duration: 00:01:23.45, start: 0.000000, bitrate: 4200 kb/s"),
         QStringLiteral("00:01:23.45")},
        {"duration N/A", &GetDuration, QStringLiteral("  Duration: N/A, start: 0.000000, bitrate: N/A"),
         QStringLiteral("N/A")},
        {"duration of 100 hours", &GetDuration, QStringLiteral("Duration: 100:00:00.00, start"),
         QStringLiteral("100:00:00.0")},
        {"no duration", &GetDuration, QStringLiteral("Stream #0:0"), QString()},
        {"total bitrate", &GetTotalBitrate,
         QStringLiteral("  Duration: 00:01:23.45, start: 0.000000, bitrate: 1234 kb/s"), QStringLiteral(" 1234 kb/s")},
        {"total bitrate N/A", &GetTotalBitrate, QStringLiteral("  Duration: N/A, start: 0.000000, bitrate: N/A"),
         QStringLiteral(" N/A")},
        {"video codec", &GetVideoCodec, videoLine, QStringLiteral("h264 (High) (avc1 / 0x31637661)")},
        {"no video", &GetVideoCodec, QStringLiteral("Stream #0:1: Audio: aac, 48000 Hz"), QStringLiteral("No Codec")},
        {"audio codec", &GetAudioCodec, QStringLiteral("Stream #0:1: Audio: aac (LC), 48000 Hz"),
         QStringLiteral("aac (LC)")},
        {"pixel format with list", &GetPixelFormat,
         QStringLiteral("Video: , yuv420p(tv, bt709), 1920x1080 [SAR 1:1 DAR 16:9], 25 fps"),
         QStringLiteral(" yuv420p(tv, bt709)")},
        {"pixel format xyz", &GetPixelFormat, QStringLiteral("Video: , xyz12le, 1920x1080, 25 fps"),
         QStringLiteral(" xyz12le")},
        {"no pixel format", &GetPixelFormat, QStringLiteral("Video: , 1920x1080, 25 fps, 25 tbr"),
         QStringLiteral("No pixelformat")},
        {"plain pixel format before a later group", &GetPixelFormat,
         QStringLiteral("Video: , yuv420p, 1280x720 (attached pic), 90k tbr, 90k tbn"), QStringLiteral(" yuv420p")},
        {"resolution", &GetResolution, QStringLiteral("Video: , , 1920x1080 [SAR 1:1 DAR 16:9], 25 fps"),
         QStringLiteral("1920x1080")},
        {"SAR DAR in brackets", &GetSARDAR, QStringLiteral(" [SAR 16:15 DAR 4:3], 25 fps"),
         QStringLiteral("SAR 16:15 DAR 4:3")},
        {"SAR DAR as a field", &GetSARDAR, QStringLiteral("720x576, SAR 16:15 DAR 4:3, 25 fps"),
         QStringLiteral("SAR 16:15 DAR 4:3")},
        {"the container's SAR DAR over the codec's", &GetSARDAR,
         QStringLiteral("176x144 [SAR 12:11 DAR 4:3], 403 kb/s, SAR 1:1 DAR 11:9, 29 fps"),
         QStringLiteral("SAR 1:1 DAR 11:9")},
        {"no SAR DAR", &GetSARDAR, QStringLiteral("720x576, 25 fps"), QString()},
        {"video bitrate max.", &GetVideoBitrate, QStringLiteral(", max. 9800 kb/s, 25 fps"),
         QStringLiteral("9800 kb/s")},
        {"frame rate", &GetFrameRate, QStringLiteral(", 23.98 fps, 23.98 tbr"), QStringLiteral("23.98 fps")},
        {"frame rate from tbr", &GetFrameRate, QStringLiteral(", 25 tbr, 90k tbn"), QStringLiteral("25 fps")},
        {"frame rate last field", &GetFrameRate, QStringLiteral(", 25 fps"), QStringLiteral(" fps")},
        {"sample rate", &GetAudioSampleRate, QStringLiteral(", 48000 Hz, stereo"), QStringLiteral("48000 HZ")},
        {"channels", &GetAudioChannels, QStringLiteral("  5.1(side), fltp, 384 kb/s"), QStringLiteral("5.1(side)")},
        {"stream bitrate", &GetStreamBitrate, QStringLiteral("  , fltp, 128 kb/s (default)"),
         QStringLiteral("128 kb/s (default)")},
        {"language", &GetLanguageTag, QStringLiteral("Stream #0:2(fre): Subtitle: subrip"), QStringLiteral("(fre)")},
        {"first group without language", &GetLanguageTag,
         QStringLiteral("Stream #0:2: Subtitle: hdmv_pgs_subtitle (pgssub)"), QStringLiteral("(pgssub)")},
        {"no group", &GetLanguageTag, QStringLiteral("Stream #0:2: Subtitle: subrip"), QStringLiteral("(und)")},
        {"stream index", &GetStreamIndexText, QStringLiteral("    Stream #0:2(eng): Data: bin_data"),
         QStringLiteral("0:2(eng)")},
        {"stream index with id", &GetStreamIndexText, QStringLiteral("  Stream #0:1[0x1100]: Audio: ac3"),
         QStringLiteral("0:1[0x1100]")},
        {"stream index, colon without blank", &GetStreamIndexText, QStringLiteral("Stream #0:3: Data: none"),
         QStringLiteral("0:3")},
        {"stream index blanks", &GetStreamIndexText, QStringLiteral("Stream #0 :1  x   y: Data"),
         QStringLiteral("0 :1x y")},
        {"no stream index", &GetStreamIndexText, QStringLiteral("Chapter #0:0: start"), QString()},
        {"chapter", &TrimChapterLine, QStringLiteral("    Chapter #0:0: start 0.000000, end 45.000000  "),
         QStringLiteral("Chapter #0:0: start 0.000000, end 45.000000")},
        {"no chapter", &TrimChapterLine, QStringLiteral("Stream #0:0"), QStringLiteral("No Chapters")},
        {"codec tag fourcc", &cutCodecTag, QStringLiteral("h264 (High) (avc1 / 0x31637661)"),
         QStringLiteral("h264 (High) (avc1)")},
        {"codec tag brackets", &cutCodecTag, QStringLiteral("pcm_s16le ([1][0][0][0] / 0x0001)"),
         QStringLiteral("pcm_s16le")},
        {"codec without tag", &cutCodecTag, QStringLiteral("flac"), QStringLiteral("flac")},
    };
    for (const ParserCase& c : cases) {
        SCOPED_TRACE(c.name);
        // QString compares a null and an empty string as equal, so the rows that expect QString()
        // pass for either.
        EXPECT_EQ(c.parser(c.line), c.expected);
    }
}

TEST(ProbeParsers, FileSizeTexts)
{
    // The unit follows from the exact byte count, before rounding to two decimals. 1048575 is one
    // byte short of 1 MB and stays in KB, where 1048575 / 1024 = 1023.999 prints as 1024.00 KB.
    // Zero is a case of its own, written without decimals.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 Bytes"},       {512, "512.00 Bytes"},   {1023, "1023.00 Bytes"},
        {1024, "1.00 KB"},    {1536, "1.50 KB"},       {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"}, {1073741824, "1.00 GB"}, {1099511627776, "1.00 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatFileSize(bytes), QLatin1String(text)) << bytes;
}

TEST(Thumbnail, SeekPositionsKeepInsideTheSource)
{
    // The steps are tested on both sides, as with 59 and 60 or 120 and 121. From 10 to 59 the
    // expected position is half the duration in whole numbers, 59 / 2 = 29; from 60 on it is fixed
    // at 10, 120 or 320. Each positive duration here is greater than its position, and zero or
    // less gives 0.
    const std::pair<qint64, qint64> cases[] = {
        {-5, 0},  {0, 0},   {1, 0},    {2, 1},     {3, 2},     {9, 2},     {10, 5},
        {59, 29}, {60, 10}, {120, 10}, {121, 120}, {320, 120}, {321, 320}, {7200, 320},
    };
    for (const auto& [duration, seek] : cases)
        EXPECT_EQ(thumbnailSeekPosition(duration), seek) << duration;
}

TEST(BitrateEstimate, QualityLevelsAndCodecFamilies)
{
    initialiseModuleState();
    auto item = std::make_shared<BatchItem>();
    // The loop sets the codec through item->video(), so the item is given a video object first.
    item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    BatchItems.append(item);
    // The expected figure is width x height x whole frames per second x a factor for codec and
    // level, divided by 1000. H264 at level 4 gives 1920 x 1080 x 25 x 0.156 / 1000 = 8087.04. The
    // fraction of the rate is dropped, so 29.97 counts as 29. A capital X in the size is accepted.
    // Level 0, H265 at level 1 and a size of N/A all give 0.
    struct Case {
        const char* codec;
        const char* size;
        const char* rate;
        qint64 level;
        double expected;
    } cases[] = {
        {"H264", "1920x1080", "25", 4, 8087.04},
        {"ProRes", "1920x1080", "25", 4, 8294.4},
        {"H265", "1280x720", "29.97", 5, 1280.0 * 720 * 29 * (0.55 * 0.32) / 1000},
        {"H264RGB", "1920X1080", "25", 4, 8087.04},
        {"VP8", "640x480", "30", 7, 640.0 * 480 * 30 * 0.6 / 1000},
        {"VP9", "640x480", "30", 2, 640.0 * 480 * 30 * 0.04 / 1000},
        {"H264", "1920x1080", "25", 0, 0},
        {"H265", "1920x1080", "25", 1, 0},
        {"H264", "N/A", "25", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        // The codec is no argument of the estimate but travels in the item, so it has to be set
        // before each call.
        item->video()->codec = QLatin1String(c.codec);
        // Multiplying doubles in another order can change the last bits, which the tolerance lets
        // pass; a wrong factor is far outside it.
        EXPECT_NEAR(EstimateVideoBitrate(QLatin1String(c.size), QLatin1String(c.rate), c.level, *item), c.expected,
                    1e-9);
    }
    // BatchItems outlives this test, so the reset keeps the item out of tests that run later in
    // the same process.
    initialiseModuleState();
}
