#pragma once

// The source sound an audio record takes, read from the typed facts of
// the file it comes from (media/source_facts_read.h): its outside sound
// file's where it has one (ExternalFile), else the item's source's. The
// record's streamID counts the file's sound streams from 0, in the order
// the file numbers them.

#include "records/records_fwd.h"
#include "records/source_facts.h"

#include <optional>
#include <utility>

namespace kestrova {

// The record's stream of its outside sound file; none where it has no
// such file or the file has no sound of that number.
std::optional<SourceStream> outsideSound(const AudioObject& record);

// The record's stream of the file it comes from: its outside sound file's,
// else the item's source's; none where that file has no sound of that
// number.
std::optional<SourceStream> recordSourceSound(const BatchItem& item, const AudioObject& record);

// The channel count and sample rate of a source sound, as the stream table
// counts channels (a layout ffmpeg has no name for by its channels); 0
// for what its facts do not tell, both for none.
std::pair<int, int> soundShape(const std::optional<SourceStream>& sound);

} // namespace kestrova
