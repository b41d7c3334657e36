/*
 * Reapplies the container rules to the selected item, then refreshes the summary, preset selector
 * and batch list, even with nothing selected.
 */
#include "ui/tools/own_settings_view.h"

#include "app/main_window_host.h"
#include "batch/flag_scope.h"
#include "batch/item_target.h"
#include "records/records.h"
#include "rules/container_rules.h"

namespace kestrova {

void showSelectedItemSettingsAgain()
{
    if (const BatchItemPtr selected = selectedItem()) {
        // Covers the rules only; it ends before the refreshes.
        const LoadingSettingsScope loading;
        ApplyContainerRules(selected, selected->EncodeContainer, true);
    }
    mainWindowHost().rebuildSettingsList();
    mainWindowHost().repaintPresetSelector();
    mainWindowHost().repaintBatchList();
}

} // namespace kestrova
