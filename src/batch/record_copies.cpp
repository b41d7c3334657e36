/*
 * Makes independent copies of settings records: the typed functions forward to copyRecord, which
 * raises on null, while workingCopyOf copies a whole item and then has ownRecords replace the
 * record pointers it shares with the original.
 */
#include "batch/record_copies.h"

#include "records/records.h"

namespace kestrova {

std::shared_ptr<VideoObject> CopyVideoObject(const std::shared_ptr<VideoObject>& source)
{
    return copyRecord(source);
}

std::shared_ptr<AudioObject> CopyAudioObject(const std::shared_ptr<AudioObject>& source)
{
    return copyRecord(source);
}

std::shared_ptr<SubtitleObject> CopySubtitleObject(const std::shared_ptr<SubtitleObject>& source)
{
    return copyRecord(source);
}

std::shared_ptr<MetadataObject> CopyMetadataObject(const std::shared_ptr<MetadataObject>& source)
{
    return copyRecord(source);
}

std::shared_ptr<GeneralObject> CopyGeneralObject(const std::shared_ptr<GeneralObject>& source)
{
    return copyRecord(source);
}

std::shared_ptr<AdvancedObject> CopyAdvancedObject(const std::shared_ptr<AdvancedObject>& source)
{
    return copyRecord(source);
}

std::shared_ptr<FilterObject> CopyFilterObject(const std::shared_ptr<FilterObject>& source)
{
    return copyRecord(source);
}

namespace {

// Null entries are skipped, so positions hold: [A, null] becomes [copy of A, null]. The loop
// variable must be a reference, or the new pointer would never reach the array.
template <class Record>
void ownRecords(RecordArray<Record>& records)
{
    for (std::shared_ptr<Record>& record : records)
        if (record)
            record = std::make_shared<Record>(*record);
}

} // namespace

BatchItem workingCopyOf(const BatchItem& item)
{
    BatchItem work = item;
    work.serial.takeNumberOf(item.serial);
    work.numberedFrom.name = item.numberedFrom.name;
    // Copying the item duplicated only the shared pointers. An array left out here would still
    // share its records with the original, and writes would reach both.
    ownRecords(work.EncodeAdvancedObject);
    ownRecords(work.EncodeAudioStreamsObjects);
    ownRecords(work.EncodeFilterObjects);
    ownRecords(work.EncodeGeneralObject);
    ownRecords(work.EncodeMetadataObjects);
    ownRecords(work.EncodeSubtitleObjects);
    ownRecords(work.EncodeVideoStreamsObjects);
    ownRecords(work.EncodeChaptersObjects);
    return work;
}

} // namespace kestrova
