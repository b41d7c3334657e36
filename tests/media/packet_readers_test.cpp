// The import's readers of its sources' packets: reads answered in turn by
// a few kept decoders, each answer its own file's; a reader that cannot
// answer answers nothing, and a read dropped is never answered.

#include "support/recorded_media.h"
#include "support/recorded_truths.h"
#include "support/test_support.h"

#include "ffmpeg/ffmpeg_args.h"
#include "media/packet_readers.h"
#include "media/source_facts_read.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace kestrova;
using namespace kestrova::test;

TEST(PacketReaders, EachReadIsAnsweredWithItsOwnFilesPacketsByAFewKeptReaders)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Clips of 1 to 6 s: each answer counts its own file's 25 pictures a
    // second.
    std::map<QString, int> pictures;
    for (int seconds = 1; seconds <= 6; ++seconds) {
        const QString path = dir.filePath(QStringLiteral("clip %1.mp4").arg(seconds));
        ASSERT_TRUE(makeRecorderClip(path, seconds));
        pictures[path] = 25 * seconds;
    }
    PacketReaders readers(ffmpeg::checkDecoderProgram(), 2);
    std::map<QString, QString> answers;
    int mostRunning = 0;
    for (const auto& [path, count] : pictures)
        readers.read(path, 60000, [&answers, path](const QString& answer) { answers[path] = answer; });
    // A read dropped before its answer is not answered.
    bool droppedAnswered = false;
    const quint64 dropped = readers.read(dir.filePath(QStringLiteral("clip 1.mp4")), 60000,
                                         [&](const QString&) { droppedAnswered = true; });
    readers.cancel(dropped);
    ASSERT_TRUE(runEventsUntil(
        [&] {
            mostRunning = std::max(mostRunning, readers.running());
            return answers.size() == pictures.size();
        },
        120000));
    EXPECT_LE(mostRunning, 2);
    EXPECT_FALSE(droppedAnswered);
    for (const auto& [path, count] : pictures) {
        SCOPED_TRACE(path.toStdString());
        SourceFacts facts = sourceFactsOfListing(
            {QStringLiteral("  Stream #0:0[0x1](und): Video: h264 (High), yuv420p, 320x180, 25 fps, 25 tbr"),
             QStringLiteral("  Stream #0:1[0x2](und): Audio: aac (LC), 48000 Hz, mono, fltp")});
        bool jumps = true;
        ASSERT_TRUE(takePacketTimes(facts, answers[path], &jumps)) << answers[path].left(200).toStdString();
        EXPECT_FALSE(jumps);
        ASSERT_TRUE(facts.picture());
        EXPECT_EQ(int(facts.picture()->pictureTimes.size()), count);
        ASSERT_EQ(facts.ofKind(SourceStream::Kind::Sound).size(), 1U);
        EXPECT_NEAR(facts.ofKind(SourceStream::Kind::Sound).front()->soundHeld.value_or(0), count / 25.0, 0.05);
    }
}

TEST(PacketReaders, AReaderThatCannotAnswerAnswersNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No decoder where it is looked for, and a decoder that answers no
    // request (a program that ends at once).
    for (const QString& program : {dir.filePath(QStringLiteral("kestrova-decode")), findTool(QStringLiteral("true"))}) {
        SCOPED_TRACE(program.toStdString());
        PacketReaders readers(program, 1);
        std::optional<QString> answer;
        readers.read(dir.filePath(QStringLiteral("clip.mp4")), 60000, [&](const QString& a) { answer = a; });
        ASSERT_TRUE(runEventsUntil([&] { return answer.has_value(); }, 30000));
        EXPECT_TRUE(answer->isEmpty());
        // The next read is answered as well.
        answer.reset();
        readers.read(dir.filePath(QStringLiteral("clip.mp4")), 60000, [&](const QString& a) { answer = a; });
        ASSERT_TRUE(runEventsUntil([&] { return answer.has_value(); }, 30000));
        EXPECT_TRUE(answer->isEmpty());
    }
}

// ffmpeg's own listing of a file's packets, where the import takes it, is
// read at the times ffmpeg's decoder plays the pictures: a camera that
// stamps each second's pictures alike at their decoding times, the rest at
// their own.
TEST(PacketReaders, FfmpegsListingIsReadAtTheTimesItsDecoderPlays)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* file;
        std::function<bool(const QString&)> make;
        int rate;
        size_t pictures;
        double span; // from the first picture to the last
    };
    const Case cases[] = {
        // Laid on after the first, which its own stamp puts a second in.
        {"second stamps.mp4", [](const QString& p) { return makeSecondStampedMp4(p, 6.0); }, 30, 180, 5.97},
        {"plain.mp4", [](const QString& p) { return makeRecorderClip(p, 3.0); }, 25, 75, 2.96},
        // Both recordings, one after the other.
        {"restarting.flv", [](const QString& p) { return makeRestartingFlv(p, 2.0); }, 25, 100, 3.96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(c.make(path));
        QString listing;
        ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")), packetListingArguments(path), &listing), 0)
            << listing.toStdString();
        SourceFacts facts = sourceFactsOfListing(
            {QStringLiteral("  Stream #0:0: Video: h264 (High), yuv420p, 160x120, %1 fps, %1 tbr").arg(c.rate),
             QStringLiteral("  Stream #0:1: Audio: mp3, 44100 Hz, mono, fltp")});
        ASSERT_TRUE(takePacketListing(facts, listing));
        ASSERT_TRUE(facts.picture());
        const std::vector<double>& times = facts.picture()->pictureTimes;
        ASSERT_EQ(times.size(), c.pictures);
        EXPECT_NEAR(times.back() - times.front(), c.span, 0.005);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    }
}
