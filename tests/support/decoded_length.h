#pragma once

// How long a stream of a media file lasts when it is decoded to its end,
// not what the file says of itself: the sound's decoded samples over its
// rate (an Opus packet marked to skip most of its samples counts only those
// it keeps), the picture's decoded frames from the first one's time to the
// last one's end.

#include "support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace kestrova::test {

struct DecodedStream {
    double seconds = 0;
    qint64 frames = 0;  // decoded frames (of sound: its packets' frames)
    qint64 samples = 0; // decoded samples of sound
    // From the first frame's time to the last one's end, as the file stamps
    // them (of sound too, whose `seconds` its samples give).
    double stamped = 0;
};

// The stream `selector` ("a:0", "v:0") of `path` decoded by ffprobe to its
// end; nullopt when the file has no such stream or ffprobe failed.
inline std::optional<DecodedStream> decodedStream(const QString& path, const QString& selector)
{
    QString text;
    const int exit = runTool(findTool(QStringLiteral("ffprobe")),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                              selector, QStringLiteral("-show_entries"),
                              QStringLiteral("stream=sample_rate:frame=best_effort_timestamp_time,pkt_duration_time,"
                                             "duration_time,nb_samples"),
                              QStringLiteral("-of"), QStringLiteral("json"), path},
                             &text, 120000);
    if (exit != 0)
        return std::nullopt;
    const QJsonObject description = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonArray streams = description.value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty())
        return std::nullopt;
    const double rate = streams.at(0).toObject().value(QStringLiteral("sample_rate")).toString().toDouble();
    DecodedStream decoded;
    std::optional<double> first;
    double last = 0;
    std::optional<double> lastLength; // the last frame's own length, where the file tells it
    for (const auto& value : description.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        ++decoded.frames;
        decoded.samples += frame.value(QStringLiteral("nb_samples")).toInteger();
        bool timed = false;
        const double at = frame.value(QStringLiteral("best_effort_timestamp_time")).toString().toDouble(&timed);
        if (!timed)
            continue;
        if (!first || at < *first)
            first = at;
        if (at >= last) {
            last = at;
            // Older ffprobes name a frame's length for its packet.
            const QJsonValue length = frame.contains(QStringLiteral("duration_time"))
                ? frame.value(QStringLiteral("duration_time"))
                : frame.value(QStringLiteral("pkt_duration_time"));
            bool known = false;
            const double seconds = length.toString().toDouble(&known);
            lastLength = known ? std::optional<double>(seconds) : std::nullopt;
        }
    }
    if (first) {
        // The last frame lasts what the file says, else the frames' mean step.
        const double span = last - *first;
        const double step = decoded.frames > 1 ? span / double(decoded.frames - 1) : 0.0;
        decoded.stamped = span + lastLength.value_or(step);
    }
    decoded.seconds = rate > 0 ? double(decoded.samples) / rate : decoded.stamped;
    return decoded;
}

// Frame n of a file as 8-bit grey, one byte a pixel; empty when it cannot be
// read.
inline QByteArray greyFrame(const QString& path, int n)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("frame.raw"));
    if (runTool(findTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), path,
                 QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(n), QStringLiteral("-frames:v"),
                 QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("gray"), raw})
        != 0)
        return {};
    QFile file(raw);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace kestrova::test
