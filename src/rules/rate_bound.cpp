#include "rules/rate_bound.h"

#include <QLocale>

namespace kestrova {

QString mostRateReason()
{
    return QStringLiteral("ffmpeg takes bit rates of at most %1 kb/s")
        .arg(QLocale(QLocale::English).toString(qint64(kMostRateKbps)));
}

} // namespace kestrova
