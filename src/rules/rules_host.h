#pragma once

// What the format rules ask of the settings windows: to point them at the
// selected item before a rule sets their controls, and to read and set
// those controls by name ("WindowVideoSettings.VideoCRF"). Setting a
// control runs its handler, as a user's change does; the handlers store
// nothing while LoadingSettings is raised.
//
// The windows answer through the host the main window installs; until one
// is installed the rules change no window. RecordingRulesHost notes the
// calls and answers texts a test gives it.

#include "records/records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace kestrova {

class RulesHost {
public:
    virtual ~RulesHost() = default;
    // The settings windows store into the selected item (its audio stream
    // SelectedAudioStreamIndex, its subtitle SelectedSubtitleIndex) from now on.
    virtual void aimAtSelectedItem() = 0;
    // A slider's value, a popup's or combo box's selected row, a check
    // box's state (0 or 1).
    virtual void setValue(const QString& control, Integer value) = 0;
    // The selected row's text of a popup, the text of a combo box or field.
    virtual QString selectedText(const QString& control) = 0;
    // Replaces the rows of a popup or combo box; no row is selected then.
    virtual void setRows(const QString& control, const QStringList& rows) = 0;
};

RulesHost& rulesHost();
// Installs `host` (not owned); nullptr restores the one that does nothing.
void setRulesHost(RulesHost* host);

class RecordingRulesHost : public RulesHost {
public:
    struct Call {
        QString what; // "aim", "setValue" or "setRows"
        QString control;
        Integer value = 0;
        QStringList rows;
    };
    void aimAtSelectedItem() override { calls.push_back({QStringLiteral("aim"), {}, 0, {}}); }
    void setValue(const QString& control, Integer value) override
    {
        calls.push_back({QStringLiteral("setValue"), control, value, {}});
    }
    QString selectedText(const QString& control) override { return texts.value(control); }
    void setRows(const QString& control, const QStringList& rows) override
    {
        calls.push_back({QStringLiteral("setRows"), control, 0, rows});
    }

    std::vector<Call> calls;
    QHash<QString, QString> texts; // what selectedText answers
};

} // namespace kestrova
