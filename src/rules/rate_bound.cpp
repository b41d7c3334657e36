/*
 * Builds the texts about ffmpeg's rate limit, writing rates with English digit groups whatever the
 * system's locale.
 */
#include "rules/rate_bound.h"

#include <QLocale>

namespace kestrova {

QString mostRateReason()
{
    return QStringLiteral("ffmpeg takes bit rates of at most %1 kb/s").arg(groupedKbps(kMostRateKbps));
}

QString groupedKbps(double kbps)
{
    return QLocale(QLocale::English).toString(kbps, 'f', 0);
}

} // namespace kestrova
