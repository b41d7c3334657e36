// The main window as the program's start-up leaves it, and its option
// search table.

#include "frame_fixture.h"

#include "app/application.h"
#include "batch/batch_list_view.h"
#include "cmdline/common/cmdline_host.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "media/import_host.h"
#include "platform/thread_beside.h"
#include "prefs/prefs_host.h"
#include "presets/preset_messages.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/mode_timer.h"
#include "ui/main/option_search.h"
#include "ui/main/search_field.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/window_advanced_settings.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace kestrova::test {
namespace {

QRect placeOf(const QWidget* control)
{
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

QString readSettingsText()
{
    QFile file(settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

using FrameStartup = FrameTest;

TEST_F(FrameStartup, TheWindowOpensWithItsStartLayoutAndNoTimerRunning)
{
    runApplicationOpen(startup);
    MainWindow& window = MainWindow::instance();
    EXPECT_TRUE(window.isVisible());
    // The settings file (none yet) sizes the window to the screen: the
    // centre area keeps its left edge, top and width. A first start shows
    // the left pane open, with its captions.
    const QRect centre = placeOf(window.PagePanelCentre);
    EXPECT_EQ(centre.topLeft(), QPoint(130, 48));
    EXPECT_EQ(centre.width(), 870);
    EXPECT_EQ(centre.bottom(), window.height() + 2); // 535 high at the design height of 580
    EXPECT_EQ(window.CanvasLeftPane->width(), 130);
    EXPECT_FALSE(window.PagePanelRight->isVisible());
    EXPECT_EQ(window.filecountLabel->text(), QStringLiteral("No Files"));
    // The start-up measures the title after the show: it fits its boxes
    // there as in a window made otherwise.
    EXPECT_LE(QFontMetrics(window.TitleLabel->font()).horizontalAdvance(window.TitleLabel->text()), 175);
    EXPECT_LE(QFontMetrics(window.SubtitleLabel->font()).horizontalAdvance(window.SubtitleLabel->text()), 210);
    // No executable is known yet: the install page.
    EXPECT_EQ(window.PagePanelCentre->selectedPanelIndex(), MainWindow::InstallFFmpegPage);
    for (const char* name : {"ProgressUpdateTimer", "animationTimer", "StartEncodingTimer"})
        EXPECT_EQ(window.findChild<ModeTimer*>(QString::fromLatin1(name))->mode(), ModeTimer::ModeOff) << name;
    ASSERT_EQ(optionSearch().SearchDataBase.size(), 172);
    EXPECT_EQ(optionSearch().SearchDataBase.first(), QStringLiteral("-r    Set frame rate [VIDEO OPTIONS]"));
    EXPECT_EQ(window.ClickedRow, -1);
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
}

// The option search field is made once the first frame is drawn, in a
// window that may have been resized meanwhile (here before the frame): it
// lies at the editor's top as designed and takes its turn in the keyboard
// order.
TEST_F(FrameStartup, TheSearchFieldMadeAfterTheFirstFrameLiesAndTabsAsDesigned)
{
    roomForLargeWindows();
    runApplicationOpen(startup);
    MainWindow& window = MainWindow::instance();
    EXPECT_FALSE(window.OptionSearchField);
    window.resize(1240, 700);
    ASSERT_TRUE(runEventsUntil([&] { return window.OptionSearchField != nullptr; }));
    ASSERT_GT(placeOf(window.PagePanelRight).left(), 744); // moved with the right edge
    EXPECT_EQ(window.OptionSearchField->parentWidget(), window.PagePanelRight->page(MainWindow::ItemEditorPage));
    EXPECT_EQ(placeOf(window.OptionSearchField),
              QRect(placeOf(window.PagePanelRight).topLeft() + QPoint(3, 3), QSize(253, 24)));
    EXPECT_EQ(window.OptionSearchField->placeholderText(), QStringLiteral("Search FFmpeg Option"));
    // Shown with the editor when an item is.
    EXPECT_FALSE(window.OptionSearchField->isHidden());
    window.PagePanelRight->setSelectedPanelIndex(MainWindow::ItemEditorPage);
    window.PagePanelRight->setVisible(true);
    EXPECT_TRUE(window.OptionSearchField->isVisible());
    QStringList order;
    for (QWidget* w = window.SettingsListbox->nextInFocusChain(); order.size() < 3; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
    }
    EXPECT_EQ(order, QStringList({"OptionSearchField", "InstallFFmpegButton", "MediaInfoButton"}));
}

// The install page as the desktop shows it right after start-up: the
// design colours at sample points, light and dark.
TEST_F(FrameStartup, TheInstallPageHasItsDesignColoursInBothAppearances)
{
    struct Look {
        bool dark;
        QRgb background;
        QRgb band;
    };
    for (const Look& look : {Look{false, 0xFFFFFF, 0xB0B0B0}, Look{true, 0x111111, 0x606060}}) {
        SCOPED_TRACE(look.dark ? "dark" : "light");
        resetAll();
        appearance.dark = look.dark;
        runApplicationOpen(startup);
        MainWindow& window = MainWindow::instance();
        runPendingEvents();
        const QImage shot = window.grab().toImage();
        ASSERT_EQ(shot.size(), window.size());
        auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
        // The page's canvas in window coordinates: the band and the lines
        // under it (188 in all) stand in its middle, the band 130 high and
        // centred across.
        const QRect page = placeOf(window.InstallFFmpegCanvas);
        ASSERT_EQ(page.left(), 130);
        const int W = page.width(), H = page.height();
        const int top = (H - 188) / 2;
        auto pageAt = [&](int x, int y) { return at(page.left() + x, page.top() + y); };
        EXPECT_EQ(at(600, 30), look.background); // header
        EXPECT_EQ(at(25, 450), look.background); // the open pane below "Add Files"
        EXPECT_EQ(pageAt(20, H / 2), look.background);
        EXPECT_EQ(pageAt(W - 20, H / 2), look.background);
        EXPECT_EQ(pageAt(W / 2, top + 2), look.band);
        EXPECT_EQ(pageAt(W / 2 - 210, top + 125), look.band);
        EXPECT_EQ(pageAt(W / 2 + 210, top + 125), look.band);
        EXPECT_EQ(pageAt(W / 2, top - 3), look.background);
        EXPECT_EQ(pageAt(W / 2, top + 133), look.background);
        // The install button, 166 below the band's top, 100 x 22.
        const QRect button = window.startButtonRect.toRect();
        ASSERT_EQ(button.top(), top + 166);
        EXPECT_EQ(pageAt(button.left() + 2, button.top() + 2), 0x888888u);
        EXPECT_EQ(pageAt(button.left() + 95, button.top() + 20), 0x888888u);
        // The red line above the button and the white caption on it.
        int red = 0, white = 0;
        for (int y = top + 131; y < top + 164; ++y)
            for (int x = 0; x < W; ++x)
                red += qRed(pageAt(x, y)) > 120 && qGreen(pageAt(x, y)) < 80 && qBlue(pageAt(x, y)) < 80;
        for (int y = button.top(); y < button.top() + 22; ++y)
            for (int x = button.left(); x < button.left() + 100; ++x)
                white += pageAt(x, y) == 0xFFFFFFu;
        EXPECT_GT(red, 30);
        EXPECT_GT(white, 20);
    }
}

// Paints of widgets whose window the window system has yet to show.
class PaintsBeforeShowing : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            const QWindow* shown = widget ? widget->window()->windowHandle() : nullptr;
            count += shown && !shown->isExposed();
        }
        return false;
    }
    int count = 0;
};

// Until the window system shows the main window, its widgets are painted
// ahead, unseen, where its frame will be drawn; the first frame on screen is
// still the window's whole paint, in both appearances.
TEST_F(FrameStartup, TheFirstFrameAfterPaintingAheadIsTheWindowsWholePaint)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        resetAll();
        appearance.dark = dark;
        PaintsBeforeShowing ahead;
        qApp->installEventFilter(&ahead);
        runApplicationOpen(startup);
        MainWindow& window = MainWindow::instance();
        runPendingEvents();
        qApp->removeEventFilter(&ahead);
        EXPECT_GT(ahead.count, 0);
        const QImage shown =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_TRUE(shown == whole);
    }
}

// The empty-batch page of the first frame, its texts drawn beside the show
// by the thread the program's start-up serves it with: the frame on screen
// is the window's whole paint as it paints the page itself, on both pages
// in both appearances.
TEST_F(FrameStartup, TheEmptyPageDrawnBesideTheShowIsThePageTheWindowPaints)
{
    for (const bool install : {true, false}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(install ? "install page" : "drop page") + (dark ? ", dark" : ", light"));
            resetAll();
            appearance.dark = dark;
            if (!install)
                pretendFFmpeg();
            platform::ServedBeside& work = platform::firstFrameWork();
            work.open();
            std::thread serving([&work] { work.serve(); });
            const std::size_t before = work.workRun();
            runApplicationOpen(startup);
            MainWindow& window = MainWindow::instance();
            runPendingEvents();
            // The first frame closes the queue.
            serving.join();
            EXPECT_EQ(work.workRun(), before + 2) << "the page's texts were fitted, then drawn beside";
            EXPECT_TRUE(window.emptyPageDrawnBesideShown());
            EXPECT_EQ(window.PagePanelCentre->selectedPanelIndex(),
                      install ? MainWindow::InstallFFmpegPage : MainWindow::DropMediaPage);
            const auto shownIsWhole = [&window] {
                const QImage shown =
                    window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
                const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
                return shown.size() == whole.size() && shown == whole;
            };
            EXPECT_TRUE(shownIsWhole());
            // Later repaints of the page alone, over the window's
            // background: the pointer over the install button and off it.
            Canvas* page = install ? window.InstallFFmpegCanvas : window.DropMediaCanvas;
            if (install) {
                ASSERT_EQ(window.startButtonRect.size(), QSizeF(100, 22));
                const QPointF over = window.startButtonRect.center();
                window.InstallFFmpegCanvas->onMouseMove(int(over.x()), int(over.y()));
                runPendingEvents();
                EXPECT_TRUE(window.InstallFFmpegOver);
                EXPECT_TRUE(shownIsWhole()) << "over the button";
                window.InstallFFmpegCanvas->onMouseMove(2, 2);
            }
            page->update();
            runPendingEvents();
            EXPECT_TRUE(shownIsWhole()) << "repainted alone";
        }
    }
}

// The pane as the user left it: open at a first start (its captions
// drawn), closed by a click on its toggle, and closed again after a quit
// and a new start; opened again, it stays open over the next one.
TEST_F(FrameStartup, TheLeftPaneOpensAtAFirstStartAndComesBackAsItWasLeft)
{
    const auto captionPixels = [](MainWindow& window) {
        runPendingEvents();
        const QImage shot = window.grab().toImage();
        // "Add Files" is drawn from x 55 on its baseline 30 in the pane.
        const QPoint pane = window.CanvasLeftPane->mapTo(&window, QPoint(0, 0));
        const QRgb background = shot.pixel(pane.x() + 100, pane.y() + 45);
        int differing = 0;
        for (int y = pane.y() + 18; y < pane.y() + 34; ++y)
            for (int x = pane.x() + 55; x < pane.x() + 120; ++x)
                differing += shot.pixel(x, y) != background;
        return differing;
    };
    const auto restart = [this] {
        delete MainWindow::existing();
        initialiseModuleState();
        prefs() = Preferences{};
        runApplicationOpen(startup);
        return &MainWindow::instance();
    };

    runApplicationOpen(startup);
    MainWindow* window = &MainWindow::instance();
    EXPECT_EQ(window->CanvasLeftPane->width(), 130);
    EXPECT_EQ(placeOf(window->PagePanelCentre).left(), 130);
    EXPECT_GT(captionPixels(*window), 20) << "the captions show";
    const int rightEdge = placeOf(window->PagePanelCentre).right();

    clickWidgetAt(window->CanvasLeftPaneSize, QPointF(5, 5));
    EXPECT_EQ(window->CanvasLeftPane->width(), 50);
    EXPECT_EQ(placeOf(window->PagePanelCentre).right(), rightEdge);
    ASSERT_FALSE(window->Event_CancelClose(true)); // the quit writes the settings
    EXPECT_TRUE(readSettingsText().contains(QStringLiteral("<key>LeftPaneOpen 0</key>")));

    window = restart();
    EXPECT_EQ(window->CanvasLeftPane->width(), 50) << "closed, as it was left";
    EXPECT_EQ(placeOf(window->PagePanelCentre).left(), 50);
    clickWidgetAt(window->CanvasLeftPaneSize, QPointF(5, 5));
    ASSERT_FALSE(window->Event_CancelClose(true));

    window = restart();
    EXPECT_EQ(window->CanvasLeftPane->width(), 130);
    EXPECT_GT(captionPixels(*window), 20);
}

TEST_F(FrameStartup, TheOptionTableHoldsItsRowsAsTheyStand)
{
    MainWindow::instance();
    ASSERT_EQ(optionSearch().SearchDataBase.size(), 172);
    const std::pair<int, const char*> rows[] = {
        {1, "-r    Set frame rate [VIDEO OPTIONS]"},
        {3, "-b    video bitrate [VIDEO OPTIONS]"},
        {4, "-crf    Constant Rate Factor [VIDEO OPTIONS]"},
        {6, "-vf filter_graph    Set video filters [VIDEO FILTER]"},
        {16, "-faststart  Moves the index (moov atom) to the beginning of the file. [GENERAL OPTIONS]"},
        {24, "-target  Specify target file type. [GENERAL OPTIONS]"},
        {26, "-target      specify target file type [GENERAL OPTIONS]"},
        {31, "-qscale q      use fixed quality scale"},
        {32, "-af filter_graph    Set audio filters [AUDIO FILTER]"},
        {33, "-bf    Bframes [ADVANCED/GENERIC OPTIONS]"},
        {56, "-psy-rd   Set strength of psychovisual optimization [ADVANCED/GENERAL OPTIONS]"},
        {57, "-top  [ADVANCED/GENERAL OPTIONS]"},
        {58, "-dct    DCT algorithm  [ADVANCED/GENERAL OPTIONS]"},
        {69, "-b_qfactor  QP factor between P- and B-frames [ADVANCED/QUANTIZER OPTIONS]"},
        {71, "-b_qfactor  QP factor between P- and B-frames [ADVANCED OPTIONS]"},
        {72, "- dc     Intra_dc_precision  [ADVANCED OPTIONS]"},
        {73, "-me_method    Set motion estimation method   [ADVANCED/ MOTION ESTIMATION OPTIONS]"},
        {82, "-profile    [ADVANCED OPTIONS/H264]"},
        {86, "-wpredp  Weighted prediction for P-frames    [ADVANCED OPTIONS/H264]"},
        {107, "-profile    [ADVANCED OPTIONS/H265]"},
        {129, "-psy-rd    Rate distortion optimizated mode    [ADVANCED OPTIONS/H265]"},
        {135, "-no-rect    Analysis Rectangular Motion Partitions Nx2N and 2NxN     [ADVANCED OPTIONS/H265]"},
        {151, "-no-cutree     Use of lookahead\xE2\x80\x99s lowres motion vector fields    [ADVANCED OPTIONS/H265]"},
        {162, "-avoid_negative_ts.      shift timestamps so they start at 0 [ADVANCED/GOP+TS OPTIONS]"},
        {172, "-g       Set the group of picture (GOP) size [ADVANCED/GOP+TS OPTIONS]"},
    };
    for (const auto& [number, text] : rows)
        EXPECT_EQ(optionSearch().SearchDataBase.at(number - 1), QString::fromUtf8(text)) << "row " << number;
    EXPECT_EQ(optionSearch().SearchDataBase.at(150).toUtf8().count("\xE2\x80\x99"), 1);

    // Counted by category, as the search finds its windows by them.
    const std::pair<const char*, int> categories[] = {
        {"[VIDEO OPTIONS]", 12},
        {"[VIDEO FILTER]", 1},
        {"[GENERAL OPTIONS]", 13},
        {"[AUDIO OPTIONS]", 4},
        {"[AUDIO FILTER]", 1},
        {"[ADVANCED/GENERIC OPTIONS]", 1},
        {"[ADVANCED/MPEG OPTIONS]", 15},
        {"[ADVANCED/GENERAL OPTIONS]", 15},
        {"[ADVANCED/QUANTIZER OPTIONS]", 6},
        {"[ADVANCED OPTIONS]", 3},
        {"[ADVANCED/ MOTION ESTIMATION OPTIONS]", 9},
        {"[ADVANCED OPTIONS/H264]", 25},
        {"[ADVANCED OPTIONS/H265]", 53},
        {"[ADVANCED/GOP+TS OPTIONS]", 13},
    };
    int categorised = 0;
    for (const auto& [category, count] : categories) {
        const int found = int(std::count_if(optionSearch().SearchDataBase.begin(), optionSearch().SearchDataBase.end(),
                                            [&](const QString& row) { return row.endsWith(QLatin1String(category)); }));
        EXPECT_EQ(found, count) << category;
        categorised += found;
    }
    EXPECT_EQ(categorised, 171); // one row has no category

    // Filling again gives the same rows, not twice as many.
    const QStringList before = optionSearch().SearchDataBase;
    MainWindow::instance().initialiseSearchDataBase();
    EXPECT_EQ(optionSearch().SearchDataBase, before);
    delete MainWindow::existing();
}

} // namespace
} // namespace kestrova::test

namespace kestrova::test {

// The main window installs one host per logic folder; every message of the
// logic reaches the program's one message dialog through them, and they are
// gone with the window.
TEST_F(FrameTest, TheWindowsHostsCarryEveryMessageToTheMessageDialog)
{
    MainWindow::instance();
    cmdlineHost().showMessage(QStringLiteral("from the start of an encode"), QString());
    presetsHost().showMessage(QStringLiteral("from the presets"));
    importHost().showMessage(QStringLiteral("from the import"));
    prefsHost().showMessage(QStringLiteral("from the settings reader"), QString());
    EXPECT_TRUE(fakeDialogs.passingMessages.isEmpty()) << "the settings reader's notice waits for the event loop";
    runPendingEvents();
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("from the start of an encode"), QStringLiteral("from the presets"),
                           QStringLiteral("from the import")}));
    // A notice that does not wait: the start goes on under it.
    EXPECT_EQ(fakeDialogs.passingMessages, QStringList{QStringLiteral("from the settings reader")});

    delete MainWindow::existing();
    messages.clear();
    cmdlineHost().showMessage(QStringLiteral("no window"), QString());
    presetsHost().showMessage(QStringLiteral("no window"));
    importHost().showMessage(QStringLiteral("no window"));
    EXPECT_TRUE(messages.isEmpty());
}

// A DASH start builds with the advanced settings window's own list as its
// cells read at the start; before the window was made the list has no rows.
TEST_F(FrameTest, TheDashListOfAStartIsTheAdvancedSettingsWindowsList)
{
    MainWindow::instance();
    delete WindowAdvancedSettings::existing();
    EXPECT_TRUE(cmdlineHost().dashRepresentations().empty());
    DashList& list = *WindowAdvancedSettings::instance().Convert_DashListbox;
    list.addRepresentation(QStringLiteral("640x360"), QStringLiteral("750k"), true);
    list.addRepresentation(QStringLiteral("1024x700 "), QStringLiteral("512k"), false);
    list.setCellText(0, 2, QStringLiteral("800k"));
    const std::vector<DashRepresentation> rows = cmdlineHost().dashRepresentations();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size, QStringLiteral("640x360"));
    EXPECT_EQ(rows[0].bitrate, QStringLiteral("800k"));
    EXPECT_EQ(rows[1].size, QStringLiteral("1024x700 "));
    EXPECT_EQ(rows[1].bitrate, QStringLiteral("512k"));
    delete WindowAdvancedSettings::existing();
}

} // namespace kestrova::test
