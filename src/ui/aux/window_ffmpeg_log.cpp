#include "ui/aux/window_ffmpeg_log.h"

#include "app/ui_services.h"
#include "ui/aux/aux_window.h"
#include "controls/anchors.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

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
    aux::place(*m_anchors, ffmpegErrorTxt, 0, 0, 780, 348, E::Left | E::Top | E::Right | E::Bottom);
    aux::setTabChain({ffmpegErrorTxt, PushButton1});
    connect(PushButton1, &QPushButton::clicked, this, &WindowFFmpegLog::PushButton1_Action);

    ApplySecondaryWindowBackground(this);
}

QString WindowFFmpegLog::shownText(const QString& log)
{
    // The error is at the end: the tail is kept, and a line too long to lay
    // out at once keeps its beginning and its end.
    QString tail = log;
    if (tail.size() > MaxShownCharacters) {
        tail = tail.right(MaxShownCharacters);
        const qsizetype lineStart = tail.indexOf(QLatin1Char('\n'));
        if (lineStart >= 0 && lineStart < MaxShownLineCharacters)
            tail = tail.mid(lineStart + 1);
        tail = QStringLiteral("[... the first %1 characters of the log are left out ...]\n")
                   .arg(log.size() - tail.size())
               + tail;
    }
    QStringList lines = tail.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.size() <= MaxShownLineCharacters)
            continue;
        const qsizetype half = MaxShownLineCharacters / 2;
        line = line.left(half) + QStringLiteral(" [... %1 characters left out ...] ").arg(line.size() - 2 * half)
               + line.right(half);
    }
    return lines.join(QLatin1Char('\n'));
}

WindowFFmpegLog* WindowFFmpegLog::showLog(const QString& log)
{
    auto* window = new WindowFFmpegLog(aux::ownerWindow());
    window->ffmpegErrorTxt->setPlainText(shownText(log));
    aux::centreOnScreen(window);
    window->show();
    window->raise();
    return window;
}

void WindowFFmpegLog::PushButton1_Action()
{
    close();
}

} // namespace kestrova
