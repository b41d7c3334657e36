#include "engine/output_decode.h"

#include "engine/output_length.h"

#include <QFileInfo>

namespace kestrova::engine {

QStringList outputDecodeArguments(const QString& file, bool picture)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                     QStringLiteral("-v"), QStringLiteral("verbose")};
    // The decode runs beside the next encodes: two threads of its own, and
    // the picture's deblocking left out, which changes how its frames look,
    // not which frames it decodes.
    args << QStringLiteral("-threads") << QStringLiteral("2") << QStringLiteral("-skip_loop_filter")
         << QStringLiteral("all");
    args << QStringLiteral("-i") << file << QStringLiteral("-map") << QStringLiteral("0:v?") << QStringLiteral("-map")
         << QStringLiteral("0:a?");
    if (!picture)
        args << QStringLiteral("-c:v") << QStringLiteral("copy");
    args << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return args;
}

std::optional<double> DecodedStream::soundSeconds() const
{
    if (kind != StreamKind::Audio || !samples || sampleRate <= 0)
        return std::nullopt;
    return double(*samples) / double(sampleRate);
}

double decodeLoss(const DecodedStream& got, StreamKind kind, std::optional<double> wroteSound,
                  const std::optional<EncodeReport::ClosingCounts>& wrotePicture, std::optional<double> rate)
{
    if (kind == StreamKind::Audio) {
        const std::optional<double> heard = got.soundSeconds();
        return heard && wroteSound && fallsShort(*heard, *wroteSound) ? *wroteSound - *heard : 0.0;
    }
    if (kind != StreamKind::Video || !wrotePicture || !rate || *rate <= 0)
        return 0.0;
    const bool byFrames = wrotePicture->frames && got.frames;
    const double wroteSeconds = double(byFrames ? *wrotePicture->frames : wrotePicture->packets) / *rate;
    const double gotSeconds = double(byFrames ? *got.frames : got.packets) / *rate;
    return fallsShort(gotSeconds, wroteSeconds) ? wroteSeconds - gotSeconds : 0.0;
}

void OutputDecodeReader::begin(const QStringList& arguments, const QString& file)
{
    m_console.reset();
    m_report.begin(arguments, file);
    m_file = file;
    m_firstFault.clear();
    m_fault.clear();
}

void OutputDecodeReader::feed(const QString& chunk)
{
    m_console.feed(chunk, [this](const QString& text, const ffmpeg::ConsoleLine& kind) { line(text, kind); });
}

void OutputDecodeReader::line(const QString& text, const ffmpeg::ConsoleLine& kind)
{
    // Only what the file's report, its mapping and the close say is kept,
    // and its messages counted as a source's errors are (the last one says
    // why a failed run failed): a long file's decode keeps no more than a
    // short one's.
    switch (kind.kind) {
    case ffmpeg::ConsoleLineKind::ReportHead:
    case ffmpeg::ConsoleLineKind::Report:
    case ffmpeg::ConsoleLineKind::StreamMapping:
        m_report.noteLine(text, kind);
        break;
    case ffmpeg::ConsoleLineKind::Message: {
        m_report.noteLine(text, kind);
        // The first word of a fault: the file that cannot be opened
        // ("out.caf: Invalid data found when processing input"), a stream
        // that cannot be decoded.
        const QString message = withoutLevelTag(text).trimmed();
        if (m_firstFault.isEmpty()
            && (message.startsWith(QLatin1String("Error while decoding stream"))
                || message.startsWith(m_file + QLatin1String(": "))))
            m_firstFault = message.mid(message.indexOf(QLatin1String(": ")) + 2);
        break;
    }
    default:
        break;
    }
    m_report.noteVerboseLine(text);
}

std::optional<DecodedFile> OutputDecodeReader::finish(int exitCode)
{
    m_console.finish([this](const QString& text, const ffmpeg::ConsoleLine& kind) { line(text, kind); });
    m_fault.clear();
    if (exitCode != 0 || m_report.sourceInput() < 0) {
        m_fault = m_firstFault.isEmpty() ? QStringLiteral("the decode did not reach the file's end") : m_firstFault;
        return std::nullopt;
    }
    DecodedFile file;
    file.readErrors = m_report.readErrors();
    int named = 0;
    const std::vector<EncodeReport::Stream>& streams = m_report.sourceStreams();
    for (size_t i = 0; i < streams.size(); ++i) {
        DecodedStream s;
        s.kind = streams[i].kind;
        s.attached = streams[i].attached;
        s.sampleRate = streams[i].sampleRate;
        s.channels = streams[i].channels;
        s.codec = streams[i].codec;
        s.width = streams[i].width;
        s.height = streams[i].height;
        s.decodeErrors = m_report.decodeErrorsOf(int(i));
        named += s.decodeErrors;
        const std::optional<EncodeReport::ClosingCounts> counts = m_report.readCounts(m_report.sourceInput(), int(i));
        // A stream of picture or sound that the run did not close did not
        // reach its end.
        if (!counts && s.kind != StreamKind::Other && !s.attached) {
            m_fault = QStringLiteral("the decode did not reach the file's end");
            return std::nullopt;
        }
        if (counts) {
            s.packets = counts->packets;
            s.frames = counts->frames;
            s.samples = counts->samples;
        }
        file.streams.push_back(s);
    }
    file.decodeErrors = std::max(0, m_report.decodeErrors() - named);
    return file;
}

QString decodedNote(const QString& file, const DecodedFile& decoded)
{
    QStringList parts;
    for (const DecodedStream& s : decoded.streams) {
        if (s.attached)
            continue;
        if (s.kind == StreamKind::Video) {
            parts << (s.frames ? QStringLiteral("video %1 frames").arg(*s.frames)
                               : QStringLiteral("video %1 packets").arg(s.packets));
        } else if (s.kind == StreamKind::Audio) {
            const std::optional<double> seconds = s.soundSeconds();
            QString part = seconds ? QStringLiteral("audio %1 s").arg(QString::number(*seconds, 'f', 2))
                                   : QStringLiteral("audio %1 packets").arg(s.packets);
            if (s.channels > 0)
                part +=
                    s.channels == 1 ? QStringLiteral(", 1 channel") : QStringLiteral(", %1 channels").arg(s.channels);
            parts << part;
        }
    }
    return QStringLiteral("Decoded %1: %2.")
        .arg(QFileInfo(file).fileName(),
             parts.isEmpty() ? QStringLiteral("no picture or sound") : parts.join(QStringLiteral("; ")));
}

std::vector<std::optional<DecodedStream>> reportedDecodedStreams(const std::vector<EncodeReport::Stream>& streams,
                                                                 const std::optional<DecodedFile>& decoded)
{
    std::vector<std::optional<DecodedStream>> found(streams.size());
    if (!decoded)
        return found;
    // The n-th picture (or sound) of the report is the file's n-th: a muxer
    // may lay the kinds out in another order (FLV opens with its sound),
    // never the streams of one kind.
    const auto ofKind = [](const auto& list, StreamKind kind) {
        std::vector<size_t> at;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].attached && list[i].kind == kind)
                at.push_back(i);
        }
        return at;
    };
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
        const std::vector<size_t> reported = ofKind(streams, kind);
        const std::vector<size_t> contained = ofKind(decoded->streams, kind);
        if (reported.size() != contained.size())
            return std::vector<std::optional<DecodedStream>>(streams.size());
        for (size_t i = 0; i < reported.size(); ++i)
            found[reported[i]] = decoded->streams[contained[i]];
    }
    return found;
}

} // namespace kestrova::engine
