#include "ui/aux/terminal_window.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrova {

TerminalWindow::TerminalWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TerminalWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Terminal FFmpeg Output"));
    resize(640, 400);
    TextArea1 = new QPlainTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TextArea1);
}

void TerminalWindow::setText(const QString& text)
{
    if (TextArea1->toPlainText() != text)
        TextArea1->setPlainText(text);
}

QString TerminalWindow::text() const
{
    return TextArea1->toPlainText();
}

void TerminalWindow::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

} // namespace kestrova
