#pragma once

// What the start of an encode asks of the windows: to close the settings
// editors, the "Save As" dialog, the command-line editor, the repaints and
// the scheduler of the main window, and a message when a line cannot be
// built. The main window installs its host (ui/main/main_window_hosts.cpp);
// without one nothing is shown and the start goes on.

#include "records/records.h"

#include <QString>

#include <optional>

namespace kestrova {

class CmdlineHost
{
public:
    virtual ~CmdlineHost() = default;

    // Closes (or hides) the settings editors.
    virtual void closeSettingsWindows() {}
    // The "Save As" dialog: the initial folder and the suggested name (no
    // extension); the chosen file's path, or nothing when cancelled.
    virtual std::optional<QString> askSaveFileName(const QString& folder, const QString& suggestedName)
    {
        return std::nullopt;
    }
    // The modal command-line editor for the item; its "Quit" sets
    // CommandLineEditCancelled.
    virtual void editCommandLine(const BatchItemPtr& item) {}
    // The batch counts label and the settings summary list.
    virtual void updateFileCountLabel() {}
    virtual void repaintRow(const BatchItemPtr& item) {}
    // Starts the batch scheduler at once (its timer at 10 ms, repeating).
    virtual void wakeScheduler() {}
    // Shows the busy page of the right pane.
    virtual void showBusyPage() {}
    // A message dialog.
    virtual void showMessage(const QString& message, const QString& explanation) {}
};

// The host in use; the quiet one until setCmdlineHost() installs another.
CmdlineHost& cmdlineHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setCmdlineHost(CmdlineHost* host);

} // namespace kestrova
