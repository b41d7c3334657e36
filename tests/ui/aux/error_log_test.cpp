// The error log shows a bounded tail of a job's output: a multi-megabyte
// output (a line built from a huge preset value, echoed by ffmpeg) opens at
// once, with the end of the output, where the error is, kept whole.

#include "aux_fixture.h"

#include "ui/aux/window_ffmpeg_log.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

namespace kestrova::test {
namespace {

using ErrorLogTest = AuxTest;

TEST_F(ErrorLogTest, ALongOutputShowsItsBoundedTail)
{
    const QString error = QStringLiteral("Conversion failed!\n");
    struct Case {
        const char* what;
        QString log;
    } cases[] = {
        {"one line of 4 MB", QStringLiteral("ffmpeg -i in.mp4 -metadata title=") + QString(4 * 1024 * 1024, QLatin1Char('t'))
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
        EXPECT_EQ(log->ffmpegErrorTxt->toPlainText(), shown);
        log->close();
    }
    // A short output is shown as it is.
    const QString shortLog = QStringLiteral("[libx264] Unknown encoder 'nosuchenc'\n");
    EXPECT_EQ(WindowFFmpegLog::shownText(shortLog), shortLog);
}

} // namespace
} // namespace kestrova::test
