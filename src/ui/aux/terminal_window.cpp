/*
 * Shows, keeps, saves and prints the ffmpeg output of a batch item. An item's window is made only
 * when of() is first asked for it; until then setTextOf() holds the text compressed in a table,
 * and of() moves it into the new window. From then on text goes straight to setText(), which
 * appends where it can and scrolls to the end, or leaves the scrolling to showEvent() while the
 * window is hidden.
 */
#include "ui/aux/terminal_window.h"

#include "app/messages.h"
#include "app/ui_services.h"
#include "controls/anchors.h"
#include "platform/checked_save.h"
#include "platform/native_names.h"
#include "records/batch_item.h"
#include "ui/aux/aux_services.h"
#include "ui/aux/aux_window.h"
#include "ui/aux/terminal_print.h"

#include <QCoreApplication>
#include <QHash>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QWindow>

namespace kestrova {

std::shared_ptr<TerminalWindow> TerminalWindow::create(const BatchItemPtr& item)
{
    // Items may outlive the application object at the program's end: a
    // window is only deleted while there is one.
    return std::shared_ptr<TerminalWindow>(new TerminalWindow(item), [](TerminalWindow* window) {
        // Deletion waits for the event loop, so the last reference may be dropped while one of the
        // window's own handlers is still running.
        if (QCoreApplication::instance())
            window->deleteLater();
    });
}

namespace {

// The texts kept for items without a window.
struct KeptText {
    // Weak, so that a kept text does not keep its item alive; it also tells whether the address
    // used as the key still belongs to the same item.
    std::weak_ptr<BatchItem> item;
    QByteArray compressed;
};

QHash<const BatchItem*, KeptText>& keptTexts()
{
    static QHash<const BatchItem*, KeptText> texts;
    return texts;
}

// The first quarter and the last three quarters of the longest kept text,
// with a line that says what was left out between them.
QString boundedText(const QString& text)
{
    const qsizetype longest = TerminalWindow::LongestKeptText;
    if (text.size() <= longest)
        return text;
    // With a longest length of 1000, a text of 1200 keeps its first 250 and last 750 characters
    // and reports 200 left out. The added line comes on top of the limit.
    const qsizetype head = longest / 4;
    const qsizetype tail = longest - head;
    return text.left(head) + QStringLiteral("\n[... %1 characters left out ...]\n").arg(text.size() - head - tail)
        + text.right(tail);
}

} // namespace

TerminalWindow& TerminalWindow::of(const BatchItemPtr& item)
{
    BatchItem& it = requireObject(item, "item");
    if (!it.newTerminalWindows) {
        it.newTerminalWindows = create(item);
        const auto kept = keptTexts().find(&it);
        if (kept != keptTexts().end()) {
            // A new item can be given the address of one that has gone, so a match on the key
            // alone is not enough. The entry is erased either way, since from here on the window
            // holds the text.
            if (kept->item.lock() == item)
                it.newTerminalWindows->setText(QString::fromUtf8(qUncompress(kept->compressed)));
            keptTexts().erase(kept);
        }
    }
    return *it.newTerminalWindows;
}

void TerminalWindow::setTextOf(const BatchItemPtr& item, const QString& text)
{
    if (!item)
        return;
    // An existing window takes the text whole; the shortening applies only to texts kept in the
    // table.
    if (item->newTerminalWindows) {
        item->newTerminalWindows->setText(text);
        return;
    }
    auto& texts = keptTexts();
    if (text.isEmpty()) {
        texts.remove(item.get());
        return;
    }
    // Entries of items that have gone are dropped as the table grows.
    static qsizetype pruneAt = 64;
    if (texts.size() >= pruneAt) {
        for (auto it = texts.begin(); it != texts.end();)
            it = it->item.expired() ? texts.erase(it) : std::next(it);
        // The threshold follows the number of survivors, so a table of live items is not scanned
        // at every insert: 50 left gives 100 as the next limit, 10 left gives 64.
        pruneAt = qMax<qsizetype>(64, 2 * texts.size());
    }
    // zlib's fastest level: a job's log is kept as it ends, and its many
    // like status lines shrink well at any level.
    texts.insert(item.get(), KeptText{item, qCompress(boundedText(text).toUtf8(), 1)});
}

TerminalWindow::TerminalWindow(const BatchItemPtr& item)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_item(item)
{
    aux::setUpWindow(this, QStringLiteral("TerminalWindow"), QStringLiteral("Terminal FFmpeg Output"), false);
    resize(DesignWidth, DesignHeight);
    setMinimumSize(400, 200);

    m_anchors = new Anchors(this);
    using E = Anchors::Edge;
    TerminalScreen = aux::makeTextArea(this, QStringLiteral("TerminalScreen"), true, 14);
    // Without this the document would record each appended piece for undo.
    TerminalScreen->document()->setUndoRedoEnabled(false);
    aux::place(*m_anchors, TerminalScreen, 0, 30, 600, 379, E::Left | E::Top | E::Right | E::Bottom);
    SaveButton = aux::placeButton(*m_anchors, this, QStringLiteral("SaveButton"), QStringLiteral("Save"),
                                  {20, 3, 80, 24}, E::Left | E::Top);
    PrintButton = aux::placeButton(*m_anchors, this, QStringLiteral("PrintButton"), QStringLiteral("Print"),
                                   {112, 3, 80, 24}, E::Left | E::Top);
    ClearButton = aux::placeButton(*m_anchors, this, QStringLiteral("ClearButton"), QStringLiteral("Clear"),
                                   {204, 3, 80, 24}, E::Left | E::Top);
    aux::setTabChain({TerminalScreen, SaveButton, PrintButton, ClearButton});

    connect(SaveButton, &QPushButton::clicked, this, &TerminalWindow::SaveButton_Action);
    connect(PrintButton, &QPushButton::clicked, this, &TerminalWindow::PrintButton_Action);
    connect(ClearButton, &QPushButton::clicked, this, &TerminalWindow::ClearButton_Action);

    applySecondaryWindowBackground(this);
}

TerminalWindow::~TerminalWindow() = default;

void TerminalWindow::setText(const QString& text)
{
    // An unchanged text leaves the view where the user scrolled it.
    if (text == m_text)
        return;
    {
        // Output normally grows at its end, so only the new part is inserted and the rest of the
        // document is left alone. After a clear any text counts as grown, because every string
        // starts with the empty one.
        const bool grew = text.size() > m_text.size() && text.startsWith(m_text);
        if (grew) {
            QString tail = text.mid(m_text.size());
            // A CR LF cut between two refreshes still ends one line.
            if (m_text.endsWith(QLatin1Char('\r')) && tail.startsWith(QLatin1Char('\n')))
                tail.remove(0, 1);
            QTextCursor end(TerminalScreen->document());
            end.movePosition(QTextCursor::End);
            // A file name's bytes that are not UTF-8 read as Latin-1.
            end.insertText(platform::shownName(tail));
        } else {
            TerminalScreen->setPlainText(platform::shownName(text));
        }
        // Holds the text as received, not as shown, because the next call compares its own
        // unconverted text with it.
        m_text = text;
    }
    if (isVisible())
        TerminalScreen_SelChange();
    else
        m_followPending = true;
}

void TerminalWindow::TerminalScreen_SelChange()
{
    m_followPending = false;
    const QTextBlock last = TerminalScreen->document()->lastBlock();
    // A block that is not laid out yet reports no lines, hence the minimum of one.
    const int linesInLast = last.layout() ? qMax(1, last.layout()->lineCount()) : 1;
    int line = last.firstLineNumber() + linesInLast - 1;
    if (line >= 3)
        --line;
    TerminalScreen->verticalScrollBar()->setValue(line);
}

bool TerminalWindow::itemIsConverting() const
{
    // The item may be gone while its window is still there; that counts as not converting, so Save
    // and Print still work on the text held here.
    const BatchItemPtr it = item();
    return it && it->IsConverting;
}

void TerminalWindow::SaveButton_Action()
{
    if (itemIsConverting())
        return;
    // The answer arrives through a callback, and the window may have been deleted by then; the
    // guarded pointer is null in that case.
    QPointer<TerminalWindow> self(this);
    aux::askPlainSaveFileName(this, [self](const QString& path) {
        // A job may have started while the dialog was open.
        if (self && !self->itemIsConverting())
            self->saveTo(path);
    });
}

void TerminalWindow::saveTo(const QString& path)
{
    // saveFile() gives a reason only when it fails, so a successful save shows no message.
    if (const std::optional<QString> reason = platform::saveFile(path, platform::shownName(m_text).toUtf8()))
        showMessageBox(QStringLiteral("The log file could not be created."),
                       platform::saveFailureMessage(path, *reason), this);
}

void TerminalWindow::PrintButton_Action()
{
    if (itemIsConverting())
        return;
    QPointer<TerminalWindow> self(this);
    aux::askPrinterAndPrint([self](QPrinter& printer) {
        if (self && !self->itemIsConverting())
            self->PrintText(printer);
    });
}

int TerminalWindow::PrintText(QPrinter& printer)
{
    return aux::printTextOn(printer, platform::shownName(m_text), TerminalScreen->font());
}

void TerminalWindow::ClearButton_Action()
{
    // The item holds its own copy of the output, which setText() does not touch, so both are
    // emptied.
    if (const BatchItemPtr it = item())
        it->EncodeTerminalOutput.clear();
    setText(QString());
}

void TerminalWindow::closeEvent(QCloseEvent* event)
{
    aux::hideUnlessQuitting(this, event);
}

void TerminalWindow::showEvent(QShowEvent* event)
{
    // It floats over the main window.
    if (QWidget* owner = aux::ownerWindow(); owner && windowHandle() && owner->windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
    QWidget::showEvent(event);
    // Catches up on the scrolling that setText() put off while the window was hidden. If no new
    // text came in, the view stays where the user left it.
    if (m_followPending)
        TerminalScreen_SelChange();
}

} // namespace kestrova
