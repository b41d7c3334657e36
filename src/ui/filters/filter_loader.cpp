#include "ui/filters/filter_loader.h"

#include "batch/module_state.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "batch/flag_scope.h"

namespace kestrova {

bool LoadFilterSettings(Integer itemIndex, Integer filterIndex)
{
    const batchObject& item = requireObject(BatchItems.at(itemIndex), "null batch item");
    if (item.EncodeFilterObjects.empty())
        return false;
    CurrentFilterIndex = filterIndex;
    LoadingSettingsScope loading;
    WindowFilters::instance();
    WindowAudioFilters::instance();
    return true;
}

} // namespace kestrova
