// The window follows the batch's state without the pointer's help: the left
// pane repaints when items come and conversions end, a press on the pane
// acts on the entry under it, and the status label keeps to its own area.

#include "frame_fixture.h"

#include "batch/batch_list.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "media/import_host.h"
#include "ui/main/settings_list.h"

#include <QLabel>
#include <QMouseEvent>

namespace kestrova::test {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The filter is in place from construction on, so paints delivered earlier are not counted. Qt
    // takes the filter off by itself when the counter is destroyed at the end of a test.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget; true would swallow the paint and the widget
        // would stay undrawn.
        return false;
    }
};

// Hands each test a shown window at 1000 x 580 whose pending events have run, so the paints of the
// first showing do not mix with what a test counts or measures.
class WindowStateTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        makeWindow();
        window->resize(1000, 580);
        window->show();
        runPendingEvents();
    }
};

TEST_F(WindowStateTest, TheLeftPaneRepaintsWhenItemsComeAndTheBatchEnds)
{
    pretendFFmpeg();
    PaintCounter counter(window->CanvasLeftPane);

    // Files added: the pane shows all its entries at once.
    addItem();
    RefreshBatchList();
    runPendingEvents();
    EXPECT_GT(counter.paints, 0) << "adding files repaints the pane";

    // A conversion ends: "Stop" goes back to "Start All" without a move.
    BatchItems.at(0)->IsConverting = true;
    // The converting state is announced and its paints are run off before the counter goes to
    // zero, so the paints counted after that belong to the change back.
    UpdateFileCountLabel();
    runPendingEvents();
    counter.paints = 0;
    BatchItems.at(0)->IsConverting = false;
    UpdateFileCountLabel(); // what the end of every job calls
    runPendingEvents();
    EXPECT_GT(counter.paints, 0) << "the end of the batch repaints the pane";
}

TEST_F(WindowStateTest, APressOnThePaneActsOnTheEntryUnderItWithoutAMoveBeforeIt)
{
    pretendFFmpeg();
    addItem();
    RefreshBatchList();
    // As after a dialog closed over the pane: no entry is highlighted and
    // the pointer has not moved since.
    window->CanvasLeftPane_MouseExit();
    clickWidgetAt(window->CanvasLeftPane, QPointF(20, 70), false); // "Remove All"
    // The recorded question proves that the press found its entry by position alone. Comparing the
    // whole list also catches a second or a different question.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Do you really want to remove all batch files?")});
}

TEST_F(WindowStateTest, TheStatusLabelKeepsToOneLineBesideTheListInEitherPaneAndSize)
{
    pretendFFmpeg();
    roomForLargeWindows();
    // Goes through both sizes with both pane widths, four combinations for one label text. A
    // failed ASSERT leaves just this lambda, so the test still goes on to its next batch.
    const auto checkEverySizeAndPane = [this](const QString& expected) {
        for (const QSize size : {QSize(1000, 580), QSize(1400, 900)}) {
            for (const bool narrowPane : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2x%3 %4")
                                 .arg(expected)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(narrowPane ? QStringLiteral("narrow pane") : QStringLiteral("wide pane"))
                                 .toStdString());
                window->resize(size);
                // The button toggles the pane, so it is pressed only when the present state is not
                // the wanted one. With a pane 130 wide and a narrow one wanted, 130 < 100 is
                // false, differs from true, and the click is sent.
                if ((window->CanvasLeftPane->width() < 100) != narrowPane)
                    clickWidgetAt(window->CanvasLeftPaneSize, QPointF(5, 5), false);
                runPendingEvents();
                // If the toggle did nothing, the measurements below would be taken in the wrong
                // pane, so the check stops here.
                ASSERT_EQ(window->CanvasLeftPane->width() < 100, narrowPane);
                QLabel* label = window->filecountLabel;
                ASSERT_EQ(label->text(), expected);
                const QFontMetrics metrics = label->fontMetrics();
                // The text's width in the label's own font must fit inside the label, so it needs
                // neither a wrap nor a cut.
                EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width()) << "one line";
                EXPECT_LT(label->height(), 2 * metrics.height()) << "one line";
                // Keeps the label from passing the width check by shrinking its font to nothing.
                // pixelSize() is -1 for a font sized in points, so the size has to be set in
                // pixels.
                EXPECT_GE(label->font().pixelSize(), 8) << "still readable";
                const QRect own = label->geometry();
                // The list sits inside other widgets, so its rectangle is mapped to the window's
                // coordinates before it is compared with the label's geometry, which is relative
                // to the label's parent.
                const QRect rows(window->BatchListBox->mapTo(window, QPoint(0, 0)), window->BatchListBox->size());
                EXPECT_FALSE(own.intersects(rows)) << "drawn over the list rows";
                EXPECT_FALSE(own.intersects(window->CanvasLeftPane->geometry())) << "drawn over the pane";
                EXPECT_TRUE(window->rect().contains(own));
            }
        }
    };
    // Items 0 to 13 are queued and items 14 and 15 are encoding with the converting flag set,
    // which gives "14 Queues 2 Encoding".
    for (int i = 0; i < 16; ++i)
        addItem(i < 14 ? StatusQueued : StatusEncoding, i >= 14);
    RefreshBatchList();
    window->ChangeMainPanel(MainWindow::BatchListPage);
    checkEverySizeAndPane(QStringLiteral("14 Queues 2 Encoding"));
    // A batch of one idle file, a newcomer's first.
    while (BatchItems.count() > 1)
        BatchItems.removeAt(BatchItems.count() - 1);
    // Status and flag are both reset, so the remaining item counts neither as queued nor as
    // encoding. The fields are written directly, so the refresh below has to follow for the label
    // to change.
    BatchItems.at(0)->status = StatusIdle;
    BatchItems.at(0)->IsConverting = false;
    RefreshBatchList();
    checkEverySizeAndPane(QStringLiteral("1 Files 0 Queues"));
}

TEST_F(WindowStateTest, TheStatusLabelKeepsToOneLineInTheOpenPaneAtTheSmallestSize)
{
    pretendFFmpeg();
    for (int i = 0; i < 16; ++i)
        addItem(i < 14 ? StatusQueued : StatusEncoding, i >= 14);
    // Two more items carry a failure text. They make 18 items in all and are the "2 Failed" in
    // both texts below.
    for (int i = 0; i < 2; ++i)
        addItem()->failure.set(QStringLiteral("stopped"));
    RefreshBatchList();
    window->ChangeMainPanel(MainWindow::BatchListPage);
    window->resize(window->minimumSize());
    if (window->CanvasLeftPane->width() < 100)
        clickWidgetAt(window->CanvasLeftPaneSize, QPointF(5, 5), false);
    runPendingEvents();
    // Pins the open pane at 130 pixels, so the label is measured in the space meant here.
    ASSERT_EQ(window->CanvasLeftPane->width(), 130);
    QLabel* label = window->filecountLabel;
    // The order matters: the second text needs every item set to idle, and nothing sets them back
    // to queued for the first.
    for (const QString& expected :
         {QStringLiteral("14 Queues 2 Encoding 2 Failed"), QStringLiteral("18 Files 0 Queues 2 Failed")}) {
        SCOPED_TRACE(expected.toStdString());
        if (expected.contains(QStringLiteral("Files"))) {
            // The failure texts are left alone, so the label still ends in "2 Failed" while the
            // queued and encoding counts go.
            for (const BatchItemPtr& item : BatchItems) {
                item->status = StatusIdle;
                item->IsConverting = false;
            }
            UpdateFileCountLabel();
            runPendingEvents();
        }
        ASSERT_EQ(label->text(), expected);
        const QFontMetrics metrics = label->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width()) << "one line";
        EXPECT_GE(label->font().pixelSize(), 8) << "still readable";
        const QRect list(window->PagePanelCentre->mapTo(window, QPoint(0, 0)), window->PagePanelCentre->size());
        EXPECT_FALSE(label->geometry().intersects(list));
    }
}

} // namespace
} // namespace kestrova::test

namespace kestrova::test {
namespace {

// The import's count of a batch of thousands, told to the window as the
// import tells it: one line, every word of it shown, in either pane, at the
// design size and the smallest; the counts after it the same.
TEST_F(WindowStateTest, TheImportCountOfThousandsKeepsToOneLine)
{
    pretendFFmpeg();
    QLabel* label = window->filecountLabel;
    for (const QSize size : {QSize(1000, 580), window->minimumSize()}) {
        for (const bool narrowPane : {false, true}) {
            window->resize(size);
            if ((window->CanvasLeftPane->width() < 100) != narrowPane)
                clickWidgetAt(window->CanvasLeftPaneSize, QPointF(5, 5), false);
            runPendingEvents();
            ASSERT_EQ(window->CanvasLeftPane->width() < 100, narrowPane);
            // The texts run from 16 to 21 characters and follow each other in the same window, so
            // the label has to fit both a longer and a shorter text after the one before.
            for (const QString& text : {QStringLiteral("Importing 1/5000"), QStringLiteral("Importing 2926/5000"),
                                        QStringLiteral("Importing 5000/5000"), QStringLiteral("Importing 999/1000"),
                                        QStringLiteral("Importing 12345/99999")}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2x%3 %4")
                                 .arg(text)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(narrowPane ? QStringLiteral("narrow pane") : QStringLiteral("open pane"))
                                 .toStdString());
                // The text goes through the import host and not straight into the label, so the
                // way from the import to the label is tested as well.
                importHost().showProgress(text);
                runPendingEvents();
                ASSERT_EQ(label->text(), text);
                const QFontMetrics metrics = label->fontMetrics();
                EXPECT_LE(metrics.horizontalAdvance(text), label->contentsRect().width()) << "one line";
                EXPECT_LT(label->height(), 2 * metrics.height()) << "one line";
                // The upper limit alone would pass a label squeezed flat, which would cut the
                // letters.
                EXPECT_GE(label->height(), metrics.height()) << "the line shown whole";
                EXPECT_GE(label->font().pixelSize(), 8) << "still readable";
                EXPECT_TRUE(window->rect().contains(label->geometry()));
                const QRect rows(window->BatchListBox->mapTo(window, QPoint(0, 0)), window->BatchListBox->size());
                EXPECT_FALSE(label->geometry().intersects(rows)) << "drawn over the list rows";
                EXPECT_FALSE(label->geometry().intersects(window->CanvasLeftPane->geometry())) << "drawn over the pane";
            }
        }
    }
}

} // namespace
} // namespace kestrova::test
