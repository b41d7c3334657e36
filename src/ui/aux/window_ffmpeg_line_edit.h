#pragma once

// The "FFmpeg Command Line" editor: a job's start shows the item's main
// ffmpeg line here, modally, before the job is queued, when the user asked
// for it. "Use" runs the line as it now reads, "Restore" puts the built
// line back, "Quit" calls the start off (the answer of editCommandLine). Escape
// and the window manager's close act as "Quit"; there is no default button,
// so Enter types a line break.
//
// The window edits only the main line, never the first- or third-pass line
// of a multi-pass encode, and keeps no copy of the built line: Restore reads
// the item again. It acts on its item's handle. Closing it destroys it; the
// next start gets a new window.

#include "records/records_fwd.h"
#include "ui/aux/aux_window.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace kestrova {

class Anchors;

class WindowFFMPGLineEdit : public QDialog, public aux::OneOpenWindow<WindowFFMPGLineEdit> {
    Q_OBJECT
public:
    // The one live window, made on first use.
    static WindowFFMPGLineEdit& instance();

    // The job starters' call: shows `item`'s main line and returns when the
    // window has closed; true when the user called the start off.
    static bool editCommandLine(const BatchItemPtr& item);

    static constexpr int DesignWidth = 746;
    static constexpr int DesignHeight = 316;

    // The item's row when the window was filled (its record; the buttons
    // use the item's handle).
    qint64 batchnumber = 0;

    QPlainTextEdit* FFmpegCommandLineText = nullptr;
    QPushButton* QuitButton = nullptr;    // "Quit"
    QPushButton* RestoreButton = nullptr; // "Restore"
    QPushButton* UseButton = nullptr;     // "Use"
    QWidget* content() const { return m_content; }

    // The item whose line is shown.
    void setItem(const BatchItemPtr& item);
    BatchItemPtr item() const { return m_item.lock(); }

    void QuitButton_Action();    // Quit
    void RestoreButton_Action(); // Restore
    void UseButton_Action();     // Use

    // Escape and the window manager's close call the start off.
    void reject() override;

    ~WindowFFMPGLineEdit() override;

private:
    WindowFFMPGLineEdit();

    std::weak_ptr<BatchItem> m_item;
    bool* m_cancelled = nullptr; // the answer of the editCommandLine that shows the window
    Anchors* m_anchors = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace kestrova
