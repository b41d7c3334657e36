#include "batch/time_helpers.h"

#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace kestrova {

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

Integer timeTextWholeSeconds(const QString& text)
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
    const auto whole = Integer(std::trunc(seconds));
    const Integer h = whole / 3600;
    const double r = seconds - double(h * 3600);
    const Integer m = Integer(std::trunc(r)) / 60;
    const Integer s = Integer(std::trunc(r - double(m * 60)));
    const auto two = [](Integer v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

double RoundToDecimals(double value, Integer divisor)
{
    const double d = double(divisor);
    return std::round(value * d) / d;
}

Picture ScalePictureToFit(const Picture& picture, Integer boxWidth, Integer boxHeight)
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
