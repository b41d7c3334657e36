#include "ui/aux/window_ffmpeg_line_edit.h"

#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "controls/anchors.h"
#include "records/batch_item.h"
#include "ui/aux/aux_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace kestrova {

WindowFFMPGLineEdit& WindowFFMPGLineEdit::instance()
{
    return reach([] { return new WindowFFMPGLineEdit; });
}

WindowFFMPGLineEdit::WindowFFMPGLineEdit()
    : QDialog(aux::ownerWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Closed, it is destroyed after its wait (editCommandLine).
    aux::setUpWindow(this, QStringLiteral("WindowFFMPGLineEdit"), QStringLiteral("FFmpeg Command Line"), false);
    setModal(true);
    setSizeGripEnabled(false);
    m_content = aux::contentBelowMenuBar(this, QSize(DesignWidth, DesignHeight), QSize(400, 150));

    m_anchors = new Anchors(this);
    using E = Anchors::Edge;
    FFmpegCommandLineText = aux::makeTextArea(m_content, QStringLiteral("FFmpegCommandLineText"), false, 14);
    aux::place(*m_anchors, FFmpegCommandLineText, 0, 0, 746, 281, E::Left | E::Top | E::Right | E::Bottom);
    QuitButton = aux::placeButton(*m_anchors, m_content, QStringLiteral("QuitButton"), QStringLiteral("Quit"),
                                  {16, 286, 80, 25}, E::Left | E::Bottom);
    RestoreButton = aux::placeButton(*m_anchors, m_content, QStringLiteral("RestoreButton"), QStringLiteral("Restore"),
                                     {558, 286, 80, 25}, E::Right | E::Bottom);
    UseButton = aux::placeButton(*m_anchors, m_content, QStringLiteral("UseButton"), QStringLiteral("Use"),
                                 {650, 286, 80, 25}, E::Right | E::Bottom);
    aux::setTabChain({FFmpegCommandLineText, QuitButton, RestoreButton, UseButton});

    connect(QuitButton, &QPushButton::clicked, this, &WindowFFMPGLineEdit::QuitButton_Action);
    connect(RestoreButton, &QPushButton::clicked, this, &WindowFFMPGLineEdit::RestoreButton_Action);
    connect(UseButton, &QPushButton::clicked, this, &WindowFFMPGLineEdit::UseButton_Action);

    applySecondaryWindowBackground(this);
}

WindowFFMPGLineEdit::~WindowFFMPGLineEdit() = default;

void WindowFFMPGLineEdit::setItem(const BatchItemPtr& item)
{
    m_item = item;
    batchnumber = BatchItems.indexOf(item);
}

bool WindowFFMPGLineEdit::editCommandLine(const BatchItemPtr& item)
{
    if (!item)
        return false;
    WindowFFMPGLineEdit& window = instance();
    window.FFmpegCommandLineText->setPlainText(item->plan.encodeLine);
    window.setItem(item);
    // Held here: the window may be gone when the wait ends.
    bool cancelled = false;
    window.m_cancelled = &cancelled;
    aux::centreOnScreen(&window);
    // The one wait of a job's start: the start goes on when the user has
    // decided.
    window.exec();
    // Closed: the next start gets a new window.
    if (WindowFFMPGLineEdit* open = existing())
        delete open;
    return cancelled;
}

void WindowFFMPGLineEdit::QuitButton_Action()
{
    if (m_cancelled)
        *m_cancelled = true;
    done(QDialog::Rejected);
}

void WindowFFMPGLineEdit::RestoreButton_Action()
{
    if (const BatchItemPtr it = item())
        FFmpegCommandLineText->setPlainText(it->plan.encodeLine);
}

void WindowFFMPGLineEdit::UseButton_Action()
{
    const BatchItemPtr it = item();
    if (!it) {
        // The item has gone: there is nothing to start.
        QuitButton_Action();
        return;
    }
    // The raw text: the plain-text view would turn no-break spaces (a file
    // name may hold one) into blanks, which split the argument.
    QString line = FFmpegCommandLineText->document()->toRawText();
    line.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // A line of the user's own is held to what it writes, not to the
    // streams the build planned.
    if (line != it->plan.encodeLine)
        it->plan.planned = {};
    it->plan.encodeLine = line;
    done(QDialog::Accepted);
}

void WindowFFMPGLineEdit::reject()
{
    QuitButton_Action();
}

} // namespace kestrova
