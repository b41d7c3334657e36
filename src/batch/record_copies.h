#pragma once

// Deep copies of the settings records: a new record given every field of
// the source. Texts, numbers, flags and colours are copied by value; File
// fields share the same file object. A null source raises
// NilObjectException and yields no record.

#include "records/records_fwd.h"

namespace kestrova {

std::shared_ptr<VideoObject> CopyVideoObject(const std::shared_ptr<VideoObject>& source);
std::shared_ptr<AudioObject> CopyAudioObject(const std::shared_ptr<AudioObject>& source);
std::shared_ptr<SubtitleObject> CopySubtitleObject(const std::shared_ptr<SubtitleObject>& source);
std::shared_ptr<MetadataObject> CopyMetadataObject(const std::shared_ptr<MetadataObject>& source);
std::shared_ptr<GeneralObject> CopyGeneralObject(const std::shared_ptr<GeneralObject>& source);
std::shared_ptr<AdvancedObject> CopyAdvancedObject(const std::shared_ptr<AdvancedObject>& source);
std::shared_ptr<FilterObject> CopyFilterObject(const std::shared_ptr<FilterObject>& source);

// The same copy for any record class. The records are plain data, so a
// member-wise copy gives every field of the source to the new record.
template <class Record>
std::shared_ptr<Record> copyRecord(const std::shared_ptr<Record>& source)
{
    return std::make_shared<Record>(requireObject(source, "null record to copy"));
}

// Positions 0..count(source)-1 of the target become copies of the source's
// records, in order; the target grows where it is shorter, and its records
// beyond the source's count stay behind the copies.
template <class Record>
void copyRecordsByPosition(const RecordArray<Record>& source, RecordArray<Record>& target)
{
    for (size_t i = 0; i < source.size(); ++i) {
        auto copy = copyRecord(source[i]);
        if (i < target.size())
            target[i] = std::move(copy);
        else
            target.push_back(std::move(copy));
    }
}

// A copy of the item that stands for it while its lines are built: every
// record its own copy (a null one stays null), so that what is written in
// the copy reaches none of the item's records; the item's serial and the
// name its output was numbered from kept. Not its plan, job or failure.
BatchItem workingCopyOf(const BatchItem& item);

} // namespace kestrova
