#pragma once

// The three pages of the windows that run one job over the whole batch (the
// DVD window and the merge window): page 0 shows what the scan of the batch
// found (files, video codec, resolution, FPS, audio codec) with Next and
// Cancel, page 1 the job's options with Cancel and Start, page 2 the
// progress of the running job with its Stop. Each window adds its options
// to page 1.

#include "controls/control_layer.h"
#include "tools/merge_job.h"

#include <QRect>

class QProgressBar;
class QWidget;

namespace kestrova {

class PagePanel;
class ToolSettings;

namespace toolwindow {

// Where a window puts the shared controls, and the captions and the name in
// which the windows differ.
struct BatchJobPagesLayout {
    QRect panel;
    const char* filesCaptionText = "";
    const char* filesValueText = "";
    QRect filesCaption, filesValue;
    QRect videoCodecCaption, videoCodecValue;
    QRect resolutionCaption, resolutionValue;
    QRect fpsCaption, fpsValue;
    QRect audioCodecCaption, audioCodecValue;
    QRect next, scanCancel, optionsCancel, start, stop;
    QRect timeElapsed, timeLeft, fileSize, startNotice;
    const char* progressBarName = "";
    QRect progressBar;
};

// The shared controls, named as the windows' controls are named.
struct BatchJobPages {
    PagePanel* panel = nullptr;
    QWidget* scan = nullptr;
    QWidget* options = nullptr;
    QWidget* progress = nullptr;
    Label* filesCaption = nullptr;
    Label* filesValue = nullptr;
    Label* videoCodecCaption = nullptr;
    Label* videoCodecValue = nullptr;
    Label* resolutionCaption = nullptr;
    Label* resolutionValue = nullptr;
    Label* fpsCaption = nullptr;
    Label* fpsValue = nullptr;
    Label* audioCodecCaption = nullptr;
    Label* audioCodecValue = nullptr;
    PushButton* next = nullptr;
    PushButton* scanCancel = nullptr;
    PushButton* optionsCancel = nullptr;
    PushButton* start = nullptr; // the default button
    PushButton* stop = nullptr;
    Label* timeElapsed = nullptr;
    Label* timeLeft = nullptr;
    Label* fileSize = nullptr;
    // What the row says while the start waits for a folder that does not
    // answer; empty otherwise.
    Label* startNotice = nullptr;
    QProgressBar* progressBar = nullptr;
};

// Makes the page panel of `window` and the shared controls. The buttons
// come first in the window's focus chain (Next, Cancel, Cancel, Start,
// Stop); a window that wants another order sets it.
BatchJobPages buildBatchJobPages(QWidget* window, const BatchJobPagesLayout& layout);

// The scan of the batch for the tool's own settings (merge::scanBatch),
// shown on page 0; nothing is scanned, and the page shows nothing, without
// them.
merge::ScanResult scanBatchInto(ToolSettings& settings, const BatchJobPages& pages);

} // namespace toolwindow

} // namespace kestrova
