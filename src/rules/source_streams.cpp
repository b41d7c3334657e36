/*
 * Finds a source's streams by kind and number, for a batch item or for an audio record's outside
 * file. Facts already read are used as they are; otherwise they are built from the stored listing
 * on every call and not kept. The lookups all go through streamOfKind, which hands back a copy of
 * the stream.
 */
#include "rules/source_streams.h"

#include "batch/time_helpers.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "rules/listed_streams.h"

#include <algorithm>

namespace kestrova {

namespace {

QStringList linesOf(const QString& listing)
{
    return listing.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

std::shared_ptr<const SourceFacts> sourceFactsOf(const BatchItem& item)
{
    // Facts already present are returned untouched, so the rate written below applies only to
    // facts built from the listing.
    if (item.source)
        return item.source;
    SourceFacts facts =
        sourceFactsOfListing(linesOf(item.VideoStreams) + linesOf(item.AudioStreams) + linesOf(item.SubtitlesStreams)
                             + linesOf(item.DataStreams) + linesOf(item.OtherStreams));
    // The picture at the item's rate ("25 FPS"; the average of its times
    // where its listing states none).
    for (SourceStream& stream : facts.streams) {
        // Only the first picture stream takes the item's rate: "25 FPS" gives 25, and a negative
        // number becomes 0.
        if (stream.isPicture()) {
            stream.rate = std::max(0.0, leadingNumber(item.VideoFPS));
            break;
        }
    }
    return std::make_shared<const SourceFacts>(std::move(facts));
}

std::shared_ptr<const SourceFacts> externalFactsOf(const AudioObject& record)
{
    if (record.externalSource)
        return record.externalSource;
    return std::make_shared<const SourceFacts>(sourceFactsOfListing(record.ExternalaudioStreams));
}

std::optional<SourceStream> streamOfKind(const SourceFacts& facts, SourceStream::Kind kind, qint64 number)
{
    const std::vector<const SourceStream*> found = facts.ofKind(kind);
    if (number < 0 || number >= qint64(found.size()))
        return std::nullopt;
    // Copied out because callers pass facts held by a temporary shared pointer, which may be their
    // last owner.
    return *found[size_t(number)];
}

std::optional<SourceStream> ownPicture(const BatchItem& item)
{
    return streamOfKind(*sourceFactsOf(item), SourceStream::Kind::Picture, 0);
}

std::optional<SourceStream> ownSound(const BatchItem& item, qint64 number)
{
    return streamOfKind(*sourceFactsOf(item), SourceStream::Kind::Sound, number);
}

qsizetype ownSoundCount(const BatchItem& item)
{
    return qsizetype(sourceFactsOf(item)->ofKind(SourceStream::Kind::Sound).size());
}

std::optional<SourceStream> ownSubtitle(const BatchItem& item, qint64 number)
{
    return streamOfKind(*sourceFactsOf(item), SourceStream::Kind::Subtitle, number);
}

std::optional<SourceStream> outsideSound(const AudioObject& record)
{
    if (!record.ExternalFile)
        return std::nullopt;
    return streamOfKind(*externalFactsOf(record), SourceStream::Kind::Sound, record.streamID);
}

std::optional<SourceStream> recordSourceSound(const BatchItem& item, const AudioObject& record)
{
    // streamID counts within the file the record comes from, so the file has to be settled before
    // the number is used.
    if (record.ExternalFile)
        return outsideSound(record);
    return ownSound(item, record.streamID);
}

} // namespace kestrova
