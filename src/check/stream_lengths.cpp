#include "check/stream_lengths.h"

#include "check/output_length.h"
#include "check/transport_stream.h"
#include "platform/checked_read.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cctype>
#include <limits>

namespace kestrova::engine {

namespace {

// Bounds on what a damaged or hostile file can make the reader do.
constexpr qint64 kMaxHeadsWalked = 200000;
constexpr qint64 kMaxElementRead = qint64{16} * 1024 * 1024;

quint64 bigEndian(const char* bytes, int n)
{
    quint64 value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

// Reads `n` bytes at `pos`; an empty array when the file has fewer.
QByteArray readAt(QFile& file, qint64 pos, qint64 n)
{
    if (pos < 0 || n <= 0 || pos + n > file.size() || !file.seek(pos))
        return {};
    QByteArray bytes = file.read(n);
    return bytes.size() == n ? bytes : QByteArray();
}

// ---- ISO base media files --------------------------------------------------

constexpr quint32 fourCc(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8
        | quint32(quint8(name[3]));
}

struct Box {
    quint32 type = 0;
    qint64 body = 0; // first byte after the head
    qint64 end = 0;
};

// The box whose head starts at `pos`, inside [pos, limit).
std::optional<Box> boxAt(QFile& file, qint64 pos, qint64 limit)
{
    const QByteArray head = readAt(file, pos, 8);
    if (head.isEmpty())
        return std::nullopt;
    Box box;
    box.type = quint32(bigEndian(head.constData() + 4, 4));
    const quint64 size = bigEndian(head.constData(), 4);
    box.body = pos + 8;
    if (size == 1) {
        const QByteArray large = readAt(file, pos + 8, 8);
        if (large.isEmpty())
            return std::nullopt;
        const quint64 largeSize = bigEndian(large.constData(), 8);
        box.body = pos + 16;
        if (largeSize < 16 || largeSize > quint64(limit - pos))
            return std::nullopt;
        box.end = pos + qint64(largeSize);
    } else if (size == 0) {
        box.end = limit; // to the end of its parent
    } else {
        if (size < 8 || size > quint64(limit - pos))
            return std::nullopt;
        box.end = pos + qint64(size);
    }
    return box;
}

// The boxes of [from, to), in order, until `onBox` returns false; false when
// a head there is malformed or the walk too long.
template <class F>
bool forEachBox(QFile& file, qint64 from, qint64 to, qint64& walked, F&& onBox)
{
    for (qint64 pos = from; pos + 8 <= to;) {
        if (++walked > kMaxHeadsWalked)
            return false;
        const std::optional<Box> box = boxAt(file, pos, to);
        if (!box)
            return false;
        if (!onBox(*box))
            return true;
        pos = box->end;
    }
    return true;
}

struct IsoTrack {
    StreamKind kind = StreamKind::Other;
    std::optional<double> seconds; // the media's own length
    quint32 id = 0;
    std::vector<quint32> chapterTracks; // the tracks its 'chap' reference names
    // The edit list: where the track ends on the movie's time line and how
    // much of it is an empty lead before its media starts; nullopt without
    // one.
    std::optional<double> presentedEnd;
    double lead = 0;
    // What the time-to-sample table's steps hold beyond its samples' own
    // length (a step of several frames where the times jump): a gap of
    // the time line that no sound fills.
    std::optional<double> unfilled;
};

// A sound track's time-to-sample table (stbl/stts): the steps past its
// samples' common length are time its samples do not fill.
void readSampleTimes(QFile& file, const Box& stts, quint64 timescale, IsoTrack& track)
{
    const QByteArray head = readAt(file, stts.body, 8);
    if (head.isEmpty() || timescale == 0)
        return;
    const quint64 count = bigEndian(head.constData() + 4, 4);
    if (count == 0 || count > 1000000 || stts.body + 8 + qint64(count) * 8 > stts.end)
        return;
    const QByteArray entries = readAt(file, stts.body + 8, qint64(count) * 8);
    if (entries.isEmpty())
        return;
    quint64 samples = 0;
    quint64 span = 0;
    quint64 common = 0;
    quint64 commonCount = 0;
    for (quint64 i = 0; i < count; ++i) {
        const quint64 n = bigEndian(entries.constData() + i * 8, 4);
        const quint64 delta = bigEndian(entries.constData() + i * 8 + 4, 4);
        samples += n;
        span += n * delta;
        if (n > commonCount) {
            common = delta;
            commonCount = n;
        }
    }
    const double filled = double(samples) * double(common);
    track.unfilled = std::max(0.0, (double(span) - filled) / double(timescale));
}

// A track's edit list (edts/elst), in the movie's time scale: the media's
// pieces shown and the empty edits that delay them. An editor's or a
// phone's trim keeps the whole media and shows part of it.
void readEditList(QFile& file, const Box& edts, qint64& walked, quint64 movieScale, IsoTrack& track)
{
    forEachBox(file, edts.body, edts.end, walked, [&](const Box& box) {
        if (box.type != fourCc("elst") || movieScale == 0)
            return true;
        const QByteArray head = readAt(file, box.body, 8);
        if (head.isEmpty())
            return false;
        const bool wide = head.at(0) == 1;
        const quint64 count = bigEndian(head.constData() + 4, 4);
        const int entrySize = wide ? 20 : 12;
        if (count == 0 || count > 4096 || box.body + 8 + qint64(count) * entrySize > box.end)
            return false;
        const QByteArray entries = readAt(file, box.body + 8, qint64(count) * entrySize);
        double end = 0;
        double lead = 0;
        bool mediaSeen = false;
        for (quint64 i = 0; i < count; ++i) {
            const char* e = entries.constData() + i * entrySize;
            const quint64 segment = bigEndian(e, wide ? 8 : 4);
            const qint64 mediaTime = wide ? qint64(bigEndian(e + 8, 8)) : qint64(qint32(bigEndian(e + 4, 4)));
            double seconds = double(segment) / double(movieScale);
            if (mediaTime < 0) {
                if (!mediaSeen)
                    lead += seconds;
            } else {
                mediaSeen = true;
                // A length of 0 shows the media to its end.
                if (segment == 0 && track.seconds)
                    seconds = *track.seconds;
            }
            end += seconds;
        }
        if (mediaSeen && end > 0) {
            track.presentedEnd = end;
            track.lead = lead;
        }
        return false;
    });
}

// A track's media header and handler (mdia/mdhd, mdia/hdlr).
void readMediaBox(QFile& file, const Box& mdia, qint64& walked, IsoTrack& track)
{
    quint64 timescale = 0;
    forEachBox(file, mdia.body, mdia.end, walked, [&](const Box& box) {
        if (box.type == fourCc("mdhd")) {
            const QByteArray head = readAt(file, box.body, qMin<qint64>(box.end - box.body, 32));
            if (head.size() < 24)
                return true;
            const bool wide = head.at(0) == 1;
            if (wide && head.size() < 32)
                return true;
            const int at = wide ? 20 : 12;
            timescale = bigEndian(head.constData() + at, 4);
            const quint64 duration = bigEndian(head.constData() + at + 4, wide ? 8 : 4);
            const quint64 unknown = wide ? ~quint64(0) : 0xFFFFFFFFu;
            if (timescale > 0 && duration > 0 && duration != unknown)
                track.seconds = double(duration) / double(timescale);
        } else if (box.type == fourCc("hdlr")) {
            const QByteArray head = readAt(file, box.body, 12);
            if (head.size() == 12) {
                const quint32 handler = quint32(bigEndian(head.constData() + 8, 4));
                track.kind = handler == fourCc("vide") ? StreamKind::Video
                    : handler == fourCc("soun")        ? StreamKind::Audio
                                                       : StreamKind::Other;
            }
        } else if (box.type == fourCc("minf") && track.kind == StreamKind::Audio && timescale > 0) {
            forEachBox(file, box.body, box.end, walked, [&](const Box& stbl) {
                if (stbl.type == fourCc("stbl")) {
                    forEachBox(file, stbl.body, stbl.end, walked, [&](const Box& table) {
                        if (table.type == fourCc("stts"))
                            readSampleTimes(file, table, timescale, track);
                        return table.type != fourCc("stts");
                    });
                }
                return stbl.type != fourCc("stbl");
            });
        }
        return true;
    });
}

std::optional<std::vector<ContainerStream>> readIsoFile(QFile& file)
{
    const qint64 size = file.size();
    qint64 walked = 0;
    std::optional<Box> movie;
    const bool walkedWhole = forEachBox(file, 0, size, walked, [&](const Box& box) {
        if (box.type == fourCc("moov"))
            movie = box;
        return !movie;
    });
    if (!walkedWhole || !movie)
        return std::nullopt;
    std::vector<IsoTrack> tracks;
    bool fragmented = false;
    quint64 movieScale = 0;
    const bool read = forEachBox(file, movie->body, movie->end, walked, [&](const Box& box) {
        if (box.type == fourCc("mvex"))
            fragmented = true;
        if (box.type == fourCc("mvhd")) {
            const QByteArray head = readAt(file, box.body, 24);
            if (head.size() == 24)
                movieScale = bigEndian(head.constData() + (head.at(0) == 1 ? 20 : 12), 4);
        }
        if (box.type != fourCc("trak"))
            return true;
        IsoTrack track;
        std::optional<Box> edits;
        forEachBox(file, box.body, box.end, walked, [&](const Box& child) {
            if (child.type == fourCc("mdia")) {
                readMediaBox(file, child, walked, track);
            } else if (child.type == fourCc("edts")) {
                edits = child;
            } else if (child.type == fourCc("tkhd")) {
                const QByteArray head = readAt(file, child.body, 24);
                if (head.size() == 24)
                    track.id = quint32(bigEndian(head.constData() + (head.at(0) == 1 ? 20 : 12), 4));
            } else if (child.type == fourCc("tref")) {
                forEachBox(file, child.body, child.end, walked, [&](const Box& reference) {
                    if (reference.type != fourCc("chap"))
                        return true;
                    const QByteArray ids =
                        readAt(file, reference.body, qMin<qint64>(reference.end - reference.body, 64));
                    for (qsizetype i = 0; i + 4 <= ids.size(); i += 4)
                        track.chapterTracks.push_back(quint32(bigEndian(ids.constData() + i, 4)));
                    return true;
                });
            }
            return true;
        });
        // The media's length is known by now, whichever came first.
        if (edits)
            readEditList(file, *edits, walked, movieScale, track);
        tracks.push_back(track);
        return true;
    });
    if (!read)
        return std::nullopt;
    // A chapter track is no stream of the file (ffmpeg reads it as the
    // chapters); the movie's time line starts where its first stream does.
    std::vector<quint32> chapterTracks;
    for (const IsoTrack& track : tracks)
        chapterTracks.insert(chapterTracks.end(), track.chapterTracks.begin(), track.chapterTracks.end());
    std::optional<double> start;
    for (const IsoTrack& track : tracks) {
        if (track.kind != StreamKind::Other && (!start || track.lead < *start))
            start = track.lead;
    }
    std::vector<ContainerStream> streams;
    for (const IsoTrack& track : tracks) {
        if (std::find(chapterTracks.begin(), chapterTracks.end(), track.id) != chapterTracks.end())
            continue;
        ContainerStream stream;
        stream.kind = track.kind;
        stream.seconds = track.seconds;
        if (track.presentedEnd) {
            stream.seconds = std::max(0.0, *track.presentedEnd - start.value_or(0.0));
            // Its empty edits delay it on the movie's time line: a camera's
            // picture that starts after its sound.
            stream.startSeconds = std::max(0.0, track.lead - start.value_or(0.0));
        }
        // The sound its samples hold: what the track shows less the time
        // no sample fills (a late start stays outside both).
        if (track.unfilled && track.seconds) {
            const double shown = track.presentedEnd ? *track.presentedEnd - track.lead : *track.seconds;
            stream.counted = std::max(0.0, shown - *track.unfilled);
        }
        streams.push_back(stream);
    }
    // A fragmented file's tracks say nothing of the fragments after them.
    if (fragmented) {
        for (ContainerStream& stream : streams) {
            stream.seconds.reset();
            stream.counted.reset();
        }
    }
    return streams;
}

bool looksLikeIsoFile(QFile& file)
{
    const QByteArray head = readAt(file, 0, 8);
    if (head.isEmpty())
        return false;
    const quint32 type = quint32(bigEndian(head.constData() + 4, 4));
    for (const quint32 first : {fourCc("ftyp"), fourCc("moov"), fourCc("mdat"), fourCc("free"), fourCc("skip"),
                                fourCc("wide"), fourCc("pnot")}) {
        if (type == first)
            return true;
    }
    return false;
}

// ---- Matroska ---------------------------------------------------------------

constexpr quint64 kEbmlHead = 0x1A45DFA3;
constexpr quint64 kSegment = 0x18538067;
constexpr quint64 kSeekHead = 0x114D9B74;
constexpr quint64 kSeek = 0x4DBB;
constexpr quint64 kSeekId = 0x53AB;
constexpr quint64 kSeekPosition = 0x53AC;
constexpr quint64 kTracks = 0x1654AE6B;
constexpr quint64 kTrackEntry = 0xAE;
constexpr quint64 kTrackUid = 0x73C5;
constexpr quint64 kTrackNumber = 0xD7;
constexpr quint64 kTrackType = 0x83;
constexpr quint64 kTags = 0x1254C367;
constexpr quint64 kTag = 0x7373;
constexpr quint64 kTargets = 0x63C0;
constexpr quint64 kTagTrackUid = 0x63C5;
constexpr quint64 kSimpleTag = 0x67C8;
constexpr quint64 kTagName = 0x45A3;
constexpr quint64 kTagString = 0x4487;
constexpr quint64 kCluster = 0x1F43B675;
constexpr quint64 kClusterTimestamp = 0xE7;
constexpr quint64 kSimpleBlock = 0xA3;
constexpr quint64 kBlockGroup = 0xA0;
constexpr quint64 kBlock = 0xA1;
constexpr quint64 kChecksum = 0xBF;
constexpr quint64 kVoid = 0xEC;
constexpr quint64 kInfo = 0x1549A966;
constexpr quint64 kTimestampScale = 0x2AD7B1;

struct Element {
    quint64 id = 0;
    qint64 body = 0;
    qint64 end = 0; // -1: size unknown
};

// An element's head in `bytes` at `pos` (an ID keeps its marker bits, a
// size loses them); nullopt when it does not fit or is malformed.
std::optional<Element> elementIn(const char* bytes, qint64 available, qint64 pos)
{
    if (available < 2)
        return std::nullopt;
    const quint8 first = quint8(bytes[0]);
    int idLength = 1;
    while (idLength <= 4 && !(first & (0x80 >> (idLength - 1))))
        ++idLength;
    if (idLength > 4 || idLength >= available)
        return std::nullopt;
    Element element;
    element.id = bigEndian(bytes, idLength);
    const quint8 sizeFirst = quint8(bytes[idLength]);
    int sizeLength = 1;
    while (sizeLength <= 8 && !(sizeFirst & (0x80 >> (sizeLength - 1))))
        ++sizeLength;
    if (sizeLength > 8 || idLength + sizeLength > available)
        return std::nullopt;
    quint64 size = sizeFirst & (0xFF >> sizeLength);
    bool allOnes = size == (0xFFu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        const quint8 byte = quint8(bytes[idLength + i]);
        size = (size << 8) | byte;
        allOnes = allOnes && byte == 0xFF;
    }
    element.body = pos + idLength + sizeLength;
    if (allOnes) {
        element.end = -1;
        return element;
    }
    if (size > quint64(std::numeric_limits<qint64>::max() - element.body))
        return std::nullopt;
    element.end = element.body + qint64(size);
    return element;
}

std::optional<Element> elementAt(QFile& file, qint64 pos)
{
    const qint64 available = qMin<qint64>(12, file.size() - pos);
    const QByteArray head = readAt(file, pos, available);
    if (head.isEmpty())
        return std::nullopt;
    return elementIn(head.constData(), head.size(), pos);
}

// The children of an element held in memory, in order.
template <class F>
void forEachChild(const QByteArray& bytes, qint64 from, qint64 to, F&& onChild)
{
    qint64 pos = from;
    while (pos < to) {
        const std::optional<Element> child = elementIn(bytes.constData() + pos, to - pos, pos);
        if (!child || child->end < 0 || child->end > to)
            return;
        onChild(*child);
        pos = child->end;
    }
}

quint64 unsignedIn(const QByteArray& bytes, const Element& element)
{
    const qint64 length = element.end - element.body;
    return length >= 1 && length <= 8 ? bigEndian(bytes.constData() + element.body, int(length)) : 0;
}

struct MatroskaTrack {
    quint64 uid = 0;
    quint64 number = 0;
    StreamKind kind = StreamKind::Other;
};

void readTracks(const QByteArray& bytes, std::vector<MatroskaTrack>& tracks)
{
    forEachChild(bytes, 0, bytes.size(), [&](const Element& entry) {
        if (entry.id != kTrackEntry)
            return;
        MatroskaTrack track;
        forEachChild(bytes, entry.body, entry.end, [&](const Element& field) {
            if (field.id == kTrackUid)
                track.uid = unsignedIn(bytes, field);
            else if (field.id == kTrackNumber)
                track.number = unsignedIn(bytes, field);
            else if (field.id == kTrackType) {
                const quint64 type = unsignedIn(bytes, field);
                track.kind = type == 1 ? StreamKind::Video : type == 2 ? StreamKind::Audio : StreamKind::Other;
            }
        });
        tracks.push_back(track);
    });
}

void readTags(const QByteArray& bytes, QHash<quint64, double>& durations)
{
    forEachChild(bytes, 0, bytes.size(), [&](const Element& tag) {
        if (tag.id != kTag)
            return;
        std::vector<quint64> uids;
        std::optional<double> duration;
        forEachChild(bytes, tag.body, tag.end, [&](const Element& part) {
            if (part.id == kTargets) {
                forEachChild(bytes, part.body, part.end, [&](const Element& target) {
                    if (target.id == kTagTrackUid)
                        uids.push_back(unsignedIn(bytes, target));
                });
            } else if (part.id == kSimpleTag) {
                QString name;
                QString value;
                forEachChild(bytes, part.body, part.end, [&](const Element& field) {
                    const QByteArray text = bytes.mid(field.body, field.end - field.body);
                    if (field.id == kTagName)
                        name = QString::fromUtf8(text).trimmed();
                    else if (field.id == kTagString)
                        value = QString::fromUtf8(text).remove(QChar(0)).trimmed();
                });
                if (name.compare(QLatin1String("DURATION"), Qt::CaseInsensitive) == 0)
                    duration = ffmpegDurationSeconds(value);
            }
        });
        if (duration && *duration > 0) {
            for (const quint64 uid : uids)
                durations.insert(uid, *duration);
        }
    });
}

// A cluster's timestamp, in the file's ticks: its first child, after a
// checksum or a filler.
std::optional<quint64> clusterTimestamp(QFile& file, const Element& cluster)
{
    qint64 at = cluster.body;
    for (int child = 0; child < 4 && (cluster.end < 0 || at < cluster.end); ++child) {
        const std::optional<Element> field = elementAt(file, at);
        if (!field)
            return std::nullopt;
        if (field->id == kClusterTimestamp) {
            if (field->end - field->body > 8)
                return std::nullopt;
            const QByteArray value = readAt(file, field->body, field->end - field->body);
            if (value.isEmpty())
                return std::nullopt;
            return bigEndian(value.constData(), int(value.size()));
        }
        if (field->id != kChecksum && field->id != kVoid)
            return std::nullopt;
        at = field->end;
    }
    return std::nullopt;
}

// The track number and the time (in ticks from its cluster's) of the block
// whose body starts at `body`.
std::optional<std::pair<quint64, qint64>> blockHead(QFile& file, qint64 body)
{
    const QByteArray head = readAt(file, body, qMin<qint64>(11, file.size() - body));
    if (head.isEmpty())
        return std::nullopt;
    const quint8 first = quint8(head.at(0));
    int length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1))))
        ++length;
    if (length > 8 || length + 2 > head.size())
        return std::nullopt;
    quint64 number = first & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        number = (number << 8) | quint8(head.at(i));
    const auto time = qint16(quint16(quint8(head.at(length)) << 8 | quint8(head.at(length + 1))));
    return std::pair{number, qint64(time)};
}

// The earliest time of each track's blocks, in ticks, from the clusters at
// `from` on: the whole first cluster, then the next ones until every track
// has shown one (a sound that starts late may have its first block in a
// later cluster), within a bound of heads read.
QHash<quint64, qint64> firstBlockTimes(QFile& file, qint64 from, qint64 segmentEnd, size_t tracks)
{
    QHash<quint64, qint64> first;
    constexpr qint64 kMaxBlockHeads = 20000;
    constexpr int kMaxClusters = 64;
    qint64 heads = 0;
    int clusters = 0;
    for (qint64 pos = from; pos < segmentEnd && heads < kMaxBlockHeads && clusters < kMaxClusters;) {
        const std::optional<Element> cluster = elementAt(file, pos);
        if (!cluster || cluster->id != kCluster || cluster->end < 0)
            break;
        ++clusters;
        const std::optional<quint64> base = clusterTimestamp(file, *cluster);
        if (!base)
            break;
        const auto note = [&](qint64 body) {
            if (const auto block = blockHead(file, body)) {
                const qint64 at = qint64(*base) + block->second;
                const auto found = first.find(block->first);
                if (found == first.end())
                    first.insert(block->first, at);
                else if (at < found.value())
                    found.value() = at;
            }
        };
        const qint64 end = qMin(cluster->end, segmentEnd);
        for (qint64 at = cluster->body; at < end && ++heads < kMaxBlockHeads;) {
            const std::optional<Element> child = elementAt(file, at);
            if (!child || child->end < 0 || child->end > end)
                break;
            if (child->id == kSimpleBlock) {
                note(child->body);
            } else if (child->id == kBlockGroup) {
                for (qint64 in = child->body; in < child->end;) {
                    const std::optional<Element> part = elementAt(file, in);
                    if (!part || part->end < 0 || part->end > child->end)
                        break;
                    if (part->id == kBlock) {
                        note(part->body);
                        break;
                    }
                    in = part->end;
                }
            }
            at = child->end;
        }
        if (size_t(first.size()) >= tracks)
            break;
        pos = cluster->end;
    }
    return first;
}

std::optional<std::vector<ContainerStream>> readMatroskaFile(QFile& file)
{
    const std::optional<Element> ebml = elementAt(file, 0);
    if (!ebml || ebml->id != kEbmlHead || ebml->end < 0)
        return std::nullopt;
    const std::optional<Element> segment = elementAt(file, ebml->end);
    if (!segment || segment->id != kSegment)
        return std::nullopt;
    const qint64 segmentEnd = segment->end < 0 ? file.size() : qMin(segment->end, file.size());

    std::vector<MatroskaTrack> tracks;
    bool tracksRead = false;
    QHash<quint64, double> durations;
    std::vector<qint64> tagsPlaces;
    std::vector<qint64> tagsRead;
    const auto readWhole = [&](const Element& element) -> QByteArray {
        if (element.end < 0 || element.end > segmentEnd || element.end - element.body > kMaxElementRead)
            return {};
        return readAt(file, element.body, element.end - element.body);
    };
    const auto readTagsAt = [&](qint64 pos) {
        if (std::find(tagsRead.begin(), tagsRead.end(), pos) != tagsRead.end())
            return;
        tagsRead.push_back(pos);
        const std::optional<Element> tags = elementAt(file, pos);
        if (tags && tags->id == kTags)
            readTags(readWhole(*tags), durations);
    };

    // The DURATION tags give where each track ends; the file's time line
    // starts at its first cluster's time (10 s into a recorder's clock, say).
    quint64 timestampScale = 1000000;
    std::optional<double> start;
    std::optional<qint64> firstCluster;
    qint64 walked = 0;
    for (qint64 pos = segment->body; pos < segmentEnd && ++walked <= kMaxHeadsWalked;) {
        const std::optional<Element> element = elementAt(file, pos);
        if (!element)
            break;
        if (element->id == kCluster && !start) {
            firstCluster = pos;
            if (const std::optional<quint64> ticks = clusterTimestamp(file, *element))
                start = double(*ticks) * double(timestampScale) / 1e9;
        }
        if (element->id == kInfo) {
            const QByteArray bytes = readWhole(*element);
            forEachChild(bytes, 0, bytes.size(), [&](const Element& field) {
                if (field.id == kTimestampScale && unsignedIn(bytes, field) > 0)
                    timestampScale = unsignedIn(bytes, field);
            });
        }
        if (element->id == kSeekHead) {
            const QByteArray bytes = readWhole(*element);
            forEachChild(bytes, 0, bytes.size(), [&](const Element& seek) {
                if (seek.id != kSeek)
                    return;
                quint64 id = 0;
                std::optional<quint64> place;
                forEachChild(bytes, seek.body, seek.end, [&](const Element& field) {
                    if (field.id == kSeekId)
                        id = unsignedIn(bytes, field);
                    else if (field.id == kSeekPosition)
                        place = unsignedIn(bytes, field);
                });
                if (id == kTags && place && qint64(*place) < segmentEnd - segment->body)
                    tagsPlaces.push_back(segment->body + qint64(*place));
            });
        } else if (element->id == kTracks && !tracksRead) {
            readTracks(readWhole(*element), tracks);
            tracksRead = true;
        } else if (element->id == kTags) {
            readTagsAt(pos);
        } else if (element->id == kCluster && tracksRead && !tagsPlaces.empty()) {
            // The tags lie after the clusters: the seek head says where.
            for (const qint64 place : tagsPlaces)
                readTagsAt(place);
            break;
        }
        if (element->end < 0)
            break; // a live recording's element of unknown size: nothing after it is known
        pos = element->end;
    }
    if (!tracksRead)
        return std::nullopt;
    // A walk that broke off at damage before the clusters' end still finds
    // the tags where the seek head says they are.
    for (const qint64 place : tagsPlaces)
        readTagsAt(place);
    // Where each track's first block lies: a sound that starts late states
    // only its end.
    const QHash<quint64, qint64> firstBlocks =
        firstCluster ? firstBlockTimes(file, *firstCluster, segmentEnd, tracks.size()) : QHash<quint64, qint64>();
    std::vector<ContainerStream> streams;
    for (const MatroskaTrack& track : tracks) {
        ContainerStream stream;
        stream.kind = track.kind;
        if (const auto found = durations.constFind(track.uid); found != durations.constEnd())
            stream.seconds = std::max(0.0, found.value() - start.value_or(0.0));
        if (const auto found = firstBlocks.constFind(track.number); found != firstBlocks.constEnd())
            stream.startSeconds = double(found.value()) * double(timestampScale) / 1e9 - start.value_or(0.0);
        streams.push_back(stream);
    }
    // A block before its cluster's time (a sound stamped ahead of the
    // picture, negative in the first cluster) starts the file's time line,
    // as ffmpeg counts it: every track's times count from there.
    double earliest = 0;
    for (const ContainerStream& stream : streams)
        earliest = std::min(earliest, stream.startSeconds.value_or(0.0));
    if (earliest < 0) {
        for (ContainerStream& stream : streams) {
            if (stream.startSeconds)
                *stream.startSeconds -= earliest;
            if (stream.seconds)
                *stream.seconds -= earliest;
        }
    }
    return streams;
}

// ---- Sound files: WAV, FLAC, MP3 -------------------------------------------
//
// A sound file has no time line of its own: its header counts its samples
// (a WAV's data size, a FLAC's sample count, an MP3's frame count), and a
// file cut short or damaged still says how much it held.

quint64 littleEndian(const char* bytes, int n)
{
    quint64 value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

ContainerStream uncountedSound()
{
    ContainerStream stream;
    stream.kind = StreamKind::Audio;
    return stream;
}

ContainerStream countedSound(double seconds)
{
    ContainerStream stream;
    stream.kind = StreamKind::Audio;
    stream.counted = seconds;
    return stream;
}

// A chunk id of the kinds written after a WAV's sound.
bool isTrailingChunk(const QByteArray& id)
{
    static const char* const kinds[] = {"LIST", "JUNK", "junk", "PAD ", "id3 ", "ID3 ", "bext", "cue ", "smpl",
                                        "inst", "acid", "PEAK", "iXML", "axml", "umid", "cart", "DISP", "labl",
                                        "note", "ltxt", "plst", "fact", "afsp", "FLLR", "_PMX"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* kind) { return id == kind; });
}

// The bytes of a RIFF file from `pos` on that are no chunk: what follows
// its last whole chunk (a tag chunk, "LIST" or "id3 ", may follow the data)
// up to its end, 0 when the chunks run to it.
qint64 bytesPastChunks(QFile& file, qint64 pos)
{
    for (int walked = 0; pos + 8 <= file.size() && walked < 1000; ++walked) {
        const QByteArray head = readAt(file, pos, 8);
        if (head.size() != 8)
            break;
        const bool named = std::all_of(head.begin(), head.begin() + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
        const qint64 size = qint64(littleEndian(head.constData() + 4, 4));
        // A chunk of a kind the editors write after the sound (tags, cue
        // points, padding) whose size claims more than the file holds is
        // that chunk cut off or miscounted, not sound: ffmpeg reads none
        // of it either way.
        if (named && pos + 8 + size > file.size() && isTrailingChunk(head.left(4)))
            return 0;
        if (!named || pos + 8 + size > file.size())
            return file.size() - pos;
        pos += 8 + size + (size & 1);
    }
    // A last byte or few of padding is no sound.
    return file.size() - pos >= 8 ? file.size() - pos : 0;
}

// A WAVEFORMATEX tag of samples that stand as they are: integer and float
// PCM, A-law, mu-law, and the extensible form (whose subformat is PCM in
// what ffmpeg writes).
bool isPcmFormatTag(quint16 tag)
{
    return tag == 0x0001 || tag == 0x0003 || tag == 0x0006 || tag == 0x0007 || tag == 0xFFFE;
}

// A RIFF WAVE file (or its 64-bit form, RF64): the data chunk's size by the
// format's bytes a second; for a compressed format (ADPCM), whose bytes a
// second the header may not state as its codec codes them (ffmpeg writes
// Yamaha's ADPCM at 128 kbit/s), the samples its fact chunk counts.
std::optional<std::vector<ContainerStream>> readWaveFile(QFile& file, bool rf64)
{
    quint64 byteRate = 0;
    quint64 sampleRate = 0;
    quint16 formatTag = 0;
    std::optional<quint64> factSamples;
    std::optional<quint64> dataSize;
    std::optional<quint64> wideDataSize;
    qint64 dataAt = 0;
    qint64 walked = 0;
    for (qint64 pos = 12; pos + 8 <= file.size() && ++walked <= 1000;) {
        const QByteArray head = readAt(file, pos, 8);
        if (head.isEmpty())
            break;
        const quint32 id = quint32(bigEndian(head.constData(), 4));
        const quint64 size = littleEndian(head.constData() + 4, 4);
        if (id == fourCc("fmt ")) {
            const QByteArray format = readAt(file, pos + 8, 16);
            if (format.size() == 16) {
                formatTag = quint16(littleEndian(format.constData(), 2));
                sampleRate = littleEndian(format.constData() + 4, 4);
                byteRate = littleEndian(format.constData() + 8, 4);
            }
        } else if (id == fourCc("fact")) {
            const QByteArray samples = readAt(file, pos + 8, 4);
            if (samples.size() == 4)
                factSamples = littleEndian(samples.constData(), 4);
        } else if (id == fourCc("ds64")) {
            const QByteArray sizes = readAt(file, pos + 8, 16);
            if (sizes.size() == 16)
                wideDataSize = littleEndian(sizes.constData() + 8, 8);
        } else if (id == fourCc("data")) {
            dataSize = rf64 && size == 0xFFFFFFFFu ? wideDataSize : std::optional<quint64>(size);
            dataAt = pos + 8;
            break;
        }
        pos += 8 + qint64(size) + qint64(size & 1);
    }
    // A size of 0 or all ones: written as it was streamed, no count.
    if (!dataSize || *dataSize == 0 || *dataSize == 0xFFFFFFFFu || byteRate == 0) {
        ContainerStream sound = uncountedSound();
        sound.openEnded = dataSize.has_value();
        return std::vector<ContainerStream>{sound};
    }
    // The data's own bytes a second, where the fact chunk counts its
    // samples.
    if (!isPcmFormatTag(formatTag) && factSamples && *factSamples > 0 && sampleRate > 0)
        byteRate = std::max<quint64>(1, quint64(double(*dataSize) * double(sampleRate) / double(*factSamples)));
    ContainerStream sound = countedSound(double(*dataSize) / double(byteRate));
    const qint64 present = file.size() - dataAt;
    if (present >= 0 && quint64(present) < *dataSize)
        sound.brokenAt = double(present) / double(byteRate);
    else if (const qint64 beyond = bytesPastChunks(file, dataAt + qint64(*dataSize) + qint64(*dataSize & 1));
             beyond > 0)
        sound.beyondHeader = double(beyond) / double(byteRate);
    return std::vector<ContainerStream>{sound};
}

// The size of an ID3v2 tag at `pos` (its head, body and footer), 0 when
// none is there.
qint64 id3TagSize(QFile& file, qint64 pos)
{
    const QByteArray head = readAt(file, pos, 10);
    if (head.size() != 10 || !head.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (quint8(head.at(i)) & 0x7F);
    return 10 + size + ((quint8(head.at(5)) & 0x10) ? 10 : 0);
}

// A FLAC file: its STREAMINFO's sample count by its sample rate.
std::optional<std::vector<ContainerStream>> readFlacFile(QFile& file, qint64 at)
{
    const QByteArray info = readAt(file, at + 4, 4 + 18);
    if (info.size() != 22 || (quint8(info.at(0)) & 0x7F) != 0)
        return std::nullopt;
    const char* body = info.constData() + 4;
    const quint64 packed = bigEndian(body + 10, 8);
    const quint64 rate = packed >> 44;
    const quint64 samples = packed & ((quint64{1} << 36) - 1);
    if (rate == 0 || samples == 0)
        return std::vector<ContainerStream>{uncountedSound()};
    return std::vector<ContainerStream>{countedSound(double(samples) / double(rate))};
}

struct MpegAudioFrame {
    int version = 0; // 1, 2 or 25 (MPEG 2.5)
    int layer = 0;
    int rate = 0;
    bool mono = false;
    int samples = 0; // samples a frame
    int bytes = 0;   // the frame's length with its header, 0 for a free format
};

std::optional<MpegAudioFrame> mpegAudioHeader(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 h = quint32(bigEndian(bytes.constData(), 4));
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return std::nullopt;
    const int versionBits = int(h >> 19) & 3;
    const int layerBits = int(h >> 17) & 3;
    const int bitrate = int(h >> 12) & 15;
    const int rateBits = int(h >> 10) & 3;
    // Reserved values (an AAC stream's header has layer 0).
    if (versionBits == 1 || layerBits == 0 || bitrate == 15 || rateBits == 3)
        return std::nullopt;
    MpegAudioFrame frame;
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    frame.layer = 4 - layerBits;
    static const int rates[] = {44100, 48000, 32000};
    frame.rate = rates[rateBits] / (frame.version == 1 ? 1 : frame.version == 2 ? 2 : 4);
    frame.mono = ((h >> 6) & 3) == 3;
    frame.samples = frame.layer == 1 ? 384 : frame.layer == 2 || frame.version == 1 ? 1152 : 576;
    // kbit/s by version, layer and index.
    static const int v1[3][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                  {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                  {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int v2[2][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    const int kbps = frame.version == 1 ? v1[frame.layer - 1][bitrate] : v2[frame.layer == 1 ? 0 : 1][bitrate];
    const int padding = int(h >> 9) & 1;
    if (kbps > 0) {
        frame.bytes = frame.layer == 1 ? (12 * kbps * 1000 / frame.rate + padding) * 4
                                       : frame.samples / 8 * kbps * 1000 / frame.rate + padding;
    }
    return frame;
}

// Where an MPEG audio file's frames, walked one after the other from its
// first, lose their step (noise over them, a file cut part way through
// one), in seconds of the frames before; nullopt where they run to the
// end or to its closing tags. Files joined end to end (`cat a.mp3 b.mp3`)
// are walked through: the tags of each and the header frame of each later
// one, whose frame count adds to the whole; a later file may be of another
// rate (a radio dump of a 44.1 kHz and a 22.05 kHz recording), which its
// tags or its header frame start.
struct MpegAudioWalk {
    std::optional<double> broken;
    int joins = 0;
    // The seconds and the samples the later files' headers count, nullopt
    // where one of them counts none.
    std::optional<double> joinedSeconds = 0.0;
    quint64 joinedSamples = 0;
    // A later file is of another rate than the first.
    bool otherRate = false;
};

// The frame count of the Xing, Info or VBRI header `frame` holds at `bytes`
// (the frame's own bytes on), and whether it holds one at all.
std::optional<quint64> mpegAudioHeaderFrames(const QByteArray& bytes, const MpegAudioFrame& frame, bool* headed)
{
    const int xingAt = 4 + (frame.version == 1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17));
    const bool xing =
        bytes.mid(xingAt, 4) == QByteArrayLiteral("Xing") || bytes.mid(xingAt, 4) == QByteArrayLiteral("Info");
    const bool vbri = bytes.mid(36, 4) == QByteArrayLiteral("VBRI");
    if (headed)
        *headed = xing || vbri;
    if (xing && bytes.size() >= xingAt + 12 && (bigEndian(bytes.constData() + xingAt + 4, 4) & 1))
        return bigEndian(bytes.constData() + xingAt + 8, 4);
    if (vbri && bytes.size() >= 36 + 18)
        return bigEndian(bytes.constData() + 36 + 14, 4);
    return std::nullopt;
}

MpegAudioWalk mpegAudioWalk(QFile& file, qint64 at, const MpegAudioFrame& first, bool firstHoldsSound)
{
    MpegAudioWalk walk;
    if (first.bytes <= 0 || file.size() > qint64{1} << 32)
        return walk;
    uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return walk;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
    double seconds = firstHoldsSound ? double(first.samples) / first.rate : 0.0;
    int rate = first.rate;
    // A joined file's tags were met: its frames may be of another rate.
    bool joinTagged = false;
    for (qint64 pos = at + first.bytes; pos < bytes.size();) {
        // The closing tags: ID3v1 (of a joined file when more follows), APE.
        if (bytes.mid(pos, 3) == QByteArrayLiteral("TAG")) {
            if (pos + 128 >= bytes.size())
                break;
            pos += 128;
            joinTagged = true;
            continue;
        }
        if (bytes.mid(pos, 8) == QByteArrayLiteral("APETAGEX"))
            break;
        // The ID3v2 tag at the start of a joined file.
        if (const qint64 tag = bytes.mid(pos, 3) == QByteArrayLiteral("ID3") ? id3TagSize(file, pos) : 0; tag > 0) {
            pos += tag;
            joinTagged = true;
            continue;
        }
        const std::optional<MpegAudioFrame> frame = mpegAudioHeader(bytes.mid(pos, 4));
        bool headed = false;
        // The frames a joined part's own header counts (plain numbers: GCC
        // cannot follow an optional through the walk at -O3).
        quint64 counted = 0;
        bool countedKnown = false;
        if (frame && frame->bytes > 0 && pos + frame->bytes <= bytes.size()) {
            if (const std::optional<quint64> c = mpegAudioHeaderFrames(bytes.mid(pos, frame->bytes), *frame, &headed)) {
                counted = *c;
                countedKnown = true;
            }
        }
        // A frame of another rate starts a joined file, or the frames lost
        // their step.
        if (!frame || frame->bytes <= 0 || pos + frame->bytes > bytes.size()
            || (frame->rate != rate && !headed && !joinTagged)) {
            walk.broken = seconds;
            break;
        }
        rate = frame->rate;
        walk.otherRate = walk.otherRate || rate != first.rate;
        joinTagged = false;
        if (headed) {
            ++walk.joins;
            const double joined = double(counted) * frame->samples / frame->rate;
            walk.joinedSeconds =
                countedKnown && walk.joinedSeconds ? std::optional<double>(*walk.joinedSeconds + joined) : std::nullopt;
            walk.joinedSamples += counted * quint64(frame->samples);
        } else {
            seconds += double(frame->samples) / frame->rate;
        }
        pos += frame->bytes;
    }
    file.unmap(mapped);
    return walk;
}

// An MP3 (MPEG audio) file: the frame count its first frame's Xing, Info or
// VBRI header gives; a file without one (a constant rate's) counts nothing.
std::optional<std::vector<ContainerStream>> readMpegAudioFile(QFile& file, qint64 at, bool walkFrames)
{
    const QByteArray bytes = readAt(file, at, std::min<qint64>(file.size() - at, 4096));
    const std::optional<MpegAudioFrame> frame = mpegAudioHeader(bytes);
    if (!frame)
        return std::nullopt;
    // A first frame that holds the header holds no sound.
    bool headed = false;
    const quint64 firstCount = mpegAudioHeaderFrames(bytes, *frame, &headed).value_or(0);
    MpegAudioWalk walk;
    if (walkFrames)
        walk = mpegAudioWalk(file, at, *frame, !headed);
    double counted = double(firstCount) * frame->samples / frame->rate;
    if (walk.joins > 0)
        counted = firstCount > 0 && walk.joinedSeconds ? counted + *walk.joinedSeconds : 0.0;
    ContainerStream sound = counted > 0 ? countedSound(counted) : uncountedSound();
    // Parts of other rates: the samples a decode gives of it last what
    // the headers count, not their number at the first part's rate.
    if (counted > 0 && walk.otherRate)
        sound.countedSamples = qint64(firstCount * quint64(frame->samples) + walk.joinedSamples);
    sound.brokenAt = walk.broken;
    sound.joins = walk.joins;
    return std::vector<ContainerStream>{sound};
}

// ---- Ogg --------------------------------------------------------------------
//
// Each logical stream opens with a page of its own (its codec's
// identification packet in it) and its pages carry the granule position of
// the last packet that ends on them: for Vorbis and FLAC its samples, for
// Opus its samples at 48 kHz with the encoder's delay in front. The last
// page of each stream tells how much sound it holds, a stream that lost
// pages in its middle included: its header still says what it held.

struct OggPage {
    quint8 flags = 0;
    qint64 granule = -1;
    quint32 serial = 0;
    qint64 size = 0; // head, segment table and body
    qint64 bodyAt = 0;
};

std::optional<OggPage> oggPageAt(const QByteArray& bytes, qint64 pos)
{
    if (pos + 27 > bytes.size() || bytes.mid(pos, 4) != QByteArrayLiteral("OggS") || bytes.at(pos + 4) != 0)
        return std::nullopt;
    OggPage page;
    page.flags = quint8(bytes.at(pos + 5));
    page.granule = qint64(littleEndian(bytes.constData() + pos + 6, 8));
    page.serial = quint32(littleEndian(bytes.constData() + pos + 14, 4));
    const int segments = quint8(bytes.at(pos + 26));
    if (pos + 27 + segments > bytes.size())
        return std::nullopt;
    qint64 body = 0;
    for (int i = 0; i < segments; ++i)
        body += quint8(bytes.at(pos + 27 + i));
    page.bodyAt = pos + 27 + segments;
    page.size = 27 + segments + body;
    return page;
}

struct OggStream {
    quint32 serial = 0;
    StreamKind kind = StreamKind::Other;
    qint64 rate = 0;  // granules a second; 0: its granules are no count of samples
    qint64 delay = 0; // Opus's pre-skip
    qint64 last = -1; // the last granule position
};

// The logical stream a page that opens one (its codec's identification
// packet in `packet`) begins.
OggStream oggStreamOf(const OggPage& page, const QByteArray& packet)
{
    OggStream stream;
    stream.serial = page.serial;
    if (packet.startsWith("\x01vorbis") && packet.size() >= 16) {
        stream.kind = StreamKind::Audio;
        stream.rate = qint64(littleEndian(packet.constData() + 12, 4));
    } else if (packet.startsWith("OpusHead") && packet.size() >= 12) {
        stream.kind = StreamKind::Audio;
        stream.rate = 48000;
        stream.delay = qint64(littleEndian(packet.constData() + 10, 2));
    } else if (packet.startsWith("\x7F"
                                 "FLAC")
               && packet.size() >= 9 + 4 + 4 + 18) {
        stream.kind = StreamKind::Audio;
        stream.rate = qint64(bigEndian(packet.constData() + 9 + 4 + 4 + 10, 8) >> 44);
    } else if (packet.startsWith("\x80theora")
               || packet.startsWith("\x80"
                                    "daala")) {
        stream.kind = StreamKind::Video;
    } else if (packet.startsWith("Speex")
               || packet.startsWith("\x7F"
                                    "FLAC")) {
        stream.kind = StreamKind::Audio;
    } else if (packet.startsWith("fishead")) {
        stream.kind = StreamKind::Other;
    }
    return stream;
}

// The streams of each link of a chained file (recordings joined as bytes,
// a radio stream dumped across its programmes), each link's streams in
// their order: every page's head read along the file, its body passed
// over. nullopt where a page breaks off before the file's end.
std::optional<std::vector<std::vector<OggStream>>> oggLinks(QFile& file)
{
    std::vector<std::vector<OggStream>> links;
    bool opening = false; // the pages read so far open streams of the link
    for (qint64 pos = 0; pos < file.size();) {
        const QByteArray head = readAt(file, pos, 27 + 255);
        const std::optional<OggPage> page = oggPageAt(head, 0);
        if (!page || pos + page->size > file.size())
            return std::nullopt;
        if (page->flags & 0x02) {
            if (!opening)
                links.emplace_back();
            opening = true;
            links.back().push_back(oggStreamOf(*page, readAt(file, pos + page->bodyAt, 64)));
        } else {
            opening = false;
        }
        if (!links.empty() && page->granule >= 0) {
            std::vector<OggStream>& link = links.back();
            const auto found =
                std::find_if(link.begin(), link.end(), [&](const OggStream& s) { return s.serial == page->serial; });
            if (found != link.end())
                found->last = page->granule;
        }
        pos += page->size;
    }
    return links;
}

std::optional<std::vector<ContainerStream>> readOggFile(QFile& file)
{
    constexpr qint64 kHeadRead = qint64{64} * 1024;
    constexpr qint64 kTailRead = qint64{256} * 1024;
    const QByteArray head = readAt(file, 0, std::min(file.size(), kHeadRead));
    std::vector<OggStream> streams;
    // The opening pages, one for each logical stream, come first.
    for (qint64 pos = 0;;) {
        const std::optional<OggPage> page = oggPageAt(head, pos);
        if (!page || !(page->flags & 0x02))
            break;
        streams.push_back(oggStreamOf(*page, head.mid(page->bodyAt, 64)));
        pos += page->size;
    }
    if (streams.empty())
        return std::nullopt;
    // The last page of each stream with a granule position, from the end.
    const qint64 tailAt = std::max<qint64>(0, file.size() - kTailRead);
    const QByteArray tail = readAt(file, tailAt, file.size() - tailAt);
    bool chained = false;
    for (qint64 pos = tail.indexOf("OggS"); pos >= 0 && pos < tail.size();) {
        const std::optional<OggPage> page = oggPageAt(tail, pos);
        if (!page) {
            pos = tail.indexOf("OggS", pos + 1);
            continue;
        }
        const auto found =
            std::find_if(streams.begin(), streams.end(), [&](const OggStream& s) { return s.serial == page->serial; });
        // A stream the file did not open with: a chained file, whose
        // granules start again in each link.
        if (found == streams.end()) {
            chained = true;
            break;
        }
        if (page->granule >= 0)
            found->last = page->granule;
        pos += page->size;
    }
    const auto counted = [](const OggStream& stream) -> std::optional<double> {
        if (stream.kind == StreamKind::Audio && stream.rate > 0 && stream.last > stream.delay)
            return double(stream.last - stream.delay) / double(stream.rate);
        return std::nullopt;
    };
    std::vector<ContainerStream> found;
    if (!chained) {
        for (const OggStream& stream : streams) {
            ContainerStream s;
            s.kind = stream.kind;
            s.counted = counted(stream);
            found.push_back(s);
        }
        return found;
    }
    // ffmpeg reads each link's streams as the first link's, one after the
    // other: each sound holds the samples of every link at that link's own
    // rate. Links of another shape are read as ffmpeg makes them anew.
    const std::optional<std::vector<std::vector<OggStream>>> links = oggLinks(file);
    if (!links || links->empty())
        return std::nullopt;
    for (const std::vector<OggStream>& link : *links) {
        if (link.size() != links->front().size())
            return std::nullopt;
    }
    for (size_t i = 0; i < links->front().size(); ++i) {
        ContainerStream s;
        s.kind = links->front()[i].kind;
        qint64 samples = 0;
        for (const std::vector<OggStream>& link : *links) {
            const std::optional<double> seconds = link[i].kind == s.kind ? counted(link[i]) : std::nullopt;
            if (!seconds) {
                s.counted.reset();
                break;
            }
            s.counted = s.counted.value_or(0.0) + *seconds;
            samples += link[i].last - link[i].delay;
        }
        if (s.counted)
            s.countedSamples = samples;
        found.push_back(s);
    }
    return found;
}

// ---- AVI --------------------------------------------------------------------
//
// Each stream's header (hdrl/strl/strh) counts its frames or sound blocks
// in its own scale; the streams run from the file's start. ffmpeg fills a
// gap in the times of a sound of varying block sizes with empty chunks,
// which the header counts too: what the sound holds is what the index
// (idx1) lists of it that is not empty. A sound of fixed-size blocks that
// is not PCM (ADPCM's kinds, GSM, a copied AC-3 of one size) is counted in
// a rate of blocks the muxer takes from the stream's bit rate, which a
// copy or an encoder may state otherwise than its blocks hold (ADPCM IMA
// copied: 5.6 s stated of 2.0 s played): its length is its samples', which
// only its decode tells, so the file states none of it.

struct AviSound {
    quint64 scale = 0;
    quint64 rate = 0;
    quint64 sampleSize = 0; // the bytes of one block; 0: a chunk is one block
};

// The seconds each sound stream's chunks in the index hold, by its number.
std::vector<std::optional<double>> aviIndexedSound(QFile& file, qint64 body, qint64 end,
                                                   const std::vector<std::optional<AviSound>>& sounds)
{
    std::vector<std::optional<double>> held(sounds.size());
    if (end - body > kMaxElementRead)
        return held;
    const QByteArray index = readAt(file, body, end - body);
    std::vector<quint64> chunks(sounds.size());
    std::vector<quint64> bytes(sounds.size());
    for (qsizetype at = 0; at + 16 <= index.size(); at += 16) {
        const char* entry = index.constData() + at;
        if (entry[2] != 'w' || entry[3] != 'b' || !std::isdigit(quint8(entry[0])) || !std::isdigit(quint8(entry[1])))
            continue;
        const size_t stream = size_t(entry[0] - '0') * 10 + size_t(entry[1] - '0');
        const quint64 size = littleEndian(entry + 12, 4);
        if (stream >= sounds.size() || !sounds[stream] || size == 0)
            continue;
        ++chunks[stream];
        bytes[stream] += size;
    }
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i] || sounds[i]->rate == 0)
            continue;
        const double blocks =
            sounds[i]->sampleSize > 0 ? double(bytes[i]) / double(sounds[i]->sampleSize) : double(chunks[i]);
        held[i] = blocks * double(sounds[i]->scale) / double(sounds[i]->rate);
    }
    return held;
}

std::optional<std::vector<ContainerStream>> readAviFile(QFile& file)
{
    const QByteArray riff = readAt(file, 0, 12);
    const qint64 end = std::min<qint64>(file.size(), 8 + qint64(littleEndian(riff.constData() + 4, 4)));
    std::vector<ContainerStream> streams;
    std::vector<std::optional<AviSound>> sounds;
    std::vector<std::optional<double>> indexed;
    bool headerRead = false;
    qint64 walked = 0;
    // The chunks of a list: [from, to), in order.
    const auto forEachChunk = [&](qint64 from, qint64 to, const auto& onChunk) {
        for (qint64 pos = from; pos + 8 <= to && ++walked <= kMaxHeadsWalked;) {
            const QByteArray head = readAt(file, pos, 12);
            if (head.size() < 8)
                return;
            const quint32 id = quint32(bigEndian(head.constData(), 4));
            const qint64 size = qint64(littleEndian(head.constData() + 4, 4));
            const quint32 listType = head.size() == 12 ? quint32(bigEndian(head.constData() + 8, 4)) : 0;
            if (!onChunk(id, listType, pos + 8, std::min(to, pos + 8 + size)))
                return;
            pos += 8 + size + (size & 1);
        }
    };
    forEachChunk(12, end, [&](quint32 id, quint32 listType, qint64 body, qint64 to) {
        if (id == fourCc("idx1") && headerRead) {
            indexed = aviIndexedSound(file, body, to, sounds);
            return false;
        }
        if (id != fourCc("LIST") || listType != fourCc("hdrl"))
            return true;
        headerRead = true;
        forEachChunk(body + 4, to, [&](quint32 childId, quint32 childType, qint64 childBody, qint64 childEnd) {
            if (childId != fourCc("LIST") || childType != fourCc("strl"))
                return true;
            ContainerStream stream;
            std::optional<AviSound> sound;
            bool blocksOfItsOwn = false;
            forEachChunk(childBody + 4, childEnd, [&](quint32 part, quint32, qint64 partBody, qint64) {
                if (part == fourCc("strf") && stream.kind == StreamKind::Audio) {
                    const QByteArray f = readAt(file, partBody, 2);
                    blocksOfItsOwn = f.size() == 2 && sound && sound->sampleSize > 0
                        && !isPcmFormatTag(quint16(littleEndian(f.constData(), 2)));
                    return false;
                }
                if (part != fourCc("strh"))
                    return true;
                const QByteArray h = readAt(file, partBody, 48);
                if (h.size() != 48)
                    return false;
                const quint32 type = quint32(bigEndian(h.constData(), 4));
                stream.kind = type == fourCc("vids") ? StreamKind::Video
                    : type == fourCc("auds")         ? StreamKind::Audio
                                                     : StreamKind::Other;
                const quint64 scale = littleEndian(h.constData() + 20, 4);
                const quint64 rate = littleEndian(h.constData() + 24, 4);
                const quint64 start = littleEndian(h.constData() + 28, 4);
                const quint64 length = littleEndian(h.constData() + 32, 4);
                if (scale > 0 && rate > 0 && length > 0)
                    stream.seconds = double(start + length) * double(scale) / double(rate);
                if (stream.kind == StreamKind::Audio && scale > 0 && rate > 0)
                    sound = AviSound{scale, rate, littleEndian(h.constData() + 44, 4)};
                return stream.kind == StreamKind::Audio; // its format follows
            });
            if (blocksOfItsOwn) {
                stream.seconds.reset();
                sound.reset();
            }
            streams.push_back(stream);
            sounds.push_back(sound);
            return true;
        });
        return true;
    });
    if (!headerRead)
        return std::nullopt;
    for (size_t i = 0; i < streams.size() && i < indexed.size(); ++i)
        streams[i].counted = indexed[i];
    return streams;
}

} // namespace

namespace {

struct InstalledReader {
    QMutex mutex;
    ContainerReader reader;
};

InstalledReader& installedReader()
{
    static InstalledReader installed;
    return installed;
}

} // namespace

void setContainerReaderForTesting(ContainerReader reader)
{
    const QMutexLocker lock(&installedReader().mutex);
    installedReader().reader = std::move(reader);
}

namespace {

std::optional<std::vector<ContainerStream>> readStreams(QFile& file, bool wholeFiles)
{
    const QByteArray magic = readAt(file, 0, 4);
    if (magic.size() == 4 && bigEndian(magic.constData(), 4) == kEbmlHead)
        return readMatroskaFile(file);
    if (looksLikeIsoFile(file))
        return readIsoFile(file);
    const QByteArray riff = readAt(file, 0, 12);
    if (riff.size() == 12 && (riff.startsWith("RIFF") || riff.startsWith("RF64"))) {
        if (riff.mid(8, 4) == QByteArrayLiteral("WAVE"))
            return readWaveFile(file, riff.startsWith("RF64"));
        if (riff.mid(8, 4) == QByteArrayLiteral("AVI "))
            return readAviFile(file);
        return std::nullopt;
    }
    if (magic == QByteArrayLiteral("OggS"))
        return readOggFile(file);
    const qint64 tagged = id3TagSize(file, 0);
    if (readAt(file, tagged, 4) == QByteArrayLiteral("fLaC"))
        return readFlacFile(file, tagged);
    if (std::optional<std::vector<ContainerStream>> mp3 = readMpegAudioFile(file, tagged, wholeFiles))
        return mp3;
    if (!wholeFiles)
        return std::nullopt;
    if (const std::optional<TransportStreamFacts> ts = readTransportStream(file, true); ts && !ts->streams.empty())
        return ts->streams;
    return std::nullopt;
}

std::optional<std::vector<ContainerStream>> readStreams(const QString& path, bool wholeFiles)
{
    // A named pipe or a device in the file's place is not opened: its
    // open would wait for a writer.
    QFile file;
    if (platform::openRegularFileForReading(file, path))
        return std::nullopt;
    return readStreams(file, wholeFiles);
}

} // namespace

std::optional<std::vector<ContainerStream>> readContainerStreams(const QString& path)
{
    return readStreams(path, true);
}

std::optional<std::vector<ContainerStream>> readStreamCounts(const QString& path)
{
    return readStreams(path, false);
}

CheckedRead readFileForCheck(const QString& path, const std::optional<platform::FileIdentity>& expected)
{
    CheckedRead read;
    const QString name = QFileInfo(path).fileName();
    QFile file;
    if (const std::optional<QString> refused = platform::openRegularFileForReading(file, path)) {
        // Nothing there: the check of the outputs names what is missing. A
        // line that writes into a device (the null device) leaves nothing
        // to read either.
        const bool device = platform::notARegularFileKind(path) == QStringLiteral("a character device");
        if (!device && (platform::identityOf(path) || platform::brokenLinkReason(path)))
            read.refusal = QStringLiteral("\"%1\" was not read: %2").arg(name, *refused);
        return read;
    }
    if (expected) {
        if (const std::optional<QString> change =
                platform::identityChange(*expected, platform::identityOfDescriptor(int(file.handle())))) {
            read.refusal = QStringLiteral("\"%1\" is not the file ffmpeg wrote: %2").arg(name, *change);
            return read;
        }
    }
    ContainerReader reader;
    {
        const QMutexLocker lock(&installedReader().mutex);
        reader = installedReader().reader;
    }
    read.streams = reader ? reader(path) : readStreams(file, true);
    if (const std::optional<TransportStreamFacts> ts = readTransportStream(file, false))
        read.transportEndsPartWay = ts->endsPartWay;
    return read;
}

std::optional<std::vector<ContainerStream>> readStreamsForCheck(const QString& path)
{
    return readFileForCheck(path, std::nullopt).streams;
}

} // namespace kestrova::engine
