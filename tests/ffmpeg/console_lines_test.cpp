// The kinds of ffmpeg's console lines, on real output of the installed
// ffmpeg for files whose names and tags pose as its messages, its report
// and its status line.

#include "ffmpeg/console_lines.h"

#include "ffmpeg_fixture.h"

#include <QTemporaryDir>

#include <map>

using namespace kestrova;
using namespace kestrova::ffmpeg;
using namespace kestrova::test;

namespace {

// Every line of an output with its kind.
std::vector<std::pair<QString, ConsoleLine>> kindsOf(const QString& output)
{
    std::vector<std::pair<QString, ConsoleLine>> lines;
    // Pieces of seven characters cut lines apart, so the reader has to hold an unfinished line
    // from one feed to the next. finish hands over a last line that has no line break.
    ConsoleReader reader;
    // Fed in small pieces, as a process delivers it.
    for (qsizetype at = 0; at < output.size(); at += 7) {
        reader.feed(output.mid(at, 7),
                    [&](const QString& line, const ConsoleLine& kind) { lines.emplace_back(line, kind); });
    }
    reader.finish([&](const QString& line, const ConsoleLine& kind) { lines.emplace_back(line, kind); });
    return lines;
}

// Each text copies a line that ffmpeg itself prints: a failure, an encoder error, two report lines
// and a status line. The time 99:00:00 and stream #0:7 do not occur in the real clip, so a mix-up
// can be told from a true line.
const char* const kPosers[] = {"Conversion failed!", "Unknown encoder 'x'", "  Duration: 99:00:00.00, start: 0",
                               "  Stream #0:7: Video: h264, 1x1", "frame= 1 size= 1kB time=99:00:00.00 speed=1x"};

} // namespace

TEST(ConsoleLines, NamesAndTagsOfAFileAreNeverMessagesReportLinesOrStatus)
{
    const QString ffmpeg = systemFFmpeg();
    if (ffmpeg.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList posing;
    for (const char* text : kPosers)
        posing << QString::fromLatin1(text);
    const QString all = posing.join(QLatin1Char('\n'));
    // A name with line breaks, tags on the file, a stream and a chapter.
    const QString source = dir.filePath(QStringLiteral("in\n") + all + QStringLiteral("\n.mkv"));
    const QString chapters = dir.filePath(QStringLiteral("chapters.txt"));
    {
        // The backslash before the line break keeps the break inside the title, so the chapter
        // title has two lines and the second poses as a stream of the report.
        QFile f(chapters);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Conversion failed!\\\n"
                "  Stream #0:8: Audio: aac\n");
    }
    // The clip's own sources are inputs 0 and 1, so the chapters file added here is input 2: the
    // maps take streams from the first two, and file metadata and chapters come from the third.
    ASSERT_TRUE(makeTestClip(source, 1.0, true,
                             {"-i",
                              chapters,
                              "-map",
                              "0",
                              "-map",
                              "1",
                              "-map_metadata",
                              "2",
                              "-map_chapters",
                              "2",
                              "-metadata",
                              "title=" + all,
                              "-metadata",
                              "comment=x time=99:00:00.00 speed=1x",
                              "-metadata:s:v:0",
                              "handler_name=" + all,
                              "-c:v",
                              "libx264",
                              "-preset",
                              "ultrafast"}));
    QString output;
    ASSERT_EQ(runTool(ffmpeg,
                      {"-nostdin", "-stats_period", "0.05", "-i", source, "-c:v", "libx264", "-preset", "ultrafast",
                       "-c:a", "aac", "-y", dir.filePath("out\n" + all + "\n.mkv")},
                      &output),
              0)
        << output.toStdString();

    std::map<ConsoleLineKind, int> count;
    int inputStreams = 0;
    int durations = 0;
    for (const auto& [line, kind] : kindsOf(output)) {
        ++count[kind.kind];
        const QString trimmed = line.trimmed();
        if (kind.kind == ConsoleLineKind::Message) {
            for (const QString& poser : posing) {
                EXPECT_FALSE(line.contains(poser.trimmed())) << line.toStdString();
            }
        }
        if (kind.kind == ConsoleLineKind::Status) {
            EXPECT_FALSE(line.contains(QStringLiteral("99:00:00"))) << line.toStdString();
        }
        // The output's report has Stream lines too, so input keeps them out. A bool adds 0 or 1:
        // picture and sound give 2, and a posing "Stream #0:7" taken for the report would raise
        // that.
        if (kind.kind == ConsoleLineKind::Report && kind.input) {
            inputStreams += trimmed.startsWith(QStringLiteral("Stream #"));
            durations += trimmed.startsWith(QStringLiteral("Duration:"));
        }
    }
    EXPECT_EQ(inputStreams, 2) << output.toStdString();
    EXPECT_EQ(durations, 1);
    // Lower bounds, because the number of such lines varies with the ffmpeg build and the speed of
    // the encode. The ReportHead count is exact: "in" or "out", five posers and ".mkv" make 1 + 5
    // + 1 = 7 lines a name.
    EXPECT_GE(count[ConsoleLineKind::Status], 1);
    EXPECT_GE(count[ConsoleLineKind::Banner], 2);
    EXPECT_GE(count[ConsoleLineKind::Metadata], 6);
    EXPECT_GE(count[ConsoleLineKind::StreamMapping], 3);
    EXPECT_GE(count[ConsoleLineKind::Message], 3);        // the encoder's own lines
    EXPECT_EQ(count[ConsoleLineKind::ReportHead], 2 * 7); // two names of seven lines each
}

TEST(ConsoleLines, ErrorsOfFFmpegItselfAreMessages)
{
    const QString ffmpeg = systemFFmpeg();
    if (ffmpeg.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(makeTestClip(dir.filePath("in.mp4"), 1.0));
    struct Case {
        QStringList args;
        const char* message;
    };
    // /dev/full refuses writes as a full disk does, and it needs -f mp4 because its name has no
    // extension to choose a container by. The map 0:s asks for subtitles, which the clip lacks.
    const std::vector<Case> cases{
        {{"-c:v", "nosuchenc", dir.filePath("a.mp4")}, "Unknown encoder"},
        {{"-c:v", "libx264", "-f", "mp4", "/dev/full"}, "No space left on device"},
        {{"-map", "0:s", dir.filePath("b.mp4")}, "matches no streams"},
    };
    for (const Case& c : cases) {
        QString output;
        // The exit code is dropped because these runs are meant to fail; what counts is that
        // ownMessages keeps the error line.
        runTool(ffmpeg, QStringList{"-nostdin", "-y", "-i", dir.filePath("in.mp4")} + c.args, &output);
        EXPECT_TRUE(ownMessages(output).contains(QLatin1String(c.message))) << output.toStdString();
    }
}

TEST(ConsoleLines, StatusLines)
{
    // A status line begins with frame=, size= or Lsize= and has time= and then speed= further on.
    // The refused lines below break one or more of these conditions.
    EXPECT_TRUE(
        isStatusLine(u"frame=  240 fps= 60 q=28.0 size=     512kB time=00:00:10.00 bitrate= 1kbits/s speed=2.5x"));
    EXPECT_TRUE(isStatusLine(u"size=N/A time=00:00:02.02 bitrate=N/A speed=33.3x"));
    EXPECT_TRUE(isStatusLine(u"Lsize=      18kB time=00:00:02.02 bitrate=  74.4kbits/s speed=20.1x"));
    EXPECT_FALSE(isStatusLine(u"    title           : frame= time=99:00:00.00 speed=1x"));
    EXPECT_FALSE(isStatusLine(u"frame=  240 fps= 60 q=28.0 size=     512kB time=00:00:10.00"));
    EXPECT_FALSE(isStatusLine(u"speed=1x frame= 1 time=99:00:00.00"));
    // The marks as they stand: their letter case, their "=", the whole mark.
    EXPECT_FALSE(isStatusLine(u"Frame= 1 time=00:00:01.00 speed=1x"));
    EXPECT_FALSE(isStatusLine(u"frame= 1 Time=00:00:01.00 speed=1x"));
    EXPECT_FALSE(isStatusLine(u"frame= 1 time=00:00:01.00 speed"));
    EXPECT_FALSE(isStatusLine(u"frame= 1 time 00:00:01.00 speed=1x"));
    EXPECT_FALSE(isStatusLine(u"frame"));
    EXPECT_FALSE(isStatusLine(u""));
    // The values are not looked at; the marks in their order are enough. In the next line
    // "tttime=" and "sspeed=" count too, since the later marks may stand inside a longer word.
    EXPECT_TRUE(isStatusLine(u"size=1kB time=time=speed=1x"));
    EXPECT_TRUE(isStatusLine(u"frame=\u00e9 tttime=00:00:01.00 \u00e9 sspeed=1x"));
}
