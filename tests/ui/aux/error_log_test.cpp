// The error log of a failed job: its first line names the failure, the view
// stands at the end of ffmpeg's output and the keys move through it; a
// multi-megabyte output (a line built from a huge preset value, echoed by
// ffmpeg) opens at once as a bounded tail, the end, where the error is,
// kept whole.

#include "aux_fixture.h"

#include "platform/native_names.h"
#include "support/test_support.h"
#include "ui/aux/window_ffmpeg_log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace kestrova::test {
namespace {

class ErrorLogTest : public AuxTest {};

TEST_F(ErrorLogTest, ALongOutputShowsItsBoundedTail)
{
    const QString error = QStringLiteral("Conversion failed!\n");
    struct Case {
        const char* what;
        QString log;
    } cases[] = {
        {"one line of 4 MB",
         QStringLiteral("ffmpeg -i in.mp4 -metadata title=") + QString(4 * 1024 * 1024, QLatin1Char('t'))
             + QLatin1Char('\n') + error},
        {"many short lines", QStringLiteral("frame= 1 fps=0.0 q=0.0 size= 0kB\n").repeated(200000) + error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = WindowFFmpegLog::shownText(c.log);
        EXPECT_LE(shown.size(), WindowFFmpegLog::MaxShownCharacters + 200);
        EXPECT_TRUE(shown.endsWith(error));
        EXPECT_TRUE(shown.contains(QStringLiteral("left out")));
        for (const QStringView line : QStringView(shown).split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), WindowFFmpegLog::MaxShownLineCharacters + 64);

        WindowFFmpegLog* log = WindowFFmpegLog::showLog(c.log);
        QCoreApplication::processEvents();
        const QString text = log->ffmpegErrorTxt->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("FFmpeg stopped: Conversion failed!")));
        EXPECT_TRUE(text.endsWith(shown));
        EXPECT_LE(text.size(), shown.size() + WindowFFmpegLog::MaxShownLineCharacters + 64);
        log->close();
    }
    // A short output is shown as it is.
    const QString shortLog = QStringLiteral("[libx264] Unknown encoder 'nosuchenc'\n");
    EXPECT_EQ(WindowFFmpegLog::shownText(shortLog), shortLog);
}

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

TEST_F(ErrorLogTest, ItOpensAtTheEndOfARealFailureNamedInItsFirstLine)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // A long banner and report before the failure, as a failed job has.
    QString output;
    runTool(ffmpeg,
            {QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=d=1:s=160x120"), QStringLiteral("-c:v"), QStringLiteral("nosuchenc"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &output);
    QString log;
    for (int i = 0; i < 80; ++i)
        log += QStringLiteral("  configuration line %1 of the banner\n").arg(i);
    log += output;
    ASSERT_TRUE(output.contains(QStringLiteral("nosuchenc"))) << output.toStdString();

    WindowFFmpegLog* window = WindowFFmpegLog::showLog(log);
    runPendingEvents();
    QPlainTextEdit* text = window->ffmpegErrorTxt;
    const QString first = text->document()->firstBlock().text();
    EXPECT_TRUE(first.startsWith(QStringLiteral("FFmpeg stopped: "))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("nosuchenc")) || first.contains(QStringLiteral("ncoder")))
        << first.toStdString();
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "ffmpeg's last lines in view";
    EXPECT_TRUE(text->textCursor().atEnd());

    // Ctrl+Home to the banner, Ctrl+End back to the failure.
    press(text, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    press(text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(text->textCursor().atEnd());
    EXPECT_GE(bar->value(), bar->maximum() - 1) << "the last line in view";
    window->close();
}

// Two failed jobs of a source named in Latin-1 bytes (kept as private use
// characters, as a name of the file system is): the window names it
// "café" in its list, its headings and ffmpeg's own output, as the row does.
TEST_F(ErrorLogTest, ASourceOfLatin1BytesIsNamedAsTheRowNamesIt)
{
    const QString source = platform::nameOfNative("/media/card/caf\xe9.mp4");
    ASSERT_NE(source, QStringLiteral("/media/card/café.mp4"));
    const QString log = QStringLiteral("[in#0 @ 0x1] Error opening input: ") + source
        + QStringLiteral("\nError opening input file ") + source + QStringLiteral(".\n");
    WindowFFmpegLog::showFailure({log, QFileInfo(source).fileName(), QString()});
    WindowFFmpegLog* window = WindowFFmpegLog::showFailure({log, QFileInfo(source).fileName(), QString()});
    runPendingEvents();
    const QString text = window->ffmpegErrorTxt->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("café.mp4: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--- café.mp4 ---"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Error opening input file /media/card/café.mp4."))) << text.toStdString();
    EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
    })) << "a private use character is shown";
    window->close();
}

TEST(ErrorLogLine, TheLastLineThatTellsAnErrorNamesTheFailure)
{
    struct Case {
        const char* log;
        const char* line;
    };
    const Case cases[] = {
        {"ffmpeg version 6\nInput #0, mov\n[vost#0:0 @ 0x1] Unknown encoder 'x'\nError selecting an encoder\n",
         "Error selecting an encoder"},
        {"frame=  10 fps=0.0\rframe=  20 fps=0.0\r[out] Invalid argument\nConversion failed!\n", "Conversion failed!"},
        {"only a status line\r", "only a status line"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFFmpegLog::failureLine(QString::fromLatin1(c.log)), QLatin1String(c.line)) << c.log;
}

} // namespace
} // namespace kestrova::test
