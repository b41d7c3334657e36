#include "ui/aux/window_ffmpeg_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>

#include "app/ui_services.h"
#include "controls/anchors.h"
#include "platform/native_names.h"
#include "ui/aux/aux_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace kestrova {

namespace {

// Where the user is at work in a window the log would cover: a modal one
// (the chooser, a message box that waits for its answer) or a dialog with
// the keys (a message that does not wait).
bool userIsInADialog()
{
    return QApplication::activeModalWidget() || qobject_cast<QDialog*>(QApplication::activeWindow());
}

} // namespace

WindowFFmpegLog::WindowFFmpegLog(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    aux::setUpWindow(this, QStringLiteral("WindowFFmpegLog"), QStringLiteral("FFmpeg Error Log"), true);
    m_content = aux::contentBelowMenuBar(this, QSize(DesignWidth, DesignHeight), QSize(300, 280));

    m_anchors = new Anchors(this);
    using E = Anchors::Edge;
    OKButton = aux::placeButton(*m_anchors, m_content, QStringLiteral("OKButton"), QStringLiteral("OK"),
                                {680, 353, 80, 26}, E::Right | E::Bottom);
    // "OK" is the window's default button: Enter closes it.
    OKButton->setAutoDefault(true);
    OKButton->setDefault(true);
    ffmpegErrorTxt = aux::makeTextArea(m_content, QStringLiteral("ffmpegErrorTxt"), true, 14);
    ffmpegErrorTxt->document()->setUndoRedoEnabled(false);
    // Read only, but the keys move through it (Ctrl+End to the end).
    ffmpegErrorTxt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    aux::place(*m_anchors, ffmpegErrorTxt, 0, 0, 780, 348, E::Left | E::Top | E::Right | E::Bottom);
    aux::setTabChain({ffmpegErrorTxt, OKButton});
    connect(OKButton, &QPushButton::clicked, this, &WindowFFmpegLog::OKButton_Action);

    applySecondaryWindowBackground(this);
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
        tail =
            QStringLiteral("[... the first %1 characters of the log are left out ...]\n").arg(log.size() - tail.size())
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

QString WindowFFmpegLog::outsideCause(const QString& log)
{
    for (const char* cause : {"No space left on device", "Disk quota exceeded", "Read-only file system"}) {
        if (log.contains(QLatin1String(cause)))
            return QLatin1String(cause);
    }
    return {};
}

QString WindowFFmpegLog::failureLine(const QString& log)
{
    // ffmpeg names the failure last, after its banner and the reports of
    // the files: the last line that says what went wrong, else its last
    // line of all (a status line ends in a CR and counts as a line).
    static const char* const marks[] = {"rror",   "nvalid",  "No such",    "not found", "ould not",     "annot",
                                        "failed", "Unknown", "nsupported", "denied",    "not supported"};
    // A full disk, or a folder that cannot be written, is named first: the
    // encoder's statistics that follow it say nothing of why.
    if (QString cause = outsideCause(log); !cause.isEmpty())
        return cause;
    const QStringList lines = log.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = it->trimmed();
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

void WindowFFmpegLog::add(const Failure& failure)
{
    // The failure is read from the bounded text, so that it is a line that
    // can be laid out too.
    Shown shown;
    shown.source = failure.source;
    shown.text = shownText(failure.log);
    shown.headline = failure.reason.isEmpty() ? failureLine(shown.text) : failure.reason;
    shown.outside = !outsideCause(shown.text).isEmpty();
    m_failures.push_back(std::move(shown));
}

QString WindowFFmpegLog::composedText() const
{
    const auto one = [](const Shown& failure) {
        QString text = failure.headline.isEmpty()
            ? failure.text
            : QStringLiteral("FFmpeg stopped: ") + failure.headline + QStringLiteral("\n\n") + failure.text;
        // The window opens at the end: a cause outside the files is said
        // there too, after the encoder's statistics.
        if (failure.outside)
            text += QStringLiteral("\n\nFFmpeg stopped: ") + failure.headline;
        return text;
    };
    if (m_failures.size() == 1)
        return one(m_failures.front());
    const auto named = [](const Shown& failure) {
        return failure.source.isEmpty() ? QStringLiteral("(no source)") : failure.source;
    };
    QString text = QStringLiteral("%1 jobs failed:\n").arg(m_failures.size());
    for (const Shown& failure : m_failures)
        text += named(failure) + QStringLiteral(": ") + failure.headline + QLatin1Char('\n');
    // The latest logs, whole, as far as they go within the bound.
    QStringList logs;
    qsizetype size = 0;
    size_t first = m_failures.size();
    while (first > 0) {
        const Shown& failure = m_failures[first - 1];
        const QString log = QStringLiteral("\n--- ") + named(failure) + QStringLiteral(" ---\n") + one(failure);
        if (!logs.isEmpty() && size + log.size() > MaxCollectedCharacters)
            break;
        size += log.size();
        logs.prepend(log);
        --first;
    }
    if (first > 0)
        text += QStringLiteral("\n[... the logs of the first %1 failures are left out ...]\n").arg(first);
    return text + logs.join(QLatin1Char('\n'));
}

WindowFFmpegLog* WindowFFmpegLog::existing()
{
    return s_open && !s_open->m_closed ? s_open.data() : nullptr;
}

void WindowFFmpegLog::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}

void WindowFFmpegLog::showTheEnd()
{
    // The failure is at the end of ffmpeg's output: shown there, the
    // cursor with it, so that the keys go on from there once the user is
    // in the window.
    ffmpegErrorTxt->moveCursor(QTextCursor::End);
    ffmpegErrorTxt->ensureCursorVisible();
    QScrollBar* bar = ffmpegErrorTxt->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void WindowFFmpegLog::showWhereItCoversNoDialog()
{
    if (isVisible())
        return;
    if (userIsInADialog()) {
        // Looked at again a moment later: a dialog's close gives the keys
        // back to whichever window the platform chooses, or to none.
        if (!m_dialogWait) {
            m_dialogWait = new QTimer(this);
            m_dialogWait->setInterval(DialogLookMs);
            connect(m_dialogWait, &QTimer::timeout, this, &WindowFFmpegLog::showWhereItCoversNoDialog);
        }
        m_dialogWait->start();
        return;
    }
    if (m_dialogWait)
        m_dialogWait->stop();
    // The window the user is in keeps the keys: where the platform makes
    // every window it shows the active one, before it is drawn, they go
    // back there at once (an activation after the window is on the screen
    // is the user's own); with none active (a dialog just closed), to the
    // window the log belongs to.
    m_keysBelongTo = QApplication::activeWindow() ? QApplication::activeWindow() : parentWidget();
    show();
    windowHandle()->installEventFilter(this);
    showTheEnd();
}

bool WindowFFmpegLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        m_keysBelongTo = nullptr;
        windowHandle()->removeEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

bool WindowFFmpegLog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_keysBelongTo && m_keysBelongTo != this) {
        const QPointer<QWidget> back = std::exchange(m_keysBelongTo, nullptr);
        QTimer::singleShot(0, back, [back] { back->activateWindow(); });
    }
    return QWidget::event(event);
}

WindowFFmpegLog* WindowFFmpegLog::showFailure(const Failure& failure)
{
    if (!existing()) {
        s_open = new WindowFFmpegLog(aux::ownerWindow());
        aux::centreOnScreen(s_open);
        s_open->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    WindowFFmpegLog& window = *s_open;
    window.add(failure);
    window.ffmpegErrorTxt->setPlainText(platform::shownName(window.composedText()));
    window.showWhereItCoversNoDialog();
    window.showTheEnd();
    return &window;
}

WindowFFmpegLog* WindowFFmpegLog::showLog(const QString& log)
{
    return showFailure(Failure{log, QString(), QString()});
}

void WindowFFmpegLog::OKButton_Action()
{
    close();
}

} // namespace kestrova
