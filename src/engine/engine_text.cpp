#include "engine/engine_text.h"

#include "batch/time_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::engine {

namespace {

bool isAsciiText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

qsizetype findText(const QString& text, QStringView needle, qsizetype from)
{
    if (from < 0)
        from = 0;
    // ffmpeg's lines are ASCII (a job reads two a second), and between
    // ASCII texts ignoring the case is lowering A to Z; Qt's folding, which
    // also takes other characters for ASCII letters, reads the rest. Only
    // the characters the search reads need be ASCII: where they all are, a
    // place that fails here fails Qt's folding too, and a character that is
    // not leaves the search to Qt (the text is not scanned once before).
    if (needle.isEmpty() || from > text.size() || !isAsciiText(needle))
        return text.indexOf(needle, from, Qt::CaseInsensitive);
    const QChar* hay = text.constData();
    const qsizetype last = text.size() - needle.size();
    const char16_t first = asciiLower(needle[0].unicode());
    for (qsizetype at = from; at <= last; ++at) {
        const char16_t c = hay[at].unicode();
        if (c >= 0x80)
            return text.indexOf(needle, from, Qt::CaseInsensitive);
        if (asciiLower(c) != first)
            continue;
        qsizetype i = 1;
        while (i < needle.size() && asciiLower(hay[at + i].unicode()) == asciiLower(needle[i].unicode()))
            ++i;
        if (i == needle.size())
            return at;
        if (hay[at + i].unicode() >= 0x80)
            return text.indexOf(needle, from, Qt::CaseInsensitive);
    }
    return -1;
}

double numericValue(const QString& text)
{
    return leadingNumber(text);
}

qint64 truncToInteger(double value)
{
    return clampedInteger(value);
}

QString ConvertToMB(quint64 bytes)
{
    struct Unit {
        quint64 from;
        int shift; // the unit is 2^shift bytes
        const char* name;
    };
    static const Unit units[] = {
        {1ULL << 40, 40, " TB"}, {1ULL << 30, 30, " GB"}, {1ULL << 20, 20, " MB"},
        {1ULL << 10, 10, " KB"}, {0ULL, 0, " Bytes"},
    };
    for (const Unit& unit : units) {
        if (bytes < unit.from)
            continue;
        const QLatin1String suffix(unit.name);
        if (bytes == 0)
            return QLatin1String("0") + suffix;
        if (bytes > (1ULL << 53))
            return QString::number(double(bytes) / double(1ULL << unit.shift), 'f', 2) + suffix;
        // Up to 2^53 bytes the quotient is exact and its text is the
        // hundredths, a half rounded up, as Qt's fixed format writes it:
        // counted in whole numbers (a running job writes two sizes a
        // second).
        const quint64 hundredths = bytes * 100;
        quint64 shown = hundredths >> unit.shift;
        const quint64 rest = hundredths - (shown << unit.shift);
        if (unit.shift > 0 && rest * 2 >= (1ULL << unit.shift))
            ++shown;
        QString text = QString::number(shown / 100);
        text.reserve(text.size() + 3 + suffix.size());
        text.append(QLatin1Char('.'));
        text.append(QChar(char16_t(u'0' + shown % 100 / 10)));
        text.append(QChar(char16_t(u'0' + shown % 10)));
        text.append(suffix);
        return text;
    }
    return QStringLiteral("0 Bytes");
}

QString decimalText(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::max(0, 6 - exponent);
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

namespace {

quint64 magnitude(qint64 value)
{
    return value < 0 ? quint64(0) - quint64(value) : quint64(value);
}

// Appends the digits of `value`, at least two (a zero in front of one).
void appendTwoDigits(QString& text, quint64 value)
{
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (count < 2)
        digits[count++] = u'0';
    while (count > 0)
        text.append(QChar(digits[--count]));
}

// "[-][h:]mm:ss" from the parts' magnitudes; the clock texts are made twice
// a second while a job runs, without a format string.
QString clockText(bool minus, bool withHours, qint64 h, qint64 m, qint64 s)
{
    QString text;
    text.reserve(16);
    if (minus)
        text.append(QLatin1Char('-'));
    if (withHours) {
        appendTwoDigits(text, magnitude(h));
        text.append(QLatin1Char(':'));
    }
    appendTwoDigits(text, magnitude(m));
    text.append(QLatin1Char(':'));
    appendTwoDigits(text, magnitude(s));
    return text;
}

} // namespace

QString twoDigits(qint64 value)
{
    QString text;
    appendTwoDigits(text, magnitude(value));
    return text;
}

QString elapsedTimeText(qint64 seconds)
{
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    return clockText(false, seconds >= 3600, h, m, s);
}

QString remainingTimeText(qint64 seconds, double progress, const QString& playTime)
{
    const double duration = timeTextSeconds(playTime);
    const qint64 total = duration > 0 ? truncToInteger(duration) : 0;
    if (total <= 0 || !std::isfinite(progress))
        return QString();
    const double t = double(total);
    const double percent = progress * (t / 100.0) * 100.0 / t;
    if (!std::isfinite(percent))
        return QString();
    const qint64 p = truncToInteger(percent);
    if (p < 1 || p > 100)
        return QString();
    const double e = double(seconds);
    const qint64 r = truncToInteger(e / (double(p) / 100.0) - e);
    const qint64 h = r / 3600;
    const qint64 m = (r % 3600) / 60;
    const qint64 s = r % 60;
    return clockText(true, r >= 3600, h, m, s);
}

namespace {

// Fragments of ffmpeg's own messages, used exactly as they stand; the one
// entry with a second text needs both anywhere in the output.
struct ErrorTest {
    const char16_t* first;
    const char16_t* second;
};
const ErrorTest errorTests[] = {
    {u"Error initializing complex filters", nullptr},
    {u"srt: Invalid data found when processing input", nullptr},
    {u"Cannot find a matching stream", nullptr},
    {u"Error initializing bitstream filter", nullptr},
    {u"Unknown pixel format req", nullptr},
    {u"unrecognized hwaccel", nullptr},
    {u"not a suitable output format", nullptr},
    {u"No such file or directory", nullptr},
    {u"Filtering and streamcopy cannot be used together", nullptr},
    {u"Invalid input file index", nullptr},
    {u"Conversion failed", nullptr},
    {u"invalid audio channel", nullptr},
    {u"Could not load font", nullptr},
    {u"cannot be used together for the same stream", nullptr},
    {u"Error configuring filters", nullptr},
    {u"is only allowed to be set", nullptr},
    {u"not an encoding option", nullptr},
    {u"Unable to find", nullptr},
    {u"error opening filters", nullptr},
    {u"not found for output", nullptr},
    {u"expected number for async", nullptr},
    {u"matches no streams", nullptr},
    {u"failed to set value", nullptr},
    {u"permission denied", nullptr},
    {u"invalid frame size", nullptr},
    {u"unable to find a suitable output", nullptr},
    {u"incorrect codec parameter", nullptr},
    {u"encoding failed", nullptr},
    {u"resampling with input", nullptr},
    {u"No such filter: 'drawtext'", nullptr},
    {u"not within the main", nullptr},
    {u"Error while opening encoder", nullptr},
    {u"Invalid value", u"for option"},
    {u"Can not resample", nullptr},
    {u"Unrecognized option", nullptr},
    {u"Unknown encoder", nullptr},
    // A muxer's warning, after which ffmpeg still ends with 0.
    {u"output file will be unreadable", nullptr},
    // A file that could not be finished (a full disk, a lost folder):
    // ffmpeg says so and still ends with 0.
    {u"No space left on device", nullptr},
    {u"Error writing trailer", nullptr},
    {u"Error closing file", nullptr},
};

} // namespace

QStringList ffmpegErrorTexts()
{
    QStringList texts;
    for (const ErrorTest& test : errorTests)
        texts << (test.second ? QString::fromUtf16(test.first) + QStringLiteral(" x ") + QString::fromUtf16(test.second)
                              : QString::fromUtf16(test.first));
    return texts;
}

bool isFfmpegLastWordsLine(const QString& line)
{
    // Each is written at the start of its line, with nothing before it,
    // just before ffmpeg leaves (its clean-up, then its exit).
    static const char16_t* const lastWords[] = {
        u"Conversion failed!",
        u"Error marking filters as finished",
        u"Failed to inject frame into filter network",
        u"Error while processing the decoded data for stream",
        u"Error while filtering:",
        u"Error reinitializing filters!",
        u"Video encoding failed",
        u"Audio encoding failed",
        u"Subtitle encoding failed",
        u"Error opening input files:",
        u"Error opening output files:",
        u"Error initializing complex filters",
        u"Error splitting the argument list:",
        u"Exiting normally, received signal",
        u"Error while add the frame to buffer source(",
    };
    for (const char16_t* words : lastWords) {
        if (line.startsWith(QStringView(words)))
            return true;
    }
    return false;
}

bool isStatusLine(const QString& line)
{
    return (line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("size=")))
        && line.contains(QLatin1String("time="));
}

bool FFmpegErrorChecking(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const ErrorTest& test : errorTests) {
        if (!containsText(text, QStringView(test.first)))
            continue;
        if (test.second && !containsText(text, QStringView(test.second)))
            continue;
        return true;
    }
    return false;
}

QString ffmpegErrorLine(const QString& text)
{
    if (!FFmpegErrorChecking(text))
        return {};
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (const ErrorTest& test : errorTests) {
            if (containsText(line, QStringView(test.first))
                && (!test.second || containsText(text, QStringView(test.second))))
                return line.trimmed();
        }
    }
    return {};
}

QStringList outsideTextsOfRun(const QStringList& arguments, const QStringList& files)
{
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        // Shorter texts hold no message; cutting them out could only cut
        // into ffmpeg's own words.
        if (text.size() >= 4 && !texts.contains(text))
            texts << text;
    };
    const auto addPath = [&add](const QString& path) {
        add(path);
        const QString name = path.section(QLatin1Char('/'), -1);
        add(name);
        add(name.section(QLatin1Char('.'), 0, -2));
        // A segment pattern ("name_%03d.ts") is written as its numbered
        // files: their common beginning.
        add(name.section(QLatin1Char('%'), 0, 0));
    };
    for (const QString& argument : arguments) {
        // Option names are ffmpeg's own words.
        if (argument.startsWith(QLatin1Char('-')) && !argument.contains(QLatin1Char('/')))
            continue;
        addPath(argument);
        // A tag or an option list ("title=...", "key=value:...") echoes its
        // value.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals >= 0)
            add(argument.mid(equals + 1));
    }
    for (const QString& file : files)
        addPath(file);
    // The longest first, so that a name is cut out whole before a part of it.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return texts;
}

QString withoutOutsideTexts(const QString& text, const QStringList& outsideTexts)
{
    QString result = text;
    // Each text leaves a mark that is in no message, so that what stood on
    // both sides of it cannot join into one.
    for (const QString& outside : outsideTexts)
        result.replace(outside, QStringLiteral("\u00b7"), Qt::CaseSensitive);
    return result;
}

} // namespace kestrova::engine
