#include "engine/progress_parse.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova;
using namespace kestrova::engine;

namespace {

const QString kLine = QStringLiteral(
    "frame=  240 fps= 60 q=28.0 size=     512kB time=00:00:10.00 bitrate= 419.4kbits/s speed=2.5x    \r");

QString progressLine(const QString& size, const QString& time, const QString& q = QStringLiteral("28.0"))
{
    return QStringLiteral("frame=  240 fps= 60 q=%1 size=%2 time=%3 bitrate= 419.4kbits/s speed=2.5x    \r")
        .arg(q, size, time);
}

struct Parsed {
    batchObject item;
    ProgressCounters counters{40, 0};
};

} // namespace

TEST(OnePassParsing, WorkedExample)
{
    Parsed p;
    parseOnePassChunk(kLine, p.item, p.counters);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("500.00 KB (1.95 MB)"));
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 25.0);
    EXPECT_EQ(p.item.Encoding_FPS, QStringLiteral("( 60  FPS)"));
    EXPECT_EQ(p.item.qValue, 28);
    EXPECT_EQ(p.counters.progressvalue, 10);
}

TEST(OnePassParsing, ChunksThatChangeLittleOrNothing)
{
    {
        Parsed p;
        p.item.qValue = 7;
        parseOnePassChunk(QStringLiteral("Stream mapping:\n  Stream #0:0 -> #0:0 (h264 -> libx264)\n"), p.item,
                          p.counters);
        EXPECT_EQ(p.item.EncodedFileSize, QString());
        EXPECT_EQ(p.item.qValue, 7);
        EXPECT_EQ(p.item.Encoding_Progress, 0.0);
    }
    for (const QString& time : {QStringLiteral("N/A"), QStringLiteral("-00:00:00.04")}) {
        Parsed p;
        parseOnePassChunk(progressLine(QStringLiteral("       0kB"), time, QStringLiteral("12.0")), p.item, p.counters);
        EXPECT_EQ(p.item.qValue, 12) << time.toStdString();
        EXPECT_EQ(p.item.EncodedFileSize, QString()) << time.toStdString();
        EXPECT_EQ(p.item.Encoding_FPS, QString()) << time.toStdString();
        EXPECT_EQ(p.counters.progressvalue, 0);
    }
}

TEST(OnePassParsing, OnlyTheFirstLineCountsAndProgressNeverGoesBack)
{
    Parsed p;
    parseOnePassChunk(progressLine(QStringLiteral("     512kB"), QStringLiteral("00:00:10.00"))
                          + progressLine(QStringLiteral("    1024kB"), QStringLiteral("00:00:20.00")),
                      p.item, p.counters);
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 25.0);

    parseOnePassChunk(progressLine(QStringLiteral("     256kB"), QStringLiteral("00:00:05.00"), QStringLiteral("31.0")),
                      p.item, p.counters);
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 25.0);
    EXPECT_EQ(p.counters.progressvalue, 10);
    EXPECT_EQ(p.item.qValue, 31);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("250.00 KB (1.95 MB)"));
}

TEST(OnePassParsing, UnknownLengthGivesNoInfiniteProgress)
{
    Parsed p;
    p.counters.progressmax = 0;
    parseOnePassChunk(kLine, p.item, p.counters);
    EXPECT_TRUE(std::isfinite(p.item.Encoding_Progress));
    EXPECT_EQ(p.item.Encoding_Progress, 0.0);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("500.00 KB"));
    EXPECT_EQ(p.item.qValue, 28);
}

TEST(OnePassParsing, AudioOnlyLineWithoutFpsOrQuantiser)
{
    Parsed p;
    parseOnePassChunk(QStringLiteral("size=     160kB time=00:00:10.00 bitrate= 131.1kbits/s speed= 250x    \r"), p.item,
                      p.counters);
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 25.0);
    EXPECT_EQ(p.item.qValue, 0);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("156.25 KB (625.00 KB)"));
}

TEST(OnePassParsing, TimestampWarningChunks)
{
    EXPECT_TRUE(isTimestampWarningChunk(
        QStringLiteral("Invalid timestamps stream=0 ...\nNon-monotonous DTS in output stream 0:1")));
    EXPECT_FALSE(isTimestampWarningChunk(QStringLiteral("Invalid timestamps stream=0")));
    EXPECT_FALSE(isTimestampWarningChunk(QStringLiteral("Non-monotonous DTS in output stream 0:1")));
}

TEST(MultiPassParsing, WorkedExampleAndGates)
{
    Parsed p;
    parseMultiPassChunk(kLine, p.item, p.counters, true);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("500.00 KB   (1.95 MB)"));
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 25.0);
    EXPECT_EQ(p.item.qValue, 28);

    // A size of 0 changes nothing.
    Parsed zero;
    zero.item.qValue = 3;
    parseMultiPassChunk(progressLine(QStringLiteral("       0kB"), QStringLiteral("00:00:00.00")), zero.item,
                        zero.counters, true);
    EXPECT_EQ(zero.item.qValue, 3);
    EXPECT_EQ(zero.item.EncodedFileSize, QString());

    // A size with a time under a second: progress 0, quantiser read, no size text.
    Parsed early;
    early.item.Encoding_Progress = 55;
    parseMultiPassChunk(progressLine(QStringLiteral("      10kB"), QStringLiteral("00:00:00.50"), QStringLiteral("20.0")),
                        early.item, early.counters, true);
    EXPECT_EQ(early.item.Encoding_Progress, 0.0);
    EXPECT_EQ(early.item.qValue, 20);
    EXPECT_EQ(early.item.EncodedFileSize, QString());

    // The quantiser is left alone where the caller does not read it.
    Parsed final;
    final.item.qValue = 9;
    parseMultiPassChunk(kLine, final.item, final.counters, false);
    EXPECT_EQ(final.item.qValue, 9);
}
