// The error log of a failed job opens where ffmpeg names the failure: its
// first line says it, the view stands at the end of ffmpeg's output, and
// the keys move through it.

#include "aux_fixture.h"

#include "support/test_support.h"
#include "ui/aux/window_ffmpeg_log.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace kestrova::test {
namespace {

class ErrorLogTest : public AuxTest {};

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

TEST_F(ErrorLogTest, ItOpensAtTheEndOfARealFailureNamedInItsFirstLine)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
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
