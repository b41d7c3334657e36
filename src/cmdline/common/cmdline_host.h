#pragma once

// What the start of an encode and the line builders ask of the windows: to
// close the settings editors, the "Save As" dialog, the DASH list of the
// advanced settings window, the command-line editor, the repaints and the
// scheduler of the main window, a message when a line cannot be built, and
// the builders' messages while a line is built. The
// main window installs its host (ui/main/main_window_hosts.cpp); without
// one nothing is shown and the start goes on.

#include "cmdline/common/build_request.h"
#include "records/records_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrova {

class CmdlineHost {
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
    // The modal command-line editor for the item; true when the user called
    // the start off (its "Quit").
    virtual bool editCommandLine(const BatchItemPtr& item) { return false; }
    // The rows of the advanced settings window's DASH list as they read now
    // (the window's list, one for the whole program); none without it.
    virtual std::vector<DashRepresentation> dashRepresentations() { return {}; }
    // The batch counts label and the settings summary list.
    virtual void updateFileCountLabel() {}
    virtual void repaintRow(const BatchItemPtr& item) {}
    // Shows the busy page of the right pane.
    virtual void showBusyPage() {}
    // A start ended without a job: the right pane shows the selected row
    // as it is now (its settings once it is no longer busy).
    virtual void startEndedShowPage() {}
    // The notice of the item's start while a folder it looks at does not
    // answer (what its row says), empty once it answers: the window the
    // start came from says it too.
    virtual void showStartNotice(const BatchItemPtr& item, const QString& notice) {}
    // A message dialog.
    virtual void showMessage(const QString& message, const QString& explanation) {}
    // The start of an item a watch folder sent was refused (its output
    // folder cannot be written, say): nobody is there to answer a message,
    // so the refusal goes to the watch folders' log. Must not wait.
    virtual void refuseWatchedStart(const BatchItemPtr& item, const QString& message, const QString& explanation) {}
    // A message given while a line is built (a subtitle file that was not
    // chosen, a subtitle kind the container cannot take); the build goes
    // on, so it must not wait for the user. The default writes to the log.
    virtual void showBuildMessage(const QString& text);
};

// The host in use; the quiet one until setCmdlineHost() installs another.
CmdlineHost& cmdlineHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setCmdlineHost(CmdlineHost* host);

} // namespace kestrova
