#pragma once

// What the preferences and the settings file ask of the windows: the main
// window's frame, to show the values of prefs() again after they changed
// outside the preferences window, to take a new batch list margin, and to
// tell the user something the settings reader found. The main window installs its host
// (ui/main/main_window_hosts.cpp); without one nothing is shown.

#include "prefs/window_places.h"
#include "records/record_types.h"

#include <QString>

#include <optional>

namespace kestrova {

class PrefsHost {
public:
    virtual ~PrefsHost() = default;

    // The main window's frame while there is one; nullopt: the frame the
    // settings keep stands in for it (prefs/window_places.h).
    virtual std::optional<WindowFrame> liveMainWindowFrame() { return std::nullopt; }
    // Moves and sizes the main window, when there is one.
    virtual void moveMainWindow(const WindowFrame& frame) {}

    // prefs() changed outside the preferences window (the settings reader,
    // another part of the program setting an option).
    virtual void preferencesChanged() {}
    // "Hide Video Thumbnail" was set (by the user or the settings reader):
    // the batch list's new left margin (see batchListLeftMargin()).
    virtual void batchListMarginChanged(qint64 margin) {}
    // A notice for the user; it must not wait for the user (the start-up
    // goes on), so the windows show it once the event loop runs.
    virtual void showMessage(const QString& message, const QString& explanation) {}
};

// The host in use; the quiet one until setPrefsHost() installs another.
PrefsHost& prefsHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setPrefsHost(PrefsHost* host);

} // namespace kestrova
