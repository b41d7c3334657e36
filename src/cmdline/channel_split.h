#pragma once

#include "records/records_fwd.h"
#include "records/source_facts.h"

#include <optional>

namespace kestrova {

// The extra outputs that write each channel of the source audio stream of
// the item's first audio record to a mono file named after the output file
// with a channel suffix ("movie_left.ac3"); empty unless the item splits its
// channels. Every split file is encoded, with an encoder and a file type
// that take one channel, so that a split file can never make the run fail.
QString BuildChannelSplitOutputs(const BatchItem& item, const File& outputFile);

// The channel layout of a source sound stream, as its facts name it: one of
// the layout table's names in its spelling ("5.1(side)"), else the
// stream's own layout text ("12 channels", "quad"); the item's
// AudioChannels when the stream names no layout. A layout without a table
// row is split into one file per channel ("_channel1", ...).
QString FindChannelLayoutName(const BatchItem& item, const std::optional<SourceStream>& sound);

} // namespace kestrova
