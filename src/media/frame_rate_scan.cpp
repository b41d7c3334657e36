#include "media/frame_rate_scan.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova {

bool mayVaryFrameRate(const QString& probeText, const QString& videoStreamLine)
{
    static const QRegularExpression matroska(QStringLiteral("^Input #0, matroska"),
                                             QRegularExpression::MultilineOption);
    if (matroska.match(probeText).hasMatch())
        return true;
    static const QRegularExpression rates(QStringLiteral("\\b(\\d+(?:\\.\\d+)?) fps, (\\d+(?:\\.\\d+)?)(k?) tbr\\b"));
    const QRegularExpressionMatch m = rates.match(videoStreamLine);
    if (!m.hasMatch())
        return false;
    const double average = m.captured(1).toDouble();
    const double base = m.captured(2).toDouble() * (m.captured(3).isEmpty() ? 1 : 1000);
    return std::abs(average - base) > 0.01 * std::max(average, base);
}

QStringList frameRateScanArguments(const QString& path)
{
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-i"),
            path,
            QStringLiteral("-map"),
            QStringLiteral("0:v:0"),
            QStringLiteral("-c"),
            QStringLiteral("copy"),
            QStringLiteral("-f"),
            QStringLiteral("framecrc"),
            QStringLiteral("-")};
}

std::optional<double> highestFrameRate(const QString& framecrcOutput)
{
    // "#tb 0: 1/1000", then "0,  dts,  pts,  duration,  size, checksum".
    static const QRegularExpression timeBase(QStringLiteral("^#tb 0: (\\d+)/(\\d+)"),
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch tb = timeBase.match(framecrcOutput);
    if (!tb.hasMatch() || tb.captured(1).toDouble() <= 0 || tb.captured(2).toDouble() <= 0)
        return std::nullopt;
    const double tick = tb.captured(1).toDouble() / tb.captured(2).toDouble();
    std::vector<qint64> times;
    for (const QStringView line : QStringView(framecrcOutput).split(u'\n')) {
        if (!line.startsWith(u"0,"))
            continue;
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() < 5)
            continue;
        bool ok = false;
        const qint64 pts = fields.at(2).trimmed().toLongLong(&ok);
        if (ok)
            times.push_back(pts);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Over a few frames, so that times rounded to the container's ticks
    // (33 and 34 ms for 30 fps) give the rate they round.
    constexpr size_t span = 12;
    if (times.size() <= span)
        return std::nullopt;
    double highest = 0;
    double window = 0;
    for (size_t i = 0; i + span < times.size(); ++i) {
        const double seconds = double(times[i + span] - times[i]) * tick;
        if (seconds > 0 && double(span) / seconds > highest) {
            highest = double(span) / seconds;
            window = seconds;
        }
    }
    if (!(highest > 0) || highest > 1000)
        return std::nullopt;
    // The common rates the ticks cannot tell from the one measured: the
    // highest of them, which drops no frame; else the nearest one near
    // enough.
    const double uncertain = highest * tick / window;
    double chosen = 0;
    double nearest = 0;
    for (const double common : {24000.0 / 1001, 24.0, 25.0, 30000.0 / 1001, 30.0, 48.0, 50.0, 60000.0 / 1001, 60.0,
                                90.0, 100.0, 120.0, 240.0}) {
        const double off = std::abs(highest - common);
        if (off <= uncertain + 1e-9)
            chosen = std::max(chosen, common);
        if (off <= 0.005 * common && (nearest == 0 || off < std::abs(highest - nearest)))
            nearest = common;
    }
    if (chosen > 0)
        return chosen;
    if (nearest > 0)
        return nearest;
    return std::round(highest * 1000) / 1000;
}

} // namespace kestrova
