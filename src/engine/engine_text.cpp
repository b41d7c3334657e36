#include "engine/engine_text.h"

#include "batch/time_helpers.h"

#include <cmath>
#include <limits>

namespace kestrova::engine {

qsizetype findText(const QString& text, QStringView needle, qsizetype from)
{
    if (from < 0)
        from = 0;
    return text.indexOf(needle, from, Qt::CaseInsensitive);
}

double numericValue(const QString& text)
{
    return leadingNumber(text);
}

Integer truncToInteger(double value)
{
    return clampedInteger(value);
}

QString ConvertToMB(quint64 bytes)
{
    struct Unit {
        quint64 from;
        double divisor;
        const char* name;
    };
    static const Unit units[] = {
        {1099511627776ULL, 1099511627776.0, " TB"},
        {1073741824ULL, 1073741824.0, " GB"},
        {1048576ULL, 1048576.0, " MB"},
        {1024ULL, 1024.0, " KB"},
        {0ULL, 1.0, " Bytes"},
    };
    for (const Unit& unit : units) {
        if (bytes >= unit.from) {
            const double quotient = double(bytes) / unit.divisor;
            const QString suffix = QString::fromLatin1(unit.name);
            if (quotient > 0)
                return QString::number(quotient, 'f', 2) + suffix;
            return QStringLiteral("0") + suffix;
        }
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

QString twoDigits(Integer value)
{
    return QStringLiteral("%1").arg(value < 0 ? -value : value, 2, 10, QLatin1Char('0'));
}

QString elapsedTimeText(Integer seconds)
{
    const Integer h = seconds / 3600;
    const Integer m = (seconds % 3600) / 60;
    const Integer s = seconds % 60;
    if (seconds >= 3600)
        return twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
    return twoDigits(m) + QLatin1Char(':') + twoDigits(s);
}

QString remainingTimeText(Integer seconds, double progress, const QString& playTime)
{
    const double duration = timeTextSeconds(playTime);
    const Integer total = duration > 0 ? truncToInteger(duration) : 0;
    if (total <= 0 || !std::isfinite(progress))
        return QString();
    const double t = double(total);
    const double percent = progress * (t / 100.0) * 100.0 / t;
    if (!std::isfinite(percent))
        return QString();
    const Integer p = truncToInteger(percent);
    if (p < 1 || p > 100)
        return QString();
    const double e = double(seconds);
    const Integer r = truncToInteger(e / (double(p) / 100.0) - e);
    const Integer h = r / 3600;
    const Integer m = (r % 3600) / 60;
    const Integer s = r % 60;
    if (r >= 3600)
        return QLatin1Char('-') + twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
    return QLatin1Char('-') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
}

bool FFmpegErrorChecking(const QString& text)
{
    // Fragments of ffmpeg's own messages, used exactly as they stand; the
    // one entry with a second text needs both anywhere in the output.
    struct Test {
        const char16_t* first;
        const char16_t* second;
    };
    static const Test tests[] = {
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
    };
    if (text.isEmpty())
        return false;
    for (const Test& test : tests) {
        if (!containsText(text, QStringView(test.first)))
            continue;
        if (test.second && !containsText(text, QStringView(test.second)))
            continue;
        return true;
    }
    return false;
}

} // namespace kestrova::engine
