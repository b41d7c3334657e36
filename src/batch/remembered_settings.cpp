#include "batch/remembered_settings.h"

#include "batch/module_state.h"
#include "batch/paste_settings.h"
#include "batch/record_copies.h"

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

bool hadVideo(const batchObject& item)
{
    return !item.VideoStreams.isEmpty() || !item.EncodeVideoStreamsObjects.empty();
}

bool hadAudio(const batchObject& item)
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
    const batchObject& item = requireObject(source, "no item to remember");
    auto holder = std::make_shared<batchObject>();
    CopyItemSettingFields(item, *holder, false);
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
    copyRecordsByPosition(item.EncodeSubtitleObjects, holder->EncodeSubtitleObjects);
    rememberedSettings().SettingsHolder = std::move(holder);
    rememberedSettings().source = source;
}

void ApplyRememberedSettings(batchObject& item)
{
    if (!rememberedSettings().SettingsHolder)
        return;
    const batchObject& s = *rememberedSettings().SettingsHolder;
    CopyItemSettingFields(s, item, false);
    // The video record is replaced only; an item without video gets none.
    // A remembered item whose source had video but that carried none (an
    // audio-only output) takes the item's video away too.
    if (!s.EncodeVideoStreamsObjects.empty() && !item.EncodeVideoStreamsObjects.empty())
        item.EncodeVideoStreamsObjects[0] = CopyVideoObject(s.EncodeVideoStreamsObjects[0]);
    else if (s.EncodeVideoStreamsObjects.empty() && hadVideo(s))
        item.EncodeVideoStreamsObjects.clear();
    replaceFirst(s.EncodeGeneralObject, item.EncodeGeneralObject);
    replaceFirst(s.EncodeAdvancedObject, item.EncodeAdvancedObject);
    if (s.EncodeMetadataObjects.size() == 1)
        replaceFirst(s.EncodeMetadataObjects, item.EncodeMetadataObjects);
    // The audio settings are the remembered item's as a whole (none for an
    // output without audio), for an item whose source has audio.
    if (hadAudio(s) && hadAudio(item))
        item.EncodeAudioStreamsObjects = copiesOf(s.EncodeAudioStreamsObjects);
    item.EncodeFilterObjects = copiesOf(s.EncodeFilterObjects);
    copyRecordsByPosition(s.EncodeSubtitleObjects, item.EncodeSubtitleObjects);
    RemoveVideoFiltersFromPassThruItem(item);
}

void ForgetRememberedSettingsOf(const batchObject& item)
{
    RememberedItemSettings& remembered = rememberedSettings();
    const BatchItemPtr source = remembered.source.lock();
    if (!remembered.SettingsHolder || (source && source.get() != &item))
        return;
    remembered = {};
}

} // namespace kestrova
