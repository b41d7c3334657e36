#pragma once

// The "Terminal FFmpeg Output" window of one batch item: ffmpeg's console
// output of the item's latest job, which it can save, print and clear. One
// per item, kept in the item's newTerminalWindows: made hidden when it is
// first needed (the row's terminal button or the start of a job), so that
// a large batch does not hold a window per item. The terminal button shows
// it, its close box hides it again. It floats over the main window and is
// never modal.
//
// The window belongs to its item: it keeps the item's handle (not owning
// it) and its buttons act on that item wherever its row stands now. The
// engine refreshes its text (setText) on every tick of a job while it is
// visible and once at each job's end.

#include "records/records_fwd.h"

#include <QWidget>

class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace kestrova {

class Anchors;

class TerminalWindow : public QWidget {
    Q_OBJECT
public:
    // A hidden window for `item`, owned by the handle returned; it is
    // deleted with the last handle while the application runs.
    static std::shared_ptr<TerminalWindow> create(const BatchItemPtr& item);
    // The item's window, made (hidden) when it has none yet; it shows the
    // text kept for the item meanwhile (setTextOf).
    static TerminalWindow& of(const BatchItemPtr& item);
    // The text of the item's latest job (the engine's refresh): into the
    // item's window when it has one, else kept for it compressed (a text
    // longer than LongestKeptText cut in its middle) until a window is
    // made. A batch of thousands of finished jobs keeps no window each.
    static void setTextOf(const BatchItemPtr& item, const QString& text);
    static constexpr qsizetype LongestKeptText = qsizetype{128} * 1024;

    explicit TerminalWindow(const BatchItemPtr& item = {});
    ~TerminalWindow() override;

    static constexpr int DesignWidth = 600;
    static constexpr int DesignHeight = 410;

    // The row of the item when its latest job started (kept for the
    // engine's record; the buttons use the item's handle).
    qint64 TerminalBatchNumber = 0;

    QPlainTextEdit* TerminalScreen = nullptr;
    QPushButton* SaveButton = nullptr;  // "Save"
    QPushButton* PrintButton = nullptr; // "Print"
    QPushButton* ClearButton = nullptr; // "Clear"

    // The window's item; null when it has gone.
    BatchItemPtr item() const { return m_item.lock(); }

    // Replaces the text shown (the engine's refresh). While the text only
    // grew, the new part is appended, so that the user's selection stays;
    // then the view follows the end of the text.
    void setText(const QString& text);
    // The text shown, exactly as it was set.
    QString text() const { return m_text; }

    // The follow rule: the last line of a text of up to three lines, else
    // the line before the last, becomes the first visible line (as far as
    // the view can scroll).
    void TerminalScreen_SelChange();
    void SaveButton_Action();  // Save
    void PrintButton_Action(); // Print
    void ClearButton_Action(); // Clear
    // Prints the text on `printer`; returns the pages printed.
    int PrintText(QPrinter& printer);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool itemIsConverting() const;
    void saveTo(const QString& path);

    std::weak_ptr<BatchItem> m_item;
    Anchors* m_anchors = nullptr;
    QString m_text;
    bool m_followPending = false;
};

} // namespace kestrova
