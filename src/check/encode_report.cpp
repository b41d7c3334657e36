/*
 * Builds an account of one ffmpeg run from its console lines: the read and decode errors that
 * concern the source file, where the first of them fell, and which source stream each mapped
 * output stream came from. begin finds the source among the arguments; noteLine and
 * noteVerboseLine then need the lines in printed order, because report heads, mappings and status
 * lines set the state by which later messages are judged. noteMessage counts what classify
 * recognises. The free functions at the end pair the reported streams with those a container lists
 * and take off errors that the container's shape explains.
 */
#include "check/encode_report.h"

#include "check/output_length.h"
#include "rules/channel_layouts.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::engine {

namespace {

// An error count grows by `more`, held at the largest count: ffmpeg's
// "Last message repeated N times" may name any number.
void addErrors(int& count, int more)
{
    // The builtin stores the wrapped sum even when it reports overflow, so the count is then set
    // to the maximum: 2147483000 plus 1000 gives 2147483647.
    if (more > 0 && __builtin_add_overflow(count, more, &count))
        count = std::numeric_limits<int>::max();
}

// Words of a demuxer's message that tell of a fault in what it read (its
// notes on new streams or opened parts tell of none).
bool tellsOfFault(const QString& text)
{
    // Matched as substrings in any letter case, so the stem "truncat" covers both "truncated" and
    // "Truncating".
    static const char* const words[] = {"error",         "invalid",    "corrupt", "exceeds",     "partial file",
                                        "truncat",       "mismatch",   "missing", "damaged",     "broken",
                                        "unexpected",    "incomplete", "failed",  "prematurely", "out of range",
                                        "out of bounds", "overread"};
    for (const char* word : words) {
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A demuxer's note that it flags a packet as corrupt: the packet's decoder
// tells whether it was.
bool flagsCorruptPacket(const QString& text)
{
    return text.startsWith(QLatin1String("Packet corrupt"))
        || text.startsWith(QLatin1String("PES packet size mismatch"));
}

// The name a codec's messages carry: "h264 (native)" is "h264", "mp3
// (mp3float)" is "mp3float", "libx264" is itself.
QString codecContextName(const QString& codec, const QString& implementation)
{
    return implementation.isEmpty() || implementation == QLatin1String("native") ? codec : implementation;
}

// Whether the options of the input whose "-i" is at `inputAt` seek into it
// ("-ss 00:00:01.00", "-sseof -5"; "-ss 0" does not).
bool seeksInput(const QStringList& arguments, qsizetype inputAt)
{
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    // Walks back from the last option before "-i", so `i + 1` stays below `inputAt`. An earlier
    // "-i" ends the walk, since options before it belong to another input. For "-ss 5 -i a" it
    // starts at 0 and finds the seek.
    for (qsizetype i = inputAt - 2; i >= 0; --i) {
        const QString& option = arguments.at(i);
        if (option == QLatin1String("-i"))
            return false;
        if ((option == QLatin1String("-ss") || option == QLatin1String("-sseof"))
            && nonZero.match(arguments.at(i + 1)).hasMatch())
            return true;
    }
    return false;
}

// Subtitle, Data and Attachment streams all come out as Other.
StreamKind kindNamed(QStringView name)
{
    if (name == QLatin1String("Video"))
        return StreamKind::Video;
    if (name == QLatin1String("Audio"))
        return StreamKind::Audio;
    return StreamKind::Other;
}

} // namespace

void EncodeReport::begin(const QStringList& arguments, const QString& source)
{
    *this = EncodeReport();
    // Counts inputs as ffmpeg numbers them: with "-i a.mkv -i b.mkv" and b.mkv as the source, the
    // result is 1. If the source is passed twice, the first one is taken.
    int input = 0;
    for (qsizetype i = 0; !source.isEmpty() && i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("-i"))
            continue;
        const QString& name = arguments.at(i + 1);
        if (name == source || name == QLatin1String("file:") + source) {
            m_sourceInput = input;
            // Kept as it was passed, with any "file:" prefix, because ffmpeg's own messages begin
            // with that spelling and classify compares against it.
            m_sourceName = name;
            m_sourcePath = source;
            m_sourceSeeks = seeksInput(arguments, i);
            break;
        }
        ++input;
        // Steps over the file name, so that a name is not itself read as an option.
        ++i;
    }
}

void EncodeReport::noteLine(const QString& line, const ffmpeg::ConsoleLine& kind)
{
    using ffmpeg::ConsoleLineKind;
    switch (kind.kind) {
    case ConsoleLineKind::ReportHead: {
        // The lazy group leaves out the comma that ends the name but keeps inner ones: "Input #0,
        // matroska,webm, from ..." gives "matroska,webm".
        static const QRegularExpression head(QStringLiteral("^(Input|Output) #(\\d+), ([^ ]+?),? "));
        const QRegularExpressionMatch m = head.match(line);
        if (!m.hasMatch())
            return; // a later line of a name with line breaks
        m_reportIsInput = m.captured(1) == QLatin1String("Input");
        m_reportOf = m.captured(2).toInt();
        // Only the source's first report names the demuxer. From then on noteLine passes messages
        // straight to noteMessage instead of holding them back.
        if (m_reportIsInput && m_reportOf == m_sourceInput && m_demuxer.isEmpty()) {
            m_demuxer = m.captured(3);
            // What its demuxer said while it opened the file comes before
            // the report that names it.
            const std::vector<QString> opening = std::move(m_beforeReport);
            // A moved-from vector has unspecified contents, so it is emptied explicitly.
            m_beforeReport.clear();
            for (const QString& message : opening) {
                if (message.startsWith(QLatin1Char('[') + m_demuxer + QLatin1String(" @ ")))
                    noteMessage(message);
            }
        }
        // The output format's name joins the encoders' names, so that classify does not take the
        // muxer's messages for a decoder's.
        if (!m_reportIsInput && !m_outputContexts.contains(m.captured(3)))
            m_outputContexts << m.captured(3);
        return;
    }
    case ConsoleLineKind::Report: {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("Stream #")))
            noteStreamLine(trimmed);
        return;
    }
    case ConsoleLineKind::StreamMapping:
        // Errors from here on belong to the run and no longer to the opening of the file, which
        // ErrorPlace and classify treat differently.
        m_encoding = true;
        noteMapping(line.trimmed());
        return;
    case ConsoleLineKind::Status: {
        const std::optional<double> seconds = statusLineSeconds(line);
        if (!seconds)
            return;
        m_lastStatus = *seconds;
        // Gives an error seen since the previous status line its upper time bound.
        m_firstError.noteStatus(*seconds);
        m_firstPastSeek.noteStatus(*seconds);
        // A decoder's complaint and ffmpeg's own word on the same frame are paired only between
        // two status lines.
        m_frameCounted = false;
        noteFrameCounts(line);
        return;
    }
    case ConsoleLineKind::Message:
        break;
    default:
        return;
    }

    const QString message = withoutLevelTag(line);
    // Until the source's demuxer is known, a bracketed context name cannot be judged, so the
    // message waits for the report head.
    if (m_sourceInput >= 0 && m_demuxer.isEmpty() && message.startsWith(QLatin1Char('['))) {
        m_beforeReport.push_back(message);
        return;
    }
    noteMessage(message);
}

void EncodeReport::noteMessage(const QString& message)
{
    const QString trimmed = message.trimmed();
    if (trimmed.startsWith(QLatin1String("Press [q] to stop")))
        m_encoding = true;
    // ffmpeg prints a message repeated at once only the first time.
    static const QRegularExpression repeated(QStringLiteral("^Last message repeated (\\d+) times?$"));
    // The repeats go to the same counters as the message they repeat: one read error followed by
    // "Last message repeated 3 times" makes four. The m_last fields stay as they are, and a
    // message that was not counted adds nothing.
    if (const QRegularExpressionMatch m = repeated.match(trimmed); m.hasMatch()) {
        const int times = m.captured(1).toInt();
        if (m_lastMessage == Counted::Read)
            addErrors(m_readErrors, times);
        if (m_lastCorrupt)
            addErrors(m_corruptPackets, times);
        else if (m_lastMessage == Counted::Decode)
            addErrors(m_decodeErrors, times);
        // Landing errors are a subset of the decode errors, so the repeats are added to both
        // counts.
        if (m_lastMessage == Counted::Decode && m_lastLanding)
            addErrors(m_seekLandingErrors, times);
        return;
    }
    // classify sets these two beside its return value; without clearing them a message would
    // inherit the marks of the one before.
    m_corruptNoted = false;
    m_landing = false;
    m_lastMessage = classify(message);
    // A corrupt packet is marked only if it also counted as a read error. The corrupt count thus
    // never exceeds what went into the read count, from which errorsBeyondItsShape subtracts it.
    m_lastCorrupt = m_corruptNoted && m_lastMessage == Counted::Read;
    m_lastLanding = m_landing && m_lastMessage == Counted::Decode;
    if (m_lastMessage == Counted::None)
        return;
    if (m_lastMessage == Counted::Read)
        addErrors(m_readErrors, 1);
    else
        addErrors(m_decodeErrors, 1);
    if (m_lastCorrupt)
        addErrors(m_corruptPackets, 1);
    if (m_lastLanding)
        addErrors(m_seekLandingErrors, 1);
    // Keeps the first error of any kind, while m_firstPastSeek passes over those that merely come
    // from landing between key frames.
    m_firstError.note(m_encoding, m_lastStatus);
    if (!m_lastLanding)
        m_firstPastSeek.note(m_encoding, m_lastStatus);
}

void EncodeReport::ErrorPlace::note(bool encoding, std::optional<double> lastStatus)
{
    // Only the first error sets the place; later ones leave it alone.
    if (seen)
        return;
    seen = true;
    atOpening = !encoding;
    // Stays empty when no status line has come yet; seconds and span then take 0 as the lower
    // bound.
    before = lastStatus;
}

void EncodeReport::ErrorPlace::noteStatus(double seconds)
{
    // Only the first status after the error counts. With a status at 10.0, an error and then
    // statuses at 10.5 and 11.0, the error lies between 10.0 and 10.5.
    if (seen && !after)
        after = seconds;
}

bool EncodeReport::beforeFirstFrames(const std::vector<int>& streams) const
{
    // Without known streams nothing can be said. The check is needed because none_of is true for
    // an empty list.
    if (!m_sourceSeeks || streams.empty())
        return false;
    return std::none_of(streams.begin(), streams.end(), [this](int stream) {
        return std::find(m_decodingStreams.begin(), m_decodingStreams.end(), stream) != m_decodingStreams.end();
    });
}

void EncodeReport::noteFirstFrame(const QString& verboseLine)
{
    // Only a seek's landing asks which streams have decoded a frame.
    if (!m_sourceSeeks)
        return;
    // The input of a filter graph is made when its stream's first frame is
    // decoded: "[graph_0_in_0_1 @ 0x..] tb:1/48000 ...", "[graph 0 input
    // from stream 0:0 @ 0x..] w:160 ...".
    static const QRegularExpression input(
        QStringLiteral("^\\[graph(?:_\\d+_in_(\\d+)_(\\d+)| \\d+ input from stream (\\d+):(\\d+)) @ "));
    const QRegularExpressionMatch m = input.match(verboseLine);
    if (!m.hasMatch())
        return;
    // The two forms of the line fill different groups: 1 and 2 for the first, 3 and 4 for the
    // second. "[graph_0_in_0_1 @ ..." gives file 0, stream 1.
    const bool sound = m.hasCaptured(1);
    const int file = m.captured(sound ? 1 : 3).toInt();
    const int stream = m.captured(sound ? 2 : 4).toInt();
    if (file == m_sourceInput
        && std::find(m_decodingStreams.begin(), m_decodingStreams.end(), stream) == m_decodingStreams.end())
        m_decodingStreams.push_back(stream);
}

bool EncodeReport::decoderTellsOfPackets() const
{
    // For these two demuxers a corrupt flag on a decoded stream is not counted; the decoder's
    // messages decide. A copied stream has no decoder to speak for it, so there the flag does
    // count.
    return m_demuxer == QLatin1String("mpegts") || m_demuxer == QLatin1String("mpeg");
}

// Tries ffmpeg's own decoding error first, then lines that begin with the source's name, then
// bracketed contexts, the demuxer before the decoders. Besides its answer it updates the landing
// and corrupt marks and the flags that keep one frame or packet from being counted twice, so it
// must run once per message, in order.
EncodeReport::Counted EncodeReport::classify(const QString& line)
{
    if (m_sourceInput < 0)
        return Counted::None;
    // ffmpeg's own word on a frame comes after its decoder's, when it comes.
    const auto wordOnFrame = [this]() {
        // Uses up the flag: if the decoder already had this frame counted, this word adds nothing,
        // but a second such word without a new decoder message counts.
        const bool counted = m_frameCounted;
        m_frameCounted = false;
        return counted ? Counted::None : Counted::Decode;
    };
    static const QRegularExpression decoding(QStringLiteral("^Error while decoding stream #(\\d+):(\\d+)"));
    if (const QRegularExpressionMatch m = decoding.match(line); m.hasMatch()) {
        if (m.captured(1).toInt() != m_sourceInput)
            return Counted::None;
        m_landing = beforeFirstFrames({m.captured(2).toInt()});
        return wordOnFrame();
    }
    const auto copied = [this](const QString& text, const QRegularExpression& stream) {
        // Without a stream number in the text the stream is taken as not copied.
        const QRegularExpressionMatch m = stream.match(text);
        return m.hasMatch()
            && std::find(m_copiedStreams.begin(), m_copiedStreams.end(), m.captured(1).toInt())
            != m_copiedStreams.end();
    };
    // ffmpeg's own words on the source begin with its name.
    const QString named = m_sourceName + QStringLiteral(": ");
    if (line.startsWith(named)) {
        const QString text = line.mid(named.size());
        static const QRegularExpression corruptFrame(QStringLiteral("^corrupt decoded frame in stream (\\d+)"));
        if (const QRegularExpressionMatch m = corruptFrame.match(text); m.hasMatch()) {
            m_landing = beforeFirstFrames({m.captured(1).toInt()});
            return wordOnFrame();
        }
        if (text.startsWith(QLatin1String("corrupt input packet in stream"))) {
            // Pairs the two notes on one packet: "Packet corrupt (stream = 1, ..." from the
            // demuxer raises the flag if it was counted, and "corrupt input packet in stream 1"
            // lowers it and adds nothing.
            static const QRegularExpression stream(QStringLiteral("in stream (\\d+)"));
            // ffmpeg's word after its demuxer's note on the same packet.
            const bool noted = m_packetCounted;
            m_packetCounted = false;
            m_corruptNoted = true;
            return m_encoding && !noted && (copied(text, stream) || !decoderTellsOfPackets()) ? Counted::Read
                                                                                              : Counted::None;
        }
        // Other words on the source count as read errors once encoding has begun, whatever they
        // say; before that they are ignored.
        return m_encoding ? Counted::Read : Counted::None;
    }
    static const QRegularExpression context(QStringLiteral("^\\[([^\\]@]+) @ [^\\]]*\\] "));
    // A line without a context that matched nothing above is not counted.
    const QRegularExpressionMatch c = context.match(line);
    if (!c.hasMatch())
        return Counted::None;
    const QString name = c.captured(1).trimmed();
    // The path is masked below before the words are searched: a source named "broken.mkv" would
    // otherwise make a harmless note look like a fault.
    QString text = line.mid(c.capturedEnd(0));
    // A name in the message is no word of ffmpeg's.
    if (!m_sourcePath.isEmpty())
        text.replace(m_sourcePath, QStringLiteral("*"));
    if (!m_demuxer.isEmpty() && name == m_demuxer) {
        if (flagsCorruptPacket(text)) {
            static const QRegularExpression stream(QStringLiteral("\\(stream = (\\d+)"));
            m_packetCounted = m_encoding && (copied(text, stream) || !decoderTellsOfPackets());
            // Set even when the packet is not counted; noteMessage uses it only together with a
            // counted read error.
            m_corruptNoted = true;
            return m_packetCounted ? Counted::Read : Counted::None;
        }
        // A WAV whose header leaves its size open (written to a pipe) is
        // read to its end.
        if (text.startsWith(QLatin1String("Ignoring maximum wav data size")))
            return Counted::None;
        // MP3 files joined end to end: each part is whole.
        if (text.startsWith(QLatin1String("invalid concatenated file detected"))) {
            // Lets errorsBeyondItsShape forgive decode errors at the joins later.
            m_joinedFiles = true;
            return Counted::None;
        }
        // A trimmed MP4's edit list names the key frame before its start.
        if (text.contains(QLatin1String("Missing key frame while searching for timestamp")))
            return Counted::None;
        return tellsOfFault(text) ? Counted::Read : Counted::None;
    }
    // A known decoder counts even if an encoder shares its name, as when aac is converted to aac.
    // An unknown name is taken for a decoder only while no decoder has been named, the demuxer is
    // known and the name is not an output's.
    const bool decoder = m_decoders.contains(name);
    if (!decoder && (m_outputContexts.contains(name) || !m_decoders.isEmpty() || m_demuxer.isEmpty()))
        return Counted::None;
    // Streams that share a decoder name cannot be told apart here, so a first frame from one of
    // them ends the landing for all of them.
    if (const auto streams = m_decodedStreams.find(name); streams != m_decodedStreams.end())
        m_landing = beforeFirstFrames(streams->second);
    // A decoder's account of the frame it patched up.
    if (text.startsWith(QLatin1String("concealing ")) && text.contains(QLatin1String("errors"))) {
        // Closes the decoder's messages on one frame: it counts only if none of them did, and
        // leaves the flag raised so that ffmpeg's own word on the frame adds nothing either.
        const bool counted = m_frameCounted;
        m_frameCounted = true;
        return counted ? Counted::None : Counted::Decode;
    }
    if (!tellsOfFault(text))
        return Counted::None;
    // Each fault message of a decoder counts by itself; the flag only holds back the summary lines
    // that follow it.
    m_frameCounted = true;
    return Counted::Decode;
}

void EncodeReport::noteFrameCounts(const QString& statusLine)
{
    static const QRegularExpression frames(QStringLiteral("^\\s*frame=\\s*(\\d+)"));
    const QRegularExpressionMatch m = frames.match(statusLine);
    // A status line without a frame number, as in a sound-only run, leaves the earlier counts in
    // place.
    if (!m.hasMatch())
        return;
    FrameCounts counts;
    counts.written = m.captured(1).toLongLong();
    static const QRegularExpression dup(QStringLiteral("\\bdup=\\s*(\\d+)"));
    static const QRegularExpression drop(QStringLiteral("\\bdrop=\\s*(\\d+)"));
    if (const QRegularExpressionMatch d = dup.match(statusLine); d.hasMatch())
        counts.repeated = d.captured(1).toLongLong();
    if (const QRegularExpressionMatch d = drop.match(statusLine); d.hasMatch())
        counts.dropped = d.captured(1).toLongLong();
    // The numbers are running totals, so the newest line replaces the earlier counts instead of
    // adding to them.
    m_frames = counts;
}

void EncodeReport::noteStreamLine(const QString& trimmed)
{
    // "Stream #0:1[0x101](eng): Audio: aac ..." gives file 0, stream 1, id 257 (hexadecimal 101)
    // and kind Audio. The id is present only for some formats.
    static const QRegularExpression stream(
        QStringLiteral("^Stream #(\\d+):(\\d+)(\\[0x([0-9a-fA-F]+)\\])?[^:]*: (\\w+):"));
    const QRegularExpressionMatch m = stream.match(trimmed);
    // The file number must agree with the report head above; a line that names another file is
    // skipped.
    if (!m.hasMatch() || m.captured(1).toInt() != m_reportOf)
        return;
    const int index = m.captured(2).toInt();
    // The stream lists below are resized to reach this index, so the limit also bounds the memory
    // that an odd line can claim.
    if (index < 0 || index > 4096)
        return;
    Stream s;
    s.kind = kindNamed(m.capturedView(5));
    s.attached = m.capturedView(5) == QLatin1String("Attachment") || trimmed.contains(QLatin1String("(attached pic)"));
    if (m.hasCaptured(4))
        s.id = m.captured(4).toInt(nullptr, 16);
    if (s.kind == StreamKind::Audio) {
        static const QRegularExpression rate(QStringLiteral(", (\\d+) Hz\\b"));
        if (const QRegularExpressionMatch r = rate.match(trimmed); r.hasMatch()) {
            s.sampleRate = r.captured(1).toInt();
            // The layout follows the rate: ", 48000 Hz, 5.1(side), fltp".
            const qsizetype from = r.capturedEnd(0) + 2;
            // In the example `from` is at "5" and `to` at the comma after "(side)", which leaves
            // "5.1(side)". Without a further comma the rest of the line is taken.
            const qsizetype to = trimmed.indexOf(QLatin1Char(','), from);
            // If the line ends with the rate, `from` lies past its end and no layout is read.
            if (from < trimmed.size())
                s.channels = channelsOfLayout(QStringView(trimmed).mid(from, to < 0 ? -1 : to - from).trimmed());
        }
    }
    if (s.kind == StreamKind::Video) {
        static const QRegularExpression rates(QStringLiteral("\\b(\\d+(?:\\.\\d+)?) fps, (\\d+(?:\\.\\d+)?) tbr\\b"));
        if (const QRegularExpressionMatch r = rates.match(trimmed); r.hasMatch()) {
            const double average = r.captured(1).toDouble();
            const double base = r.captured(2).toDouble();
            // The rate is kept only if the average and the base rate agree within 1 %: "25 fps, 25
            // tbr" gives 25, while "25 fps, 50 tbr" differs by 25 where 0.5 is allowed and gives
            // none.
            if (average > 0 && std::abs(average - base) <= 0.01 * base)
                s.frameRate = average;
        }
    }
    // The first video stream with a positive rate speaks for the whole output; later ones do not
    // replace it.
    if (!m_reportIsInput && s.kind == StreamKind::Video && !m_outputRates.count(m_reportOf)) {
        static const QRegularExpression rate(QStringLiteral(", (\\d+(?:\\.\\d+)?) fps\\b"));
        if (const QRegularExpressionMatch r = rate.match(trimmed); r.hasMatch() && r.captured(1).toDouble() > 0)
            m_outputRates[m_reportOf] = r.captured(1).toDouble();
    }
    std::vector<Stream>* streams = nullptr;
    if (m_reportIsInput) {
        // Streams of other inputs are left out, while those of all outputs are kept by output
        // number.
        if (m_reportOf != m_sourceInput)
            return;
        streams = &m_sourceStreams;
    } else {
        streams = &m_outputs[m_reportOf];
    }
    // Indexes that have not been reported are filled with default entries, so that a stream's
    // position always equals its ffmpeg index.
    if (streams->size() <= size_t(index))
        streams->resize(size_t(index) + 1);
    (*streams)[size_t(index)] = s;
}

void EncodeReport::noteMapping(const QString& trimmed)
{
    // Three forms are told apart: "Stream #0:1 -> #0:0 (copy)" goes straight to an output, "Stream
    // #0:0 (h264) -> scale" enters a filter graph, and "scale -> Stream #0:0 (libx264)" leaves
    // one.
    static const QRegularExpression direct(QStringLiteral("^Stream #(\\d+):(\\d+) -> #(\\d+):(\\d+)"));
    static const QRegularExpression intoGraph(QStringLiteral("^Stream #(\\d+):(\\d+) \\(([^)]*)\\) -> "));
    static const QRegularExpression outOfGraph(QStringLiteral("^[^#]* -> Stream #(\\d+):(\\d+)(?: \\(([^)]*)\\))?"));
    // "(h264 (native) -> h264 (libx264))", "(mp3 (mp3float) -> aac (native))", "(copy)"
    static const QRegularExpression codecs(
        QStringLiteral("\\((\\S+)(?: \\((\\S+)\\))? -> (\\S+)(?: \\((\\S+)\\))?\\)$"));
    const auto addName = [](QStringList& names, const QString& name) {
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    };
    // Keeps the streams with each decoder name, because decoder messages carry only the name and
    // classify needs the streams to recognise a seek's landing.
    const auto addDecoder = [&](const QString& name, int stream) {
        addName(m_decoders, name);
        std::vector<int>& streams = m_decodedStreams[name];
        if (std::find(streams.begin(), streams.end(), stream) == streams.end())
            streams.push_back(stream);
    };
    if (const QRegularExpressionMatch m = direct.match(trimmed); m.hasMatch()) {
        const bool fromSource = m.captured(1).toInt() == m_sourceInput;
        // Keyed by output and output stream, with the source's stream as the value: "Stream #0:1
        // -> #0:0" stores 1 under {0, 0}.
        if (fromSource)
            m_mapped[{m.captured(3).toInt(), m.captured(4).toInt()}] = m.captured(2).toInt();
        if (trimmed.endsWith(QLatin1String("(copy)"))) {
            if (fromSource)
                m_copiedStreams.push_back(m.captured(2).toInt());
        } else if (const QRegularExpressionMatch k = codecs.match(trimmed); k.hasMatch()) {
            // Another input's decoder is not added, so its messages are ignored once the source's
            // own decoders are known.
            if (fromSource)
                addDecoder(codecContextName(k.captured(1), k.captured(2)), m.captured(2).toInt());
            // Encoders are noted whichever input feeds them, so that their messages are not taken
            // for a decoder's.
            addName(m_outputContexts, codecContextName(k.captured(3), k.captured(4)));
        }
    } else if (const QRegularExpressionMatch g = intoGraph.match(trimmed); g.hasMatch()) {
        if (g.captured(1).toInt() == m_sourceInput) {
            // Which graph input reaches which graph output is not recorded, so originOf can name
            // no stream for a graph's output.
            m_graphInputs.push_back(g.captured(2).toInt());
            // The first word is enough: "h264 (native" is what the pattern leaves of "(h264
            // (native))", and it gives "h264".
            addDecoder(g.captured(3).section(QLatin1Char(' '), 0, 0), g.captured(2).toInt());
        }
    } else if (const QRegularExpressionMatch o = outOfGraph.match(trimmed); o.hasMatch()) {
        m_graphOutputs.push_back({o.captured(1).toInt(), o.captured(2).toInt()});
        addName(m_outputContexts, o.captured(3).section(QLatin1Char(' '), 0, 0));
    }
}

std::optional<double> EncodeReport::outputVideoRate(int output) const
{
    const auto found = m_outputRates.find(output);
    return found == m_outputRates.end() ? std::nullopt : std::optional<double>(found->second);
}

void EncodeReport::noteVerboseLine(const QString& line)
{
    // ffmpeg 5 prints the lines by themselves, later ones with the file's
    // context in front ("[out#0/matroska @ 0x...]   Output stream ...").
    static const QRegularExpression counts(
        QStringLiteral("^(\\[[^\\]]*\\] )?\\s*(Input|Output) stream #(\\d+):(\\d+) \\((\\w+)\\): (.*)$"));
    // The tag is removed first, since both this pattern and the one in noteFirstFrame expect the
    // text without it.
    const QString untagged = withoutLevelTag(line);
    const QRegularExpressionMatch m = counts.match(untagged);
    if (!m.hasMatch()) {
        noteFirstFrame(untagged);
        return;
    }
    static const QRegularExpression packets(QStringLiteral("\\b(\\d+) packets (read|muxed)\\b"));
    static const QRegularExpression frames(
        QStringLiteral("\\b(\\d+) frames (decoded|encoded)(?: \\((\\d+) samples\\))?"));
    const QString rest = m.captured(6);
    ClosingCounts c;
    if (const QRegularExpressionMatch p = packets.match(rest); p.hasMatch())
        c.packets = p.captured(1).toLongLong();
    // "4688 frames encoded (4800512 samples)" sets both frames and samples. A copied stream's line
    // has no such part, and a picture's has no samples.
    if (const QRegularExpressionMatch f = frames.match(rest); f.hasMatch()) {
        c.frames = f.captured(1).toLongLong();
        if (f.hasCaptured(3))
            c.samples = f.captured(3).toLongLong();
    }
    auto& into = m.captured(2) == QLatin1String("Input") ? m_readCounts : m_writtenCounts;
    // A later line for the same stream replaces the earlier counts.
    into[{m.captured(3).toInt(), m.captured(4).toInt()}] = c;
}

std::optional<EncodeReport::ClosingCounts> EncodeReport::readCounts(int input, int stream) const
{
    const auto found = m_readCounts.find({input, stream});
    return found == m_readCounts.end() ? std::nullopt : std::optional<ClosingCounts>(found->second);
}

std::optional<EncodeReport::ClosingCounts> EncodeReport::writtenCounts(int output, int stream) const
{
    const auto found = m_writtenCounts.find({output, stream});
    return found == m_writtenCounts.end() ? std::nullopt : std::optional<ClosingCounts>(found->second);
}

// Divides the samples encoded by the rate in the output's report: 4800512 samples at 48000 Hz are
// about 100.01 seconds. Gives nothing if the closing counts, the samples, the stream or its rate
// are missing.
std::optional<double> EncodeReport::encodedSoundSeconds(int output, int stream) const
{
    const std::optional<ClosingCounts> counts = writtenCounts(output, stream);
    const std::vector<Stream> streams = outputStreams(output);
    if (!counts || !counts->samples || stream < 0 || size_t(stream) >= streams.size())
        return std::nullopt;
    const Stream& s = streams[size_t(stream)];
    if (s.kind != StreamKind::Audio || s.sampleRate <= 0)
        return std::nullopt;
    return double(*counts->samples) / double(s.sampleRate);
}

std::vector<EncodeReport::Stream> EncodeReport::outputStreams(int output) const
{
    const auto found = m_outputs.find(output);
    return found == m_outputs.end() ? std::vector<Stream>() : found->second;
}

EncodeReport::Origin EncodeReport::originOf(int output, int stream) const
{
    // A direct mapping is exact and is looked up first; a graph's output is credited to the source
    // if the source feeds any graph.
    if (const auto found = m_mapped.find({output, stream}); found != m_mapped.end())
        return {Origin::From::Source, found->second};
    const bool fromGraph =
        std::find(m_graphOutputs.begin(), m_graphOutputs.end(), std::pair{output, stream}) != m_graphOutputs.end();
    if (fromGraph && !m_graphInputs.empty())
        return {Origin::From::SourceThroughGraph, -1};
    return {};
}

std::optional<double> EncodeReport::ErrorPlace::seconds() const
{
    // An error while the file is opened may be of any part of it (an
    // index, a probe that reads far), one with no status line soon after
    // it of any time since the last.
    if (!seen || atOpening || !after)
        return std::nullopt;
    // Without an earlier status the gap is measured from 0, so an error before a late first status
    // gets no time.
    if (*after - before.value_or(0.0) > kKnownErrorSpan)
        return std::nullopt;
    // The status time is what the outputs hold, a little behind what is
    // decoded: the first status after the error is the nearer.
    return *after;
}

std::optional<std::pair<double, double>> EncodeReport::ErrorPlace::span() const
{
    if (!seen || atOpening || !after)
        return std::nullopt;
    // Gives both bounds however far apart they are, where seconds gives up on a wide gap.
    return std::pair{before.value_or(0.0), *after};
}

int channelsOfLayout(QStringView layout)
{
    return namedLayoutChannels(layout);
}

// The tag is the first or the second bracketed part of the line.
QString withoutLevelTag(const QString& line)
{
    static const QRegularExpression tag(QStringLiteral(
        "^(\\[[^\\]]* @ [^\\]]*\\] )?\\[(quiet|panic|fatal|error|warning|info|verbose|debug|trace)\\] ?"));
    const QRegularExpressionMatch m = tag.match(line);
    if (!m.hasMatch())
        return line;
    // Keeps the context and drops only the tag: "[h264 @ 0x1] [error] text" becomes "[h264 @ 0x1]
    // text", and "[error] text" becomes "text".
    return m.captured(1) + line.mid(m.capturedEnd(0));
}

std::vector<std::optional<double>> reportedStreamLengths(const std::vector<EncodeReport::Stream>& streams,
                                                         const std::optional<std::vector<ContainerStream>>& container)
{
    // Has one entry per reported stream in the same order, empty where no container stream was
    // paired with it.
    std::vector<std::optional<double>> lengths;
    for (const std::optional<ContainerStream>& stream : reportedStreams(streams, container))
        lengths.push_back(stream ? stream->seconds : std::nullopt);
    return lengths;
}

FileErrors errorsBeyondItsShape(const EncodeReport& report,
                                const std::optional<std::vector<ContainerStream>>& container)
{
    FileErrors errors{report.readErrors(), report.decodeErrors()};
    // The corrections hold only for a file with a single stream, where the counts can belong to no
    // other.
    if (!container || container->size() != 1)
        return errors;
    const ContainerStream& sound = container->front();
    // The last packet of an open-ended stream may be cut short, so errors from corrupt packets are
    // taken off and the other read errors stay.
    if (sound.openEnded)
        errors.read = std::max(0, errors.read - report.corruptPackets());
    // Allows one decode error per join, and only if ffmpeg itself noted joined files: 3 errors
    // with 2 joins leave 1, and 1 error with 2 joins leaves 0.
    if (sound.joins > 0 && report.joinedFiles())
        errors.decode = std::max(0, errors.decode - sound.joins);
    return errors;
}

std::vector<std::optional<ContainerStream>>
reportedStreams(const std::vector<EncodeReport::Stream>& streams,
                const std::optional<std::vector<ContainerStream>>& container)
{
    // The result lines up with `streams`; an entry stays empty where no pairing is certain.
    std::vector<std::optional<ContainerStream>> lengths(streams.size());
    if (!container)
        return lengths;
    // Positions of the streams that take part in the pairing; attached pictures and attachments
    // are left out and keep empty entries.
    std::vector<size_t> tracks;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i].attached)
            tracks.push_back(i);
    }
    // Where both name their streams by id (a transport stream's packet
    // ids), by the id.
    const bool byId = !tracks.empty()
        && std::all_of(tracks.begin(), tracks.end(), [&](size_t t) { return streams[t].id >= 0; })
        && std::all_of(container->begin(), container->end(), [](const ContainerStream& s) { return s.id >= 0; });
    if (byId) {
        for (const size_t t : tracks) {
            const auto found = std::find_if(container->begin(), container->end(),
                                            [&](const ContainerStream& s) { return s.id == streams[t].id; });
            // An equal id is not enough: the kinds must agree too, unless the container's kind is
            // Other.
            if (found != container->end() && (found->kind == streams[t].kind || found->kind == StreamKind::Other))
                lengths[t] = *found;
        }
        return lengths;
    }
    // Data tracks past the ones ffmpeg lists (a chapter or time code track
    // it does not show as a stream) do not shift the others.
    std::vector<ContainerStream> contained = *container;
    // Only surplus entries at the end are dropped: for a picture and a sound stream against
    // picture, sound and Other, the third goes. An Other in the middle stays and can make the
    // pairing fail.
    while (contained.size() > tracks.size() && contained.back().kind == StreamKind::Other)
        contained.pop_back();
    // With unequal counts the positions prove nothing, so no stream gets a length.
    if (tracks.size() != contained.size())
        return lengths;
    const auto pictureOrSound = [](StreamKind kind) { return kind != StreamKind::Other; };
    for (size_t i = 0; i < tracks.size(); ++i) {
        const StreamKind reported = streams[tracks[i]].kind;
        const StreamKind kind = contained[i].kind;
        // One mismatch shows that the two lists are ordered differently, so the whole pairing is
        // given up, including the positions that did agree.
        if ((pictureOrSound(reported) || pictureOrSound(kind)) && reported != kind)
            return std::vector<std::optional<ContainerStream>>(streams.size());
    }
    for (size_t i = 0; i < tracks.size(); ++i)
        lengths[tracks[i]] = contained[i];
    return lengths;
}

} // namespace kestrova::engine
