// The pointer tracking of the batch list: which row button's flag a
// pointer position raises, in the large and the compact layout.

#include "batch_list_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "ui/tools/window_preview.h"

#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class BatchListHoverTest : public BatchListFixture {
protected:
    void SetUp() override
    {
        BatchListFixture::SetUp();
        addItems(3);
        paintRow(0); // the painter fixes G
    }

    void useLayout(int height)
    {
        batchListView().BatchRowHeight = height;
        list().setDefaultRowHeight(height);
        paintRow(0); // the scroll bar may have come or gone: G follows at the next paint
    }

    bool& flag(const char* name)
    {
        const QString n = QString::fromLatin1(name);
        if (n == QLatin1String("Status"))
            return StatusButtonHighlighted;
        if (n == QLatin1String("Terminal"))
            return TerminalButtonHighlighted;
        if (n == QLatin1String("Wizard"))
            return WizardButtonHighlighted;
        if (n == QLatin1String("Preset"))
            return PresetSelectorHighlighted;
        if (n == QLatin1String("Preview"))
            return window->CheckPreviewHighlighted;
        if (n == QLatin1String("Info"))
            return window->DetailedInformationHighlighted;
        if (n == QLatin1String("Reveal"))
            return window->ShowOutputInFolderHighlighted;
        if (n == QLatin1String("SourceInfo"))
            return window->DetailedInformationHighlightedOriginal;
        if (n == QLatin1String("SourceReveal"))
            return window->ShowSourceInFolderHighlighted;
        return window->CheckEditHighlighted;
    }
};

} // namespace

TEST_F(BatchListHoverTest, ThePointerRaisesTheFlagOfTheButtonUnderIt)
{
    struct Case {
        int rowHeight;
        int row;
        int fromG; // x = G - fromG
        int y;     // pixel row inside the row
        const char* flag;
        bool raised;
    };
    const Case cases[] = {
        // The status button: G - 100 < x < G - 8, band 77..92.
        {180, 0, 9, 150, "Status", true},
        {180, 0, 8, 150, "Status", false},
        {180, 0, 99, 150, "Status", true},
        {180, 0, 100, 150, "Status", false},
        {180, 1, 50, 139, "Status", true},
        {180, 1, 50, 168, "Status", false},
        {180, 2, 50, 137, "Status", false},
        // The source buttons overlap at G - 361.
        {180, 0, 361, 150, "SourceReveal", true},
        {180, 0, 361, 150, "SourceInfo", true},
        {180, 0, 360, 150, "SourceReveal", false},
        {180, 0, 389, 150, "SourceReveal", true},
        {180, 0, 343, 150, "SourceInfo", true},
        {180, 0, 342, 150, "SourceInfo", false},
        // The preview reaches G - 241, over the wizard's frame; G - 240 is
        // neither.
        {180, 0, 241, 150, "Preview", true},
        {180, 0, 241, 150, "Wizard", false},
        {180, 0, 240, 150, "Preview", false},
        {180, 0, 240, 150, "Wizard", false},
        {180, 0, 239, 150, "Wizard", true},
        {180, 0, 290, 150, "Terminal", true},
        {180, 0, 290, 140, "Terminal", false},
        {180, 0, 200, 150, "Info", true},
        {180, 0, 170, 150, "Reveal", true},
        {180, 0, 250, 40, "Preset", true},
        {180, 0, 250, 60, "Preset", false},
        {180, 0, 300, 70, "Edit", true},
        {180, 0, 300, 90, "Edit", false},
        // Compact rows: the status button and the wide preset box.
        {68, 0, 9, 50, "Status", true},
        {68, 0, 8, 50, "Status", false},
        {68, 1, 50, 34, "Status", true},
        {68, 1, 50, 32, "Status", false},
        {68, 0, 200, 50, "Preset", true},
        {68, 0, 121, 50, "Preset", true},
        {68, 0, 120, 50, "Preset", false},
        {68, 0, 343, 50, "Preset", false},
        {68, 2, 290, 50, "Terminal", false},
        {68, 0, 241, 50, "Preview", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px rows, row %2, G - %3, y %4, %5")
                         .arg(c.rowHeight)
                         .arg(c.row)
                         .arg(c.fromG)
                         .arg(c.y)
                         .arg(QLatin1String(c.flag))
                         .toStdString());
        useLayout(c.rowHeight);
        moveTo(list(), 5, c.row * c.rowHeight + 10); // start away from every button
        moveTo(list(), G() - c.fromG, c.row * c.rowHeight + c.y);
        EXPECT_EQ(HoverBatchRow, c.row);
        EXPECT_EQ(flag(c.flag), c.raised);
    }
}

TEST_F(BatchListHoverTest, FlagsOfTheLargeRowNeverActInCompactRows)
{
    useLayout(180);
    moveTo(list(), G() - 290, 150);
    ASSERT_TRUE(TerminalButtonHighlighted);
    useLayout(68);
    moveTo(list(), 5, 10);
    EXPECT_FALSE(TerminalButtonHighlighted);

    // A click on a compact row's title does not open the terminal or
    // anything else: it only refreshes the counter.
    useLayout(180);
    moveTo(list(), G() - 241, 150);
    ASSERT_TRUE(window->CheckPreviewHighlighted);
    useLayout(68);
    clickAt(list(), 40, 10);
    EXPECT_FALSE(window->CheckPreviewHighlighted);
    EXPECT_FALSE(WindowPreview::existing() && WindowPreview::existing()->isVisible());
}

// The row's Preview button brings a Preview left open behind the main window
// to the front with the keys, as it did when the window first opened.
TEST_F(BatchListHoverTest, ThePreviewButtonBringsAnOpenPreviewToTheFront)
{
    useLayout(180);
    showList();
    const auto clickPreview = [&] {
        moveTo(list(), G() - 255, 153);
        ASSERT_TRUE(window->CheckPreviewHighlighted);
        clickAt(list(), G() - 255, 153);
        QCoreApplication::processEvents();
    };
    clickPreview();
    const QPointer<WindowPreview> preview = WindowPreview::existing();
    ASSERT_TRUE(preview && preview->isVisible());
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::activeWindow() == preview; }, 3000));

    // A click in the list: the main window comes over the Preview, which
    // stays open.
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::activeWindow() == window; }, 3000));
    ASSERT_TRUE(preview->isVisible());

    clickPreview();
    EXPECT_TRUE(runEventsUntil([&] { return QApplication::activeWindow() == preview; }, 3000));
}

TEST_F(BatchListHoverTest, LeavingTheListClearsTheRowAndTheFlags)
{
    moveTo(list(), G() - 290, 150);
    ASSERT_TRUE(TerminalButtonHighlighted);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list(), &leave);
    EXPECT_EQ(HoverBatchRow, -1);
    EXPECT_FALSE(TerminalButtonHighlighted);
    EXPECT_FALSE(PresetSelectorHighlighted);
    // Below the last row no row is under the pointer.
    useLayout(68);
    moveTo(list(), 40, 3 * 68 + 20);
    EXPECT_EQ(HoverBatchRow, -1);
}

TEST_F(BatchListHoverTest, TheIconButtonsOfARowTellTheirNamesAsTips)
{
    useLayout(180);
    BatchItems.at(0)->IsConverted = true; // the output's buttons show
    struct Case {
        int row;
        int fromG;
        int y;
        const char* tip;
    };
    const Case cases[] = {
        {0, 290, 150, "Terminal FFmpeg Output"},
        {0, 250, 150, "Preview"},
        {0, 230, 150, "Wizard"},
        {0, 200, 150, "Media Information of the Output File"},
        {0, 170, 150, "Show the Output File in its Folder"},
        {0, 350, 150, "Media Information of the Source File"},
        {0, 380, 150, "Show the Source File in its Folder"},
        {0, 250, 40, "Choose a Preset"},
        {0, 300, 70, "Edit the Output File Name"},
        // The status button draws its caption; the row's text has no tip.
        {0, 50, 150, ""},
        {0, 600, 100, ""},
        // Without an output its buttons are not drawn: no tip.
        {1, 200, 150, ""},
        {1, 290, 150, "Terminal FFmpeg Output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1, G - %2, y %3").arg(c.row).arg(c.fromG).arg(c.y).toStdString());
        moveTo(list(), 5, c.row * 180 + 10);
        moveTo(list(), G() - c.fromG, c.row * 180 + c.y);
        EXPECT_EQ(list().toolTip(), QLatin1String(c.tip));
    }

    // A queued row shows the terminal button alone.
    BatchItems.at(1)->status = StatusQueued;
    moveTo(list(), G() - 250, 180 + 150);
    EXPECT_EQ(list().toolTip(), QString());
    moveTo(list(), G() - 290, 180 + 150);
    EXPECT_EQ(list().toolTip(), QStringLiteral("Terminal FFmpeg Output"));

    // The tool tip event of the pointer's rest shows it.
    const QPoint at(G() - 290, 180 + 150);
    QHelpEvent rest(QEvent::ToolTip, at, list().viewport()->mapToGlobal(at));
    QApplication::sendEvent(list().viewport(), &rest);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Terminal FFmpeg Output"));
    QToolTip::hideText();
}
