#include "check/transport_stream.h"

#include "platform/checked_read.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <map>

namespace kestrova::engine {

namespace {

constexpr quint8 kSync = 0x47;
constexpr qint64 kClock = 90000; // the timestamps' ticks a second
// A step of a stream's timestamps larger than this (or any step back of
// more than a second) starts a new stretch: two recordings joined, not
// time that passed.
constexpr qint64 kJumpTicks = 10 * kClock;
constexpr qint64 kWrap = qint64{1} << 33;

// The packet size and the offset of the first sync byte: 188 bytes, or 192
// with the 4-byte time code of a Blu-ray or AVCHD file in front.
std::optional<std::pair<int, int>> packetLayout(const QByteArray& head)
{
    for (const auto& [size, offset] : {std::pair{188, 0}, std::pair{192, 4}, std::pair{204, 0}}) {
        bool synced = head.size() >= offset + 2 * size + 1;
        for (int i = 0; synced && i < 3 && offset + i * size < head.size(); ++i)
            synced = quint8(head.at(offset + i * size)) == kSync;
        if (synced)
            return std::pair{size, offset};
    }
    return std::nullopt;
}

StreamKind kindOfStreamType(int type, const QByteArray& descriptors)
{
    switch (type) {
    case 0x01:
    case 0x02:
    case 0x10:
    case 0x1B:
    case 0x24:
    case 0x42:
    case 0xD1:
    case 0xEA:
        return StreamKind::Video;
    case 0x03:
    case 0x04:
    case 0x0F:
    case 0x11:
    case 0x1C:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x8A:
        return StreamKind::Audio;
    case 0x06:
        // Private data: sound where a descriptor says so (AC-3, E-AC-3,
        // DTS, AAC), else subtitles, teletext or data.
        for (int i = 0; i + 1 < descriptors.size(); i += 2 + quint8(descriptors.at(i + 1))) {
            const int tag = quint8(descriptors.at(i));
            if (tag == 0x6A || tag == 0x7A || tag == 0x7B || tag == 0x7C)
                return StreamKind::Audio;
        }
        return StreamKind::Other;
    default:
        return StreamKind::Other;
    }
}

// What a stream's timestamps cover so far.
struct Coverage {
    std::optional<qint64> spanStart;
    qint64 spanEnd = 0;
    qint64 last = 0;
    qint64 step = 0; // the shortest step forward: a frame's or a packet's length
    qint64 covered = 0;

    void note(qint64 time)
    {
        if (!spanStart) {
            spanStart = time;
            spanEnd = last = time;
            return;
        }
        qint64 delta = time - last;
        if (delta < -kWrap / 2)
            delta += kWrap; // the 33-bit clock went round
        if (delta > kJumpTicks || delta < -kClock) {
            covered += spanEnd - *spanStart + step;
            spanStart = spanEnd = time;
        } else {
            if (delta > 0 && (step == 0 || delta < step))
                step = delta;
            spanEnd = std::max(spanEnd, time);
        }
        last = time;
    }
    double seconds() const
    {
        if (!spanStart)
            return 0;
        return double(covered + spanEnd - *spanStart + step) / double(kClock);
    }
};

qint64 timestampAt(const char* p)
{
    return (qint64(quint8(p[0]) >> 1) & 7) << 30 | qint64(quint8(p[1])) << 22 | qint64(quint8(p[2]) >> 1) << 15
        | qint64(quint8(p[3])) << 7 | qint64(quint8(p[4]) >> 1);
}

struct Reader {
    std::vector<int> programTables; // packet ids of the program tables
    bool programRead = false;
    struct Entry {
        int pid = 0;
        StreamKind kind = StreamKind::Other;
    };
    std::vector<Entry> entries;
    std::map<int, Coverage> coverage;

    // The section of a table that starts in this packet's payload.
    static QByteArray sectionIn(const char* payload, int length)
    {
        if (length < 1)
            return {};
        const int pointer = quint8(payload[0]);
        if (1 + pointer + 3 > length)
            return {};
        const char* section = payload + 1 + pointer;
        const int sectionLength = (quint8(section[1]) & 0x0F) << 8 | quint8(section[2]);
        const int available = length - 1 - pointer;
        return QByteArray(section, std::min(available, 3 + sectionLength));
    }

    void readProgramAssociation(const QByteArray& s)
    {
        if (s.size() < 12 || quint8(s.at(0)) != 0x00)
            return;
        const int end = std::min<int>(int(s.size()), 3 + ((quint8(s.at(1)) & 0x0F) << 8 | quint8(s.at(2)))) - 4;
        for (int i = 8; i + 4 <= end; i += 4) {
            const int program = quint8(s.at(i)) << 8 | quint8(s.at(i + 1));
            const int pid = (quint8(s.at(i + 2)) & 0x1F) << 8 | quint8(s.at(i + 3));
            if (program != 0 && std::find(programTables.begin(), programTables.end(), pid) == programTables.end())
                programTables.push_back(pid);
        }
    }

    void readProgramMap(const QByteArray& s)
    {
        if (programRead || s.size() < 16 || quint8(s.at(0)) != 0x02)
            return;
        const int end = std::min<int>(int(s.size()), 3 + ((quint8(s.at(1)) & 0x0F) << 8 | quint8(s.at(2)))) - 4;
        const int infoLength = (quint8(s.at(10)) & 0x0F) << 8 | quint8(s.at(11));
        for (int i = 12 + infoLength; i + 5 <= end;) {
            const int type = quint8(s.at(i));
            const int pid = (quint8(s.at(i + 1)) & 0x1F) << 8 | quint8(s.at(i + 2));
            const int esInfo = (quint8(s.at(i + 3)) & 0x0F) << 8 | quint8(s.at(i + 4));
            entries.push_back({pid, kindOfStreamType(type, s.mid(i + 5, esInfo))});
            i += 5 + esInfo;
        }
        programRead = true;
    }

    void readPacket(const char* p, int size, bool withTimestamps)
    {
        const int pid = (quint8(p[1]) & 0x1F) << 8 | quint8(p[2]);
        const bool unitStart = quint8(p[1]) & 0x40;
        const int control = (quint8(p[3]) >> 4) & 3;
        if (!unitStart || !(control & 1))
            return;
        int at = 4;
        if (control & 2)
            at += 1 + quint8(p[4]);
        if (at >= size)
            return;
        const char* payload = p + at;
        const int length = size - at;
        if (pid == 0) {
            readProgramAssociation(sectionIn(payload, length));
        } else if (std::find(programTables.begin(), programTables.end(), pid) != programTables.end()) {
            readProgramMap(sectionIn(payload, length));
        } else if (withTimestamps && length >= 14 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1) {
            const int flags = quint8(payload[7]) >> 6;
            // The decoding time where the packet has one (it runs in order), else the presentation time.
            if (flags == 3 && length >= 19)
                coverage[pid].note(timestampAt(payload + 14));
            else if (flags >= 2)
                coverage[pid].note(timestampAt(payload + 9));
        }
    }
};

} // namespace

std::optional<TransportStreamFacts> readTransportStream(const QString& path, bool withTimestamps)
{
    // Only a file on the disk: a pipe or a device would hold the reader
    // until something is written to it (the open does not wait either).
    QFile file;
    if (platform::openRegularFileForReading(file, path))
        return std::nullopt;
    return readTransportStream(file, withTimestamps);
}

std::optional<TransportStreamFacts> readTransportStream(QFile& file, bool withTimestamps)
{
    if (!file.seek(0))
        return std::nullopt;
    const std::optional<std::pair<int, int>> layout = packetLayout(file.read(4 * 204 + 8));
    if (!layout)
        return std::nullopt;
    const auto [packet, offset] = *layout;
    const int syncAt = offset; // the sync byte's place in each packet unit
    TransportStreamFacts facts;
    facts.packetSize = packet;
    facts.endsPartWay = file.size() % packet != 0;

    Reader reader;
    // Without the timestamps, the program tables of the first megabytes.
    const qint64 limit = withTimestamps ? file.size() : std::min<qint64>(file.size(), qint64{4} * 1024 * 1024);
    const qint64 chunk = qint64(packet) * 8192;
    for (qint64 pos = 0; pos < limit; pos += chunk) {
        if (!file.seek(pos))
            break;
        const QByteArray bytes = file.read(std::min(chunk, limit - pos));
        for (qint64 i = 0; i + packet <= bytes.size(); i += packet) {
            const char* unit = bytes.constData() + i;
            if (i + syncAt + 188 > bytes.size() || quint8(unit[syncAt]) != kSync)
                continue; // a damaged packet
            reader.readPacket(unit + syncAt, 188, withTimestamps);
        }
        if (!withTimestamps && reader.programRead)
            break;
    }
    for (const Reader::Entry& entry : reader.entries) {
        ContainerStream stream;
        stream.kind = entry.kind;
        stream.id = entry.pid;
        if (const auto found = reader.coverage.find(entry.pid); withTimestamps && found != reader.coverage.end())
            stream.seconds = found->second.seconds();
        facts.streams.push_back(stream);
    }
    return facts;
}

} // namespace kestrova::engine
