#pragma once

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// Whether the item's line lays its sound on the clock from the picture's
// start, its lead-in and gaps as silence: its first sound is encoded (not
// copied) into a file that keeps no start of its own for a sound stream.
// A DV frame carries its share of the sound from the first frame on; an
// AVI or a RealMedia file is played with its sound from the picture's
// start, so a sound that starts a second late would be heard a second
// early; an MXF or a GXF file writes it from the picture's start as well
// (MXF then ends the picture with the sound).
bool padsSoundLeadIn(const BatchItem& item);

// Whether the item's container keeps no start of its own for a sound
// stream (DV, AVI, RealMedia, MXF, GXF): its sound is played from the
// picture's start, whatever its stamps say.
bool keepsNoSoundStart(const BatchItem& item);

// Whether the source's sound is stamped by blocks rather than by packets:
// a RealMedia file interleaves the frames of its RealAudio codecs (14.4,
// Cook, ATRAC3, Sipro) in blocks whose every packet carries the block's
// time, so that a sound laid on the clock by its stamps (padsSoundLeadIn)
// would drop all but the first packet's samples of each. Its stamps are
// counted from its samples instead, from its first one on.
bool stampsSoundInBlocks(const BatchItem& item);

// The chain element that stamps such a sound by its samples.
QString soundStampedBySamplesFilter();

// The samples a second by which the item's audio sync has ffmpeg lay its
// sound on the clock (its -async): 1 for "Only on start", the first
// record's rate (the source's for "Original") for "Match every
// timestamp"; 0 where the sync writes no -async or a -async of 0.
double soundSyncSamples(const BatchItem& item);

} // namespace kestrova
