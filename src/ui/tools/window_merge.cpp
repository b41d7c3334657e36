#include "ui/tools/window_merge.h"

#include "tools/save_names.h"
#include "ui/tools/tool_window_controls.h"

#include "app/main_window_host.h"
#include "app/ui_services.h"
#include "batch/batch_list_view.h"
#include "batch/module_state.h"
#include "batch/output_reservations.h"
#include "cmdline/command_line_builder.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "prefs/preferences.h"
#include "tools/merge_job.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressBar>

namespace kestrova {

namespace {

constexpr int kWidth = 582;
constexpr int kHeight = 236;

} // namespace

using toolwindow::label;
using toolwindow::placed;

WindowMerge::WindowMerge() : SingleWindow(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowMerge"));
    setWindowTitle(QStringLiteral("Merge"));
    setFixedSize(kWidth, kHeight);
    PagePanel1 = new PagePanel(3, this);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    PagePanel1->setGeometry(0, 0, kWidth, kHeight);
    QWidget* scan = PagePanel1->page(0);
    QWidget* options = PagePanel1->page(1);
    QWidget* progress = PagePanel1->page(2);
    const Qt::Alignment right = Qt::AlignRight;
    const Qt::Alignment left = Qt::AlignLeft;
    const QString resolutionText = QStringLiteral("Resolution :");

    mergeFPSLabel = label(scan, "mergeFPSLabel", resolutionText, {189, 113, 371, 18}, left);
    StartText39111 = label(scan, "StartText39111", QStringLiteral("FPS"), {43, 113, 133, 18}, right);
    HUDButtonStartMakeISO112 =
        placed(new PushButton(QStringLiteral("Next"), scan), "HUDButtonStartMakeISO112", {461, 194, 100, 26});
    HUDButtonStartMakeISO11 =
        placed(new PushButton(QStringLiteral("Cancel"), scan), "HUDButtonStartMakeISO11", {354, 194, 100, 26});
    HUDButtonStartMakeISO1112 =
        placed(new PushButton(QStringLiteral("Cancel"), options), "HUDButtonStartMakeISO1112", {354, 194, 100, 26});
    HUDButtonStartMakeISO =
        placed(new PushButton(QStringLiteral("Start"), options), "HUDButtonStartMakeISO", {461, 194, 100, 26});
    HUDButtonStartMakeISO->setDefault(true);
    HUDButtonStartMakeISO1 =
        placed(new PushButton(QStringLiteral("Stop"), progress), "HUDButtonStartMakeISO1", {461, 194, 100, 26});
    LabelFileSize = new Label(progress);
    LabelFileSize->setObjectName(QStringLiteral("LabelFileSize"));
    LabelFileSize->setGeometry(104, 136, 366, 20);
    LabelFileSize->setAlignment(Qt::AlignCenter);
    LabelTimeLeft = label(progress, "LabelTimeLeft", QString(), {482, 109, 80, 20}, left);
    LabelTimeElapsed = label(progress, "LabelTimeElapsed", QString(), {11, 109, 75, 20}, right);
    MergeProgressBar = placed(new QProgressBar(progress), "MergeProgressBar", {104, 109, 366, 20});
    MergeProgressBar->setRange(0, 100);
    MergeProgressBar->setValue(0);
    MergeProgressBar->setTextVisible(false);
    MergingSameFormatAsSource = placed(new CheckBox(QStringLiteral("Same Format as Source"), options),
                                       "MergingSameFormatAsSource", {127, 66, 289, 20});
    MergingSameFormatAsSource->setValue(true);
    HUDButtonStartMakeISO1111 = placed(new PushButton(QStringLiteral("Choose Format"), options),
                                       "HUDButtonStartMakeISO1111", {127, 95, 153, 26});
    HUDButtonStartMakeISO1111->setEnabled(false);
    MergeModeOptions = placed(new PopupMenu(options), "MergeModeOptions", {127, 30, 289, 20});
    MergeModeOptions->addRows(
        {QStringLiteral("No re-encode (Concat passthru)"), QStringLiteral("Re-encode (Complex Filter)")});
    MergeModeOptions->setSelectedRowIndex(0);
    StartText391111 = label(options, "StartText391111", QStringLiteral("Merge Mode"), {20, 30, 95, 18}, right);
    StartText391112 = label(scan, "StartText391112", QStringLiteral("Files to merge"), {43, 20, 134, 18}, right);
    mergeFilesLabel = label(scan, "mergeFilesLabel", QStringLiteral("FIles to merge :"), {189, 20, 361, 18}, left);
    mergeVideoCodecLabel = label(scan, "mergeVideoCodecLabel", resolutionText, {189, 51, 373, 18}, left);
    mergeAudioCodecLabel = label(scan, "mergeAudioCodecLabel", resolutionText, {189, 143, 370, 18}, left);
    StartText391113 = label(scan, "StartText391113", QStringLiteral("Video Codec"), {44, 51, 133, 18}, right);
    StartText3911131 = label(scan, "StartText3911131", QStringLiteral("Audio Codec"), {43, 144, 133, 18}, right);
    StartText3911 = label(scan, "StartText3911", QStringLiteral("Resolution"), {43, 82, 134, 18}, right);
    mergerresolutionLabel = label(scan, "mergerresolutionLabel", resolutionText, {189, 82, 365, 18}, left);
    MergingCopySubtitles =
        placed(new CheckBox(QStringLiteral("Merge Subtitles"), options), "MergingCopySubtitles", {127, 131, 251, 20});
    MergingCopySubtitles->setValue(true);
    MergingCopyAllStreams = placed(new CheckBox(QStringLiteral("Include All Streams"), options),
                                   "MergingCopyAllStreams", {127, 159, 251, 20});

    setTabOrder(HUDButtonStartMakeISO112, HUDButtonStartMakeISO11);
    setTabOrder(HUDButtonStartMakeISO1112, HUDButtonStartMakeISO);
    setTabOrder(HUDButtonStartMakeISO, MergingSameFormatAsSource);
    setTabOrder(MergingSameFormatAsSource, HUDButtonStartMakeISO1111);
    setTabOrder(HUDButtonStartMakeISO1111, MergeModeOptions);
    setTabOrder(MergeModeOptions, MergingCopySubtitles);
    setTabOrder(MergingCopySubtitles, MergingCopyAllStreams);

    connect(HUDButtonStartMakeISO112, &PushButton::clicked, this, &WindowMerge::HUDButtonStartMakeISO112_Action);
    connect(HUDButtonStartMakeISO11, &PushButton::clicked, this, &WindowMerge::Cancel_Action);
    connect(HUDButtonStartMakeISO1112, &PushButton::clicked, this, &WindowMerge::Cancel_Action);
    connect(HUDButtonStartMakeISO, &PushButton::clicked, this, &WindowMerge::HUDButtonStartMakeISO_Action);
    connect(HUDButtonStartMakeISO1, &PushButton::clicked, this, &WindowMerge::HUDButtonStartMakeISO1_Action);
    connect(MergingSameFormatAsSource, &CheckBox::changed, this, &WindowMerge::MergingSameFormatAsSource_Action);
    connect(HUDButtonStartMakeISO1111, &PushButton::clicked, this, &WindowMerge::HUDButtonStartMakeISO1111_Action);

    askFileName = [this](const QString& folder, const QString& suggestedName) -> std::optional<QString> {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("Merging"), QDir(folder).filePath(suggestedName));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };

    ApplySecondaryWindowBackground(this);
}

bool WindowMerge::checkContainerSettings()
{
    if (MergingSameFormatAsSource->value())
        merge::ApplySourceFormat();
    return true;
}

bool WindowMerge::ScannenBatchfiles()
{
    const merge::ScanResult found = merge::ScanBatch();
    mergerresolutionLabel->setText(found.resolution);
    mergeFPSLabel->setText(found.fps);
    mergeVideoCodecLabel->setText(found.videoCodec);
    mergeAudioCodecLabel->setText(found.audioCodec);
    mergeFilesLabel->setText(found.files);
    MergeModeOptions->setSelectedRowIndex(found.modeRow);
    return true;
}

void WindowMerge::HUDButtonStartMakeISO112_Action()
{
    PagePanel1->setSelectedPanelIndex(1);
}

void WindowMerge::Cancel_Action()
{
    hide();
    MergeProgressBar->setValue(0);
    runningJobState().LeftPaneBusy = false;
}

void WindowMerge::MergingSameFormatAsSource_Action()
{
    HUDButtonStartMakeISO1111->setEnabled(!MergingSameFormatAsSource->value());
    checkContainerSettings();
}

void WindowMerge::HUDButtonStartMakeISO1111_Action()
{
    batchListView().SelectedBatchIndex = 0;
    const QPoint at = HUDButtonStartMakeISO1111->mapToGlobal(QPoint(0, 6));
    mainWindowHost().showPresetMenu(at);
}

void WindowMerge::HUDButtonStartMakeISO_Action()
{
    if (BatchItems.isEmpty())
        return;
    const BatchItemPtr first = BatchItems.at(0);
    const File source = first->sourcePath;
    if (!source)
        return;
    const QString folder = toolfiles::SaveDialogFolder(*first);
    const std::optional<QString> chosen =
        askFileName ? askFileName(folder, merge::SuggestedName(source->name())) : std::nullopt;
    // The dialog let other events run: the batch may have changed.
    if (!chosen || chosen->isEmpty() || BatchItems.isEmpty() || BatchItems.at(0) != first)
        return;
    const int mode = MergeModeOptions->selectedRowIndex();
    first->outputFile = makeFile(toolfiles::WithExtension(*chosen, first->EncodeFileExtension));
    if (mode != 0 && mode != 1)
        return;
    MergeSettings.copySubtitles = MergingCopySubtitles->value();
    MergeSettings.copyAllStreams = MergingCopyAllStreams->value();
    m_mergeItem = first;
    LabelTimeElapsed->clear();
    LabelTimeLeft->clear();
    LabelFileSize->clear();
    PagePanel1->setSelectedPanelIndex(2);
    const StartOutcome outcome = mode == 0 ? merge::StartConcatMerge(0) : merge::StartComplexFilterMerge(0);
    if (outcome == StartOutcome::Cancelled) {
        PagePanel1->setSelectedPanelIndex(0);
        hide();
        runningJobState().LeftPaneBusy = false;
    } else if (outcome == StartOutcome::Refused) {
        // Told in a message: the user may choose another mode or name.
        PagePanel1->setSelectedPanelIndex(1);
    }
}

void WindowMerge::HUDButtonStartMakeISO1_Action()
{
    const BatchItemPtr item = mergeItem();
    if (!item)
        return;
    if (item->Engine && !item->Engine->hasEnded()) {
        item->Engine->requestStop();
    } else if (item->status == StatusQueued) {
        // Not started yet: it leaves the queue, and the window goes.
        TakeOffQueue(*item);
        Cancel_Action();
    }
}

bool WindowMerge::onProgressPage() const
{
    return PagePanel1->selectedPanelIndex() == 2;
}

void WindowMerge::reject()
{
    if (!onProgressPage())
        Cancel_Action();
}

void WindowMerge::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

} // namespace kestrova
