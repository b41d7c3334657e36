#pragma once

// What a source's packets hold, read at its import without decoding any of
// them: the times its first picture stream shows its pictures at (and
// which of them are key frames), and what each sound stream's packets
// span and hold. The times are on the file's time line from its start
// time, as ffmpeg counts them when it plays the file (a picture that
// starts after its sound on negative stamps starts after 0), whatever the
// headers say of rates, lengths and counts: a joined MP3 lasts all of its
// frames, an AVI without a usable index is timed by its chunks, a WAV
// whose last chunk claims more than the file holds by its samples.
//
// ffmpeg itself closes the jumps of a clock in the containers whose times
// may jump (transport and program streams: a jump of more than ten
// seconds, or a step back, is laid on after the packet before); the reader
// does not, and says where such a jump lies, so that its reader takes
// ffmpeg's own listing there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::decoder {

struct PacketStream {
    enum class Kind { Picture, Sound, Other };
    Kind kind = Kind::Other;
    // A picture stream: the first one's pictures, each once, in the order
    // they are shown (microseconds), at the times its decoder gives them
    // (a picture's own time, or the decoding time beside it where the
    // pictures' own times step back more often than the decoding times,
    // as a camera's that stamps a second's pictures alike); those that are
    // key frames, where not every picture is one (allKeys then).
    std::vector<int64_t> times;
    std::vector<int64_t> keyTimes;
    bool allKeys = false;
    // The stream's tick, in seconds (its time base).
    double tick = 0;
    // A picture shown at or before one shown ahead of it in decoding
    // order, beyond the few a decoder holds back to put them in order.
    // The times above are then those the pictures play at once each is
    // laid on after the one before (a step back or a jump of more than ten
    // seconds taken as one picture's time), as the line that encodes such a
    // source lays them (two recordings appended, the second's stamps
    // restarting, are one time line); so are those of a transport or
    // program stream whose clock jumps ahead by more than ten seconds
    // where the pictures are shown.
    bool stepsBack = false;
    // The first picture stream's edit list drops a picture shown after the
    // first one it keeps: it cuts the media after its start (a phone's or an
    // editor's cut of its middle or its end, the media whole under it).
    bool editCuts = false;
    // A sound stream: where its first packet starts and its last ends
    // (microseconds), and what its packets' own lengths add up to.
    std::optional<int64_t> from;
    std::optional<int64_t> to;
    int64_t held = 0;
};

struct PacketFindings {
    bool opened = false;
    std::string error;
    // The file read, as identityText (decoder/file_decode.h) writes it.
    std::string identity;
    // A container whose clock ffmpeg corrects where it jumps, and a jump
    // was met: the times above are not ffmpeg's.
    bool jumps = false;
    std::vector<PacketStream> streams; // in the file's order
};

// Reads every packet of the file at `path`.
PacketFindings readPacketTimes(const std::string& path);

// The findings as one line of JSON (ASCII), without its line end:
// {"opened":true,"jumps":false,"streams":[{"kind":"picture","times":[..],
// "keys":[..],"allKeys":false,"stepsBack":false,"tick":1e-05},{"kind":"sound","from":0,
// "to":10000000,"held":10000000},{"kind":"other"}]}.
std::string packetTimesAnswerLine(const PacketFindings& findings);
// The same as the answer of a request (decoder/request.h): its serial
// first, {"serial":7,"opened":true,...}.
std::string packetTimesAnswerLine(uint64_t serial, const PacketFindings& findings);

} // namespace kestrova::decoder
