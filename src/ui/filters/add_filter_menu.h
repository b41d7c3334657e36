#pragma once

#include "records/records_fwd.h"

#include <QString>

class QMenu;

namespace kestrova {

// The add bar's "+Filter": "Add Video Filter" (ten categories and five
// entries), a separator and "Add Audio Filter" (filter_entries.h). Pops up
// without waiting, its top-left corner 5 pixels left of the release point x
// of the add bar and 2 pixels below the bar's top (y is not used); the
// chosen entry is added to the selected item when it is triggered. Entries
// whose filter this ffmpeg lacks are shown disabled. Returns the open menu;
// null, showing nothing, when no item is selected.
QMenu* ShowAddFilterMenu(qint64 x, qint64 y);

// Adds the filter of the menu entry `menuText` to the selected item, as the
// menu's choice does: the entry's checks (each shows why it refuses), a new
// record at the end of the chain with the entry's defaults, the settings
// summary rebuilt and, with PrefOpenOptionWindow, the new filter's editor
// opened. True when a record was added.
bool addFilterEntry(const QString& menuText);

// True when the settings summary already holds the setting `name`: a row
// whose caption is a blank and the name (a filter's whole filterType,
// letter case ignored), or the name followed by " (" (a stream row:
// "Video" finds " Video (H264)", not " Video Reverse"). With showMessage,
// the name followed by " is already added." is shown then.
bool IsSettingAlreadyAdded(const QString& name, bool showMessage);

// The messages of the stabilisation entry.
QString noLibvidstabMessage();
QString unsharpOfferMessage();
QString unsharpOfferExplanation();

} // namespace kestrova
