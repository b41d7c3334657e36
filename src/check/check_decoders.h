#pragma once

// What the output check asks of the decoders that read its files
// (kestrova-decode, check/output_decode.h and check/picture_ends.h say what
// passes between them): a decode of a file to its end, or the fingerprints
// of some of its pictures, each answered on a later turn of the event loop,
// and a request let go unanswered. The engine's decoders
// (engine/output_decoders.h) answer them.

#include "check/output_decode.h"
#include "check/picture_ends.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrova::engine {

// How a decode ended: the decoder's answer, or why it gave none ("it
// crashed", "it gave no answer within 75 s").
struct DecodeOutcome {
    std::optional<DecodedFile> decoded;
    QString failure;
    // A request for fingerprints: its answer (`decoded` stays empty).
    std::optional<PictureFingerprints> fingerprints = std::nullopt;
};

class CheckDecoders {
public:
    using Done = std::function<void(const DecodeOutcome& outcome)>;

    virtual ~CheckDecoders() = default;

    // Asks for the decode of `file` (its picture too, or only its
    // picture's packets counted), answered within `boundMs` of its start;
    // `done` gets the outcome on a later turn of the event loop, never
    // inside this call. Returns the request's number (never 0).
    virtual quint64 decode(const QString& file, bool picture, qint64 boundMs, Done done) = 0;
    // Asks for the decode of `file` with its picture, and beside it the
    // fingerprints of its picture's first and last pictures
    // (DecodedFile::ends), as decode asks for a decode.
    virtual quint64 decodeWithEnds(const QString& file, qint64 boundMs, Done done) = 0;
    // Asks for the fingerprints of the file's first and last pictures and
    // of those near the times of `ask` (check/picture_ends.h), as decode
    // asks for a decode.
    virtual quint64 fingerprint(const QString& file, const FingerprintAsk& ask, qint64 boundMs, Done done) = 0;
    // The request leaves unanswered: a waiting one is dropped, the decoder
    // of one being decoded is ended. `done` is not called.
    virtual void cancel(quint64 request) = 0;
};

} // namespace kestrova::engine
