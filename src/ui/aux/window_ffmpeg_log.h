#pragma once

// The "FFmpeg Error Log" window: what ffmpeg wrote during a job that
// failed. The engine hands it every failed job's whole collected output and
// keeps no hold on it. One window is open at a time: the failures of a
// batch go into it, each with its source named and a list of them all at
// the top, so that a batch of damaged files opens one window, not one per
// file; "OK" or the close box closes it for good, and the next failure opens
// a new one. It floats over the main window, centred on the screen, and
// carries the shared Edit menu bar.

#include <QPointer>
#include <QWidget>

#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kestrova {

class Anchors;

class WindowFFmpegLog : public QWidget {
    Q_OBJECT
public:
    // One failed job: its log, the name of its source and, where the row
    // does not say it, the failure's reason (else the log's failureLine
    // names it).
    struct Failure {
        QString log;
        QString source;
        QString reason;
    };
    // Shows a failure without waiting: a new window, or the one open, which
    // adds it to the failures it shows. The window never takes the keys:
    // a failure comes while the user is at work elsewhere (typing a name
    // into the chooser, say), and a batch of failures would take them again
    // and again. It opens in front of the main window without becoming the
    // active window, and is never raised afterwards (a window manager makes
    // a raised window the active one); while the user is in a dialog (the
    // chooser, a message box) it waits, gathering, and opens once that is
    // closed, so that it covers none of them. A window of one failure says it as
    // "FFmpeg stopped: " and the reason (failureLine), then the log's
    // bounded tail (shownText), so that no output, however long, holds the
    // window up; a window of several lists them all first, each source
    // with its reason, then each one's log under its source's name (the
    // earliest logs left out where they would pass MaxCollectedCharacters).
    // It shows the end, the cursor there.
    static WindowFFmpegLog* showFailure(const Failure& failure);
    // showFailure of `log` alone.
    static WindowFFmpegLog* showLog(const QString& log);
    // The window open, or gathering until the user's dialog closes, which
    // the next failure goes into; null when none is (a closed one ends).
    static WindowFFmpegLog* existing();
    // The last MaxShownCharacters of the log, each line longer than
    // MaxShownLineCharacters cut in its middle; what is left out is said.
    static QString shownText(const QString& log);
    static constexpr qsizetype MaxShownCharacters = qsizetype{256} * 1024;
    static constexpr qsizetype MaxShownLineCharacters = qsizetype{8} * 1024;
    static constexpr qsizetype MaxCollectedCharacters = qsizetype{1024} * 1024;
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
    // The failures shown, in the order they came.
    qsizetype failureCount() const { return qsizetype(m_failures.size()); }

    void OKButton_Action();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WindowFFmpegLog(QWidget* owner);

    struct Shown {
        QString source;
        QString headline; // what "FFmpeg stopped: " names
        QString text;     // the log's bounded tail
        bool outside = false;
    };
    void add(const Failure& failure);
    // Shows the window unless the user is in a dialog, then once none is.
    void showWhereItCoversNoDialog();
    void showTheEnd();
    QString composedText() const;

    std::vector<Shown> m_failures;
    static inline QPointer<WindowFFmpegLog> s_open;
    Anchors* m_anchors = nullptr;
    QWidget* m_content = nullptr;
    // While the user is in a dialog, how often the window looks whether it
    // may show.
    static constexpr int DialogLookMs = 200;
    QTimer* m_dialogWait = nullptr;
    // The window that had the keys as this one showed, until it is drawn.
    QPointer<QWidget> m_keysBelongTo;
    // Closed by the user: it ends, and the next failure opens a new one.
    bool m_closed = false;
};

} // namespace kestrova
