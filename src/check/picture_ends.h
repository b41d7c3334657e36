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
// last picture), and one line of JSON as its answer.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace kestrova::engine {

struct PictureFingerprint {
    double seconds = 0; // where it is shown on its file's time line
    QByteArray luma;    // 256 values, 0 to 255
};

struct PictureFingerprints {
    bool opened = false;
    QString identity; // the file read, as platform::FileIdentity::text() writes it
    std::optional<PictureFingerprint> first;
    std::optional<PictureFingerprint> last;
    // For each time asked, the pictures shown near it.
    std::vector<std::vector<PictureFingerprint>> near;
};

// What of a source the check asks for the plan's picture: the times of
// the pictures it names (the source's last one is its answer's own) and
// how far from them a picture may lie.
struct FingerprintAsk {
    std::vector<double> seconds;
    double windowSeconds = 0;
    // The file's own last picture too; without it the read ends with the
    // pictures near the last time.
    bool lastPicture = true;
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

} // namespace kestrova::engine
