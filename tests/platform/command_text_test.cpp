/*
 * Checks that what quoteArg() and joinCommandLine() write is taken apart by splitCommandLine()
 * into the very values that went in, first for a fixed list and then for random strings. A table
 * then pins the splitter's rules on hand-written text, where splitCommandLineChecked() and
 * isBalanced() must agree on whether the quotes close. The last test runs parseCommandWithEnv(),
 * which takes leading set parts off a command and lays them over a base environment.
 */
#include "platform/command_text.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestrova::platform;

namespace {

// Values that a careless quoting rule or splitter would take apart, expand or
// change.
const QStringList& hostileValues()
{
    // The first value is a null QString, which Qt compares equal to an empty one; it passes if one
    // empty argument comes back, and fails if none does.
    static const QStringList values{
        QString(),
        QStringLiteral(" "),
        QStringLiteral("   "),
        QStringLiteral("a b"),
        QStringLiteral("\""),
        QStringLiteral("\"\""),
        QStringLiteral("a\"b"),
        QStringLiteral("\\"),
        QStringLiteral("\\\\"),
        QStringLiteral("C:\\dir\\"),
        QStringLiteral("trailing\\"),
        QStringLiteral("\\\""),
        QStringLiteral("a\\\"b"),
        QStringLiteral("$HOME"),
        QStringLiteral("$(id)"),
        QStringLiteral("${PATH}"),
        QStringLiteral("`id`"),
        QStringLiteral("a;b"),
        QStringLiteral("a|b"),
        QStringLiteral("a & b && c"),
        QStringLiteral("~"),
        QStringLiteral("*.mkv"),
        QStringLiteral("line1\nline2"),
        QStringLiteral("cr\r\nlf"),
        QStringLiteral("\ttab"),
        QStringLiteral("-y"),
        QStringLiteral("-i"),
        QStringLiteral("a\" -y \"b $(id) ;x.mkv"),
        QStringLiteral("title=\"x\""),
        QString::fromUtf8("Überschrift – 日本語 🎬"),
        QString::fromUtf8("\xC2\xA0nbsp\xE2\x80\xA8"),
        QStringLiteral("%TEMP%"),
        QStringLiteral("'single'"),
    };
    return values;
}

// Each of up to 24 rounds adds a character, an emoji's two units or nothing, so the result may be
// empty and is never over 48 units. Kinds 0 and 1 share a branch, so half the rounds on average
// draw from the specials.
QString randomString(std::mt19937& rng)
{
    static const QString specials = QString::fromUtf8(" \t\r\n\"\\$`;|&-'~*?=:%éж€😀\xC2\xA0");
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> pick(0, int(specials.size()) - 1);
    std::uniform_int_distribution<int> ascii(0x20, 0x7e);
    // The range stops just below the surrogates, which begin at 0xd800, so one unit drawn from it
    // is never half a pair.
    std::uniform_int_distribution<int> bmp(0xa0, 0xd7ff);
    QString s;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        switch (kind(rng)) {
        case 0:
        case 1: {
            // Whole characters from the specials (an emoji is two UTF-16 units).
            const int at = pick(rng);
            // Landing on an emoji's first unit takes both; landing on its second adds nothing,
            // since half a pair is no valid text.
            if (specials[at].isHighSurrogate())
                s += specials.mid(at, 2);
            else if (!specials[at].isLowSurrogate())
                s += specials[at];
            break;
        }
        case 2:
            s += QChar(ascii(rng));
            break;
        default:
            s += QChar(char16_t(bmp(rng)));
            break;
        }
    }
    return s;
}

QString randomBlanks(std::mt19937& rng, int minimum)
{
    static const QString blanks = QStringLiteral(" \t\r\n");
    std::uniform_int_distribution<int> count(minimum, 3);
    std::uniform_int_distribution<int> pick(0, 3);
    QString s;
    for (int i = count(rng); i > 0; --i)
        s += blanks[pick(rng)];
    return s;
}

} // namespace

TEST(CommandText, QuotedValuesSplitBackWhole)
{
    for (const QString& value : hostileValues()) {
        const QString quoted = quoteArg(value);
        EXPECT_TRUE(quoted.startsWith(u'"') && quoted.endsWith(u'"')) << quoted.toStdString();
        EXPECT_TRUE(isBalanced(quoted)) << quoted.toStdString();
        EXPECT_EQ(splitCommandLine(quoted), QStringList{value}) << quoted.toStdString();
    }
    // All of them in one command text, separated by assorted blanks.
    QString text = QStringLiteral("  ffmpeg");
    QStringList expected{QStringLiteral("ffmpeg")};
    for (const QString& value : hostileValues()) {
        // The newline after each value puts separating newlines and quoted ones into the same
        // text; only the quoted ones may survive the split.
        text += QStringLiteral("  \t") + quoteArg(value) + QStringLiteral("\n");
        expected << value;
    }
    EXPECT_EQ(splitCommandLine(text), expected);
    // The joined text differs from the one above, as plain values go unquoted there; only the
    // split lists have to match.
    EXPECT_EQ(splitCommandLine(joinCommandLine(expected)), expected);
}

TEST(CommandText, RandomValuesRoundTrip)
{
    // The fixed seed gives the same strings on each run of a build, so a failing value can be met
    // again.
    std::mt19937 rng(20240611u);
    for (int round = 0; round < 3000; ++round) {
        const QString value = randomString(rng);
        ASSERT_EQ(splitCommandLine(quoteArg(value)), QStringList{value}) << quoteArg(value).toStdString();
        ASSERT_EQ(splitCommandLine(joinCommandLine({value})), QStringList{value})
            << joinCommandLine({value}).toStdString();
    }
    for (int round = 0; round < 500; ++round) {
        std::uniform_int_distribution<int> count(0, 6);
        QStringList args;
        QString text = randomBlanks(rng, 0);
        for (int i = count(rng); i > 0; --i) {
            args << randomString(rng);
            // At least one blank has to follow, because quoted pieces that touch are one argument:
            // "a""b" reads as ab.
            text += quoteArg(args.last()) + randomBlanks(rng, 1);
        }
        ASSERT_EQ(splitCommandLine(text), args) << text.toStdString();
        ASSERT_EQ(splitCommandLine(joinCommandLine(args)), args) << joinCommandLine(args).toStdString();
    }
}

TEST(CommandText, SplitterRules)
{
    // balanced is false where the text ends inside quotes; the arguments read up to there are
    // expected all the same.
    struct Case {
        const char* text;
        QStringList expected;
        bool balanced;
    };
    // Two rows traced: in a\"b c" the backslash stands outside quotes and is kept, then the quote
    // opens and b c joins on, giving a\b c. In "a\" the backslash is inside, so it makes the
    // second quote a plain character, nothing closes the first, and the result is a" and
    // unbalanced.
    const Case cases[] = {
        {"", {}, true},
        {" \t\r\n ", {}, true},
        {"-i  in.mkv   -c:v  copy ", {"-i", "in.mkv", "-c:v", "copy"}, true},
        {"-timecode \"\" -y", {"-timecode", "", "-y"}, true},
        {"\"\"", {""}, true},
        {"\"\"\"\"", {""}, true},
        {"-metadata title=\"a b\" out", {"-metadata", "title=a b", "out"}, true},
        {"pre\"mid dle\"post", {"premid dlepost"}, true},
        {"\"a\"\"b\"", {"ab"}, true},
        // Outside quotes a backslash is a plain character.
        {"C:\\dir\\file.mkv", {"C:\\dir\\file.mkv"}, true},
        {"a\\ b", {"a\\", "b"}, true},
        {"a\\\"b c\"", {"a\\b c"}, true},
        // Inside quotes only \" and \\ are escapes.
        {"\"a\\b\\\\c\\\"d\"", {"a\\b\\c\"d"}, true},
        {"\"\\n\"", {"\\n"}, true},
        // No expansion of any kind.
        {"$HOME ~ *.mkv `id` $(id) a;b a|b a&&b", {"$HOME", "~", "*.mkv", "`id`", "$(id)", "a;b", "a|b", "a&&b"}, true},
        {"echo > out.txt 2>&1", {"echo", ">", "out.txt", "2>&1"}, true},
        // Quoted newlines and tabs stay in the argument.
        {"\"a\nb\tc\"", {"a\nb\tc"}, true},
        // An open quote runs to the end of the text.
        {"-i \"unfinished name.mkv", {"-i", "unfinished name.mkv"}, false},
        {"\"a\\\"", {"a\""}, false},
        {"x \"", {"x", ""}, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const SplitResult result = splitCommandLineChecked(text);
        EXPECT_EQ(result.args, c.expected) << c.text;
        EXPECT_EQ(result.balanced, c.balanced) << c.text;
        EXPECT_EQ(isBalanced(text), c.balanced) << c.text;
    }
}

TEST(CommandText, JoinQuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(joinCommandLine({"ffmpeg", "-i", "/tmp/in.mkv", "-c:v", "libx264"}),
              QStringLiteral("ffmpeg -i /tmp/in.mkv -c:v libx264"));
    EXPECT_EQ(joinCommandLine({"-timecode", ""}), QStringLiteral("-timecode \"\""));
    // The blank and the double quotes force quoting; the backslash in the last value does not,
    // since outside quotes it is plain already.
    EXPECT_EQ(joinCommandLine({"a b", "say \"hi\"", "back\\slash"}),
              QStringLiteral("\"a b\" \"say \\\"hi\\\"\" back\\slash"));
}

// A prefix is a run of set NAME=value parts, each ended by && with blanks on both sides, and set
// may be in capitals. After the first part that is no set, && is an ordinary argument, so the
// third row keeps x, && and y.
TEST(CommandText, EnvironmentPrefix)
{
    QProcessEnvironment base;
    base.insert(QStringLiteral("KEEP"), QStringLiteral("kept"));
    base.insert(QStringLiteral("FC_OLD"), QStringLiteral("old"));

    struct Case {
        QString text;
        bool ok;
        QList<QPair<QString, QString>> vars;
        QStringList args;
    };
    const QString dir = QStringLiteral("/tmp/my fonts \"x\" $(id)");
    // The refused rows each break a rule: a bad or empty name, no =, no spaced && after the value,
    // no command behind it, or a quote left open.
    const Case cases[] = {
        {QStringLiteral("set fc_config_dir=") + quoteArg(dir) + QStringLiteral(" && set fontconfig_file=")
             + quoteArg(dir + QStringLiteral("/fonts.conf")) + QStringLiteral(" && set fontconfig_path=")
             + quoteArg(dir) + QStringLiteral(" && /usr/bin/ffmpeg -i ") + quoteArg(QStringLiteral("in put.mkv")),
         true,
         {{"fc_config_dir", dir}, {"fontconfig_file", dir + "/fonts.conf"}, {"fontconfig_path", dir}},
         {"/usr/bin/ffmpeg", "-i", "in put.mkv"}},
        {QStringLiteral("ffmpeg -i a.mkv"), true, {}, {"ffmpeg", "-i", "a.mkv"}},
        {QStringLiteral("  set A=1  &&  SET _b2=$(id) && x && y"),
         true,
         {{"A", "1"}, {"_b2", "$(id)"}},
         {"x", "&&", "y"}},
        {QStringLiteral("set FC_OLD=new && x"), true, {{"FC_OLD", "new"}}, {"x"}},
        {QStringLiteral("set EMPTY= && x"), true, {{"EMPTY", ""}}, {"x"}},
        {QStringLiteral("set EMPTY=\"\" && x"), true, {{"EMPTY", ""}}, {"x"}},
        {QStringLiteral("set Q=\"a\\\"b c\" && x"), true, {{"Q", "a\"b c"}}, {"x"}},
        {QStringLiteral("setx A=1 && x"), true, {}, {"setx", "A=1", "&&", "x"}},
        {QStringLiteral("set 1A=x && y"), false, {}, {}},
        {QStringLiteral("set A-B=x && y"), false, {}, {}},
        {QStringLiteral("set =x && y"), false, {}, {}},
        {QStringLiteral("set A && y"), false, {}, {}},
        {QStringLiteral("set A=1 y"), false, {}, {}},
        {QStringLiteral("set A=1&&y"), false, {}, {}},
        {QStringLiteral("set A=1 &&y"), false, {}, {}},
        {QStringLiteral("set A=1 &&"), false, {}, {}},
        {QStringLiteral("set A=1 &&   "), false, {}, {}},
        {QStringLiteral("set A=\"open && y"), false, {}, {}},
    };
    for (const Case& c : cases) {
        const CommandWithEnv parsed = parseCommandWithEnv(c.text, base);
        EXPECT_EQ(parsed.ok, c.ok) << c.text.toStdString();
        EXPECT_EQ(parsed.error.isEmpty(), c.ok) << c.text.toStdString();
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.args, c.args) << c.text.toStdString();
        EXPECT_EQ(parsed.env.value(QStringLiteral("KEEP")), QStringLiteral("kept"));
        // Exactly the base variables plus the ones set.
        QStringList expectedKeys = base.keys();
        for (const auto& var : c.vars)
            expectedKeys << var.first;
        // One row sets FC_OLD, which the base already has; without this the expected list would
        // name it twice.
        expectedKeys.removeDuplicates();
        expectedKeys.sort();
        QStringList keys = parsed.env.keys();
        keys.sort();
        EXPECT_EQ(keys, expectedKeys) << c.text.toStdString();
        for (const auto& [name, value] : c.vars) {
            // value() gives an empty string both for a variable set to nothing and for one not
            // set; contains() tells them apart.
            EXPECT_TRUE(parsed.env.contains(name)) << name.toStdString();
            EXPECT_EQ(parsed.env.value(name), value) << name.toStdString();
        }
    }
}
