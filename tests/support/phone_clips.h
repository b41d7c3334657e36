#pragma once

// Clips as phones and cameras write them, made with ffmpeg's lavfi sources,
// and what a player shows of a file: an upright picture stored lying on its
// side with the display matrix that turns it back (a phone's portrait
// clip), clips whose frame rate changes along the way, and the first
// picture and the frame times a file decodes to.

#include "support/test_support.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace kestrova::test {

// The lavfi picture whose corners tell its orientation: blue, with a red
// square (a third of the shorter side) in its top-left corner. Its colours
// are at full resolution, so that odd sides stay odd.
inline QString markedPictureSource(int width, int height, double seconds, int rate = 25)
{
    return QStringLiteral("color=c=blue:s=%1x%2:r=%3:d=%4,format=yuv444p,drawbox=x=0:y=0:w=%5:h=%5:c=red:t=fill")
        .arg(width)
        .arg(height)
        .arg(rate)
        .arg(seconds)
        .arg(std::min(width, height) / 3);
}

// The display matrix rotation ffprobe reports for the first video stream
// (counter-clockwise degrees, as ffmpeg keeps it); 0 without one.
inline double displayMatrixRotation(const QString& path)
{
    for (const auto& stream : probe(path).value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() != QLatin1String("video"))
            continue;
        for (const auto& side : s.value(QStringLiteral("side_data_list")).toArray())
            if (side.toObject().contains(QStringLiteral("rotation")))
                return side.toObject().value(QStringLiteral("rotation")).toDouble();
        return 0;
    }
    return 0;
}

// The clockwise turn a player gives the picture of that matrix rotation.
inline int clockwiseTurnOf(double rotation)
{
    const int turn = int(std::lround(-rotation)) % 360;
    return turn < 0 ? turn + 360 : turn;
}

// Writes a clip (MP4 or MOV, by the name) that shows a shownWidth x
// shownHeight marked picture upright, stored turned back by `clockwise`
// degrees (90, 180 or 270) with the display matrix that turns it upright
// again, as a phone writes it: `codecArgs` for the video (H.264 by
// default), an AAC tone beside it, 25 fps.
inline bool makeRotatedClip(const QString& path, int clockwise, int shownWidth, int shownHeight, double seconds,
                            const QStringList& codecArgs = {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")})
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    QTemporaryDir work;
    if (ffmpeg.isEmpty() || !work.isValid())
        return false;
    // The stored picture: the shown one turned back.
    const char* back = clockwise == 90 ? "transpose=cclock" : clockwise == 270 ? "transpose=clock" : "hflip,vflip";
    const QString stored = work.filePath(QStringLiteral("stored.") + QFileInfo(path).suffix());
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     markedPictureSource(shownWidth, shownHeight, seconds) + QLatin1Char(',') + QLatin1String(back),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
    args << codecArgs << QStringLiteral("-c:a") << QStringLiteral("aac") << stored;
    if (runTool(ffmpeg, args) != 0)
        return false;
    // The matrix goes on by a stream copy. ffmpeg releases differ in which
    // way round they read the "rotate" tag, and the newer ones take the
    // angle as an input option instead: each is tried until ffprobe reports
    // the matrix asked for.
    const QString copy = QStringLiteral("-c");
    const QList<QStringList> ways{
        {QStringLiteral("-i"), stored, QStringLiteral("-metadata:s:v:0"),
         QStringLiteral("rotate=%1").arg((360 - clockwise) % 360)},
        {QStringLiteral("-i"), stored, QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(clockwise)},
        {QStringLiteral("-display_rotation:v:0"), QString::number(-clockwise), QStringLiteral("-i"), stored},
    };
    for (const QStringList& way : ways) {
        QStringList run{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
        run << way << copy << QStringLiteral("copy") << path;
        if (runTool(ffmpeg, run) == 0 && clockwiseTurnOf(displayMatrixRotation(path)) == clockwise)
            return true;
    }
    return false;
}

// Writes a clip of one segment per rate, `secondsEach` long each, with the
// frames at their own times (no frame repeated or dropped to one rate), as
// a phone changes its rate with the light: H.264 (or `codecArgs`) and AAC
// (Opus in WebM), in the format of the name (MP4 and MOV with a time scale
// every rate divides, Matroska and WebM in their milliseconds), its
// pictures of `size`.
inline bool makeVariableRateClip(const QString& path, const std::vector<int>& rates, double secondsEach,
                                 const QStringList& codecArgs = {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                                 QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                                 const QString& size = QStringLiteral("160x90"))
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty() || rates.empty())
        return false;
    QString graph;
    QString labels;
    for (size_t i = 0; i < rates.size(); ++i) {
        graph +=
            QStringLiteral("testsrc=s=%1:r=%2:d=%3,settb=1/600[s%4];").arg(size).arg(rates[i]).arg(secondsEach).arg(i);
        labels += QStringLiteral("[s%1]").arg(i);
    }
    graph += labels + QStringLiteral("concat=n=%1:v=1:a=0[v]").arg(rates.size());
    const double seconds = secondsEach * double(rates.size());
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-filter_complex"),
                     graph,
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                     QStringLiteral("-map"),
                     QStringLiteral("[v]"),
                     QStringLiteral("-map"),
                     QStringLiteral("0:a")};
    const QString suffix = QFileInfo(path).suffix().toLower();
    args << codecArgs << QStringLiteral("-c:a")
         << (suffix == QLatin1String("webm") ? QStringLiteral("libopus") : QStringLiteral("aac"))
         << QStringLiteral("-vsync") << QStringLiteral("vfr");
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("mov"))
        args << QStringLiteral("-video_track_timescale") << QStringLiteral("600");
    args << path;
    return runTool(ffmpeg, args) == 0 && QFileInfo(path).size() > 0;
}

// The first picture of a file's first video stream as a player shows it
// (ffmpeg turns it by the display matrix); null when it cannot be decoded.
inline QImage shownPicture(const QString& path)
{
    QTemporaryDir work;
    const QString picture = work.filePath(QStringLiteral("shown.png"));
    if (!work.isValid()
        || runTool(findTool(QStringLiteral("ffmpeg")),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), path,
                    QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                    picture})
            != 0)
        return {};
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

// The picture of a file's first video stream at `seconds`, as a player
// shows it: turned by its display matrix, its pixels made square by their
// aspect (a 16:9 DV frame of 720x576 is shown 1024 wide). Null when it
// cannot be decoded.
inline QImage shownPictureAt(const QString& path, double seconds)
{
    QTemporaryDir work;
    const QString picture = work.filePath(QStringLiteral("shown.png"));
    if (!work.isValid()
        || runTool(findTool(QStringLiteral("ffmpeg")),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
                    QString::number(seconds), QStringLiteral("-i"), path, QStringLiteral("-map"),
                    QStringLiteral("0:v:0"), QStringLiteral("-vf"), QStringLiteral("scale=iw*sar:ih,setsar=1"),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), picture})
            != 0)
        return {};
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

// The part of a picture that is not black padding: the box of its pixels
// brighter than a dark grey; empty for a black picture.
inline QRect pictureBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) > 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Where the red marker of a marked picture is: "top-left", "top-right",
// "bottom-left", "bottom-right", or "none"/"several" (a picture that lost
// its marker or is no marked picture). Each corner is read a sixth of the
// way in.
inline QString markerCorner(const QImage& image)
{
    if (image.isNull())
        return QStringLiteral("none");
    const int x0 = image.width() / 6;
    const int y0 = image.height() / 6;
    const int x1 = image.width() - 1 - x0;
    const int y1 = image.height() - 1 - y0;
    const auto red = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 150 && c.green() < 100 && c.blue() < 100;
    };
    const std::pair<const char*, bool> corners[] = {{"top-left", red(x0, y0)},
                                                    {"top-right", red(x1, y0)},
                                                    {"bottom-left", red(x0, y1)},
                                                    {"bottom-right", red(x1, y1)}};
    QString found;
    for (const auto& [name, isRed] : corners) {
        if (!isRed)
            continue;
        if (!found.isEmpty())
            return QStringLiteral("several");
        found = QLatin1String(name);
    }
    return found.isEmpty() ? QStringLiteral("none") : found;
}

// The times of a file's video frames as it decodes them, from its first
// frame on (seconds); empty when it cannot be read.
inline std::vector<double> frameTimes(const QString& path)
{
    QString output;
    if (runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("frame=best_effort_timestamp_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                 path},
                &output)
        != 0)
        return {};
    std::vector<double> times;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double t = line.trimmed().remove(QLatin1Char(',')).toDouble(&ok);
        if (ok)
            times.push_back(t);
    }
    if (!times.empty()) {
        const double first = times.front();
        for (double& t : times)
            t -= first;
    }
    return times;
}

} // namespace kestrova::test
