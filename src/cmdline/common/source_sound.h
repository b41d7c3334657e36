#pragma once

// The source sound an audio record takes, read from the typed facts of
// the file it comes from (rules/source_streams.h: outsideSound,
// recordSourceSound): its outside sound file's where it has one
// (ExternalFile), else the item's source's. The record's streamID counts
// the file's sound streams from 0, in the order the file numbers them.

#include "records/source_facts.h"
#include "rules/source_streams.h"

#include <optional>
#include <utility>

namespace kestrova {

// The channel count and sample rate of a source sound, as the stream table
// counts channels (a layout ffmpeg has no name for by its channels); 0
// for what its facts do not tell, both for none.
std::pair<int, int> soundShape(const std::optional<SourceStream>& sound);

} // namespace kestrova
