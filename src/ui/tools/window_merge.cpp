/*
 * Runs the merge window: three pages that show what the batch scan found, take the merge's
 * options, and follow the running job. The merge works on its own settings, taken from the first
 * batch item and lent back only for single steps or to the job, so a cancelled merge leaves the
 * item as it was. Start asks for a name, moves to the progress page and hands the request to one
 * of two merge starters, whose answer arrives later and decides which page shows next. An item
 * remembered as starting ties that answer, and the notices before it, to the right start.
 */
#include "ui/tools/window_merge.h"

#include "app/shown_title.h"
#include "records/batch_item.h"
#include "tools/save_names.h"
#include "ui/tools/batch_job_pages.h"
#include "ui/tools/own_settings_view.h"
#include "ui/tools/start_click.h"
#include "ui/tools/tool_window_controls.h"

#include "app/dialogs.h"
#include "app/main_window_host.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/command_line_builder.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "engine/running_job_state.h"
#include "prefs/preferences.h"
#include "tools/merge_job.h"

#include <QDir>
#include <QPointer>
#include <QProgressBar>

namespace kestrova {

namespace {

// The window's fixed size and the page panel both use these, so the panel fills the window
// exactly.
constexpr int kWidth = 582;
constexpr int kHeight = 236;

// Next, Start and Stop share one spot because each sits on a page of its own. On the progress row
// the elapsed time ends at 11 + 75 = 86, the bar runs from 104 to 470 and the time left from 482
// to 562, inside the width of 582.
const toolwindow::BatchJobPagesLayout kLayout = {
    .panel = {0, 0, kWidth, kHeight},
    .filesCaptionText = "Files to merge",
    .filesValueText = "FIles to merge :",
    .filesCaption = {43, 20, 134, 18},
    .filesValue = {189, 20, 361, 18},
    .videoCodecCaption = {44, 51, 133, 18},
    .videoCodecValue = {189, 51, 373, 18},
    .resolutionCaption = {43, 82, 134, 18},
    .resolutionValue = {189, 82, 365, 18},
    .fpsCaption = {43, 113, 133, 18},
    .fpsValue = {189, 113, 371, 18},
    .audioCodecCaption = {43, 144, 133, 18},
    .audioCodecValue = {189, 143, 370, 18},
    .next = {461, 194, 100, 26},
    .scanCancel = {354, 194, 100, 26},
    .optionsCancel = {354, 194, 100, 26},
    .start = {461, 194, 100, 26},
    .stop = {461, 194, 100, 26},
    .timeElapsed = {11, 109, 75, 20},
    .timeLeft = {482, 109, 80, 20},
    .fileSize = {104, 136, 366, 20},
    .startNotice = {20, 160, 542, 32},
    .progressBarName = "MergeProgressBar",
    .progressBar = {104, 109, 366, 20},
};

} // namespace

using toolwindow::label;
using toolwindow::placed;

// The rows and boxes get their first values before any signal is connected, so building the window
// runs none of the handlers.
WindowMerge::WindowMerge() : SingleWindow(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowMerge"));
    setShownTitle(*this, QStringLiteral("Merge"));
    setFixedSize(kWidth, kHeight);
    m_pages = toolwindow::buildBatchJobPages(this, kLayout);
    QWidget* options = m_pages.options;
    const Qt::Alignment right = Qt::AlignRight;

    MergingSameFormatAsSource = placed(new CheckBox(QStringLiteral("Same Format as Source"), options),
                                       "MergingSameFormatAsSource", {127, 66, 289, 20});
    MergingSameFormatAsSource->setValue(true);
    chooseFormatButton =
        placed(new PushButton(QStringLiteral("Choose Format"), options), "ChooseFormatButton", {127, 95, 153, 26});
    chooseFormatButton->setEnabled(false);
    MergeModeOptions = placed(new PopupMenu(options), "MergeModeOptions", {127, 30, 289, 20});
    MergeModeOptions->addRows(
        {QStringLiteral("No re-encode (Concat passthru)"), QStringLiteral("Re-encode (Complex Filter)")});
    MergeModeOptions->setSelectedRowIndex(0);
    mergeModeCaption = label(options, "MergeModeCaption", QStringLiteral("Merge Mode"), {20, 30, 95, 18}, right);
    MergingCopySubtitles =
        placed(new CheckBox(QStringLiteral("Merge Subtitles"), options), "MergingCopySubtitles", {127, 131, 251, 20});
    MergingCopySubtitles->setValue(true);
    MergingCopyAllStreams = placed(new CheckBox(QStringLiteral("Include All Streams"), options),
                                   "MergingCopyAllStreams", {127, 159, 251, 20});

    // Each call places its second control right after its first, so these calls form a chain only
    // in this order. Focus reaches the format box and its button before the mode row, although the
    // row stands above them.
    setTabOrder(m_pages.next, m_pages.scanCancel);
    setTabOrder(m_pages.optionsCancel, m_pages.start);
    setTabOrder(m_pages.start, MergingSameFormatAsSource);
    setTabOrder(MergingSameFormatAsSource, chooseFormatButton);
    setTabOrder(chooseFormatButton, MergeModeOptions);
    setTabOrder(MergeModeOptions, MergingCopySubtitles);
    setTabOrder(MergingCopySubtitles, MergingCopyAllStreams);

    connect(m_pages.next, &PushButton::clicked, this, &WindowMerge::nextClicked);
    connect(m_pages.scanCancel, &PushButton::clicked, this, &WindowMerge::Cancel_Action);
    connect(m_pages.optionsCancel, &PushButton::clicked, this, &WindowMerge::Cancel_Action);
    connect(m_pages.start, &PushButton::clicked, this, &WindowMerge::startClicked);
    connect(m_pages.stop, &PushButton::clicked, this, &WindowMerge::stopClicked);
    connect(MergingSameFormatAsSource, &CheckBox::changed, this, &WindowMerge::MergingSameFormatAsSource_Action);
    connect(chooseFormatButton, &PushButton::clicked, this, &WindowMerge::chooseFormatClicked);

    applySecondaryWindowBackground(this);
}

// Until this has run there is no item to lend to, and the format check and the scan below leave
// everything untouched.
void WindowMerge::takeSettingsOf(const BatchItemPtr& first)
{
    toolfiles::lookAtSaveDialogFolder();
    m_settings.take(first);
}

// Returns true in every case, also when there was nothing to apply. The source format is put in
// only while its box is checked.
bool WindowMerge::checkContainerSettings()
{
    if (!MergingSameFormatAsSource->value() || !m_settings.item())
        return true;
    // applySourceFormat is given no item, so it has to run inside the lend, while the merge's
    // settings stand in the first item.
    m_settings.lend([](BatchItem&) { merge::applySourceFormat(); });
    showSelectedItemSettingsAgain();
    return true;
}

bool WindowMerge::scanBatchFiles()
{
    if (!m_settings.item())
        return true;
    const merge::ScanResult found = toolwindow::scanBatchInto(m_settings, m_pages);
    // The scan picks the mode: row 0 joins without re-encoding, row 1 re-encodes. A new scan
    // replaces a mode the user chose before it.
    MergeModeOptions->setSelectedRowIndex(found.modeRow);
    return true;
}

void WindowMerge::nextClicked()
{
    m_pages.panel->setSelectedPanelIndex(1);
}

void WindowMerge::Cancel_Action()
{
    // The merge's settings go with it; the first item never had them.
    m_settings.drop();
    hide();
    m_pages.progressBar->setValue(0);
    runningJobState().LeftPaneBusy = false;
}

// Checking the box puts the source format into the merge's settings at once; unchecking it only
// frees the button and keeps the format as it is.
void WindowMerge::MergingSameFormatAsSource_Action()
{
    chooseFormatButton->setEnabled(!MergingSameFormatAsSource->value());
    checkContainerSettings();
}

void WindowMerge::chooseFormatClicked()
{
    // The chosen format is the merge's own, not the first item's, and no
    // choice for new items.
    const QPoint at = chooseFormatButton->mapToGlobal(QPoint(0, 6));
    mainWindowHost().showToolPresetMenu(at, m_settings);
}

void WindowMerge::startClicked()
{
    if (BatchItems.isEmpty() || starting())
        return;
    const BatchItemPtr first = BatchItems.at(0);
    const File source = first->sourcePath;
    if (!source)
        return;
    const QString folder = toolfiles::saveDialogFolder(*first);
    const std::optional<QString> chosen =
        dialogs().saveFileName(this, {folder, merge::suggestedSaveName(source->name()), QStringLiteral("Merging")});
    // The dialog let other events run: the batch may have changed.
    if (!chosen || chosen->isEmpty() || BatchItems.isEmpty() || BatchItems.at(0) != first)
        return;
    // A window shown without its opener has no settings of its own yet.
    if (m_settings.item() != first)
        m_settings.take(first);
    const int mode = MergeModeOptions->selectedRowIndex();
    // With no row selected there is no merge to start, so this returns before the output name is
    // set and the progress page shows.
    if (mode != 0 && mode != 1)
        return;
    BatchItem& settings = *m_settings.settings();
    // The extension comes from the merge's settings, so a format chosen on the options page
    // decides it, not the first item's own.
    settings.outputFile = makeFile(toolfiles::withExtension(*chosen, settings.EncodeFileExtension));
    MergeModeSettings mergeMode;
    mergeMode.copySubtitles = MergingCopySubtitles->value();
    mergeMode.copyAllStreams = MergingCopyAllStreams->value();
    m_mergeItem = first;
    m_pages.timeElapsed->clear();
    m_pages.timeLeft->clear();
    m_pages.fileSize->clear();
    m_pages.startNotice->clear();
    m_pages.panel->setSelectedPanelIndex(2);
    // The job carries the merge's settings; the first item has its own back
    // when the job ends. The start looks at its folders beside the window
    // and answers on a later turn.
    const StartRequest request = startRequestAtClick(first);
    // Set before the start is called, because the answer counts only while this still names the
    // same item. An answer that comes after the window is gone, or for another item, is dropped.
    m_starting = first;
    const auto answered = [window = QPointer<WindowMerge>(this), first](StartOutcome outcome) {
        if (window && window->m_starting.lock() == first)
            window->startAnswered(outcome);
    };
    if (mode == 0)
        merge::StartConcatMerge(request, mergeMode, answered, m_settings.lender(first));
    else
        merge::StartComplexFilterMerge(request, answered, m_settings.lender(first));
}

void WindowMerge::showStartNotice(const BatchItemPtr& item, const QString& notice)
{
    // The check for a null item matters: with no start waiting, lock() gives null too, and the two
    // would compare equal.
    if (item && m_starting.lock() == item)
        m_pages.startNotice->setText(notice);
}

// Cancelled puts the window away and frees the pane, and Refused returns to the options with the
// settings kept. After any other outcome the progress page stays up for the job.
void WindowMerge::startAnswered(StartOutcome outcome)
{
    // Reset first, so a late notice for this start no longer matches and the cleared row stays
    // empty.
    m_starting.reset();
    m_pages.startNotice->clear();
    if (outcome == StartOutcome::Cancelled) {
        m_pages.panel->setSelectedPanelIndex(0);
        m_settings.drop();
        hide();
        runningJobState().LeftPaneBusy = false;
    } else if (outcome == StartOutcome::Refused) {
        // Told in a message: the user may choose another mode or name.
        m_pages.panel->setSelectedPanelIndex(1);
    }
}

void WindowMerge::stopClicked()
{
    const BatchItemPtr item = mergeItem();
    if (!item)
        return;
    // A running engine is only asked to stop, and the window stays on its progress page. The queue
    // is tried when there is no engine or it has ended; if the item is not there either, Stop does
    // nothing.
    if (item->Engine && !item->Engine->hasEnded()) {
        item->Engine->requestStop();
    } else if (batchScheduler().takeOff(item)) {
        // Not started yet: it left the queue, and the window goes.
        Cancel_Action();
    }
}

bool WindowMerge::onProgressPage() const
{
    return m_pages.panel->selectedPanelIndex() == 2;
}

// On the progress page this does nothing, so a running job keeps its window and Stop is the way
// out.
void WindowMerge::reject()
{
    if (!onProgressPage())
        Cancel_Action();
}

void WindowMerge::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window itself; when closing is allowed, Cancel_Action hides it, so the
    // same window can be shown again.
    event->ignore();
    reject();
}

} // namespace kestrova
