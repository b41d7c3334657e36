// The command-line editor in a job's start, with real ffmpeg runs on a
// generated clip: what it shows, what each button does to the start, and
// what an edited line runs.

#include "aux_fixture.h"

#include "check/output_expectation.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "platform/command_text.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/start_support.h"
#include "ui/aux/terminal_window.h"
#include "ui/aux/window_ffmpeg_line_edit.h"
#include "ui/aux/window_ffmpeg_log.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace kestrova::test {
namespace {

// Each test imports one clip, then starts that same item one or more times through startWith. The
// start blocks in the modal editor, so a timer planted beforehand runs the test's callback from
// inside that wait. What the callback's run recorded is compared afterwards with
// item->plan.encodeLine, the line the job really uses. A start that returns true still has its job
// ahead of it, so waitForJobEnd has to come before any look at IsConverted, the output file or the
// finished log.
class CommandLineEditorTest : public AuxTest {
protected:
    void SetUp() override
    {
        AuxTest::SetUp();
        // GTEST_SKIP returns from SetUp here and keeps the test body from running; TearDown still
        // follows.
        if (!haveFFmpeg()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        prefs().PrefEditCommandLine = true;
    }

    // Runs `act` on the editor once it shows (inside the start's modal
    // wait), then starts the item at row 0; the start's result.
    bool startWith(std::function<void(WindowFFMPGLineEdit&)> act)
    {
        // A test may call this several times; a true left over from an earlier start would hide an
        // editor that did not show.
        shown = false;
        // The start does not return while the editor is open, so `act` can only be reached from
        // the event loop of that wait. Polling every 5 ms finds the editor without a signal from
        // it.
        auto* timer = new QTimer;
        timer->setInterval(5);
        int ticks = 0;
        // The timer is also the connection's context, so deleting it ends the connection. `ticks`
        // is captured by value and counted in the lambda's own copy, which is why the lambda is
        // mutable.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, act, ticks]() mutable {
            WindowFFMPGLineEdit* editor = WindowFFMPGLineEdit::existing();
            if (editor && editor->isVisible()) {
                // Stopped before `act` runs: a click may process events, and another tick would
                // then run `act` a second time. It is deleted later, not at once, because this
                // code runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                shown = true;
                shownText = editor->FFmpegCommandLineText->toPlainText();
                // Taken before `act`, because "Use" stores the edited text in the same
                // plan.encodeLine.
                lineWhenShown = editor->item() ? editor->item()->plan.encodeLine : QString();
                act(*editor);
            } else if (++ticks > 2000) {
                // Gives up on tick 2001, after about ten seconds at 5 ms each; `shown` is then
                // still false and the check below reports it.
                timer->deleteLater();
            }
        });
        timer->start();
        const bool started = startAndWait(BatchItems.at(0));
        EXPECT_TRUE(shown) << "the editor did not show";
        EXPECT_EQ(WindowFFMPGLineEdit::existing(), nullptr) << "a closed editor is gone";
        return started;
    }

    // Replaces every occurrence of `from`, so callers pass text that is found once, often with its
    // blanks, as in " -y ". The check on `from` matters: without it a changed built line would
    // leave the text unedited and the test would prove nothing about edits.
    static void type(WindowFFMPGLineEdit& editor, const QString& from, const QString& to)
    {
        QString text = editor.FFmpegCommandLineText->toPlainText();
        EXPECT_TRUE(text.contains(from)) << text.toStdString();
        text.replace(from, to);
        editor.FFmpegCommandLineText->setPlainText(text);
    }

    // The text the item's terminal window shows.
    static QString terminalText(const BatchItemPtr& item)
    {
        return TerminalWindow::of(item).TerminalScreen->toPlainText();
    }

    // Filled in by the timer's callback, so these are to be read only after startWith has
    // returned; the next start that shows the editor overwrites them.
    bool shown = false;
    QString shownText;
    QString lineWhenShown;
};

TEST_F(CommandLineEditorTest, UseRunsTheLineAndAnEditedLineThatFailsOpensOneErrorLogPerJob)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);

    // Copied out inside the callback, since the editor no longer exists once startWith returns.
    QString title;
    bool modal = false;
    ASSERT_TRUE(startWith([&](WindowFFMPGLineEdit& editor) {
        title = editor.windowTitle();
        modal = editor.isModal();
        editor.UseButton->click();
    }));
    EXPECT_EQ(title, QStringLiteral("FFmpeg Command Line"));
    EXPECT_TRUE(modal);
    EXPECT_FALSE(lineWhenShown.isEmpty());
    EXPECT_EQ(shownText, lineWhenShown);
    EXPECT_EQ(item->plan.encodeLine, lineWhenShown);
    ASSERT_TRUE(waitForJobEnd(item));
    EXPECT_TRUE(item->IsConverted);
    EXPECT_EQ(codecNames(probe(item->outputFile->path())), (QStringList{"h264", "aac"}));
    // No log after a success, so the single window counted further down comes from the failing
    // run.
    EXPECT_TRUE(windowsNamed(QStringLiteral("WindowFFmpegLog")).isEmpty());

    // An encoder ffmpeg does not know: the job fails and its log opens.
    const auto unknownEncoder = [&](WindowFFMPGLineEdit& editor) {
        type(editor, QStringLiteral("-c:v libx264"), QStringLiteral("-c:v nosuchenc"));
        editor.UseButton->click();
    };
    // The editor does not judge the line: the start succeeds and the failure comes from ffmpeg
    // during the job.
    ASSERT_TRUE(startWith(unknownEncoder));
    ASSERT_TRUE(waitForJobEnd(item));
    // The first run left this true, so a false here also shows that a new run does not keep the
    // old result.
    EXPECT_FALSE(item->IsConverted);
    EXPECT_TRUE(terminalText(item).contains(QStringLiteral("Unknown encoder 'nosuchenc'")))
        << terminalText(item).toStdString();
    QList<QWidget*> logs = windowsNamed(QStringLiteral("WindowFFmpegLog"));
    ASSERT_EQ(logs.size(), 1);
    auto* log = static_cast<WindowFFmpegLog*>(logs[0]);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("FFmpeg Error Log"));
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->ffmpegErrorTxt->isReadOnly());
    // The output, under a first line that names the failure.
    EXPECT_EQ(log->ffmpegErrorTxt->toPlainText(),
              QStringLiteral("FFmpeg stopped: ") + WindowFFmpegLog::failureLine(terminalText(item))
                  + QStringLiteral("\n\n") + terminalText(item));
    // Without its first letter the word matches "Encoder" and "encoder" alike; the exact wording
    // of the line is left to ffmpeg.
    EXPECT_TRUE(WindowFFmpegLog::failureLine(terminalText(item)).contains(QStringLiteral("ncoder")))
        << WindowFFmpegLog::failureLine(terminalText(item)).toStdString();

    // A second failure goes into the window open: both are listed, each
    // source with its reason, then each log under its source's name.
    const QString firstLog = log->ffmpegErrorTxt->toPlainText();
    // Both texts are kept before the next start: the window is about to be rewritten, and the
    // terminal will then show the second run.
    const QString firstTerminal = terminalText(item);
    ASSERT_TRUE(startWith(unknownEncoder));
    ASSERT_TRUE(waitForJobEnd(item));
    logs = windowsNamed(QStringLiteral("WindowFFmpegLog"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0], log);
    const QString name = item->sourcePath->name();
    const QString failure = WindowFFmpegLog::failureLine(terminalText(item));
    // For clip.mov this reads "2 jobs failed:", two lines "clip.mov: reason", then two sections
    // headed "--- clip.mov ---". The same source is listed twice, not merged, and each section
    // keeps its own "FFmpeg stopped:" line.
    EXPECT_EQ(log->ffmpegErrorTxt->toPlainText(),
              QStringLiteral("2 jobs failed:\n") + name + QStringLiteral(": ")
                  + WindowFFmpegLog::failureLine(firstTerminal) + QStringLiteral("\n") + name + QStringLiteral(": ")
                  + failure + QStringLiteral("\n\n--- ") + name + QStringLiteral(" ---\n") + firstLog
                  + QStringLiteral("\n\n--- ") + name + QStringLiteral(" ---\nFFmpeg stopped: ") + failure
                  + QStringLiteral("\n\n") + terminalText(item));
    // "OK" closes it; the next failure opens a new window of its own.
    log->OKButton->click();
    // windowsNamed also finds hidden windows, so the list is empty only once the closed log has
    // been deleted, which may need the event loop.
    runPendingEvents();
    EXPECT_TRUE(windowsNamed(QStringLiteral("WindowFFmpegLog")).isEmpty());
    ASSERT_TRUE(startWith(unknownEncoder));
    ASSERT_TRUE(waitForJobEnd(item));
    logs = windowsNamed(QStringLiteral("WindowFFmpegLog"));
    ASSERT_EQ(logs.size(), 1);
    // The new window starts its count afresh: the text has the form for a single failure, without
    // a list.
    EXPECT_EQ(static_cast<WindowFFmpegLog*>(logs[0])->ffmpegErrorTxt->toPlainText(),
              QStringLiteral("FFmpeg stopped: ") + WindowFFmpegLog::failureLine(terminalText(item))
                  + QStringLiteral("\n\n") + terminalText(item));
}

TEST_F(CommandLineEditorTest, QuitEscapeAndTheWindowManagersCloseCallTheStartOff)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* name;
        std::function<void(WindowFFMPGLineEdit&)> act;
    };
    const Case cases[] = {
        {"Quit", [](WindowFFMPGLineEdit& editor) { editor.QuitButton->click(); }},
        {"Escape",
         [](WindowFFMPGLineEdit& editor) {
             // Sent to the text field, not the dialog: the key has to call the start off even
             // while the user is typing.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(editor.FFmpegCommandLineText, &escape);
         }},
        {"close", [](WindowFFMPGLineEdit& editor) { EXPECT_TRUE(userCloses(&editor)); }},
    };
    // The start's host as the window's, with the editor's answers kept.
    CmdlineHost& windowsHost = cmdlineHost();
    FakeCmdlineHost watching;
    watching.next = &windowsHost;
    setCmdlineHost(&watching);
    // Declared after `watching` and so destroyed before it; the global host never points at a dead
    // object.
    const auto restoreHost = qScopeGuard([&] { setCmdlineHost(&windowsHost); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        watching.editAnswers.clear();
        EXPECT_FALSE(startWith([&](WindowFFMPGLineEdit& editor) {
            // Edited first, so that an edit wrongly kept would show up in encodeLine below.
            type(editor, QStringLiteral("-c:v libx264"), QStringLiteral("-c:v edited"));
            c.act(editor);
        }));
        // Exactly one answer per start, with true for a start called off; the list is cleared for
        // each case so that answers do not add up.
        EXPECT_EQ(watching.editAnswers, std::vector<bool>{true});
        EXPECT_EQ(item->status, StatusIdle);
        EXPECT_FALSE(item->Engine);
        // The built line stays; the edit is dropped.
        EXPECT_EQ(item->plan.encodeLine, lineWhenShown);
    }
}

TEST_F(CommandLineEditorTest, RestoreBringsTheBuiltLineBackAndEnterTypesALineBreak)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);
    bool openAfterRestore = false;
    QString restored;
    bool openAfterEnter = false;
    QString afterEnter;
    EXPECT_FALSE(startWith([&](WindowFFMPGLineEdit& editor) {
        // A dialog passes Enter to its default button, and an autoDefault button can become that
        // by taking the focus, so both have to be off.
        for (QPushButton* button : {editor.QuitButton, editor.RestoreButton, editor.UseButton})
            EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
        type(editor, QStringLiteral("-c:v libx264"), QStringLiteral("-c:v edited"));
        editor.RestoreButton->click();
        restored = editor.FFmpegCommandLineText->toPlainText();
        openAfterRestore = editor.isVisible();
        // Enter in the dialog presses no button; in the text it is a line break.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&editor, &enter);
        // A new cursor on a document stands at position 0, so the line break lands before the
        // first character. That gives the expected "\n" plus the built line, and also shows that
        // the Enter sent to the dialog itself added nothing.
        QTextCursor start(editor.FFmpegCommandLineText->document());
        editor.FFmpegCommandLineText->setTextCursor(start);
        QApplication::sendEvent(editor.FFmpegCommandLineText, &enter);
        afterEnter = editor.FFmpegCommandLineText->toPlainText();
        openAfterEnter = editor.isVisible();
        editor.QuitButton->click();
    }));
    EXPECT_EQ(restored, lineWhenShown);
    EXPECT_TRUE(openAfterRestore);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(afterEnter, QLatin1Char('\n') + lineWhenShown);
}

TEST_F(CommandLineEditorTest, EditedLinesRunAsTheyReadWithoutAShell)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);

    // A line break between two options separates them like a blank.
    ASSERT_TRUE(startWith([&](WindowFFMPGLineEdit& editor) {
        // The blank before the option is replaced too, which leaves the line break as the only
        // separator.
        type(editor, QStringLiteral(" -c:v libx264"), QStringLiteral("\n-c:v libx264"));
        editor.UseButton->click();
    }));
    EXPECT_TRUE(item->plan.encodeLine.contains(QStringLiteral("\n-c:v libx264")));
    ASSERT_TRUE(waitForJobEnd(item));
    EXPECT_TRUE(item->IsConverted) << terminalText(item).right(1500).toStdString();

    // Shell syntax reaches ffmpeg as plain text.
    const QString title = QStringLiteral("$(touch p); x");
    ASSERT_TRUE(startWith([&](WindowFFMPGLineEdit& editor) {
        // The double quotes keep the value, with its blanks, one argument. A shell would still run
        // $(touch p) inside them and lose it from the title, so the title read back from the
        // output tells the two apart.
        type(editor, QStringLiteral(" -y "), QStringLiteral(" -metadata \"title=$(touch p); x\" -y "));
        editor.UseButton->click();
    }));
    ASSERT_TRUE(waitForJobEnd(item));
    ASSERT_TRUE(item->IsConverted) << terminalText(item).right(1500).toStdString();
    const QJsonObject description = probe(item->outputFile->path());
    EXPECT_EQ(description.value(QStringLiteral("format"))
                  .toObject()
                  .value(QStringLiteral("tags"))
                  .toObject()
                  .value(QStringLiteral("title"))
                  .toString(),
              title);
    // `touch p` names a relative path, so the file is looked for in each folder a shell might
    // plausibly have been started in.
    for (const QString& folder : {QDir::currentPath(), m_dir.path(), m_dir.filePath(QStringLiteral("out"))})
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("p")))) << folder.toStdString();

    // An emptied line is stored as it is; the job then fails.
    ASSERT_TRUE(startWith([&](WindowFFMPGLineEdit& editor) {
        editor.FFmpegCommandLineText->clear();
        editor.UseButton->click();
    }));
    EXPECT_TRUE(item->plan.encodeLine.isEmpty());
    ASSERT_TRUE(waitForJobEnd(item));
    EXPECT_FALSE(item->IsConverted);
    EXPECT_EQ(windowsNamed(QStringLiteral("WindowFFmpegLog")).size(), 1);
}

TEST_F(CommandLineEditorTest, ATwoPassEncodeRunsItsFirstPassAsBuiltAndTheEditedMainLine)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);
    // Set before the start, which builds the lines from the item's settings. Two passes work
    // towards a bitrate, so the clip is given one.
    item->general()->EncodeOption_XPassEncoding = 1;
    item->video()->CRF = -1;
    item->video()->bitrateManual = QStringLiteral("300");

    QString pass1WhenShown;
    ASSERT_TRUE(startWith([&](WindowFFMPGLineEdit& editor) {
        // value(0) yields an empty string when there are no pass lines, so a missing first pass
        // fails the check below instead of crashing here.
        pass1WhenShown = editor.item()->plan.passLines.value(0);
        type(editor, QStringLiteral(" -y "), QStringLiteral(" -metadata comment=edited -y "));
        editor.UseButton->click();
    }));
    EXPECT_FALSE(pass1WhenShown.isEmpty());
    EXPECT_FALSE(shownText.contains(QStringLiteral("-pass 1"))) << "only the main line is shown";
    EXPECT_EQ(item->plan.passLines.value(0), pass1WhenShown);
    ASSERT_TRUE(waitForJobEnd(item));
    ASSERT_TRUE(item->IsConverted) << terminalText(item).right(1500).toStdString();
    const QString ffmpeg =
        platform::quoteArg(ffmpegCapabilities().CurrentFFmpegExecutable->nativePath()) + QLatin1Char(' ');
    // The terminal shows the quoted executable followed by its arguments, so finding this text
    // means the first pass ran exactly as built.
    EXPECT_TRUE(terminalText(item).contains(ffmpeg + pass1WhenShown)) << terminalText(item).left(1500).toStdString();
    EXPECT_EQ(probe(item->outputFile->path())
                  .value(QStringLiteral("format"))
                  .toObject()
                  .value(QStringLiteral("tags"))
                  .toObject()
                  .value(QStringLiteral("comment"))
                  .toString(),
              QStringLiteral("edited"));
}

// An edited line writes what it says: its output is held to decode whole,
// not to the lengths of the item's settings, and the log says so; the
// built line, used as it stands, is held to them.
TEST_F(CommandLineEditorTest, AnEditedLineIsHeldToDecodeWholeNotToTheItemsLengths)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip.mov"), 4.0);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(startWith([&](WindowFFMPGLineEdit& editor) {
        // Cuts the 4 second clip to 1.5 seconds. Held to the item's own length, this output would
        // be 2.5 seconds short and the job would count as failed.
        type(editor, QStringLiteral(" -y "), QStringLiteral(" -t 1.5 -y "));
        editor.UseButton->click();
    }));
    ASSERT_TRUE(waitForJobEnd(item));
    EXPECT_TRUE(item->IsConverted) << terminalText(item).right(1500).toStdString();
    EXPECT_TRUE(terminalText(item).contains(engine::editedLineNote())) << terminalText(item).right(1500).toStdString();
    const double seconds = probe(item->outputFile->path())
                               .value(QStringLiteral("format"))
                               .toObject()
                               .value(QStringLiteral("duration"))
                               .toString()
                               .toDouble();
    EXPECT_NEAR(seconds, 1.5, 0.1);

    // The same item again, now unedited: the earlier edit must not carry over, and the terminal
    // must no longer show the note.
    ASSERT_TRUE(startWith([](WindowFFMPGLineEdit& editor) { editor.UseButton->click(); }));
    ASSERT_TRUE(waitForJobEnd(item));
    EXPECT_TRUE(item->IsConverted) << terminalText(item).right(1500).toStdString();
    EXPECT_FALSE(terminalText(item).contains(engine::editedLineNote()));
}

// A no-break space in a file name survives an unedited "Use".
TEST_F(CommandLineEditorTest, UseWithoutEditsKeepsTheBuiltLineExactly)
{
    const BatchItemPtr item = importClip(QStringLiteral("clip\u00a0one.mov"));
    ASSERT_NE(item, nullptr);
    // toPlainText turns a no-break space into an ordinary blank, so a line read back from the text
    // field would name a file that does not exist. An unedited "Use" therefore has to keep the
    // stored line.
    ASSERT_TRUE(startWith([](WindowFFMPGLineEdit& editor) { editor.UseButton->click(); }));
    // Makes sure the character reached the built line at all; otherwise the comparison below would
    // hold trivially.
    EXPECT_TRUE(lineWhenShown.contains(QChar(0x00A0)));
    EXPECT_EQ(item->plan.encodeLine, lineWhenShown);
    ASSERT_TRUE(waitForJobEnd(item));
    EXPECT_TRUE(item->IsConverted) << terminalText(item).right(1500).toStdString();
}

} // namespace
} // namespace kestrova::test
