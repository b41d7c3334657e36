#pragma once

// The decode of a job's output: the check's decoder (kestrova-decode, a
// program of ours on FFmpeg's libraries, engine/output_decoders.h) reads
// each output file to its end and answers what each of the file's streams
// held: the samples its sound decoded to, the frames its picture decoded to
// (or, where the picture is not decoded, the packets it holds), its
// codec, its shape, its times and its errors. A file states its own length
// in its header; only its decode tells what is there: an Opus stream whose
// every packet is marked to discard most of its samples states its full
// length and plays a tenth of a second.
//
// What passes between the program and its decoder: a request is
// "<serial> <p|c> <file>" ended by a NUL byte ("p" decodes the picture
// too, "c" counts its packets; "P" decodes it as "p" does and gives the
// fingerprints of its first and last pictures beside), and each answer one
// line of JSON, the identity of the file it read among it.

#include "check/encode_report.h"
#include "check/picture_ends.h"
#include "platform/file_identity.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kestrova::engine {

// What a stream that is neither picture nor sound holds.
enum class OtherKind { None, Subtitle, Data, Attachment, Unknown };

// What the decode found of one stream of the file.
struct DecodedStream {
    StreamKind kind = StreamKind::Other;
    OtherKind otherKind = OtherKind::None; // for StreamKind::Other
    bool attached = false;                 // a cover picture
    QString codec;                         // as libavcodec names it ("h264", "aac", "bin_data")
    int sampleRate = 0;
    int channels = 0;
    QString layout; // the channel layout's name ("stereo", "5.1(side)")
    int width = 0;
    int height = 0;
    QString pixelFormat;
    qint64 packets = 0;
    std::optional<qint64> frames;  // decoded; nullopt where only the packets were counted
    std::optional<qint64> samples; // a sound stream's decoded samples
    // The first frame's time and the end of the last (its time and its
    // length), in seconds on the file's time line as ffmpeg's output
    // counts it (from the file's start time); of its packets where it was
    // not decoded. nullopt where no frame had a time.
    std::optional<double> firstSeconds;
    std::optional<double> endSeconds;
    // Packets its decoder refused, and frames it flagged as corrupt; of the
    // refused, those before its first frame.
    qint64 refusedPackets = 0;
    qint64 corruptFrames = 0;
    qint64 refusedBeforeFirstFrame = 0;
    // Why a stream that was to be decoded could not be ("no decoder for
    // ..."); empty otherwise.
    QString decoderError;

    qint64 decodeErrors() const { return refusedPackets + corruptFrames; }
    // What its decoded sound lasts; nullopt for a picture or an unknown rate.
    std::optional<double> soundSeconds() const;
};

struct DecodedFile {
    bool opened = true;
    QString openError; // why it did not open ("Invalid data found when processing input")
    // The file the decoder read, as platform::FileIdentity::text() writes
    // it; empty where it opened no regular file (a named pipe in its place
    // is not opened: openError says so).
    QString identity;
    // Errors of the read other than its end (the first one ends it), and
    // whether it came to the file's end.
    int readErrors = 0;
    bool reachedEnd = true;
    std::vector<DecodedStream> streams; // in the file's order
    // The fingerprints of its picture's first and last pictures, as a
    // request for them gives them (check/picture_ends.h; no times asked),
    // where the decode was asked for them.
    std::optional<PictureFingerprints> ends;

    // The file decoded to its end as ffmpeg's decode of its picture and
    // sound into its null muxer would have: it opened, it holds picture or
    // sound, each of those that was to be decoded had its decoder, and its
    // decoders refused no more than two thirds of what they were given.
    // Where it did not (a kind ffmpeg writes and does not read back), the
    // output is not known to be whole, nor to be short.
    bool decodedToItsEnd() const;
};

// The request for the decode of `file` (its picture decoded, on `threads`
// threads, with `ends` its first and last pictures' fingerprints too, or
// only its packets counted), NUL byte included; empty for a name no
// request can carry (empty, or holding a NUL).
QByteArray decodeRequest(quint64 serial, const QString& file, bool picture, int threads = 1, bool ends = false);
// The decoder's answer line to request `serial`; nullopt for a line that
// is no such answer.
std::optional<DecodedFile> readDecodeAnswer(QByteArrayView line, quint64 serial);

// What the decode of a stream of `kind` found missing of what was written
// (0 where nothing is, or it cannot be told): the sound's seconds against
// `wroteSound`; the picture's frames (its packets where it was copied, or
// only counted) against `wrotePicture`'s, at `rate` frames a second.
double decodeLoss(const DecodedStream& got, StreamKind kind, std::optional<double> wroteSound,
                  const std::optional<EncodeReport::ClosingCounts>& wrotePicture, std::optional<double> rate);

// The closing note of a decoded file: "Decoded <name>: video 150 frames,
// audio 6.00 s, 2 channels."
QString decodedNote(const QString& file, const DecodedFile& decoded);

// Why the decode of `file` says nothing of the file ffmpeg wrote
// (`written`, as its run left it): the decoder read another file under its
// name, or none (a named pipe in its place); nullopt when it read that
// very file.
std::optional<QString> decodedAnotherFile(const QString& file, const platform::FileIdentity& written,
                                          const DecodedFile& decoded);

// The decoded stream that stands for each of `streams` (an output's report
// of an encode): the n-th picture or sound of the report is the file's n-th
// of that kind, the attached ones left out, where the file decoded to its
// end and holds as many of each kind as the report; else none of them.
std::vector<std::optional<DecodedStream>> reportedDecodedStreams(const std::vector<EncodeReport::Stream>& streams,
                                                                 const std::optional<DecodedFile>& decoded);

} // namespace kestrova::engine
