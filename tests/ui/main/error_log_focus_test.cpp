// The FFmpeg Error Log never takes the keys from the window the user works
// in. A batch is started with Start All, then Add Files opens the program's
// chooser while it runs; two of its jobs go red meanwhile (their sources
// replaced by bytes ffmpeg cannot read, as a copy broken on the way). The
// chooser keeps the keyboard throughout, the keys typed reach its name
// field, and the log covers it not: it gathers both failures and opens once
// the chooser is closed, in front of the main window, which keeps the keys,
// and a later red job is added to it without taking them either.

#include "batch_list_fixture.h"

#include "app/dialogs.h"
#include "app/file_chooser.h"
#include "support/modal_answers.h"
#include "ui/aux/window_ffmpeg_log.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWindow>

namespace kestrova::test {
namespace {

class ErrorLogFocusTest : public BatchListFixture {
protected:
    void TearDown() override
    {
        if (WindowFFmpegLog* log = WindowFFmpegLog::existing())
            log->close();
        runPendingEvents();
        BatchListFixture::TearDown();
    }

    // A clip of `seconds`, made as a camera's are.
    QString clip(const QString& name, double seconds)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(makeTestClip(path, seconds, true, {QStringLiteral("-s"), QStringLiteral("160x120")}));
        return path;
    }

    // Bytes ffmpeg finds nothing in, over the file at `path`.
    static bool breakFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(QByteArray(64 * 1024, '\x5a')) == 64 * 1024;
    }

    // The window made the active one, as the window manager makes it.
    static void activate(QWidget* shown)
    {
        shown->activateWindow();
        QApplication::setActiveWindow(shown);
        runEventsUntil([shown] { return QApplication::activeWindow() == shown; }, 2000);
    }

    // Keys typed by the user: they go to the window the window system
    // gives them to, and on to its focus widget.
    static void type(const QString& text)
    {
        for (const QChar c : text) {
            QWindow* window = QGuiApplication::focusWindow();
            ASSERT_NE(window, nullptr) << "no window has the keys";
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(window, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(window, &release);
        }
    }
};

TEST_F(ErrorLogFocusTest, RedJobsLeaveTheKeysWhereTheUserIsAndTheLogCoversNoChooser)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    prefs().PrefMaxBatchThreads = 1;
    const QString whole = clip(QStringLiteral("whole.mp4"), 2.0);
    const QString first = clip(QStringLiteral("broken-1.mp4"), 1.0);
    const QString second = clip(QStringLiteral("broken-2.mp4"), 1.0);
    addThroughTheChooser({whole, first, second});
    ASSERT_EQ(BatchItems.count(), 3);
    ASSERT_TRUE(breakFile(first) && breakFile(second));
    const BatchItemPtr running = BatchItems.at(0);
    const std::vector<BatchItemPtr> broken{BatchItems.at(1), BatchItems.at(2)};
    // The whole clip is read at its own pace: the chooser is open by the
    // time the broken ones start.
    running->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-re");
    showList();
    activate(window);
    clickLeftPane(120); // Start All
    ASSERT_TRUE(running->IsConverting || running->status == StatusQueued);

    bool checked = false;
    answerNextModal<FileChooser>([&](FileChooser& chooser) {
        const auto inTheChooser = [&] {
            return QApplication::activeWindow() == &chooser && QApplication::focusWidget()
                && chooser.isAncestorOf(QApplication::focusWidget());
        };
        EXPECT_TRUE(runEventsUntil(inTheChooser)) << "the chooser did not take the keys as it opened";
        chooser.NameField->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(runEventsUntil([&] { return chooser.NameField->hasFocus(); }));
        // The keys stay in the chooser at every turn while the jobs go red.
        bool keysLeft = false;
        EXPECT_TRUE(runEventsUntil(
            [&] {
                keysLeft = keysLeft || !inTheChooser();
                return jobsEnded(broken) && broken[0]->failure.isSet() && broken[1]->failure.isSet();
            },
            120000))
            << "the broken clips' jobs did not fail";
        EXPECT_FALSE(keysLeft) << "a window took the keys from the chooser";
        // The log gathers while the chooser stands, and does not cover it.
        WindowFFmpegLog* log = WindowFFmpegLog::existing();
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->failureCount(), 2);
        EXPECT_FALSE(log->isVisible()) << "the error log opened over the chooser";
        type(QStringLiteral("next"));
        EXPECT_EQ(chooser.NameField->text(), QStringLiteral("next")) << "the keys typed went elsewhere";
        checked = true;
        chooser.reject();
    });
    DesktopDialogs desktop;
    desktop.chooseFiles(window, folder.path(), QStringLiteral("Add Files"), QString(), true);
    ASSERT_TRUE(checked) << "the chooser never opened";

    // Once the chooser is gone the log opens in front of the main window,
    // both failures in it, and the main window keeps the keys.
    const QPointer<WindowFFmpegLog> log = WindowFFmpegLog::existing();
    ASSERT_TRUE(log);
    ASSERT_TRUE(runEventsUntil([&] { return log->isVisible(); }));
    runPendingEvents();
    EXPECT_TRUE(runEventsUntil([&] { return QApplication::activeWindow() == window; }))
        << "the error log kept the keys";
    const QString text = log->ffmpegErrorTxt->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("2 jobs failed:"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("broken-1.mp4")) && text.contains(QStringLiteral("broken-2.mp4")));

    // A red job while the user is in the main window goes into the open log;
    // the keys stay where they are.
    ASSERT_TRUE(runUntil([&] { return jobsEnded(BatchItems); }, 120000));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    int activations = 0;
    const QMetaObject::Connection counting =
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow* shown) {
            if (shown && shown == log->windowHandle())
                ++activations;
        });
    clickLeftPane(120); // Start All: the broken clips are started again
    ASSERT_TRUE(runUntil([&] { return log->failureCount() == 4 && jobsEnded(BatchItems); }, 120000));
    runPendingEvents();
    QObject::disconnect(counting);
    EXPECT_EQ(activations, 0) << "a later failure gave the error log the keys";
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_TRUE(log->isVisible());
}

} // namespace
} // namespace kestrova::test
