// Each stream's length as a media file states it, read from files ffmpeg
// made: a recording whose sound stops a second before its picture, in the
// containers the check reads, and the files it cannot read.

#include "check/stream_lengths.h"

#include "support/recorded_media.h"
#include "support/recorded_truths.h"
#include "support/sound_file_faults.h"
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

    // An MP3 of a constant rate without a header that counts its frames,
    // a WAV written as it was streamed: the sound, no count.
    for (const auto& [name, extra] : {std::pair{"plain.mp3", QStringList{"-write_xing", "0"}},
                                      std::pair{"streamed.wav", QStringList{"-f", "wav", "-"}}}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        if (extra.contains(QStringLiteral("-"))) {
            QProcess writer;
            writer.setStandardOutputFile(path);
            writer.start(findTool(QStringLiteral("ffmpeg")),
                         QStringList{"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1"}
                             + extra);
            ASSERT_TRUE(waitForEnd(writer, 120000));
        } else {
            ASSERT_TRUE(makeToneFile(path, 1.0, extra));
        }
        const auto sound = readContainerStreams(path);
        ASSERT_TRUE(sound);
        ASSERT_EQ(sound->size(), 1u);
        EXPECT_EQ(sound->front().kind, StreamKind::Audio);
        EXPECT_FALSE(sound->front().counted);
        EXPECT_FALSE(sound->front().seconds);
    }

    // Noise and a missing file.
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

// The sound files count their sound and have no time line; an AVI's
// streams count their frames and blocks; an MP4's sound track counts its
// samples where its times ran ahead over damage. Each as ffmpeg wrote it,
// whole, cut short or made from a damaged source.
TEST(StreamLengths, SoundFilesAndAviCountWhatTheirStreamsHold)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An ADPCM WAV counts its samples in its fact chunk: the bytes a second
    // its header states are not always its codec's (ffmpeg's Yamaha ADPCM).
    const std::pair<const char*, QStringList> soundFiles[] = {
        {"tone.wav", {}},
        {"yamaha adpcm.wav", {"-c:a", "adpcm_yamaha"}},
        {"ms adpcm.wav", {"-c:a", "adpcm_ms"}},
        {"tone.flac", {}},
        {"tone.mp3", {}},
        {"tagged.mp3", {"-metadata", "title=A title", "-id3v2_version", "3"}},
        {"tone.m4a", {}},
    };
    for (const auto& [name, extra] : soundFiles) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(makeToneFile(path, 3.0, extra));
        const auto streams = readContainerStreams(path);
        ASSERT_TRUE(streams);
        ASSERT_EQ(streams->size(), 1u);
        EXPECT_EQ(streams->front().kind, StreamKind::Audio);
        ASSERT_TRUE(streams->front().counted);
        EXPECT_NEAR(*streams->front().counted, 3.0, 0.1);
        EXPECT_FALSE(streams->front().brokenAt) << "a whole file breaks off nowhere";
        // Only the MP4 has a time line.
        EXPECT_EQ(streams->front().seconds.has_value(), QString::fromLatin1(name).endsWith(QLatin1String(".m4a")));
    }

    // A WAV and a FLAC cut at 70 %: their headers still count 3 s; the
    // WAV's data, of a constant rate, breaks off at 2.1 s.
    for (const char* name : {"whole.wav", "whole.flac"}) {
        SCOPED_TRACE(name);
        const QString whole = dir.filePath(QLatin1String(name));
        const QString cut = dir.filePath(QStringLiteral("cut ") + QLatin1String(name));
        ASSERT_TRUE(makeToneFile(whole, 3.0));
        ASSERT_TRUE(makeCutCopy(whole, cut, 0.7));
        const auto streams = readContainerStreams(cut);
        ASSERT_TRUE(streams && streams->size() == 1 && streams->front().counted);
        EXPECT_NEAR(*streams->front().counted, 3.0, 0.01);
        if (QString::fromLatin1(name).endsWith(QLatin1String(".wav"))) {
            ASSERT_TRUE(streams->front().brokenAt);
            EXPECT_NEAR(*streams->front().brokenAt, 2.1, 0.01);
        }
    }

    // An MP3 of 20 s with noise over 4,000 bytes at its middle, and one
    // cut at 70 %: its frames lose their step at the middle and at 14 s
    // (a constant rate: the share of the bytes is the share of the time).
    // The check of a file opened on the main thread does not walk them.
    const QString tone20 = dir.filePath(QStringLiteral("tone20.mp3"));
    ASSERT_TRUE(makeToneFile(tone20, 20.0));
    for (const auto& [name, at] : {std::pair{"noisy.mp3", 10.0}, std::pair{"cut.mp3", 14.0}}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(at < 12 ? makeNoisyCopy(tone20, path, 4000) : makeCutCopy(tone20, path, 0.7));
        const auto streams = readContainerStreams(path);
        ASSERT_TRUE(streams && streams->size() == 1 && streams->front().brokenAt);
        EXPECT_NEAR(*streams->front().brokenAt, at, 0.1);
        const auto counts = readStreamCounts(path);
        ASSERT_TRUE(counts && counts->size() == 1);
        EXPECT_FALSE(counts->front().brokenAt);
    }

    // An AVI of 4 s of picture and 3 s of sound.
    const QString avi = dir.filePath(QStringLiteral("camera.avi"));
    ASSERT_TRUE(makeShortSoundClip(avi, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}));
    const auto aviStreams = readContainerStreams(avi);
    ASSERT_TRUE(aviStreams);
    ASSERT_EQ(aviStreams->size(), 2u);
    EXPECT_EQ(aviStreams->front().kind, StreamKind::Video);
    EXPECT_EQ(aviStreams->back().kind, StreamKind::Audio);
    ASSERT_TRUE(aviStreams->front().seconds && aviStreams->back().seconds && aviStreams->back().counted);
    EXPECT_NEAR(*aviStreams->front().seconds, 4.0, 0.1);
    EXPECT_NEAR(*aviStreams->back().seconds, 3.0, 0.1);
    EXPECT_NEAR(*aviStreams->back().counted, 3.0, 0.1);

    // A FLAC with noise at its middle: its frames' times jump ahead over
    // the noise, and an MP4 made of it shows 20 s of time and holds less
    // sound; an MP3 made of it counts that sound, and an AVI's index lists
    // it beside the empty chunks that fill the gap.
    const QString flac = dir.filePath(QStringLiteral("tone20.flac"));
    const QString noisy = dir.filePath(QStringLiteral("noisy.flac"));
    ASSERT_TRUE(makeToneFile(flac, 20.0));
    ASSERT_TRUE(makeNoisyCopy(flac, noisy, 4000));
    for (const char* name : {"from noise.mp4", "from noise.mp3", "from noise.avi"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                          {"-hide_banner", "-nostdin", "-v", "quiet", "-y", "-i", noisy, "-vn", path}),
                  0);
        const auto streams = readContainerStreams(path);
        ASSERT_TRUE(streams && streams->size() == 1 && streams->front().counted);
        EXPECT_LT(*streams->front().counted, 19.5);
        EXPECT_GT(*streams->front().counted, 18.5);
        if (QString::fromLatin1(name).endsWith(QLatin1String(".mp4"))) {
            ASSERT_TRUE(streams->front().seconds);
            EXPECT_NEAR(*streams->front().seconds, 20.0, 0.1);
        }
    }
}

// Sound files whose header and data part ways as downloads, pipes,
// recorders and joins leave them, each made from a whole 20 s file: what
// the header still says, and what the reader tells beside it.
TEST(StreamLengths, SoundFilesSayWhatTheirHeadersCountBesideWhatTheyHold)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    ASSERT_TRUE(makeToneFile(file("tone.ogg"), 20.0));
    ASSERT_TRUE(makeToneFile(file("tone.opus.ogg"), 20.0, {"-c:a", "libopus"}));
    ASSERT_TRUE(makeToneFile(file("tone.flac.ogg"), 20.0, {"-c:a", "flac"}));
    ASSERT_TRUE(makeToneFile(file("tone.wav"), 20.0));
    ASSERT_TRUE(makeToneFile(file("tagged.wav"), 20.0, {"-write_id3v2", "1", "-metadata", "title=A title"}));
    ASSERT_TRUE(makeToneFile(file("three.mp3"), 3.0));
    ASSERT_TRUE(makeOggWithPagesMissing(file("tone.ogg"), file("pages missing.ogg"), 3));
    ASSERT_TRUE(makeOggWithPagesMissing(file("tone.opus.ogg"), file("opus pages missing.ogg"), 3));
    ASSERT_TRUE(makeWavWithSizes(file("tone.wav"), file("piped.wav"), 0xFFFFFFFFu));
    ASSERT_TRUE(makeWavWithSizes(file("tone.wav"), file("unclosed.wav"), 0));
    ASSERT_TRUE(makeWavCountingLess(file("tone.wav"), file("counts a quarter.wav"), 0.25));
    ASSERT_TRUE(makeJoinedFile(file("three.mp3"), file("three.mp3"), file("joined.mp3")));
    ASSERT_TRUE(makeChainedOgg(file("radio dump.ogg"), 10.0));
    ASSERT_TRUE(makeWavWithOverlongList(file("long list.wav"), 20.0));
    ASSERT_TRUE(makeJoinedRatesMp3(file("joined rates.mp3"), 3.0));
    struct Case {
        const char* name;
        std::optional<double> counted;
        bool openEnded;
        std::optional<double> beyond;
        int joins;
    };
    const Case cases[] = {
        {"tone.ogg", 20.0, false, {}, 0},
        {"tone.opus.ogg", 20.0, false, {}, 0},
        {"tone.flac.ogg", 20.0, false, {}, 0},
        // Its last page still says 20 s.
        {"pages missing.ogg", 20.0, false, {}, 0},
        {"opus pages missing.ogg", 20.0, false, {}, 0},
        // Two links, 44.1 kHz stereo then 22.05 kHz mono: each at its rate.
        {"radio dump.ogg", 20.0, false, {}, 0},
        {"tagged.wav", 20.0, false, {}, 0},
        {"piped.wav", {}, true, {}, 0},
        {"unclosed.wav", {}, true, {}, 0},
        {"counts a quarter.wav", 5.0, false, 15.0, 0},
        // A LIST chunk after the sound that claims 2 GB holds no sound.
        {"long list.wav", 20.0, false, {}, 0},
        {"joined.mp3", 6.0, false, {}, 1},
        // 44.1 kHz, then 22.05 kHz: each part's frames at its own rate.
        {"joined rates.mp3", 6.0, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto streams = readContainerStreams(file(c.name));
        ASSERT_TRUE(streams);
        ASSERT_EQ(streams->size(), 1u);
        const ContainerStream& sound = streams->front();
        EXPECT_EQ(sound.kind, StreamKind::Audio);
        ASSERT_EQ(sound.counted.has_value(), c.counted.has_value());
        if (c.counted) {
            EXPECT_NEAR(*sound.counted, *c.counted, 0.1);
        }
        EXPECT_EQ(sound.openEnded, c.openEnded);
        ASSERT_EQ(sound.beyondHeader.has_value(), c.beyond.has_value());
        if (c.beyond) {
            EXPECT_NEAR(*sound.beyondHeader, *c.beyond, 0.01);
        }
        EXPECT_EQ(sound.joins, c.joins);
        EXPECT_FALSE(sound.brokenAt) << "the frames run on to the end";
    }
}

// A Matroska track states where it ends, not where it starts: its first
// block tells that, a sound that starts late among them, in the first
// cluster or a later one (a second late in a file of clusters of 0.2 s).
TEST(StreamLengths, AMatroskaTrackStartsAtItsFirstBlock)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath(QStringLiteral("late sound.mp4"));
    ASSERT_TRUE(makeLateSoundClip(original, 4.0, 0.98));
    struct Case {
        const char* name;
        QStringList options;
    };
    const Case cases[] = {
        {"late sound.mkv", {}},
        {"short clusters.mkv", {"-cluster_time_limit", "200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        QStringList arguments{QStringLiteral("-i"), original, QStringLiteral("-c"), QStringLiteral("copy")};
        arguments << c.options << path;
        ASSERT_TRUE(media_detail::ffmpegRun(arguments));
        const auto streams = readContainerStreams(path);
        ASSERT_TRUE(streams);
        ASSERT_EQ(streams->size(), 2u);
        ASSERT_TRUE(streams->front().startSeconds && streams->back().startSeconds);
        EXPECT_NEAR(*streams->front().startSeconds, 0.0, 0.05);
        EXPECT_NEAR(*streams->back().startSeconds, 0.98, 0.05);
        ASSERT_TRUE(streams->back().seconds);
        EXPECT_NEAR(*streams->back().seconds, 4.0, 0.1);
    }
    // A sound stamped half a second before the picture, on negative
    // stamps: the file's time line starts with it, as ffmpeg counts it.
    const QString early = dir.filePath(QStringLiteral("sound first.mkv"));
    ASSERT_TRUE(makeNegativeSoundMkv(early, 4.0, 0.52));
    const auto streams = readContainerStreams(early);
    ASSERT_TRUE(streams);
    ASSERT_EQ(streams->size(), 2u);
    ASSERT_TRUE(streams->front().startSeconds && streams->back().startSeconds);
    EXPECT_NEAR(*streams->front().startSeconds, 0.54, 0.03) << "the picture";
    EXPECT_NEAR(*streams->back().startSeconds, 0.0, 0.01) << "the sound";
    ASSERT_TRUE(streams->front().seconds && streams->back().seconds);
    EXPECT_NEAR(*streams->front().seconds, 4.54, 0.05);
    EXPECT_NEAR(*streams->back().seconds, 4.52, 0.05);
}
