#pragma once

// What the preset code asks of the windows: to show a message (saving a
// preset failed, a built-in preset could not be read). The main window
// installs its host (ui/main/main_window_hosts.cpp); without one a message
// goes to the log (qWarning).

#include <QString>

namespace kestrova {

class PresetsHost
{
public:
    virtual ~PresetsHost() = default;
    // A message dialog with one button; the default writes to the log.
    virtual void showMessage(const QString& message);
};

// The host in use; the logging one until setPresetsHost() installs another.
PresetsHost& presetsHost();
// Installs `host` (not owned); nullptr restores the logging one.
void setPresetsHost(PresetsHost* host);

// Hands one message to the host.
void showPresetMessage(const QString& message);

} // namespace kestrova
