#pragma once

// The picture of a long output decoded on several threads: the file is
// read once for its packets (their times, sizes and key marks), then each
// thread opens it on its own and decodes a span of the picture between two
// key frames. Each thread keeps only the frames shown at the times of its
// own span's packets. A span whose read leaves one of them out or finds
// errors is read again from the key frame before it, so that the frames at
// its start that look back past it (an open group of pictures, damage
// there) decode as they do in one read; those before its start are the
// span's before.
//
// It is the same decode as one read's whenever each frame comes out with
// its own packet's time: where a frame has a time no packet has, two
// packets have one time, or a span's read does not give the packets the
// first read gave, nothing of the spans is kept and the picture is decoded
// in one read after all.

#include "decoder/file_decode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::decoder {

// What the first read saw of one of the picture's packets.
struct PacketMark {
    int64_t pts = 0;
    int64_t dts = 0;
    int size = 0;
    bool key = false;
    bool stamped = false; // it had a presentation time
};

// Decodes stream `index` of the open `file` (its packets as `marks`
// gives them), on up to `threads` threads, into `found` (its frames, span,
// size and errors; its packets are the first read's). `offset` is where the
// file's time line starts, in the stream's time base. With `ends`, the
// fingerprints of its first and last pictures go there too (the first and
// the last span decoded with the loop filter).
void decodePicture(const InputFile& file, int index, int64_t offset, const std::vector<PacketMark>& marks, int threads,
                   StreamFindings& found, PictureEnds* ends = nullptr);

} // namespace kestrova::decoder
