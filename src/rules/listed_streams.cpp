/*
 * Turns the text of an ffmpeg listing into typed facts by matching each line against patterns. The
 * text overload splits the listing and passes the lines on; the list overload takes the clock
 * start from a Duration line and gives the other lines to listedStream. Streams are then kept once
 * per index and sorted by it. The patterns are static, so they are built on first use and shared
 * by later calls.
 */
#include "rules/listed_streams.h"

#include "rules/channel_layouts.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace kestrova {

namespace {

// The kinds, rates, layouts and bits of one listing line.
SourceStream listedStream(const QString& line)
{
    SourceStream stream;
    // [^:]* steps over a language or id between the number and the next colon, as in "#0:1(eng):".
    // The codec name is optional, so a stream without one still counts.
    static const QRegularExpression head(QStringLiteral("^\\s*Stream #(\\d+):(\\d+)[^:]*: (Video|Audio|Subtitle|Data|"
                                                        "Attachment): ([A-Za-z0-9_]+)?"));
    const QRegularExpressionMatch m = head.match(line);
    // An unmatched line returns the default stream; the caller drops it by its negative index.
    if (!m.hasMatch())
        return stream;
    stream.specifier = m.captured(1) + QLatin1Char(':') + m.captured(2);
    stream.index = m.captured(2).toInt();
    stream.codec = m.captured(4).toLower();
    const QString kind = m.captured(3);
    if (kind == QLatin1String("Video")) {
        stream.kind = SourceStream::Kind::Picture;
        stream.cover = line.contains(QLatin1String("(attached pic)"), Qt::CaseInsensitive);
        // A "k" after the number means thousands: ", 1k fps" gives 1000, ", 29.97 fps" gives
        // 29.97. Without a match the rate keeps its default.
        static const QRegularExpression fps(QStringLiteral(", (\\d+(?:\\.\\d+)?)(k?) fps\\b"));
        if (const QRegularExpressionMatch r = fps.match(line); r.hasMatch())
            stream.rate = r.captured(1).toDouble() * (r.captured(2).isEmpty() ? 1 : 1000);
        static const QRegularExpression tbr(QStringLiteral(", (\\d+(?:\\.\\d+)?)(k?) tbr\\b"));
        if (const QRegularExpressionMatch r = tbr.match(line); r.hasMatch())
            stream.baseRate = r.captured(1).toDouble() * (r.captured(2).isEmpty() ? 1 : 1000);
    } else if (kind == QLatin1String("Audio")) {
        stream.kind = SourceStream::Kind::Sound;
        // For ", 48000 Hz, stereo, fltp" the groups are 48000, "stereo" and "fltp". The sample
        // format and its bit note are optional, so a line that ends after the layout still gives
        // rate and channels.
        static const QRegularExpression sound(
            QStringLiteral(", (\\d+) Hz, ([^,]+)(?:, ([a-z0-9]+)( \\((\\d+) bit\\))?)?"));
        if (const QRegularExpressionMatch r = sound.match(line); r.hasMatch()) {
            stream.rate = r.captured(1).toDouble();
            stream.layout = r.captured(2).trimmed();
            stream.channels = namedLayoutChannels(stream.layout);
            // A stated depth wins over the sample format's width: "s32 (24 bit)" gives 24, plain
            // "s32" gives 32.
            if (!r.captured(5).isEmpty()) {
                stream.bits = r.captured(5).toInt();
            } else {
                static const std::map<QString, int> formatBits{
                    {QStringLiteral("u8"), 8},    {QStringLiteral("u8p"), 8},   {QStringLiteral("s16"), 16},
                    {QStringLiteral("s16p"), 16}, {QStringLiteral("s32"), 32},  {QStringLiteral("s32p"), 32},
                    {QStringLiteral("flt"), 32},  {QStringLiteral("fltp"), 32}, {QStringLiteral("dbl"), 64},
                    {QStringLiteral("dblp"), 64}, {QStringLiteral("s64"), 64},  {QStringLiteral("s64p"), 64}};
                // A format outside the table leaves the bits at their default.
                if (const auto found = formatBits.find(r.captured(3)); found != formatBits.end())
                    stream.bits = found->second;
            }
        }
    } else if (kind == QLatin1String("Subtitle")) {
        stream.kind = SourceStream::Kind::Subtitle;
    } else if (kind == QLatin1String("Data")) {
        stream.kind = SourceStream::Kind::Data;
    }
    // An Attachment line reaches here with number and codec set but its kind left at the default,
    // and is still listed.
    return stream;
}

} // namespace

SourceFacts sourceFactsOfListing(const QStringList& streamLines)
{
    SourceFacts facts;
    static const QRegularExpression clock(QStringLiteral("^\\s*Duration: .*, start: (-?\\d+(?:\\.\\d+)?)"));
    for (const QString& line : streamLines) {
        if (const QRegularExpressionMatch m = clock.match(line); m.hasMatch()) {
            if (!facts.clockStart)
                facts.clockStart = m.captured(1).toDouble();
            // A Duration line names no stream, so it skips the stream pattern.
            continue;
        }
        SourceStream stream = listedStream(line);
        if (stream.index < 0)
            continue;
        // Only the index is compared, so the first line for a number wins and later ones are
        // dropped.
        const bool listed = std::any_of(facts.streams.begin(), facts.streams.end(),
                                        [&](const SourceStream& s) { return s.index == stream.index; });
        if (!listed)
            facts.streams.push_back(std::move(stream));
    }
    std::stable_sort(facts.streams.begin(), facts.streams.end(),
                     [](const SourceStream& a, const SourceStream& b) { return a.index < b.index; });
    return facts;
}

SourceFacts sourceFactsOfListing(const QString& listing)
{
    // The patterns are anchored at the line's start, so the text has to be split first; a bare
    // "\n" does not split it.
    return sourceFactsOfListing(listing.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
}

} // namespace kestrova
