// Each stream's length as a media file states it, read from files ffmpeg
// made: a recording whose sound stops a second before its picture, in the
// containers the check reads, and the files it cannot read.

#include "engine/stream_lengths.h"

#include "support/test_clip.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace kestrova;
using namespace kestrova::engine;
using namespace kestrova::test;

namespace {

// 4 s of picture (with a 5 s source) and 3 s of sound, in the container of
// the name, with `extra` output options.
bool makeShortSoundClip(const QString& path, const QStringList& extra = {})
{
    const bool webm = path.endsWith(QLatin1String(".webm"));
    TestClip clip{.seconds = 4,
                  .audioSeconds = 3,
                  .videoCodec = webm ? QStringLiteral("libvpx") : QStringLiteral("libx264"),
                  .audioCodec = webm ? QStringLiteral("libopus") : QStringLiteral("aac"),
                  .pixelFormat = {},
                  .extraArgs = webm ? QStringList{"-deadline", "realtime"} : QStringList{"-preset", "ultrafast"}};
    clip.extraArgs << extra;
    return makeTestClip(path, clip);
}

} // namespace

TEST(StreamLengths, EachStreamsLengthAsItsFileStatesIt)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QStringList extra;
    };
    const Case cases[] = {
        {"phone.mp4", {"-movflags", "+faststart"}},
        {"index at the end.mp4", {}},
        {"camera.mov", {}},
        {"recording.mkv", {}},
        {"download.webm", {}},
        {"sound.m4a", {"-vn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(makeShortSoundClip(path, c.extra));
        const auto streams = readContainerStreams(path);
        ASSERT_TRUE(streams);
        const bool soundOnly = c.extra.contains(QStringLiteral("-vn"));
        ASSERT_EQ(streams->size(), soundOnly ? 1u : 2u);
        const ContainerStream& sound = streams->back();
        EXPECT_EQ(sound.kind, StreamKind::Audio);
        ASSERT_TRUE(sound.seconds);
        EXPECT_NEAR(*sound.seconds, 3.0, 0.1);
        if (!soundOnly) {
            EXPECT_EQ(streams->front().kind, StreamKind::Video);
            ASSERT_TRUE(streams->front().seconds);
            EXPECT_NEAR(*streams->front().seconds, 4.0, 0.1);
        }
    }
}

TEST(StreamLengths, FilesThatStateNoLengthsOrCannotBeRead)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A fragmented MP4 (as streamed): its tracks say nothing of the
    // fragments.
    const QString fragmented = dir.filePath(QStringLiteral("fragments.mp4"));
    ASSERT_TRUE(makeShortSoundClip(fragmented, {"-movflags", "frag_keyframe+empty_moov"}));
    const auto fragments = readContainerStreams(fragmented);
    ASSERT_TRUE(fragments);
    ASSERT_EQ(fragments->size(), 2u);
    EXPECT_EQ(fragments->front().kind, StreamKind::Video);
    EXPECT_FALSE(fragments->front().seconds);
    EXPECT_FALSE(fragments->back().seconds);

    // A Matroska file written as it was recorded (to a pipe: no length
    // written back): the tracks, no lengths.
    const QString live = dir.filePath(QStringLiteral("live.mkv"));
    QProcess recorder;
    recorder.setStandardInputFile(QProcess::nullDevice());
    recorder.setStandardOutputFile(live);
    recorder.start(findTool(QStringLiteral("ffmpeg")),
                   {"-hide_banner",
                    "-nostdin",
                    "-v",
                    "error",
                    "-f",
                    "lavfi",
                    "-i",
                    "testsrc=size=160x120:rate=25:duration=2",
                    "-f",
                    "lavfi",
                    "-i",
                    "sine=duration=2",
                    "-c:v",
                    "libx264",
                    "-preset",
                    "ultrafast",
                    "-c:a",
                    "aac",
                    "-f",
                    "matroska",
                    "-"});
    ASSERT_TRUE(waitForEnd(recorder, 120000));
    ASSERT_EQ(recorder.exitCode(), 0);
    const auto liveStreams = readContainerStreams(live);
    ASSERT_TRUE(liveStreams);
    ASSERT_EQ(liveStreams->size(), 2u);
    EXPECT_EQ(liveStreams->back().kind, StreamKind::Audio);
    EXPECT_FALSE(liveStreams->back().seconds);

    // Containers of other families, noise and a missing file.
    const QString mp3 = dir.filePath(QStringLiteral("sound.mp3"));
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                      {"-hide_banner", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", mp3}),
              0);
    EXPECT_FALSE(readContainerStreams(mp3));
    const QString noise = dir.filePath(QStringLiteral("noise.mkv"));
    QFile noiseFile(noise);
    ASSERT_TRUE(noiseFile.open(QIODevice::WriteOnly));
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) % 251);
    // An EBML head that claims more than the file holds, then noise.
    noiseFile.write(QByteArray::fromHex("1A45DFA3FF") + junk);
    noiseFile.close();
    EXPECT_FALSE(readContainerStreams(noise));
    EXPECT_FALSE(readContainerStreams(dir.filePath(QStringLiteral("missing.mp4"))));
}
