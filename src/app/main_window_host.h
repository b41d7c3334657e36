#pragma once

// What the secondary windows (the tool windows, the settings and filter
// windows, the preferences and preset windows) ask of the main window. The
// main window depends on them, never the reverse: it installs its host here
// when it is made (ui/main/main_window_hosts.cpp). Without a main window (a
// window's own tests) the quiet host answers: no parent, nothing to rebuild,
// and a quit request quits the application.

#include "records/record_types.h"

#include <QPoint>
#include <QStringList>

class QWidget;

namespace kestrova {

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    // The main window, as the parent of menus and dialogs; null without one.
    virtual QWidget* window() { return nullptr; }
    // A point of the top icon bar (the add bar), in global coordinates.
    virtual QPoint topIconsToGlobal(QPoint point) { return point; }
    // Rebuilds the settings summary list of the selected item.
    virtual void rebuildSettingsList() {}
    // Repaints the preset selector (after a preset was applied).
    virtual void repaintPresetSelector() {}
    // The texts of column 1 of the settings summary list ("Video", ...).
    virtual QStringList settingsListNames() { return {}; }
    // Selects the batch list's row and makes it the clicked row.
    virtual void selectBatchRow(Integer row) {}
    // Ends the program through the main window's close path (which refuses
    // while an item converts), after the event that asked for it.
    virtual void requestQuit();
};

// The host in use; the quiet one until setMainWindowHost() installs another.
MainWindowHost& mainWindowHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setMainWindowHost(MainWindowHost* host);

} // namespace kestrova
