/*
 * Keeps what the preferences code tells its host in public fields, which a test sets beforehand
 * (liveFrame) and reads afterwards.
 */
#pragma once

// A PrefsHost for tests: records every call.

#include "prefs/prefs_host.h"

#include <QStringList>

#include <vector>

namespace kestrova {

class FakePrefsHost : public PrefsHost {
public:
    std::optional<WindowFrame> liveMainWindowFrame() override { return liveFrame; }
    void moveMainWindow(const WindowFrame& frame) override
    {
        // Without a live window the move is dropped, and liveFrame stays empty.
        if (liveFrame)
            liveFrame = frame;
    }
    void preferencesChanged() override { ++changes; }
    void batchListMarginChanged(qint64 margin) override { margins.push_back(margin); }
    void showMessage(const QString& message, const QString& explanation) override
    {
        // "A" explained by "B" becomes one entry, "A\nB".
        messages << message + (explanation.isEmpty() ? QString() : QStringLiteral("\n") + explanation);
    }

    std::optional<WindowFrame> liveFrame; // a main window when set
    int changes = 0;
    std::vector<qint64> margins;
    QStringList messages;
};

} // namespace kestrova
