// Texts that were cut off: the action pane's captions in the open pane, the
// "Related Subtitle Files" popup and a popup row longer than its box.

#include "frame_fixture.h"

#include "controls/canvas.h"
#include "controls/control_layer.h"
#include "ui/prefs/window_preferences.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

namespace kestrova::test {
namespace {

using CutTextsTest = FrameTest;

TEST_F(CutTextsTest, TheOpenPanesCaptionsEndBeforeItsEdge)
{
    MainWindow& window = MainWindow::instance();
    // All eight entries show once there is an executable and a batch.
    pretendFFmpeg();
    addItem();
    window.setLeftPaneOpen(true);
    window.show();
    runPendingEvents();
    Canvas* pane = window.CanvasLeftPane;
    ASSERT_EQ(pane->width(), 130);
    // The keyboard's focus frame runs to the pane's edge; only the captions
    // count here.
    pane->clearFocus();
    runPendingEvents();
    const QImage shot = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = shot.pixel(120, 2) & 0xFFFFFF;
    int captionInk = 0; // "Extract Sub" is drawn
    for (int y = 351; y < 400; ++y)
        for (int x = 55; x < pane->width() - 3; ++x)
            captionInk += (shot.pixel(x, y) & 0xFFFFFF) != background;
    EXPECT_GT(captionInk, 30);
    // The eight entries down to "Extract Sub" (351 .. 400): no ink in the
    // pane's last three columns, where a cut caption would run out.
    for (int y = 0; y < 400; ++y) {
        for (int x = pane->width() - 3; x < pane->width(); ++x)
            ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFF, background) << "ink at " << x << "," << y;
    }
}

TEST_F(CutTextsTest, TheRelatedSubtitleFilesPopupShowsEachRowWhole)
{
    PopupMenu* popup = WindowPreferences::instance().PrefSubsAutoAdding;
    ASSERT_EQ(popup->rowCount(), 4);
    for (int row = 0; row < popup->rowCount(); ++row) {
        popup->setSelectedRowIndex(row);
        EXPECT_EQ(popup->shownText(), popup->rowText(row));
    }
    popup->setSelectedRowIndex(1);
}

TEST_F(CutTextsTest, ARowLongerThanItsPopupEndsInAnEllipsisAndShowsWholeElsewhere)
{
    QWidget window;
    auto* popup = new PopupMenu(&window);
    popup->setGeometry(10, 10, 290, 20);
    const QString stream = QStringLiteral(
        "Stream #0:1[0x2](eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 128 kb/s (default)");
    popup->addRows({QStringLiteral("Short"), stream});
    window.show();
    popup->setSelectedRowIndex(0);
    EXPECT_EQ(popup->shownText(), QStringLiteral("Short"));
    popup->setSelectedRowIndex(1);
    const QString shown = popup->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(stream.startsWith(shown.chopped(1))) << shown.toStdString();
    // Its tip shows it whole, and the open list is as wide as the row.
    QHelpEvent tip(QEvent::ToolTip, QPoint(20, 10), popup->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(popup, &tip);
    EXPECT_EQ(QToolTip::text(), stream);
    QToolTip::hideText();
    static_cast<QComboBox*>(popup)->showPopup(); // the popup's own, through its base
    EXPECT_GE(popup->view()->width(), popup->view()->fontMetrics().horizontalAdvance(stream));
    popup->hidePopup();
}

} // namespace
} // namespace kestrova::test
