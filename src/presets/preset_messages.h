#pragma once

// What the preset code asks of the windows: to show a message (saving a
// preset failed, a built-in preset could not be read) and to ask a yes/no
// question (a preset from elsewhere brings ffmpeg options of its own). The
// main window installs its host (ui/main/main_window_hosts.cpp); without one
// a message goes to the log (qWarning), and a question is logged and
// answered "No".

#include <QString>

namespace kestrova {

class PresetsHost {
public:
    virtual ~PresetsHost() = default;
    // A message dialog with one button; the default writes to the log.
    virtual void showMessage(const QString& message);
    // A question with "Yes" (true) and "No"; the default logs it and says no.
    virtual bool askQuestion(const QString& question);
};

// The host in use; the logging one until setPresetsHost() installs another.
PresetsHost& presetsHost();
// Installs `host` (not owned); nullptr restores the logging one.
void setPresetsHost(PresetsHost* host);

// Hand one message or question to the host.
void showPresetMessage(const QString& message);
bool askPresetQuestion(const QString& question);

} // namespace kestrova
