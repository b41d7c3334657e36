// The terminal output window of a batch item: how the engine's refreshes
// reach it, Save, Print and Clear, and a real job feeding it.

#include "aux_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/encode_starter.h"
#include "support/start_support.h"
#include "ui/aux/terminal_print.h"
#include "ui/aux/terminal_window.h"
#include "ui/main/batch_list_view.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace kestrova::test {
namespace {

class TerminalWindowTest : public AuxTest {
protected:
    // A shown window for a new item.
    std::shared_ptr<TerminalWindow> shownWindow(const BatchItemPtr& item)
    {
        auto window = TerminalWindow::create(item);
        item->newTerminalWindows = window;
        window->show();
        return window;
    }

    static QString lines(int from, int to)
    {
        QString text;
        for (int i = from; i < to; ++i)
            text += QStringLiteral("frame=%1 fps=25 q=28.0 size=%2kB time=00:00:01.00 bitrate=99.9kbits/s\n")
                        .arg(i)
                        .arg(i * 3);
        return text;
    }

    // True when the end of the text is inside the visible part of the area.
    static bool endInView(QPlainTextEdit* area)
    {
        QTextCursor end(area->document());
        end.movePosition(QTextCursor::End);
        return area->viewport()->rect().contains(area->cursorRect(end).center());
    }

    static int pdfPages(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray pdf = file.readAll();
        // Every page object, not the page tree ("/Type /Pages").
        return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page/") + pdf.count("/Type /Page>")
                   + pdf.count("/Type /Page "));
    }
};

TEST_F(TerminalWindowTest, ARefreshAppendsWhatGrewKeepsTheSelectionAndFollowsTheEnd)
{
    const BatchItemPtr item = addItem();
    auto window = shownWindow(item);
    QPlainTextEdit* area = window->TerminalScreen;
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Terminal FFmpeg Output"));

    // A text of up to three lines starts at its top.
    window->setText(lines(0, 3));
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);

    window->setText(lines(0, 200));
    EXPECT_TRUE(endInView(area));
    EXPECT_GT(area->verticalScrollBar()->value(), 0);

    QTextCursor selection(area->document());
    selection.setPosition(100);
    selection.setPosition(140, QTextCursor::KeepAnchor);
    area->setTextCursor(selection);
    const QString selected = area->textCursor().selectedText();

    // The output grew: the selection stays and the end is in view.
    window->setText(lines(0, 400));
    EXPECT_EQ(area->textCursor().selectionStart(), 100);
    EXPECT_EQ(area->textCursor().selectionEnd(), 140);
    EXPECT_EQ(area->textCursor().selectedText(), selected);
    EXPECT_TRUE(endInView(area));
    EXPECT_EQ(area->toPlainText(), lines(0, 400));
    EXPECT_EQ(window->text(), lines(0, 400));

    // Another text (a new job) replaces the old one whole.
    window->setText(QStringLiteral("new job\n") + lines(0, 5));
    EXPECT_EQ(area->toPlainText(), QStringLiteral("new job\n") + lines(0, 5));

    // Refreshed while hidden, it follows the end once shown again.
    window->hide();
    window->setText(lines(0, 300));
    window->show();
    EXPECT_TRUE(endInView(area));

    // The close box only hides it; it keeps its text.
    EXPECT_FALSE(userCloses(window.get()));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->text(), lines(0, 300));
    // The program's own close (quitting) is not held up.
    window->show();
    EXPECT_TRUE(window->close());
}

TEST_F(TerminalWindowTest, SaveWritesTheTextByteForByteAndReportsAFileThatCannotBeMade)
{
    const BatchItemPtr item = addItem();
    auto window = shownWindow(item);
    // Line ends of every kind and text beyond ASCII, as ffmpeg writes it.
    const QString text = QStringLiteral("Input #0, mov, from 'Caf\u00e9 \u65e5\u672c.mov':\r\n"
                                        "frame=1\rframe=2\rframe=3\n  Stream #0:0: Video\n");
    window->setText(text);

    saveAnswer = m_dir.filePath(QStringLiteral("log.txt"));
    window->SaveButton->click();
    EXPECT_EQ(saveDialogs, 1);
    QFile saved(saveAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), text.toUtf8());
    saved.close();

    // A folder that is not there.
    saveAnswer = m_dir.filePath(QStringLiteral("missing/log.txt"));
    window->SaveButton->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("The log file could not be created.")});
    EXPECT_FALSE(QFile::exists(saveAnswer));
    EXPECT_EQ(window->text(), text);

    // While the item converts nothing is asked or written.
    item->IsConverting = true;
    window->SaveButton->click();
    window->PrintButton->click();
    EXPECT_EQ(saveDialogs, 2);
    EXPECT_EQ(printDialogs, 0);
    item->IsConverting = false;

    // An empty window gives an empty file; a cancelled dialog writes nothing.
    window->setText(QString());
    saveAnswer = m_dir.filePath(QStringLiteral("empty.txt"));
    window->SaveButton->click();
    EXPECT_TRUE(QFile::exists(saveAnswer));
    EXPECT_EQ(QFileInfo(saveAnswer).size(), 0);
    saveAnswer.clear();
    window->SaveButton->click();
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(TerminalWindowTest, ClearEmptiesItsOwnItemWhereverItsRowNowStands)
{
    const BatchItemPtr first = addItem();
    const BatchItemPtr second = addItem();
    const BatchItemPtr own = addItem();
    for (const BatchItemPtr& item : {first, second, own})
        item->EncodeTerminalOutput = QStringLiteral("output of row %1").arg(BatchItems.indexOf(item));
    auto window = shownWindow(own);
    window->TerminalBatchNumber = 2;
    window->setText(own->EncodeTerminalOutput);

    // The rows above go: its old row now lies beyond the end of the list.
    BatchItems.removeAt(0);
    BatchItems.removeAt(0);
    window->ClearButton->click();
    EXPECT_TRUE(own->EncodeTerminalOutput.isEmpty());
    EXPECT_TRUE(window->TerminalScreen->toPlainText().isEmpty());
    EXPECT_EQ(first->EncodeTerminalOutput, QStringLiteral("output of row 0"));
    EXPECT_EQ(second->EncodeTerminalOutput, QStringLiteral("output of row 1"));

    // Clear works while a job runs too; the next refresh shows what came after.
    own->IsConverting = true;
    window->setText(QStringLiteral("before the clear\n"));
    window->ClearButton->click();
    own->EncodeTerminalOutput += QStringLiteral("after the clear\n");
    window->setText(own->EncodeTerminalOutput);
    EXPECT_EQ(window->TerminalScreen->toPlainText(), QStringLiteral("after the clear\n"));
}

TEST_F(TerminalWindowTest, ALongTextPrintsOnSeveralPagesAndACancelledDialogPrintsNothing)
{
    const BatchItemPtr item = addItem();
    auto window = shownWindow(item);
    window->setText(lines(0, 150));
    const QList<int> blocks = aux::printBlocks(window->text(), window->TerminalScreen->font());
    ASSERT_GE(blocks.size(), 3);
    int printedLines = 0;
    for (int count : blocks)
        printedLines += count;
    // Each line of 80 characters wraps once or more at 540 points.
    EXPECT_GE(printedLines, 150);

    printAnswer = m_dir.filePath(QStringLiteral("long.pdf"));
    window->PrintButton->click();
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(pdfPages(printAnswer), blocks.size());

    window->setText(QStringLiteral("one line"));
    printAnswer = m_dir.filePath(QStringLiteral("short.pdf"));
    window->PrintButton->click();
    EXPECT_EQ(pdfPages(printAnswer), 1);

    printAnswer.clear();
    window->PrintButton->click();
    EXPECT_EQ(printDialogs, 3);
}

TEST_F(TerminalWindowTest, AJobFeedsTheWindowWhileVisibleAndOnceAtItsEnd)
{
    if (!haveFFmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    MainWindow& main = windowWithFFmpeg();
    const BatchItemPtr item = importClip(QStringLiteral("source clip.mov"), 2.0);
    ASSERT_NE(item, nullptr);
    // No window is made until one is needed.
    EXPECT_FALSE(item->newTerminalWindows);

    // The row's terminal button makes it and titles it with the source's name.
    main.show();
    TerminalButtonHighlighted = true;
    main.BatchListBox_CellClick(0, 0, 10, 10);
    TerminalButtonHighlighted = false;
    ASSERT_TRUE(item->newTerminalWindows);
    TerminalWindow& window = *item->newTerminalWindows;
    EXPECT_EQ(window.item(), item);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("source clip.mov"));
    EXPECT_TRUE(window.text().isEmpty());

    // A job read at its own pace: the visible window grows tick by tick.
    item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re");
    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    QList<qsizetype> sizes;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            if (sizes.isEmpty() || sizes.last() != window.text().size())
                sizes << window.text().size();
            return item->status == StatusIdle && !item->IsConverting && !item->Engine;
        },
        60000));
    EXPECT_EQ(window.windowTitle(), item->outputFile->name());
    EXPECT_GE(sizes.size(), 3) << "the text grew on several ticks";
    EXPECT_TRUE(window.text().contains(QStringLiteral("Output #0")));
    EXPECT_TRUE(item->IsConverted);
    // The engine empties the item's output after a success; the window keeps it.
    EXPECT_TRUE(item->EncodeTerminalOutput.isEmpty());
    EXPECT_TRUE(window.TerminalScreen->toPlainText().contains(QStringLiteral("Output #0")));

    // Hidden during the next job: unchanged until the job ends, then it
    // holds that job's output.
    window.hide();
    window.setText(QStringLiteral("from before"));
    item->general()->EncodeOption_Customdecodeoptions.clear();
    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    bool changedWhileRunning = false;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            if (item->IsConverting && window.text() != QLatin1String("from before"))
                changedWhileRunning = true;
            return item->status == StatusIdle && !item->IsConverting && !item->Engine;
        },
        60000));
    EXPECT_FALSE(changedWhileRunning);
    EXPECT_TRUE(window.text().contains(QStringLiteral("Output #0")));

    // An item whose window was never needed gets none from its job (a
    // batch of thousands keeps no window per finished job); the job's
    // output is kept for it, and the terminal button shows it.
    const BatchItemPtr other = importClip(QStringLiteral("other clip.mov"), 1.0);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->newTerminalWindows);
    ASSERT_TRUE(startAndWait(other));
    ASSERT_TRUE(runEventsUntil([&] { return other->IsConverted && !other->IsConverting && !other->Engine; }, 60000));
    EXPECT_FALSE(other->newTerminalWindows);
    TerminalButtonHighlighted = true;
    main.BatchListBox_CellClick(int(BatchItems.indexOf(other)), 0, 10, 10);
    TerminalButtonHighlighted = false;
    ASSERT_TRUE(other->newTerminalWindows);
    EXPECT_TRUE(other->newTerminalWindows->isVisible());
    EXPECT_TRUE(other->newTerminalWindows->text().contains(QStringLiteral("Output #0")));
    EXPECT_TRUE(other->newTerminalWindows->text().startsWith(QStringLiteral("\"")));
}

// What is kept for an item without a window is bounded: a long output keeps
// its beginning (the command and the reports) and its end.
TEST_F(TerminalWindowTest, AKeptTextIsCutInItsMiddleWhenLong)
{
    auto item = std::make_shared<BatchItem>();
    const QString head = QStringLiteral("\"ffmpeg\" -i in.mov out.mp4\n\nInput #0, mov\n");
    const QString tail = QStringLiteral("\nConversion failed!\n");
    const QString text = head + QString(3 * TerminalWindow::LongestKeptText, QLatin1Char('x')) + tail;
    TerminalWindow::setTextOf(item, text);
    EXPECT_FALSE(item->newTerminalWindows);
    const QString shown = TerminalWindow::of(item).text();
    EXPECT_TRUE(shown.startsWith(head));
    EXPECT_TRUE(shown.endsWith(tail));
    EXPECT_TRUE(shown.contains(QStringLiteral("characters left out")));
    EXPECT_LE(shown.size(), TerminalWindow::LongestKeptText + 64);

    // A short one is kept whole; a window that exists gets the text itself.
    auto short_ = std::make_shared<BatchItem>();
    TerminalWindow::setTextOf(short_, tail);
    EXPECT_EQ(TerminalWindow::of(short_).text(), tail);
    TerminalWindow::setTextOf(short_, text);
    EXPECT_EQ(short_->newTerminalWindows->text(), text);
}

} // namespace
} // namespace kestrova::test
