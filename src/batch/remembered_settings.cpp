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

void RememberItemSettings(const batchObject& item)
{
    auto holder = std::make_shared<batchObject>();
    CopyItemSettingFields(item, *holder, false);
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
}

void ApplyRememberedSettings(batchObject& item)
{
    if (!rememberedSettings().SettingsHolder)
        return;
    const batchObject& s = *rememberedSettings().SettingsHolder;
    CopyItemSettingFields(s, item, false);
    // The video record is replaced only; an item without video gets none.
    if (!s.EncodeVideoStreamsObjects.empty() && !item.EncodeVideoStreamsObjects.empty())
        item.EncodeVideoStreamsObjects[0] = CopyVideoObject(s.EncodeVideoStreamsObjects[0]);
    replaceFirst(s.EncodeGeneralObject, item.EncodeGeneralObject);
    replaceFirst(s.EncodeAdvancedObject, item.EncodeAdvancedObject);
    if (s.EncodeMetadataObjects.size() == 1)
        replaceFirst(s.EncodeMetadataObjects, item.EncodeMetadataObjects);
    copyRecordsByPosition(s.EncodeAudioStreamsObjects, item.EncodeAudioStreamsObjects);
    copyRecordsByPosition(s.EncodeFilterObjects, item.EncodeFilterObjects);
    copyRecordsByPosition(s.EncodeSubtitleObjects, item.EncodeSubtitleObjects);
    // Filters of the item's own preset beyond the snapshot's count stay; they
    // must not end up on a video stream that is copied unchanged.
    RemoveVideoFiltersFromPassThruItem(item);
}

} // namespace kestrova
