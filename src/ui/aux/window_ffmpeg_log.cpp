#include "ui/aux/window_ffmpeg_log.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>

#include "app/ui_services.h"
#include "ui/aux/aux_window.h"
#include "controls/anchors.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace kestrova {

WindowFFmpegLog::WindowFFmpegLog(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    aux::setUpWindow(this, QStringLiteral("WindowFFmpegLog"), QStringLiteral("FFmpeg Error Log"), true);
    m_content = aux::contentBelowMenuBar(this, QSize(DesignWidth, DesignHeight), QSize(300, 280));

    m_anchors = new Anchors(this);
    using E = Anchors::Edge;
    PushButton1 = aux::placeButton(*m_anchors, m_content, QStringLiteral("PushButton1"), QStringLiteral("OK"),
                                   {680, 353, 80, 26}, E::Right | E::Bottom);
    // "OK" is the window's default button: Enter closes it.
    PushButton1->setAutoDefault(true);
    PushButton1->setDefault(true);
    ffmpegErrorTxt = aux::makeTextArea(m_content, QStringLiteral("ffmpegErrorTxt"), true, 14);
    ffmpegErrorTxt->document()->setUndoRedoEnabled(false);
    // Read only, but the keys move through it (Ctrl+End to the end).
    ffmpegErrorTxt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    aux::place(*m_anchors, ffmpegErrorTxt, 0, 0, 780, 348, E::Left | E::Top | E::Right | E::Bottom);
    aux::setTabChain({ffmpegErrorTxt, PushButton1});
    connect(PushButton1, &QPushButton::clicked, this, &WindowFFmpegLog::PushButton1_Action);

    ApplySecondaryWindowBackground(this);
}

QString WindowFFmpegLog::failureLine(const QString& log)
{
    // ffmpeg names the failure last, after its banner and the reports of
    // the files: the last line that says what went wrong, else its last
    // line of all (a status line ends in a CR and counts as a line).
    static const char* const marks[] = {"rror", "nvalid", "No such", "not found", "ould not", "annot", "failed",
                                        "Unknown", "nsupported", "denied", "not supported"};
    const QStringList lines = log.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        for (const char* mark : marks) {
            if (line.contains(QLatin1String(mark)))
                return line;
        }
    }
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    }
    return QString();
}

WindowFFmpegLog* WindowFFmpegLog::showLog(const QString& log)
{
    auto* window = new WindowFFmpegLog(aux::ownerWindow());
    const QString failure = failureLine(log);
    window->ffmpegErrorTxt->setPlainText(
        failure.isEmpty() ? log : QStringLiteral("FFmpeg stopped: ") + failure + QStringLiteral("\n\n") + log);
    aux::centreOnScreen(window);
    window->show();
    window->raise();
    // The failure is at the end of ffmpeg's output: shown there, the
    // cursor with it, so that the keys go on from there.
    window->ffmpegErrorTxt->moveCursor(QTextCursor::End);
    window->ffmpegErrorTxt->ensureCursorVisible();
    QScrollBar* bar = window->ffmpegErrorTxt->verticalScrollBar();
    bar->setValue(bar->maximum());
    return window;
}

void WindowFFmpegLog::PushButton1_Action()
{
    close();
}

} // namespace kestrova
