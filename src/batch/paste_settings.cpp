/*
 * Carries encoding settings from one batch item to another, and takes and restores whole copies of
 * them. A paste fits the records to its target: the video and audio records go onto streams the
 * target has, and records tied to the source's own audio or subtitle files stay behind. The pair
 * copyOfItemSettings and putBackItemSettings fits nothing and replaces each record array as a
 * whole. Both ways share copyItemSettingFields for the plain fields, so a field added there is
 * pasted and restored alike.
 */
#include "batch/paste_settings.h"

#include "batch/batch_list.h"
#include "batch/record_copies.h"
#include "batch/text_compare.h"
#include "records/records.h"

#include <algorithm>

namespace kestrova {

void copyItemSettingFields(const BatchItem& s, BatchItem& d, bool withNormalisationThreshold)
{
    d.EncodeFileExtension = s.EncodeFileExtension;
    d.EncodeContainer = s.EncodeContainer;
    d.EncodePreset = s.EncodePreset;
    d.EncodePresetName = s.EncodePresetName;
    d.EncodePresetLoadMethode = s.EncodePresetLoadMethode;
    d.EncodePresetMenuCheckedNumber = s.EncodePresetMenuCheckedNumber;
    d.EncodePresetSubCheckedNumber1 = s.EncodePresetSubCheckedNumber1;
    d.EncodePresetSubCheckedNumber2 = s.EncodePresetSubCheckedNumber2;
    d.EncodePresetSubCheckedNumber3 = s.EncodePresetSubCheckedNumber3;
    d.EncodeAudioSyncType = s.EncodeAudioSyncType;
    d.EncodeAudioNormalisation = s.EncodeAudioNormalisation;
    // Without the flag the target keeps its own threshold, though its normalisation choice has
    // just been replaced.
    if (withNormalisationThreshold)
        d.EncodeAudioNormalisationTreshold = s.EncodeAudioNormalisationTreshold;
    d.EncodeAudioSplitChannels = s.EncodeAudioSplitChannels;
    d.EncodeNeedsFONTCONFIGPATH = s.EncodeNeedsFONTCONFIGPATH;
    d.checkCropDetectSize = s.checkCropDetectSize;
    d.EncodeTrimming = s.EncodeTrimming;
    d.EncodeTrimmingStart = s.EncodeTrimmingStart;
    d.EncodeTrimmingStop = s.EncodeTrimmingStop;
    d.EncodeTrimmingLength = s.EncodeTrimmingLength;
    d.EncodeTrimmingStartFrame = s.EncodeTrimmingStartFrame;
    d.EncodeTrimmingStopFrame = s.EncodeTrimmingStopFrame;
}

namespace {

// The streams a probed stream list names ("  Stream #0:1: Audio: ...").
qsizetype listedStreams(const QString& streams)
{
    // Counts the literal marker, so a text without it gives 0 even when it is not empty;
    // audioRecordsOnStreamsOf tells those two cases apart.
    return streams.count(QLatin1String("Stream #"));
}

} // namespace

bool sourceHasVideo(const BatchItem& item)
{
    // Either sign is enough. Once giveVideoRecordOf has cleared the record, only the probed list
    // can still show that the source has video.
    return listedStreams(item.VideoStreams) > 0 || !item.EncodeVideoStreamsObjects.empty();
}

void giveVideoRecordOf(const BatchItem& source, BatchItem& item)
{
    if (source.EncodeVideoStreamsObjects.empty() || !sourceHasVideo(item)) {
        item.EncodeVideoStreamsObjects.clear();
        return;
    }
    // Only the first video record travels, and the target ends with exactly one. Its old record is
    // read for the stream number before the array is replaced; a target without a record leaves
    // the number as the copy has it.
    auto video = CopyVideoObject(source.EncodeVideoStreamsObjects[0]);
    if (!item.EncodeVideoStreamsObjects.empty())
        video->streamID = item.EncodeVideoStreamsObjects[0]->streamID;
    item.EncodeVideoStreamsObjects = {video};
}

RecordArray<AudioObject> audioRecordsOnStreamsOf(const BatchItem& item, const RecordArray<AudioObject>& records)
{
    RecordArray<AudioObject> copies;
    const qsizetype streams = listedStreams(item.AudioStreams);
    // Text that names no stream still counts as known: it means a source without audio. A blank
    // list means that nothing is known, and then the item's own records decide.
    const bool known = streams > 0 || !item.AudioStreams.trimmed().isEmpty();
    // Nothing known of the streams, and no record: a source without audio.
    if (!known && item.EncodeAudioStreamsObjects.empty())
        return copies;
    std::shared_ptr<AudioObject> first;
    for (const auto& record : records) {
        if (!record || record->ExternalFile)
            continue;
        // Remembered before the stream test, so that a record whose stream the item lacks can
        // still serve as the fallback below.
        if (!first)
            first = record;
        // Stream numbers count from 0: with two streams listed, records on 0 and 1 are copied and
        // one on 2 is not.
        if (!known || (record->streamID >= 0 && record->streamID < streams))
            copies.push_back(copyRecord(record));
    }
    // With records on streams 2 and 3 and an item listing two streams, nothing was copied above;
    // the record of stream 2 is then copied and set to stream 0. A known list without streams gets
    // no fallback.
    if (copies.empty() && first && (!known || streams > 0)) {
        copies.push_back(copyRecord(first));
        copies.back()->streamID = 0;
    }
    return copies;
}

bool usesSubtitleFile(const SubtitleObject& record)
{
    // A flag together with its file counts whatever the type says. A flag without a file counts
    // only when the type matches: a "Soft" record with just the burn-in flag set is still a stream
    // choice.
    return (record.SoftUseExternalFile && record.ExternalSoftSubtitleFile)
        || (record.HardburningUseExternalFile && record.ExternalHardburningSubtitleFile)
        || (sameText(record.Type, QStringLiteral("Soft")) && record.SoftUseExternalFile)
        || (sameText(record.Type, QStringLiteral("Hard")) && record.HardburningUseExternalFile);
}

void pasteItemSettings(const BatchItem& s, BatchItem& t)
{
    // Take the copies first: pasting an item onto itself must see the
    // source's records as they were.
    const BatchItem source = s;
    // An item without its general or advanced record is refused before
    // anything changes.
    auto general = CopyGeneralObject(elementAt(source.EncodeGeneralObject, 0, "source has no general options"));
    auto advanced = CopyAdvancedObject(elementAt(source.EncodeAdvancedObject, 0, "source has no advanced options"));

    copyItemSettingFields(source, t, true);

    giveVideoRecordOf(source, t);

    if (t.EncodeGeneralObject.empty())
        t.EncodeGeneralObject.push_back(general);
    else
        t.EncodeGeneralObject[0] = general;
    if (t.EncodeAdvancedObject.empty())
        t.EncodeAdvancedObject.push_back(advanced);
    else
        t.EncodeAdvancedObject[0] = advanced;

    // Only a single metadata record travels. A source with none or several clears a target that
    // has exactly one, and leaves a target with several as it is.
    if (source.EncodeMetadataObjects.size() == 1) {
        auto metadata = CopyMetadataObject(source.EncodeMetadataObjects[0]);
        if (t.EncodeMetadataObjects.empty())
            t.EncodeMetadataObjects.push_back(metadata);
        else
            t.EncodeMetadataObjects[0] = metadata;
    } else if (t.EncodeMetadataObjects.size() == 1) {
        t.EncodeMetadataObjects.clear();
    }

    // The target's old audio records must still be in place for this call: with a blank stream
    // list, their absence means a source without audio.
    t.EncodeAudioStreamsObjects = audioRecordsOnStreamsOf(t, source.EncodeAudioStreamsObjects);
    copyRecordsByPosition(source.EncodeFilterObjects, t.EncodeFilterObjects);
    // The source's subtitle files are its own; its stream choices travel.
    RecordArray<SubtitleObject> subtitles;
    // Skipped records leave no gap: with a file record first and a stream record second, the
    // stream record is handed on at position 0.
    for (const auto& record : source.EncodeSubtitleObjects) {
        if (record && !usesSubtitleFile(*record))
            subtitles.push_back(record);
    }
    copyRecordsByPosition(subtitles, t.EncodeSubtitleObjects);

    // The target's own filters beyond the source's count stay; they must not
    // end up on a video stream that is copied unchanged.
    removeVideoFiltersFromPassThruItem(t);
}

namespace {

// Keeps count and order, and unlike a paste leaves out no record that uses an external file.
template <class Record>
RecordArray<Record> recordCopies(const RecordArray<Record>& records)
{
    RecordArray<Record> copies;
    for (const auto& record : records)
        copies.push_back(copyRecord(record));
    return copies;
}

// Serves both directions, so what is saved is what is put back; a new record array must be added
// here to survive the round trip.
void copyAllSettings(const BatchItem& s, BatchItem& d)
{
    copyItemSettingFields(s, d, true);
    d.EncodeVideoStreamsObjects = recordCopies(s.EncodeVideoStreamsObjects);
    d.EncodeGeneralObject = recordCopies(s.EncodeGeneralObject);
    d.EncodeAdvancedObject = recordCopies(s.EncodeAdvancedObject);
    d.EncodeMetadataObjects = recordCopies(s.EncodeMetadataObjects);
    d.EncodeAudioStreamsObjects = recordCopies(s.EncodeAudioStreamsObjects);
    d.EncodeFilterObjects = recordCopies(s.EncodeFilterObjects);
    d.EncodeSubtitleObjects = recordCopies(s.EncodeSubtitleObjects);
}

} // namespace

std::shared_ptr<BatchItem> copyOfItemSettings(const BatchItem& item)
{
    auto copy = std::make_shared<BatchItem>();
    copyAllSettings(item, *copy);
    return copy;
}

void putBackItemSettings(const BatchItem& copy, BatchItem& item)
{
    copyAllSettings(copy, item);
}

void PasteBatchItemSettings(qint64 sourceIndex, qint64 targetIndex)
{
    const BatchItemPtr& source = BatchItems.at(sourceIndex);
    const BatchItemPtr& target = BatchItems.at(targetIndex);
    pasteItemSettings(requireObject(source, "null batch item"), requireObject(target, "null batch item"));
}

int removeVideoFiltersFromPassThruItem(BatchItem& item)
{
    const auto video = item.video();
    if (!video || !isPassThru(video->codec))
        return 0;
    auto& chain = item.EncodeFilterObjects;
    const auto before = chain.size();
    // Null entries fail the test and stay, and the remaining filters keep their order. A chain of
    // video, audio, video shrinks to the audio filter and gives 2.
    chain.erase(std::remove_if(chain.begin(), chain.end(),
                               [](const std::shared_ptr<FilterObject>& f) {
                                   return f && sameText(f->filterKind, QStringLiteral("Video"));
                               }),
                chain.end());
    return int(before - chain.size());
}

} // namespace kestrova
