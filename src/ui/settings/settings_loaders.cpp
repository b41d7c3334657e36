#include "ui/settings/settings_loaders.h"

#include "batch/module_state.h"
#include "controls/popup_menu_adv.h"
#include "media/new_item.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

namespace kestrova {

namespace {

const batchObject& itemAt(Integer index)
{
    return requireObject(BatchItems.at(index), "null batch item");
}

} // namespace

void LoadGeneralOptions(Integer itemIndex)
{
    itemAt(itemIndex);
    WindowSettings::instance();
}

bool LoadMetadataSettings(Integer itemIndex)
{
    if (itemAt(itemIndex).EncodeMetadataObjects.empty())
        return false;
    LoadingSettingsScope loading;
    WindowFilters::instance();
    return true;
}

bool LoadVideoSettings(Integer itemIndex)
{
    const batchObject& item = itemAt(itemIndex);
    if (item.EncodeVideoStreamsObjects.empty())
        return false;
    LoadingSettingsScope loading;
    const auto& video = requireObject(item.EncodeVideoStreamsObjects.front(), "null video record");
    WindowVideoSettings::instance().Convert_VideoCodec->setString(video.codec);
    return true;
}

bool LoadSoftSubtitleSettings(Integer itemIndex, Integer subtitleIndex)
{
    if (itemAt(itemIndex).EncodeSubtitleObjects.empty())
        return false;
    LoadingSettingsScope loading;
    SelectedSubtitleIndex = subtitleIndex;
    WindowSettings::instance();
    return true;
}

bool LoadHardburnSubtitleSettings(Integer itemIndex, Integer subtitleIndex)
{
    return LoadSoftSubtitleSettings(itemIndex, subtitleIndex);
}

bool LoadChapterMetadataFile(Integer itemIndex)
{
    if (itemAt(itemIndex).EncodeChaptersObjects.empty())
        return false;
    LoadingSettingsScope loading;
    WindowSettings::instance();
    return true;
}

void DeleteChapterMetadataFile(Integer itemIndex)
{
    DeleteChapterMetadataFile(itemAt(itemIndex));
}

} // namespace kestrova
