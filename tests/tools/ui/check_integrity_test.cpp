// The integrity check window on real ffmpeg: a good file, a damaged one, a
// stop, and the close guard while a check runs.

#include "tools_ui_fixture.h"

#include "tools/integrity_check.h"
#include "tools/ui/window_check_integrity.h"

#include <QPointer>
#include <QProgressBar>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class CheckIntegrityTest : public ToolsUiTest {
protected:
    void SetUp() override
    {
        ToolsUiTest::SetUp();
        requireFFmpeg();
    }
    // An assertion that fails midway can leave a check running, so the check is stopped and its
    // end awaited before the window is deleted. The window has to go before the base TearDown,
    // which puts back the runner factory and clears the batch the window works on.
    void TearDown() override
    {
        if (WindowCheckIntegrity* window = WindowCheckIntegrity::existing()) {
            if (window->isChecking()) {
                window->check()->stop();
                runEventsUntil([&] { return !window->isChecking(); }, 20000);
            }
            delete window;
        }
        ToolsUiTest::TearDown();
    }

    // Since addItem selects what it appends, a second call in one test checks the newer file,
    // although the earlier item is still in the batch. The result is the window's whole log text.
    QString check(const QString& source, int row = 1)
    {
        addItem(source);
        WindowCheckIntegrity& window = WindowCheckIntegrity::instance();
        window.PopupMenuLogType->setSelectedRowIndex(row);
        window.PushButton1->click();
        // No events have run since the click, so the button and the popup must change within the
        // click itself.
        EXPECT_EQ(window.PushButton1->text(), QStringLiteral("Stop Checking"));
        EXPECT_FALSE(window.PopupMenuLogType->isEnabled());
        // EXPECT is needed here because gtest's ASSERT macros only work in functions that return
        // void.
        EXPECT_TRUE(runEventsUntil([&] { return !window.isChecking(); }, 60000));
        EXPECT_EQ(window.PushButton1->text(), QStringLiteral("Check Integrity"));
        return window.TextAreaLog->text();
    }
};

TEST_F(CheckIntegrityTest, AGoodFileADamagedOneAndTheArguments)
{
    // The leading dash and the space show that the path reaches ffmpeg as one unsplit argument.
    const QString good = dir.filePath(QStringLiteral("-good file.mp4"));
    ASSERT_TRUE(makeTestClip(good, 1));
    // At row 1 a good file adds no ffmpeg output, so the log is exactly the closing text.
    EXPECT_EQ(check(good), QStringLiteral("\n\n\nFinished checking file."));
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.last(), (QStringList{QStringLiteral("-v"), QStringLiteral("warning"), QStringLiteral("-i"), good,
                                        QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("null"),
                                        QStringLiteral("-")}));

    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first half lacks the moov atom, the index without which ffmpeg cannot open an MP4.
    const QByteArray head = file.read(file.size() / 2);
    file.close();
    const QString damaged = dir.filePath(QStringLiteral("cut.mp4"));
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(head);
    cut.close();
    const QString log = check(damaged, 0);
    EXPECT_TRUE(log.contains(QLatin1String("moov atom not found"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QLatin1String("\n\n\nFinished checking file.")));
}

TEST_F(CheckIntegrityTest, AStopEndsTheCheckAndNoCloseWhileItRuns)
{
    // A pipe nobody writes to: ffmpeg waits on it until it is ended.
    const QString pipe = dir.filePath(QStringLiteral("never.mp4"));
    ASSERT_EQ(runTool(findTool(QStringLiteral("mkfifo")), {pipe}), 0);
    addItem(pipe);
    WindowCheckIntegrity& window = WindowCheckIntegrity::instance();
    window.check()->setStopGracePeriod(300);
    window.show();
    window.PushButton1->click();
    ASSERT_TRUE(window.isChecking());
    window.close();
    EXPECT_TRUE(window.isVisible()) << "a running check keeps its window";
    // The same button now stops the check.
    window.PushButton1->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window.isChecking(); }, 30000));
    EXPECT_TRUE(window.TextAreaLog->text().endsWith(QLatin1String("\n\n\nChecking cancelled by user.")));
    QPointer<WindowCheckIntegrity> open(&window);
    EXPECT_TRUE(window.close());
    // Deferred deletes wait for an event loop, so they are delivered by hand. After this the
    // reference window is dangling; only the QPointer may be read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
}

} // namespace
