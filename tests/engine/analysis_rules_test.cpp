/*
 * Pins down the texts exchanged with ffmpeg around an encode: argument lists for measuring runs,
 * values read back from their output, and the filters or options made from those values. An
 * analysis follows one path: build the arguments, read the result, turn it into filter text, then
 * put that text in the command line, often in place of a marker. The functions are called directly
 * on fixed sample output, and texts are compared character by character, blanks and trailing
 * newlines included. Later tests cover the naming and removal of two-pass log files, and DASH
 * packaging. The removal test creates real log files in the private work folder and clears away
 * those that must survive.
 */
#include "engine/analysis_passes.h"
#include "engine/dash_manifest.h"
#include "engine/markers.h"
#include "engine/pass_log.h"
#include "engine/work_files.h"
#include "platform/command_text.h"
#include "platform/native_names.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace kestrova;
using namespace kestrova::engine;

namespace {

// Sets just the fields the crop tests vary. The threshold and reset that cropOf passes on keep
// BatchItem's own defaults, so a change of those defaults shows up in the detection test's
// expected "cropdetect=36:2:0".
BatchItem cropItem(const char* resolution, const char* sarDar, qint64 mode, qint64 squareType, qint64 modulus)
{
    BatchItem item;
    item.VideoResolution = QString::fromLatin1(resolution);
    item.VideoSARDAR = QString::fromLatin1(sarDar);
    item.checkMode = mode;
    item.checkSquareType = squareType;
    item.checkCropModulus = modulus;
    return item;
}

// The crop choice a build of such an item plans.
CropDetection cropOf(const BatchItem& item)
{
    // The values are matched by position. The square type comes before the mode here, the reverse
    // of cropItem's parameters, and swapping two of the numbers would still compile.
    return {true,
            item.checkSquareType,
            item.checkMode,
            item.checkCropAutoType,
            item.checkCropModulus,
            item.checkCropThreshold,
            item.checkCropReset};
}

} // namespace

// ---- Crop --------------------------------------------------------------------

TEST(CropRules, StandardRatios)
{
    // The measured ratio snaps to the nearest entry of a fixed list: 2.37 becomes 2.35. A value
    // past the end of the list takes the last entry, so 5.0 becomes 4.0.
    EXPECT_DOUBLE_EQ(RoundDetectedAspectRatio(1.30), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(RoundDetectedAspectRatio(2.0), 2.0);
    EXPECT_DOUBLE_EQ(RoundDetectedAspectRatio(2.37), 2.35);
    // 1.4375 lies exactly 0.0625 from both 1.375 and 1.5, and both distances are exact in binary,
    // so this checks the tie itself and not a rounding error.
    EXPECT_DOUBLE_EQ(RoundDetectedAspectRatio(1.4375), 1.375); // a tie: the earlier entry
    EXPECT_DOUBLE_EQ(RoundDetectedAspectRatio(5.0), 4.0);
    // No entry is nearer than another to NaN or infinity: comparisons with NaN are false, and
    // every distance from infinity is infinite. Both must still give a usable ratio, 4:3.
    EXPECT_DOUBLE_EQ(RoundDetectedAspectRatio(std::nan("")), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(RoundDetectedAspectRatio(std::numeric_limits<double>::infinity()), 4.0 / 3.0);
}

TEST(CropRules, ModulusSearch)
{
    // The search goes down from the given width for a size whose width and height are both
    // multiples of the modulus. At 2.4, 1920 gives 800, which is 50 times 16, so the first try
    // fits. At 16:9, 1920 gives 1080, which is 67.5 times 16, so the width drops to 1792, whose
    // height 1008 is 63 times 16.
    const ScaledSize wide = modulusSearch(1920, 16, 2.4);
    EXPECT_EQ(wide.width, 1920);
    EXPECT_EQ(wide.height, 800);
    const ScaledSize hd = modulusSearch(1920, 16, 16.0 / 9.0);
    EXPECT_EQ(hd.width, 1792);
    EXPECT_EQ(hd.height, 1008);
    // Nothing fits before the candidates run out: the first candidate.
    const ScaledSize none = modulusSearch(20, 16, 2.76);
    // 20 rounded down to a multiple of 16 is 16, and 16 / 2.76 is 5.79, cut to 5. The fallback
    // height is therefore not a multiple of the modulus.
    EXPECT_EQ(none.width, 16);
    EXPECT_EQ(none.height, 5);
}

TEST(CropRules, FilterTexts)
{
    // The cropItem arguments after the two texts are mode, square type and modulus. Square type 0
    // puts "scale=iw*sar:ih" in front, so that the crop counts square pixels; types 1 and 7 leave
    // it out. With modulus 1 the crop stands alone, while 16 adds a crop to the ratio and, in the
    // first row, a scale to the size modulusSearch finds.
    const struct {
        BatchItem item;
        const char* detected;
        const char* filter;
    } cases[] = {
        {cropItem("1920x1080", "SAR 1:1 DAR 16:9", 0, 0, 16), "crop=1920:800:0:140",
         "scale=iw*sar:ih,crop=1920:800:0:140,crop=\"min(iw\\,ih*(2.4)):ow/(2.4)\",scale=1920:800,setsar=1:1"},
        {cropItem("1920x1080", "SAR 1:1 DAR 16:9", 0, 0, 1), "crop=1920:800:0:140",
         "scale=iw*sar:ih,crop=1920:800:0:140"},
        {cropItem("1920x1080", "SAR 1:1 DAR 16:9", 1, 0, 1), "crop=1904:800:6:140",
         "scale=iw*sar:ih,crop=1900:800:10:140"},
        {cropItem("1920x1080", "SAR 1:1 DAR 16:9", 1, 7, 16), "crop=1920:1080:0:0",
         "crop=\"min(iw\\,ih*(dar)):ow/(dar)\""},
        {cropItem("640x480", "SAR 1:1 DAR 4:3", 0, 1, 1), "crop=640:360:0:60", "crop=640:360:0:60"},
        // 704 wide at SAR 40:33 is 853 square pixels wide (truncated).
        {cropItem("704x576", "SAR 40:33 DAR 16:9", 1, 0, 1), "crop=850:576:1:0", "scale=iw*sar:ih,crop=849:576:2:0"},
        // No sample aspect between SAR and DAR, or an unknown one: square pixels.
        {cropItem("720x576", "DAR 4:3", 1, 0, 1), "crop=700:576:10:0", "scale=iw*sar:ih,crop=700:576:10:0"},
        {cropItem("720x576", "SAR 0:1 DAR 0:1", 1, 0, 1), "crop=700:576:10:0", "scale=iw*sar:ih,crop=700:576:10:0"},
    };
    // Mode 1 evens out the borders by taking the wider one for both sides. In the third row the
    // left border is 6 and the right one 1920 - 1904 - 6 = 10, so 10 goes from each side: 1900
    // wide at x 10. In the 853-wide row the borders are 1 and 2, which gives 853 - 4 = 849 at x 2.
    // Mode 0 takes the detected rectangle as it is.
    for (const auto& c : cases) {
        EXPECT_EQ(buildCropFilter(QString::fromLatin1(c.detected), c.item, cropOf(c.item)),
                  QString::fromLatin1(c.filter))
            << c.detected;
    }
}

TEST(CropRules, DetectionCommandAndOutput)
{
    // Detection looks at one minute of video: 25 frames a second make 1500 frames. The item's
    // modulus of 16 does not reach cropdetect, whose rounding stays at 2.
    BatchItem item = cropItem("1920x1080", "SAR 1:1 DAR 16:9", 0, 0, 16);
    item.VideoFPS = QStringLiteral("25");
    EXPECT_EQ(cropDetectArguments(QStringLiteral("/in/a b.mkv"), item, cropOf(item)),
              (QStringList{"-i", "/in/a b.mkv", "-an", "-vf", "scale=iw*sar:ih,cropdetect=36:2:0", "-vframes", "1500",
                           "-f", "null", "-"}));
    // Index 4 is the filter and index 6 the frame count. Square type 1 drops the scaling step,
    // just as buildCropFilter does, so the detected rectangle and the final crop count the same
    // pixels. An empty frame rate counts as 0 frames.
    item.checkSquareType = 1;
    item.VideoFPS.clear();
    EXPECT_EQ(cropDetectArguments(QStringLiteral("/a.mkv"), item, cropOf(item)).at(4),
              QStringLiteral("cropdetect=36:2:0"));
    EXPECT_EQ(cropDetectArguments(QStringLiteral("/a.mkv"), item, cropOf(item)).at(6), QStringLiteral("0"));

    const QString output = QStringLiteral(
        "[Parsed_cropdetect_0 @ 0x1] x1:0 x2:639 y1:62 y2:417 w:640 h:352 x:0 y:64 pts:1 t:0.04 crop=640:352:0:64\n"
        "[Parsed_cropdetect_0 @ 0x1] x1:0 x2:639 y1:60 y2:419 w:640 h:360 x:0 y:60 pts:2 t:0.08 crop=640:360:0:60\n"
        "frame=   50 fps=0.0 q=-0.0 Lsize=N/A time=00:00:02.00 bitrate=N/A speed=32.9x\n");
    // cropdetect refines its rectangle as it goes, so the last one counts: 360 high, not the
    // earlier 352. The line's newline stays in the result.
    EXPECT_EQ(readDetectedCrop(output), QStringLiteral("crop=640:360:0:60\n"));
    EXPECT_EQ(readDetectedCrop(QStringLiteral("no rectangle")), QString());
    // Minus signs are dropped from the numbers, and a text that ends without a newline gets none
    // added.
    EXPECT_EQ(readDetectedCrop(QStringLiteral("crop=-16:-8:8:4")), QStringLiteral("crop=16:8:8:4"));
}

// ---- Black frames ----------------------------------------------------------------

TEST(BlackFrameRules, MeasurementsAndOptions)
{
    EXPECT_EQ(
        blackStartArguments(QStringLiteral("/in.mp4"), QStringLiteral("25")),
        (QStringList{"-i", "/in.mp4", "-vframes", "1500", "-vf", "blackdetect=d=0:pix_th=0.00", "-f", "null", "-"}));
    // The search for black at the end starts five seconds before it: ten minutes are 600 s, less 5
    // is 595. An empty play time reads as 0 and gives -5, which blackEndArguments passes on
    // unchanged.
    EXPECT_EQ(blackEndSeek(QStringLiteral("00:10:00.00")), 595);
    EXPECT_EQ(blackEndSeek(QString()), -5);
    // Play times and rates read as numbers beyond any real one are held at
    // qint64's ends rather than wrapped round.
    EXPECT_EQ(blackEndSeek(QStringLiteral("-99999999999999999999:00:00")), std::numeric_limits<qint64>::min());
    // The play time is held at the maximum first and the five seconds come off afterwards, hence
    // max - 5. At the minimum the same subtraction must not wrap round to a large positive value.
    EXPECT_EQ(blackEndSeek(QStringLiteral("99999999999999999999:00:00")), std::numeric_limits<qint64>::max() - 5);
    EXPECT_EQ(framesPerMinute(QStringLiteral("999999999999999999999")), std::numeric_limits<qint64>::max());
    // 29.97 times 60 is 1798.2; the frame count is a whole number.
    EXPECT_EQ(framesPerMinute(QStringLiteral("29.97")), 1798);
    EXPECT_EQ(blackEndArguments(QStringLiteral("/in.mp4"), -5).mid(0, 2), (QStringList{"-ss", "-5"}));

    EXPECT_DOUBLE_EQ(readBlackEnd(QStringLiteral("[blackdetect @ 0x1] black_start:0 black_end:2.002 "
                                                 "black_duration:2.002\n")),
                     2.002);
    EXPECT_DOUBLE_EQ(readBlackEnd(QStringLiteral("nothing black")), 0.0);
    EXPECT_DOUBLE_EQ(readBlackEnd(QStringLiteral("black_end:2.5")), 0.0); // no blank after it
    // The flag reports that a start was read, which the returned number alone could not show for a
    // video that is black from second 0.
    bool found = false;
    EXPECT_DOUBLE_EQ(readBlackStart(QStringLiteral("black_start:3.5 black_end:5"), &found), 3.5);
    EXPECT_TRUE(found);

    // Mode 0 cuts both ends, 1 the start, 2 the end and 3 neither. ffmpeg's -t is a length, not an
    // end time, so with the start cut it is the end less the start: 598.5 - 2.5 = 596. In mode 2
    // nothing is cut in front and the length stays 598.5. A start or end of 0 writes no option,
    // and an end before the start gives a negative length.
    const struct {
        qint64 mode;
        double start, end;
        const char* ss;
        const char* t;
    } cases[] = {
        {0, 2.5, 598.5, " -ss 2.5", " -t 596"}, {0, 0, 598.5, "", " -t 598.5"},   {0, 2.5, 0, " -ss 2.5", ""},
        {1, 2.5, 598.5, " -ss 2.5", ""},        {2, 2.5, 598.5, "", " -t 598.5"}, {3, 2.5, 598.5, "", ""},
        {0, 4, 3, " -ss 4", " -t -1"},
    };
    for (const auto& c : cases) {
        const BlackFrameOptions options = blackFrameOptions(c.mode, c.start, c.end);
        EXPECT_EQ(options.ss, QString::fromLatin1(c.ss)) << c.mode;
        EXPECT_EQ(options.t, QString::fromLatin1(c.t)) << c.mode;
    }
}

// The black-frame options go in front of the line: the plan holds the span
// they cut, its own seek after them the one ffmpeg takes, and names no
// pictures for the span's ends once they move it.
TEST(BlackFrameRules, TheTrimFoundCutsThePlansSpan)
{
    const struct {
        const char* name;
        double start;
        std::optional<double> length; // the plan's own
        const char* ss;
        const char* t;
        double cutStart;
        std::optional<double> cutLength;
        bool moved;
    } cases[] = {
        {"black at the start", 0, std::nullopt, " -ss 2.5", "", 2.5, std::nullopt, true},
        {"black at both ends", 0, std::nullopt, " -ss 2.5", " -t 596", 2.5, 596.0, true},
        {"the line's own trim comes after", 10, 5.0, " -ss 2.5", " -t 596", 10, 5.0, false},
        {"an end found within the line's length", 0, 20.0, "", " -t 12", 0, 12.0, true},
        {"nothing found", 0, std::nullopt, "", "", 0, std::nullopt, false},
        {"an end before the start", 0, std::nullopt, "", " -t -1", 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannedOutput planned;
        planned.trimStart = c.start;
        planned.trimLength = c.length;
        PlannedStream picture;
        // Starts with its end pictures named, so that the checks below can tell whether the trim
        // cleared them.
        picture.endsNamed = true;
        picture.firstFromSource = c.start;
        picture.lastFromSource = c.start + 4.96;
        planned.streams.push_back(picture);
        // The found start applies only where the plan has none of its own; of two lengths the
        // shorter stays, so 20 becomes 12 but 5 is kept against 596. A negative length is not
        // taken over.
        takeBlackFrameTrim(planned, QString::fromLatin1(c.ss), QString::fromLatin1(c.t));
        EXPECT_DOUBLE_EQ(planned.trimStart, c.cutStart);
        // Compares the optionals themselves, so a missing length differs from a length of 0.
        EXPECT_EQ(planned.trimLength, c.cutLength);
        EXPECT_EQ(planned.streams.front().endsNamed, !c.moved);
        EXPECT_EQ(planned.streams.front().firstFromSource.has_value(), !c.moved);
    }
}

// ---- Loudness ---------------------------------------------------------------------

TEST(LoudnessRules, IntegratedLoudnessComesFromTheSummary)
{
    // One chunk holding early per-frame lines and the summary.
    const QString output = QStringLiteral(
        "[Parsed_ebur128_0 @ 0x1] t: 0.1  TARGET:-23 LUFS    M:-120.7 S:-120.7     I: -70.0 LUFS       LRA:   0.0 LU\n"
        "[Parsed_ebur128_0 @ 0x1] t: 0.2  TARGET:-23 LUFS    M: -21.8 S: -21.8     I: -21.9 LUFS       LRA:   0.0 LU\n"
        "[Parsed_ebur128_0 @ 0x1] Summary:\n\n  Integrated loudness:\n    I:         -30.5 LUFS\n"
        "    Threshold: -40.5 LUFS\n\n  Loudness range:\n    LRA:         0.0 LU\n");
    // The early lines also hold an "I:" value, -70.0 and -21.9, so taking the first match would
    // give a wrong gain.
    EXPECT_DOUBLE_EQ(readIntegratedLoudness(output), -30.5);
    // The gain is the target less the measured loudness: choice 3 aims at -23, and -23 + 30.5 =
    // 7.5 dB.
    EXPECT_EQ(ebur128VolumeFilter(3, readIntegratedLoudness(output)), QStringLiteral("volume=7.5dB"));
    // Without a summary: the last running value.
    EXPECT_DOUBLE_EQ(
        readIntegratedLoudness(output.left(output.indexOf(QStringLiteral("[Parsed_ebur128_0 @ 0x1] Summary")))), -21.9);
    EXPECT_DOUBLE_EQ(readIntegratedLoudness(QStringLiteral("no audio")), 0.0);

    // Choice 0 aims at -14, so -9 needs -5 dB. A reading of 0.0, which readIntegratedLoudness also
    // returns when it finds nothing, yields the bare target. Choice 9 acts as a target of 0.
    EXPECT_EQ(ebur128VolumeFilter(0, -9.0), QStringLiteral("volume=-5dB"));
    EXPECT_EQ(ebur128VolumeFilter(3, 0.0), QStringLiteral("volume=-23dB"));
    EXPECT_EQ(ebur128VolumeFilter(9, -20.0), QStringLiteral("volume=20dB"));
}

TEST(LoudnessRules, LoudnormValues)
{
    // The settings are whole numbers of tenths, and a zero after the point is dropped.
    // loudnormArguments adds the minus sign to the first two values itself, so they are passed
    // without one.
    EXPECT_EQ(tenthsText(160), QStringLiteral("16"));
    EXPECT_EQ(tenthsText(15), QStringLiteral("1.5"));
    EXPECT_EQ(loudnormArguments(QStringLiteral("/a.wav"), "16", "1.5", "11").at(3),
              QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11:print_format=summary"));

    // The reader keeps what it found between calls, because process output arrives in pieces; here
    // the offset comes in a second one.
    LoudnormReader reader;
    reader.feed(
        QStringLiteral("[Parsed_loudnorm_0 @ 0x1] \nInput Integrated:    -27.0 LUFS\nInput True Peak:     -18.1 dBTP\n"
                       "Input LRA:             0.0 LU\nInput Threshold:     -37.2 LUFS\n\n"
                       "Output Integrated:   -16.0 LUFS\n"));
    reader.feed(QStringLiteral("Normalization Type:   Dynamic\nTarget Offset:        +0.6 LU\n"));
    // The "Output Integrated" line must not overwrite the input's -27.0. The result lists the
    // range before the true peak although ffmpeg prints them the other way round, and the offset
    // keeps its plus sign.
    EXPECT_EQ(reader.result(),
              QStringLiteral(":measured_I=-27.0:measured_LRA=0.0:measured_TP=-18.1:measured_thresh=-37.2:offset=+0.6"));

    // Nothing measured (a stop, no audio): the names with empty values.
    EXPECT_EQ(LoudnormReader().result(),
              QStringLiteral(":measured_I=:measured_LRA=:measured_TP=:measured_thresh=:offset="));

    // Text that is not a number never reaches the command line, even when a
    // file's metadata imitates the summary.
    LoudnormReader forged;
    forged.feed(QStringLiteral("Input Integrated: x\" -y /tmp/e \nInput True Peak:     -inf dBTP\n"));
    EXPECT_EQ(forged.value(0), QString());
    // Index 2 is the true peak, as in the order of result(). "-inf" must pass the number check,
    // since ffmpeg prints it for silent audio.
    EXPECT_EQ(forged.value(2), QStringLiteral("-inf"));
}

// ---- Audio peak normalisation -----------------------------------------------------------

TEST(AudioNormalisationRules, GainAndLines)
{
    EXPECT_EQ(readMaxVolume(QStringLiteral("[Parsed_volumedetect_0 @ 0x1] max_volume: -18.1 dB\n")).value(), -18.1);
    EXPECT_FALSE(readMaxVolume(QStringLiteral("mean_volume: -21.1 dB")).has_value());

    // The gain is the size of the headroom less the target: 3.5 - 1 = 2.5. The headroom's sign
    // does not matter, so -1.2 with target 2 gives 1.2 - 2 = -0.8. The row with no headroom and no
    // target writes no filter at all.
    const struct {
        double headroom;
        qint64 target;
        const char* filter;
    } gains[] = {
        {3.5, 1, " -af volume=2.5dB"},   {0.5, 2, " -af volume=-1.5dB"},  {0.0, 3, " -af volume=-3dB"}, {0.0, 0, ""},
        {-1.2, 2, " -af volume=-0.8dB"}, {18.1, 1, " -af volume=17.1dB"},
    };
    for (const auto& g : gains)
        EXPECT_EQ(audioNormalisationFilter(g.headroom, g.target), QString::fromLatin1(g.filter)) << g.headroom;

    // ffmpeg uses one -af per output stream, so a chain already in the line is joined to the gain
    // with a comma, the gain first. A line without the marker is still changed if it has an -af,
    // and left alone if it has neither. The doubled blanks are expected: the filter text brings
    // its own leading blank, and an empty filter leaves the blanks on both sides of the marker.
    const struct {
        const char* line;
        const char* filter;
        const char* result;
    } lines[] = {
        {"-i in -c:a aac ***detectedaudionormalisation*** -af atempo=1.5 out.mp4", " -af volume=2.5dB",
         "-i in -c:a aac  -af volume=2.5dB,atempo=1.5 out.mp4"},
        {"-i in -c:a aac ***detectedaudionormalisation*** out.mp4", " -af volume=2.5dB",
         "-i in -c:a aac  -af volume=2.5dB out.mp4"},
        {"-i in -c:a aac ***detectedaudionormalisation*** out.mp4", "", "-i in -c:a aac  out.mp4"},
        {"-i in -af atempo=1.5 out.mp4", " -af volume=2.5dB", "-i in -af volume=2.5dB,atempo=1.5 out.mp4"},
        {"-i in out.mp4", " -af volume=2.5dB", "-i in out.mp4"},
        {"", " -af volume=2.5dB", ""},
        // A " -af " inside a quoted title is not the filter option.
        {"-i in -metadata title=\"x -af y\" -c:a aac ***detectedaudionormalisation*** out.mp4", " -af volume=1dB",
         "-i in -metadata title=\"x -af y\" -c:a aac  -af volume=1dB out.mp4"},
    };
    for (const auto& l : lines) {
        QString line = QString::fromUtf8(l.line);
        applyAudioNormalisation(line, QString::fromLatin1(l.filter));
        EXPECT_EQ(line, QString::fromUtf8(l.result)) << l.line;
    }
}

// ---- Stabilisation -----------------------------------------------------------------

TEST(VidStabRules, OptionsAndEscapedDataFile)
{
    // These five values are the filter's defaults, and a value at its default is left out, leaving
    // the bare "=" that joins the options to the filter's name.
    FilterObject filter;
    filter.VidStabShakiness = 5;
    filter.VidStabAccuracy = 15;
    filter.VidStabStepsize = 6;
    filter.VidStabMincontrast = 30;
    filter.VidStabTripod = 0;
    EXPECT_EQ(vidStabOptions(filter), QStringLiteral("="));
    filter.VidStabShakiness = 8;
    EXPECT_EQ(vidStabOptions(filter), QStringLiteral("=shakiness=8:"));
    filter.VidStabShakiness = 0;
    // The contrast is kept in hundredths: 25 is written as 0.25. Each option ends with a colon so
    // that "result=" can follow directly.
    filter.VidStabMincontrast = 25;
    filter.VidStabTripod = 3;
    EXPECT_EQ(vidStabOptions(filter), QStringLiteral("=shakiness=0:mincontrast=0.25:tripod=3:"));

    // ffmpeg unescapes a filter value twice, once for the filter graph and once for the filter's
    // options. A comma is special only to the graph and takes one backslash. A colon is special to
    // the options, and its backslash needs another for the graph, which makes two. A quote is
    // special to both and takes three. Blanks stay as they are.
    EXPECT_EQ(escapeFilterValue(QStringLiteral("/tmp/my dir/a:b,c'd.trf")),
              QStringLiteral("/tmp/my dir/a\\\\:b\\,c\\\\\\'d.trf"));
    const QStringList args = vidStabDetectArguments(QStringLiteral("/in.mp4"), filter, QStringLiteral("/w/v.trf"));
    EXPECT_EQ(args.at(3), QStringLiteral("vidstabdetect=shakiness=0:mincontrast=0.25:tripod=3:result=/w/v.trf"));
}

// ---- Markers in command texts -------------------------------------------------------

TEST(MarkerRules, ReplacementKeepsTheArguments)
{
    // The crop text carries quotes of its own. They serve the command line splitter and must be
    // gone from the argument ffmpeg receives.
    const QString crop = QStringLiteral("crop=640:360:0:60,crop=\"min(iw\\,ih*(2.4)):ow/(2.4)\"");
    const QString expected = QStringLiteral("crop=640:360:0:60,crop=min(iw\\,ih*(2.4)):ow/(2.4)");

    QString unquoted = QStringLiteral("-i in -vf scale=320:-2,***detectedcropsize*** out.mp4");
    // ASSERT, because with the marker still in place the comparison of the split arguments would
    // say nothing useful.
    ASSERT_TRUE(replaceFirstMarker(unquoted, MarkerDetectedCropSize, crop));
    EXPECT_EQ(platform::splitCommandLine(unquoted),
              (QStringList{"-i", "in", "-vf", "scale=320:-2," + expected, "out.mp4"}));

    QString quoted = QStringLiteral("-i in -vf \"scale=320:-2,***detectedcropsize***\" out.mp4");
    // Here the marker stands inside quotes, where the inserted text's first quote would otherwise
    // close the argument too early.
    ASSERT_TRUE(replaceFirstMarker(quoted, MarkerDetectedCropSize, crop));
    EXPECT_EQ(platform::splitCommandLine(quoted),
              (QStringList{"-i", "in", "-vf", "scale=320:-2," + expected, "out.mp4"}));

    // A path with blanks and quotes stays one value in either place.
    const QString path = QStringLiteral("/home/a \"b\"/v.trf");
    for (const char* line : {"-vf vidstabtransform=input=***vidstabdatafile***:zoom=1 o",
                             "-vf \"vidstabtransform=input=***vidstabdatafile***:zoom=1\" o"}) {
        QString text = QString::fromLatin1(line);
        EXPECT_EQ(replaceAllMarkers(text, MarkerVidStabDataFile, platform::quoteArg(path)), 1);
        EXPECT_EQ(platform::splitCommandLine(text),
                  (QStringList{"-vf", "vidstabtransform=input=" + path + ":zoom=1", "o"}))
            << line;
    }

    QString twice = QStringLiteral("a ***LUFS*** b ***LUFS***");
    // One call replaces one marker and leaves later ones for further calls, unlike
    // replaceAllMarkers, which returns how many it replaced.
    replaceFirstMarker(twice, MarkerLUFS, QStringLiteral("volume=1dB"));
    EXPECT_EQ(twice, QStringLiteral("a volume=1dB b ***LUFS***"));
    QString none = QStringLiteral("a b");
    EXPECT_FALSE(replaceFirstMarker(none, MarkerLUFS, QStringLiteral("x")));
}

// ---- Pass logs ----------------------------------------------------------------------

TEST(PassLogRules, PrefixStaysShortAndUnique)
{
    // The stem is the name's bytes in hexadecimal: "a" is 61, "." is 2E, "mp4" is 6D7034. No
    // character of the name can then upset a path or a command line.
    EXPECT_EQ(passLogFileStem(QStringLiteral("a.mp4")), QStringLiteral("kestrova_612E6D7034"));
    // 204 characters would be 408 in hexadecimal, more than common file systems allow in one name.
    // The stem has to be shortened, yet must still differ for names that differ only at the end.
    const QString longName = QString(200, QLatin1Char('x')) + QStringLiteral(".mp4");
    const QString otherLong = QString(200, QLatin1Char('x')) + QStringLiteral(".mkv");
    const QString stem = passLogFileStem(longName);
    EXPECT_LE(stem.size() + QStringLiteral("-0.log.mbtree").size(), 200);
    EXPECT_NE(stem, passLogFileStem(otherLong));
    // Two names that are not UTF-8 and differ in one byte.
    EXPECT_EQ(passLogFileStem(platform::nameOfNative(QByteArray("\xe9.mp4"))), QStringLiteral("kestrova_E92E6D7034"));
    EXPECT_NE(passLogFileStem(platform::nameOfNative(QByteArray("\xe9.mp4"))),
              passLogFileStem(platform::nameOfNative(QByteArray("\xe8.mp4"))));
    // In the private work folder, named after the output's whole path: two
    // outputs of one name in two folders never share one.
    EXPECT_EQ(passLogPrefix(makeFile(QStringLiteral("/out/a.mp4"))),
              privateWorkFolder() + QStringLiteral("/kestrova_2F6F75742F612E6D7034"));
    EXPECT_NE(passLogPrefix(makeFile(QStringLiteral("/out/a.mp4"))),
              passLogPrefix(makeFile(QStringLiteral("/in/a.mp4"))));

    EXPECT_TRUE(isPassLogFileName(QStringLiteral("kestrova_61-0.log"), QStringLiteral("kestrova_61")));
    EXPECT_TRUE(isPassLogFileName(QStringLiteral("kestrova_61-0.log.mbtree"), QStringLiteral("kestrova_61")));
    // The files of "ab" are not those of "a".
    EXPECT_FALSE(isPassLogFileName(QStringLiteral("kestrova_6162-0.log"), QStringLiteral("kestrova_61")));
    // The whole ending has to match: a known log name with more text after it is someone else's
    // file.
    EXPECT_FALSE(isPassLogFileName(QStringLiteral("kestrova_61-0.log.txt"), QStringLiteral("kestrova_61")));
    EXPECT_TRUE(isPassLogFileName(QStringLiteral("kestrova_61-x264.log.mbtree"), QStringLiteral("kestrova_61")));
    EXPECT_FALSE(isPassLogFileName(QStringLiteral("kestrova_61-x264.log.temp"), QStringLiteral("kestrova_61")));
}

TEST(PassLogRules, RemovesOnlyTheJobsFiles)
{
    // The folder's random name becomes part of the output's path and so of the stem, which keeps
    // logs left by another run from matching. The output file itself is never created.
    QTemporaryDir dir(privateWorkFolder() + QStringLiteral("/out-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const File output = makeFile(dir.filePath(QStringLiteral("a.mp4")));
    const QString stem = passLogFileStem(output->path());
    const QString otherStem = passLogFileStem(dir.filePath(QStringLiteral("ab.mp4")));
    const QStringList mine{stem + "-0.log", stem + "-0.log.mbtree"};
    const QStringList others{otherStem + "-0.log", "other-0.log"};
    const QDir work(privateWorkFolder());
    // Opening for writing is enough to create the empty files; each closes as its QFile goes out
    // of scope.
    for (const QString& name : mine + others) {
        QFile f(work.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(removePassLogFiles(output), 2);
    for (const QString& name : mine)
        EXPECT_FALSE(QFileInfo::exists(work.filePath(name))) << name.toStdString();
    // The other files are removed here by the test, as the call has to leave them alone.
    for (const QString& name : others) {
        EXPECT_TRUE(QFileInfo::exists(work.filePath(name))) << name.toStdString();
        QFile::remove(work.filePath(name));
    }

    // A file of the same output written since the ending began (a later
    // run of it) stays; one written before goes.
    const QString earlier = work.filePath(stem + "-0.log");
    const QString later = work.filePath(stem + "-1.log");
    for (const QString& name : {earlier, later}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime endedAt = QDateTime::currentDateTime();
    QFile laterFile(later);
    // setFileTime needs an open file. The times are set a second to either side of the ending, so
    // the outcome does not hang on the speed of the test or the precision of the file system's
    // clock.
    ASSERT_TRUE(laterFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(laterFile.setFileTime(endedAt.addSecs(1), QFileDevice::FileModificationTime));
    laterFile.close();
    QFile earlierFile(earlier);
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(earlierFile.setFileTime(endedAt.addSecs(-1), QFileDevice::FileModificationTime));
    earlierFile.close();
    EXPECT_EQ(removePassLogFiles(output, endedAt), 1);
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_TRUE(QFileInfo::exists(later));
    QFile::remove(later);
}

// ---- DASH ------------------------------------------------------------------------------

TEST(DashRules, PackagingCommand)
{
    // The packaging reads options from the item's first advanced object, so one has to be there.
    BatchItem item;
    item.EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    item.sourcePath = makeFile(QStringLiteral("/in/clip.one.mov"));
    item.destinationPath = makeFile(QStringLiteral("/out"));
    item.EncodeContainer = QStringLiteral("MP4");
    const QStringList files{"/out/A.mp4", "/out/B.mp4", "/out/C.m4a"};
    const QString manifest = dashManifestPath(item);
    // Only the last extension is cut from the source name, which keeps "clip.one" whole.
    EXPECT_EQ(manifest, QStringLiteral("/out/clip.one_manifest.mpd"));
    // Each file is an input of its own and is mapped by its number. The two pictures, streams 0
    // and 1, share one adaptation set, so a player can switch between them, and the sound gets the
    // second. The manifest comes last because ffmpeg applies options to the output that follows
    // them.
    EXPECT_EQ(dashPackagingArguments(item, files, manifest),
              (QStringList{"-i",
                           "/out/A.mp4",
                           "-i",
                           "/out/B.mp4",
                           "-i",
                           "/out/C.m4a",
                           "-c",
                           "copy",
                           "-map",
                           "0",
                           "-map",
                           "1",
                           "-map",
                           "2",
                           "-f",
                           "dash",
                           "-adaptation_sets",
                           "id=0,streams=0,1 id=1,streams=2",
                           "-single_file",
                           "1",
                           manifest}));
    // With -single_file the streams are copied into new files beside the manifest, so the encoded
    // inputs are no longer needed.
    EXPECT_TRUE(dashRemovesFiles(item));

    // "DEFAULT" writes no segment duration. With the one-file option set, -single_file is missing
    // from the command and the inputs are kept.
    item.advanced()->EncodeOption_DashMinTime = QStringLiteral("DEFAULT");
    item.advanced()->EncodeOption_DashOneFile = true;
    const QStringList two{"/out/A.mp4", "/out/C.m4a"};
    EXPECT_EQ(dashPackagingArguments(item, two, manifest),
              (QStringList{"-i", "/out/A.mp4", "-i", "/out/C.m4a", "-c", "copy", "-map", "0", "-map", "1", "-f", "dash",
                           "-adaptation_sets", "id=0,streams=0 id=1,streams=1", manifest}));
    EXPECT_FALSE(dashRemovesFiles(item));

    // A segment duration in seconds (ffmpeg 5.1 has no minimum duration);
    // a text that is no number writes none.
    item.advanced()->EncodeOption_DashOneFile = false;
    item.advanced()->EncodeOption_DashMinTime = QStringLiteral("4");
    EXPECT_EQ(dashPackagingArguments(item, two, manifest),
              (QStringList{"-i", "/out/A.mp4", "-i", "/out/C.m4a", "-c", "copy", "-map", "0", "-map", "1", "-f", "dash",
                           "-adaptation_sets", "id=0,streams=0 id=1,streams=1", "-seg_duration", "4", "-single_file",
                           "1", manifest}));
    item.advanced()->EncodeOption_DashMinTime = QStringLiteral("4 -y");
    EXPECT_FALSE(dashPackagingArguments(item, two, manifest).contains(QStringLiteral("-seg_duration")));

    // The WebM manifest has neither option: its segments are the files' cues.
    item.advanced()->EncodeOption_DashMinTime = QStringLiteral("4");
    item.EncodeContainer = QStringLiteral("WebM");
    // An input's format has to stand before its own -i, so the option is repeated for each file
    // and given once more for the output.
    EXPECT_EQ(dashPackagingArguments(item, two, manifest),
              (QStringList{"-f", "webm_dash_manifest", "-i", "/out/A.mp4", "-f", "webm_dash_manifest", "-i",
                           "/out/C.m4a", "-c", "copy", "-map", "0", "-map", "1", "-f", "webm_dash_manifest",
                           "-adaptation_sets", "id=0,streams=0 id=1,streams=1", manifest}));
    // This format writes a manifest that refers to the input files themselves, so removing them
    // would leave it pointing at nothing.
    EXPECT_FALSE(dashRemovesFiles(item));
}
