/*
 * Turns the body of a version file into one comparable number and tells whether it is above the
 * program's own. readVersionFile cuts out the version text and passes it to versionNumber;
 * isNewerThanOwn compares the result with ownVersionNumber, so both must weigh the three fields
 * alike. Nothing here sends a request: the status and the body come in as arguments.
 */
#include "prefs/update_check.h"

#include "platform/version.h"
#include "prefs/preferences.h"

#include <QStringList>
#include <QUrl>

#include <cmath>
#include <limits>

namespace kestrova {

namespace {

// A double cut toward zero to 64 bits, held at the ends of the range (a
// plain conversion of a value outside it is undefined).
qint64 toInteger(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Every comparison with NaN is false, so it would slip past both limits to the cast.
    if (std::isnan(value))
        return 0;
    // The largest qint64, 2^63 - 1, has no exact double, so 2^63 itself must already be caught
    // here. Infinity, which a field of several hundred digits reaches, ends here too.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

// The value of the digits a field begins with; 0 when it begins otherwise.
double leadingValue(const QString& field)
{
    double value = 0;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

qint64 versionNumber(const QString& version)
{
    const QStringList fields = version.split(QLatin1Char('.'));
    // value() gives an empty string past the last field, which counts as 0: "5.3" goes through 500
    // and 530 and stays 530.
    qint64 n = toInteger(leadingValue(fields.value(0)) * 100);
    n = toInteger(leadingValue(fields.value(1)) * 10 + double(n));
    n = toInteger(leadingValue(fields.value(2)) + double(n));
    return n;
}

QString ownVersionText()
{
    return QString::fromLatin1(version::ShortVersion);
}

qint64 ownVersionNumber()
{
    return qint64(version::Major) * 100 + qint64(version::Minor) * 10 + qint64(version::Revision);
}

UpdateAnswer readVersionFile(int httpStatus, const QString& body)
{
    UpdateAnswer answer;
    if (httpStatus < 200 || httpStatus > 299) {
        answer.reason = QStringLiteral("The server answered with status %1.").arg(httpStatus);
        return answer;
    }
    const QString open = QStringLiteral("<version>");
    const qsizetype start = body.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype end =
        start < 0 ? -1 : body.indexOf(QStringLiteral("</>"), start + open.size(), Qt::CaseInsensitive);
    // Covers a missing opening mark as well, as end is -1 then.
    if (end < 0) {
        answer.reason = QStringLiteral("The answer holds no version number.");
        return answer;
    }
    answer.read = true;
    answer.version = body.mid(start + open.size(), end - start - open.size());
    answer.number = versionNumber(answer.version);
    return answer;
}

bool isNewerThanOwn(const UpdateAnswer& answer)
{
    return answer.read && ownVersionNumber() < answer.number;
}

bool isSecureAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so an address typed with "HTTPS" passes too.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool updateCheckHasAddress()
{
    return !prefs().UpdateVersionFileAddress.trimmed().isEmpty();
}

} // namespace kestrova
