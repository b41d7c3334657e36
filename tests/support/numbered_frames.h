#pragma once

// Clips whose every picture shows its own number, and the numbers and times
// of the pictures a file decodes to: a frame dropped, repeated or moved
// shows as a number missing, twice or at another time, whatever the
// encoder does to the picture. The number stands in the left quarter of a
// moving test picture, in bands from top to bottom (16 rows each, the
// encoders' blocks, in a picture of 16 rows a band): black and white (the
// scale the others are read against), then the frame's number, the lowest
// bit first, each black or white: in seven bits (nine bands at 144 rows,
// numbers 0 to 127), or in as many as the clip is made with.

#include "support/test_support.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace kestrova::test {

// The lavfi filter that paints frame N's bands, its number in `bits`,
// over the left quarter of any picture.
inline QString numberedPictureFilter(int bits = 7)
{
    return QStringLiteral("geq=lum='if(lt(X*4,W),if(lt(Y*%1,H),16,if(lt(Y*%1,2*H),235,"
                          "16+219*mod(floor(N/pow(2,floor(Y*%1/H)-2)),2))),lum(X,Y))'"
                          ":cb='if(lt(X*4,W),128,cb(X,Y))':cr='if(lt(X*4,W),128,cr(X,Y))'")
        .arg(bits + 2);
}

// One part of a numbered clip: its frame rate and length.
struct RateSegment {
    int rate;
    double seconds;
};

// Writes a clip of the segments in turn, the frames at their own times (no
// frame repeated or dropped to one rate) and numbered from 0, without
// sound: H.264 (or `codecArgs`) in the format of the name, each number in
// `bits`.
inline bool makeNumberedClip(const QString& path, const std::vector<RateSegment>& segments,
                             const QString& size = QStringLiteral("160x120"),
                             const QStringList& codecArgs = {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                             int bits = 7)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty() || segments.empty())
        return false;
    QString graph;
    QString labels;
    for (size_t i = 0; i < segments.size(); ++i) {
        graph += QStringLiteral("testsrc2=s=%1:r=%2:d=%3,settb=1/600[s%4];")
                     .arg(size)
                     .arg(segments[i].rate)
                     .arg(segments[i].seconds)
                     .arg(i);
        labels += QStringLiteral("[s%1]").arg(i);
    }
    graph += labels + QStringLiteral("concat=n=%1:v=1:a=0,").arg(segments.size()) + numberedPictureFilter(bits)
        + QStringLiteral(",format=yuv420p[v]");
    QStringList args{
        QStringLiteral("-v"),   QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-filter_complex"), graph,
        QStringLiteral("-map"), QStringLiteral("[v]")};
    args << codecArgs << QStringLiteral("-vsync") << QStringLiteral("vfr") << path;
    return runTool(ffmpeg, args) == 0 && QFileInfo(path).size() > 0;
}

// One picture a file decodes to: its time from the first picture on
// (seconds) and the number it shows (-1 where it shows none).
struct ShownFrame {
    double time = 0;
    int number = -1;
};

// The pictures of a file's first video stream in the order it shows them,
// with the times ffmpeg gives them (a frame the file stores without one, as
// AVI stores the last B-frames, gets the time after the one before it),
// their numbers read in `bits`; empty when it cannot be read.
inline std::vector<ShownFrame> shownFrames(const QString& path, int bits = 7)
{
    QTemporaryDir work;
    if (!work.isValid())
        return {};
    // Each band of the left quarter becomes eight rows of eight pixels; its
    // middle two rows are read, away from the blur at its edges.
    constexpr int width = 8;
    const int bands = bits + 2;
    const int rows = bands * 8;
    const QString raw = work.filePath(QStringLiteral("frames.gray"));
    QString log;
    if (runTool(findTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                 QStringLiteral("0:v:0"), QStringLiteral("-vf"),
                 QStringLiteral("crop=iw/4:ih:0:0,scale=%1:%2:flags=area,format=gray,showinfo").arg(width).arg(rows),
                 QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-f"),
                 QStringLiteral("rawvideo"), raw},
                &log)
        != 0)
        return {};
    std::vector<double> times;
    static const QRegularExpression shown(QStringLiteral("\\] n: *\\d+ pts: *-?\\d+ pts_time:(-?[0-9.e+-]+)"));
    for (auto it = shown.globalMatch(log); it.hasNext();)
        times.push_back(it.next().captured(1).toDouble());
    const QByteArray bytes = fileBytes(raw);
    const qsizetype frameBytes = qsizetype(width) * rows;
    if (times.empty() || bytes.size() != qsizetype(times.size()) * frameBytes)
        return {};
    std::vector<ShownFrame> frames;
    for (size_t f = 0; f < times.size(); ++f) {
        const auto band = [&](int b) {
            double sum = 0;
            for (int row = b * 8 + 3; row <= b * 8 + 4; ++row) {
                const qsizetype at = qsizetype(f) * frameBytes + qsizetype(row) * width;
                for (int x = 0; x < width; ++x)
                    sum += double(static_cast<unsigned char>(bytes.at(at + x)));
            }
            return sum / (2 * width);
        };
        const double black = band(0);
        const double white = band(1);
        int number = -1;
        if (white - black > 60) {
            number = 0;
            for (int bit = 0; bit + 2 < bands && number >= 0; ++bit) {
                const double level = (band(bit + 2) - black) / (white - black);
                if (level > 0.35 && level < 0.65)
                    number = -1;
                else if (level >= 0.65)
                    number |= 1 << bit;
            }
        }
        frames.push_back({times[f] - times.front(), number});
    }
    return frames;
}

} // namespace kestrova::test
