// The length check of a settled watch-folder file, with real ffmpeg on
// real files: whole files read whole, halves of files whose header tells
// the whole length read cut short, and a file ffmpeg cannot open counts as
// whole (the import judges it); and the reading of ffmpeg's output.

#include "tools_fixture.h"

#include "prefs/ffmpeg_capabilities.h"
#include "tools/watch_length_check.h"

#include <optional>

namespace kestrova::test {
namespace {

class WatchLengthCheckTest : public ToolsTest {
protected:
    std::optional<LengthReading> check(const QString& path)
    {
        std::optional<LengthReading> reading;
        const std::unique_ptr<QObject> run =
            startLengthCheck(path, [&](const LengthReading& answer) { reading = answer; });
        EXPECT_TRUE(run);
        EXPECT_FALSE(reading) << "never inside the call";
        runEventsUntil([&] { return reading.has_value(); }, 60000);
        return reading;
    }
    // A 4 s clip, and its first half as a file of its own.
    QString makeWhole(const QString& name, const QStringList& format)
    {
        const QString path = dir.filePath(name);
        QStringList args = videoSource(4);
        args << audioSource(4).mid(2) << format << QStringLiteral("-y") << path;
        EXPECT_EQ(runTool(ffmpeg(), args), 0) << name.toStdString();
        return path;
    }
    QString firstHalf(const QString& path)
    {
        QFile whole(path);
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString half = dir.filePath(QStringLiteral("half ") + QFileInfo(path).fileName());
        QFile out(half);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 2));
        return half;
    }
};

TEST_F(WatchLengthCheckTest, HalvesOfRealFilesReadCutShortAndWholeOnesWhole)
{
    requireFFmpeg();
    if (IsSkipped())
        return;
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg());
    const QStringList h264 = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"),
                              QStringLiteral("aac")};
    struct Case {
        const char* name;
        QStringList format;
        bool halfCutShort;
    };
    const Case cases[] = {
        // The index in front gives 4 s over data of 2 s.
        {"front.mp4", h264 + QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart")}, true},
        {"clip.mkv", h264, true},
        // MPEG-TS has no length of its own: the estimate follows the data
        // (a cut packet is told by ffmpeg only now and then, below).
        {"clip.ts", h264 + QStringList{QStringLiteral("-f"), QStringLiteral("mpegts")}, false},
        // Without its index at the end ffmpeg cannot open the half at all.
        {"end.mp4", h264, false},
    };
    for (const Case& c : cases) {
        const QString whole = makeWhole(QString::fromLatin1(c.name), c.format);
        const std::optional<LengthReading> wholeReading = check(whole);
        ASSERT_TRUE(wholeReading) << c.name;
        EXPECT_FALSE(wholeReading->cutShort) << c.name << ": " << wholeReading->why.toStdString();
        const std::optional<LengthReading> halfReading = check(firstHalf(whole));
        ASSERT_TRUE(halfReading) << c.name;
        EXPECT_EQ(halfReading->cutShort, c.halfCutShort) << c.name;
        EXPECT_EQ(halfReading->why.isEmpty(), !c.halfCutShort) << c.name << ": " << halfReading->why.toStdString();
    }
    // The half MP4 with its index in front tells how far it reads.
    const std::optional<LengthReading> front = check(dir.filePath(QStringLiteral("half front.mp4")));
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->why.startsWith(QStringLiteral("read to "))) << front->why.toStdString();
    EXPECT_TRUE(front->why.endsWith(QStringLiteral(" of 4.00 s"))) << front->why.toStdString();

    // Not media; a name that poses as one of ffmpeg's messages.
    const QString fake = dir.filePath(QStringLiteral("partial file.mp4"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const std::optional<LengthReading> notMedia = check(fake);
    ASSERT_TRUE(notMedia);
    EXPECT_FALSE(notMedia->cutShort);

    ffmpegCapabilities().CurrentFFmpegExecutable = nullptr;
    EXPECT_FALSE(startLengthCheck(fake, [](const LengthReading&) {})) << "no ffmpeg: nothing started";
}

// What ffmpeg prints, read: its own message of a cut packet counts, the
// same words in the file's name or in a tag do not.
TEST(WatchLengthReading, OnlyFfmpegsOwnMessagesTellACut)
{
    const QString path = QStringLiteral("/in/PES packet size mismatch.ts");
    const QString report =
        QStringLiteral("Input #0, mpegts, from '/in/PES packet size mismatch.ts':\n"
                       "  Metadata:\n"
                       "    title           : partial file\n"
                       "  Duration: 00:00:02.02, start: 1.456778, bitrate: 157 kb/s\n"
                       "  Stream #0:0[0x100]: Video: h264\n"
                       "frame=   50 fps=0.0 q=-1.0 Lsize=N/A time=00:00:01.90 bitrate=N/A speed=2e+03x    \r\n");
    struct Case {
        QString output;
        bool cutShort;
        const char* why;
    };
    const Case cases[] = {
        {report, false, ""},
        {QStringLiteral("[mpegts @ 0x55] PES packet size mismatch\n") + report, true, "PES packet size mismatch"},
        {report + QStringLiteral("[mov,mp4 @ 0x55] stream 1, offset 0x6d70: partial file\n"), true, "partial file"},
        // ffmpeg could not open it: nothing to tell by.
        {QStringLiteral("/in/PES packet size mismatch.ts: Invalid data found when processing input\n"), false, ""},
        // Told, but the time reached is short of the stated one as well.
        {QString(report).replace(QStringLiteral("00:00:01.90"), QStringLiteral("00:00:00.40")), true,
         "read to 0.40 s of 2.02 s"},
    };
    for (const Case& c : cases) {
        platform::RunResult run;
        run.started = true;
        run.exitCode = 0;
        run.output = c.output;
        const LengthReading reading = readLengthCheck(run, path);
        EXPECT_EQ(reading.cutShort, c.cutShort) << c.output.toStdString();
        EXPECT_EQ(reading.why, QLatin1String(c.why)) << c.output.toStdString();
    }
    platform::RunResult timedOut;
    timedOut.started = true;
    timedOut.timedOut = true;
    timedOut.output = QStringLiteral("[mpegts @ 0x55] PES packet size mismatch\n") + report;
    EXPECT_FALSE(readLengthCheck(timedOut, path).cutShort) << "a run cut off tells nothing";
}

} // namespace
} // namespace kestrova::test
