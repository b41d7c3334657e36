#include "ui/filters/filter_loader.h"

#include "batch/flag_scope.h"
#include "batch/module_state.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"

namespace kestrova {

bool LoadFilterSettings(Integer itemIndex, Integer filterIndex)
{
    const BatchItemPtr& item = BatchItems.at(itemIndex);
    requireObject(item, "null batch item");
    if (item->EncodeFilterObjects.empty())
        return false;
    CurrentFilterIndex = filterIndex;
    const std::shared_ptr<FilterObject>& record = elementAt(item->EncodeFilterObjects, filterIndex, "no filter record");
    const LoadingSettingsScope loading;
    WindowFilters& filters = WindowFilters::instance();
    filters.setTarget(item, record);
    filters.showRecord(requireObject(record, "null filter record"));
    WindowAudioFilters::instance();
    return true;
}

} // namespace kestrova
