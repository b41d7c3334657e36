#pragma once

// The decode of a job's output: ffmpeg reads each output file to its end
// into its null muxer (never a file), and the verbose close of that run
// says what each of the file's streams held: the samples its sound decoded
// to, the frames its picture decoded to (or, where the picture is not
// decoded, the packets it holds). A file states its own length in its
// header; only its decode tells what is there: an Opus stream whose every
// packet is marked to discard most of its samples states its full length
// and plays a tenth of a second.
//
// The run is one of the job's ffmpeg runs (engine/ffmpeg_engine.h): on the
// main thread's process signals, stopped with the job, killed with it.

#include "engine/encode_report.h"
#include "ffmpeg/console_lines.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova::engine {

// ffmpeg's arguments that decode the sound and picture of `file` to the end
// (its picture's packets only counted, copied to the null muxer, unless
// `picture`); other streams are left out.
QStringList outputDecodeArguments(const QString& file, bool picture);

// What the decode found of one stream of the file.
struct DecodedStream {
    StreamKind kind = StreamKind::Other;
    bool attached = false; // a cover picture
    int sampleRate = 0;
    int channels = 0;
    qint64 packets = 0;
    std::optional<qint64> frames;  // decoded; nullopt where only the packets were counted
    std::optional<qint64> samples; // a sound stream's decoded samples
    QString codec;                 // ffmpeg's name of its codec: "h264", "bin_data"; empty where not told
    int width = 0;                 // a picture's size; 0 where not told
    int height = 0;
    // Its first frame's time and the end of its last, in seconds on the
    // file's time line; nullopt where the decode does not tell.
    std::optional<double> firstSeconds;
    std::optional<double> endSeconds;
    int decodeErrors = 0; // the errors its decoder met
    // What its decoded sound lasts; nullopt for a picture or an unknown rate.
    std::optional<double> soundSeconds() const;
};

struct DecodedFile {
    std::vector<DecodedStream> streams; // in the file's order
    int readErrors = 0;
    // Decode errors whose messages name no one stream of the file.
    int decodeErrors = 0;
};

// Reads the decode run's console output as it comes.
class OutputDecodeReader {
public:
    void begin(const QStringList& arguments, const QString& file);
    void feed(const QString& chunk);
    // The file's streams once the run has ended with `exitCode`; nullopt
    // when it did not decode to its end (a failed run, no close).
    std::optional<DecodedFile> finish(int exitCode);
    // Why the file did not decode to its end, after a finish that gave
    // nothing: ffmpeg's first word of a fault ("Invalid data found when
    // processing input"), or that the decode stopped before the file's end.
    QString fault() const { return m_fault; }

private:
    void line(const QString& line, const ffmpeg::ConsoleLine& kind);

    ffmpeg::ConsoleReader m_console;
    EncodeReport m_report;
    QString m_file;
    QString m_firstFault;
    QString m_fault;
};

// What the decode of a stream of `kind` found missing of what was written
// (0 where nothing is, or it cannot be told): the sound's seconds against
// `wroteSound`; the picture's frames (its packets where it was copied, or
// only counted) against `wrotePicture`'s, at `rate` frames a second.
double decodeLoss(const DecodedStream& got, StreamKind kind, std::optional<double> wroteSound,
                  const std::optional<EncodeReport::ClosingCounts>& wrotePicture, std::optional<double> rate);

// The closing note of a decoded file: "Decoded <name>: video 150 frames,
// audio 6.00 s, 2 channels."
QString decodedNote(const QString& file, const DecodedFile& decoded);

// The decoded stream that stands for each of `streams` (an output's report
// of an encode): the n-th picture or sound of the report is the file's n-th
// of that kind, the attached ones left out, where the file holds as many
// of each kind as the report; else none of them.
std::vector<std::optional<DecodedStream>> reportedDecodedStreams(const std::vector<EncodeReport::Stream>& streams,
                                                                 const std::optional<DecodedFile>& decoded);

} // namespace kestrova::engine
