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

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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

namespace media_detail {

inline quint32 readBig32(const QByteArray& data, qsizetype at)
{
    return (quint32(quint8(data[at])) << 24) | (quint32(quint8(data[at + 1])) << 16)
        | (quint32(quint8(data[at + 2])) << 8) | quint32(quint8(data[at + 3]));
}

inline QByteArray big32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

inline QByteArray isoBox(const char* type, const QByteArray& body)
{
    return big32(quint32(body.size() + 8)) + QByteArray(type, 4) + body;
}

// The boxes of data[from, to): their type, start and end.
struct IsoBoxAt {
    QByteArray type;
    qsizetype start = 0;
    qsizetype end = 0;
};
inline std::vector<IsoBoxAt> isoBoxes(const QByteArray& data, qsizetype from, qsizetype to)
{
    std::vector<IsoBoxAt> boxes;
    for (qsizetype at = from; at + 8 <= to;) {
        const qsizetype size = qsizetype(readBig32(data, at));
        if (size < 8 || at + size > to)
            return {};
        boxes.push_back({data.mid(at + 4, 4), at, at + size});
        at += size;
    }
    return boxes;
}

} // namespace media_detail

// A phone's or an editor's cut of a clip of `seconds`: the part from `from`
// to `to` s left out by an edit list of two pieces on every track (one
// where the cut runs to the end), the
// media whole under it (as the editors of phones save a cut without
// coding the film again). A key frame every 1.2 s, so that the second
// piece starts between key frames.
inline bool makeMiddleCutMp4(const QString& path, double seconds, double from, double to)
{
    using namespace media_detail;
    const QString whole = path + QStringLiteral(".whole.mp4");
    const QString length = QString::number(seconds);
    if (!ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=320x180:rate=25:duration=") + length, QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length, QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                    QStringLiteral("-g"), QStringLiteral("30"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                    QStringLiteral("-c:a"), QStringLiteral("aac"), whole}))
        return false;
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    in.close();
    QFile::remove(whole);
    const std::vector<IsoBoxAt> top = isoBoxes(data, 0, data.size());
    const auto moov = std::find_if(top.begin(), top.end(), [](const IsoBoxAt& b) { return b.type == "moov"; });
    // The index after the media, as ffmpeg writes it: the chunks' offsets
    // stay where they are however long the index grows.
    const auto mdat = std::find_if(top.begin(), top.end(), [](const IsoBoxAt& b) { return b.type == "mdat"; });
    if (moov == top.end() || mdat == top.end() || mdat->start > moov->start)
        return false;
    quint32 movieScale = 0;
    QByteArray movie;
    for (const IsoBoxAt& box : isoBoxes(data, moov->start + 8, moov->end)) {
        if (box.type == "mvhd")
            movieScale = readBig32(data, box.start + 8 + 12);
        if (box.type != "trak") {
            movie += data.mid(box.start, box.end - box.start);
            continue;
        }
        const std::vector<IsoBoxAt> parts = isoBoxes(data, box.start + 8, box.end);
        quint32 trackScale = 0;
        qint32 shift = 0; // the media time ffmpeg's own edit list starts at (a sound's priming)
        for (const IsoBoxAt& part : parts) {
            if (part.type == "mdia") {
                for (const IsoBoxAt& m : isoBoxes(data, part.start + 8, part.end))
                    if (m.type == "mdhd")
                        trackScale = readBig32(data, m.start + 8 + 12);
            }
            if (part.type == "edts") {
                for (const IsoBoxAt& e : isoBoxes(data, part.start + 8, part.end))
                    if (e.type == "elst" && readBig32(data, e.start + 12) >= 1)
                        for (quint32 i = 0; i < readBig32(data, e.start + 12); ++i)
                            if (const auto t = qint32(readBig32(data, e.start + 16 + 12 * qsizetype(i) + 4)); t >= 0)
                                shift = t;
            }
        }
        if (movieScale == 0 || trackScale == 0)
            return false;
        const auto entry = [&](double shown, double at) {
            return big32(quint32(std::lround(shown * movieScale)))
                + big32(quint32(qint32(std::lround(at * trackScale)) + shift)) + big32(0x10000);
        };
        // A cut to the end leaves the first piece alone.
        const QByteArray list = to >= seconds ? big32(0) + big32(1) + entry(from, 0)
                                              : big32(0) + big32(2) + entry(from, 0) + entry(seconds - to, to);
        QByteArray track;
        for (const IsoBoxAt& part : parts) {
            if (part.type == "edts")
                continue;
            track += data.mid(part.start, part.end - part.start);
            if (part.type == "tkhd")
                track += isoBox("edts", isoBox("elst", list));
        }
        movie += isoBox("trak", track);
    }
    QByteArray out;
    for (const IsoBoxAt& box : top)
        out += box.type == "moov" ? isoBox("moov", movie) : data.mid(box.start, box.end - box.start);
    return media_detail::writeText(path, out);
}

// A radio recording across a programme change: `seconds` of a 660 Hz tone
// in ADTS AAC at 44.1 kHz, then as long at 48 kHz, one stream of frames
// as a recorder that keeps the broadcast's frames writes it.
inline bool makeRateChangingAdts(const QString& path, double seconds)
{
    QByteArray joined;
    for (const char* rate : {"44100", "48000"}) {
        const QString part = path + QStringLiteral(".%1.aac").arg(QLatin1String(rate));
        if (!media_detail::ffmpegRun(
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=660:sample_rate=%1:duration=%2").arg(QLatin1String(rate)).arg(seconds),
                 QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts"), part}))
            return false;
        QFile file(part);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        joined += file.readAll();
        file.close();
        QFile::remove(part);
    }
    return media_detail::writeText(path, joined);
}

} // namespace kestrova::test
