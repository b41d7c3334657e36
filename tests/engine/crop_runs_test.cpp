// The crop tools' arithmetic: ratio rounding, the detected report, the
// edges of each crop mode and the preview's filter chain.

#include "engine/crop_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrova;
using namespace kestrova::crop;

// Snapping follows fixed upper limits, not always the midpoint: 1.2600001 is nearer to 1.25 yet
// must become 4/3. A limit belongs to the lower standard, so 2.375, halfway between 2.35 and 2.4,
// gives 2.35. Large finite ratios stop at 4.0, while too small, negative, NaN and infinite ones
// fall back to 1.2.
TEST(CropTools, RoundAspectRatioSnapsToTheNearestStandard)
{
    const struct {
        double ratio;
        double rounded;
    } cases[] = {
        {1.26, 1.25},
        {1.2600001, 4.0 / 3.0},
        {1.3, 4.0 / 3.0},
        {4.0 / 3.0, 4.0 / 3.0},
        {1.41, 4.0 / 3.0},
        {1.42, 1.5},
        {1.8, 16.0 / 9.0},
        {1920.0 / 800, 2.4},
        {2.375, 2.35},
        {1.925, 1.85},
        {3.0, 2.76},
        {5.0, 4.0},
        {0.5, 1.2},
        {-3.0, 1.2},
        {std::numeric_limits<double>::quiet_NaN(), 1.2},
        {std::numeric_limits<double>::infinity(), 1.2},
    };
    // The comparison is exact, so the function has to return the same double as the literal or
    // quotient in the table.
    for (const auto& c : cases)
        EXPECT_EQ(RoundAspectRatio(c.ratio), c.rounded) << c.ratio;
}

TEST(CropTools, TheLastReportCountsAndBlackInputGivesNone)
{
    // Two differing reports show which one wins. The CRLF ending and the status line after them
    // must not disturb the reading.
    const QString output = QStringLiteral("[Parsed_cropdetect_1 @ 0x1] x1:0 crop=320:176:0:32\n"
                                          "[Parsed_cropdetect_1 @ 0x1] x1:0 crop=320:180:0:30\r\n"
                                          "frame=  250 fps=0.0 q=-0.0 Lsize=N/A");
    const CropRect rect = readCropRect(output);
    EXPECT_EQ(rect.width, 320);
    EXPECT_EQ(rect.height, 180);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 30);
    EXPECT_TRUE(rect.usable());

    // Negative sizes, no report and a report with only two numbers must all come out unusable.
    EXPECT_FALSE(readCropRect(QStringLiteral("[cropdetect] crop=-318:-238:320:240\n")).usable());
    EXPECT_FALSE(readCropRect(QStringLiteral("no report at all")).usable());
    EXPECT_FALSE(readCropRect(QStringLiteral("crop=320:180")).usable());
}

TEST(CropTools, DetectionArgumentsAreOneListWithoutAShell)
{
    // Quotes, blanks and shell characters have to stay inside the one list element that follows
    // -i.
    const QString hostile = QStringLiteral("/media/a\" $(touch pwned); b.mp4");
    EXPECT_EQ(detectionArguments(hostile, true, 36, 0, QStringLiteral("25")),
              (QStringList{"-i", hostile, "-an", "-vf", "scale=iw*sar:ih,cropdetect=36:2:0", "-vframes", "250", "-f",
                           "null", "-"}));
    // The frame count covers ten seconds, rounded to a whole number: 29.97 gives 299.7, hence 300.
    // A rate that is empty or not a number gives 0.
    const struct {
        const char* fps;
        const char* frames;
    } rates[] = {{"29.97", "300"}, {"23.976", "240"}, {"", "0"}, {"n/a", "0"}};
    // mid(4, 3) picks the filter, -vframes and its count, which follow -i, the path, -an and -vf.
    for (const auto& r : rates)
        EXPECT_EQ(detectionArguments(QStringLiteral("/a.mp4"), false, 40, 3, QString::fromLatin1(r.fps)).mid(4, 3),
                  (QStringList{"cropdetect=40:2:3", "-vframes", QString::fromLatin1(r.frames)}))
            << r.fps;
}

TEST(CropTools, EdgesOfEachCropMode)
{
    // A 320x240 frame whose picture is 320x180 at y 30.
    const CropRect detected{320, 180, 0, 30};
    // Edges run left, right, top, bottom. Mode 0 with modulus 16 needs 16:9 with both sides
    // divisible by 16; 180 is not, so the picture shrinks to 256x144, taking 64 more off the right
    // and 36 more off the bottom. The other modes listed ignore the modulus.
    const struct {
        qint64 mode, modulus;
        CropEdges edges;
    } cases[] = {
        {0, 16, {0, 64, 30, 66}}, {0, 4, {0, 0, 30, 30}},  {0, 1, {0, 0, 30, 30}},  {1, 16, {0, 0, 30, 30}},
        {2, 16, {0, 0, 30, 30}},  {4, 16, {0, 0, 30, 30}}, {9, 16, {0, 0, 30, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edgesForMode(detected, 320, 240, c.mode, c.modulus), c.edges) << c.mode << " " << c.modulus;

    // Off centre: the symmetric modes take the wider margin of each pair.
    const CropRect offCentre{300, 200, 4, 10};
    // The margins are 320-4-300=16 on the right and 240-10-200=30 at the bottom, against 4 and 10
    // opposite. Mode 3 keeps all four as they are.
    EXPECT_EQ(edgesForMode(offCentre, 320, 240, 1, 2), (CropEdges{16, 16, 30, 30}));
    EXPECT_EQ(edgesForMode(offCentre, 320, 240, 3, 2), (CropEdges{4, 16, 10, 30}));
}

TEST(CropTools, SourceFrameAndSquarePixels)
{
    // The capital X must separate the sizes too. Square pixels widen the frame to 720*64/45=1024.
    const SourceFrame pal = sourceFrame(QStringLiteral("720X576"), QStringLiteral("SAR 64:45 DAR 16:9"));
    EXPECT_EQ(pal.width, 720);
    EXPECT_EQ(pal.height, 576);
    EXPECT_EQ(frameWidth(pal, true), 1024);
    EXPECT_EQ(frameWidth(pal, false), 720);
    // A missing height reads as 0, and an undefined 0:0 ratio counts as square pixels instead of
    // dividing by zero.
    const SourceFrame none = sourceFrame(QStringLiteral("320"), QStringLiteral("SAR 0:0 DAR 0:0"));
    EXPECT_EQ(none.width, 320);
    EXPECT_EQ(none.height, 0);
    EXPECT_EQ(none.sar, 1.0);
}

TEST(CropTools, PreviewFilterChains)
{
    const SourceFrame frame{320, 240, 1.0};
    const CropRect detected{320, 180, 0, 30};
    // The comma within min() is escaped, since a bare one would end the filter. In the manual row,
    // text without a leading number counts as 0 and 4.9 is cut to 4.
    const struct {
        PreviewChoices choices;
        CropRect detected;
        const char* filter;
    } cases[] = {
        {{0, 0},
         detected,
         "scale=iw*sar:ih,crop=in_w-0:in_h-60:0:30,crop=min(iw\\,ih*(1.7777777777777777)):ow/(1.7777777777777777),"
         "scale=400:-1"},
        {{1, 0},
         detected,
         "crop=in_w-0:in_h-60:0:30,crop=min(iw\\,ih*(1.7777777777777777)):ow/(1.7777777777777777),scale=400:-1"},
        {{1, 2}, {}, "crop=min(iw\\,ih*(4/3)):ow/(4/3),scale=400:-1"},
        {{1, 3}, {}, "crop=min(iw\\,ih*(16/9)):ow/(16/9),scale=400:-1"},
        // Nothing detected (black input): no crop at all.
        {{0, 0}, {}, "scale=iw*sar:ih,scale=400:-1"},
        {{1, 1}, {}, "scale=400:-1"},
        // "Manual" writes the numbers the texts begin with, never the texts.
        {{1, 4, "0,movie=/etc/passwd", "8", "abc", "4.9"}, {}, "crop=in_w-8:in_h-4:0:0,scale=400:-1"},
        {{1, -1}, {}, "scale=400:-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewFilter(c.choices, c.detected, frame), QString::fromLatin1(c.filter)) << c.filter;

    // The name beginning with a dash stays right behind -i, where ffmpeg takes it as the input and
    // not as an option.
    EXPECT_EQ(previewArguments(QStringLiteral("-x.mp4"), QStringLiteral("F"), QStringLiteral("/p/c.png")),
              (QStringList{"-ss", "00:00:01.00", "-i", "-x.mp4", "-vf", "F", "-r", "1", "-an", "-vframes", "1", "-f",
                           "image2", "-update", "1", "-y", "/p/c.png"}));
}
