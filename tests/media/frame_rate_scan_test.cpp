// The highest rate of a source whose frames' times vary, from the packet
// list ffmpeg gives of its video: times rounded to the container's ticks,
// packets out of presentation order, rates near a common one and none.

#include "media/frame_rate_scan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

namespace kestrova {
namespace {

// A framecrc listing of frames at each of `rates` for `seconds` each, in
// ticks of 1/`scale` s, every third pair of frames swapped as B-frames
// leave them. In ticks of a millisecond 29.97 and 30 fps cannot be told
// apart over a few frames: the higher, which drops none.
QString listing(const std::vector<double>& rates, double seconds, int scale)
{
    QString text = QStringLiteral("#tb 0: 1/%1\n#media_type 0: video\n").arg(scale);
    std::vector<qint64> times;
    double t = 0;
    for (const double rate : rates) {
        for (int i = 0; i < int(std::lround(rate * seconds)); ++i) {
            times.push_back(std::llround(t * scale));
            t += 1.0 / rate;
        }
    }
    for (size_t i = 2; i + 1 < times.size(); i += 3)
        std::swap(times[i], times[i + 1]);
    for (const qint64 pts : times)
        text += QStringLiteral("0, %1, %1, 1, 100, 0x0\n").arg(pts);
    return text;
}

TEST(FrameRateScan, TheHighestRateOfTheFrames)
{
    struct Case {
        std::vector<double> rates;
        int scale;
        double highest;
    };
    for (const Case& c :
         {Case{{24, 30}, 1000, 30}, Case{{30, 24}, 1000, 30}, Case{{30000.0 / 1001}, 90000, 30000.0 / 1001},
          Case{{30000.0 / 1001}, 1000, 30}, Case{{25}, 1000, 25}, Case{{15, 60}, 1000, 60}, Case{{12.5, 20}, 1000, 20},
          Case{{24000.0 / 1001, 24}, 1000, 24}}) {
        SCOPED_TRACE(c.highest);
        const std::optional<double> found = highestFrameRate(listing(c.rates, 3, c.scale));
        ASSERT_TRUE(found);
        EXPECT_NEAR(*found, c.highest, 1e-9);
    }
    EXPECT_FALSE(highestFrameRate(listing({25}, 0.2, 1000)));
    EXPECT_FALSE(highestFrameRate(QStringLiteral("0, 1, 1, 1, 100, 0x0\n")));
}

// The average rate, first frame to last, for a stream whose header states
// none: a common rate where it is near one.
TEST(FrameRateScan, TheAverageRateOfTheFrames)
{
    struct Case {
        std::vector<double> rates;
        int scale;
        double average;
    };
    // 72 and 90 frames over 6 s less the last frame's 1/30 s.
    for (const Case& c : {Case{{24, 30}, 1000, 161.0 / (6 - 1.0 / 30)}, Case{{30000.0 / 1001}, 1000, 30000.0 / 1001},
                          Case{{25}, 90000, 25}}) {
        SCOPED_TRACE(c.average);
        const std::optional<double> found = averageFrameRate(listing(c.rates, 3, c.scale));
        ASSERT_TRUE(found);
        EXPECT_NEAR(*found, c.average, 0.005);
    }
    EXPECT_FALSE(averageFrameRate(listing({25}, 0.2, 1000)));
    EXPECT_TRUE(statesAverageFrameRate(QStringLiteral("Stream #0:0: Video: h264, 160x90, 24 fps, 24 tbr, 1k tbn")));
    EXPECT_FALSE(statesAverageFrameRate(QStringLiteral("Stream #0:0: Video: h264, 160x120, 120 tbr, 1k tbn")));
}

// Times that step back where the pictures are shown in turn: a camera's
// two recordings joined, the second stamped a second before the first's
// end; never the B-frames' order, nor a rate that changes.
TEST(FrameRateScan, TimesThatStepBackWhereTwoRecordingsWereJoined)
{
    QString joined = QStringLiteral("#tb 0: 1/1000\n");
    for (int i = 0; i < 20; ++i)
        joined += QStringLiteral("0, %1, %1, 1000, 100, 0x0\n").arg(i * 1000);
    for (int i = 0; i < 300; ++i)
        joined += QStringLiteral("0, %1, %1, 33, 100, 0x0\n").arg(19000 + i * 100 / 3);
    EXPECT_TRUE(timesStepBack(joined));
    EXPECT_FALSE(timesStepBack(listing({24, 30}, 3, 1000)));
    EXPECT_FALSE(timesStepBack(listing({30000.0 / 1001}, 3, 90000)));
    // A picture stamped as the one before it is dropped alike.
    EXPECT_TRUE(timesStepBack(QStringLiteral("0, 0, 0, 40, 1, 0x0\n0, 40, 40, 40, 1, 0x0\n0, 80, 40, 40, 1, 0x0\n")));
    EXPECT_FALSE(timesStepBack(QString()));
}

// Where the packets put the first and the last picture, from the file's
// start: a picture that starts after its sound starts after 0.
TEST(FrameRateScan, ThePicturesSpanIsWhereTheirPacketsLie)
{
    const QString head = QStringLiteral("#tb 0: 1/1000\n");
    EXPECT_FALSE(pictureTimesSpan(head));
    const std::optional<PictureTimesSpan> late = pictureTimesSpan(
        head + QStringLiteral("0, 461, 541, 40, 10, 0x0\n0, 501, 621, 40, 10, 0x0\n0, 541, 581, 40, 10, 0x0\n"));
    ASSERT_TRUE(late);
    EXPECT_DOUBLE_EQ(late->first, 0.541);
    EXPECT_DOUBLE_EQ(late->last, 0.621);
    // Pictures dropped between: the span is their times', not their count.
    QString dropped = head;
    for (int i = 0; i < 240; ++i) {
        if (i % 7 != 3)
            dropped += QStringLiteral("0, %1, %1, 33, 10, 0x0\n").arg(i * 100 / 3);
    }
    const std::optional<PictureTimesSpan> browser = pictureTimesSpan(dropped);
    ASSERT_TRUE(browser);
    EXPECT_DOUBLE_EQ(browser->first, 0.0);
    EXPECT_DOUBLE_EQ(browser->last, 7.966);
    const std::vector<double> times = pictureTimes(dropped);
    EXPECT_EQ(times.size(), size_t(206));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

TEST(FrameRateScan, OnlyWhereTheHeaderLeavesItUntold)
{
    EXPECT_TRUE(mayVaryFrameRate(QStringLiteral("Input #0, matroska,webm, from 'a.mkv':\n"),
                                 QStringLiteral("Stream #0:0: Video: h264, 160x90, 24 fps, 24 tbr, 1k tbn")));
    EXPECT_TRUE(mayVaryFrameRate(QStringLiteral("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':\n"),
                                 QStringLiteral("Stream #0:0[0x1](und): Video: h264, 26.89 fps, 120 tbr, 16k tbn")));
    EXPECT_FALSE(mayVaryFrameRate(QStringLiteral("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':\n"),
                                  QStringLiteral("Stream #0:0[0x1](und): Video: h264, 25 fps, 25 tbr, 12800 tbn")));
    // An FLV states its sound's length beside its picture's nominal rate.
    EXPECT_TRUE(mayVaryFrameRate(QStringLiteral("Input #0, flv, from 'a.flv':\n"),
                                 QStringLiteral("Stream #0:0: Video: h264, 160x120, 25 fps, 25 tbr, 1k tbn")));
    EXPECT_FALSE(mayVaryFrameRate(QStringLiteral("Input #0, avi, from 'a.avi':\n"),
                                  QStringLiteral("Stream #0:0: Video: mpeg4, 29.97 fps, 29.97 tbr, 29.97 tbn")));
    EXPECT_TRUE(mayVaryFrameRate(QStringLiteral("Input #0, mpegts, from 'a.ts':\n"),
                                 QStringLiteral("Stream #0:0[0x100]: Video: h264, 160x120, 120 tbr, 90k tbn")));
}

} // namespace
} // namespace kestrova
