// Every window on a small screen: each window the menus, panes, rows and
// tools open lies wholly on the available area of the screen, and every
// control in it can be reached, in view or by scrolling; a window that
// fits stays at its design size, without a scroll area. The test program
// runs itself again on 1280 x 720 and 1024 x 600 screens for it.

#include "controls/screen_geometry.h"
#include "controls/screen_keeper.h"
#include "frame_fixture.h"

#include "app/dialogs.h"
#include "app/file_chooser.h"

#include "controls/canvas.h"
#include "controls/page_panel.h"
#include "controls/screen_fit.h"
#include "controls/window_wait.h"
#include "tools/watch_folders.h"
#include "ui/aux/media_info_window.h"
#include "ui/aux/terminal_window.h"
#include "ui/aux/window_about.h"
#include "ui/aux/window_discl.h"
#include "ui/aux/window_ffmpeg_line_edit.h"
#include "ui/aux/window_ffmpeg_log.h"
#include "ui/aux/window_update.h"
#include "ui/ffmpeg/window_add_ffmpeg.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/ffmpeg/window_install_ffmpeg.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/prefs/window_preferences.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_video_settings.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_passthru_wizard.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_subtitles_wizard.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>

namespace kestrova::test {
namespace {

class ScreenFitTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        WatchFoldersLoaded = false;
        WindowWatchFolderNew::setServicesForTesting([] {
            WatchFolderServices s = WatchFolderServices::program();
            s.timersRun = false;
            return s;
        });
        makeWindow();
    }
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                widget->hide();
        }
        delete WindowWatchFolderNew::existing();
        deleteWindow<WindowFilters>();
        deleteWindow<WindowAudioFilters>();
        deleteWindow<WindowPreview>();
        deleteWindow<WindowCheckIntegrity>();
        delete WindowFFmpegManager::existing();
        WindowWatchFolderNew::setServicesForTesting({});
        WatchFoldersLoaded = false;
        setAvailableAreaForTesting({});
        FrameTest::TearDown();
    }

    // The screen's available area less a window manager's title bar: the
    // offscreen screen frames a window with 2 pixels each way, a desktop's
    // window manager with a title bar of some 20 to 30.
    static QRect screenArea()
    {
        return QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, kTitleBar, 0, 0);
    }
    static constexpr int kTitleBar = 26;

    // Opens the window as its opener does (or shows it): first on a screen
    // far larger than any window, where it keeps its design, to learn the
    // controls one works that show there; then, closed again, on the real
    // screen, where it has to lie wholly on the screen with each of those
    // controls in view or scrolled to.
    void expectFits(QWidget& w, const QString& name, const std::function<void()>& open = {})
    {
        const auto show = [&] {
            if (open)
                open();
            else
                w.show();
            runPendingEvents();
        };
        setAvailableAreaForTesting(QRect(0, 0, 4000, 4000));
        show();
        QList<QPointer<QWidget>> shown;
        for (QWidget* control : w.findChildren<QWidget*>()) {
            if (control->isVisibleTo(&w) && isWorked(*control) && !insideOwnScrollArea(control, &w)
                && shownWithin(*control, w))
                shown << control;
        }
        const QList<QWidget*> tabChain = tabChainOf(w);
        w.hide();
        setAvailableAreaForTesting(screenArea());
        show();
        checkFits(w, name, shown);
        EXPECT_EQ(tabChainOf(w), tabChain) << name.toStdString() << ": Tab goes through the controls as before";
    }

    // The controls Tab stops at, in the order it takes them.
    static QList<QWidget*> tabChainOf(QWidget& w)
    {
        QList<QWidget*> chain;
        for (QWidget* next = w.nextInFocusChain(); next && next != &w; next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(&w) && next->isEnabled() && !next->isWindow()
                && w.isAncestorOf(next))
                chain << next;
        }
        return chain;
    }

    static void checkFits(QWidget& w, const QString& name, const QList<QPointer<QWidget>>& shown)
    {
        ASSERT_TRUE(w.isVisible()) << name.toStdString();
        const QRect area = screenArea();
        const QRect frame = expectedFrame(w);
        SCOPED_TRACE(::testing::Message()
                     << name.toStdString() << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                     << frame.height() << " on " << area.width() << "x" << area.height());
        EXPECT_TRUE(area.contains(frame)) << "wholly on the screen";

        // The controls' own area: the window, or the content of its scroll
        // area, which scrolls over the whole of it.
        QWidget* root = &w;
        if (QScrollArea* fit = screenFitArea(w)) {
            root = fit->widget();
            const QSize view = fit->viewport()->size();
            EXPECT_GE(view.width() + fit->horizontalScrollBar()->maximum(), root->width());
            EXPECT_GE(view.height() + fit->verticalScrollBar()->maximum(), root->height());
            EXPECT_EQ(fit->horizontalScrollBar()->isVisible(), root->width() > view.width());
            EXPECT_EQ(fit->verticalScrollBar()->isVisible(), root->height() > view.height());
            // Scrolled to the end, the design's bottom right corner shows.
            fit->verticalScrollBar()->setValue(fit->verticalScrollBar()->maximum());
            fit->horizontalScrollBar()->setValue(fit->horizontalScrollBar()->maximum());
            EXPECT_EQ(root->mapTo(fit->viewport(), QPoint(root->width(), root->height())),
                      QPoint(view.width(), view.height()));
            fit->verticalScrollBar()->setValue(0);
            fit->horizontalScrollBar()->setValue(0);
        }
        for (const QPointer<QWidget>& control : shown) {
            ASSERT_TRUE(control);
            EXPECT_TRUE(control->isVisible() && shownWithin(*control, *root))
                << control->metaObject()->className() << " " << control->objectName().toStdString() << " at "
                << control->mapTo(root, QPoint()).x() << "," << control->mapTo(root, QPoint()).y() << " in "
                << root->width() << "x" << root->height();
        }
    }

    static bool isWorked(const QWidget& control)
    {
        return control.focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(&control)
            || qobject_cast<const Canvas*>(&control);
    }

    // The control's middle shows inside each widget up to `root`.
    static bool shownWithin(const QWidget& control, const QWidget& root)
    {
        const QPoint middle = control.rect().center();
        for (const QWidget* up = &control; up != &root; up = up->parentWidget()) {
            if (!up->parentWidget()->rect().contains(control.mapTo(up->parentWidget(), middle)))
                return false;
        }
        return true;
    }

    // A control within a list or text area scrolls with it.
    static bool insideOwnScrollArea(const QWidget* control, const QWidget* root)
    {
        for (const QWidget* up = control->parentWidget(); up && up != root; up = up->parentWidget()) {
            if (auto* area = qobject_cast<const QAbstractScrollArea*>(up);
                area && area->viewport()->isAncestorOf(control))
                return true;
        }
        return false;
    }
};

TEST_F(ScreenFitTest, EveryWindowLiesOnTheScreenWithEveryControlReachable)
{
    pretendFFmpeg();
    expectFits(*window, QStringLiteral("MainWindow"));

    // The settings window's pages at the sizes their rows (and the option
    // search) open them at.
    WindowSettings& settings = WindowSettings::instance();
    const std::pair<int, QSize> settingsPages[] = {
        {1, {520, 615}}, {1, {520, 620}}, {2, {520, 455}}, {3, {520, 470}}, {4, {520, 530}}};
    for (const auto& [page, size] : settingsPages) {
        expectFits(settings, QStringLiteral("WindowSettings page %1 at %2").arg(page).arg(size.height()),
                   [&settings, page = page, size = size] {
                       resizeWindow(settings, size.width(), size.height());
                       settings.PagePanelSettings->setSelectedPanelIndex(page);
                       settings.show();
                   });
    }
    expectFits(WindowVideoSettings::instance(), QStringLiteral("WindowVideoSettings"));
    expectFits(WindowAudioSettings::instance(), QStringLiteral("WindowAudioSettings"));
    WindowAdvancedSettings& advanced = WindowAdvancedSettings::instance();
    for (int row = 0; row < advanced.AdvancedPageSelector->rowCount(); ++row) {
        expectFits(advanced, QStringLiteral("WindowAdvancedSettings row %1").arg(row), [&advanced, row] {
            advanced.AdvancedPageSelector->setSelectedRowIndex(row);
            advanced.show();
        });
    }
    for (const FilterRoute& route : filterRoutes()) {
        QWidget& target = route.audio ? static_cast<QWidget&>(WindowAudioFilters::instance())
                                      : static_cast<QWidget&>(WindowFilters::instance());
        expectFits(target, QString::fromLatin1(route.name),
                   [&route] { ShowFilterSettingsPage(QStringLiteral(" ") + QString::fromLatin1(route.name)); });
    }
    expectFits(WindowPreview::instance(), QStringLiteral("WindowPreview"));
    expectFits(WindowWatchFolderNew::instance(), QStringLiteral("WindowWatchFolderNew"));
    expectFits(WindowCheckIntegrity::instance(), QStringLiteral("WindowCheckIntegrity"));
    expectFits(WindowTrimming::instance(), QStringLiteral("WindowTrimming"));
    expectFits(WindowMerge::instance(), QStringLiteral("WindowMerge"));
    WindowMakeISO& iso = WindowMakeISO::instance();
    for (int page = 0; page < iso.pages().panel->pageCount(); ++page) {
        expectFits(iso, QStringLiteral("WindowMakeISO page %1").arg(page), [&iso, page] {
            iso.pages().panel->setSelectedPanelIndex(page);
            iso.show();
        });
    }
    expectFits(WindowExtractSubtitles::instance(), QStringLiteral("WindowExtractSubtitles"));
    expectFits(WindowMovieToImages::instance(), QStringLiteral("WindowMovieToImages"));
    expectFits(WindowImagesToMovie::instance(), QStringLiteral("WindowImagesToMovie"));
    expectFits(WindowFFmpegManager::instance(), QStringLiteral("WindowFFmpegManager"));
    expectFits(WindowAddFFmpeg::instance(), QStringLiteral("WindowAddFFmpeg"));
    {
        WindowInstallFFmpeg install(window);
        expectFits(install, QStringLiteral("WindowInstallFFmpeg"));
    }
    WindowPreferences& preferences = WindowPreferences::instance();
    for (int page = 0; page < preferences.PagePanelPreferences->pageCount(); ++page) {
        expectFits(preferences, QStringLiteral("WindowPreferences page %1").arg(page), [&preferences, page] {
            preferences.PagePanelPreferences->setSelectedPanelIndex(page);
            preferences.show();
        });
    }
    expectFits(WindowAbout::instance(), QStringLiteral("WindowAbout"));
    expectFits(WindowUpdate::instance(), QStringLiteral("WindowUpdate"));
    expectFits(WindowDiscl::instance(), QStringLiteral("WindowDiscl"));
    expectFits(WindowFFMPGLineEdit::instance(), QStringLiteral("WindowFFMPGLineEdit"));
    expectFits(WindowWizard::instance(), QStringLiteral("WindowWizard"));
    expectFits(WindowSubtitlesWizard::instance(), QStringLiteral("WindowSubtitlesWizard"));
    {
        auto terminal = TerminalWindow::create(std::make_shared<BatchItem>());
        expectFits(*terminal, QStringLiteral("TerminalWindow"));
    }
    if (QPointer<WindowFFmpegLog> log = WindowFFmpegLog::showLog(QStringLiteral("a log"))) {
        expectFits(*log, QStringLiteral("WindowFFmpegLog"));
        delete log;
    }
    if (QPointer<WindowMediaInfo> info = WindowMediaInfo::create()) {
        expectFits(*info, QStringLiteral("WindowMediaInfo"));
        delete info;
    }
    if (WindowWait* wait = WindowWait::instance()) {
        expectFits(*wait, QStringLiteral("WindowWait"));
        WindowWait::closeIfOpen();
    }

    // A message box with a long explanation and a folder dialog, as the
    // desktop's dialogs show them.
    DesktopDialogs desktop;
    desktop.passingMessage(window, QStringLiteral("Kestrova"), QStringLiteral("Encoding is in progress."),
                           QStringLiteral("You cannot quit Kestrova when encoding is in progress. ").repeated(12));
    desktop.askFolder(window, QDir::tempPath(), QStringLiteral("Folder"), QStringLiteral("Select"),
                      [](const QString&) {});
    runPendingEvents();
    int dialogs = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if ((qobject_cast<QMessageBox*>(top) || qobject_cast<FileChooser*>(top)) && top->isVisible()) {
            ++dialogs;
            checkFits(*top, QString::fromLatin1(top->metaObject()->className()), {});
            static_cast<QDialog*>(top)->done(0);
        }
    }
    EXPECT_EQ(dialogs, 2);
}

// In a window that scrolls, the wheel scrolls it, also over a popup, and
// never changes a row that scrolling brings under the pointer; a popup
// with the focus keeps its wheel.
TEST_F(ScreenFitTest, TheWheelScrollsAFittedWindowAndChangesNoPopup)
{
    setAvailableAreaForTesting(QRect(0, 0, 1024, 420));
    WindowPreferences& preferences = WindowPreferences::instance();
    preferences.PagePanelPreferences->setSelectedPanelIndex(WindowPreferences::ConvertPage);
    preferences.show();
    runPendingEvents();
    QScrollArea* fit = screenFitArea(preferences);
    ASSERT_TRUE(fit);
    PopupMenu* popup = preferences.PrefAfterFinished;
    const int row = popup->selectedRowIndex();
    const auto turn = [](QWidget* under) {
        const QPointF at(under->width() / 2.0, under->height() / 2.0);
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
    };
    turn(popup);
    EXPECT_GT(fit->verticalScrollBar()->value(), 0) << "the window scrolled";
    EXPECT_EQ(popup->selectedRowIndex(), row) << "the popup kept its row";
    popup->setFocus();
    turn(popup);
    EXPECT_NE(popup->selectedRowIndex(), row) << "a popup with the focus takes the wheel";
    popup->setSelectedRowIndex(row);
}

// The same on the screens of small laptops, each in a program of its own.
void expectFitsOnScreen(const char* size)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTROVA_TEST_SCREEN"), QString::fromLatin1(size));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ScreenFitTest.EveryWindowLiesOnTheScreenWithEveryControlReachable")});
    ASSERT_TRUE(waitForEnd(run, 120000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(ScreenFit, EveryWindowOnA1280x720Screen)
{
    expectFitsOnScreen("1280x720");
}

TEST(ScreenFit, EveryWindowOnA1024x600Screen)
{
    expectFitsOnScreen("1024x600");
}

} // namespace
} // namespace kestrova::test
