// The first view at three window sizes, compared as pictures: the "Drop
// Media Here" band, and on the install page the lines and the button under
// it, stand in the middle of the list area, whole, and look the same at
// every size.

#include "controls/screen_geometry.h"
#include "frame_fixture.h"

#include "controls/canvas.h"

#include <QImage>

namespace kestrova::test {
namespace {

// The smallest rectangle holding every pixel that `is` picks.
QRect boxOf(const QImage& image, const std::function<bool(QRgb)>& is)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (is(image.pixel(x, y) & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The band: the rows filled with its colour over 300 pixels and more (the
// texts' smoothed edges hold a few pixels of that grey too).
QRect bandOf(const QImage& image, QRgb colour)
{
    QRect band;
    for (int y = 0; y < image.height(); ++y) {
        QRect row;
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == colour)
                row |= QRect(x, y, 1, 1);
        }
        if (row.width() >= 300)
            band |= row;
    }
    return band;
}

struct View {
    QSize window;
    QImage page;
    QRect button; // where a press on the install page finds the button
};

class FirstViewTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Room for the largest window on the test's screen.
        roomForLargeWindows();
    }

    // The page's canvas as it draws itself in a window of each size.
    std::vector<View> viewsOf(int page)
    {
        std::vector<View> views;
        for (const QSize size : {QSize(1000, 580), QSize(1280, 720), QSize(1920, 1080)}) {
            MainWindow& window = MainWindow::instance();
            window.ChangeMainPanel(page);
            window.resize(size);
            window.show();
            runPendingEvents();
            Canvas* canvas = page == MainWindow::DropMediaPage ? window.DropMediaCanvas : window.InstallFFmpegCanvas;
            EXPECT_EQ(window.size(), size);
            const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
            views.push_back({size, picture, window.startButtonRect.toRect()});
        }
        return views;
    }

    static constexpr QRgb kBackground = 0xFFFFFF; // light appearance
    static constexpr QRgb kBand = 0xB0B0B0;
};

TEST_F(FirstViewTest, TheDropHintStandsWholeInTheMiddleOfTheListAtEverySize)
{
    for (const int page : {int(MainWindow::DropMediaPage), int(MainWindow::InstallFFmpegPage)}) {
        SCOPED_TRACE(page == MainWindow::DropMediaPage ? "drop page" : "install page");
        QImage first;
        for (const View& view : viewsOf(page)) {
            const QImage& shot = view.page;
            SCOPED_TRACE(::testing::Message() << "window " << view.window.width() << "x" << view.window.height()
                                              << ", page " << shot.width() << "x" << shot.height());
            const QRect band = bandOf(shot, kBand);
            const QRect drawn = boxOf(shot, [](QRgb c) { return c != kBackground; });
            ASSERT_FALSE(band.isEmpty());
            // Everything drawn lies inside the page, clear of its edges, and
            // the drawing stands in its middle across.
            EXPECT_GE(drawn.left(), 8);
            EXPECT_GE(drawn.top(), 8);
            EXPECT_LE(drawn.right(), shot.width() - 9);
            EXPECT_LE(drawn.bottom(), shot.height() - 9);
            EXPECT_LE(std::abs(band.left() - (shot.width() - 1 - band.right())), 1);
            EXPECT_LE(std::abs(drawn.left() - (shot.width() - 1 - drawn.right())), 1);
            // Down, the band and the install lines under it stand in the
            // middle (the drop page keeps the band where the install page has
            // it).
            EXPECT_LE(std::abs(band.top() + 94 - shot.height() / 2), 1);
            // "Drop Media Here" in white, inside the band with room around it.
            const QRect hint = boxOf(shot.copy(band), [](QRgb c) { return c == 0xFFFFFF; });
            ASSERT_FALSE(hint.isEmpty());
            EXPECT_GE(hint.left(), 15);
            EXPECT_LE(hint.right(), band.width() - 16);
            EXPECT_LE(std::abs(hint.left() - (band.width() - 1 - hint.right())), 2) << "centred in the band";
            if (page == MainWindow::InstallFFmpegPage) {
                // The red line and the button row, each centred under the band.
                const QRect below(band.left(), band.bottom() + 1, band.width(), 60);
                const QRect red = boxOf(shot.copy(below), [](QRgb c) { return qRed(c) > 120 && qGreen(c) < 80; });
                const QRect button = view.button;
                const QRect row = boxOf(shot.copy(QRect(0, button.top(), shot.width(), button.height())),
                                        [](QRgb c) { return c != kBackground; });
                ASSERT_FALSE(red.isEmpty());
                EXPECT_LE(std::abs(red.left() - (below.width() - 1 - red.right())), 3);
                EXPECT_LE(std::abs(row.left() - (shot.width() - 1 - row.right())), 3);
                // The button where a press finds it: grey at its four corners.
                EXPECT_EQ(button.size(), QSize(100, 22));
                EXPECT_EQ(row.left(), button.left());
                for (const QPoint corner :
                     {button.topLeft(), button.topRight(), button.bottomLeft(), button.bottomRight()})
                    EXPECT_EQ(shot.pixel(corner) & 0xFFFFFF, 0x888888u);
            }
            // The same picture at every size, only moved.
            const QImage group = shot.copy(QRect(drawn.left(), band.top(), drawn.width(), 188));
            if (first.isNull())
                first = group;
            else
                EXPECT_TRUE(group == first) << "the group looks as at the first size";
        }
    }
}

} // namespace
} // namespace kestrova::test
