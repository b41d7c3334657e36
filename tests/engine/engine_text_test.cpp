/*
 * Checks the engine's text helpers by calling them directly, with no job, file or ffmpeg process
 * involved. Sizes, decimals and clock texts are compared with literal answers, while size rounding
 * and the case-blind search are also compared with Qt's own results over many inputs. The error
 * check is first tried on raw log lines. It is then tried behind the two steps that protect it,
 * where outsideTextsOfRun collects a run's own texts and withoutOutsideTexts cuts them from the
 * log before FFmpegErrorChecking reads it. The tests share no state and can run in any order.
 */
#include "engine/engine_text.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kestrova;
using namespace kestrova::engine;

TEST(EngineText, SizeTexts)
{
    // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB and reads 1024.00, not 1.00 MB. Zero is the one size written without decimals.
    const struct {
        quint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},          {1023, "1023.00 Bytes"}, {1024, "1.00 KB"},       {1536, "1.50 KB"},
        {1048575, "1024.00 KB"}, {5242880, "5.00 MB"},    {1073741824, "1.00 GB"}, {1099511627776ULL, "1.00 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToMB(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// The size text is Qt's fixed format of the quotient with two decimals:
// an exact half goes up (78.125 MB, 1.625 KB), and so do ffmpeg's sizes
// (kilobytes of 1000 bytes) over the whole range, up to and past the
// sizes a double holds exactly.
TEST(EngineText, SizeTextsRoundAsQtsFixedFormat)
{
    const auto qtText = [](quint64 bytes) {
        const struct {
            quint64 from;
            double divisor;
            const char* name;
        } units[] = {{1ULL << 40, 1099511627776.0, " TB"},
                     {1ULL << 30, 1073741824.0, " GB"},
                     {1ULL << 20, 1048576.0, " MB"},
                     {1ULL << 10, 1024.0, " KB"},
                     {0, 1.0, " Bytes"}};
        // The rows run from the largest unit down and the first that fits wins, so the order
        // matters: 1536 passes over TB, GB and MB, stops at KB and gives 1.50.
        for (const auto& unit : units) {
            if (bytes >= unit.from)
                return bytes == 0 ? QStringLiteral("0 Bytes")
                                  : QString::number(double(bytes) / unit.divisor, 'f', 2) + QLatin1String(unit.name);
        }
        // Not reached, since the last row starts at 0 and takes any size; it gives the lambda a
        // value on its closing path.
        return QString();
    };
    // 81920000 / 1048576 is exactly 78.125 and has an exact double, so this is a true tie;
    // rounding half to even would give 78.12.
    EXPECT_EQ(ConvertToMB(81920000), QStringLiteral("78.13 MB"));
    EXPECT_EQ(ConvertToMB(1664), QStringLiteral("1.63 KB"));
    // From 2^53 on, a double skips odd integers: 2^53 + 1 becomes 2^53, and the largest quint64
    // becomes 2^64, which reads 16777216.00 TB.
    std::vector<quint64> sizes{1,
                               9,
                               10,
                               1023,
                               1664,
                               400000,
                               81920000,
                               (1ULL << 53) - 1,
                               1ULL << 53,
                               (1ULL << 53) + 1,
                               (1ULL << 60) + 12345,
                               std::numeric_limits<quint64>::max()};
    // Shifts 50 and 60 have no unit of their own and must stay in TB: 2^50 reads 1024.00 TB.
    for (int shift = 10; shift <= 60; shift += 10) {
        for (const quint64 near : {(1ULL << shift) - 1, 1ULL << shift, (1ULL << shift) + 1})
            sizes.push_back(near);
    }
    // Growing by half covers the range in few steps: 1, 8, 19, 35 and so on. The + 7 is needed,
    // because 1 * 3 / 2 is 1 in integers and the loop would never end.
    for (quint64 kilobytes = 1; kilobytes < 40000000; kilobytes = kilobytes * 3 / 2 + 7)
        sizes.push_back(kilobytes * 1000);
    for (quint64 kilobytes = 1; kilobytes < 200000; kilobytes += 13)
        sizes.push_back(kilobytes * 1000);
    // ASSERT stops at the first mismatch, so one wrong rounding rule doesn't print thousands of
    // failures.
    for (const quint64 bytes : sizes)
        ASSERT_EQ(ConvertToMB(bytes), qtText(bytes)) << bytes;
}

TEST(EngineText, DecimalTextKeepsTheDigitsOfTheMeasurement)
{
    // In doubles this difference is about -1.1999999999999993; the noise must not reach the text.
    EXPECT_EQ(decimalText(-23 - (-21.8)), QStringLiteral("-1.2"));
    EXPECT_EQ(decimalText(18.1 - 1), QStringLiteral("17.1"));
    EXPECT_EQ(decimalText(596), QStringLiteral("596"));
    EXPECT_EQ(decimalText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(decimalText(-5), QStringLiteral("-5"));
    EXPECT_EQ(decimalText(16.0 / 9.0), QStringLiteral("1.777778"));
    EXPECT_EQ(decimalText(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(decimalText(0), QStringLiteral("0"));
    // Negative zero loses its sign, which a plain number format would print as "-0".
    EXPECT_EQ(decimalText(-0.0), QStringLiteral("0"));
}

TEST(EngineText, ClockTexts)
{
    EXPECT_EQ(twoDigits(0), QStringLiteral("00"));
    EXPECT_EQ(twoDigits(5), QStringLiteral("05"));
    // The sign is dropped, and two digits are a minimum width: 123 below is not cut.
    EXPECT_EQ(twoDigits(-7), QStringLiteral("07"));
    EXPECT_EQ(twoDigits(123), QStringLiteral("123"));
    EXPECT_EQ(elapsedTimeText(0), QStringLiteral("00:00"));
    EXPECT_EQ(elapsedTimeText(1), QStringLiteral("00:01"));
    EXPECT_EQ(elapsedTimeText(3599), QStringLiteral("59:59"));
    // The hours field appears from 3600 seconds on; it neither wraps at 24 nor stops at two
    // digits.
    EXPECT_EQ(elapsedTimeText(3600), QStringLiteral("01:00:00"));
    EXPECT_EQ(elapsedTimeText(360000), QStringLiteral("100:00:00"));

    const QString playTime = QStringLiteral("00:10:00.00");
    EXPECT_EQ(remainingTimeText(10, 0.5, playTime), QString());
    // 10 s for 3 % means about 333.3 s in total, so 323.3 s remain, cut to 5 min 23 s. At 0.5 %
    // above there is no estimate yet.
    EXPECT_EQ(remainingTimeText(10, 3, playTime), QStringLiteral("-05:23"));
    EXPECT_EQ(remainingTimeText(10, 100, playTime), QStringLiteral("-00:00"));
    EXPECT_EQ(remainingTimeText(7200, 50, playTime), QStringLiteral("-02:00:00"));
    // No duration: no remaining time, and no division by zero.
    EXPECT_EQ(remainingTimeText(10, 50, QStringLiteral("00:00:00.50")), QString());
    EXPECT_EQ(remainingTimeText(10, 50, QString()), QString());
    // NaN compares false with any number, so a lower-bound test such as "percent < 1" would not
    // catch it.
    EXPECT_EQ(remainingTimeText(10, std::numeric_limits<double>::quiet_NaN(), playTime), QString());
}

// The engine's case-blind search finds what Qt's case-insensitive search
// finds, on ffmpeg's ASCII lines and on texts with other characters (some
// of which Qt folds to ASCII letters), from every start.
TEST(EngineText, FindTextIgnoresTheCaseAsQtDoes)
{
    const QString texts[] = {
        QStringLiteral("frame=  250 fps= 25 q=28.0 size=     512kB time=00:00:10.00 bitrate= 419.4kbits/s"),
        QStringLiteral("FRAME=1 FPS=25 Q=-1.0 LSIZE=N/A TIME=00:00:01.00 [q] Size="),
        QStringLiteral("\u212Aelvin s\u017Fize=1 \u00C9t\u00E9 time= Time=\u0130"),
        // Other characters only after an ASCII match, or where a place that
        // starts like the needle goes on (Qt folds \u017F to s), or at the
        // very end.
        QStringLiteral("size=1 time=2 k \u212A s\u017F"),
        QStringLiteral("ss s\u017F"),
        QString(),
    };
    // The needle ending in "!" matches the first text up to its very end and then needs one more
    // character, so a search that reads past the text would show here.
    const QString needles[] = {
        QStringLiteral("size="),
        QStringLiteral("time"),
        QStringLiteral("q="),
        QStringLiteral("FPS="),
        QStringLiteral("k"),
        QStringLiteral("\u00E9T"),
        QStringLiteral("kB time=00:00:10.00 bitrate= 419.4kbits/s!"),
        QStringLiteral("i"),
        QStringLiteral("ss"),
        QStringLiteral(" s"),
        QString(),
    };
    for (const QString& text : texts) {
        for (const QString& needle : needles) {
            // Starts run from one before the text to one past its end, so out-of-range starts are
            // covered too.
            for (qsizetype from = -1; from <= text.size() + 1; ++from) {
                // Qt counts a negative start from the end of the text, whereas findText takes it
                // as the beginning; hence the clamp to 0 on Qt's side.
                ASSERT_EQ(findText(text, needle, from),
                          text.indexOf(needle, std::max<qsizetype>(from, 0), Qt::CaseInsensitive))
                    << text.toStdString() << " / " << needle.toStdString() << " from " << from;
            }
        }
    }
}

TEST(EngineText, ErrorCheck)
{
    // "Invalid value" is no error by itself; it counts together with "for option", in either order
    // and even on another line. The upper-case encoder line shows that case is ignored.
    const struct {
        const char* log;
        bool error;
    } cases[] = {
        {"", false},
        {"frame=  25 fps=0.0 q=-1.0 Lsize=      19kB time=00:00:01.00 bitrate= 152.9kbits/s speed=20x\n"
         "video:14kB audio:4kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 6.2%",
         false},
        {"Invalid value 'x'", false},
        {"Invalid value 'x'\nError setting option for option", true},
        {"for option first, then Invalid value", true},
        {"UNKNOWN ENCODER 'nosuchenc'", true},
        {"Unable to find a suitable output format for 'out.xyz'", true},
        {"/in/a.mp4: Permission denied", true},
        {"Conversion failed!", true},
        {"Unrecognized option 'min_seg_duration'.", true},
        {"[srt @ 0x1] srt: Invalid data found when processing input", true},
        // A muxer's warning after which ffmpeg still ends with 0.
        {"[mov @ 0x1] yuv420p rawvideo cannot be written to mov, output file will be unreadable", true},
        // An output that could not be finished, after which ffmpeg still
        // ends with 0.
        {"Error writing trailer of out.mkv: No space left on device", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FFmpegErrorChecking(QString::fromUtf8(c.log)), c.error) << c.log;
}

// ffmpeg repeats a run's paths and values inside its own messages: cut out,
// they no longer read as errors; ffmpeg's own words around them still do.
TEST(EngineText, ErrorCheckIsBlindToTheRunsOwnTexts)
{
    const QString out = QStringLiteral("/tmp/Conversion failed - take 2.mp4");
    const QStringList arguments{"-i",        "/in/Unable to find my way.mp4",  "-c:a", "aac",
                                "-metadata", "title=Invalid value for option", "-y",   out};
    // The list holds more than whole arguments: file names with and without their extension, and
    // the value after "title=", since ffmpeg may print just that part.
    const QStringList outside = outsideTextsOfRun(arguments, {QStringLiteral("/in/Unable to find my way.mp4"), out});
    for (const char* text : {"/in/Unable to find my way.mp4", "Unable to find my way", "Invalid value for option",
                             "Conversion failed - take 2.mp4", "Conversion failed - take 2"})
        EXPECT_TRUE(outside.contains(QString::fromUtf8(text))) << text;
    // Option names and plain values such as a codec's name stay out, so cutting leaves ffmpeg's
    // own "[aac @ 0x1]" prefix whole.
    EXPECT_FALSE(outside.contains(QStringLiteral("-metadata")));
    EXPECT_FALSE(outside.contains(QStringLiteral("aac")));

    // The segment name "take 2_001.ts" contains the output's name without its extension, so that
    // shorter entry is what clears it. In the "No such file" line the path goes and the error
    // words remain.
    const struct {
        QString log;
        bool error;
    } cases[] = {
        {"Codec AVOption reservoir (use bit reservoir) specified for output file #0 (" + out + ") has not been used",
         false},
        {"[aac @ 0x1] Unable to find my way", false},
        {"[mp4 @ 0x1] note: Invalid value for option", false},
        {"Segment 'Conversion failed - take 2_001.ts' done", false},
        {out + ": No such file or directory", true},
        {"[aac @ 0x1] Unknown encoder 'nosuchenc'", true},
        {"Conversion failed!", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FFmpegErrorChecking(withoutOutsideTexts(c.log, outside)), c.error) << c.log.toStdString();
    // Ties the published list to the check: an entry added to ffmpegErrorTexts that
    // FFmpegErrorChecking does not recognise by itself fails here.
    for (const QString& text : ffmpegErrorTexts())
        EXPECT_TRUE(FFmpegErrorChecking(text)) << text.toStdString();
}
