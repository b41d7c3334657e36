#pragma once

// The DVD window: prepares the batch for DVD and ISO authoring. What the
// action pane uses of it: its pages, the scan of the batch, the format,
// border and aspect popups, the Start button with the progress controls and
// the Cancel buttons. One instance, created hidden on first use.

#include "controls/control_layer.h"
#include "controls/single_window.h"

class QProgressBar;

namespace kestrova {

class PagePanel;

class WindowMakeISO : public SingleWindow<WindowMakeISO> {
    Q_OBJECT
    friend class SingleWindow<WindowMakeISO>;

public:
    // Page 0 is the batch scan page, page 1 the options page.
    PagePanel* PagePanel1 = nullptr;
    // After the scan: the frame rate all batch items share, or
    // "Different Framerates Found.".
    Label* mergeFPSLabel = nullptr;
    // "25fps PAL", "23.97fps NTSC", "29.97fps NTSC".
    PopupMenu* VideoDVDPALNTSC = nullptr;
    // "None", "Auto Padding", "Auto Cropping" (row 1 at first).
    PopupMenu* VideoDVDBorders = nullptr;
    // "16:9", "4:3", "Full Resolution", "Panavision 2.35:1".
    PopupMenu* VideoDVDSARForce = nullptr;
    PushButton* HUDButtonStartMakeISO = nullptr;
    QProgressBar* MakeIsoProgressBar = nullptr;
    Label* LabelTimeElapsed = nullptr;
    Label* LabelTimeLeft = nullptr;
    Label* LabelFileSize = nullptr;
    PushButton* CancelButtonScan = nullptr;
    PushButton* CancelButtonOptions = nullptr;

    // Shows or hides the Start button with the progress bar and the time
    // and size labels of the options page (hidden at first).
    void setStartControlsVisible(bool visible);

    // Compares the batch items and fills the scan page; true when they
    // share their frame rate.
    bool ScannenBatchfiles();

    void VideoDVDPALNTSC_Change();
    // Hides the window and frees the action pane.
    void Cancel_Action();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowMakeISO();
};

} // namespace kestrova
