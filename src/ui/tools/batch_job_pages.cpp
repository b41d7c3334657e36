/*
 * Builds the three pages shared by the batch job windows and fills the first with a scan's
 * findings. buildBatchJobPages creates the controls at the places the layout gives and hands back
 * plain pointers to them; scanBatchInto later takes the same struct and writes its texts into the
 * value labels. No signal is connected here, so wiring the buttons and changing pages is left to
 * the caller.
 */
#include "ui/tools/batch_job_pages.h"

#include "ui/tools/tool_window_controls.h"

#include "batch/tool_settings.h"
#include "controls/page_panel.h"

#include <QProgressBar>

namespace kestrova::toolwindow {

BatchJobPages buildBatchJobPages(QWidget* window, const BatchJobPagesLayout& layout)
{
    BatchJobPages p;
    // The page count has to cover the three indexes read below, 0 to 2.
    p.panel = placed(new PagePanel(3, window), "PagePanelSteps", layout.panel, false);
    p.scan = p.panel->page(0);
    p.options = p.panel->page(1);
    p.progress = p.panel->page(2);
    const Qt::Alignment right = Qt::AlignRight;
    const Qt::Alignment left = Qt::AlignLeft;
    // Stands in the FPS, codec and resolution values alike until scanBatchInto overwrites all
    // four.
    const QString valueText = QStringLiteral("Resolution :");

    p.fpsValue = label(p.scan, "mergeFPSLabel", valueText, layout.fpsValue, left);
    p.fpsCaption = label(p.scan, "FPSCaption", QStringLiteral("FPS"), layout.fpsCaption, right);
    // Qt appends each new widget to the window's focus chain, so the order in which these five
    // buttons are made is their tab order.
    p.next = placed(new PushButton(QStringLiteral("Next"), p.scan), "NextButton", layout.next);
    p.scanCancel = placed(new PushButton(QStringLiteral("Cancel"), p.scan), "ScanCancelButton", layout.scanCancel);
    p.optionsCancel =
        placed(new PushButton(QStringLiteral("Cancel"), p.options), "OptionsCancelButton", layout.optionsCancel);
    p.start = placed(new PushButton(QStringLiteral("Start"), p.options), "StartButton", layout.start);
    p.start->setDefault(true);
    p.stop = placed(new PushButton(QStringLiteral("Stop"), p.progress), "StopButton", layout.stop);
    p.fileSize = placed(new Label(p.progress), "LabelFileSize", layout.fileSize, false);
    p.fileSize->setAlignment(Qt::AlignCenter);
    p.startNotice = label(p.progress, "LabelStartNotice", QString(), layout.startNotice, Qt::AlignHCenter);
    p.startNotice->setWordWrap(true);
    p.timeLeft = label(p.progress, "LabelTimeLeft", QString(), layout.timeLeft, left);
    p.timeElapsed = label(p.progress, "LabelTimeElapsed", QString(), layout.timeElapsed, right);
    p.progressBar = placed(new QProgressBar(p.progress), layout.progressBarName, layout.progressBar);
    p.progressBar->setRange(0, 100);
    p.progressBar->setValue(0);
    p.progressBar->setTextVisible(false);
    // The layout's char pointers are read as Latin-1, one byte per character, so UTF-8 text beyond
    // ASCII would come out garbled.
    p.filesCaption =
        label(p.scan, "FilesCaption", QString::fromLatin1(layout.filesCaptionText), layout.filesCaption, right);
    p.filesValue =
        label(p.scan, "mergeFilesLabel", QString::fromLatin1(layout.filesValueText), layout.filesValue, left);
    p.videoCodecValue = label(p.scan, "mergeVideoCodecLabel", valueText, layout.videoCodecValue, left);
    p.audioCodecValue = label(p.scan, "mergeAudioCodecLabel", valueText, layout.audioCodecValue, left);
    p.videoCodecCaption =
        label(p.scan, "VideoCodecCaption", QStringLiteral("Video Codec"), layout.videoCodecCaption, right);
    p.audioCodecCaption =
        label(p.scan, "AudioCodecCaption", QStringLiteral("Audio Codec"), layout.audioCodecCaption, right);
    p.resolutionCaption =
        label(p.scan, "ResolutionCaption", QStringLiteral("Resolution"), layout.resolutionCaption, right);
    p.resolutionValue = label(p.scan, "mergerresolutionLabel", valueText, layout.resolutionValue, left);
    return p;
}

merge::ScanResult scanBatchInto(ToolSettings& settings, const BatchJobPages& pages)
{
    // Stays default-constructed unless the test below passes: both pointers set, nothing being
    // lent, and an item that holds no lent settings.
    merge::ScanResult found;
    const BatchItemPtr item = settings.item();
    if (BatchItem* own = settings.settings(); own && item && !settings.lending() && !holdsLentSettings(*item))
        found = merge::scanBatch(*own);
    // Written whether or not a scan ran, so an earlier scan's results do not stay on the page.
    pages.filesValue->setText(found.files);
    pages.videoCodecValue->setText(found.videoCodec);
    pages.resolutionValue->setText(found.resolution);
    pages.fpsValue->setText(found.fps);
    pages.audioCodecValue->setText(found.audioCodec);
    return found;
}

} // namespace kestrova::toolwindow
