#pragma once

// The "FFmpeg Error Log" window: what ffmpeg wrote during a job that
// failed. The engine opens a new one for every failed job, with the item's
// whole collected output, and keeps no hold on it; "OK" or the close box
// closes it for good. It floats over the main window, centred on the
// screen, and carries the shared Edit menu bar.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace kestrova {

class Anchors;

class WindowFFmpegLog : public QWidget {
    Q_OBJECT
public:
    // Opens a new window showing `log`, without waiting for it: its first
    // line names the failure ("FFmpeg stopped: " and failureLine), then the
    // log's bounded tail (shownText), so that no output, however long, holds
    // the window up; it opens scrolled to the end, the cursor there.
    static WindowFFmpegLog* showLog(const QString& log);
    // The last MaxShownCharacters of the log, each line longer than
    // MaxShownLineCharacters cut in its middle; what is left out is said.
    static QString shownText(const QString& log);
    static constexpr qsizetype MaxShownCharacters = qsizetype{256} * 1024;
    static constexpr qsizetype MaxShownLineCharacters = qsizetype{8} * 1024;
    // The line of ffmpeg's output that names its failure: a full disk or a
    // file system that cannot be written when the log names one, else the
    // last line that tells an error, else the last line; empty for an empty
    // log.
    static QString failureLine(const QString& log);
    // The cause outside the files a log names ("No space left on device",
    // "Disk quota exceeded", "Read-only file system"); empty when none. The
    // window says it first and last.
    static QString outsideCause(const QString& log);

    static constexpr int DesignWidth = 780;
    static constexpr int DesignHeight = 386;

    QPushButton* OKButton = nullptr; // "OK"
    QPlainTextEdit* ffmpegErrorTxt = nullptr;
    // The area below the menu bar that holds the controls.
    QWidget* content() const { return m_content; }

    void OKButton_Action();

private:
    explicit WindowFFmpegLog(QWidget* owner);

    Anchors* m_anchors = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace kestrova
