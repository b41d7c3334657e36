#pragma once

// Small fingerprints of a file's pictures, for the check to tell which
// pictures an output holds, not only how many: the first and the last
// picture of the file's picture stream, and those of its pictures shown
// near given times, each as its luma averaged over a 16x16 grid (0 to 255
// at any bit depth, a limited range opened to the full one), beside the
// time it is shown at on the file's time line (from the file's start time,
// as ffmpeg's output counts it). Each also holds a finer grid of the same
// picture, its luma over 96x96 and its two colour differences over 32x32
// (128 for none), that tells a picture from its neighbour where only a
// small part of it moves (a clock's digits). Read through the file's descriptor, as the
// decode of a file is (decoder/file_decode.h).

#include "decoder/picture_graph.h"
#include "decoder/subtitle_showings.h"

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
inline constexpr int kFineLumaSide = 6 * kFingerprintSide;
inline constexpr int kFineColourSide = 2 * kFingerprintSide;
inline constexpr size_t kFineCells =
    size_t(kFineLumaSide) * kFineLumaSide + 2 * size_t(kFineColourSide) * kFineColourSide;

struct PictureFingerprint {
    double seconds = 0;
    std::array<uint8_t, kFingerprintCells> luma{};
    // The 96x96 luma, then the 32x32 of the blue and of the red difference;
    // not given where `fineGiven` is false (a picture far from the time
    // asked, among many near it).
    std::array<uint8_t, kFineCells> fine{};
    bool fineGiven = true;
};

// The pictures near a time whose fine grids an answer gives: the nearest
// this many (six either side), so that the answer stays small at any rate.
inline constexpr size_t kFinePicturesNear = 13;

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
    // For each time asked whose window is nearly still (decoder's
    // kStillWindowDistance), the pictures beyond the window within the
    // reach asked, each with its fine grid; none for the others.
    std::vector<std::vector<PictureFingerprint>> far;
    // Why the pictures near the times could not go through the chain asked
    // for; empty where they went.
    std::string chainError;
    // Where the subtitle stream asked for shows anything, near the times
    // (decoder/subtitle_showings.h); not asked for: nullopt.
    std::optional<SubtitleShowings> subtitles;
};

// `threads`: how many threads the picture's decoder may use (a picture of
// at least 1280x720); without
// `lastPicture` the file's last picture is not looked for (none is given).
// With `chain`, the pictures near the times are those the chain makes of
// them (decoder/picture_graph.h), timed as the source shows them; the
// first and the last picture stay the file's own. With a reach beyond the
// window, a time whose pictures within the window lie within
// kStillWindowDistance of each other by their 16x16 grids (a still slide,
// a small clock in its corner) has its pictures out to the reach read too:
// a span far off there starts with a picture none of those near tells
// apart, which only a picture further out matches.
FingerprintFindings fingerprintFile(const std::string& path, const std::vector<int64_t>& atMicroseconds,
                                    int64_t windowMicroseconds, int threads = 1, bool lastPicture = true,
                                    const PictureChain* chain = nullptr, int64_t reachMicroseconds = 0);

// The mean difference of two 16x16 grids of luma within which a window's
// pictures are nearly still: a small part of them changes (a clock's
// digits move the grid by a tenth), where a moving scene's pictures a
// tenth of a second apart lie some 3 to 10 apart.
inline constexpr double kStillWindowDistance = 1.0;

// The answer to request `serial`: one line of JSON (ASCII), without its
// line end: {"serial":N,"fingerprints":true,"opened":true,"identity":"...",
// "first":{"at":1.0,"luma":"<512 hex digits>"},"last":{...},"near":[[...]],
// "far":[[...]]} ("far" only where some time has pictures beyond its window;
// "subtitles" after it, subtitleShowingsText's, where they were asked for).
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
