#pragma once

// Sources as recorders, editors and downloads leave them, beside the ones
// of cut_and_multitrack_media.h: an MP4 trimmed by an edit list (a phone's
// or an editor's cut, the media still whole under it), two transport
// stream recordings joined end to end (their timestamps jump at the join),
// a transport stream that stopped part way through a packet, noise at any
// place of a file, garbage in the sound's packets, a recording whose sound
// starts late, one whose timeline starts at 10 s and one whose clock jumps
// inside the one recording. Each maker returns
// true when the file was written.

#include "support/cut_and_multitrack_media.h"

#include <QFile>
#include <QMap>
#include <QStringList>

#include <optional>

namespace kestrova::test {

// A clip of `seconds` (320x180 at `rate` fps, a key frame every 2 s, a mono
// 48 kHz tone), with `extra` options before the output name.
inline bool makeRecorderClip(const QString& path, double seconds, const QStringList& extra = {},
                             const QString& rate = QStringLiteral("25"))
{
    const QString length = QString::number(seconds);
    QStringList args{
        QStringLiteral("-f"),       QStringLiteral("lavfi"),
        QStringLiteral("-i"),       QStringLiteral("testsrc2=size=320x180:rate=%1:duration=%2").arg(rate, length),
        QStringLiteral("-f"),       QStringLiteral("lavfi"),
        QStringLiteral("-i"),       QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length,
        QStringLiteral("-c:v"),     QStringLiteral("libx264"),
        QStringLiteral("-preset"),  QStringLiteral("veryfast"),
        QStringLiteral("-g"),       QStringLiteral("50"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
        QStringLiteral("-c:a"),     QStringLiteral("aac")};
    args << extra << path;
    return media_detail::ffmpegRun(args);
}

// `whole` trimmed by a stream copy that starts at `from` s: the MP4 keeps
// the frames from the key frame before, and an edit list that shows them
// from `from` on.
inline bool makeEditListedCopy(const QString& whole, const QString& trimmed, double from)
{
    return media_detail::ffmpegRun({QStringLiteral("-ss"), QString::number(from), QStringLiteral("-i"), whole,
                                    QStringLiteral("-c"), QStringLiteral("copy"), trimmed});
}

// Two recordings of `seconds` each in one transport stream, the second's
// clock `jump` s on, as `cat a.ts b.ts` joins them.
inline bool makeJoinedTs(const QString& path, double seconds, double jump)
{
    const QString first = path + QStringLiteral(".1.ts");
    const QString second = path + QStringLiteral(".2.ts");
    if (!makeRecorderClip(first, seconds)
        || !makeRecorderClip(second, seconds, {QStringLiteral("-output_ts_offset"), QString::number(jump)}))
        return false;
    QFile a(first);
    QFile b(second);
    QFile joined(path);
    const bool written = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && joined.open(QIODevice::WriteOnly)
        && joined.write(a.readAll()) > 0 && joined.write(b.readAll()) > 0;
    QFile::remove(first);
    QFile::remove(second);
    return written;
}

// The first `share` of a transport stream's bytes, ending part way through
// a 188-byte packet, as a recording that stopped leaves it.
inline bool makeCutMidPacketCopy(const QString& whole, const QString& cut, double share)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    qsizetype length = qsizetype(double(bytes.size()) * share);
    if (length % 188 == 0)
        length += 97;
    return length < bytes.size() && media_detail::writeText(cut, bytes.left(length));
}

// A copy of `whole` with `bytes` of noise (the same noise each time) from
// `share` of its length on.
inline bool makeNoisyCopyAt(const QString& whole, const QString& noisy, double share, qsizetype bytes)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    const qsizetype from = qsizetype(double(data.size()) * share);
    if (from + bytes > data.size())
        return false;
    quint32 x = 1;
    for (qsizetype i = 0; i < bytes; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7fffffffu;
        data[from + i] = char((x >> 16) & 0xff);
    }
    return media_detail::writeText(noisy, data);
}

// A copy of `whole` whose sound packets hold garbage here and there (ffmpeg's
// noise bitstream filter), the picture untouched.
inline bool makeGarbledSoundCopy(const QString& whole, const QString& garbled)
{
    return media_detail::ffmpegRun({QStringLiteral("-i"), whole, QStringLiteral("-c"), QStringLiteral("copy"),
                                    QStringLiteral("-bsf:a"), QStringLiteral("noise=amount=200"), garbled});
}

// A broadcast-style recording of `seconds` (MPEG-2 video and MP2 sound at
// 25 fps, one mux, its continuity counters unbroken) whose clock, PTS and
// PCR, jumps by `jump` s at `at` s, as a recorder across a clock change
// writes it: the first picture after the jump carries the new time in its
// presentation time while its decoding time is still the old clock's.
inline bool makeClockJumpTs(const QString& path, double seconds, double at, double jump)
{
    const QString shift = QStringLiteral("'if(gte(T,%1),PTS+%2/TB,PTS)'").arg(at).arg(jump);
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x180:rate=25:duration=") + QString::number(seconds),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + QString::number(seconds),
         QStringLiteral("-vf"),
         QStringLiteral("setpts=") + shift,
         QStringLiteral("-af"),
         QStringLiteral("asetpts=") + shift,
         QStringLiteral("-fps_mode"),
         QStringLiteral("passthrough"),
         QStringLiteral("-c:v"),
         QStringLiteral("mpeg2video"),
         QStringLiteral("-c:a"),
         QStringLiteral("mp2"),
         QStringLiteral("-f"),
         QStringLiteral("mpegts"),
         path});
}

// A sound file of `seconds` of a 44.1 kHz mono tone, in the format of the
// name's extension, with `extra` options before the name.
inline bool makeToneFile(const QString& path, double seconds, const QStringList& extra = {})
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + QString::number(seconds)};
    args << extra << path;
    return media_detail::ffmpegRun(args);
}

// A copy of the Matroska file `whole` with noise over its bytes from its
// first cluster (past the headers, which still open) to `share` of its
// length, as a damaged start of a recording leaves it.
inline bool makeNoisyStartCopy(const QString& whole, const QString& noisy, double share)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    const qsizetype from = data.indexOf(QByteArray::fromHex("1F43B675"));
    const qsizetype to = qsizetype(double(data.size()) * share);
    if (from < 0 || to <= from)
        return false;
    quint32 x = 1;
    for (qsizetype i = from; i < to; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7fffffffu;
        data[i] = char((x >> 16) & 0xff);
    }
    return media_detail::writeText(noisy, data);
}

// The earliest time of the packets of `path` that end past byte `at`
// (ffprobe's packet places): where in its time damage from that byte on
// begins; nullopt when no packet ends past it.
inline std::optional<double> packetTimeAtByte(const QString& path, qint64 at)
{
    QString output;
    if (runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("packet=pts_time,dts_time,size,pos"), QStringLiteral("-of"),
                 QStringLiteral("compact=p=0"), path},
                &output)
        != 0)
        return std::nullopt;
    std::optional<double> earliest;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QMap<QString, QString> fields;
        for (const QString& field : line.split(QLatin1Char('|'))) {
            const qsizetype eq = field.indexOf(QLatin1Char('='));
            if (eq > 0)
                fields.insert(field.left(eq), field.mid(eq + 1).trimmed());
        }
        bool known = false;
        const qint64 pos = fields.value(QStringLiteral("pos")).toLongLong(&known);
        if (!known || pos + fields.value(QStringLiteral("size")).toLongLong() <= at)
            continue;
        bool timed = false;
        double seconds = fields.value(QStringLiteral("pts_time")).toDouble(&timed);
        if (!timed)
            seconds = fields.value(QStringLiteral("dts_time")).toDouble(&timed);
        if (timed && (!earliest || seconds < *earliest))
            earliest = seconds;
    }
    return earliest;
}

// A recording of `seconds` of picture whose sound starts `late` s in.
inline bool makeLateSoundClip(const QString& path, double seconds, double late)
{
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x180:rate=25:duration=") + QString::number(seconds),
         QStringLiteral("-itsoffset"), QString::number(late), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + QString::number(seconds - late),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
}

} // namespace kestrova::test
