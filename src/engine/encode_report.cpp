/*
 * Gathers from an encode's console lines what a check of its outputs asks for. begin() clears the
 * last run and finds the source's input number, noteLine() takes the lines in the order they came,
 * and the other methods answer from what was gathered. The order matters: a report head decides
 * whose list the stream lines after it fill, the stream mapping opens the part in which the
 * demuxer's messages count, and the status lines on both sides of the first error place it in
 * time.
 */
#include "engine/encode_report.h"

#include "engine/output_length.h"

#include <QRegularExpression>

#include <algorithm>

namespace kestrova::engine {

namespace {

// Words of a demuxer's message that tell of a fault in what it read (its
// notes on new streams or opened parts tell of none).
bool tellsOfFault(const QString& text)
{
    // Matched anywhere in the text and in either case, so the stem "truncat" finds both
    // "Truncated" and "truncating".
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
    // Counts the "-i" options passed so far, which is how ffmpeg numbers its inputs: for "-i a.mkv
    // -i b.mkv" and the source b.mkv it ends at 1. An empty source skips the loop and leaves the
    // number at -1.
    int input = 0;
    for (qsizetype i = 0; !source.isEmpty() && i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("-i"))
            continue;
        const QString& name = arguments.at(i + 1);
        if (name == source || name == QLatin1String("file:") + source) {
            m_sourceInput = input;
            // Kept with any "file:" in front, since classify() compares it with the start of whole
            // lines.
            m_sourceName = name;
            m_sourcePath = source;
            break;
        }
        ++input;
        // Steps over the option's value, so that a file named "-i" is not taken for another
        // option.
        ++i;
    }
}

void EncodeReport::noteLine(const QString& line, const ffmpeg::ConsoleLine& kind, qint64 wallMs)
{
    using ffmpeg::ConsoleLineKind;
    switch (kind.kind) {
    case ConsoleLineKind::ReportHead: {
        // The third group stops before the comma that ends the demuxer's name but keeps those
        // inside it: "Input #0, mov,mp4,m4a, from ..." gives "mov,mp4,m4a". classify() needs the
        // whole name to know the demuxer's messages.
        static const QRegularExpression head(QStringLiteral("^(Input|Output) #(\\d+), ([^ ]+?),? "));
        const QRegularExpressionMatch m = head.match(line);
        if (!m.hasMatch())
            return; // a later line of a name with line breaks
        m_reportIsInput = m.captured(1) == QLatin1String("Input");
        m_reportOf = m.captured(2).toInt();
        if (m_reportIsInput && m_reportOf == m_sourceInput)
            m_demuxer = m.captured(3);
        return;
    }
    case ConsoleLineKind::Report: {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("Stream #")))
            noteStreamLine(trimmed);
        return;
    }
    case ConsoleLineKind::StreamMapping:
        m_encoding = true;
        noteMapping(line.trimmed());
        return;
    case ConsoleLineKind::Status: {
        const std::optional<double> seconds = statusLineSeconds(line);
        if (!seconds)
            return;
        m_lastStatus = {wallMs, *seconds};
        // Just the first status line after the first error is kept; later ones would widen the
        // span the error is placed in.
        if (m_firstErrorMs && !m_afterError)
            m_afterError = m_lastStatus;
        return;
    }
    case ConsoleLineKind::Message:
        break;
    default:
        return;
    }

    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1String("Press [q] to stop")))
        m_encoding = true;
    // ffmpeg prints a message repeated at once only the first time.
    static const QRegularExpression repeated(QStringLiteral("^Last message repeated (\\d+) times?$"));
    // Such a line stands for more of the message before it: after a counted read error, "Last
    // message repeated 3 times" adds 3 to the read errors. m_lastMessage stays as it is, and the
    // first error's time was already set by the message itself.
    if (const QRegularExpressionMatch m = repeated.match(trimmed); m.hasMatch()) {
        const int times = m.captured(1).toInt();
        if (m_lastMessage == Counted::Read)
            m_readErrors += times;
        else if (m_lastMessage == Counted::Decode)
            m_decodeErrors += times;
        return;
    }
    // Stored for uncounted messages too, so that their repeats are not added to an earlier error.
    m_lastMessage = classify(line);
    if (m_lastMessage == Counted::None)
        return;
    if (m_lastMessage == Counted::Read)
        ++m_readErrors;
    else
        ++m_decodeErrors;
    if (!m_firstErrorMs) {
        m_firstErrorMs = wallMs;
        // Before any status line this is 0 ms and 0 seconds, the start of the run.
        m_beforeError = m_lastStatus;
    }
}

EncodeReport::Counted EncodeReport::classify(const QString& line) const
{
    // Without a source m_sourceName is empty, and a line that begins with ": " would pass for one
    // about the source.
    if (m_sourceInput < 0)
        return Counted::None;
    static const QRegularExpression decoding(QStringLiteral("^Error while decoding stream #(\\d+):\\d+"));
    if (const QRegularExpressionMatch m = decoding.match(line); m.hasMatch())
        return m.captured(1).toInt() == m_sourceInput ? Counted::Decode : Counted::None;
    // ffmpeg's own words on the source begin with its name.
    const QString named = m_sourceName + QStringLiteral(": ");
    // A corrupt decoded frame counts at once, while other words on the source count as read errors
    // after the encoding has begun.
    if (line.startsWith(named)) {
        if (QStringView(line).mid(named.size()).startsWith(QLatin1String("corrupt decoded frame in stream")))
            return Counted::Decode;
        return m_encoding ? Counted::Read : Counted::None;
    }
    // The demuxer's notes while the file is opened come with healthy files
    // too (a data track it cannot read, a guessed length).
    if (!m_encoding || m_demuxer.isEmpty())
        return Counted::None;
    const QString context = QLatin1Char('[') + m_demuxer + QStringLiteral(" @ ");
    if (!line.startsWith(context))
        return Counted::None;
    // Searched from behind the " @ ", so that the bracket found is the one that closes the
    // demuxer's address.
    const qsizetype close = line.indexOf(QLatin1String("] "), context.size());
    if (close < 0)
        return Counted::None;
    QString text = line.mid(close + 2);
    // A name in the message is no word of ffmpeg's.
    text.replace(m_sourcePath, QStringLiteral("*"));
    return tellsOfFault(text) ? Counted::Read : Counted::None;
}

void EncodeReport::noteStreamLine(const QString& trimmed)
{
    // What stands between the index and the next colon is skipped: "Stream #0:1[0x2](eng): Audio:
    // aac" gives 0, 1 and "Audio".
    static const QRegularExpression stream(QStringLiteral("^Stream #(\\d+):(\\d+)[^:]*: (\\w+):"));
    const QRegularExpressionMatch m = stream.match(trimmed);
    if (!m.hasMatch() || m.captured(1).toInt() != m_reportOf)
        return;
    const int index = m.captured(2).toInt();
    // The index sizes the list below, so this bound keeps an odd line from growing it past 4097
    // entries.
    if (index < 0 || index > 4096)
        return;
    Stream s;
    s.kind = kindNamed(m.capturedView(3));
    s.attached = m.capturedView(3) == QLatin1String("Attachment") || trimmed.contains(QLatin1String("(attached pic)"));
    std::vector<Stream>* streams = nullptr;
    if (m_reportIsInput) {
        if (m_reportOf != m_sourceInput)
            return;
        streams = &m_sourceStreams;
    } else {
        streams = &m_outputs[m_reportOf];
    }
    // Indexes that were skipped keep the default Stream, and a stream reported twice keeps its
    // later entry.
    if (streams->size() <= size_t(index))
        streams->resize(size_t(index) + 1);
    (*streams)[size_t(index)] = s;
}

void EncodeReport::noteMapping(const QString& trimmed)
{
    // "Stream #0:1 -> #0:0 (copy)" stores source stream 1 under output 0, stream 0. The other two
    // forms have a filter graph on one side of the arrow.
    static const QRegularExpression direct(QStringLiteral("^Stream #(\\d+):(\\d+) -> #(\\d+):(\\d+)"));
    static const QRegularExpression intoGraph(QStringLiteral("^Stream #(\\d+):(\\d+) \\([^)]*\\) -> "));
    static const QRegularExpression outOfGraph(QStringLiteral("^[^#]* -> Stream #(\\d+):(\\d+)"));
    if (const QRegularExpressionMatch m = direct.match(trimmed); m.hasMatch()) {
        if (m.captured(1).toInt() == m_sourceInput)
            m_mapped[{m.captured(3).toInt(), m.captured(4).toInt()}] = m.captured(2).toInt();
    } else if (const QRegularExpressionMatch g = intoGraph.match(trimmed); g.hasMatch()) {
        if (g.captured(1).toInt() == m_sourceInput)
            m_graphInputs.push_back(g.captured(2).toInt());
    } else if (const QRegularExpressionMatch o = outOfGraph.match(trimmed); o.hasMatch()) {
        m_graphOutputs.push_back({o.captured(1).toInt(), o.captured(2).toInt()});
    }
}

std::vector<EncodeReport::Stream> EncodeReport::outputStreams(int output) const
{
    const auto found = m_outputs.find(output);
    return found == m_outputs.end() ? std::vector<Stream>() : found->second;
}

EncodeReport::Origin EncodeReport::originOf(int output, int stream) const
{
    if (const auto found = m_mapped.find({output, stream}); found != m_mapped.end())
        return {Origin::From::Source, found->second};
    // The mapping lines are not kept as pairs through a graph, so a graph's output counts as the
    // source's as soon as one source stream feeds a graph, and no stream number is given.
    const bool fromGraph =
        std::find(m_graphOutputs.begin(), m_graphOutputs.end(), std::pair{output, stream}) != m_graphOutputs.end();
    if (fromGraph && !m_graphInputs.empty())
        return {Origin::From::SourceThroughGraph, -1};
    return {};
}

std::optional<double> EncodeReport::firstErrorSeconds() const
{
    if (!m_firstErrorMs)
        return std::nullopt;
    const StatusPoint& before = m_beforeError;
    if (!m_afterError)
        return before.seconds;
    const StatusPoint& after = *m_afterError;
    // The error read in one piece with a status line beside it (the output
    // is read about once a second): where between the two it came is not
    // known, and the middle is the nearest guess.
    const bool apart = before.wallMs < *m_firstErrorMs && *m_firstErrorMs < after.wallMs;
    // The status lines' times are weighed by the wall clock. With 10 s at 1000 ms, 30 s at 2000 ms
    // and the error at 1250 ms, the share is 0.25 and the result 15 s. The strict comparisons also
    // keep the divisor above zero.
    const double share = apart ? double(*m_firstErrorMs - before.wallMs) / double(after.wallMs - before.wallMs) : 0.5;
    const double seconds = before.seconds + (after.seconds - before.seconds) * std::clamp(share, 0.0, 1.0);
    return std::max(seconds, 0.0);
}

std::vector<std::optional<double>> reportedStreamLengths(const std::vector<EncodeReport::Stream>& streams,
                                                         const std::optional<std::vector<ContainerStream>>& container)
{
    // One entry for each stream, in the report's order, empty until a length is known; callers can
    // index it like `streams` on each way out.
    std::vector<std::optional<double>> lengths(streams.size());
    if (!container)
        return lengths;
    std::vector<size_t> tracks;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i].attached)
            tracks.push_back(i);
    }
    if (tracks.size() != container->size())
        return lengths;
    const auto pictureOrSound = [](StreamKind kind) { return kind != StreamKind::Other; };
    for (size_t i = 0; i < tracks.size(); ++i) {
        const StreamKind reported = streams[tracks[i]].kind;
        const StreamKind contained = (*container)[i].kind;
        // Streams are paired by position, so one wrong pair puts the others in doubt and all
        // lengths are dropped.
        if ((pictureOrSound(reported) || pictureOrSound(contained)) && reported != contained)
            return std::vector<std::optional<double>>(streams.size());
    }
    // For video, cover picture and audio, tracks holds 0 and 2; container lengths of 10 and 9.8 s
    // then give 10, none and 9.8.
    for (size_t i = 0; i < tracks.size(); ++i)
        lengths[tracks[i]] = (*container)[i].seconds;
    return lengths;
}

} // namespace kestrova::engine
