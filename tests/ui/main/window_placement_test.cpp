// Every window opens within the available area of its screen, title bar
// included, wherever it was last placed: on a 1000 x 700 screen each one is
// moved to a place partly off the screen and shown.

#include "controls/screen_geometry.h"
#include "frame_fixture.h"

#include "tools/watch_folders.h"
#include "ui/aux/terminal_window.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_video_settings.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_trimming.h"
#include "ui/tools/window_watch_folder.h"

#include <QMessageBox>

#include <functional>
#include <memory>

namespace kestrova::test {
namespace {

const QRect SmallScreen(0, 0, 1000, 700);

class WindowPlacementTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        setAvailableAreaForTesting(SmallScreen);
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
        delete WindowWatchFolderNew::existing();
        deleteWindow<WindowFilters>();
        deleteWindow<WindowAudioFilters>();
        deleteWindow<WindowPreview>();
        deleteWindow<WindowCheckIntegrity>();
        deleteWindow<WindowMovieToImages>();
        deleteWindow<WindowImagesToMovie>();
        delete WindowFFmpegManager::existing();
        WindowWatchFolderNew::setServicesForTesting({});
        WatchFoldersLoaded = false;
        setAvailableAreaForTesting({});
        FrameTest::TearDown();
    }

    // Shown at each of the corners a restored place may put it at; its frame
    // lies inside, or starts at the top left when it is larger.
    static void expectInside(QWidget& w, const char* name)
    {
        for (const QPoint at : {QPoint(900, 650), QPoint(-300, -200), QPoint(980, -50), QPoint(-50, 690)}) {
            w.hide();
            w.move(at);
            w.show();
            QCoreApplication::processEvents();
            const QRect frame = expectedFrame(w);
            SCOPED_TRACE(::testing::Message()
                         << name << " shown at " << at.x() << "," << at.y() << ": frame " << frame.x() << ","
                         << frame.y() << " " << frame.width() << "x" << frame.height());
            // Each way: inside, or from the left or top edge when larger.
            if (frame.width() <= SmallScreen.width()) {
                EXPECT_GE(frame.left(), SmallScreen.left());
                EXPECT_LE(frame.right(), SmallScreen.right());
            } else {
                EXPECT_EQ(frame.left(), SmallScreen.left());
            }
            if (frame.height() <= SmallScreen.height()) {
                EXPECT_GE(frame.top(), SmallScreen.top());
                EXPECT_LE(frame.bottom(), SmallScreen.bottom());
            } else {
                EXPECT_EQ(frame.top(), SmallScreen.top()) << "the title bar shows";
            }
        }
        w.hide();
    }
};

TEST_F(WindowPlacementTest, EveryWindowOpensWithinASmallScreen)
{
    expectInside(*window, "MainWindow");
    expectInside(WindowSettings::instance(), "WindowSettings");
    expectInside(WindowVideoSettings::instance(), "WindowVideoSettings");
    expectInside(WindowAudioSettings::instance(), "WindowAudioSettings");
    expectInside(WindowAdvancedSettings::instance(), "WindowAdvancedSettings");
    expectInside(WindowFilters::instance(), "WindowFilters");
    expectInside(WindowAudioFilters::instance(), "WindowAudioFilters");
    expectInside(WindowPreview::instance(), "WindowPreview");
    expectInside(WindowWatchFolderNew::instance(), "WindowWatchFolderNew");
    expectInside(WindowCheckIntegrity::instance(), "WindowCheckIntegrity");
    expectInside(WindowTrimming::instance(), "WindowTrimming");
    expectInside(WindowMerge::instance(), "WindowMerge");
    expectInside(WindowMakeISO::instance(), "WindowMakeISO");
    expectInside(WindowExtractSubtitles::instance(), "WindowExtractSubtitles");
    expectInside(WindowMovieToImages::instance(), "WindowMovieToImages");
    expectInside(WindowImagesToMovie::instance(), "WindowImagesToMovie");
    expectInside(WindowFFmpegManager::instance(), "WindowFFmpegManager");
    {
        auto terminal = TerminalWindow::create(std::make_shared<BatchItem>());
        expectInside(*terminal, "TerminalWindow");
    }
    {
        // A message box too, placed by its own code.
        QMessageBox box(QMessageBox::Information, QStringLiteral("T"), QStringLiteral("Message"));
        expectInside(box, "QMessageBox");
    }
}

TEST(WindowPlacement, AFrameIsMovedNeverResizedAndALargeOneStartsAtTheTopLeft)
{
    const QRect area(0, 30, 1000, 670);
    struct Case {
        QRect frame;
        QRect placed;
    };
    const Case cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}}, // inside: stays
        {{800, 600, 400, 300}, {600, 400, 400, 300}}, // off the bottom right
        {{-50, 0, 400, 300}, {0, 30, 400, 300}},      // title bar under the top panel
        {{200, 100, 1200, 300}, {0, 100, 1200, 300}}, // wider than the screen
        {{200, 500, 400, 900}, {200, 30, 400, 900}},  // taller: its top row shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(placedWithin(c.frame, area), c.placed) << c.frame.x() << "," << c.frame.y();
    EXPECT_EQ(placedWithin(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10)) << "no screen: as it is";
}

} // namespace
} // namespace kestrova::test
