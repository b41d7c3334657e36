#include "check/merge_check.h"

#include "check/output_length.h"
#include "check/reason_text.h"

#include <algorithm>

namespace kestrova::engine {

namespace {

// The shortest stream of `kind` the file states a length for (or counts
// the samples of): the least the merge may take of it, whichever of its
// streams the merge takes.
std::optional<double> shortestOfKind(const std::optional<std::vector<ContainerStream>>& streams, StreamKind kind,
                                     bool counted = false)
{
    if (!streams)
        return std::nullopt;
    std::optional<double> shortest;
    for (const ContainerStream& s : *streams) {
        if (s.kind != kind)
            continue;
        const std::optional<double> length = counted ? s.counted : s.seconds;
        if (!length)
            return std::nullopt;
        shortest = shortest ? std::min(*shortest, *length) : *length;
    }
    return shortest;
}

struct MergedStreams {
    bool present = false;
    // The longest of the kind, when every one's length is stated (less
    // what its decode lost of what the merge wrote).
    std::optional<double> longest;
    // The longest sound by the samples it decoded to, when every one of
    // the kind was decoded.
    std::optional<double> longestDecoded;
};

MergedStreams mergedOfKind(const MergedFile& merged, StreamKind kind)
{
    MergedStreams found;
    std::vector<std::optional<double>> lengths;
    std::vector<std::optional<double>> decodedLengths;
    if (!merged.reported.empty()) {
        const std::vector<std::optional<double>> stated = reportedStreamLengths(merged.reported, merged.streams);
        const std::vector<std::optional<DecodedStream>> decoded =
            reportedDecodedStreams(merged.reported, merged.decoded);
        for (size_t i = 0; i < merged.reported.size(); ++i) {
            if (merged.reported[i].kind != kind)
                continue;
            // A cover picture copied from parts whose picture is one is
            // their picture; it has no length of its own.
            found.present = true;
            if (merged.reported[i].attached)
                continue;
            const std::optional<DecodedStream>& got = decoded[i];
            // What the decode found missing of what the merge wrote.
            const double loss = got
                ? decodeLoss(*got, kind, i < merged.encodedSound.size() ? merged.encodedSound[i] : std::nullopt,
                             i < merged.written.size() ? merged.written[i] : std::nullopt, merged.videoRate)
                : 0.0;
            lengths.push_back(stated[i] ? std::optional<double>(std::max(0.0, *stated[i] - loss)) : std::nullopt);
            decodedLengths.push_back(got ? got->soundSeconds() : std::nullopt);
        }
    } else if (merged.streams) {
        for (const ContainerStream& s : *merged.streams) {
            if (s.kind == kind)
                lengths.push_back(s.seconds);
        }
    }
    found.present = found.present || !lengths.empty();
    const auto longest = [](const std::vector<std::optional<double>>& of) -> std::optional<double> {
        if (of.empty() || !std::all_of(of.begin(), of.end(), [](const auto& l) { return l.has_value(); }))
            return std::nullopt;
        return std::max_element(of.begin(), of.end())->value_or(0);
    };
    found.longest = longest(lengths);
    found.longestDecoded = longest(decodedLengths);
    return found;
}

QString partList(const std::vector<int>& numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QString::number(n);
    if (texts.size() == 1)
        return QStringLiteral("part ") + texts.front();
    const QString last = texts.takeLast();
    return QStringLiteral("parts ") + texts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QStringList mergeShortfalls(const std::vector<MergePart>& parts, const MergedFile& merged)
{
    // Without a word on the merged file's streams there is nothing to count.
    if (merged.reported.empty() && !merged.streams)
        return {};
    QStringList facts;
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
        const bool video = kind == StreamKind::Video;
        std::vector<int> having;
        double together = 0;
        bool lengthsKnown = true;
        // The parts' sound by its samples, where every part counts them.
        double countedTogether = 0;
        bool countsKnown = !video;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!(video ? parts[i].video : parts[i].audio))
                continue;
            having.push_back(int(i) + 1);
            const std::optional<double> seconds = shortestOfKind(parts[i].streams, kind);
            lengthsKnown = lengthsKnown && seconds.has_value();
            together += seconds.value_or(0);
            const std::optional<double> counted = shortestOfKind(parts[i].streams, kind, true);
            countsKnown = countsKnown && counted.has_value();
            countedTogether += counted.value_or(0);
        }
        if (having.empty())
            continue;
        const MergedStreams out = mergedOfKind(merged, kind);
        if (!out.present) {
            const QString has = having.size() == 1 ? QStringLiteral("has") : QStringLiteral("have");
            facts << (video ? QStringLiteral("no video, where %1 %2 a picture")
                            : QStringLiteral("no audio, where %1 %2 sound"))
                         .arg(partList(having), has);
            continue;
        }
        JudgedStream judged;
        judged.kind = kind;
        judged.ownLength = true;
        if (countsKnown && out.longestDecoded) {
            judged.expected.seconds = countedTogether;
            judged.produced = out.longestDecoded;
        } else if (lengthsKnown && out.longest) {
            judged.expected.seconds = together;
            judged.produced = out.longest;
        } else {
            continue;
        }
        facts << shortStreamFacts({judged}, std::nullopt);
    }
    return facts;
}

QString mergeShortfallReason(const QStringList& facts)
{
    QString reason = facts.join(QStringLiteral(", "));
    reason = sentenceStart(reason);
    return reason + QStringLiteral("; the merged file lacks what its parts hold");
}

} // namespace kestrova::engine
