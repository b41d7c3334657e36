#pragma once

// The merge window: joins all batch files into one output. What the action
// pane uses of it: its pages, the container check of the selected item, the
// scan of the batch, the progress bar and the Cancel buttons. One instance,
// created hidden on first use.

#include "controls/control_layer.h"
#include "controls/single_window.h"

#include <QDialog>

class QProgressBar;

namespace kestrova {

class PagePanel;

class WindowMerge : public SingleWindow<WindowMerge, QDialog> {
    Q_OBJECT
    friend class SingleWindow<WindowMerge, QDialog>;

public:
    // Three pages, the first one shown when the window opens.
    PagePanel* PagePanel1 = nullptr;
    Label* ScanResultLabel = nullptr;
    Label* ContainerLabel = nullptr;
    QProgressBar* MergeProgressBar = nullptr;
    PushButton* CancelButton1 = nullptr;
    PushButton* CancelButton2 = nullptr;

    // The container the selected item's source extension stands for
    // ("Same Format as Source"); false when it names none.
    bool checkContainerSettings();
    // Compares all batch files (resolution, frame rate, video codec, audio
    // codec) and lists the differences found; true when there are none.
    bool ScannenBatchfiles();
    QString sourceContainer() const { return m_sourceContainer; }

    // Hides the window, sets the progress bar to 0 and frees the action pane.
    void Cancel_Action();

    // Closing the window (also with Escape) is its Cancel.
    void reject() override;

protected:
    // The dialog's own close, which goes through reject().
    void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }

private:
    WindowMerge();

    QString m_sourceContainer;
};

} // namespace kestrova
