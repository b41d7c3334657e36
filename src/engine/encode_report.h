#pragma once

// What an encode's console output tells the check of its outputs: the
// streams of its source and of each output (ffmpeg's report of them), which
// source stream each output stream comes from (the "Stream mapping:"
// lines), and the errors ffmpeg met reading and decoding the source while
// it encoded, with the place of the first one in the output's time.
//
// The lines come with their kinds (ffmpeg::ConsoleLineKinds): streams are
// read only from report lines, the mapping only from its section, errors
// only from ffmpeg's own messages, times only from status lines. A read
// error is a message of the source's demuxer during the encode that tells
// of a fault, or ffmpeg's word that reading the source failed; a decode
// error is ffmpeg's own "Error while decoding stream #..." or "corrupt
// decoded frame" of a source stream. The decoders' and encoders' own
// messages are not counted: an encoder's notes ("encoding as 24
// bits-per-sample", "too many threads") come with healthy files, and each
// frame a decoder gives up on comes as one of ffmpeg's own errors as well.

#include "engine/stream_lengths.h"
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
    };
    // Where an output stream comes from.
    struct Origin {
        enum class From { Unknown, Source, SourceThroughGraph } from = From::Unknown;
        int stream = -1; // the source's stream (From::Source)
    };

    // A new run of `arguments`, whose source is the input `source` (a path
    // given to "-i", also as "file:<path>"); no source when it is not one.
    void begin(const QStringList& arguments, const QString& source);
    // One whole line of the run's output, `wallMs` after the run began.
    void noteLine(const QString& line, const ffmpeg::ConsoleLine& kind, qint64 wallMs);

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
    // Where in the output's time the first error came: between the status
    // lines around it, by the time it came between them; nullopt when none.
    std::optional<double> firstErrorSeconds() const;

private:
    enum class Counted { None, Read, Decode };
    Counted classify(const QString& line) const;
    void noteStreamLine(const QString& trimmed);
    void noteMapping(const QString& trimmed);

    QString m_sourceName; // as the line gives it to "-i"
    QString m_sourcePath;
    int m_sourceInput = -1;
    QString m_demuxer; // the source's demuxer, as it names its messages
    std::vector<Stream> m_sourceStreams;
    std::map<int, std::vector<Stream>> m_outputs;
    std::map<std::pair<int, int>, int> m_mapped; // output stream -> source stream
    std::vector<std::pair<int, int>> m_graphOutputs;
    std::vector<int> m_graphInputs;
    // The report being read: an input's (its number) or an output's.
    int m_reportOf = -1;
    bool m_reportIsInput = false;
    bool m_encoding = false; // past the stream mapping
    Counted m_lastMessage = Counted::None;

    int m_readErrors = 0;
    int m_decodeErrors = 0;
    struct StatusPoint {
        qint64 wallMs = 0;
        double seconds = 0;
    };
    StatusPoint m_lastStatus;
    std::optional<qint64> m_firstErrorMs;
    StatusPoint m_beforeError;
    std::optional<StatusPoint> m_afterError;
};

// The length of each of `streams` (a report's list) that `container` gives
// for it: the container's streams match the report's, the attached ones
// left out, one for one with the same kinds of picture and sound; else none
// of them.
std::vector<std::optional<double>> reportedStreamLengths(const std::vector<EncodeReport::Stream>& streams,
                                                         const std::optional<std::vector<ContainerStream>>& container);

} // namespace kestrova::engine
