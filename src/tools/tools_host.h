#pragma once

// What the tools' logic (the watch folders) asks of the windows: a message
// for the user, a batch list drawn anew. It may come from a timer, so it must not wait. The main
// window installs its host (ui/main/main_window_hosts.cpp); without one the
// message goes to the log.

#include <QString>

namespace kestrova {

class ToolsHost {
public:
    virtual ~ToolsHost() = default;

    virtual void showMessage(const QString& message);
    // Items left the batch: the batch list is drawn anew.
    virtual void refreshBatchList() {}
};

// The host in use; the quiet one until setToolsHost() installs another.
ToolsHost& toolsHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setToolsHost(ToolsHost* host);

} // namespace kestrova
