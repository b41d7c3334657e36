#pragma once

// What a transport stream (a TV or camera recording, .ts, .m2ts, .mts)
// holds, read from the file without running a program. Its header states
// no length: ffmpeg takes the span from the first timestamp to the last,
// which counts the jump at the join of two recordings (`cat a.ts b.ts`, a
// recorder that went on after a pause) as length. Each stream's length
// here is what its packets' timestamps cover, summed over the stretches
// between such jumps.
//
// A recording that stopped (a full card, a pulled cable) ends part way
// through its last packet of 188 (or 192) bytes; ffmpeg reads up to the
// last whole packet and says nothing of it in some cases.

#include "check/stream_lengths.h"

#include <QFile>
#include <QString>

#include <optional>
#include <vector>

namespace kestrova::engine {

struct TransportStreamFacts {
    int packetSize = 188;
    bool endsPartWay = false; // the file's last packet is cut off
    // The streams of its first program, in the program table's order,
    // each with the length its timestamps cover; `id` is the packet id.
    std::vector<ContainerStream> streams;
};

// The file's facts; nullopt when it is no transport stream or cannot be
// opened. `withTimestamps` reads every packet's head (the whole file); else
// only its first packets and its size are read.
std::optional<TransportStreamFacts> readTransportStream(const QString& path, bool withTimestamps);
// The same of a file open for reading (a regular file), from its start.
std::optional<TransportStreamFacts> readTransportStream(QFile& file, bool withTimestamps);

} // namespace kestrova::engine
