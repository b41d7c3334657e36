/*
 * Checks the main window as one object: its design geometry, starting state, painted colours,
 * hover flags, refusal to close and file drops. Each test gets a window from
 * MainWindow::instance() after SetUp has put in a fixed appearance and recording dialogs, then
 * drives it by calling its handlers directly or by sending it Qt events. The window shares
 * program-wide state with these tests, such as BatchItems, batchListView(), runningJobState() and
 * batchScheduler(), so that state is prepared before the first instance() call and reset after the
 * window is deleted.
 */
#include "engine/batch_scheduler.h"
#include "engine/running_job_state.h"
#include "ui/main/main_window.h"

#include "app/appearance.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "prefs/settings_file.h"
#include "records/batch_item.h"
#include "ui/main/mode_timer.h"
#include "ui/main/search_field.h"
#include "ui/prefs/window_preferences.h"

#include "support/main_window_fixture.h"
#include "support/test_support.h"
#include "ui/tools/dropped_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

using namespace kestrova;

namespace {

class MainWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        freshProgramState();
        setAppearanceSourceForTesting(&appearance);
        setDialogsForTesting(&fakeDialogs);
    }
    // The order matters: the window goes first, while its appearance and dialogs are still
    // installed. Then the pointers are cleared, because the objects behind them die with the
    // fixture, and only then are the shared state and the scheduler reset. The base class finishes
    // last.
    void TearDown() override
    {
        deleteMainWindow();
        setAppearanceSourceForTesting(nullptr);
        setDialogsForTesting(nullptr);
        initialiseModuleState();
        batchScheduler().reset();
        test::MainWindowFixture::TearDown();
    }

    // The window's place of a control, in window coordinates.
    static QRect placeOf(const QWidget* control)
    {
        const QWidget* window = control->window();
        // mapTo adds up the offsets of all parents between the control and its window, so a
        // control nested in a page panel is still measured from the window's corner. It needs an
        // ancestor as its target, which window() supplies.
        return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
    }

    // Shows the window offscreen and paints it into an image.
    static QImage grabWindow(MainWindow& window)
    {
        window.show();
        // Lets the events that showing has queued arrive before the grab, so the picture is taken
        // of a window that is laid out.
        QCoreApplication::processEvents();
        return window.grab().toImage();
    }

    FixedAppearance appearance;
    FakeDialogs fakeDialogs;
    // A reference to the fake's own list, not a copy: clearing it here clears what the fake has
    // recorded. It has to stay declared after fakeDialogs, as members are initialised in the order
    // of declaration.
    QStringList& messages = fakeDialogs.messages;
};

} // namespace

TEST_F(MainWindowTest, ANewWindowHasItsDesignSizeAndLimits)
{
    MainWindow& window = MainWindow::instance();
    EXPECT_EQ(window.size(), QSize(1000, 580));
    EXPECT_EQ(window.minimumSize(), QSize(1000, 580));
    EXPECT_EQ(window.maximumSize(), QSize(32000, 32000));
    EXPECT_TRUE(window.windowTitle().isEmpty());
    // Both sides are below the minimum, so Qt clamps the request of 900 x 500 back to 1000 x 580.
    window.resize(900, 500);
    EXPECT_EQ(window.size(), QSize(1000, 580));
    EXPECT_EQ(&MainWindow::instance(), &window);
    EXPECT_FALSE(window.isVisible()); // the application's start-up shows it
}

TEST_F(MainWindowTest, PropertiesStartAtTheirDefaults)
{
    MainWindow& window = MainWindow::instance();
    EXPECT_EQ(window.leftMargin, 158);
    EXPECT_EQ(window.ClickedRow, -1); // no row clicked yet
    EXPECT_FALSE(window.addTileHighlighted);
    EXPECT_FALSE(window.settingsOver);
    EXPECT_FALSE(window.helpOver);
    EXPECT_FALSE(window.CheckOnlineGhost);
    // Nothing has been painted yet. TheInstallPageDrawsItsButton expects this rectangle to be set
    // once the install page has been drawn.
    EXPECT_TRUE(window.startButtonRect.isNull());
    EXPECT_EQ(window.animationFrames().size(), 8u);
    EXPECT_EQ(window.animationFrame(), 0);
}

TEST_F(MainWindowTest, AllControlsExistInCreationOrder)
{
    MainWindow& window = MainWindow::instance();
    const QStringList names = MainWindow::controlNames();
    ASSERT_EQ(names.size(), 31);
    // The lookup goes by object name through the whole tree under the window, and asks for QObject
    // because the timers among the names are not widgets.
    for (const QString& name : names)
        EXPECT_TRUE(window.findChild<QObject*>(name)) << name.toStdString();
    // findChildren searches at every depth and matches subclasses too, so adding one canvas, list,
    // panel or button anywhere inside the window changes these counts.
    EXPECT_EQ(window.findChildren<ModeTimer*>().size(), 4);
    EXPECT_EQ(window.findChildren<Canvas*>().size(), 14);
    EXPECT_EQ(window.findChildren<OwnerDrawList*>().size(), 2);
    EXPECT_EQ(window.findChildren<PagePanel*>().size(), 2);
    EXPECT_EQ(window.findChildren<QPushButton*>().size(), 2);
    EXPECT_EQ(window.PagePanelCentre->pageCount(), 3);
    EXPECT_EQ(window.PagePanelRight->pageCount(), 4);
}

TEST_F(MainWindowTest, TimersAreCreatedOffWithTheirPeriods)
{
    MainWindow& window = MainWindow::instance();
    const std::pair<const char*, int> timers[] = {
        {"ProgressUpdateTimer", 500}, {"StartEncodingTimer", 25}, {"Updater", 1000}, {"animationTimer", 450}};
    for (const auto& [name, period] : timers) {
        // Finds the timer by type and name together. A wrong name gives null, and the assertion
        // below stops the test before the pointer is used.
        auto* timer = window.findChild<ModeTimer*>(QString::fromLatin1(name));
        ASSERT_TRUE(timer) << name;
        EXPECT_EQ(timer->mode(), ModeTimer::ModeOff) << name;
        EXPECT_EQ(timer->period(), period) << name;
    }
    // The batch scheduler, below the window, is off until a job starter asks
    // for its first pass.
    EXPECT_FALSE(batchScheduler().isArmed());
    EXPECT_FALSE(batchScheduler().passIsDue());
}

TEST_F(MainWindowTest, ControlsSitWhereTheDesignPutsThemWithTheLeftPaneNarrow)
{
    MainWindow& window = MainWindow::instance();
    struct Row {
        QWidget* control;
        QRect place;
    };
    // Places are x, y, width and height in window coordinates. Neighbours depend on each other:
    // the list covers x 50 to 744 (50 + 694), just where the right panel begins, and that panel
    // ends at the window's edge, 744 + 256 = 1000. The list's foot is at 48 + 509 = 557, one above
    // the count label's top at 558.
    const Row rows[] = {
        // The window's opening narrowed the left pane: the centre starts at 50.
        {window.CanvasLeftPane, {0, 48, 50, 510}},
        {window.PagePanelCentre, {50, 48, 950, 535}},
        // The list ends above the counts, which run along the window's foot.
        {window.BatchListBox, {50, 48, 694, 509}},
        {window.DropMediaCanvas, {50, 48, 950, 515}},
        {window.InstallFFmpegCanvas, {50, 48, 950, 515}},
        {window.CanvasSettings, {951, 6, 38, 38}},
        {window.HelpButton, {903, 6, 38, 38}},
        {window.WatchFolderButton, {853, 6, 38, 38}},
        {window.FFmpegInfoButton, {801, 7, 38, 38}},
        {window.TitleLabel, {101, -7, 175, 43}},
        {window.SubtitleLabel, {295, 5, 210, 29}},
        {window.CanvasLeftPaneSize, {14, 10, 24, 18}},
        {window.CanvasListboxHeight, {60, 10, 24, 18}},
        {window.filecountLabel, {4, 558, 126, 19}},
        {window.PagePanelRight, {744, 45, 256, 533}},
        {window.SettingsListbox, {746, 162, 252, 408}},
        {window.CanvasTopIcons, {746, 74, 254, 40}},
        {window.NoSelectionCanvas, {744, 45, 254, 515}},
        {window.CanvasAnimation, {756, 48, 238, 515}},
        {window.InstallFFmpegButton, {768, 120, 212, 22}},
        {window.FFmpegNeededLabel, {772, 156, 208, 61}},
        {window.MediaInfoButton, {768, 76, 212, 22}},
        {window.CanvasPresetSelectorLeftPage, {749, 133, 220, 23}},
        {window.EncodingPresetLabel, {749, 115, 95, 17}},
        {window.CanvasSavePreset, {972, 133, 22, 23}},
        {window.OptionSearchField, {747, 48, 253, 24}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(placeOf(row.control), row.place) << row.control->objectName().toStdString();
}

TEST_F(MainWindowTest, InitialStateOfPanesListsAndTexts)
{
    MainWindow& window = MainWindow::instance();
    EXPECT_EQ(window.PagePanelCentre->selectedPanelIndex(), MainWindow::BatchListPage);
    // The window is not shown in this test, so isVisible() would be false for every control.
    // isVisibleTo asks whether the panel would appear if the window were shown, and so tells a
    // hidden panel from an unshown window.
    EXPECT_FALSE(window.PagePanelRight->isVisibleTo(&window));
    EXPECT_EQ(window.PagePanelRight->selectedPanelIndex(), MainWindow::ItemEditorPage);
    EXPECT_EQ(window.BatchListBox->rowCount(), 0);
    EXPECT_EQ(window.SettingsListbox->rowCount(), 0);
    EXPECT_EQ(window.BatchListBox->defaultRowHeight(), 180);
    EXPECT_EQ(window.SettingsListbox->defaultRowHeight(), 56);
    EXPECT_EQ(window.BatchListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window.SettingsListbox->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(window.SettingsListbox->columnCount(), 3);
    // Columns 1 and 2 exist but have no width, so just the first of the three takes up room.
    EXPECT_EQ(window.SettingsListbox->columnWidth(1), 0);
    EXPECT_EQ(window.SettingsListbox->columnWidth(2), 0);
    EXPECT_EQ(window.filecountLabel->text(), QStringLiteral("No Files"));
    EXPECT_EQ(window.TitleLabel->text(), QStringLiteral("Kestrova 5"));
    EXPECT_EQ(window.SubtitleLabel->text(), QStringLiteral("A Comprehensive Media Tool "));
    EXPECT_EQ(window.InstallFFmpegButton->text(), QStringLiteral("Install FFmpeg"));
    EXPECT_EQ(window.MediaInfoButton->text(), QStringLiteral("View Detailed Media Info"));
    EXPECT_EQ(window.OptionSearchField->placeholderText(), QStringLiteral("Search FFmpeg Option"));
    EXPECT_EQ(window.CanvasSettings->toolTip(), QStringLiteral("Options"));
    EXPECT_EQ(window.FFmpegInfoButton->toolTip(), QStringLiteral("FFmpeg Information"));
    EXPECT_EQ(window.CanvasLeftPaneSize->toolTip(), QStringLiteral("Toggle Toolbar"));
    // The title fits its box in the font that stands in for the design's.
    EXPECT_LE(QFontMetrics(window.TitleLabel->font()).horizontalAdvance(window.TitleLabel->text()), 175);
    // The limits 175 and 210 are the widths of the two labels in the table of places above. The
    // text is measured in the font each label really has, so a wider substitute font fails here.
    EXPECT_LE(QFontMetrics(window.SubtitleLabel->font()).horizontalAdvance(window.SubtitleLabel->text()), 210);
}

TEST_F(MainWindowTest, OpeningSetsTheDropExtensionsAndEmptiesTheBatch)
{
    // Leftovers are planted before the window exists: one item and a selected index of 3. The
    // empty batch and the index of -1 below can then come only from the opening itself.
    BatchItems.append(std::make_shared<BatchItem>());
    batchListView().SelectedBatchIndex = 3;
    MainWindow::instance();
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    // The extensions form one string, so this counts characters and not entries. Adding, removing
    // or respelling an extension will nearly always change it.
    EXPECT_EQ(droppedFileTypes().DropExtensions.size(), 829);
    EXPECT_TRUE(droppedFileTypes().DropExtensions.startsWith(QLatin1String(".prf.flv.mov.dv.vob.3gp.mkv")));
    EXPECT_TRUE(droppedFileTypes().DropExtensions.endsWith(QLatin1String(".dtshd.")));
    // Neighbouring extensions share one dot and the string ends with a dot, so looking for a name
    // with a dot on both sides matches whole extensions only. ".dvr-ms." therefore does not count
    // as ".dvr.", since a hyphen follows the "dvr".
    EXPECT_FALSE(droppedFileTypes().DropExtensions.contains(QLatin1String(".dvr.")));
    EXPECT_TRUE(droppedFileTypes().DropExtensions.contains(QLatin1String(".dvr-ms.")));
    EXPECT_TRUE(droppedFileTypes().DropExtensions.contains(QLatin1String(".gxf.")));
    EXPECT_TRUE(droppedFileTypes().DropExtensions.contains(QLatin1String(".gfx.")));
}

TEST_F(MainWindowTest, GrowingTheWindowMovesAndStretchesByTheEdgeLocks)
{
    MainWindow& window = MainWindow::instance();
    const QWidget* fixed[] = {window.CanvasLeftPane, window.TitleLabel, window.SubtitleLabel, window.CanvasLeftPaneSize,
                              window.CanvasListboxHeight};
    // The places are recorded at the design size, so the checks below compare movement and mostly
    // need no absolute numbers.
    QRect before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = placeOf(fixed[i]);
    const QRect settingsBefore = placeOf(window.CanvasSettings);
    const QRect rightBefore = placeOf(window.PagePanelRight);
    const QRect listBefore = placeOf(window.BatchListBox);
    const QRect summaryBefore = placeOf(window.SettingsListbox);
    const QRect countBefore = placeOf(window.filecountLabel);

    window.resize(1100, 580);
    // Qt holds back the resize event of a hidden widget until it is shown, so the anchors are
    // applied by hand after each resize.
    window.applyAnchors();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(placeOf(fixed[i]), before[i]) << fixed[i]->objectName().toStdString();
    // The window grew by 100 in width alone. Controls held to the right edge move by 100 and keep
    // their size, while the list and the centre panel, held on both sides, widen by 100, as from
    // 950 to 1050.
    EXPECT_EQ(placeOf(window.CanvasSettings), settingsBefore.translated(100, 0));
    EXPECT_EQ(placeOf(window.FFmpegInfoButton).left(), 901);
    EXPECT_EQ(placeOf(window.PagePanelRight), rightBefore.translated(100, 0));
    EXPECT_EQ(placeOf(window.SettingsListbox), summaryBefore.translated(100, 0));
    EXPECT_EQ(placeOf(window.BatchListBox).width(), listBefore.width() + 100);
    EXPECT_EQ(placeOf(window.PagePanelCentre).width(), 1050);

    window.resize(1100, 680);
    window.applyAnchors();
    // Now the height alone grows by 100, and each of these panes takes up all of it: 510 becomes
    // 610, 535 becomes 635, 533 becomes 633, 509 becomes 609 and 408 becomes 508.
    EXPECT_EQ(placeOf(window.CanvasLeftPane).height(), 610);
    EXPECT_EQ(placeOf(window.PagePanelCentre).height(), 635);
    EXPECT_EQ(placeOf(window.PagePanelRight).height(), 633);
    EXPECT_EQ(placeOf(window.BatchListBox).height(), 609);
    EXPECT_EQ(placeOf(window.SettingsListbox).height(), 508);
    // The count label is held to the bottom edge, so it moves down whole, from 558 to 658, while
    // the header button below keeps its top at 6.
    EXPECT_EQ(placeOf(window.filecountLabel), countBefore.translated(0, 100));
    EXPECT_EQ(placeOf(window.CanvasSettings).top(), 6);
}

TEST_F(MainWindowTest, ThePaneToggleSwitchesWideAndNarrowAndRestoresExactly)
{
    MainWindow& window = MainWindow::instance();
    // At a size other than the design's, a toggle that put the controls back at their design
    // coordinates would fail the exact comparisons below.
    window.resize(1200, 700);
    window.applyAnchors();
    const QRect narrowCentre = placeOf(window.PagePanelCentre);
    const QRect narrowList = placeOf(window.BatchListBox);
    EXPECT_EQ(narrowCentre.left(), 50);
    EXPECT_FALSE(window.CanvasLeftPaneSize_MouseDown(3, 3));
    // The pane widens by 80, from 50 to 130. The centre and the list give up that width on their
    // left and keep their right edges.
    EXPECT_EQ(placeOf(window.PagePanelCentre).left(), 130);
    EXPECT_EQ(placeOf(window.PagePanelCentre).right(), narrowCentre.right());
    EXPECT_EQ(window.CanvasLeftPane->width(), 130);
    EXPECT_EQ(placeOf(window.BatchListBox).left(), 130);
    EXPECT_EQ(placeOf(window.BatchListBox).right(), narrowList.right());
    // A second press at another point toggles back, and whole rectangles are compared, so an
    // offset that builds up with every toggle would show.
    window.CanvasLeftPaneSize_MouseDown(0, 0);
    EXPECT_EQ(placeOf(window.PagePanelCentre), narrowCentre);
    EXPECT_EQ(placeOf(window.BatchListBox), narrowList);
    EXPECT_EQ(window.CanvasLeftPane->width(), 50);
}

TEST_F(MainWindowTest, TheNarrowPanesIconsTellTheirCaptions)
{
    MainWindow& window = MainWindow::instance();
    window.show();
    ASSERT_EQ(window.CanvasLeftPane->width(), 50);
    struct Tip {
        int y;
        const char* caption;
    };
    for (const Tip& t :
         {Tip{20, "Add Files"}, Tip{75, "Remove All"}, Tip{120, "Start All"}, Tip{380, "Extract Sub"}, Tip{450, ""}}) {
        // A hover move with no button held. sendEvent delivers it before returning, so the tool
        // tip can be read straight away. The last position, 450, is below the entries, and there
        // the tip has to be empty and not keep the caption before it.
        QMouseEvent move(QEvent::MouseMove, QPointF(20, t.y), window.CanvasLeftPane->mapToGlobal(QPointF(20, t.y)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.CanvasLeftPane, &move);
        EXPECT_EQ(window.CanvasLeftPane->toolTip(), QLatin1String(t.caption)) << t.y;
    }
}

TEST_F(MainWindowTest, TheRowHeightToggleAlternates)
{
    MainWindow& window = MainWindow::instance();
    EXPECT_FALSE(window.CanvasListboxHeight_MouseDown(1, 1));
    // The height is kept in two places, the shared view state and the list control. Both have to
    // change together, from 180 to 68 and back.
    EXPECT_EQ(batchListView().BatchRowHeight, 68);
    EXPECT_EQ(window.BatchListBox->defaultRowHeight(), 68);
    window.CanvasListboxHeight_MouseDown(1, 1);
    EXPECT_EQ(batchListView().BatchRowHeight, 180);
    EXPECT_EQ(window.BatchListBox->defaultRowHeight(), 180);
}

// The main window's painted parts in both appearances, as the desktop shows
// them: background, drop-hint band, header and left pane.
TEST_F(MainWindowTest, TheEmptyBatchPageHasTheThemeColoursInBothAppearances)
{
    struct Look {
        bool dark;
        QRgb background;
        QRgb band;
        QRgb text;
    };
    for (const Look& look : {Look{false, 0xFFFFFF, 0xB0B0B0, 0x000000}, Look{true, 0x111111, 0x606060, 0xC3C3C3}}) {
        SCOPED_TRACE(look.dark ? "dark" : "light");
        // instance() keeps returning the same window while one exists, so the old one is deleted
        // before the appearance changes and the next is built in the new colours. On the first
        // pass there may be none, and deleting null does nothing.
        delete MainWindow::existing();
        appearance.dark = look.dark;
        MainWindow& window = MainWindow::instance();
        window.ChangeMainPanel(MainWindow::DropMediaPage);
        const QImage shot = grabWindow(window);
        ASSERT_EQ(shot.size(), QSize(1000, 580));
        // Cuts off the alpha byte, so a pixel compares directly with the six-digit colours in the
        // table.
        auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
        EXPECT_EQ(at(600, 30), look.background);  // header
        EXPECT_EQ(at(25, 450), look.background);  // below the left pane's entries
        EXPECT_EQ(at(300, 400), look.background); // the empty page
        // The drop-hint band in the middle of the list area (x 50 .. 1000,
        // y 48 .. 563): 130 high from 163 down, at least 435 wide.
        EXPECT_EQ(at(525, 48 + 164), look.band);
        // The area's middle is x 525, halfway between 50 and 1000. These two points are x 310 and
        // 740, just inside a band at least 435 wide, and y 290 is three above its foot at 163 +
        // 130 = 293.
        EXPECT_EQ(at(525 - 215, 48 + 290), look.band);
        EXPECT_EQ(at(525 + 215, 48 + 290), look.band);
        EXPECT_EQ(at(990, 48 + 200), look.background) << "clear of the right edge";
        // Two pixels above the band's top at 163, where the background must still show.
        EXPECT_EQ(at(525, 48 + 161), look.background);
        EXPECT_EQ(at(20, 250), look.background); // only "Add Files" with an empty batch
        // Something is drawn in the header buttons and the pane's first entry.
        int headerInk = 0, paneInk = 0, bandText = 0;
        for (int y = 6; y < 34; ++y)
            for (int x = 951; x < 979; ++x)
                headerInk += at(x, y) != look.background;
        // Rows 62 to 82 of the window are rows 14 to 34 of the pane, which starts at y 48, so this
        // looks inside the "Add Files" entry.
        for (int y = 62; y < 83; ++y)
            for (int x = 16; x < 37; ++x)
                paneInk += at(x, y) != look.background;
        // The loop stays within the band. In the light look the page around it is white as well,
        // and a wider area would count background as text.
        for (int y = 48 + 163; y < 48 + 293; ++y)
            for (int x = 310; x < 740; ++x)
                bandText += at(x, y) == 0xFFFFFF;
        // Low thresholds: they prove that something was drawn without fixing the exact shape of an
        // icon or a font.
        EXPECT_GT(headerInk, 20);
        EXPECT_GT(paneInk, 20);
        EXPECT_GT(bandText, 100); // "Drop Media Here" in white
        EXPECT_EQ(window.TitleLabel->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, look.text);
    }
}

TEST_F(MainWindowTest, TheInstallPageDrawsItsButton)
{
    MainWindow& window = MainWindow::instance();
    window.ChangeMainPanel(MainWindow::InstallFFmpegPage);
    const QImage shot = grabWindow(window);
    // InstallFFmpegCanvas spans x 50.. 1000 and y 48 .. 563: the group of the band and
    // the lines under it stands in its middle, from 163 down, and the button
    // 166 below the band's top, left of its sentence.
    ASSERT_FALSE(window.startButtonRect.isNull());
    // The rectangle is in the canvas's coordinates, not the window's. Reading the picture
    // therefore adds the canvas's corner, 50 and 48, while the mouse handler below takes the
    // values as they are.
    const QRectF button = window.startButtonRect;
    EXPECT_EQ(button.size(), QSizeF(100, 22));
    EXPECT_EQ(button.top(), 163 + 166);
    EXPECT_GT(button.left(), 100);
    // 475 is half the canvas's width of 950, so the whole button lies left of the middle.
    EXPECT_LT(button.right(), 475);
    EXPECT_EQ(shot.pixel(50 + int(button.left()) + 2, 48 + int(button.top()) + 2) & 0xFFFFFF, 0x888888u);
    window.InstallFFmpegCanvas_MouseMove(int(button.left()) + 5, int(button.top()) + 9);
    EXPECT_TRUE(window.InstallFFmpegOver);
    // One pixel left of the button at the same height: the flag has to be cleared by a move inside
    // the canvas, without the mouse leaving it.
    window.InstallFFmpegCanvas_MouseMove(int(button.left()) - 1, int(button.top()) + 9);
    EXPECT_FALSE(window.InstallFFmpegOver);
}

TEST_F(MainWindowTest, HeaderHoverFlagsAndTheWatchFolderIcon)
{
    // Set before instance(), so that the window is built dark and picks the white icon. The check
    // below compares pointers: it must be the shared image itself, not a lookalike.
    appearance.dark = true;
    MainWindow& window = MainWindow::instance();
    EXPECT_EQ(window.RightToolBarWatchFolder.get(), ImageAssets::watchFolderIconx1white().get());
    window.CanvasSettings_MouseEnter();
    EXPECT_TRUE(window.settingsOver);
    // Entering the FFmpeg button is what sets helpOver, and leaving the watch-folder button clears
    // both flags, so the exit handler does not depend on which button was entered.
    window.FFmpegInfoButton_MouseEnter();
    EXPECT_TRUE(window.helpOver);
    window.WatchFolderButton_MouseExit();
    EXPECT_FALSE(window.settingsOver);
    EXPECT_FALSE(window.helpOver);
    EXPECT_TRUE(window.FFmpegInfoButton_MouseDown(1, 1));
    // Options opens the preferences window.
    EXPECT_FALSE(window.CanvasSettings_MouseDown(1, 1));
    ASSERT_TRUE(WindowPreferences::existing());
    EXPECT_TRUE(WindowPreferences::existing()->isVisible());
    // TearDown above names only the main window, so the preferences window opened here is taken
    // away by the test that opened it.
    WindowPreferences::destroyInstanceForTesting();
}

TEST_F(MainWindowTest, LeftPaneBandsSetOneFlagAtATime)
{
    MainWindow& window = MainWindow::instance();
    struct Row {
        int y;
        bool MainWindow::*flag;
    };
    // The positions lie on the edges of the bands, where an off-by-one shows: 50 still belongs to
    // the first entry and 51 to the second, 300 to one entry and 301 to the next.
    const Row rows[] = {{50, &MainWindow::addTileHighlighted},      {51, &MainWindow::removeTileHighlighted},
                        {150, &MainWindow::startTileHighlighted},   {151, &MainWindow::mergeTileHighlighted},
                        {250, &MainWindow::dvdIsoTileHighlighted},  {300, &MainWindow::toImagesTileHighlighted},
                        {301, &MainWindow::toMovieTileHighlighted}, {400, &MainWindow::extractSubsTileHighlighted}};
    bool MainWindow::*all[] = {&MainWindow::addTileHighlighted,     &MainWindow::removeTileHighlighted,
                               &MainWindow::startTileHighlighted,   &MainWindow::mergeTileHighlighted,
                               &MainWindow::dvdIsoTileHighlighted,  &MainWindow::toImagesTileHighlighted,
                               &MainWindow::toMovieTileHighlighted, &MainWindow::extractSubsTileHighlighted};
    for (const Row& row : rows) {
        window.CanvasLeftPane_MouseMove(10, row.y);
        // Looks at all eight flags after each move, so a handler that sets the new flag without
        // clearing the previous one fails.
        for (auto flag : all)
            EXPECT_EQ(window.*flag, flag == row.flag) << "y=" << row.y;
    }
    // Just outside the bands on either side. The last row above left the flag for 400 set, so the
    // move to 0 has to clear it.
    for (int y : {0, 401}) {
        window.CanvasLeftPane_MouseMove(10, y);
        for (auto flag : all)
            EXPECT_FALSE(window.*flag) << "y=" << y;
    }
    window.CanvasLeftPane_MouseMove(10, 160);
    // While the pane is busy a move changes nothing: the highlight from y 160 stays although the
    // mouse is now at 20. Leaving the pane still clears it.
    runningJobState().LeftPaneBusy = true;
    window.CanvasLeftPane_MouseMove(10, 20);
    EXPECT_TRUE(window.mergeTileHighlighted);
    window.CanvasLeftPane_MouseExit();
    EXPECT_FALSE(window.mergeTileHighlighted);
    EXPECT_TRUE(window.CanvasLeftPane_MouseDown(5, 5));
}

TEST_F(MainWindowTest, TheBusyAnimationFramesAndTheirCycle)
{
    MainWindow& window = MainWindow::instance();
    const auto& frames = window.animationFrames();
    ASSERT_EQ(frames.size(), 8u);
    // The corners of a ring of eight squares, clockwise from the top left, 52 apart: 1, 53, 105.
    // The middle cell at 53, 53 is left out, and the check at 78, 78 below finds it transparent.
    const QPoint squares[8] = {{1, 1}, {53, 1}, {105, 1}, {105, 53}, {105, 105}, {53, 105}, {1, 105}, {1, 53}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(frames[k].size(), QSize(155, 155));
        for (int i = 0; i < 8; ++i) {
            const QColor c = frames[k].pixelColor(squares[i] + QPoint(25, 25));
            // Frame k has its square k darker and the other seven light, so playing the frames in
            // order sends the dark square round the ring.
            EXPECT_EQ(c, i == k ? QColor(145, 145, 145) : QColor(235, 235, 235)) << k << "/" << i;
        }
        EXPECT_EQ(frames[k].pixelColor(78, 78).alpha(), 0); // the centre stays empty
    }
    window.animationTimer_Action();
    EXPECT_EQ(window.animationFrame(), 1);
    // One step was taken above and seven more make eight, which brings the index back to 0.
    for (int i = 0; i < 7; ++i)
        window.animationTimer_Action();
    EXPECT_EQ(window.animationFrame(), 0);
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileAnItemConverts)
{
    MainWindow& window = MainWindow::instance();
    auto item = std::make_shared<BatchItem>();
    item->IsConverting = true;
    BatchItems.append(item);
    // True means that the close is refused. The reason reaches the user as a single message, which
    // the fake dialogs record.
    EXPECT_TRUE(window.Event_CancelClose(true));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(),
              QStringLiteral("Encoding is in progress.\n\nYou cannot quit Kestrova when encoding is "
                             "in progress.\nPlease wait until encoding is finished or cancel "
                             "converting first."));
    window.show();
    // The same refusal through Qt's own path: close() returns false when the close event is not
    // accepted, and the window stays up.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    item->IsConverting = false;
    settingsGuards().SettingsWereReset = true; // nothing is written in this test
    EXPECT_FALSE(window.Event_CancelClose(true));
}

// The quit on a full disk (injected, and a real one on a tmpfs when root):
// the settings file keeps its bytes, and the close tells which file could
// not be saved and why before the window goes.
TEST_F(MainWindowTest, AFailedSaveAtQuitKeepsTheSettingsFileAndSaysWhich)
{
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString path = settingsFilePath();
    const QByteArray old = "previous settings\r\n";
    // A lambda without a return value, because ASSERT_TRUE leaves by a plain return and does not
    // compile in a function that returns something.
    const auto writeOld = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(old);
    };
    // Used after both failures. It compares the file byte for byte, line ending included, and
    // finally empties both records, so that the second round again expects exactly one message.
    const auto expectToldOnce = [&] {
        EXPECT_EQ(test::fileBytes(path), old);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Kestrova could not save its settings."));
        EXPECT_TRUE(fakeDialogs.explanations[0].contains(QDir::toNativeSeparators(path)))
            << fakeDialogs.explanations[0].toStdString();
        EXPECT_TRUE(fakeDialogs.explanations[0].contains(QStringLiteral("No space left on device")));
        messages.clear();
        fakeDialogs.explanations.clear();
    };
    MainWindow& window = MainWindow::instance();
    writeOld();
    // Fails the save of the settings file alone. An empty result for any other path lets that save
    // go ahead.
    platform::setSaveFaultForTesting([&](const QString& target) -> std::optional<QString> {
        if (target == path)
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });
    // False here: a failed save is reported but does not hold the window open, unlike an item that
    // is still converting.
    EXPECT_FALSE(window.Event_CancelClose(true));
    // Taken out before the second half, so that a failure there can come only from the full disk.
    // The function also refers to a local of this test and must not outlive it.
    platform::setSaveFaultForTesting({});
    expectToldOnce();

    test::FullDiskFolder disk(platform::userDataFolder());
    if (!disk.isMounted()) {
        // Skipping returns from the test at this point, when the injected failure has already been
        // checked.
        GTEST_SKIP() << disk.skipReason().toStdString();
    }
    // The old settings have to be written before the disk is filled, as afterwards there would be
    // no room for them.
    writeOld();
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(window.Event_CancelClose(true));
    expectToldOnce();
}

TEST_F(MainWindowTest, MediaFilesMayBeDroppedOnTheWindowAndTheList)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto touch = [&](const QString& name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    };
    MainWindow& window = MainWindow::instance();
    std::vector<File> dropped;
    // Stores the files in a local variable, so the test can see both that nothing has arrived yet
    // and what arrives later.
    window.filesDropped = [&](const std::vector<File>& files) { dropped = files; };
    EXPECT_EQ(window.BatchListBox->acceptedFileTypes(), MediaFileTypes());

    QMimeData media;
    // The file is empty and its extension is in capitals, so it can be accepted only by its name
    // and without regard to case.
    media.setUrls({QUrl::fromLocalFile(touch("clip.MKV"))});
    QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &media, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());

    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(touch("notes.txt"))});
    QDragEnterEvent refused(QPoint(500, 300), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QDropEvent drop(QPointF(500, 300), Qt::CopyAction, &media, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The files are handed on once the drop event has returned.
    EXPECT_TRUE(dropped.empty());
    // Runs the event loop until the files arrive, for at most five seconds, and stops the test if
    // they do not, since the lines below read the first one.
    ASSERT_TRUE(test::runEventsUntil([&] { return !dropped.empty(); }, 5000));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped.front()->name(), QStringLiteral("clip.MKV"));
}
