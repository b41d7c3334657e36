#pragma once

// A request of the check to its decoder (kestrova-decode), as it comes on
// the decoder's standard input, its NUL byte cut off:
//
//   <serial> <p|P|c>[threads] <file>
//   <serial> f<window>[+<reach>]:[<time>[,<time>...]][/threads] <file>
//   <serial> n<window>:[<time>[,<time>...]][/threads] <file>
//   <serial> f<window>:[<time>[,<time>...]][/threads]~<seek>~<chain> <file>
//   <serial> f<window>:[<time>[,<time>...]][/threads]@<stream>[~<seek>~<chain>] <file>
//   <serial> t <file>
//
// "p" decodes the file's picture too, "c" counts its picture's packets;
// "P" decodes it as "p" does and gives the fingerprints of its first and
// last pictures too (decoder/file_decode.h); digits after "p" or "P" (1 to
// 64) give the picture's decoder that many threads (one without them). "f"
// asks for the fingerprints of the file's first and last pictures and of
// those shown within `window` of each time (up to 16 times, in
// microseconds on the file's time line; decoder/picture_fingerprints.h),
// its picture decoded on that many threads (1 to 64) after a "/" (one
// without); after a "+", the reach (microseconds) out to which a nearly
// still window's pictures are read too; "n" asks the same without the last
// picture; "t" asks for the
// times of the file's packets (decoder/packet_times.h), for its import.
// After "~" come the seek (microseconds, the source's time at the chain's
// time 0) and, after another "~", the chain of filters the pictures near
// the times go through (decoder/picture_graph.h), each of its bytes as two
// hexadecimal digits. After "@" (ahead of any "~") comes a subtitle stream
// of the file, by its number among its subtitle streams (up to 4 digits),
// whose showings near the times are asked for too (decoder/
// subtitle_showings.h): a picture subtitle the job burns in. The file's
// name is the rest, whatever it holds.

#include "decoder/picture_graph.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::decoder {

struct Request {
    uint64_t serial = 0;
    bool picture = false;
    bool ends = false; // of the picture, beside its decode
    int threads = 1;
    bool fingerprints = false;
    bool packetTimes = false;
    bool lastPicture = true; // of the fingerprints
    int64_t window = 0;
    int64_t reach = 0; // 0: none beyond the window
    std::vector<int64_t> times;
    std::optional<PictureChain> chain;
    std::optional<int> subtitleStream; // of the fingerprints: the showings of that subtitle stream
    std::string file;
};

// The request `text` holds; nullopt for a text of any other form.
std::optional<Request> parseRequest(const std::string& text);

} // namespace kestrova::decoder
