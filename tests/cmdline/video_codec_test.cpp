/*
 * Pins the exact ffmpeg video options that BuildVideoCodecOptions writes for a batch item, and
 * runs one table of them through ffmpeg itself. A row edits a fresh item through its setUp; the
 * fixture's pieceFor then puts that item alone in the global BatchItems, makes a CommandLineBuild
 * for it and returns the text, which the test compares character by character. Results also land
 * in the build and the item, so some tests read flags, option parts and the status text from them
 * afterwards. The last test calls the bitrate and aspect helpers directly.
 */
#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/command_line_build.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

// One row. The piece includes its leading space, because pieces are joined directly behind other
// parts of a line. Fields that setUp leaves alone keep their starting values, which is why some
// rows expect -crf:v 20 without setting a CRF.
struct VideoCase {
    const char* name;
    std::function<void(BatchItem&, VideoObject&, AdvancedObject&)> setUp;
    const char* piece;
};

class VideoCodecTest : public ::testing::Test {
protected:
    // Runs once per test and not once per table row, so the rows of one table share whatever
    // pieceFor does not replace.
    void SetUp() override { resetProgramState(); }

    // itemOut hands back the item, so that a test can read what the build wrote to it. The before
    // hook runs between making the build and writing the options; a test can preset flags there
    // and see which of them change.
    QString pieceFor(const VideoCase& c, BatchItemPtr* itemOut = nullptr,
                     const std::function<void(CommandLineBuild&)>& before = {})
    {
        BatchItemPtr item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
        c.setUp(*item, *item->video(), *item->advanced());
        BatchItems.clear();
        const qint64 index = addItem(item);
        if (itemOut)
            *itemOut = item;
        // emplace destroys the build of the previous call, so anything wanted from m_build must be
        // read before pieceFor is called again.
        CommandLineBuild& build = m_build.emplace(BatchItems.at(index));
        if (before)
            before(build);
        // A statement of its own, because C++ does not fix the order in which the operands of +
        // are evaluated: TargetPiece must be read after the builder has run. It goes in front, as
        // in " -target pal-dvd" followed by " -c:v copy".
        const QString piece = BuildVideoCodecOptions(build);
        return build.TargetPiece + piece;
    }

    std::optional<CommandLineBuild> m_build; // the build of the last piece
};

// The rate-control families on a 160x120 25 fps source; each piece also runs.
const VideoCase runCases[] = {
    {"h264 crf",
     [](BatchItem&, VideoObject& v, AdvancedObject&) {
         v.codec = QStringLiteral("H264");
         v.CRF = 23;
     },
     " -c:v libx264 -crf:v 23 -vsync vfr -s 160x120 -aspect 160:120 -pix_fmt yuv420p"},
    {"h265 bitrate",
     [](BatchItem&, VideoObject& v, AdvancedObject&) {
         v.codec = QStringLiteral("H265");
         // A CRF of -1 selects bitrate control. The manual 2500 becomes 2500k, and the Auto limit
         // is twice that, 5000k, for both -maxrate and -bufsize.
         v.CRF = -1;
         v.bitratePreset = 0;
         v.bitrateManual = QStringLiteral("2500");
         v.Maxrate = QStringLiteral("Auto");
         v.PixelFormat = QStringLiteral("Default");
     },
     " -c:v libx265 -b:v 2500k -maxrate:v 5000k -bufsize:v 5000k -vsync vfr -s 160x120 -aspect 160:120"},
    {"vp9 crf",
     [](BatchItem&, VideoObject& v, AdvancedObject&) {
         v.codec = QStringLiteral("VP9");
         // libvpx-vp9 takes a CRF as constant quality when the bitrate is 0; any other -b:v would
         // limit the quality, so the zero has to be written out.
         v.CRF = 31;
         v.PixelFormat = QStringLiteral("Default");
     },
     " -c:v libvpx-vp9 -crf:v 31 -b:v 0k -vsync vfr -s 160x120 -aspect 160:120"},
    {"prores_ks",
     [](BatchItem&, VideoObject& v, AdvancedObject& a) {
         v.codec = QStringLiteral("Prores");
         a.EncodeOption_ProresEncoder = 1;
         v.PixelFormat = QStringLiteral("YUV422p10le");
     },
     " -c:v prores_ks -vsync vfr -s 160x120 -aspect 160:120 -pix_fmt yuv422p10le"},
    {"vp8 crf keeps its bitrate",
     [](BatchItem&, VideoObject& v, AdvancedObject&) {
         v.codec = QStringLiteral("VP8");
         // Unlike VP9, VP8 uses its CRF within a bitrate, so the manual 2000 is still written
         // beside it.
         v.CRF = 10;
         v.bitrateManual = QStringLiteral("2000");
         v.PixelFormat = QStringLiteral("Default");
     },
     " -c:v libvpx -crf:v 10 -b:v 2000k -vsync vfr -s 160x120 -aspect 160:120"},
    {"a target before the chosen copy",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         // ffmpeg's -target chooses a video codec of its own and a later -c:v replaces it, so the
         // copy must follow the target. A copied stream is not encoded, hence no -s, -pix_fmt or
         // -vsync.
         v.codec = QStringLiteral("Passthru");
         item.general()->EncodeOption_TargetType = QStringLiteral("PAL-DVD");
     },
     " -target pal-dvd -c:v copy -aspect 160:120"},
};

TEST_F(VideoCodecTest, PiecesOfTheRateControlFamiliesRunOnFfmpeg)
{
    SKIP_WITHOUT_FFMPEG();
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeTestClip(clip, 1.0, false, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
    for (const VideoCase& c : runCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieceFor(c), QLatin1String(c.piece));
        // The row's name picks the container: "target" anywhere in it gives .vob, other names give
        // .mkv. Renaming a row can therefore change what is run.
        const bool dvd = QByteArray(c.name).contains("target");
        const QString out = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))
                                         + (dvd ? QStringLiteral(".vob") : QStringLiteral(".mkv")));
        QString log;
        // Runs the row's expected text and not the text just built, so a wrong piece and a piece
        // that ffmpeg refuses fail separately. A failure shows the last 1500 characters of the
        // log, and the loop goes on to the next row.
        EXPECT_EQ(runLine(QStringLiteral(" -i ") + platform::quoteArg(clip) + QLatin1String(c.piece)
                              + QStringLiteral(" -an -y ") + platform::quoteArg(out),
                          &log),
                  0)
            << log.right(1500).toStdString();
    }
}

TEST_F(VideoCodecTest, AutoAspectKeepsTheDisplayAspectOfAnAnamorphicSource)
{
    SKIP_WITHOUT_FFMPEG();
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("pal.mov"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("testsrc=size=720x576:rate=25:duration=0.4,setsar=64/45"),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), clip}),
              0);
    const VideoCase c{"anamorphic",
                      [](BatchItem& item, VideoObject& v, AdvancedObject&) {
                          // Matches the setsar=64/45 of the clip: 720*64 to 576*45 is 46080:25920,
                          // which is 16:9. The frame size alone would give 720:576, or 5:4, and
                          // squeeze the picture.
                          item.VideoSARDAR = QStringLiteral("SAR 64:45 DAR 16:9");
                          v.codec = QStringLiteral("H264");
                          v.CRF = 23;
                      },
                      " -c:v libx264 -crf:v 23 -vsync vfr -s 720x576 -aspect 16:9 -pix_fmt yuv420p"};
    BatchItemPtr item;
    QString aspectRatioText;
    // Does not go through pieceFor, because this item needs the path and size of the real clip.
    // The build ends with the lambda, so its AspectRatioText is copied out first.
    const QString piece = [&] {
        BatchItemPtr made = makeItem(clip, dir.path(), QStringLiteral("720X576"));
        c.setUp(*made, *made->video(), *made->advanced());
        BatchItems.clear();
        item = made;
        CommandLineBuild build(BatchItems.at(addItem(made)));
        const QString built = BuildVideoCodecOptions(build);
        aspectRatioText = build.AspectRatioText;
        return built;
    }();
    EXPECT_EQ(piece, QLatin1String(c.piece));
    EXPECT_EQ(aspectRatioText, QStringLiteral("16:9"));
    const QString out = dir.filePath(QStringLiteral("out.mp4"));
    ASSERT_EQ(runLine(QStringLiteral(" -i ") + platform::quoteArg(clip) + piece + QStringLiteral(" -y ")
                      + platform::quoteArg(out)),
              0);
    // The clip has no audio, so stream 0 is the video. Probing the output shows that the aspect
    // also survives encoding and muxing, which comparing texts cannot show.
    const QJsonObject stream = probe(out).value(QStringLiteral("streams")).toArray().at(0).toObject();
    EXPECT_EQ(stream.value(QStringLiteral("display_aspect_ratio")).toString(), QStringLiteral("16:9"));
}

// Texts only: choices whose written form matters, and texts that must not
// lead to an option without its value.
const VideoCase textCases[] = {
    {"no video record", [](BatchItem& item, VideoObject&, AdvancedObject&) { item.EncodeVideoStreamsObjects.clear(); },
     " -vn"},
    {"no probed video stream", [](BatchItem& item, VideoObject&, AdvancedObject&) { item.VideoStreams.clear(); },
     " -vn"},
    {"custom width only derives the height for size and aspect",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         item.VideoResolution = QStringLiteral("1920X1080");
         v.resolution = QStringLiteral("Custom");
         // The height follows the source's shape: 1280 * 1080 / 1920 = 720. The derived size
         // serves both -s and -aspect.
         v.resolutionX = QStringLiteral("1280");
         v.PixelFormat.clear();
     },
     " -c:v libx264 -crf:v 20 -vsync vfr -s 1280x720 -aspect 1280:720"},
    {"custom height only derives an even width",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         item.VideoResolution = QStringLiteral("1920X1080");
         v.resolution = QStringLiteral("Custom");
         // 480 * 1920 / 1080 is 853.33, which comes out as the even 854. The chosen aspect 10
         // writes 16:9, so the rounding does not leak into -aspect as 854:480.
         v.resolutionY = QStringLiteral("480");
         v.PixelFormat.clear();
         v.aspectratio = 10;
     },
     " -c:v libx264 -crf:v 20 -vsync vfr -s 854x480 -aspect 16:9"},
    {"an empty manual bitrate writes no bitrate",
     [](BatchItem&, VideoObject& v, AdvancedObject&) {
         v.codec = QStringLiteral("MJPEG");
         v.bitrateManual.clear();
         v.PixelFormat.clear();
     },
     " -c:v mjpeg -vsync vfr -s 160x120 -aspect 160:120"},
    {"a source without a frame rate writes no rate",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         item.VideoFPS.clear();
         v.PixelFormat.clear();
     },
     " -c:v libx264 -crf:v 20 -vsync vfr -s 160x120 -aspect 160:120"},
    {"ntsc rates as fractions, odd sizes made even for h264",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         // libx264 refuses odd sizes with 4:2:0 pixels, so 1279x719 grows to 1280x720. A chosen
         // rate also turns -vsync from vfr to cfr, and 30000/1001 is the exact value that 29.97
         // only approximates.
         item.VideoResolution = QStringLiteral("1279X719");
         v.fps = QStringLiteral("29.97fps NTSC");
         v.PixelFormat.clear();
         v.aspectratio = 11;
     },
     " -c:v libx264 -crf:v 20 -r 30000/1001 -vsync cfr -s 1280x720 -aspect 4:3"},
    {"constant bitrate limits in a vob capped at 7500",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         item.EncodeContainer = QStringLiteral("VOB");
         v.codec = QStringLiteral("MPEG2VIDEO");
         v.CRF = -1;
         // The cap applies before the limits are derived: 9000 drops to 7500, minrate and maxrate
         // repeat it, and bufsize is a quarter of it, 1875.
         v.bitrateManual = QStringLiteral("9000");
         v.CBRMode = true;
         v.resolution = QStringLiteral("Ignore");
         v.PixelFormat.clear();
         v.aspectratio = 10;
     },
     " -c:v mpeg2video -b:v 7500k -minrate:v 7500k -maxrate:v 7500k -bufsize:v 1875k -r 25 -vsync cfr -aspect 16:9"},
    {"typed limits keep their unit",
     [](BatchItem&, VideoObject& v, AdvancedObject&) {
         v.CRF = -1;
         v.bitrateManual = QStringLiteral("5000");
         // Only the plain number 5000 gains a k; 8M and 4000k already carry a unit and pass
         // through unchanged.
         v.Maxrate = QStringLiteral("8M");
         v.bufsize = QStringLiteral("4000k");
         v.resolution = QStringLiteral("Ignore");
         v.PixelFormat.clear();
         v.aspectratio = -1;
     },
     " -c:v libx264 -b:v 5000k -maxrate:v 8M -bufsize:v 4000k -vsync vfr"},
    {"nvenc quantiser, q:v after the tail, sync and rotation",
     [](BatchItem&, VideoObject& v, AdvancedObject& a) {
         a.EncodeOption_HWEncodingNVEnc = true;
         // With NVENC the CRF value is written as -qp:v, not -crf:v. VSync and VideoRotation hold
         // choices and not option values: here 2 writes -vsync 1 and 2 writes rotate=90.
         v.CRF = 23;
         v.QVideo = 3;
         v.VSync = 2;
         v.VideoRotation = 2;
         v.resolution = QStringLiteral("Ignore");
         v.aspectratio = 2;
     },
     " -c:v h264_nvenc -b_ref_mode:v 0 -qp:v 23 -q:v 3 -aspect 1:1 -pix_fmt yuv420p -vsync 1"
     " -metadata:s:v:0 rotate=90"},
    // A source of 24 then 30 fps in Matroska's milliseconds: every frame
    // keeps a tick of its own, whatever plans the encoder's bits.
    {"a variable rate at constant quality counts in the source's ticks",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         item.VideoStreams =
             QStringLiteral("Stream #0:0: Video: h264 (High), yuv420p, 160x120, 24 fps, 24 tbr, 1k tbn");
         // At 30 fps frames are 33 ms apart, less than one step of 1/24 s (42 ms), so counting in
         // the nominal rate could put two frames on one tick. -1 makes ffmpeg use the input's time
         // base.
         item.sourceHighestFrameRate = 30;
         v.resolution = QStringLiteral("Ignore");
         v.PixelFormat.clear();
         v.aspectratio = -1;
     },
     " -c:v libx264 -crf:v 20 -vsync vfr -enc_time_base:v -1"},
    {"a variable rate at a bitrate of an encoder that takes a tick for a frame counts in its highest rate",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         item.VideoStreams =
             QStringLiteral("Stream #0:0: Video: h264 (High), yuv420p, 160x120, 24 fps, 24 tbr, 1k tbn");
         // The time base is the inverse of the highest rate, as a fraction: 30000/1001 fps gives
         // 1001/30000 s per tick.
         item.sourceHighestFrameRate = 30000.0 / 1001;
         v.codec = QStringLiteral("MJPEG");
         v.bitrateManual = QStringLiteral("800");
         v.resolution = QStringLiteral("Ignore");
         v.PixelFormat.clear();
         v.aspectratio = -1;
     },
     " -c:v mjpeg -b:v 800k -maxrate:v 1600k -bufsize:v 1600k -vsync vfr -enc_time_base:v 1001/30000"},
    {"a variable rate at a bitrate of libvpx is told a frame's ticks",
     [](BatchItem& item, VideoObject& v, AdvancedObject&) {
         item.VideoStreams =
             QStringLiteral("Stream #0:0: Video: h264 (High), yuv420p, 160x120, 25 fps, 25 tbr, 1k tbn");
         // The ticks come from the stream's 25 fps, not from this highest rate: 1000 ticks a
         // second / 25 = 40, where 30 would give 33.
         item.sourceHighestFrameRate = 30;
         v.codec = QStringLiteral("VP8");
         v.CRF = -1;
         v.bitrateManual = QStringLiteral("800");
         v.resolution = QStringLiteral("Ignore");
         v.PixelFormat.clear();
         v.aspectratio = -1;
     },
     " -c:v libvpx -b:v 800k -maxrate:v 1600k -bufsize:v 1600k -vsync vfr -enc_time_base:v -1 -ticks_per_frame:v 40"},
    {"a codec name outside the table stays one token",
     [](BatchItem&, VideoObject& v, AdvancedObject&) {
         // The quotes keep the spaces inside the value of -c:v, so -y does not become an option.
         // The pixel format with a space in it is left out, together with its -pix_fmt.
         v.codec = QStringLiteral("x -y /tmp/evil");
         v.resolution = QStringLiteral("Ignore");
         v.PixelFormat = QStringLiteral("yuv420p -y");
         v.aspectratio = -1;
     },
     " -c:v \"x -y /tmp/evil\" -vsync vfr"},
};

TEST_F(VideoCodecTest, WrittenForms)
{
    for (const VideoCase& c : textCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieceFor(c), QLatin1String(c.piece));
    }
}

TEST_F(VideoCodecTest, PassthruAndModuleFlags)
{
    BatchItemPtr item;
    const VideoCase copy{"copy",
                         [](BatchItem&, VideoObject& v, AdvancedObject&) { v.codec = QStringLiteral("PassThru"); },
                         " -c:v copy -aspect 160:120"};
    // Both flags start opposite to what a copy might be expected to leave, so the checks below
    // tell a flag that was written from one that merely kept its default.
    const auto qualityBefore = [](CommandLineBuild& build) {
        build.VideoQualityMode = true;
        build.VideoPassthru = false;
    };
    EXPECT_EQ(pieceFor(copy, &item, qualityBefore), QLatin1String(copy.piece));
    EXPECT_TRUE(m_build->VideoPassthru);
    EXPECT_TRUE(m_build->VideoQualityMode) << "a copied stream leaves the quality flag as it was";
    EXPECT_EQ(item->StatusVideoText, QStringLiteral("copy"));
    EXPECT_EQ(m_build->VideoAspectPart, QStringLiteral(" -aspect 160:120"));

    // The piece stays empty because only the build's parts and the status text are checked. This
    // second call replaces both m_build and item, so the checks on the copy have to come before
    // it.
    const VideoCase crf{"crf", [](BatchItem&, VideoObject&, AdvancedObject&) {}, ""};
    pieceFor(crf, &item);
    EXPECT_EQ(m_build->VideoSizePart, QStringLiteral(" -s 160x120"));
    EXPECT_EQ(item->StatusVideoText, QStringLiteral("H264 CRF 20  25fps  160x120  yuv420p"));
}

TEST(VideoCodecRoutines, TargetSizeAndTimeTexts)
{
    resetProgramState();
    BatchItemPtr item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
    item->general()->EncodeOption_TargetFileSize = QStringLiteral("700");
    addItem(item);
    // 700 * 8192 / (90 * 60) is 1061.9; less 128 for audio that leaves 933. The audio figure 1500
    // lowers the result by only 200, to 861, and a length of 0 gives 5 instead of a division by
    // zero.
    EXPECT_EQ(CalculateTargetSizeBitrate(*item, 90, 128), 933);
    EXPECT_EQ(CalculateTargetSizeBitrate(*item, 90, 1500), 861);
    EXPECT_EQ(CalculateTargetSizeBitrate(*item, 0, 128), 5);
    EXPECT_EQ(GetDARFromStreamInfo(QStringLiteral("SAR 64:45 DAR 16:9")), QStringLiteral("16:9"));
    EXPECT_EQ(GetDARFromStreamInfo(QStringLiteral("SAR 1:1")), QString());
}

} // namespace
} // namespace kestrova::test
