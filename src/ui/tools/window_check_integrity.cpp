/*
 * Runs an IntegrityCheck over one item's source and streams its output into a read-only log. The
 * window is either idle or checking, as m_check->isRunning() tells. While idle, setItem may swap
 * the item and the button starts a run; while checking, the item, the log type and the window's
 * closing are held and the same button asks for a stop. CheckButton_Action sets the controls for a
 * run, and checkEnded, called by the finished signal, puts them back.
 */
#include "ui/tools/window_check_integrity.h"

#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/anchors.h"
#include "platform/native_names.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "tools/integrity_check.h"
#include "ui/tools/tool_window_controls.h"

#include <QCloseEvent>
#include <QProgressBar>

namespace kestrova {

using toolwindow::placed;

WindowCheckIntegrity::WindowCheckIntegrity()
    : SingleWindow(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("WindowCheckIntegrity"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose);
    setShownTitle(*this, QStringLiteral("Check Integrity"));
    resize(600, 400);
    setMinimumSize(400, 250);
    CheckButton = placed(new PushButton(QStringLiteral("Check Integrity"), this), "CheckButton", {20, 14, 195, 26});
    PopupMenuLogType = placed(new PopupMenu(this), "PopupMenuLogType", {227, 14, 353, 20});
    PopupMenuLogType->addRows({QStringLiteral("Show all errors"), QStringLiteral("Show all warnings and errors"),
                               QStringLiteral("Show warnings, errors and informative messages"),
                               QStringLiteral("Show warnings, errors and informative messages more verbose"),
                               QStringLiteral("Show everything, including debugging information")});
    // The row index is what integrity::levelWord gets, so the order of these rows carries meaning:
    // a row put in between would shift the level of those after it.
    PopupMenuLogType->setSelectedRowIndex(1);
    TextAreaLog = placed(new TextArea(this), "TextAreaLog", {0, 52, 600, 324}, false);
    TextAreaLog->setReadOnly(true);
    TextAreaLog->setFrameShape(QFrame::NoFrame);
    QPalette log = TextAreaLog->palette();
    log.setColor(QPalette::Base, Qt::white);
    log.setColor(QPalette::Text, Qt::black);
    TextAreaLog->setPalette(log);
    CheckProgressBar = placed(new QProgressBar(this), "CheckProgressBar", {0, 377, 600, 25}, false);
    // An empty range makes the bar a busy indicator with no percentage.
    CheckProgressBar->setRange(0, 0);
    CheckProgressBar->hide();
    CheckProgressBar->setEnabled(false);
    setTabOrder(PopupMenuLogType, CheckButton);
    setTabOrder(CheckButton, TextAreaLog);

    m_anchors = new Anchors(this);
    m_anchors->lock(CheckButton, Anchors::Top | Anchors::Left);
    m_anchors->lock(PopupMenuLogType, Anchors::Top | Anchors::Right);
    m_anchors->lock(TextAreaLog, Anchors::Top | Anchors::Left | Anchors::Bottom | Anchors::Right);
    m_anchors->lock(CheckProgressBar, Anchors::Left | Anchors::Right | Anchors::Bottom);

    m_check = new IntegrityCheck(this);
    // ffmpeg's output is added as it comes; the log is never rewritten
    // whole (a debug log grows large).
    connect(m_check, &IntegrityCheck::output, this,
            [this](const QString& chunk) { TextAreaLog->appendText(platform::shownName(chunk)); });
    connect(m_check, &IntegrityCheck::finished, this, &WindowCheckIntegrity::checkEnded);
    connect(CheckButton, &PushButton::clicked, this, &WindowCheckIntegrity::CheckButton_Action);
    applySecondaryWindowBackground(this);
    // This needs m_check to exist already, because setItem asks isChecking, which reads it.
    if (const BatchItemPtr selected = selectedItem())
        setItem(selected);
}

void WindowCheckIntegrity::setItem(const BatchItemPtr& item)
{
    // The log belongs to the running check; showItem would overwrite it.
    if (isChecking())
        return;
    m_item = item;
    showItem();
}

void WindowCheckIntegrity::showItem()
{
    // An item without a source, or no item, leaves the name empty, which gives the plain title and
    // an empty log.
    const QString name =
        m_item && m_item->sourcePath ? platform::shownName(m_item->sourcePath->nativePath()) : QString();
    setShownTitle(*this,
                  name.isEmpty()
                      ? QStringLiteral("Check Integrity")
                      : QStringLiteral("Check Integrity - ") + platform::shownName(m_item->sourcePath->name()));
    TextAreaLog->setText(name.isEmpty() ? QString() : QStringLiteral("File: ") + name + QLatin1Char('\n'));
}

bool WindowCheckIntegrity::isChecking() const
{
    return m_check->isRunning();
}

void WindowCheckIntegrity::CheckButton_Action()
{
    if (isChecking()) {
        // The controls are not reset here; checkEnded does that when the check reports its end.
        m_check->stop();
        return;
    }
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || !m_item)
        return;
    // m_item keeps the item alive after its removal from the list, so a valid handle does not
    // prove that it is still listed.
    if (BatchItems.indexOf(m_item) < 0) {
        TextAreaLog->setText(QStringLiteral("The file is no longer in the batch list."));
        return;
    }
    const File source = m_item->sourcePath;
    if (!source)
        return;
    // The summary uses this copy, so it names the file the check began with even if the item's
    // sourcePath is replaced meanwhile.
    m_checkedFile = source->nativePath();
    TextAreaLog->setText(QStringLiteral("File: ") + platform::shownName(m_checkedFile) + QLatin1Char('\n'));
    CheckProgressBar->show();
    CheckProgressBar->setEnabled(true);
    // The level is read once, at the start, so a change during the run would have no effect on it.
    PopupMenuLogType->setEnabled(false);
    CheckButton->setText(QStringLiteral("Stop Checking"));
    m_check->start(ffmpegCapabilities().CurrentFFmpegExecutable->path(), source->path(),
                   integrity::levelWord(PopupMenuLogType->selectedRowIndex()));
}

void WindowCheckIntegrity::checkEnded(bool stopped)
{
    TextAreaLog->appendText(QStringLiteral("\n\n\n")
                            + platform::shownName(integrity::summary(m_checkedFile, m_check->errors(), stopped)));
    CheckProgressBar->hide();
    CheckProgressBar->setEnabled(false);
    PopupMenuLogType->setEnabled(true);
    CheckButton->setEnabled(true);
    CheckButton->setText(QStringLiteral("Check Integrity"));
}

void WindowCheckIntegrity::closeEvent(QCloseEvent* event)
{
    // An accepted close would delete the window, and m_check with it, in the middle of a run. The
    // check has to end first.
    if (isChecking()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace kestrova
