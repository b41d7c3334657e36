#pragma once

// What the format rules ask of the settings windows: to point them at the
// selected item before a rule sets their controls, and to read and set
// those controls by name ("WindowVideoSettings.VideoCRF"). Setting a
// control runs its handler, as a user's change does; the handlers store
// nothing while LoadingSettings is raised.
//
// The windows answer through the host the main window installs
// (ui/main/main_window_hosts.cpp); until one is installed the rules change
// no window (the quiet host).

#include "records/records.h"

#include <QString>
#include <QStringList>


namespace kestrova {

class RulesHost {
public:
    virtual ~RulesHost() = default;
    // The settings windows store into the selected item (its audio stream
    // SelectedAudioStreamIndex, its subtitle SelectedSubtitleIndex) from now on.
    virtual void aimAtSelectedItem() {}
    // A slider's value, a popup's or combo box's selected row, a check
    // box's state (0 or 1).
    virtual void setValue(const QString& control, Integer value) {}
    // The selected row's text of a popup, the text of a combo box or field.
    virtual QString selectedText(const QString& control) { return {}; }
    // Replaces the rows of a popup or combo box; no row is selected then.
    virtual void setRows(const QString& control, const QStringList& rows) {}
};

// The host in use; the quiet one until setRulesHost() installs another.
RulesHost& rulesHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setRulesHost(RulesHost* host);

} // namespace kestrova
