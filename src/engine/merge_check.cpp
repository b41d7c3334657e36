/*
 * Checks, for picture and sound separately, whether a merged file holds what its parts held, and
 * words what is missing. mergeShortfalls adds up each part's shortest stream of the kind and sets
 * the sum against the longest such stream of the merged file, so differing streams within a part
 * raise no false shortfall. A length nobody states drops the length comparison but not the check
 * that the kind is present. mergeShortfallReason joins the facts into one sentence.
 */
#include "engine/merge_check.h"

#include "engine/output_length.h"

#include <algorithm>

namespace kestrova::engine {

namespace {

// The shortest stream of `kind` the file states a length for: the least
// the merge may take of it, whichever of its streams the merge takes.
std::optional<double> shortestOfKind(const std::optional<std::vector<ContainerStream>>& streams, StreamKind kind)
{
    if (!streams)
        return std::nullopt;
    std::optional<double> shortest;
    for (const ContainerStream& s : *streams) {
        if (s.kind != kind)
            continue;
        // One unstated length makes the result unknown, since that stream could be the shortest;
        // 60 s and 58 s give 58.
        if (!s.seconds)
            return std::nullopt;
        shortest = shortest ? std::min(*shortest, *s.seconds) : *s.seconds;
    }
    return shortest;
}

struct MergedStreams {
    bool present = false;
    std::optional<double> longest; // the longest of the kind, when every one's length is stated
};

MergedStreams mergedOfKind(const MergedFile& merged, StreamKind kind)
{
    MergedStreams found;
    std::vector<std::optional<double>> lengths;
    // The report has precedence; the container's streams are read only when it is empty.
    if (!merged.reported.empty()) {
        const std::vector<std::optional<double>> stated = reportedStreamLengths(merged.reported, merged.streams);
        for (size_t i = 0; i < merged.reported.size(); ++i) {
            if (merged.reported[i].kind != kind)
                continue;
            // A cover picture copied from parts whose picture is one is
            // their picture; it has no length of its own.
            found.present = true;
            if (!merged.reported[i].attached)
                lengths.push_back(stated[i]);
        }
    } else if (merged.streams) {
        for (const ContainerStream& s : *merged.streams) {
            if (s.kind == kind)
                lengths.push_back(s.seconds);
        }
    }
    found.present = found.present || !lengths.empty();
    // All lengths must be stated, as an unstated one could be the longest. A kind present only as
    // a cover picture has no lengths and leaves longest empty.
    if (!lengths.empty() && std::all_of(lengths.begin(), lengths.end(), [](const auto& l) { return l.has_value(); }))
        found.longest = std::max_element(lengths.begin(), lengths.end())->value_or(0);
    return found;
}

// Needs at least one number, which the caller ensures: {2} gives "part 2", {1, 2, 4} gives "parts
// 1, 2 and 4".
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
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!(video ? parts[i].video : parts[i].audio))
                continue;
            having.push_back(int(i) + 1);
            const std::optional<double> seconds = shortestOfKind(parts[i].streams, kind);
            // Once a part's length is unknown, the sum is too low to use and the flag stays false
            // for this kind.
            lengthsKnown = lengthsKnown && seconds.has_value();
            together += seconds.value_or(0);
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
        if (!lengthsKnown || !out.longest)
            continue;
        // Parts with 58 s and 30 s of sound make 88 s expected; shortStreamFacts decides whether
        // the merged length falls short of that.
        JudgedStream judged;
        judged.kind = kind;
        judged.expected.seconds = together;
        judged.ownLength = true;
        judged.produced = out.longest;
        facts << shortStreamFacts({judged}, std::nullopt);
    }
    return facts;
}

QString mergeShortfallReason(const QStringList& facts)
{
    QString reason = facts.join(QStringLiteral(", "));
    // Indexing an empty string is invalid, hence the check; only the first fact gets a capital.
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return reason + QStringLiteral("; the merged file lacks what its parts hold");
}

} // namespace kestrova::engine
