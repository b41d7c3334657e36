#pragma once

// Tells windows that show preference values that prefs() changed outside
// them (the settings reader, or another part of the program setting an
// option), so that they show the new values.

#include <QObject>

namespace kestrova {

class PreferencesNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void preferencesChanged();
    // "Hide Video Thumbnail" was set (by the user or the settings reader):
    // the batch list's new left margin (see BatchListLeftMargin()).
    void batchListMarginChanged(qint64 margin);
};

PreferencesNotifier& preferencesNotifier();

// Emits preferencesChanged(); call after changing prefs() from outside the
// preferences window.
void notifyPreferencesChanged();

} // namespace kestrova
