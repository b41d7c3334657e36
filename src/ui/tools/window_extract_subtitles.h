#pragma once

// The subtitle extraction window (500 x 152): one subtitle stream of the
// selected item, or the captions carried in its video, written by ffmpeg to
// an ASS, SRT or SUB file the user names. One instance, created hidden on
// first use, when it chooses the format row used last
// (subtitleExtraction().ExtractSubtitlesFormat); closing it destroys it.
//
// It is modal while shown and has no close box: it ends through "Cancel" or
// through the extraction, which runs on the process runner's signals while
// the window keeps painting, its buttons disabled and its closing refused.

#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records_fwd.h"

#include <memory>

class QKeyEvent;
class QProgressBar;

namespace kestrova {

namespace platform {
class ProcessRunner;
}

class WindowExtractSubtitles : public SingleWindow<WindowExtractSubtitles> {
    Q_OBJECT
    friend class SingleWindow<WindowExtractSubtitles>;

public:
    // The subtitle streams to extract, and "Embedded Closed Captions".
    PopupMenu* ListSubtitlesStreams = nullptr;
    // "ASS", "SRT", "SRT Without Styling Info", "DVD_SUBTITLE".
    PopupMenu* ExtractToFormat = nullptr;
    PushButton* ExtractButton = nullptr; // "Extract Subtitles"
    Label* StreamLabel = nullptr;
    Label* FormatLabel = nullptr;
    PushButton* CancelButton = nullptr; // "Cancel"
    QProgressBar* ExtractProgressBar = nullptr;

    // The left pane's "Extract Sub" for the selected item: its stream rows
    // (and the captions row), the first stream and the format row chosen, then
    // shown within `parent`. "No subtitles found." when it has none.
    static void openForSelectedItem(QWidget* parent);

    // Selects a format row from code without making it the remembered one;
    // a row outside the rows selects row 0.
    void preselectFormat(qint64 row);

    void ListSubtitlesStreams_Change();
    // Stores the chosen row in subtitleExtraction().ExtractSubtitlesFormat.
    void ExtractToFormat_Change();
    void ExtractButton_Action();
    void CancelButton_Action();

    // While the extraction runs.
    bool isBusy() const { return m_busy; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape is taken and does nothing: the window has no cancel button.
    void keyPressEvent(QKeyEvent* event) override;

public:
    ~WindowExtractSubtitles() override;

private:
    WindowExtractSubtitles();

    void Event_Open();
    void outputChosen(const BatchItemPtr& item, const QString& chosenPath);
    // Runs the extraction into `output`, replacing a file `there` when
    // the user says so.
    void outputLookedAt(const BatchItemPtr& item, const QString& output, bool there);
    // Says that a folder of the output does not answer (the window waits).
    void tellNotAnswering(const QString& heldOn);
    void run(const BatchItemPtr& item, const QString& output);
    void runEnded(int exitCode, bool crashed, const QString& output, bool captions);
    void setBusy(bool busy);
    void windUp();

    bool m_busy = false;
    // The item the window was opened for.
    std::weak_ptr<BatchItem> m_item;
    bool m_selectingByCode = false;
    std::unique_ptr<platform::ProcessRunner> m_runner;
};

} // namespace kestrova
