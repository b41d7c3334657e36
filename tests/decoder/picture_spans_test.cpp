// The check's decoder on several threads decodes a long picture in spans
// between key frames: what it finds of every stream is what one read finds,
// for every kind of group of pictures a file brings (closed, open, every
// frame a key frame, hidden frames), for damage in the middle and a cut end,
// and a file whose packets are not all stamped is read once as before. The
// fingerprints of the picture's ends taken on the way, on one thread and in
// spans, are those the fingerprints' own read of the file gives.

#include "support/test_clip.h"
#include "support/test_support.h"

#include "decoder/file_decode.h"
#include "decoder/picture_fingerprints.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Every stream's findings, as the answer gives them.
std::string answer(const decoder::FileFindings& found)
{
    return decoder::answerLine(0, found);
}

// Overwrites a stretch of the file's bytes at `at` (a fraction of its size).
bool damage(const QString& path, double at, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 where = qint64(double(file.size()) * at);
    file.seek(where);
    return file.write(QByteArray(bytes, '\x5a')) == bytes;
}

bool cut(const QString& path, double keep)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(qint64(double(file.size()) * keep));
}

} // namespace

TEST(PictureSpans, EveryKindOfPictureDecodesInSpansToWhatOneReadFinds)
{
    av_log_set_level(AV_LOG_QUIET); // the damage's messages are the libraries'
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto args = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* a : list)
            out << QString::fromLatin1(a);
        return out;
    };
    struct Kind {
        const char* file;
        const char* videoCodec;
        QStringList extra;
        enum Fault { None, Damaged, Cut } fault = None;
        bool spans = true; // decoded in spans on four threads
    };
    const std::vector<Kind> kinds{
        {"closed.mkv", "libx264", args({"-preset", "ultrafast", "-bf", "3", "-g", "50"})},
        {"open.ts", "libx264", args({"-preset", "veryfast", "-x264-params", "open-gop=1:keyint=50:bframes=3"})},
        // Its index names its key frames: a read of its ends in one has the
        // loop filter on from the last of them.
        {"open.mov", "libx264", args({"-preset", "veryfast", "-x264-params", "open-gop=1:keyint=50:bframes=3"})},
        {"mpeg2.ts", "mpeg2video", args({"-g", "50", "-bf", "2"})},
        {"hevc.mp4", "libx265", args({"-preset", "ultrafast", "-x265-params", "keyint=50:open-gop=1:log-level=error"})},
        {"vp9.webm", "libvpx-vp9",
         args({"-deadline", "realtime", "-g", "50", "-auto-alt-ref", "1", "-lag-in-frames", "16"})},
        {"intra.avi", "mjpeg", {}},
        {"flv1.flv", "flv1", args({"-g", "50"})},
        {"wmv2.asf", "wmv2", args({"-g", "50"})},
        {"theora.ogv", "libtheora", args({"-g", "50"})},
        {"prores.mov", "prores_ks", args({"-profile:v", "0"}), Kind::None, true},
        {"damaged.ts", "libx264", args({"-preset", "ultrafast", "-g", "50"}), Kind::Damaged},
        {"cut.mkv", "libx264", args({"-preset", "ultrafast", "-g", "50"}), Kind::Cut},
        // Its pictures' packets are not all stamped: read once.
        {"ps.mpg", "mpeg2video", args({"-g", "50"}), Kind::None, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        const QString path = dir.filePath(QString::fromLatin1(k.file));
        ASSERT_TRUE(makeTestClip(path,
                                 TestClip{.seconds = 40,
                                          .size = QStringLiteral("160x120"),
                                          .videoCodec = QString::fromLatin1(k.videoCodec),
                                          .extraArgs = k.extra}));
        if (k.fault == Kind::Damaged) {
            ASSERT_TRUE(damage(path, 0.5, 3000));
        }
        if (k.fault == Kind::Cut) {
            ASSERT_TRUE(cut(path, 0.6));
        }
        const decoder::FileFindings one = decoder::decodeFile(path.toStdString(), true, 1);
        const decoder::FileFindings four = decoder::decodeFile(path.toStdString(), true, 4);
        ASSERT_TRUE(one.opened);
        EXPECT_EQ(answer(four), answer(one));
        const auto picture = std::find_if(four.streams.begin(), four.streams.end(),
                                          [](const decoder::StreamFindings& s) { return s.type == "video"; });
        ASSERT_NE(picture, four.streams.end());
        EXPECT_EQ(picture->spans >= 2, k.spans) << picture->spans;
        if (k.fault == Kind::None) {
            EXPECT_EQ(picture->frames, 1000);
        }
        if (k.fault == Kind::Damaged) {
            EXPECT_GT(picture->corrupt + picture->refused, 0) << "the damage is found";
        }
        // The ends beside the decode: the pictures the fingerprints' read
        // finds, and the decode's findings as without them.
        const decoder::FingerprintFindings read = decoder::fingerprintFile(path.toStdString(), {}, 0);
        const std::string expected = decoder::picturesEndsText({read.picture, read.first, read.last});
        for (const int threads : {1, 4}) {
            decoder::FileFindings withEnds = decoder::decodeFile(path.toStdString(), true, threads, true);
            ASSERT_TRUE(withEnds.ends);
            EXPECT_TRUE(withEnds.ends->picture) << threads;
            EXPECT_EQ(decoder::picturesEndsText(*withEnds.ends), expected) << threads << " threads";
            withEnds.ends.reset();
            EXPECT_EQ(answer(withEnds), answer(one)) << threads << " threads";
        }
    }
}

// A short file, or a request for one thread, is decoded as it is read.
TEST(PictureSpans, AShortPictureIsDecodedAsItIsRead)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("short.mp4"));
    ASSERT_TRUE(makeTestClip(path,
                             TestClip{.seconds = 4,
                                      .videoCodec = QStringLiteral("libx264"),
                                      .extraArgs = {QStringLiteral("-g"), QStringLiteral("10")}}));
    const decoder::FileFindings four = decoder::decodeFile(path.toStdString(), true, 4);
    ASSERT_EQ(four.streams.size(), 2u);
    EXPECT_EQ(four.streams[0].spans, 0);
    EXPECT_EQ(four.streams[0].frames, 100);
    EXPECT_EQ(answer(four), answer(decoder::decodeFile(path.toStdString(), true, 1)));
}
