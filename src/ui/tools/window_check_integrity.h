#pragma once

// The integrity check of one item's source file: ffmpeg decodes it at the
// chosen log level and its messages fill the log. The window holds its
// item's handle from the moment it opens (the selected item, or the one a
// row's menu names), names the file and ends with what was found. One
// instance, created on first use; closing it ends it, except while a check
// runs.

#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records_fwd.h"

class QProgressBar;

namespace kestrova {

class Anchors;
class IntegrityCheck;

class WindowCheckIntegrity : public SingleWindow<WindowCheckIntegrity> {
    Q_OBJECT
    friend class SingleWindow<WindowCheckIntegrity>;

public:
    PushButton* CheckButton = nullptr; // "Check Integrity", "Stop Checking" while a check runs
    PopupMenu* PopupMenuLogType = nullptr;
    TextArea* TextAreaLog = nullptr;
    QProgressBar* CheckProgressBar = nullptr;

    // The item the next check reads; ignored while a check runs.
    void setItem(const BatchItemPtr& item);
    BatchItemPtr item() const { return m_item; }
    // Starts a check of the item's source, or asks the running one to stop.
    void CheckButton_Action();
    bool isChecking() const;
    IntegrityCheck* check() const { return m_check; }

protected:
    // No close while a check runs.
    void closeEvent(QCloseEvent* event) override;

private:
    WindowCheckIntegrity();
    void checkEnded(bool stopped);

    void showItem();

    IntegrityCheck* m_check = nullptr;
    BatchItemPtr m_item;
    QString m_checkedFile;
    Anchors* m_anchors = nullptr;
};

} // namespace kestrova
