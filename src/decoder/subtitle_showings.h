#pragma once

// When a subtitle stream of pictures (a DVD's, a Blu-ray's, a broadcast's)
// shows anything: each of its events as its decoder gives it, shown from
// its packet's time and the event's own start after it to its end. An
// event that tells no end is shown until the next one; one that holds no
// picture (a Blu-ray's clear) shows nothing, and ends the one before.
// ffmpeg's burn of such a stream lays its pictures on only within these
// spans: a picture shown outside them comes out of the overlay as it went
// in. The times are seconds on the file's time line (from the file's
// start time), as the fingerprints' are (decoder/picture_fingerprints.h).
// Read through the file's descriptor, as the decode of a file is
// (decoder/file_decode.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::decoder {

struct SubtitleShowing {
    double from = 0;
    std::optional<double> to; // nullopt: to the stream's end
};

struct SubtitleShowings {
    bool read = false; // the stream was found and its decoder opened
    std::string error; // why not
    std::vector<SubtitleShowing> shown;
};

// The showings of the file's subtitle stream `stream`, by its number among
// the file's subtitle streams (as ffmpeg's "0:s:N" counts them), that start
// before `untilMicroseconds` on the file's time line (nullopt: to the
// stream's end). The stream's packets come in their order: the read ends
// with the first event after that time.
SubtitleShowings readSubtitleShowings(const std::string& path, int stream,
                                      std::optional<int64_t> untilMicroseconds = std::nullopt);

// The showings as a member of an answer's JSON, with its leading comma:
// ,"subtitles":{"read":true,"shown":[[1.021000,1.612000],[3.000000,null]]}
// or ,"subtitles":{"read":false,"error":"..."}.
std::string subtitleShowingsText(const SubtitleShowings& showings);

} // namespace kestrova::decoder
