#pragma once

// The key frame a trim of a transport or program stream is decoded from.
// Neither container indexes its key frames: ffmpeg's seek before the input
// lands on the picture packet stamped at or before the time asked, key
// frame or not. The finder reads the source's packets (none is decoded)
// back from the span's start, a stretch at a time further back, until it
// has met the last key frame whose picture is shown at or before it, so
// that a seek to where that key frame is decoded starts the decoder on it.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::decoder {

struct KeyFrameFindings {
    bool opened = false;
    std::string error;    // why the file did not open
    bool picture = false; // the file has a picture stream to seek in
    // The file's start time in microseconds, which its time line counts
    // from and ffmpeg's -copyts keeps the timestamps on.
    int64_t startTime = 0;
    // The last key frame of the picture shown at or before the time asked:
    // where it is decoded and where it is shown, in microseconds on the
    // file's time line from its start time (as ffmpeg's -ss counts), the
    // decoding time rounded up, the showing time down; none where no key
    // frame lies before that time.
    std::optional<int64_t> decodedAt;
    std::optional<int64_t> shownAt;
    // Where a copy of the picture that ends at the time asked ends (none
    // where that was not asked, or no picture is decoded before it), on
    // the same time line. ffmpeg's copy stops at the first packet decoded
    // at or after its end: pictures coded out of their order come along
    // where they are decoded before it and shown after it (a B-frame's
    // later reference), and those shown between them but decoded after it
    // stay out. `copyCutAt` is the end that takes those in as well, every
    // picture up to `copyLastShown` then copied, none past it: a decoding
    // time between the last packet copied and the next.
    std::optional<int64_t> copyCutAt;
    std::optional<int64_t> copyLastShown;
};

// Reads the file at `path` for the key frame shown at or before
// `atMicroseconds`, and where a copy ending at `copyEndMicroseconds` ends.
KeyFrameFindings keyFrameBefore(const std::string& path, int64_t atMicroseconds,
                                std::optional<int64_t> copyEndMicroseconds = std::nullopt);

// The findings as one line of JSON (ASCII), without its line end.
std::string keyFrameAnswerLine(const KeyFrameFindings& findings);

} // namespace kestrova::decoder
