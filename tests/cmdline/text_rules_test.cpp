/*
 * Checks the helpers that turn numbers and typed text into pieces of a command line. Tables pair
 * each input with the exact text or parts expected, and the last test sends awkward strings
 * through quoting and back through the platform's splitter. No state is shared between the tests,
 * and no tool is run.
 */
#include "cmdline_fixture.h"

#include "cmdline/common/text_rules.h"

namespace kestrova::test {
namespace {

using namespace cmdtext;

TEST(TextRules, NumbersAreWrittenPlainAndLocaleFree)
{
    // 1e-7 and 3e15 are here because default formatting would give them an exponent; both must
    // come out in plain digits.
    const std::pair<double, const char*> numbers[] = {
        {25, "25"},         {29.97, "29.97"},    {-0.25, "-0.25"},           {0.501, "0.501"},
        {250.25, "250.25"}, {1e-7, "0.0000001"}, {3e15, "3000000000000000"}, {0, "0"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(numText(value), QLatin1String(text)) << value;
}

TEST(TextRules, RatesAreOneTokenWithTheirUnit)
{
    // A bare number gains "k", a lower-case "m" becomes "M", and whatever follows the first token
    // is dropped, so "1500k -y x" cannot add options to the line. Text without a number gives an
    // empty token.
    const std::pair<const char*, const char*> rates[] = {
        {"8000", "8000k"},       {"8000k", "8000k"}, {"8M", "8M"}, {" 1.5m", "1.5M"},
        {"1500k -y x", "1500k"}, {"Auto", ""},       {"", ""},     {"-5", "-5k"},
    };
    for (const auto& [text, token] : rates)
        EXPECT_EQ(rateToken(QLatin1String(text)), QLatin1String(token)) << text;
}

TEST(TextRules, FrameRatesReadAsTheLineWritesThem)
{
    // The parts a rate text gives, or none (0 for both) where it gives no
    // rate above 0.
    const struct {
        const char* text;
        double numerator;
        double denominator;
    } rates[] = {
        {"24000/1001", 24000, 1001},
        {"30000/1001", 30000, 1001},
        {"25", 25, 1},
        {"29.97", 29.97, 1},
        {"12.5/1", 12.5, 1},
        {" 50", 50, 1},
        {"25 fps", 25, 1},
        {"ntsc", 0, 0},
        {"pal", 0, 0},
        {"", 0, 0},
        {"abc/1001", 0, 0},
        {"0", 0, 0},
        {"0/1", 0, 0},
        {"25/0", 0, 0},
        {"25/", 0, 0},
        {"-25", 0, 0},
        {"24000/-1001", 0, 0},
    };
    for (const auto& r : rates) {
        SCOPED_TRACE(r.text);
        const std::optional<RateParts> parts = rateParts(QString::fromLatin1(r.text));
        // A numerator of 0 in the table marks a text that must be refused, so "25/0" has to give
        // no value rather than a division by zero.
        ASSERT_EQ(parts.has_value(), r.numerator > 0);
        if (!parts)
            continue;
        EXPECT_EQ(parts->numerator, r.numerator);
        EXPECT_EQ(parts->denominator, r.denominator);
        EXPECT_DOUBLE_EQ(parts->perSecond(), r.numerator / r.denominator);
    }
}

TEST(TextRules, OutsideValuesSplitBackToThemselves)
{
    const char* values[] = {"hvc1", "a b", "say \"hi\"", "back\\slash\\", "", "$(id); `x` | y & z", "line\nbreak"};
    for (const char* value : values) {
        const QString v = QString::fromUtf8(value);
        // The leading "-x" shows that an empty value survives as an argument of its own: the split
        // must give two entries, not one.
        EXPECT_EQ(platform::splitCommandLine(QStringLiteral("-x ") + argText(v)), (QStringList{"-x", v})) << value;
    }
    EXPECT_EQ(argText(QStringLiteral("mp42")), QStringLiteral("mp42"));
    EXPECT_EQ(escapeOptionValue(QStringLiteral("C:\\a'b")), QStringLiteral("C\\:\\\\a\\'b"));
    // Lines count from 1, and the carriage return is not part of the result.
    EXPECT_EQ(lineAt(QStringLiteral("one\r\ntwo\r\n"), 2), QStringLiteral("two"));
    EXPECT_EQ(lineAt(QStringLiteral("one\r\ntwo\r\n"), 4), QString());
}

} // namespace
} // namespace kestrova::test
