#pragma once

// The integrity check of the selected item's source file: ffmpeg decodes
// it at the chosen log level and its messages fill the log. One instance,
// created on first use; closing it ends it, except while a check runs.

#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records.h"

class QProgressBar;

namespace kestrova {

class Anchors;
class IntegrityCheck;

class WindowCheckIntegrity : public SingleWindow<WindowCheckIntegrity> {
    Q_OBJECT
    friend class SingleWindow<WindowCheckIntegrity>;

public:
    PushButton* PushButton1 = nullptr; // "Check Integrity", "Stop Checking" while a check runs
    PopupMenu* PopupMenuLogType = nullptr;
    TextArea* TextAreaLog = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // Starts a check of the selected item's source, or asks the running
    // one to stop.
    void PushButton1_Action();
    bool isChecking() const;
    IntegrityCheck* check() const { return m_check; }

protected:
    // No close while a check runs.
    void closeEvent(QCloseEvent* event) override;

private:
    WindowCheckIntegrity();
    void checkEnded(bool stopped);

    IntegrityCheck* m_check = nullptr;
    Anchors* m_anchors = nullptr;
};

} // namespace kestrova
