#pragma once

// The decode of one file by the check's decoder (kestrova-decode): every
// stream of the file read to its end, its sound decoded, its picture
// decoded where asked (else its packets counted), its subtitles decoded;
// what each stream held comes back as findings. It decodes as ffmpeg's own
// decode of a file into its null muxer does: the same libraries, one
// thread per decoder, the picture's loop filter left out (which changes how
// its frames look, not which frames it decodes), the file's times counted
// from its start time as ffmpeg's output counts them. Where the ends of
// its picture are asked for too, they are taken from that decode (its
// picture's loop filter then on where they lie), as the fingerprints of
// decoder/picture_fingerprints.h give them.

#include "decoder/picture_fingerprints.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace kestrova::decoder {

struct StreamFindings {
    // "video", "audio", "subtitle", "data", "attachment" or "unknown".
    std::string type;
    bool attached = false; // a cover picture
    std::string codec;     // as libavcodec names it ("h264", "aac", "bin_data")
    int channels = 0;
    int sampleRate = 0;
    std::string layout; // "stereo", "5.1(side)", "3 channels"
    int width = 0;
    int height = 0;
    std::string pixelFormat;
    int64_t packets = 0;
    // Its frames were decoded; else only its packets were counted.
    bool decoded = false;
    // Why a stream that was to be decoded could not be (no decoder for its
    // codec, a decoder that would not open); empty otherwise.
    std::string decoderError;
    int64_t frames = 0;
    int64_t samples = 0;
    // The first frame's time and the end of the last (its time and
    // length), in seconds on the file's time line; of its packets where
    // it was not decoded.
    std::optional<double> first;
    std::optional<double> end;
    // Packets the decoder refused, and frames it flagged as corrupt; of
    // the refusals, those before its first frame (a sound of a picture's
    // decode in spans counts none there).
    int64_t refused = 0;
    int64_t corrupt = 0;
    int64_t refusedFirst = 0;
    // The spans its picture was decoded in on several threads (0: in one
    // read); not part of the answer.
    int spans = 0;
};

struct FileFindings {
    bool opened = false;
    std::string error; // why it did not open ("Invalid data found when processing input")
    // The file that was read, as the decoder opened it:
    // "<device>:<inode>:<size>:<seconds>.<nanoseconds>" (its modification
    // time), for the check to hold it to the file ffmpeg wrote; empty where
    // no regular file was opened.
    std::string identity;
    int64_t readErrors = 0;
    bool reachedEnd = false;
    std::vector<StreamFindings> streams;
    // The fingerprints of its picture's first and last pictures, where
    // they were asked for.
    std::optional<PictureEnds> ends;
};

// A file the decoder has open: a regular file, read through `fd` (never
// opened again by its name, which another file may have taken since), and
// the name it was asked for, which tells the libraries its kind by its
// extension as it does ffmpeg.
struct InputFile {
    int fd = -1;
    std::string name;
};

// An open descriptor, closed with its holder.
struct DescriptorCloser {
    explicit DescriptorCloser(int descriptor) : fd(descriptor) {}
    DescriptorCloser(DescriptorCloser&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(DescriptorCloser&&) = delete;
    ~DescriptorCloser();
    int fd = -1;
};

// The file at `path` opened for reading without waiting, when it is a
// regular file (after its links), its status in `st`; else no descriptor
// (-1) and the reason in `error`.
DescriptorCloser openRegularFile(const std::string& path, std::string* error, struct ::stat* st);

// The identity of the file `st` describes, as FileFindings::identity
// writes it.
std::string identityText(const struct ::stat& st);

// `threads`: how many threads the picture's decoder may use (the sound is
// decoded on one); with `ends` (and `picture`), the fingerprints of the
// first and last pictures of the picture stream fingerprintFile reads are
// taken on the way. The file is opened without waiting and read only when
// it is a regular file (after its links): a named pipe or a device in its
// place would hold the decoder until someone wrote to it.
FileFindings decodeFile(const std::string& path, bool picture, int threads = 1, bool ends = false);

// The answer to request `serial`: one line of JSON (ASCII), without its
// line end.
std::string answerLine(uint64_t serial, const FileFindings& findings);

} // namespace kestrova::decoder
