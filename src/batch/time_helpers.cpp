#include "batch/time_helpers.h"

#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace kestrova {

std::optional<double> plainDecimalValue(QStringView text)
{
    // Up to 15 digits in all: the digits make an integer below 2^53, and the
    // value is that integer over a power of ten up to 10^15, both held
    // exactly by a double, so that the one rounding of the division gives
    // the double nearest the decimal, as toDouble does.
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int mostDigits = 15;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const bool negative = n > 0 && text[0] == QLatin1Char('-');
    if (negative)
        ++i;
    quint64 digits = 0;
    int count = 0;
    int whole = 0;
    int fraction = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++count > mostDigits)
                return std::nullopt;
            digits = digits * 10 + quint64(c - u'0');
            ++(point ? fraction : whole);
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (whole == 0 || (point && fraction == 0))
        return std::nullopt;
    const double value = double(digits) / powersOfTen[fraction];
    return negative ? -value : value;
}

namespace {

// The number a text starts with (after blanks); read in place, as the
// progress lines of a running job come through here twice a second.
std::optional<double> leadingNumberOf(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    bool digits = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (const std::optional<double> plain = plainDecimalValue(text.mid(start, i - start)))
        return plain;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double leadingNumberOrZero(QStringView text)
{
    return leadingNumberOf(text).value_or(0.0);
}

} // namespace

std::optional<double> leadingNumberIfAny(const QString& text)
{
    return leadingNumberOf(text);
}

double leadingNumber(const QString& text)
{
    return leadingNumberOrZero(text);
}

double timeTextSeconds(const QString& text)
{
    const QStringView view(text);
    const qsizetype first = view.indexOf(QLatin1Char(':'));
    if (first < 0)
        return leadingNumberOrZero(view);
    // Hours, minutes, and everything after the second colon for the seconds.
    const qsizetype second = view.indexOf(QLatin1Char(':'), first + 1);
    const QStringView hours = view.left(first);
    const QStringView minutes = second < 0 ? view.mid(first + 1) : view.mid(first + 1, second - first - 1);
    const QStringView seconds = second < 0 ? QStringView() : view.mid(second + 1);
    return leadingNumberOrZero(hours) * 3600.0 + leadingNumberOrZero(minutes) * 60.0 + leadingNumberOrZero(seconds);
}

qint64 timeTextWholeSeconds(const QString& text)
{
    return clampedInteger(timeTextSeconds(text));
}

QString SecondsToHMS(double seconds)
{
    if (!(seconds > 0)) // negative, zero or not a number
        seconds = 0;
    // Far beyond any real length; keeps the hour arithmetic in range.
    constexpr double longest = 1e15;
    if (seconds > longest)
        seconds = longest;
    const auto whole = qint64(std::trunc(seconds));
    const qint64 h = whole / 3600;
    const double r = seconds - double(h * 3600);
    const qint64 m = qint64(std::trunc(r)) / 60;
    const qint64 s = qint64(std::trunc(r - double(m * 60)));
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

double RoundToDecimals(double value, qint64 divisor)
{
    const double d = double(divisor);
    return std::round(value * d) / d;
}

Picture ScalePictureToFit(const Picture& picture, qint64 boxWidth, qint64 boxHeight)
{
    if (picture.isNull())
        throw NilObjectException("no picture to scale");
    const double factor = std::min(double(boxHeight) / picture.height(), double(boxWidth) / picture.width());
    const int w = int(std::trunc(picture.width() * factor));
    const int h = int(std::trunc(picture.height() * factor));
    if (w <= 0 || h <= 0)
        throw std::invalid_argument("scaled picture would be empty");
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), picture, picture.rect());
    painter.end();
    return result;
}

} // namespace kestrova
