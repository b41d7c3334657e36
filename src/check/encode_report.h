#pragma once

// What an encode's console output tells the check of its outputs: the
// streams of its source and of each output (ffmpeg's report of them), which
// source stream each output stream comes from (the "Stream mapping:"
// lines), the errors ffmpeg met reading and decoding the source while it
// encoded, with the place of the first one in the output's time, and the
// frame counts of its last status line.
//
// The lines come with their kinds (ffmpeg::ConsoleLineKinds): streams are
// read only from report lines, the mapping only from its section, errors
// only from ffmpeg's own messages, times only from status lines. The same
// reading counts the damage of a source that Check Integrity decodes, so
// that the job's verdict and the check's agree on every file:
// - a read error is a message of the source's demuxer during the encode
//   that tells of a fault, or ffmpeg's word that reading the source failed;
// - a decode error is a message of a decoder of a source stream that tells
//   of a fault ("error while decoding MB", "Input buffer exhausted", its
//   "concealing ... errors"), or ffmpeg's own "Error while decoding stream
//   #..." or "corrupt decoded frame" where no decoder's message of the same
//   frame came before it (ffmpeg prints its own word after the decoder's,
//   and only in some runs);
// - a message of the source's demuxer that tells of a fault counts from
//   the opening on (a Matroska file whose start is noise opens and shows
//   its sound from 1.9 s on), but for the note of an MP4's edit list that
//   names the key frame before its start;
// - a packet the demuxer flags as corrupt ("Packet corrupt", ffmpeg's
//   "corrupt input packet", counted once) is a read error: a WAV or an AVI
//   cut short ends in one. In a transport or program stream it is no error
//   of itself where the stream is decoded: a packet at the join of two
//   whole recordings is flagged so and decodes whole, and a broken one
//   brings its decoder's errors; where the stream is copied there, nothing
//   else tells, and it counts;
// - after a seek into the source (an "-ss" of its input), a decoder's
//   errors before the first frame it decodes of its stream are counted
//   apart as well: a seek lands inside a frame that a program stream
//   splits over its packets (MP2 or AC-3 sound in an MPEG-PS), whose
//   decoder then finds no header in its first packets. A stream's first
//   decoded frame shows where ffmpeg's verbose notes open its filter
//   graph's input ("[graph_0_in_0_1 @ ..] tb:1/48000 ...", "[graph 0
//   input from stream 0:0 @ ..] w:160 ...");
// - the messages of the outputs' muxers and encoders are not counted: an
//   encoder's notes come with healthy files, and a muxer's complaints are
//   about what it was given.
// Lines may carry ffmpeg's level tags ("-v level+info": "[error] ...",
// "[h264 @ 0x..] [error] ..."); they are read without them.

#include "check/stream_lengths.h"
#include "ffmpeg/console_lines.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova::engine {

class EncodeReport {
public:
    struct Stream {
        StreamKind kind = StreamKind::Other;
        // A cover picture or an attached file (a font): not a track of the
        // file, no length of its own.
        bool attached = false;
        // The stream's id in the container ("[0x100]"), -1 when none is shown.
        int id = -1;
        int sampleRate = 0; // a sound stream's ("48000 Hz"), 0 when none is shown
        int channels = 0;   // a sound stream's ("stereo", "5.1(side)", "3 channels"), 0 when not known
        // A picture's one frame rate, where its average and its base rate
        // agree ("25 fps, 25 tbr"); nullopt for a rate that varies.
        std::optional<double> frameRate = std::nullopt;
    };
    // What ffmpeg's verbose close says of a stream it read ("Input stream
    // #0:1 (audio): 88 packets read (17620 bytes); 87 frames decoded (89088
    // samples);") or wrote ("Output stream #0:0 (video): 50 frames encoded;
    // 50 packets muxed (23600 bytes);"): its packets, and the frames (and
    // samples) it decoded or encoded, nullopt for a copied stream.
    struct ClosingCounts {
        qint64 packets = 0;
        std::optional<qint64> frames;
        std::optional<qint64> samples;
    };
    // Where an output stream comes from.
    struct Origin {
        enum class From { Unknown, Source, SourceThroughGraph } from = From::Unknown;
        int stream = -1; // the source's stream (From::Source)
    };

    // A new run of `arguments`, whose source is the input `source` (a path
    // given to "-i", also as "file:<path>"); no source when it is not one.
    void begin(const QStringList& arguments, const QString& source);
    // One whole line of the run's output, in the order ffmpeg wrote it.
    void noteLine(const QString& line, const ffmpeg::ConsoleLine& kind);

    // One of ffmpeg's verbose lines, where it closes the run with what it
    // encoded of each output stream ("Output stream #0:1 (audio): 862
    // frames encoded (882688 samples); ..."); any other line is passed by.
    void noteVerboseLine(const QString& line);
    // The seconds of sound the run encoded into stream `stream` of output
    // `output`: the samples it counted at its close over the stream's rate.
    // What the encoder was given, gaps left out, where a container's time
    // line runs over them (Matroska, Ogg); nullopt for a copied stream, a
    // run without the verbose close, or a rate the report does not give.
    std::optional<double> encodedSoundSeconds(int output, int stream) const;

    // What the close counts of stream `stream` of input `input` (read) or
    // of output `output` (written); nullopt for a run without the verbose
    // close.
    std::optional<ClosingCounts> readCounts(int input, int stream) const;
    std::optional<ClosingCounts> writtenCounts(int output, int stream) const;
    // Of the read errors, the packets the source's demuxer flagged as
    // corrupt ("Packet corrupt", ffmpeg's "corrupt input packet").
    int corruptPackets() const { return m_corruptPackets; }
    // The source's MPEG audio demuxer found files joined end to end ("invalid
    // concatenated file detected"): the header of each later file is a
    // frame without sound that its decoder gives up.
    bool joinedFiles() const { return m_joinedFiles; }

    // The source's input number in the line, -1 when it has none.
    int sourceInput() const { return m_sourceInput; }
    const std::vector<Stream>& sourceStreams() const { return m_sourceStreams; }
    // The streams of output `output` as its report lists them.
    std::vector<Stream> outputStreams(int output) const;
    Origin originOf(int output, int stream) const;
    // The source's streams that feed a filter graph.
    const std::vector<int>& graphInputs() const { return m_graphInputs; }

    int readErrors() const { return m_readErrors; }
    int decodeErrors() const { return m_decodeErrors; }
    // Of the decode errors, those after a seek into the source that came
    // before the first frame their stream decoded to: a seek's landing,
    // no damage where the outputs come out whole.
    int seekLandingErrors() const { return m_seekLandingErrors; }
    // The frames of the last status line: those written ("frame="), and of
    // them the repeated ("dup=") and the dropped ones ("drop=") of the rate
    // conversion; nullopt before a status line with a frame count.
    struct FrameCounts {
        qint64 written = 0;
        qint64 repeated = 0;
        qint64 dropped = 0;
    };
    const std::optional<FrameCounts>& frameCounts() const { return m_frames; }
    // The rate ffmpeg's report gives the first video stream of output
    // `output` ("25 fps"); nullopt when it gives none.
    std::optional<double> outputVideoRate(int output) const;
    // Where in the output's time the first error came: the time of the
    // first status line after it, where that and the one before it are at
    // most kKnownErrorSpan apart (ffmpeg reports often enough: the encode
    // runs with -stats_period); nullopt where it is not known that well,
    // for an error while the file is opened, and when there is none.
    std::optional<double> firstErrorSeconds() const { return m_firstError.seconds(); }
    // The same for the first error that is no seek's landing.
    std::optional<double> firstErrorPastSeekSeconds() const { return m_firstPastSeek.seconds(); }
    static constexpr double kKnownErrorSpan = 1.0;
    // Where the time of the first error is not known that well (a fast
    // encode runs seconds of the output between two status lines): the
    // times of the status lines before and after it, the span it came in;
    // nullopt for an error while the file is opened, one with no status
    // line after it, and when there is none.
    using ErrorSpan = std::pair<double, double>;
    std::optional<ErrorSpan> firstErrorSpan() const { return m_firstError.span(); }
    std::optional<ErrorSpan> firstErrorPastSeekSpan() const { return m_firstPastSeek.span(); }

private:
    enum class Counted { None, Read, Decode };
    // Where an error came among the status lines.
    struct ErrorPlace {
        bool seen = false;
        bool atOpening = false;
        std::optional<double> before;
        std::optional<double> after;
        void note(bool encoding, std::optional<double> lastStatus);
        void noteStatus(double seconds);
        std::optional<double> seconds() const;
        std::optional<std::pair<double, double>> span() const;
    };
    void noteMessage(const QString& message);
    Counted classify(const QString& line);
    // Whether the source streams `streams` have all yet to decode a frame
    // after a seek into the source: false without a seek or a stream.
    bool beforeFirstFrames(const std::vector<int>& streams) const;
    void noteFirstFrame(const QString& verboseLine);
    // The source's demuxer flags whole packets at a join (a transport or
    // program stream): their decoders tell whether they were broken.
    bool decoderTellsOfPackets() const;
    void noteStreamLine(const QString& trimmed);
    void noteMapping(const QString& trimmed);
    void noteFrameCounts(const QString& statusLine);

    QString m_sourceName; // as the line gives it to "-i"
    QString m_sourcePath;
    int m_sourceInput = -1;
    QString m_demuxer; // the source's demuxer, as it names its messages
    std::vector<Stream> m_sourceStreams;
    // The decoders of the source's streams and the muxers and encoders of
    // the outputs, by the names their messages carry; the source's streams
    // the line copies.
    QStringList m_decoders;
    std::map<QString, std::vector<int>> m_decodedStreams; // a decoder's name -> the source streams it decodes
    bool m_sourceSeeks = false;
    std::vector<int> m_decodingStreams; // the source streams that have decoded a frame
    bool m_landing = false;             // the message classify() read was a seek's landing
    bool m_lastLanding = false;
    QStringList m_outputContexts;
    std::vector<int> m_copiedStreams;
    // A decoder's message of a fault was counted since ffmpeg's last word
    // on a frame: ffmpeg's own word on the same frame is no second error.
    bool m_frameCounted = false;
    // The demuxer's note on a corrupt packet was counted: ffmpeg's word on
    // the same packet that follows is no second error.
    bool m_packetCounted = false;
    std::optional<FrameCounts> m_frames;
    std::map<int, double> m_outputRates;
    std::map<int, std::vector<Stream>> m_outputs;
    std::map<std::pair<int, int>, ClosingCounts> m_readCounts;    // input stream -> counts
    std::map<std::pair<int, int>, ClosingCounts> m_writtenCounts; // output stream -> counts
    std::map<std::pair<int, int>, int> m_mapped;                  // output stream -> source stream
    std::vector<std::pair<int, int>> m_graphOutputs;
    std::vector<int> m_graphInputs;
    // The report being read: an input's (its number) or an output's.
    int m_reportOf = -1;
    bool m_reportIsInput = false;
    bool m_encoding = false; // past the stream mapping
    Counted m_lastMessage = Counted::None;

    // The messages with a context before the source's report, while its
    // demuxer's name is not known yet.
    std::vector<QString> m_beforeReport;

    int m_readErrors = 0;
    int m_decodeErrors = 0;
    int m_corruptPackets = 0;
    bool m_corruptNoted = false; // the message classify() read was a corrupt packet's
    bool m_lastCorrupt = false;
    bool m_joinedFiles = false;
    int m_seekLandingErrors = 0;
    std::optional<double> m_lastStatus;
    ErrorPlace m_firstError;
    ErrorPlace m_firstPastSeek;
};

// The channels of a layout as ffmpeg names it ("mono", "stereo", "5.1(side)",
// "7.1", "6 channels"); 0 for a name it does not know.
int channelsOfLayout(QStringView layout);

// `line` without ffmpeg's level tag ("[error] ...", "[h264 @ 0x..]
// [error] ..." without "[error] "); the line itself when it has none.
QString withoutLevelTag(const QString& line);

// The length of each of `streams` (a report's list) that `container` gives
// for it: the container's streams match the report's, the attached ones
// left out, one for one with the same kinds of picture and sound; else none
// of them.
std::vector<std::optional<double>> reportedStreamLengths(const std::vector<EncodeReport::Stream>& streams,
                                                         const std::optional<std::vector<ContainerStream>>& container);
// The stream of `container` that stands for each of `streams`, by the same
// match; nullopt for each where there is none.
std::vector<std::optional<ContainerStream>>
reportedStreams(const std::vector<EncodeReport::Stream>& streams,
                const std::optional<std::vector<ContainerStream>>& container);

// The errors ffmpeg told of reading a file, less those a healthy file's own
// shape brings where it is one sound stream (`container`'s): the cut last
// packet of a WAV whose header leaves its size open, and the header frame
// of each MP3 file joined to the one before.
struct FileErrors {
    int read = 0;
    int decode = 0;
};
FileErrors errorsBeyondItsShape(const EncodeReport& report,
                                const std::optional<std::vector<ContainerStream>>& container);

} // namespace kestrova::engine
