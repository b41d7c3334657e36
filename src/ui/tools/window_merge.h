#pragma once

// The merge window: joins all batch files, in batch order, into one output.
// Page 0 shows what the scan of the batch found, page 1 the merge options,
// page 2 the progress of the running merge with its Stop. One instance,
// created hidden on first use and only ever hidden, so its options keep
// their values from one opening to the next.

#include "batch/tool_settings.h"
#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records_fwd.h"
#include "ui/tools/batch_job_pages.h"

#include <QDialog>

class QProgressBar;

namespace kestrova {

class PagePanel;
enum class StartOutcome;

class WindowMerge : public SingleWindow<WindowMerge, QDialog> {
    Q_OBJECT
    friend class SingleWindow<WindowMerge, QDialog>;

public:
    // The pages and the controls the merge shares with the DVD window: what
    // the scan found (page 0), Next, Cancel, Start, and the running merge's
    // progress and Stop (page 2). Their object names are those of the DVD
    // window's controls, by which the look and the tests find them.
    const toolwindow::BatchJobPages& pages() const { return m_pages; }

    // Page 1, the merge options.
    PopupMenu* MergeModeOptions = nullptr;
    Label* mergeModeCaption = nullptr; // MergeModeCaption
    CheckBox* MergingSameFormatAsSource = nullptr;
    PushButton* chooseFormatButton = nullptr; // "Choose Format", ChooseFormatButton
    CheckBox* MergingCopySubtitles = nullptr;
    CheckBox* MergingCopyAllStreams = nullptr;

    // The merge's own settings for the first item, a copy of its settings
    // taken when the merge opens (see batch/tool_settings.h): the set-up,
    // the scan and Choose Format change only the copy, and the merge's job
    // carries it; the item keeps its own.
    void takeSettingsOf(const BatchItemPtr& first);
    ToolSettings& toolSettings() { return m_settings; }

    // "Same Format as Source": the merge's settings get the container preset
    // of the first source while the box is checked. Always true.
    bool checkContainerSettings();
    // Compares the batch files and fills page 0 and the merge mode. Always
    // true.
    bool scanBatchFiles();

    void nextClicked();
    void Cancel_Action(); // both Cancel buttons
    void startClicked();
    void stopClicked();
    void MergingSameFormatAsSource_Action();
    void chooseFormatClicked(); // "Choose Format"

    // The item the running (or last) merge was started on.
    BatchItemPtr mergeItem() const { return m_mergeItem.lock(); }
    // Whether the merge's start has not answered yet (it looks at its
    // folders beside the window).
    bool starting() const { return !m_starting.expired(); }
    // What the row of the item's start says while a folder it looks at does
    // not answer (empty once it answers), shown on the progress page.
    void showStartNotice(const BatchItemPtr& item, const QString& notice);

    // Escape (and closing) is Cancel on the pages that show one; on the
    // progress page they do nothing, Stop is the way out.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowMerge();
    bool onProgressPage() const;
    // What the merge's start answered, on a later turn.
    void startAnswered(StartOutcome outcome);

    toolwindow::BatchJobPages m_pages;
    std::weak_ptr<BatchItem> m_mergeItem;
    std::weak_ptr<BatchItem> m_starting; // the item whose start has not answered
    ToolSettings m_settings;
};

} // namespace kestrova
