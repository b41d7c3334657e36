#pragma once

// The DVD window ("Create DVD ISO"): turns the whole batch into a DVD image.
// Page 0 shows whether the batch files agree, page 1 holds the DVD options,
// page 2 the progress of the running job with its Stop. One instance,
// created hidden on first use and only ever hidden.

#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records.h"

#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;

namespace kestrova {

class PagePanel;

class WindowMakeISO : public SingleWindow<WindowMakeISO> {
    Q_OBJECT
    friend class SingleWindow<WindowMakeISO>;

public:
    PagePanel* PagePanel1 = nullptr;
    Label* mergeFPSLabel = nullptr;
    Label* StartText39111 = nullptr;
    PushButton* HUDButtonStartMakeISO112 = nullptr;  // "Next"
    PushButton* HUDButtonStartMakeISO11 = nullptr;   // "Cancel", page 0
    PushButton* HUDButtonStartMakeISO1112 = nullptr; // "Cancel", page 1
    Label* LabelFileSize = nullptr;
    Label* LabelTimeLeft = nullptr;
    Label* LabelTimeElapsed = nullptr;
    QProgressBar* MakeIsoProgressBar = nullptr;
    Label* StartText391112 = nullptr;
    Label* mergeFilesLabel = nullptr;
    Label* mergeVideoCodecLabel = nullptr;
    Label* mergeAudioCodecLabel = nullptr;
    Label* StartText391113 = nullptr;
    Label* StartText3911131 = nullptr;
    Label* StartText3911 = nullptr;
    Label* mergerresolutionLabel = nullptr;
    Label* StartText391 = nullptr;
    Label* StartText391114 = nullptr;
    CheckBox* VideoDVDWriting = nullptr;
    PopupMenu* VideoDVDSARForce = nullptr;
    CheckBox* VideoDVDRemoveVOBfiles = nullptr;
    PopupMenu* VideoDVDChapters = nullptr;
    PopupMenu* VideoDVDPALNTSC = nullptr;
    Label* StartText3911141 = nullptr;
    PushButton* HUDButtonStartMakeISO1 = nullptr; // "Stop"
    PushButton* HUDButtonStartMakeISO = nullptr;  // "Start"
    PopupMenu* VideoDVDBorders = nullptr;
    Label* StartText39112 = nullptr;

    // The save dialog of Start: initial folder and suggested name; the
    // chosen path, or nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString& folder, const QString& suggestedName)> askFileName;
    // Asks whether an existing image may be replaced. Tests replace it.
    std::function<bool(const QString& path)> askReplace;

    // Start and the progress controls are shown (the opener makes sure).
    void setStartControlsVisible(bool visible);

    // Compares the batch files and fills page 0. Always true.
    bool ScannenBatchfiles();
    // The disc drives decide whether "Burn .iso file to DVD" can be checked.
    void updateBurnBox();

    void HUDButtonStartMakeISO112_Action();  // Next
    void HUDButtonStartMakeISO11_Action();   // Cancel, page 0
    void HUDButtonStartMakeISO1112_Action(); // Cancel, page 1
    void HUDButtonStartMakeISO_Action();     // Start
    void HUDButtonStartMakeISO1_Action();    // Stop
    void VideoDVDPALNTSC_Change();

    // The end of the job: hidden on page 0, the progress bar at 0, the
    // action pane free.
    void resetAfterJob();

    // Opening Make DVD gives the first item the DVD's settings. Called
    // before they change: when the DVD is called off before its job starts
    // (Cancel, Escape, a start that is cancelled), the item gets its own
    // settings back.
    void keepSettingsToPutBack(const BatchItemPtr& item);

protected:
    // Closing is Cancel on the pages that show one; on the progress page
    // nothing (Stop is the way out).
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    WindowMakeISO();

    // Puts back the settings kept by keepSettingsToPutBack, once.
    void putBackSettings();

    std::weak_ptr<batchObject> m_jobItem;
    std::weak_ptr<batchObject> m_changedItem;
    std::shared_ptr<batchObject> m_settingsBefore;
};

} // namespace kestrova
