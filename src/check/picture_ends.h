#pragma once

// Which pictures an output holds, not only how many: the check's decoder
// (kestrova-decode, decoder/picture_fingerprints.h) gives small
// fingerprints (a 16x16 grid of luma) of the output's first and last
// pictures and of its source's pictures near the times the plan names for
// them (PlannedStream::firstFromSource, lastFromSource). An output of
// another span than the one asked (a reverse that buffered to the source's
// end, a seek that landed elsewhere) starts or ends with pictures unlike
// those.
//
// What passes between the program and its decoder: a request
// "<serial> f<window>:<time>,<time> <file>" ended by a NUL byte (times
// and window in microseconds; "n" in place of "f" leaves out the file's
// last picture; "@<stream>" after the times asks where that subtitle
// stream of the file shows anything; "~<seek>~<chain in hexadecimal>"
// after them runs the pictures near them through the job's filters), and
// one line of JSON as its answer.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace kestrova::engine {

struct PictureFingerprint {
    double seconds = 0; // where it is shown on its file's time line
    QByteArray luma;    // 256 values, 0 to 255
    // 96x96 values of luma, then 32x32 of each colour difference; empty
    // where the decoder gave none.
    QByteArray fine = {};
};

inline constexpr qsizetype kFineFingerprintSize = 96 * 96 + 2 * 32 * 32;

// Where a subtitle stream of pictures shows anything, on its file's time
// line: each span from its start to its end (nullopt: to the stream's
// end), those that start before the window and the reach past the last
// time asked for.
struct SubtitleShowing {
    double from = 0;
    std::optional<double> to;
};
struct SubtitleShowings {
    bool read = false;
    QString error; // why they were not read
    std::vector<SubtitleShowing> shown;
};

struct PictureFingerprints {
    bool opened = false;
    QString identity; // the file read, as platform::FileIdentity::text() writes it
    std::optional<PictureFingerprint> first;
    std::optional<PictureFingerprint> last;
    // For each time asked, the pictures shown near it.
    std::vector<std::vector<PictureFingerprint>> near;
    // For each time asked whose pictures near it are nearly still, those
    // beyond them out to the reach asked (FingerprintAsk::reachSeconds);
    // empty for the others.
    std::vector<std::vector<PictureFingerprint>> far;
    // Why they could not go through the chain asked for (empty: they went).
    QString chainError = {};
    // Where the subtitle stream asked for shows anything; nullopt where
    // none was asked for, or the answer gave none.
    std::optional<SubtitleShowings> subtitles = std::nullopt;
};

// What of a source the check asks for the plan's picture: the times of
// the pictures it names (the source's last one is its answer's own) and
// how far from them a picture may lie.
struct FingerprintAsk {
    std::vector<double> seconds;
    double windowSeconds = 0;
    // Where the pictures within the window are nearly still (their 16x16
    // grids alike), the pictures out to this far too: 0 for none.
    double reachSeconds = 0;
    // The file's own last picture too; without it the read ends with the
    // pictures near the last time.
    bool lastPicture = true;
    // The filters the pictures near the times go through before their
    // fingerprints are taken (as the line writes them after "-vf"), and
    // the source's time at the filters' time 0.
    std::optional<QString> chain = std::nullopt;
    double chainSeek = 0;
    // A picture subtitle stream of the file the job burns in, by its
    // number among the file's subtitle streams: where it shows anything.
    std::optional<int> burntSubtitle = std::nullopt;
};

QByteArray fingerprintRequest(quint64 serial, const QString& file, const FingerprintAsk& ask, int threads = 1);
std::optional<PictureFingerprints> readFingerprintAnswer(QByteArrayView line, quint64 serial);
// The "ends" of a decode's answer (check/output_decode.h): the first and
// last pictures' fingerprints; the file's identity and opening are the
// decode's own.
PictureFingerprints readPictureEndsAnswer(const QJsonObject& ends);

// How far apart two fingerprints are: their mean difference of luma (0
// alike, 255 black against white); infinite where either holds none.
double fingerprintDistance(const PictureFingerprint& a, const PictureFingerprint& b);
// Two pictures this close are the same picture, coded again: a lossy
// encode, a scale or a range moves a 16x16 grid by a few at most, while
// the pictures of a moving scene a second apart lie ten and more apart.
inline constexpr double kSamePictureDistance = 6.0;

// How far apart two fingerprints' fine grids are where they differ most:
// the mean of their 16 largest differences (a clock's digit that changed
// moves a few cells by tens, an encode every cell by a little); infinite
// where either holds none.
double fineDistance(const PictureFingerprint& a, const PictureFingerprint& b);
// Two of the source's pictures this close are the same picture (a still
// stretch decoded twice): neither tells the other apart.
inline constexpr double kAlikeFineDistance = 2.0;

// Which of the source's pictures an end of the output is, among those
// shown near the time the plan names for it (`near`): the picture named
// (the one shown nearest that time; either of two where the time lies
// between them, or any within `tolerance` s where the output's own rate
// picks among them) where the end lies nearer it than half the way to
// each of its neighbours that differ from it, and nearer it than to them.
// An end that lies as near a neighbour is that neighbour. Where no
// neighbour differs (a still stretch), or the end lies as far from the
// named picture as its neighbours do but nearer it than them (a picture
// beyond them, or the same one moved as far by the encode), the end
// cannot be told here.
struct EndMatch {
    enum class Kind { Named, Other, Untold };
    Kind kind = Kind::Untold;
    std::optional<double> named;   // the picture named, as its source shows it
    double distance = 0;           // how far the end lies from it
    std::optional<double> apart;   // how far its nearest differing neighbour lies from it
    std::optional<double> nearest; // the source's picture the end lies nearest
    double nearestDistance = 0;
};
//
// Where the end cannot be told among them, the pictures further out
// (`far`, a nearly still stretch's) may still tell it: an end that
// matches one of them clearly (nearer it than half the way to the picture
// named) and by far more than the encode's own change (its distance from
// the nearest picture near the time, which an encode of any of those
// pictures does not exceed) is that picture.
EndMatch matchEnd(const PictureFingerprint& end, const std::vector<PictureFingerprint>& near, double at,
                  double tolerance, const std::vector<PictureFingerprint>& far = {});

} // namespace kestrova::engine
