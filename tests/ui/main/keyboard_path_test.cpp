// The main road without a mouse: keys only, as the window system hands
// them to the control with the keyboard focus; and the focus marks that
// show where the keys go.

#include "frame_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/text_compare.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "controls/slider_hud.h"
#include "engine/batch_scheduler.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "support/test_support.h"
#include "ui/aux/window_about.h"
#include "ui/aux/window_ffmpeg_log.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/main/mode_timer.h"
#include "ui/main/search_field.h"
#include "ui/main/settings_list.h"
#include "ui/prefs/window_preferences.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_passthru_wizard.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_watch_folder.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace kestrova::test {
namespace {

class KeyboardPathTest : public FrameTest {
protected:
    void TearDown() override
    {
        runEventsUntil([] {
            return std::none_of(BatchItems.begin(), BatchItems.end(),
                                [](const BatchItemPtr& item) { return item->Engine != nullptr; });
        });
        FrameTest::TearDown();
    }

    // The window shown and active, as the window manager leaves it.
    MainWindow& shownWindow()
    {
        MainWindow& window = MainWindow::instance();
        window.show();
        activate(&window);
        return window;
    }
    // Tab (or Shift+Tab) until `reached` holds; false after `most` presses.
    static bool tabUntil(const std::function<bool()>& reached, bool back = false, int most = 60)
    {
        for (int i = 0; i < most && !reached(); ++i)
            key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        return reached();
    }
};

TEST_F(KeyboardPathTest, AddOpenChangeAndStartWithKeysOnly)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    const QString clip = dir.filePath(QStringLiteral("holiday clip.mkv"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));

    MainWindow& window = MainWindow::instance();
    applyStartupChoices();
    ASSERT_TRUE(registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg")).registered);
    workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    prefs().PrefAfterFinished = 0;
    window.showEmptyBatch();
    shownWindow();

    // The empty window: the keys start at "Add Files", and Return presses it.
    ASSERT_TRUE(focusIs(window.CanvasLeftPane));
    EXPECT_EQ(window.CanvasLeftPane->keyButton(), 0);
    fakeDialogs.chosenFiles = {clip};
    key(Qt::Key_Return);
    fakeDialogs.chosenFiles.clear();
    ASSERT_EQ(fakeDialogs.chooserMultiple.size(), 1);
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    // The import's wait window has come and gone: the window manager gives
    // the main window the focus back.
    activate(&window);
    EXPECT_TRUE(focusIs(window.CanvasLeftPane));
    const BatchItemPtr item = BatchItems.at(0);
    ASSERT_TRUE(item->video());

    // Its settings: Tab to the summary list, down to the video row, and its
    // Edit button with Return.
    ASSERT_TRUE(tabUntil([&] { return focusIs(window.SettingsListbox); }));
    for (int i = 0; i < 10 && !window.SettingsListbox->cellText(window.settingsKeyRow(), 2).startsWith('V'); ++i)
        key(Qt::Key_Down);
    ASSERT_TRUE(window.SettingsListbox->cellText(window.settingsKeyRow(), 2).startsWith('V'));
    key(Qt::Key_Return);
    WindowVideoSettings* video = WindowVideoSettings::existing();
    ASSERT_TRUE(video && video->isVisible());
    activate(video);

    // The quality slider is in the window's Tab chain; the arrows move it.
    ASSERT_TRUE(tabUntil([&] { return focusIs(video->VideoCRF); }));
    const qint64 before = video->VideoCRF->value();
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    const qint64 chosen = before + 3;
    EXPECT_EQ(video->VideoCRF->value(), chosen);
    EXPECT_EQ(item->video()->CRF, chosen);

    // Escape closes the window; back in the main window, Shift+Tab to
    // "Start All" and Return.
    key(Qt::Key_Escape);
    EXPECT_FALSE(video->isVisible());
    activate(&window);
    ASSERT_TRUE(
        tabUntil([&] { return focusIs(window.CanvasLeftPane) && window.CanvasLeftPane->keyButton() == 2; }, true));
    key(Qt::Key_Return);
    EXPECT_NE(item->status, StatusIdle);
    ASSERT_TRUE(runEventsUntil([&] { return item->IsConverted && !item->Engine; }, 60000))
        << item->EncodeTerminalOutput.toStdString();

    // The output was made with the slider's value.
    EXPECT_TRUE(item->plan.encodeLine.contains(QStringLiteral("-crf:v %1").arg(chosen)))
        << item->plan.encodeLine.toStdString();
    ASSERT_TRUE(item->outputFile);
    const QJsonObject description = probe(item->outputFile->path());
    ASSERT_FALSE(description.isEmpty());
    EXPECT_EQ(description.value(QStringLiteral("streams")).toArray().size(), 2);
}

TEST_F(KeyboardPathTest, TheRowsButtonsAndTheMenuKey)
{
    MainWindow& window = shownWindow();
    pretendFFmpeg();
    for (int i = 0; i < 2; ++i) {
        const BatchItemPtr item = addItem();
        item->sourcePath = makeFile(QStringLiteral("/tmp/clip%1.mkv").arg(i));
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    }
    RefreshBatchList();
    window.ChangeMainPanel(MainWindow::BatchListPage);
    window.BatchListBox->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusIs(window.BatchListBox));
    ASSERT_EQ(window.BatchListBox->rowCount(), 2);

    // Down to the second row; Space presses its Start button, Return its
    // Stop (Queued) button, which takes it off the queue again.
    key(Qt::Key_Down);
    EXPECT_EQ(window.batchKeyRow(), 1);
    key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(batchListView().SelectedBatchIndex, 1);
    EXPECT_TRUE(window.StartEncodingTimer->isActive()) << "the start of the selected item is due";
    window.StartEncodingTimer->stop();
    // Its job queued, waiting for a place.
    prefs().PrefMaxBatchThreads = -1;
    batchScheduler().queue(Job{BatchItems.at(1), BatchItems.at(1)->plan, jobs::Encode{}});
    key(Qt::Key_Return);
    EXPECT_EQ(BatchItems.at(1)->status, StatusIdle);
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);

    // The menu key: the menu of the current row.
    fakeDialogs.menus = 0;
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(1, 1), window.BatchListBox->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(window.BatchListBox, &menu);
    EXPECT_EQ(fakeDialogs.menus, 1);
}

// Every window the user opens takes the keyboard focus, so that the next
// keys reach it, and Escape closes it: Options, the FFmpeg Manager, Check
// Integrity, the error log of a failed job and the add-file wizard.
TEST_F(KeyboardPathTest, EveryWindowTakesTheFocusAndClosesWithEscape)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const ScopedHome home;
    MainWindow& window = shownWindow();
    ASSERT_TRUE(registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg")).registered);
    const auto hasFocus = [](QWidget* w) {
        return runEventsUntil(
            [w] {
                QWidget* focus = QApplication::focusWidget();
                return QApplication::activeWindow() == w && focus && (focus == w || w->isAncestorOf(focus));
            },
            3000);
    };
    const auto escapeCloses = [&](QWidget* w, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(w->isVisible());
        EXPECT_TRUE(hasFocus(w)) << "the keys go to "
                                 << (QApplication::focusWidget()
                                         ? QApplication::focusWidget()->objectName().toStdString()
                                         : std::string("nothing"));
        key(Qt::Key_Escape);
        runPendingEvents();
        EXPECT_FALSE(w->isVisible());
        activate(&window);
    };

    window.CanvasSettings_MouseDown(0, 0); // the header's Options button
    escapeCloses(&WindowPreferences::instance(), "Options");
    window.FFmpegInfoButton_MouseUp(0, 0); // the header's FFmpeg button
    escapeCloses(&WindowFFmpegManager::instance(), "FFmpeg Manager");
    WindowCheckIntegrity::instance().show(); // as the row menu's entry shows it
    escapeCloses(&WindowCheckIntegrity::instance(), "Check Integrity");
    // The error log opens by itself and leaves the keys where they are;
    // once the user goes to it, Escape closes it.
    const QPointer<WindowFFmpegLog> log = WindowFFmpegLog::showLog(QStringLiteral("Conversion failed!"));
    ASSERT_TRUE(log);
    runPendingEvents();
    EXPECT_FALSE(hasFocus(log)) << "the error log took the keys as it opened";
    activate(log);
    escapeCloses(log, "the error log");
    // Windows without a word of their own on the key close as their close
    // box closes them.
    WindowAbout::instance().show();
    escapeCloses(&WindowAbout::instance(), "About");
    WindowWatchFolderNew::instance().show();
    escapeCloses(&WindowWatchFolderNew::instance(), "Watch Folders");
    WindowPreview::instance().show();
    escapeCloses(&WindowPreview::instance(), "Preview");

    // The add-file wizard asks while the file is added; Escape is its Skip.
    prefs().PrefShowPassthruWizard = true;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 1.0, true, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
    bool asked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        WindowWizard* wizard = WindowWizard::existing();
        if (asked || !wizard || !wizard->isVisible() || QApplication::activeWindow() != wizard
            || !QApplication::focusWidget())
            return;
        asked = true;
        key(Qt::Key_Escape);
    });
    poll.start();
    ImportFilesToBatch({makeFile(clip)});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    poll.stop();
    EXPECT_TRUE(asked) << "the wizard had the focus";
    EXPECT_FALSE(WindowWizard::existing() && WindowWizard::existing()->isVisible());
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_FALSE(isPassThru(BatchItems.at(0)->video()->codec));
}

TEST_F(KeyboardPathTest, TheFocusIsMarked)
{
    MainWindow& window = shownWindow();
    Canvas* pane = window.CanvasLeftPane;
    window.OptionSearchField->setFocus();
    pane->clearFocus();
    const QImage plain = pane->grab(QRect(0, 0, pane->width(), 50)).toImage();
    pane->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pane->hasFocus());
    const QImage marked = pane->grab(QRect(0, 0, pane->width(), 50)).toImage();
    EXPECT_NE(plain, marked);
    // A frame in the accent colour around the entry.
    EXPECT_EQ(marked.pixelColor(pane->width() / 2, 2).rgb(), AccentColor.rgb());
    EXPECT_EQ(marked.pixelColor(2, 25).rgb(), AccentColor.rgb());

    // A slider takes the focus from Tab, and shows it.
    WindowVideoSettings& video = WindowVideoSettings::instance();
    EXPECT_EQ(video.VideoCRF->focusPolicy(), Qt::StrongFocus);
    const QImage slider = video.VideoCRF->grab().toImage();
    video.show();
    activate(&video);
    video.VideoCRF->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(video.VideoCRF->hasFocus());
    const QImage focused = video.VideoCRF->grab().toImage();
    EXPECT_NE(slider, focused);
    EXPECT_EQ(focused.pixelColor(1, video.VideoCRF->height() / 2).rgb(), AccentColor.rgb());
    video.hide();
}

} // namespace
} // namespace kestrova::test
