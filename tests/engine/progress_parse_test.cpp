#include "engine/progress_parse.h"

#include "records/batch_item.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

// ffmpeg's last report of a run, at `time`.
QString lastReport(const QString& time)
{
    return QStringLiteral("frame=   50 fps= 60 q=-1.0 Lsize=      96kB time=%1 bitrate= 393.2kbits/s speed=2.5x    \n")
        .arg(time);
}

struct Parsed {
    BatchItem item;
    ProgressCounters counters{40, 0};
};

} // namespace

TEST(OnePassParsing, WorkedExample)
{
    Parsed p;
    parseOnePassStatus(kLine, p.item, p.counters);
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
        parseOnePassStatus(QStringLiteral("Stream mapping:\n  Stream #0:0 -> #0:0 (h264 -> libx264)\n"), p.item,
                           p.counters);
        EXPECT_EQ(p.item.EncodedFileSize, QString());
        EXPECT_EQ(p.item.qValue, 7);
        EXPECT_EQ(p.item.Encoding_Progress, 0.0);
    }
    for (const QString& time : {QStringLiteral("N/A"), QStringLiteral("-00:00:00.04")}) {
        Parsed p;
        parseOnePassStatus(progressLine(QStringLiteral("       0kB"), time, QStringLiteral("12.0")), p.item,
                           p.counters);
        EXPECT_EQ(p.item.qValue, 12) << time.toStdString();
        EXPECT_EQ(p.item.EncodedFileSize, QString()) << time.toStdString();
        EXPECT_EQ(p.item.Encoding_FPS, QString()) << time.toStdString();
        EXPECT_EQ(p.counters.progressvalue, 0);
    }
}

// ffmpeg's first beats: seconds done before the muxer has written a byte,
// and a rate of 0 until a second of frames is counted. Neither is a figure
// yet; the progress is.
TEST(OnePassParsing, FiguresNotKnownYetShowADash)
{
    const QString dash = unknownFigure();
    EXPECT_EQ(dash, QStringLiteral("\u2013"));
    struct Case {
        QString line;
        QString size;
        QString rate;
    };
    const std::vector<Case> cases{
        {QStringLiteral("frame=  100 fps=0.0 q=28.0 size=       0kB time=00:00:04.00 bitrate=   0.0kbits/s speed=7.9x"),
         dash, QStringLiteral("(\u2013 FPS)")},
        {QStringLiteral("frame=  100 fps=0.0 q=28.0 size=       0KiB time=00:00:04.00 bitrate=N/A speed=7.9x"), dash,
         QStringLiteral("(\u2013 FPS)")},
        {QStringLiteral("frame=  100 fps=0.0 q=28.0 size=     256kB time=00:00:04.00 bitrate= 524.3kbits/s speed=7.9x"),
         QStringLiteral("250.00 KB (2.44 MB)"), QStringLiteral("(\u2013 FPS)")},
        {QStringLiteral("frame=  100 fps= 99 q=28.0 size=       0kB time=00:00:04.00 bitrate=   0.0kbits/s speed=7.9x"),
         dash, QStringLiteral("( 99  FPS)")},
        {QStringLiteral("frame=  100 fps=N/A q=28.0 size=       0kB time=00:00:04.00 bitrate=N/A speed=N/A"), dash,
         QStringLiteral("(N/A  FPS)")},
    };
    for (const Case& c : cases) {
        Parsed p;
        parseOnePassStatus(c.line, p.item, p.counters);
        EXPECT_EQ(p.item.EncodedFileSize, c.size) << c.line.toStdString();
        EXPECT_EQ(p.item.Encoding_FPS, c.rate) << c.line.toStdString();
        EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 10.0) << c.line.toStdString();
    }
    // The next beat's figures replace the dashes.
    Parsed p;
    parseOnePassStatus(cases[0].line, p.item, p.counters);
    parseOnePassStatus(kLine, p.item, p.counters);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("500.00 KB (1.95 MB)"));
    EXPECT_EQ(p.item.Encoding_FPS, QStringLiteral("( 60  FPS)"));
}

TEST(OnePassParsing, ProgressNeverGoesBack)
{
    Parsed p;
    parseOnePassStatus(progressLine(QStringLiteral("     512kB"), QStringLiteral("00:00:10.00")), p.item, p.counters);
    parseOnePassStatus(progressLine(QStringLiteral("    1024kB"), QStringLiteral("00:00:20.00")), p.item, p.counters);
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 50.0);

    parseOnePassStatus(
        progressLine(QStringLiteral("     256kB"), QStringLiteral("00:00:05.00"), QStringLiteral("31.0")), p.item,
        p.counters);
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 50.0);
    EXPECT_EQ(p.counters.progressvalue, 20);
    EXPECT_EQ(p.item.qValue, 31);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("250.00 KB (1.95 MB)"));
}

// Only ffmpeg's status line is read, and whatever numbers it holds, the
// progress stays within 0 to 100 % and the sizes do not wrap.
TEST(OnePassParsing, OnlyTheStatusLineCountsAndItsNumbersAreHeld)
{
    struct Case {
        QString line;
        double progress;
        bool changed;
    };
    const std::vector<Case> cases{
        // Tags and names that ffmpeg prints before its status line.
        {QStringLiteral("    title           : x time=99:00:00.00 speed=1x"), 0, false},
        {QStringLiteral("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'frame= time=99:00:00.00 speed=1x.mp4':"), 0, false},
        {QStringLiteral("[mp4 @ 0x1] frame= 1 time=99:00:00.00 speed=1x"), 0, false},
        // Past the job's length, and numbers beyond any integer.
        {progressLine(QStringLiteral("     512kB"), QStringLiteral("00:01:00.00")), 100, true},
        {progressLine(QStringLiteral("     512kB"), QStringLiteral("99999999999999999999")), 100, true},
        {progressLine(QStringLiteral("     512kB"), QStringLiteral("99999999999999999999:00:00.00")), 100, true},
        {progressLine(QStringLiteral("99999999999999999999kB"), QStringLiteral("00:00:20.00")), 50, true},
        {QStringLiteral("size=  1kB time=00:00:10.00 bitrate=N/A speed=1x"), 25, true},
        {QStringLiteral("size=  1kB time=00:00:20.00 bitrate=N/A speed=2x"), 50, true},
    };
    for (const Case& c : cases) {
        Parsed p;
        parseOnePassStatus(c.line, p.item, p.counters);
        EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, c.progress) << c.line.toStdString();
        EXPECT_EQ(!p.item.EncodedFileSize.isEmpty(), c.changed) << c.line.toStdString();
        EXPECT_FALSE(p.item.EncodedFileSize.contains(QLatin1Char('-'))) << c.line.toStdString();
        EXPECT_LE(p.counters.progressvalue > 0, c.changed) << c.line.toStdString();

        Parsed multi;
        parseMultiPassStatus(c.line, multi.item, multi.counters, true);
        EXPECT_DOUBLE_EQ(multi.item.Encoding_Progress, c.progress) << c.line.toStdString();
        EXPECT_EQ(readPassTime(c.line).hasTime, c.changed) << c.line.toStdString();
        EXPECT_DOUBLE_EQ(progressPercent(readPassTime(c.line).seconds, 40), c.progress) << c.line.toStdString();
    }
    EXPECT_DOUBLE_EQ(progressPercent(std::numeric_limits<qint64>::max(), 1), 100.0);
    EXPECT_DOUBLE_EQ(progressPercent(std::numeric_limits<qint64>::min(), 1), 0.0);
}

// ffmpeg's last report of a run names its size "Lsize": the run has
// written all it will, and the bar is full whatever its time says (a trim
// whose last picture starts a second before its end, a pass into the null
// output, a run of unknown length); no line after it takes the bar back.
TEST(ProgressParsing, TheRunsLastReportFillsTheBar)
{
    struct Case {
        const char* name;
        QString line;
        qint64 progressmax;
        double progress; // the bar after the line, one pass, several or an analysis pass
    };
    const Case cases[] = {
        {"a span's last second", lastReport(QStringLiteral("00:00:02.00")), 3, 100},
        {"sound only", QStringLiteral("Lsize=  1kB time=00:00:20.00 bitrate=N/A speed=1x"), 40, 100},
        {"the null output",
         QStringLiteral("frame=  250 fps=0.0 q=-0.0 Lsize=N/A time=00:00:09.96 bitrate=N/A speed=32x"), 40, 100},
        {"no time told", QStringLiteral("frame=    0 fps=0.0 q=0.0 Lsize=      1kB time=N/A bitrate=N/A speed=N/A"), 40,
         100},
        {"unknown length", lastReport(QStringLiteral("00:00:02.00")), 0, 100},
        // A report before the last one, and a size named otherwise.
        {"the last but one", progressLine(QStringLiteral("      96kB"), QStringLiteral("00:00:02.00")), 4, 50},
        {"another name", QStringLiteral("frame=  50 fps= 60 q=28.0 size=  96kB XLsize=1 time=00:00:02.00 speed=2x"), 4,
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed one;
        one.counters = {c.progressmax, 0};
        parseOnePassStatus(c.line, one.item, one.counters);
        EXPECT_DOUBLE_EQ(one.item.Encoding_Progress, c.progress);
        Parsed several;
        several.counters = {c.progressmax, 0};
        parseMultiPassStatus(c.line, several.item, several.counters, true);
        EXPECT_DOUBLE_EQ(several.item.Encoding_Progress, c.progress);
        EXPECT_EQ(readPassTime(c.line).last, c.progress == 100);
        // A line after the last report leaves the bar full.
        if (c.progress == 100 && c.progressmax > 0) {
            parseOnePassStatus(progressLine(QStringLiteral("     96kB"), QStringLiteral("00:00:01.00")), one.item,
                               one.counters);
            parseMultiPassStatus(progressLine(QStringLiteral("     96kB"), QStringLiteral("00:00:01.00")), several.item,
                                 several.counters, true);
            EXPECT_DOUBLE_EQ(one.item.Encoding_Progress, 100.0);
            EXPECT_DOUBLE_EQ(several.item.Encoding_Progress, 100.0);
        }
    }
}

TEST(OnePassParsing, UnknownLengthGivesNoInfiniteProgress)
{
    Parsed p;
    p.counters.progressmax = 0;
    parseOnePassStatus(kLine, p.item, p.counters);
    EXPECT_TRUE(std::isfinite(p.item.Encoding_Progress));
    EXPECT_EQ(p.item.Encoding_Progress, 0.0);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("500.00 KB"));
    EXPECT_EQ(p.item.qValue, 28);
}

TEST(OnePassParsing, AudioOnlyLineWithoutFpsOrQuantiser)
{
    Parsed p;
    parseOnePassStatus(QStringLiteral("size=     160kB time=00:00:10.00 bitrate= 131.1kbits/s speed= 250x    \r"),
                       p.item, p.counters);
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

// The terminal keeps the last whole status line of a read; messages, line
// ends and a line the read cut off stay as they came.
TEST(OnePassParsing, AReadKeepsItsLastStatusLine)
{
    const QString status =
        QStringLiteral("frame=  %1 fps=25 q=28.0 size=     10kB time=00:00:0%1.00 bitrate=1k speed=9x");
    struct Case {
        QString chunk;
        QString kept;
    };
    const Case cases[] = {
        {status.arg(1) + "\r" + status.arg(2) + "\r" + status.arg(3) + "\r", status.arg(3) + "\r"},
        {status.arg(1) + "\r[h264 @ 0x1] error while decoding MB 1 2\n" + status.arg(2) + "\r",
         "[h264 @ 0x1] error while decoding MB 1 2\n" + status.arg(2) + "\r"},
        {status.arg(1) + "\r\n" + status.arg(2) + "\r\nvideo:10kB audio:1kB\n",
         status.arg(2) + "\r\nvideo:10kB audio:1kB\n"},
        // The end of a line begun in the last read, and one this read cuts.
        {"=1k speed=9x\r" + status.arg(1) + "\r" + status.arg(2).left(20),
         "=1k speed=9x\r" + status.arg(1) + "\r" + status.arg(2).left(20)},
        {QStringLiteral("Press [q] to stop\n"), QStringLiteral("Press [q] to stop\n")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withLastStatusLineOnly(c.chunk), c.kept) << c.chunk.toStdString();
}

TEST(MultiPassParsing, WorkedExampleAndGates)
{
    Parsed p;
    parseMultiPassStatus(kLine, p.item, p.counters, true);
    EXPECT_EQ(p.item.EncodedFileSize, QStringLiteral("500.00 KB   (1.95 MB)"));
    EXPECT_DOUBLE_EQ(p.item.Encoding_Progress, 25.0);
    EXPECT_EQ(p.item.qValue, 28);

    // A size of 0 changes nothing.
    Parsed zero;
    zero.item.qValue = 3;
    parseMultiPassStatus(progressLine(QStringLiteral("       0kB"), QStringLiteral("00:00:00.00")), zero.item,
                         zero.counters, true);
    EXPECT_EQ(zero.item.qValue, 3);
    EXPECT_EQ(zero.item.EncodedFileSize, QString());

    // A size with a time under a second: progress 0, quantiser read, no size text.
    Parsed early;
    early.item.Encoding_Progress = 55;
    parseMultiPassStatus(
        progressLine(QStringLiteral("      10kB"), QStringLiteral("00:00:00.50"), QStringLiteral("20.0")), early.item,
        early.counters, true);
    EXPECT_EQ(early.item.Encoding_Progress, 0.0);
    EXPECT_EQ(early.item.qValue, 20);
    EXPECT_EQ(early.item.EncodedFileSize, QString());

    // The quantiser is left alone where the caller does not read it.
    Parsed final;
    final.item.qValue = 9;
    parseMultiPassStatus(kLine, final.item, final.counters, false);
    EXPECT_EQ(final.item.qValue, 9);
}
