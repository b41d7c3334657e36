// The key frame a trim of a transport or program stream is decoded from,
// and the one a copy of a trimmed picture starts at: the finder reads the
// source's packets back from the span's start to the last key frame shown
// at or before it, however far back it lies, and ffmpeg's seek before the
// input to where that key frame is decoded lands on it (the first packet
// it reads is that key frame).

#include "support/test_support.h"

#include "decoder/key_frames.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

QStringList listOf(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out << QLatin1String(a);
    return out;
}

// The first picture packet ffmpeg reads after its seek before the input to
// `seconds`: whether it is a key frame, and its time from the seek.
struct Landing {
    bool read = false;
    bool key = false;
    double seconds = 0;
};
Landing landingAfterSeek(const QString& ffmpeg, const QString& path, double seconds)
{
    QString text;
    runTool(ffmpeg,
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(seconds, 'f', 6),
             QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-c"),
             QStringLiteral("copy"), QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
             QStringLiteral("framecrc"), QStringLiteral("-")},
            &text);
    Landing landing;
    static const QRegularExpression tb(QStringLiteral("^#tb 0: (\\d+)/(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch base = tb.match(text);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty() || !base.hasMatch())
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 6)
            continue;
        landing.read = true;
        // framecrc marks a packet that is no key frame with its flags.
        landing.key = !line.contains(QLatin1String("F=0x0"));
        landing.seconds = fields.at(2).trimmed().toDouble() * base.captured(1).toDouble() / base.captured(2).toDouble();
        break;
    }
    return landing;
}

} // namespace

TEST(KeyFrames, TheKeyFrameBeforeASpanIsFoundHoweverFarBackAndTheSeekLandsOnIt)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Source {
        const char* file;
        QStringList codecs;
        double at;        // the span's start asked for
        double keyBefore; // where the key frame before it is shown
    };
    const QStringList h264 =
        listOf({"-c:v", "libx264", "-preset", "veryfast", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "mp2"});
    const Source sources[] = {
        // Pictures reordered behind each key frame, 10 s apart.
        {"ten seconds apart.ts", h264 + listOf({"-g", "250", "-keyint_min", "250"}), 65.0, 60.0},
        // The span starts with a key frame's picture (shown 10 ms after
        // the sound's start, where the file's time line starts).
        {"on a key frame.ts", h264 + listOf({"-g", "250", "-keyint_min", "250"}), 40.02, 40.0},
        // One key frame at the start: read back to it.
        {"one key frame.ts", h264 + listOf({"-g", "100000", "-keyint_min", "100000"}), 65.0, 0.0},
        // MPEG-2 in a program stream, its I pictures 10 s apart.
        {"camcorder.mpg", listOf({"-c:v", "mpeg2video", "-g", "250", "-q:v", "4", "-c:a", "mp2", "-f", "vob"}), 65.0,
         60.0},
        // An indexed container, read from its index: Matroska stamps only
        // when a picture is shown, AVI only when it is decoded.
        {"ten seconds apart.mkv", h264 + listOf({"-g", "250", "-keyint_min", "250"}), 65.0, 60.0},
        {"one key frame.mkv", h264 + listOf({"-g", "100000", "-keyint_min", "100000"}), 65.0, 0.0},
        {"ten seconds apart.avi", h264 + listOf({"-g", "250", "-keyint_min", "250"}), 65.0, 60.0},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.file);
        const QString path = dir.filePath(QLatin1String(s.file));
        QStringList a = listOf({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=72",
                                "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=72"});
        a << s.codecs << path;
        ASSERT_EQ(runTool(ffmpeg, a, nullptr, 120000), 0);
        const decoder::KeyFrameFindings found = decoder::keyFrameBefore(path.toStdString(), int64_t(s.at * 1e6));
        ASSERT_TRUE(found.opened && found.picture);
        ASSERT_TRUE(found.decodedAt && found.shownAt) << decoder::keyFrameAnswerLine(found);
        EXPECT_NEAR(double(*found.shownAt) / 1e6, s.keyBefore, 0.1) << decoder::keyFrameAnswerLine(found);
        EXPECT_LE(*found.shownAt, int64_t(s.at * 1e6));
        EXPECT_LE(*found.decodedAt, *found.shownAt + 1);
        if (*found.decodedAt > 0) {
            const Landing landing = landingAfterSeek(ffmpeg, path, double(*found.decodedAt) / 1e6);
            ASSERT_TRUE(landing.read);
            EXPECT_TRUE(landing.key) << "the seek lands ahead of or behind the key frame";
        }
    }
}

TEST(KeyFrames, AFileWithoutAPictureOrThatDoesNotOpenAnswersSo)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sound = dir.filePath(QStringLiteral("radio.ts"));
    ASSERT_EQ(runTool(ffmpeg, listOf({"-v", "error", "-f", "lavfi", "-i", "sine=duration=5", "-c:a", "mp2"}) << sound,
                      nullptr),
              0);
    const decoder::KeyFrameFindings radio = decoder::keyFrameBefore(sound.toStdString(), 2000000);
    EXPECT_TRUE(radio.opened);
    EXPECT_FALSE(radio.picture);
    EXPECT_EQ(decoder::keyFrameAnswerLine(radio), R"({"opened":true,"picture":false})");
    const decoder::KeyFrameFindings missing =
        decoder::keyFrameBefore(dir.filePath(QStringLiteral("gone.ts")).toStdString(), 0);
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(decoder::keyFrameAnswerLine(missing), R"({"opened":false,"error":"No such file or directory"})");
}

// A copy of a trimmed picture ends at the first packet decoded at or after
// its end. Where the pictures are coded out of their order (HEVC's
// B-frames behind one key frame), a picture shown past the end is decoded
// before it and comes along while those shown between are left out: the
// finder moves the end on until every picture up to the last one the copy
// shows is in, and ffmpeg's copy to that end holds each picture from the
// span's start to that one. A stream in its own order ends with the span.
// The file's start time comes along with every key frame found.
TEST(KeyFrames, ACopysEndTakesInEveryPictureUpToTheLastItShows)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Source {
        const char* file;
        QStringList codecs;
        bool reordered;
    };
    const Source sources[] = {
        {"one key frame.mp4",
         listOf({"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                 "keyint=1000:min-keyint=1000:scenecut=0:bframes=3:log-level=error"}),
         true},
        {"one key frame.ts",
         listOf({"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                 "keyint=1000:min-keyint=1000:scenecut=0:bframes=3:log-level=error"}),
         true},
        {"in its order.mkv", listOf({"-c:v", "libx264", "-preset", "ultrafast", "-g", "250"}), false},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.file);
        const QString path = dir.filePath(QLatin1String(s.file));
        QStringList a = listOf({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=10",
                                "-pix_fmt", "yuv420p"});
        a << s.codecs << path;
        ASSERT_EQ(runTool(ffmpeg, a, nullptr, 120000), 0);
        const decoder::KeyFrameFindings found = decoder::keyFrameBefore(path.toStdString(), 6000000, 8000000);
        const std::string answer = decoder::keyFrameAnswerLine(found);
        ASSERT_TRUE(found.decodedAt && found.copyCutAt && found.copyLastShown) << answer;
        EXPECT_NE(answer.find(",\"start\":"), std::string::npos) << answer;
        const double cut = double(*found.copyCutAt) / 1e6;
        const double last = double(*found.copyLastShown) / 1e6;
        if (s.reordered) {
            EXPECT_GT(last, 8.0) << answer;
            EXPECT_GT(cut, 8.0) << answer;
        } else {
            EXPECT_NEAR(last, 7.96, 0.001) << answer;
            EXPECT_NEAR(cut, 8.0, 0.021) << answer;
        }
        // ffmpeg's copy to the end found holds every picture from the start
        // to the last one named; to the span's own end, it leaves some out.
        const auto copied = [&](double length, const QString& name) {
            const QString out = dir.filePath(name);
            EXPECT_EQ(runTool(ffmpeg,
                              listOf({"-v", "error", "-y", "-t"})
                                  << QString::number(length, 'f', 6) << QStringLiteral("-i") << path
                                  << listOf({"-map", "0:v", "-c", "copy"}) << out,
                              nullptr, 120000),
                      0);
            QString text;
            runTool(ffmpeg, listOf({"-v", "error", "-i"}) << out << listOf({"-f", "framemd5", "-"}), &text);
            static const QRegularExpression frame(QStringLiteral("^\\s*0,"));
            return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(frame).size();
        };
        const qsizetype whole = qsizetype(std::llround(last * 25)) + 1;
        EXPECT_EQ(copied(cut, QStringLiteral("to the end found.mkv")), whole) << answer;
        if (s.reordered) {
            EXPECT_LT(copied(8.0, QStringLiteral("to the span's end.mkv")), whole) << answer;
        }
    }
}
