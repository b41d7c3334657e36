#pragma once

// The please-wait box shown above every window while added files are
// probed and imported on the main thread. There is at most one.
//
// It never takes the focus, and it steps aside for a dialog: while a
// dialog or message box that opened after it shows (a question of the
// import, a refusal), the box is hidden, and it comes back when the last
// such dialog has closed.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;

namespace kestrova {

class WindowWait : public QWidget {
    Q_OBJECT
public:
    // The one wait window, made (and so opened) when none is open.
    static WindowWait* instance();
    // The open wait window, or nullptr.
    static WindowWait* existing();
    // Closes the wait window when one is open.
    static void closeIfOpen();

    // Where the box goes for a main window with this frame: its left edge 200
    // left of the frame's centre, its top 80 above it, truncated toward zero.
    static QPoint placementFor(const QRect& mainFrame);
    // Opens the box at that place and paints it at once. A caller that goes
    // on to block the main thread lets pending events run for a moment first.
    static WindowWait* showOver(const QRect& mainFrame);

    QLabel* messageLabel() const { return m_label; }
    // True while a dialog has put the box aside.
    bool isSteppedAside() const { return !m_dialogs.isEmpty(); }

    static constexpr const char* Text = "Please Wait.  Importing and analyzing ..";

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowWait();
    void dialogGone(QObject* dialog);

    QLabel* m_label;
    QList<QObject*> m_dialogs; // the dialogs it stepped aside for
};

} // namespace kestrova
