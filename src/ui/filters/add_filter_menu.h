#pragma once

#include "records/records.h"

#include <QString>

namespace kestrova {

// The add bar's "+Filter": the "Add Video Filter" and "Add Audio Filter"
// menus beside the add bar; the chosen filter is appended to the selected
// item's filter chain. The filter kinds come with the filter windows; until
// then the menus list none and nothing is added.
void ShowAddFilterMenu(qint64 x, qint64 y);

// True when a row of the settings summary holds `name` in its text; with
// showMessage, the name followed by " is already added." is shown then.
bool IsSettingAlreadyAdded(const QString& name, bool showMessage);

} // namespace kestrova
