// The import's reading of a source's packets: what a file holds as ffmpeg
// plays it, whatever its headers say of its rates, lengths and counts.

#include "support/recorded_truths.h"
#include "support/test_support.h"
#include "support/user_sources.h"

#include "decoder/packet_times.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrova;
using namespace kestrova::test;

namespace {

using decoder::PacketFindings;
using decoder::PacketStream;

const PacketStream* firstOfKind(const PacketFindings& found, PacketStream::Kind kind)
{
    for (const PacketStream& stream : found.streams) {
        if (stream.kind == kind)
            return &stream;
    }
    return nullptr;
}

double seconds(int64_t micro)
{
    return double(micro) / 1e6;
}

// The pictures' count and the last picture before `at` s and the first
// after it, where the stream has them.
struct PictureAround {
    size_t count = 0;
    double before = -1;
    double after = -1;
};
PictureAround picturesAround(const PacketStream* picture, double at)
{
    PictureAround around;
    if (!picture)
        return around;
    around.count = picture->times.size();
    for (const int64_t t : picture->times) {
        if (seconds(t) < at)
            around.before = seconds(t);
        else if (around.after < 0)
            around.after = seconds(t);
    }
    return around;
}

} // namespace

TEST(PacketTimes, EachSourceIsReadAsItsPacketsHoldIt)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* file;
        std::function<bool(const QString&)> make;
        std::function<void(const PacketFindings&)> expect;
    };
    const Case cases[] = {
        // 10 s at 44.1 kHz, then 10 s at 22.05 kHz: all 20 s of frames.
        {"joined rates.mp3", [](const QString& p) { return makeJoinedRatesMp3(p, 10.0); },
         [](const PacketFindings& found) {
             const PacketStream* sound = firstOfKind(found, PacketStream::Kind::Sound);
             ASSERT_TRUE(sound);
             EXPECT_NEAR(seconds(sound->held), 20.0, 0.15);
             ASSERT_TRUE(sound->to);
             EXPECT_NEAR(seconds(*sound->to), 20.0, 0.15);
         }},
        // Its chunks in turn: 200 pictures and 8 s of sound.
        {"zeroed index.avi", [](const QString& p) { return makeZeroedIndexAvi(p, 8.0); },
         [](const PacketFindings& found) {
             EXPECT_EQ(picturesAround(firstOfKind(found, PacketStream::Kind::Picture), 0).count, 200U);
             const PacketStream* sound = firstOfKind(found, PacketStream::Kind::Sound);
             ASSERT_TRUE(sound && sound->from);
             EXPECT_NEAR(seconds(sound->held), 8.0, 0.1);
             EXPECT_NEAR(seconds(*sound->from), 0.0, 0.05);
         }},
        // 90 pictures: none from 1.2 s to 1.6 s, where the null frames lie.
        {"webcam.avi", [](const QString& p) { return makeNullFramesAvi(p, 4.0, 1.2, 1.6); },
         [](const PacketFindings& found) {
             const PictureAround around = picturesAround(firstOfKind(found, PacketStream::Kind::Picture), 1.4);
             EXPECT_EQ(around.count, 90U);
             EXPECT_NEAR(around.before, 1.16, 0.005);
             EXPECT_NEAR(around.after, 1.6, 0.005);
         }},
        // The gap from 4 s to 6 s: the last picture before it at 3.96 s.
        {"camera.mp4", [](const QString& p) { return makeGapCameraMp4(p, 10.0, 4.0, 6.0); },
         [](const PacketFindings& found) {
             const PacketStream* picture = firstOfKind(found, PacketStream::Kind::Picture);
             const PictureAround around = picturesAround(picture, 5.0);
             EXPECT_EQ(around.count, 200U);
             EXPECT_NEAR(around.before, 3.96, 0.005);
             EXPECT_NEAR(around.after, 6.0, 0.005);
             ASSERT_TRUE(picture);
             EXPECT_FALSE(picture->allKeys);
             EXPECT_EQ(picture->keyTimes.size(), 8U) << "a key frame every 25 pictures";
         }},
        // Its samples: 3 s, whatever its last chunk claims.
        {"long list.wav", [](const QString& p) { return makeWavWithOverlongList(p, 3.0); },
         [](const PacketFindings& found) {
             const PacketStream* sound = firstOfKind(found, PacketStream::Kind::Sound);
             ASSERT_TRUE(sound);
             EXPECT_NEAR(seconds(sound->held), 3.0, 0.01);
         }},
        // The sound's packets start 0.7 s in (less the encoder's priming).
        {"empty edit.mp4", [](const QString& p) { return makeEmptyEditSoundMp4(p, 6.0, 0.7); },
         [](const PacketFindings& found) {
             const PacketStream* sound = firstOfKind(found, PacketStream::Kind::Sound);
             ASSERT_TRUE(sound && sound->from);
             EXPECT_NEAR(seconds(*sound->from), 0.68, 0.03);
         }},
        // Both recordings' packets, their stamps restarting: the picture's
        // times step back, and its 100 pictures play one after the other
        // over 4 s; the sound holds twice the span its stamps cover.
        {"restarting.flv", [](const QString& p) { return makeRestartingFlv(p, 2.0); },
         [](const PacketFindings& found) {
             const PacketStream* picture = firstOfKind(found, PacketStream::Kind::Picture);
             ASSERT_TRUE(picture);
             EXPECT_TRUE(picture->stepsBack);
             ASSERT_EQ(picture->times.size(), 100U);
             EXPECT_NEAR(seconds(picture->times.back() - picture->times.front()), 3.96, 0.005);
             const PacketStream* sound = firstOfKind(found, PacketStream::Kind::Sound);
             ASSERT_TRUE(sound && sound->from && sound->to);
             EXPECT_NEAR(seconds(sound->held), 4.0, 0.15);
             EXPECT_NEAR(seconds(*sound->to - *sound->from), 2.0, 0.1);
         }},
        // A plain recording steps back nowhere and jumps nowhere.
        {"plain.mp4", [](const QString& p) { return makeRecorderClip(p, 3.0); },
         [](const PacketFindings& found) {
             EXPECT_FALSE(found.jumps);
             const PacketStream* picture = firstOfKind(found, PacketStream::Kind::Picture);
             ASSERT_TRUE(picture);
             EXPECT_FALSE(picture->stepsBack);
             EXPECT_EQ(picture->times.size(), 75U);
         }},
        // A camera that stamps each second's pictures with the second's
        // end, its decoding times a thirtieth apart: the decoder plays
        // them at their decoding times, the first picture (at its own
        // stamp, a second in) laid on before the rest, 180 over 6 s.
        {"second stamps.mp4", [](const QString& p) { return makeSecondStampedMp4(p, 6.0); },
         [](const PacketFindings& found) {
             const PacketStream* picture = firstOfKind(found, PacketStream::Kind::Picture);
             ASSERT_TRUE(picture);
             EXPECT_TRUE(picture->stepsBack);
             ASSERT_EQ(picture->times.size(), 180U);
             EXPECT_NEAR(seconds(picture->times.back() - picture->times.front()), 5.97, 0.005);
         }},
        // Where both of its clocks step a second at a time, the decoder
        // keeps the pictures' own stamps: each second's 30 play a
        // thirtieth apart, and the next second's a second after them.
        {"stepping clocks.mkv",
         [](const QString& p) {
             return makeUserClip(p, 3.0,
                                 {QStringLiteral("-vf"), QStringLiteral("fps=30,setpts=floor(N/30)/TB"),
                                  QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-an"),
                                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                  QStringLiteral("ultrafast")});
         },
         [](const PacketFindings& found) {
             const PacketStream* picture = firstOfKind(found, PacketStream::Kind::Picture);
             ASSERT_TRUE(picture);
             EXPECT_TRUE(picture->stepsBack);
             ASSERT_EQ(picture->times.size(), 90U);
             EXPECT_NEAR(seconds(picture->times.back() - picture->times.front()), 2 * (29 / 30.0 + 1) + 29 / 30.0,
                         0.005);
         }},
        // A transport stream whose clock jumps 100 s at the join: ffmpeg's
        // own times are asked for.
        {"two recordings.ts", [](const QString& p) { return makeJoinedTs(p, 3.0, 100.0); },
         [](const PacketFindings& found) { EXPECT_TRUE(found.jumps); }},
        // A broadcast whose clock jumps a minute where its pictures are
        // shown, its decoding times running on: its pictures play in turn.
        {"clock change.ts", [](const QString& p) { return makeClockJumpTs(p, 6.0, 3.0, 60.0); },
         [](const PacketFindings& found) {
             const PacketStream* picture = firstOfKind(found, PacketStream::Kind::Picture);
             ASSERT_TRUE(picture);
             ASSERT_EQ(picture->times.size(), 150U);
             EXPECT_NEAR(seconds(picture->times.back() - picture->times.front()), 5.96, 0.005);
         }},
        // The same without the jump reads as one.
        {"one recording.ts", [](const QString& p) { return makeRecorderClip(p, 3.0); },
         [](const PacketFindings& found) { EXPECT_FALSE(found.jumps); }},
        // A program stream stamps only some of its pictures: each of its 75
        // is shown once, in turn, the last 2.96 s after the first.
        {"disc.vob",
         [](const QString& p) {
             return makeUserClip(p, 3.0,
                                 {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-c:a"),
                                  QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("vob")});
         },
         [](const PacketFindings& found) {
             const PacketStream* picture = firstOfKind(found, PacketStream::Kind::Picture);
             ASSERT_TRUE(picture);
             EXPECT_FALSE(picture->stepsBack);
             ASSERT_EQ(picture->times.size(), 75U);
             EXPECT_NEAR(seconds(picture->times.back() - picture->times.front()), 2.96, 0.005);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(c.make(path));
        const PacketFindings found = decoder::readPacketTimes(path.toStdString());
        ASSERT_TRUE(found.opened) << found.error;
        c.expect(found);
    }
}

TEST(PacketTimes, TheAnswerIsOneLineOfJson)
{
    PacketFindings found;
    found.opened = true;
    found.identity = "2049:17:3000:1700000000.000000001";
    PacketStream picture;
    picture.kind = PacketStream::Kind::Picture;
    picture.times = {0, 40000, 80000};
    picture.keyTimes = {0};
    picture.tick = 0.5;
    PacketStream sound;
    sound.kind = PacketStream::Kind::Sound;
    sound.from = -21333;
    sound.to = 3000000;
    sound.held = 3021333;
    found.streams = {picture, sound, PacketStream{}};
    EXPECT_EQ(
        decoder::packetTimesAnswerLine(found),
        R"({"opened":true,"identity":"2049:17:3000:1700000000.000000001","jumps":false,"streams":[{"kind":"picture","times":[0,40000,80000],"keys":[0],)"
        R"("allKeys":false,"stepsBack":false,"editCuts":false,"tick":0.5},{"kind":"sound","from":-21333,)"
        R"("to":3000000,"held":3021333},{"kind":"other"}]})");
    PacketFindings missing = decoder::readPacketTimes("/nonexistent/gone.mp4");
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(decoder::packetTimesAnswerLine(missing), R"({"opened":false,"error":"No such file or directory"})");
}
