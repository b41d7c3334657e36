#pragma once

// Sound files as recorders, downloads and joins leave them, made from a
// whole file by changing its bytes: an Ogg file with pages missing in its
// middle (a download that lost part of itself; its header still gives the
// whole length), a WAV written to a pipe (its sizes all ones) or by a
// recorder that never closed it (its sizes 0), a WAV whose header counts
// less than the sound that follows it, and two MP3 files joined end to end
// with `cat`. Each maker returns true when the file was written.

#include "support/cut_and_multitrack_media.h"

#include <QFile>

namespace kestrova::test {

namespace sound_fault_detail {

inline void putLittleEndian32(QByteArray& data, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

// Where the data chunk's size stands in a RIFF WAVE file, -1 when none.
inline qsizetype waveDataSizeAt(const QByteArray& data)
{
    for (qsizetype pos = 12; pos + 8 <= data.size();) {
        quint32 size = 0;
        for (int i = 3; i >= 0; --i)
            size = (size << 8) | quint8(data.at(pos + 4 + i));
        if (data.mid(pos, 4) == QByteArrayLiteral("data"))
            return pos + 4;
        pos += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return -1;
}

} // namespace sound_fault_detail

// A copy of the Ogg file `whole` without `pages` of its pages from its
// middle on.
inline bool makeOggWithPagesMissing(const QString& whole, const QString& cut, int pages)
{
    const QByteArray data = fileBytes(whole);
    struct Page {
        qsizetype at;
        qsizetype size;
    };
    std::vector<Page> list;
    for (qsizetype pos = 0; pos + 27 <= data.size();) {
        if (data.mid(pos, 4) != QByteArrayLiteral("OggS"))
            return false;
        const int segments = quint8(data.at(pos + 26));
        qsizetype size = 27 + segments;
        for (int i = 0; i < segments; ++i)
            size += quint8(data.at(pos + 27 + i));
        list.push_back({pos, size});
        pos += size;
    }
    if (list.size() < size_t(pages) + 4)
        return false;
    const size_t from = list.size() / 2;
    QByteArray kept;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i < from || i >= from + size_t(pages))
            kept += data.mid(list[i].at, list[i].size);
    }
    return media_detail::writeText(cut, kept);
}

// A copy of the WAV file `whole` whose RIFF and data sizes are `size`: all
// ones as ffmpeg writes them to a pipe, 0 as a recorder leaves a file it
// never closed.
inline bool makeWavWithSizes(const QString& whole, const QString& copy, quint32 size)
{
    QByteArray data = fileBytes(whole);
    const qsizetype dataSizeAt = sound_fault_detail::waveDataSizeAt(data);
    if (dataSizeAt < 0)
        return false;
    sound_fault_detail::putLittleEndian32(data, 4, size);
    sound_fault_detail::putLittleEndian32(data, dataSizeAt, size);
    return media_detail::writeText(copy, data);
}

// A copy of the WAV file `whole` whose data chunk's size counts only its
// first `share` of the sound, the rest of it following.
inline bool makeWavCountingLess(const QString& whole, const QString& copy, double share)
{
    QByteArray data = fileBytes(whole);
    const qsizetype dataSizeAt = sound_fault_detail::waveDataSizeAt(data);
    if (dataSizeAt < 0)
        return false;
    const qsizetype bytes = data.size() - (dataSizeAt + 4);
    const quint32 counted = quint32(double(bytes) * share) & ~quint32(3);
    sound_fault_detail::putLittleEndian32(data, 4, quint32(dataSizeAt + 4 + counted - 8));
    sound_fault_detail::putLittleEndian32(data, dataSizeAt, counted);
    return media_detail::writeText(copy, data);
}

// `first` and `second` joined end to end, as `cat a.mp3 b.mp3 > c.mp3`.
inline bool makeJoinedFile(const QString& first, const QString& second, const QString& joined)
{
    const QByteArray a = fileBytes(first);
    const QByteArray b = fileBytes(second);
    return !a.isEmpty() && !b.isEmpty() && media_detail::writeText(joined, a + b);
}

} // namespace kestrova::test
