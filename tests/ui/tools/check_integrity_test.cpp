// The integrity check window on real ffmpeg: a good file, a damaged one, a
// stop, and the close guard while a check runs.

#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "platform/native_names.h"
#include "tools/integrity_check.h"
#include "ui/tools/window_check_integrity.h"

#include <QFile>
#include <QPointer>
#include <QProgressBar>

#include <cstdio>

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

    QString check(const QString& source, int row = 1)
    {
        const BatchItemPtr item = addItem(source);
        WindowCheckIntegrity& window = WindowCheckIntegrity::instance();
        window.setItem(item);
        window.PopupMenuLogType->setSelectedRowIndex(row);
        window.CheckButton->click();
        EXPECT_EQ(window.CheckButton->text(), QStringLiteral("Stop Checking"));
        EXPECT_FALSE(window.PopupMenuLogType->isEnabled());
        EXPECT_TRUE(runEventsUntil([&] { return !window.isChecking(); }, 60000));
        EXPECT_EQ(window.CheckButton->text(), QStringLiteral("Check Integrity"));
        return window.TextAreaLog->text();
    }
};

TEST_F(CheckIntegrityTest, AGoodFileADamagedOneAndTheArguments)
{
    const QString good = dir.filePath(QStringLiteral("-good file.mp4"));
    ASSERT_TRUE(makeTestClip(good, 1));
    EXPECT_EQ(check(good),
              QStringLiteral("File: ") + good + QStringLiteral("\n\n\n\nFinished checking ") + good
                  + QStringLiteral(". No errors found."));
    ASSERT_FALSE(runs.isEmpty());
    // ffmpeg runs at "verbose" at least: its report of the streams and
    // their decoders tells the check whose messages count, and its closing
    // lines how much sound each stream decoded to; the log shows the
    // chosen level.
    EXPECT_EQ(runs.last(),
              (QStringList{QStringLiteral("-v"), QStringLiteral("level+verbose"), QStringLiteral("-i"), good,
                           QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("null"),
                           QStringLiteral("-")}));

    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(file.size() / 2);
    file.close();
    const QString damaged = dir.filePath(QStringLiteral("cut.mp4"));
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(head);
    cut.close();
    const QString log = check(damaged, 0);
    EXPECT_TRUE(log.contains(QLatin1String("moov atom not found"))) << log.toStdString();
    EXPECT_TRUE(log.startsWith(QStringLiteral("File: ") + damaged + QLatin1Char('\n'))) << log.toStdString();
    // ffmpeg reports the missing index and the unreadable input.
    const int errors = integrity::errorCount(log);
    EXPECT_GE(errors, 2) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("\n\n\nFinished checking %1. %2 errors found.").arg(damaged).arg(errors)))
        << log.toStdString();
}

// The window checks the item it was opened for, whatever is selected when
// its button is pressed, and refuses once that item has left the batch.
TEST_F(CheckIntegrityTest, TheWindowChecksTheItemItWasOpenedFor)
{
    const QString first = dir.filePath(QStringLiteral("first.mp4"));
    const QString second = dir.filePath(QStringLiteral("second.mp4"));
    ASSERT_TRUE(makeTestClip(first, 1));
    ASSERT_TRUE(makeTestClip(second, 1));
    const BatchItemPtr firstItem = addItem(first);
    const BatchItemPtr secondItem = addItem(second);
    batchListView().SelectedBatchIndex = 0;
    WindowCheckIntegrity& window = WindowCheckIntegrity::instance();
    EXPECT_EQ(window.item(), firstItem) << "the selected item when it opens";
    window.setItem(secondItem); // the row a menu was opened on
    batchListView().SelectedBatchIndex = 0;
    EXPECT_EQ(window.TextAreaLog->text(), QStringLiteral("File: ") + second + QLatin1Char('\n'));
    window.CheckButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window.isChecking(); }, 60000));
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.last().value(3), second);
    EXPECT_TRUE(window.TextAreaLog->text().endsWith(QStringLiteral("Finished checking ") + second
                                                    + QStringLiteral(". No errors found.")));

    const qsizetype before = runs.size();
    BatchItems.removeAt(1);
    window.CheckButton->click();
    EXPECT_FALSE(window.isChecking());
    EXPECT_EQ(runs.size(), before);
    EXPECT_EQ(window.TextAreaLog->text(), QStringLiteral("The file is no longer in the batch list."));
}

// A source named in Latin-1 bytes (an old camera card's "caf\xe9.mp4"):
// ffmpeg checks that file, and the title, the log's heading, ffmpeg's own
// lines and the summary name it "café", as the row does.
TEST_F(CheckIntegrityTest, ASourceOfLatin1BytesIsNamedAsTheRowNamesIt)
{
    const QString plain = dir.filePath(QStringLiteral("plain.mp4"));
    ASSERT_TRUE(makeTestClip(plain, 1));
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xe9.mp4";
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), bytes.constData()), 0);
    const QString source = platform::nameOfNative(bytes);
    const QString shown = dir.filePath(QStringLiteral("café.mp4"));

    const BatchItemPtr item = addItem(source);
    WindowCheckIntegrity& window = WindowCheckIntegrity::instance();
    window.setItem(item);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Check Integrity - café.mp4"));
    EXPECT_EQ(window.TextAreaLog->text(), QStringLiteral("File: ") + shown + QLatin1Char('\n'));
    window.PopupMenuLogType->setSelectedRowIndex(1);
    window.CheckButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window.isChecking(); }, 60000));
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.last().value(3), source) << "ffmpeg is given the file by its bytes";
    const QString log = window.TextAreaLog->text();
    EXPECT_TRUE(log.endsWith(QStringLiteral("Finished checking ") + shown + QStringLiteral(". No errors found.")))
        << log.toStdString();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](QChar c) {
        return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
    })) << log.toStdString();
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
    window.CheckButton->click();
    ASSERT_TRUE(window.isChecking());
    window.close();
    EXPECT_TRUE(window.isVisible()) << "a running check keeps its window";
    window.CheckButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window.isChecking(); }, 30000));
    EXPECT_TRUE(window.TextAreaLog->text().endsWith(QStringLiteral("\n\n\nChecking of ") + pipe
                                                    + QStringLiteral(" cancelled by user.")));
    QPointer<WindowCheckIntegrity> open(&window);
    EXPECT_TRUE(window.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
}

} // namespace
