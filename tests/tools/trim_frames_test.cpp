// The slider arithmetic and the frame grabs of the trimming and preview
// windows, the grabs checked on generated clips.

#include "tools_fixture.h"

#include "platform/process_runner.h"
#include "tools/trim_frames.h"

#include <QFileInfo>
#include <QImage>

using namespace kestrova;
using namespace kestrova::test;

// Follows a marker of the trimming window from slider to picture. A point on the track becomes
// whole seconds, a frame number adds the fraction, the sum becomes a seek text, and that goes into
// the ffmpeg arguments for a grab. The first tests check this arithmetic and the argument lists as
// plain values; the later ones run ffmpeg on generated clips and look at the picture. Where a seek
// lands on a key frame after the marker, furtherBack() gives the distance for the next try, and
// MarkerPictureGrab carries the tries out.
TEST(SliderArithmetic, PointsAndTimes)
{
    // The point is the time's share of the track: 25 of 100 s on 797 points is 0.25 * 797 =
    // 199.25.
    EXPECT_DOUBLE_EQ(pointOfSeconds(25, 100, 797), 199.25);
    EXPECT_DOUBLE_EQ(pointOfSeconds(75, 100, 797), 597.75);
    EXPECT_DOUBLE_EQ(pointOfSeconds(300, 600, 591), 295.5);
    EXPECT_EQ(wholeSecondsOf(secondsOfPoint(295.5, 591, 600)), 300);
    EXPECT_EQ(wholeSecondsOf(secondsOfPoint(100, 591, 600)), 101); // 101.52
    // Seconds are cut, not rounded, so a time just short of the next second stays in its own.
    EXPECT_EQ(wholeSecondsOf(599.9), 599);

    // A time taken to its point and back stays the same whole second.
    for (const auto& [total, width] : {std::pair{100.0, qint64(797)}, {600.0, 591}, {3723.0, 797}, {90.0, 591}}) {
        // Because of that cut, a second that came back as 28.9999999 would show as 28. Every
        // second of each length is therefore tried, the last one included.
        for (qint64 s = 0; s <= qint64(total); ++s)
            ASSERT_EQ(wholeSecondsOf(secondsOfPoint(pointOfSeconds(double(s), total, width), width, total)), s)
                << s << " of " << total;
    }
    // No track or no duration is no range.
    EXPECT_EQ(pointOfSeconds(5, 0, 797), 0);
    // A width of zero gives 0 instead of a division by it.
    EXPECT_EQ(secondsOfPoint(5, 0, 100), 0);

    EXPECT_DOUBLE_EQ(playTimeSeconds(QStringLiteral("00:01:40.52")), 100.52);
    EXPECT_DOUBLE_EQ(playTimeSeconds(QStringLiteral("01:02:03")), 3723);
    // The step is a tenth of the play time in whole seconds: 95.48 s gives 9. A source shorter
    // than ten seconds has step 0.
    EXPECT_EQ(stripStep(QStringLiteral("00:01:35.48")), 9);
    EXPECT_EQ(stripStep(QStringLiteral("00:00:09.99")), 0);
    EXPECT_EQ(stripStep(QStringLiteral("01:00:00.00")), 360);
}

TEST(SliderArithmetic, FrameLimitOfARate)
{
    struct Case {
        const char* fps;
        qint64 max;
    };
    // The limit is the highest frame number inside one second, counted from 0: the largest whole
    // number below the rate. So 25 gives 24, but 29.97 gives 29. Text after the number is ignored,
    // and -1 stands for a rate that cannot be read.
    const Case cases[] = {{"29.97", 29}, {"25", 24}, {"25 FPS", 24}, {"23.976", 23},
                          {"59.94", 59}, {"60", 59}, {"", -1},       {"N/A", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(maxFramesForRate(QLatin1String(c.fps)), c.max) << c.fps;
}

TEST(TrimFrames, SeeksOfTheEndFrames)
{
    struct Fraction {
        const char* frame;
        const char* fps;
        const char* fraction;
    };
    // The fraction is frame divided by rate: 12 / 25 = .48, and 1 / 29.97 is cut to .033. Without
    // a rate, 5 becomes .005. Empty and negative frames count as 0. A frame equal to the rate
    // gives .00, so the fraction never carries into the seconds.
    const Fraction fractions[] = {{"12", "25", ".48"},     {"1", "29.97", ".033"}, {"5", "", ".005"},
                                  {"00", "25", ".00"},     {"", "25", ".00"},      {"-3", "25", ".00"},
                                  {"12", "25 FPS", ".48"}, {"25", "25", ".00"}};
    for (const Fraction& f : fractions)
        EXPECT_EQ(previewFrameFraction(QLatin1String(f.frame), QLatin1String(f.fps)), QLatin1String(f.fraction))
            << f.frame << " at " << f.fps;

    EXPECT_EQ(trimStartSeek(QStringLiteral("00:01:23"), QStringLiteral("12"), QStringLiteral("25")),
              QStringLiteral("00:01:23.48"));
    // The seek is made from the numbers of the text, whatever else it holds.
    EXPECT_EQ(trimStartSeek(QStringLiteral("-y -i x"), QStringLiteral("0"), QStringLiteral("25")),
              QStringLiteral("00:00:00.00"));
    // Start, duration and frame fraction are added up: 60 + 30 + 0 = 90 s, well before the end at
    // 300 s, so the sum stands.
    EXPECT_EQ(trimEndSeek(QStringLiteral("00:01:00"), QStringLiteral("00:00:30"), QStringLiteral("00"),
                          QStringLiteral("25"), QStringLiteral("00:05:00.00")),
              QStringLiteral("90.00"));
    // At the very end of a source a grab writes nothing: one frame before it.
    EXPECT_EQ(trimEndSeek(QStringLiteral("00:00:00"), QStringLiteral("00:01:40"), QStringLiteral("00"),
                          QStringLiteral("25"), QStringLiteral("00:01:40.00")),
              QStringLiteral("99.960"));
    // The source runs 0.52 s past the sum, so there is still a picture at 100 s and no frame is
    // taken off.
    EXPECT_EQ(trimEndSeek(QStringLiteral("00:00:00"), QStringLiteral("00:01:40"), QStringLiteral("00"),
                          QStringLiteral("25"), QStringLiteral("00:01:40.52")),
              QStringLiteral("100.00"));

    // The -ss before -i makes ffmpeg seek in the input. showinfo comes first in the filter chain
    // and logs the time of each decoded picture, which firstDecodedPictureSeconds() reads. The
    // first scale makes the pixels square; the second sets the height to 430 with an even width.
    EXPECT_EQ(
        trimFrameArguments(QStringLiteral("00:01:23.48"), QStringLiteral("/s.mp4"), QStringLiteral("/t.bmp")),
        QStringList({"-ss", "00:01:23.48", "-i", "/s.mp4", "-r", "1", "-vf", "showinfo,scale=iw*sar:ih,scale=-2:430",
                     "-vframes", "1", "-f", "image2", "-update", "1", "-an", "-y", "/t.bmp"}));
    // Sought further back, the decode runs from there up to the picture.
    EXPECT_EQ(trimFrameArguments(QStringLiteral("00:01:23.48"), QStringLiteral("/s.mp4"), QStringLiteral("/t.bmp"), 8),
              QStringList({"-ss", "75.480", "-i", "/s.mp4", "-ss", "8.000", "-r", "1", "-vf",
                           "showinfo,scale=iw*sar:ih,scale=-2:430", "-vframes", "1", "-f", "image2", "-update", "1",
                           "-an", "-y", "/t.bmp"}));
    EXPECT_EQ(stripFrameArguments(27, QStringLiteral("/s.mp4"), QStringLiteral("/f.bmp")),
              QStringList({"-ss", "27", "-i", "/s.mp4", "-vf", "showinfo,scale=120:80", "-vframes", "1", "-f", "image2",
                           "-update", "1", "-an", "-y", "/f.bmp"}));
    // Going back 32 s from 27 would start before the source, so the input seek stops at 0 and the
    // second one shrinks to 27. The two together must always add up to the marker.
    EXPECT_EQ(stripFrameArguments(27, QStringLiteral("/s.mp4"), QStringLiteral("/f.bmp"), 32),
              QStringList({"-ss", "0.000", "-i", "/s.mp4", "-ss", "27.000", "-vf", "showinfo,scale=120:80", "-vframes",
                           "1", "-f", "image2", "-update", "1", "-an", "-y", "/f.bmp"}));

    // Where the decode began, and whether a grab is made again from further
    // back: its first picture after the marker (the next key frame), or none.
    const QString shown = QStringLiteral("[Parsed_showinfo_0 @ 0x5] n:   0 pts: 723600 pts_time:8.04    pos: 31 "
                                         "fmt:yuv420p\n[Parsed_showinfo_0 @ 0x5] n:   1 pts: 727200 pts_time:8.08");
    // The first pts_time in the log counts, 8.04 and not the later 8.08; the raw pts value is not
    // used.
    EXPECT_EQ(firstDecodedPictureSeconds(shown), 8.04);
    EXPECT_EQ(firstDecodedPictureSeconds(QStringLiteral("Output #0, image2")), std::nullopt);
    // The arguments are the marker, how far before it the grab sought, and the first picture's
    // time counted from that seek point. Sought at 12 with the first picture 8.04 s later, the
    // decode began after the marker, so 2 s back is next. The steps are 0, 2, 8 and 32 s.
    EXPECT_EQ(furtherBack(12, 0, 8.04), 2.0);
    EXPECT_EQ(furtherBack(12, 2, 9.0), 8.0);
    // Sought from 12 - 8 = 4 s, the first picture is at 4 + 6 = 10 s. That lies before the marker,
    // so the decode passes through it and no further try is needed.
    EXPECT_EQ(furtherBack(12, 8, 6.0), std::nullopt) << "a key frame before the marker";
    EXPECT_EQ(furtherBack(12, 8, std::nullopt), 32.0);
    EXPECT_EQ(furtherBack(12, 32, std::nullopt), std::nullopt) << "sought from the start";
    EXPECT_EQ(furtherBack(12, 0, 0.0), std::nullopt) << "a seek that lands on its key frame";
    // Both seek forms are understood, the clock text that trimStartSeek() gives and the plain
    // seconds of trimEndSeek().
    EXPECT_DOUBLE_EQ(seekSeconds(QStringLiteral("01:50:00.48")), 6600.48);
    EXPECT_DOUBLE_EQ(seekSeconds(QStringLiteral("90.48")), 90.48);
    // The size is fixed at 100x60 whatever the shape of the source, and there is no stepping back.
    EXPECT_EQ(previewThumbnailArguments(QStringLiteral("00:00:05"), QStringLiteral("/s.mp4"), QStringLiteral("/p.bmp")),
              QStringList({"-ss", "00:00:05", "-i", "/s.mp4", "-s", "100x60", "-r", "1", "-an", "-vframes", "1", "-f",
                           "image2", "-update", "1", "-y", "/p.bmp"}));
}

TEST_F(ToolsTest, TrimFramesFillTheCanvasHeight)
{
    requireFFmpeg();
    struct Source {
        QStringList make;
        QSize frame;
    };
    // 192x80 scaled to height 430 is 1032 wide. 720x576 with pixels of 16:15 is 768x576 when
    // squared, which gives 573.3 and, made even, 574.
    const Source sources[] = {
        {videoSource(1, QStringLiteral("192x80")), QSize(1032, 430)},
        {videoSource(1, QStringLiteral("720x576")) << QStringLiteral("-vf") << QStringLiteral("setsar=16/15"),
         QSize(574, 430)},
    };
    for (const Source& s : sources) {
        const QString source = dir.filePath(QStringLiteral("src.mkv"));
        ASSERT_EQ(runTool(ffmpeg(), QStringList(s.make) << QStringLiteral("-y") << source), 0);
        const QString target = dir.filePath(QStringLiteral("frame.bmp"));
        const auto r = platform::runToEnd(ffmpeg(), trimFrameArguments(QStringLiteral("00:00:00.48"), source, target),
                                          patientMs(30000));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(QImage(target).size(), s.frame);
    }
}

// A 2 s clip at 25 pictures a second has its last one at 1.96 s, so a seek to 2.00 finds nothing
// to write.
TEST_F(ToolsTest, AGrabAtTheEndOfAWholeSecondSourceNeedsTheFrameBefore)
{
    requireFFmpeg();
    const QString source = dir.filePath(QStringLiteral("two.mkv"));
    ASSERT_EQ(runTool(ffmpeg(), videoSource(2) << QStringLiteral("-y") << source), 0);
    const QString target = dir.filePath(QStringLiteral("end.bmp"));
    const auto atEnd =
        platform::runToEnd(ffmpeg(), trimFrameArguments(QStringLiteral("2.00"), source, target), patientMs(30000));
    // ffmpeg reports success although no picture was written, so only the file tells whether the
    // grab worked.
    EXPECT_EQ(atEnd.exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(target));
    // The sum equals the play time, so one frame of 0.04 s is taken off and the seek falls on the
    // last picture at 1.96 s.
    const QString seek = trimEndSeek(QStringLiteral("00:00:00"), QStringLiteral("00:00:02"), QStringLiteral("00"),
                                     QStringLiteral("25"), QStringLiteral("00:00:02.00"));
    platform::runToEnd(ffmpeg(), trimFrameArguments(seek, source, target), patientMs(30000));
    // An image that could not be loaded has height 0, so this also proves that the file is there.
    EXPECT_EQ(QImage(target).height(), 430);
}

// A transport stream whose key frames lie 10 s apart, each picture's grey
// telling its time: the picture at a marker is the marker's, decoded from the
// key frame before it (ffmpeg's seek alone gives the next key frame's
// picture, or none past the last), for the trim preview and the strip alike.
TEST_F(ToolsTest, APictureAtItsMarkerIsDecodedFromTheKeyFrameBeforeIt)
{
    requireFFmpeg();
    const QString source = dir.filePath(QStringLiteral("far keys.ts"));
    // 250 frames at 25 a second put the key frames at 0, 10 and 20 s; the minimum distance and the
    // switched-off scene detection keep others out. Luma starts at 16 and rises by 8 a second,
    // reaching 232 at 27 s, still below the limited-range white of 235.
    ASSERT_EQ(
        runTool(ffmpeg(),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                 QStringLiteral("-i"),
                 QStringLiteral("color=c=gray:s=160x120:r=25:d=30,format=yuv420p,"
                                "geq=lum='8*T+16':cb=128:cr=128"),
                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("250"),
                 QStringLiteral("-keyint_min"), QStringLiteral("250"), QStringLiteral("-sc_threshold"),
                 QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("mpegts"), QStringLiteral("-y"), source}),
        0);
    // The grey of a picture, as the time it was made at.
    const auto secondsShown = [](const QImage& picture) {
        double sum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                sum += qGray(picture.pixel(x, y));
        const double grey = sum / (picture.width() * picture.height());
        // Undoes the stretch from luma 16..235 to grey 0..255. At 12 s luma is 112 and grey about
        // 111.8; times 219 / 255 that is 96, and divided by 8 it is 12 again.
        return (grey * 219.0 / 255.0) / 8.0; // limited range, 8 levels a second
    };
    const QString target = dir.filePath(QStringLiteral("frame.bmp"));
    struct Case {
        double marker;
        bool strip;
    };
    // No key frame follows 22.6, 25 or 27 s, so a seek to the marker itself has nothing to begin
    // with there. The strip takes whole seconds, hence the round 27.
    for (const Case& c : {Case{5, false}, Case{12, false}, Case{22.6, false}, Case{25, false}, Case{27, true}}) {
        SCOPED_TRACE(c.marker);
        bool ended = false;
        QImage shown;
        const QString seek = QString::number(c.marker);
        // The first callback builds the arguments anew for each distance back, the second receives
        // the picture. Both hold references to the locals above, so grab is declared after them
        // and is destroyed first.
        MarkerPictureGrab grab(
            ffmpeg(), c.marker,
            [&](double back) {
                return c.strip ? stripFrameArguments(qint64(c.marker), source, target, back)
                               : trimFrameArguments(seek, source, target, back);
            },
            target, patientMs(30000),
            [&](const QImage& picture) {
                ended = true;
                shown = picture;
            });
        // The grab works through the event loop, so events must run until the second callback has
        // set ended.
        ASSERT_TRUE(runEventsUntil([&] { return ended; }, 60000));
        ASSERT_FALSE(shown.isNull());
        // Half a second is 4 luma levels, room for rounding and compression. The picture of a
        // neighbouring key frame would be at least 2 s off and fail.
        EXPECT_NEAR(secondsShown(shown), c.marker, 0.5);
        // Handed over from memory: the grab leaves no file.
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}
