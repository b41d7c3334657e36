#pragma once

// After a tool has lent its own settings to an item for a step that goes
// through the settings windows (batch/tool_settings.h), the windows still
// show what the tool set up, and their targets are records the item no
// longer holds. This brings them, the summary and the rows back to the
// selected item's own settings.

namespace kestrova {

void showSelectedItemSettingsAgain();

} // namespace kestrova
