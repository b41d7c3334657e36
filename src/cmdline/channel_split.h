#pragma once

#include "records/records.h"

namespace kestrova {

// The extra outputs that write each channel of the source audio stream of
// the item's first audio record to a mono file named after the output file
// with a channel suffix ("movie_left.ac3"); empty unless the item splits its
// channels. Every split file is encoded, with an encoder and a file type
// that take one channel, so that a split file can never make the run fail.
QString BuildChannelSplitOutputs(qint64 index, const File& outputFile);

// The channel layout named in a probe stream line ("5.1(side)"), or the
// item's AudioChannels when the line names none.
QString FindChannelLayoutName(qint64 index, const QString& streamLine);

} // namespace kestrova
