#pragma once

// The making of an item's source facts (records/source_facts.h): its
// streams from the probe's listing lines (rules/listed_streams.h; an item
// without them has them made from its stored listing,
// rules/source_streams.h), and the times of its packets
// from the check's decoder's reading of them (media/packet_readers.h,
// decoder/packet_times.h) or, where the file's clock
// jumps, from ffmpeg's own listing of them (its framecrc output of a
// stream copy), which closes the jumps as ffmpeg does when it plays the
// file.

#include "records/records_fwd.h"
#include "records/source_facts.h"
#include "rules/listed_streams.h"
#include "rules/source_streams.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kestrova {

// What the reading's answer tells, taken into `facts` (its streams by
// their numbers; packetsRead set). False where the answer is none, or the
// file did not open; `jumps` set where the file's clock jumps, whose times
// the reading then leaves to ffmpeg's listing (the file's identity is
// taken then too).
bool takePacketTimes(SourceFacts& facts, const QString& answer, bool* jumps);

// ffmpeg's arguments that list every picture and sound packet of a file.
QStringList packetListingArguments(const QString& path);
// Its listing taken into `facts` as takePacketTimes does.
bool takePacketListing(SourceFacts& facts, const QString& framecrcOutput);

} // namespace kestrova
