#pragma once

// Small fingerprints of a file's pictures, for the check to tell which
// pictures an output holds, not only how many: the first and the last
// picture of the file's picture stream, and those of its pictures shown
// near given times, each as its luma averaged over a 16x16 grid (0 to 255
// at any bit depth, a limited range opened to the full one), beside the
// time it is shown at on the file's time line (from the file's start time,
// as ffmpeg's output counts it). Read through the file's descriptor, as
// the decode of a file is (decoder/file_decode.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVFrame;

namespace kestrova::decoder {

inline constexpr int kFingerprintSide = 16;
inline constexpr size_t kFingerprintCells = size_t(kFingerprintSide) * kFingerprintSide;

struct PictureFingerprint {
    double seconds = 0;
    std::array<uint8_t, kFingerprintCells> luma{};
};

struct FingerprintFindings {
    bool opened = false;
    std::string error;
    std::string identity; // as FileFindings::identity
    bool picture = false; // the file holds a picture stream that decoded
    std::optional<PictureFingerprint> first;
    std::optional<PictureFingerprint> last;
    // For each time asked, the pictures shown within the window of it;
    // none where they could not be reached.
    std::vector<std::vector<PictureFingerprint>> near;
};

// `threads`: how many threads the picture's decoder may use (a picture of
// at least 1280x720); without
// `lastPicture` the file's last picture is not looked for (none is given).
FingerprintFindings fingerprintFile(const std::string& path, const std::vector<int64_t>& atMicroseconds,
                                    int64_t windowMicroseconds, int threads = 1, bool lastPicture = true);

// The answer to request `serial`: one line of JSON (ASCII), without its
// line end: {"serial":N,"fingerprints":true,"opened":true,"identity":"...",
// "first":{"at":1.0,"luma":"<512 hex digits>"},"last":{...},"near":[[...]]}.
std::string fingerprintAnswerLine(uint64_t serial, const FingerprintFindings& findings);

// The first and the last picture of a picture stream decoded whole from
// its start, as fingerprintFile's reads take them: the first the earliest
// shown of the first few whole pictures from the first key frame on, the
// last the latest shown whole picture from the last key frame on. Their
// fingerprints are those fingerprintFile gives where the stream is decoded
// as it decodes it (its loop filter on).
class PictureEndsWatch {
public:
    PictureEndsWatch();
    ~PictureEndsWatch();
    PictureEndsWatch(const PictureEndsWatch&) = delete;
    PictureEndsWatch& operator=(const PictureEndsWatch&) = delete;
    PictureEndsWatch(PictureEndsWatch&&) noexcept;
    PictureEndsWatch& operator=(PictureEndsWatch&&) noexcept;

    // The next frame decoded, shown at `seconds` on the file's time line.
    void take(double seconds, const AVFrame& frame);
    // Whether the first picture is decided: no later frame is it.
    bool firstDecided() const;
    std::optional<PictureFingerprint> first() const;
    std::optional<PictureFingerprint> last() const;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

// The ends a whole decode gives, as the "ends" of its answer:
// {"picture":true,"first":{...},"last":{...}}.
struct PictureEnds {
    bool picture = false; // the file holds a picture stream that decoded
    std::optional<PictureFingerprint> first;
    std::optional<PictureFingerprint> last;
};
std::string picturesEndsText(const PictureEnds& ends);

} // namespace kestrova::decoder
