#include "tools/trim_frames.h"

#include "batch/time_helpers.h"
#include "ffmpeg/ffmpeg_args.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// A time that came back from a point is off by far less than this.
constexpr double kTimeSlack = 1e-6;

double frameRate(const QString& videoFps)
{
    const double rate = leadingNumber(videoFps);
    return rate < 1 ? 1000.0 : rate;
}

} // namespace

double pointOfSeconds(double seconds, double totalSeconds, qint64 trackWidth)
{
    if (!(totalSeconds > 0) || trackWidth <= 0)
        return 0;
    return seconds / totalSeconds * 100 * double(trackWidth) / 100;
}

double secondsOfPoint(double point, qint64 trackWidth, double totalSeconds)
{
    if (!(totalSeconds > 0) || trackWidth <= 0)
        return 0;
    return point / double(trackWidth) * 100 * totalSeconds / 100;
}

qint64 wholeSecondsOf(double seconds)
{
    return clampedInteger(seconds + kTimeSlack);
}

double playTimeSeconds(const QString& playTime)
{
    const QStringList pieces = playTime.split(QLatin1Char(':'));
    if (pieces.size() < 3)
        return double(timeTextWholeSeconds(playTime));
    return leadingNumber(pieces.at(0)) * 3600 + leadingNumber(pieces.at(1)) * 60
        + leadingNumber(playTime.section(QLatin1Char(':'), 2));
}

qint64 maxFramesForRate(const QString& videoFps)
{
    const double rate = leadingNumber(videoFps);
    return clampedInteger((100 * rate + 50) / 100) - 1;
}

QString previewFrameFraction(const QString& frameText, const QString& videoFps)
{
    const double value = leadingNumber(frameText);
    if (!(value > 0))
        return QStringLiteral(".00");
    const double frame = std::trunc(value);
    const double x = RoundToDecimals(1.0 / frameRate(videoFps) * frame, 1000);
    const QString text = QString::number(x, 'g', 15);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral(".00");
    const QString fraction = text.mid(dot);
    const double n = leadingNumber(QLatin1Char('0') + fraction);
    return n < 0 || n > 1000 ? QStringLiteral(".00") : fraction;
}

QString trimStartSeek(const QString& start, const QString& startFrame, const QString& videoFps)
{
    return SecondsToHMS(double(timeTextWholeSeconds(start))) + previewFrameFraction(startFrame, videoFps);
}

QString trimEndSeek(const QString& start, const QString& length, const QString& stopFrame, const QString& videoFps,
                    const QString& playTime)
{
    const qint64 seconds = clampedAdd(timeTextWholeSeconds(start), timeTextWholeSeconds(length));
    const QString fraction = previewFrameFraction(stopFrame, videoFps);
    const double seek = double(seconds) + leadingNumber(QLatin1Char('0') + fraction);
    const double rate = leadingNumber(videoFps);
    const double frame = 1.0 / (rate < 1 ? 25.0 : rate);
    const double last = playTimeSeconds(playTime) - frame;
    if (last > 0 && seek > last)
        return QString::number(std::floor(last * 1000) / 1000, 'f', 3);
    return QString::number(seconds) + fraction;
}

QStringList trimFrameArguments(const QString& seek, const QString& source, const QString& target)
{
    return ffmpeg::frameGrabArguments(seek, source,
                                      {QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("-vf"),
                                       QStringLiteral("scale=iw*sar:ih,scale=-2:") + QString::number(TrimFrameHeight)},
                                      {QStringLiteral("-an")}, target);
}

qint64 stripStep(const QString& playTime)
{
    return timeTextWholeSeconds(playTime) / StripFrames;
}

QStringList stripFrameArguments(qint64 seconds, const QString& source, const QString& target)
{
    return ffmpeg::frameGrabArguments(QString::number(seconds), source,
                                      {QStringLiteral("-vf"), QStringLiteral("scale=120:80")}, {QStringLiteral("-an")},
                                      target);
}

QStringList previewThumbnailArguments(const QString& startHMS, const QString& source, const QString& target)
{
    return ffmpeg::frameGrabArguments(startHMS, source,
                                      {QStringLiteral("-s"), QStringLiteral("100x60"), QStringLiteral("-r"),
                                       QStringLiteral("1"), QStringLiteral("-an")},
                                      {}, target);
}

} // namespace kestrova
