#include "batch/time_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kestrova;

// Every time text of the program (play times, trimming texts, ffmpeg's
// "time=") goes through one reader.
TEST(TimeHelpers, TextsToSeconds)
{
    const std::pair<const char*, double> texts[] = {
        {"01:02:03.45", 3723.45},
        {"1:02:03.45", 3723.45},
        {"00:01:30.50", 90.5},
        {"100:00:00.00", 360000},
        {"00:00:10.99", 10.99},
        {"N/A", 0},
        {"", 0},
        {"00:00", 0},
        // Without decimals, and with blanks around it.
        {"1:02:03", 3723},
        {"01:00:00", 3600},
        {"  01:02:03 ", 3723},
        {"  00:00:10.00 ", 10},
        // A text without a colon is a number of seconds.
        {"90", 90},
        {"2", 2},
    };
    for (const auto& [text, want] : texts) {
        EXPECT_DOUBLE_EQ(timeTextSeconds(QString::fromUtf8(text)), want) << text;
        EXPECT_EQ(timeTextWholeSeconds(QString::fromUtf8(text)), qint64(std::trunc(want))) << text;
    }
    // A negative time of a fraction of a second stays below one second.
    EXPECT_LT(timeTextSeconds(QStringLiteral("-00:00:00.04")), 1.0);
    // Beyond the range of a whole number: held at its end.
    EXPECT_EQ(timeTextWholeSeconds(QStringLiteral("99999999999999999999:00:00")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(timeTextWholeSeconds(QStringLiteral("-99999999999999999999:00:00")), std::numeric_limits<qint64>::min());
}

TEST(TimeHelpers, SecondsToText)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"},
        {3723.9, "01:02:03"},
        {59.99, "00:00:59"},
        {360000, "100:00:00"},
        {3600, "01:00:00"},
        {-5, "00:00:00"},
        // Lengths no source has are held at 1e15 seconds.
        {1e300, "277777777777:46:40"},
        {std::numeric_limits<double>::infinity(), "277777777777:46:40"},
    };
    for (const auto& [seconds, want] : cases)
        EXPECT_EQ(SecondsToHMS(seconds), QString::fromUtf8(want)) << seconds;
}

TEST(TimeHelpers, RoundingAndLeadingNumbers)
{
    EXPECT_DOUBLE_EQ(RoundToDecimals(1 / 29.97, 1000), 0.033);
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.0004, 1000), 2.0);
    EXPECT_DOUBLE_EQ(RoundToDecimals(0.26, 10), 0.3);
    EXPECT_DOUBLE_EQ(leadingNumber(QStringLiteral("25 FPS")), 25);
    EXPECT_DOUBLE_EQ(leadingNumber(QStringLiteral(" 29.97fps")), 29.97);
    EXPECT_DOUBLE_EQ(leadingNumber(QStringLiteral("-3dB")), -3);
    EXPECT_DOUBLE_EQ(leadingNumber(QStringLiteral("N/A")), 0);
}

// The status lines' numbers are read in place: to the very double
// QString::toDouble gives, for every plain decimal of up to 15 digits (the
// last bit too), and not at all for the forms left to toDouble.
TEST(TimeHelpers, PlainDecimalsReadAsToDoubleReadsThem)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + int(random() % 15);
        QString text = QString::number(random() % 10);
        for (int d = 1; d < digits; ++d)
            text += QChar(u'0' + int(random() % 10));
        const int point = int(random() % quint64(digits + 1)); // digits before the point
        if (point > 0 && point < digits)
            text.insert(point, QLatin1Char('.'));
        if (random() % 4 == 0)
            text.prepend(QLatin1Char('-'));
        bool ok = false;
        const double expected = text.toDouble(&ok);
        ASSERT_TRUE(ok) << text.toStdString();
        const std::optional<double> read = plainDecimalValue(text);
        ASSERT_TRUE(read.has_value()) << text.toStdString();
        ASSERT_EQ(std::signbit(*read), std::signbit(expected)) << text.toStdString();
        ASSERT_EQ(*read, expected) << text.toStdString();
    }
    for (const char* text : {"", "-", ".", "5.", ".5", "+5", "--5", "1.2.3", "1e5", " 5", "5 ", "0x10",
                             "1234567890123456", "1.234567890123456"})
        EXPECT_FALSE(plainDecimalValue(QString::fromUtf8(text)).has_value()) << text;
    EXPECT_FALSE(plainDecimalValue(QStringLiteral("\u0665")).has_value()) << "an Arabic-Indic digit";
}

TEST(TimeHelpers, ScalePictureToFit)
{
    const struct {
        int w, h;
        int wantW, wantH;
    } cases[] = {
        {128, 72, 140, 78},
        {1920, 1080, 140, 78},
        {100, 400, 22, 90},
    };
    for (const auto& c : cases) {
        QImage source(c.w, c.h, QImage::Format_RGB32);
        source.fill(Qt::red);
        const QImage scaled = ScalePictureToFit(source, 140, 90);
        EXPECT_EQ(scaled.size(), QSize(c.wantW, c.wantH)) << c.w << "x" << c.h;
        EXPECT_EQ(source.size(), QSize(c.w, c.h));
        EXPECT_EQ(QColor(scaled.pixel(c.wantW / 2, c.wantH / 2)), QColor(Qt::red));
    }
    EXPECT_THROW(ScalePictureToFit(QImage(), 140, 90), NilObjectException);
    EXPECT_THROW(ScalePictureToFit(QImage(10000, 1, QImage::Format_RGB32), 140, 90), std::invalid_argument);
}
