// Message boxes open over the middle of the window they belong to: the
// window that asked, else the active one, else the main window; never at
// the screen's corner.

#include "frame_fixture.h"

#include "app/dialogs.h"
#include "controls/single_window.h"
#include "ui/tools/window_preview.h"

#include <QMessageBox>
#include <QTimer>

namespace kestrova::test {
namespace {

class MessagePlaceTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The desktop's own dialogs, not the test's answering ones.
        setDialogsForTesting(nullptr);
        makeWindow();
        window->move(20, 30);
        window->show();
        // Another window, far from the main window's middle.
        other.setWindowTitle(QStringLiteral("Other"));
        other.resize(300, 200);
        other.move(640, 520);
        other.show();
        runPendingEvents();
    }
    void TearDown() override
    {
        other.hide();
        FrameTest::TearDown();
    }

    // The message box that `show` opens, looked at once it shows, then
    // closed; its frame's middle.
    static QPoint middleOfBoxFrom(const std::function<void()>& show)
    {
        QPoint middle;
        bool seen = false;
        QTimer::singleShot(50, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box && box->isVisible()) {
                    middle = box->frameGeometry().center();
                    seen = true;
                    box->done(0);
                }
            }
        });
        show();
        runEventsUntil([&] { return seen; }, 5000);
        EXPECT_TRUE(seen) << "a message box showed";
        return middle;
    }

    static void expectNear(QPoint box, QPoint owner)
    {
        EXPECT_LE((box - owner).manhattanLength(), 4)
            << "box middle " << box.x() << "," << box.y() << ", owner's " << owner.x() << "," << owner.y();
    }

    QWidget other;
};

TEST_F(MessagePlaceTest, EachKindOfMessageOpensOverTheWindowThatAsked)
{
    DesktopDialogs desktop;
    const QPoint owner = other.frameGeometry().center();
    expectNear(middleOfBoxFrom([&] { desktop.message(&other, QStringLiteral("A message"), QStringLiteral("Why")); }),
               owner);
    expectNear(middleOfBoxFrom([&] { desktop.warning(&other, QStringLiteral("A warning")); }), owner);
    expectNear(middleOfBoxFrom([&] {
                   desktop.question(&other, QStringLiteral("A question?"), QString(),
                                    {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1);
               }),
               owner);
    expectNear(middleOfBoxFrom([&] {
                   desktop.passingMessage(&other, QStringLiteral("Title"), QStringLiteral("Done."), QString());
               }),
               owner);
    // A control of the window asks: the box belongs to its window.
    auto* button = new QWidget(&other);
    button->setGeometry(10, 10, 40, 20);
    expectNear(middleOfBoxFrom([&] { desktop.message(button, QStringLiteral("From a control"), QString()); }), owner);
}

TEST_F(MessagePlaceTest, AMessageOfNoWindowOpensOverTheActiveWindowElseTheMainWindow)
{
    DesktopDialogs desktop;
    other.activateWindow();
    runEventsUntil([&] { return QApplication::activeWindow() == &other; }, 2000);
    if (QApplication::activeWindow() == &other)
        expectNear(middleOfBoxFrom([&] { desktop.message(nullptr, QStringLiteral("Active"), QString()); }),
                   other.frameGeometry().center());
    // The window that asked has gone meanwhile: the main window.
    other.hide();
    QWidget gone;
    expectNear(middleOfBoxFrom([&] { desktop.message(&gone, QStringLiteral("Orphan"), QString()); }),
               window->frameGeometry().center());
}

} // namespace
} // namespace kestrova::test
