#include "batch/remembered_settings.h"

#include "batch/paste_settings.h"
#include "batch/record_copies.h"
#include "batch/state_reset.h"
#include "records/records.h"

namespace kestrova {

RememberedItemSettings& rememberedSettings()
{
    static RememberedItemSettings remembered;
    return remembered;
}

static const ModuleStateReset resetRememberedSettings([] { rememberedSettings() = {}; });

template <class Record>
static void replaceFirst(const RecordArray<Record>& s, RecordArray<Record>& d)
{
    if (s.empty())
        return;
    auto copy = copyRecord(s[0]);
    if (d.empty())
        d.push_back(std::move(copy));
    else
        d[0] = std::move(copy);
}

namespace {

bool hadVideo(const BatchItem& item)
{
    return !item.VideoStreams.isEmpty() || !item.EncodeVideoStreamsObjects.empty();
}

bool hadAudio(const BatchItem& item)
{
    return !item.AudioStreams.isEmpty() || !item.EncodeAudioStreamsObjects.empty();
}

template <class Record>
RecordArray<Record> copiesOf(const RecordArray<Record>& records)
{
    RecordArray<Record> copies;
    copies.reserve(records.size());
    for (const auto& record : records)
        copies.push_back(copyRecord(record));
    return copies;
}

} // namespace

void RememberItemSettings(const BatchItemPtr& source)
{
    const BatchItem& item = requireObject(source, "no item to remember");
    auto holder = std::make_shared<BatchItem>();
    copyItemSettingFields(item, *holder, false);
    holder->VideoStreams = item.VideoStreams;
    holder->AudioStreams = item.AudioStreams;
    if (!item.EncodeVideoStreamsObjects.empty())
        holder->EncodeVideoStreamsObjects.push_back(CopyVideoObject(item.EncodeVideoStreamsObjects[0]));
    replaceFirst(item.EncodeGeneralObject, holder->EncodeGeneralObject);
    replaceFirst(item.EncodeAdvancedObject, holder->EncodeAdvancedObject);
    if (item.EncodeMetadataObjects.size() == 1)
        holder->EncodeMetadataObjects.push_back(CopyMetadataObject(item.EncodeMetadataObjects[0]));
    copyRecordsByPosition(item.EncodeAudioStreamsObjects, holder->EncodeAudioStreamsObjects);
    copyRecordsByPosition(item.EncodeFilterObjects, holder->EncodeFilterObjects);
    rememberedSettings().SettingsHolder = std::move(holder);
    rememberedSettings().source = source;
}

void ApplyRememberedSettings(BatchItem& item)
{
    if (rememberedSettings().SettingsHolder)
        ApplyRememberedSettings(item, *rememberedSettings().SettingsHolder);
}

void ApplyRememberedSettings(BatchItem& item, const BatchItem& s)
{
    // The settings come whole from one source: a remembered item whose own
    // source lacked a kind of stream the new item has cannot say what to do
    // with it, and the item keeps the choice it was given.
    if ((sourceHasVideo(item) && !hadVideo(s)) || (hadAudio(item) && !hadAudio(s)))
        return;
    copyItemSettingFields(s, item, false);
    // The remembered video on the item's own video stream (its preset may
    // have left it none: an audio-only choice); an item without video gets
    // none, and a remembered item that carried none (an audio-only output)
    // takes the item's video away too.
    giveVideoRecordOf(s, item);
    replaceFirst(s.EncodeGeneralObject, item.EncodeGeneralObject);
    replaceFirst(s.EncodeAdvancedObject, item.EncodeAdvancedObject);
    if (s.EncodeMetadataObjects.size() == 1)
        replaceFirst(s.EncodeMetadataObjects, item.EncodeMetadataObjects);
    // The audio settings are the remembered item's (none for an output
    // without audio), on the item's own audio streams.
    if (hadAudio(item))
        item.EncodeAudioStreamsObjects = audioRecordsOnStreamsOf(item, s.EncodeAudioStreamsObjects);
    item.EncodeFilterObjects = copiesOf(s.EncodeFilterObjects);
    // The remembered item's subtitles are its source's streams and files:
    // none of them is the new item's.
    removeVideoFiltersFromPassThruItem(item);
}

void forgetRememberedSettingsOf(const BatchItem& item)
{
    RememberedItemSettings& remembered = rememberedSettings();
    const BatchItemPtr source = remembered.source.lock();
    if (!remembered.SettingsHolder || (source && source.get() != &item))
        return;
    remembered = {};
}

} // namespace kestrova
