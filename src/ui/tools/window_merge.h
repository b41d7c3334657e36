#pragma once

// The merge window: joins all batch files, in batch order, into one output.
// Page 0 shows what the scan of the batch found, page 1 the merge options,
// page 2 the progress of the running merge with its Stop. One instance,
// created hidden on first use and only ever hidden, so its options keep
// their values from one opening to the next.

#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records.h"

#include <QDialog>

#include <functional>
#include <optional>

class QProgressBar;

namespace kestrova {

class PagePanel;

class WindowMerge : public SingleWindow<WindowMerge, QDialog> {
    Q_OBJECT
    friend class SingleWindow<WindowMerge, QDialog>;

public:
    PagePanel* PagePanel1 = nullptr;
    Label* mergeFPSLabel = nullptr;
    Label* StartText39111 = nullptr;
    PushButton* HUDButtonStartMakeISO112 = nullptr;  // "Next"
    PushButton* HUDButtonStartMakeISO11 = nullptr;   // "Cancel", page 0
    PushButton* HUDButtonStartMakeISO1112 = nullptr; // "Cancel", page 1
    PushButton* HUDButtonStartMakeISO = nullptr;     // "Start"
    PushButton* HUDButtonStartMakeISO1 = nullptr;    // "Stop"
    Label* LabelFileSize = nullptr;
    Label* LabelTimeLeft = nullptr;
    Label* LabelTimeElapsed = nullptr;
    QProgressBar* MergeProgressBar = nullptr;
    CheckBox* MergingSameFormatAsSource = nullptr;
    PushButton* HUDButtonStartMakeISO1111 = nullptr; // "Choose Format"
    PopupMenu* MergeModeOptions = nullptr;
    Label* StartText391111 = nullptr;
    Label* StartText391112 = nullptr;
    Label* mergeFilesLabel = nullptr;
    Label* mergeVideoCodecLabel = nullptr;
    Label* mergeAudioCodecLabel = nullptr;
    Label* StartText391113 = nullptr;
    Label* StartText3911131 = nullptr;
    Label* StartText3911 = nullptr;
    Label* mergerresolutionLabel = nullptr;
    CheckBox* MergingCopySubtitles = nullptr;
    CheckBox* MergingCopyAllStreams = nullptr;

    // The save dialog of Start: initial folder and suggested name; the
    // chosen path, or nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString& folder, const QString& suggestedName)> askFileName;

    // "Same Format as Source": the first item gets the container preset of
    // its source while the box is checked. Always true.
    bool checkContainerSettings();
    // Compares the batch files and fills page 0 and the merge mode. Always
    // true.
    bool ScannenBatchfiles();

    void HUDButtonStartMakeISO112_Action(); // Next
    void Cancel_Action();                   // both Cancel buttons
    void HUDButtonStartMakeISO_Action();    // Start
    void HUDButtonStartMakeISO1_Action();   // Stop
    void MergingSameFormatAsSource_Action();
    void HUDButtonStartMakeISO1111_Action(); // Choose Format

    // The item the running (or last) merge was started on.
    BatchItemPtr mergeItem() const { return m_mergeItem.lock(); }

    // Escape (and closing) is Cancel on the pages that show one; on the
    // progress page they do nothing, Stop is the way out.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowMerge();
    bool onProgressPage() const;

    std::weak_ptr<batchObject> m_mergeItem;
};

} // namespace kestrova
