#pragma once

// The "Terminal FFmpeg Output" window of one batch item: ffmpeg's console
// output of the item's job. One per item, made when the file is imported
// and kept in the item's newTerminalWindows; shown on request, never modal.

#include <QWidget>

class QPlainTextEdit;

namespace kestrova {

class TerminalWindow : public QWidget {
    Q_OBJECT
public:
    explicit TerminalWindow(QWidget* parent = nullptr);

    QPlainTextEdit* TextArea1 = nullptr;

    void setText(const QString& text);
    QString text() const;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace kestrova
