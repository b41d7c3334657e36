/*
 * Cuts a probe listing into lines and matches each on its own, so a detail that a line lacks
 * leaves just that field at its default.
 */
#include "cmdline/probed_streams.h"

#include "check/encode_report.h"
#include "cmdline/stream_mapping.h"

#include <QRegularExpression>

namespace kestrova {

namespace {

ProbedStream probedStream(const QString& line)
{
    ProbedStream stream;
    stream.specifier = GetStreamSpecifier(line);
    const qsizetype colon = stream.specifier.indexOf(QLatin1Char(':'));
    bool number = false;
    // A failed toInt returns 0, a real stream number, so the flag decides: "0:1" gives 1, an empty
    // specifier -1.
    const int index = colon < 0 ? -1 : stream.specifier.mid(colon + 1).toInt(&number);
    stream.index = number ? index : -1;
    static const QRegularExpression codec(QStringLiteral("\\b(?:Video|Audio|Data|Subtitle): ([A-Za-z0-9_]+)"));
    if (const QRegularExpressionMatch m = codec.match(line); m.hasMatch())
        stream.codec = m.captured(1).toLower();
    // The layout runs to the next comma: "48000 Hz, stereo, fltp" gives "stereo".
    static const QRegularExpression layout(QStringLiteral(", \\d+ Hz, ([^,]+)"));
    if (const QRegularExpressionMatch m = layout.match(line); m.hasMatch())
        stream.channels = engine::channelsOfLayout(m.capturedView(1).trimmed());
    return stream;
}

} // namespace

std::vector<ProbedStream> probedStreams(const QString& listing)
{
    std::vector<ProbedStream> streams;
    // Splitting an empty string would still yield one empty line, and so a stream that does not
    // exist.
    if (listing.isEmpty())
        return streams;
    for (const QString& line : listing.split(QLatin1String("\r\n")))
        streams.push_back(probedStream(line));
    return streams;
}

} // namespace kestrova
