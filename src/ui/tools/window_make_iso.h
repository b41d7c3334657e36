#pragma once

// The DVD window ("Create DVD ISO"): turns the whole batch into a DVD image.
// Page 0 shows whether the batch files agree, page 1 holds the DVD options,
// page 2 the progress of the running job with its Stop. One instance,
// created hidden on first use and only ever hidden.

#include "batch/tool_settings.h"
#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records_fwd.h"
#include "ui/tools/batch_job_pages.h"

#include <QWidget>

#include <memory>

class QProgressBar;

namespace kestrova {

class PagePanel;
enum class StartOutcome;
struct StartRequest;

class WindowMakeISO : public SingleWindow<WindowMakeISO> {
    Q_OBJECT
    friend class SingleWindow<WindowMakeISO>;

public:
    // The pages and the controls the DVD window shares with the merge: what
    // the scan found (page 0), Next, Cancel, Start, and the running job's
    // progress and Stop (page 2).
    const toolwindow::BatchJobPages& pages() const { return m_pages; }

    // Page 1, the DVD options.
    Label* ChaptersCaption = nullptr;
    Label* AspectRatioCaption = nullptr;
    CheckBox* VideoDVDWriting = nullptr;
    PopupMenu* VideoDVDSARForce = nullptr;
    CheckBox* VideoDVDRemoveVOBfiles = nullptr;
    PopupMenu* VideoDVDChapters = nullptr;
    PopupMenu* VideoDVDPALNTSC = nullptr;
    Label* FormatCaption = nullptr;
    PopupMenu* VideoDVDBorders = nullptr;
    Label* BordersCaption = nullptr;

    // Start and the progress controls are shown (the opener makes sure).
    void setStartControlsVisible(bool visible);

    // Compares the batch files for the DVD's settings and fills page 0.
    merge::ScanResult scanBatchFiles();
    // The disc drives decide whether "Burn .iso file to DVD" can be
    // checked. They are looked for beside the main thread: the window shows
    // at once, the box disabled until the answer enables it (a drive) or
    // unchecks it (none). A new look drops the answer of the one before.
    void updateBurnBox();
    bool lookingForDrives() const { return m_driveListing != nullptr; }

    void NextButton_Action();          // Next
    void ScanCancelButton_Action();    // Cancel, page 0
    void OptionsCancelButton_Action(); // Cancel, page 1
    // Start: the image's name chosen, then looked at beside the window
    // (startImage goes on once it answers).
    void StartButton_Action();
    bool lookingAtImage() const { return m_lookingAtImage || !m_starting.expired(); }
    // What the row of the item's start says while a folder it looks at does
    // not answer (empty once it answers), shown on the progress page.
    void showStartNotice(const BatchItemPtr& item, const QString& notice);
    void StopButton_Action(); // Stop
    void VideoDVDPALNTSC_Change();

    // The end of the job: hidden on page 0, the progress bar at 0, the
    // action pane free.
    void resetAfterJob();

    // Make DVD opens on page 0, its own settings for the first item set up
    // (tools/dvd_setup.h): a copy of the item's settings (see
    // batch/tool_settings.h) in the VOB format, with the DVD's target size,
    // the borders chosen and the format row of the batch's frame rate. The
    // set-up, the format choice and the line build change only the copy;
    // the item keeps its own throughout.
    void setUpFor(const BatchItemPtr& first);
    ToolSettings& toolSettings() { return m_settings; }

protected:
    // Closing is Cancel on the pages that show one; on the progress page
    // nothing (Stop is the way out).
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    WindowMakeISO();

    // The DVD is called off: its settings go.
    void dropSettings();

    void drivesFound(const QStringList& drives);
    // The DVD job started into `iso` (a file standing there replaced only
    // when the user says so).
    void startImage(const StartRequest& request, const QString& iso, bool imageThere);
    // What the DVD's start answered, on a later turn.
    void startAnswered(StartOutcome outcome);

    toolwindow::BatchJobPages m_pages;
    std::weak_ptr<BatchItem> m_jobItem;
    ToolSettings m_settings;
    std::unique_ptr<QObject> m_driveListing;
    // Called off (Stop while it waits): its answer starts nothing.
    void callOffImageLook();

    bool m_lookingAtImage = false;       // a start waits for its look at the image's name
    quint64 m_imageLook = 0;             // that look's number: a look called off answers nothing
    std::weak_ptr<BatchItem> m_starting; // the item whose start has not answered
};

} // namespace kestrova
