// The check decodes what a job wrote: an output whose header states its
// whole length is red where its streams decode to less, with the stream
// named, the output kept and the source in place. Real jobs over a small
// Matroska recording (its sound timed in thousandths of a second), each
// line as a user's edited line would run it.

#include "engine_fixture.h"

#include "batch/batch_list.h"
#include "engine/output_decode.h"
#include "platform/command_text.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/test_clip.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

using namespace kestrova;
using namespace kestrova::test;
using platform::quoteArg;

namespace {

class OutputDecode : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg not found";
        ASSERT_TRUE(dir.isValid());
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
    }

    BatchItemPtr encodeItem(const QString& line, const QString& source, const QString& output)
    {
        auto item = makeJobItem(line, QStringLiteral("00:00:03.00"));
        item->sourcePath = makeFile(source);
        item->outputFile = makeFile(output);
        item->destinationPath = makeFile(QFileInfo(output).absolutePath());
        return item;
    }

    QTemporaryDir dir;
};

TEST_F(OutputDecode, AnOutputIsWholeOnlyWhereEachStreamDecodesToItsLength)
{
    const QString source = dir.filePath(QStringLiteral("recording.mkv"));
    ASSERT_TRUE(makeTestClip(source,
                             TestClip{.seconds = 3,
                                      .videoCodec = QStringLiteral("libx264"),
                                      .audioCodec = QStringLiteral("libvorbis"),
                                      .extraArgs = {QStringLiteral("-preset"), QStringLiteral("ultrafast")}}));
    struct Case {
        const char* name;
        const char* output;
        QString options; // between the source and the output
        bool trash;      // "Send Source File to the Trash"
        bool whole;
        QString reason; // a red row's, as a pattern
        QString note;   // the closing note of the decode, as a pattern
        // The output was decoded to its end: a whole one lets its source go.
        bool decoded = true;
    };
    const QString webm = QStringLiteral("-c:v libvpx -deadline realtime -cpu-used 8 -b:v 200k -c:a libopus");
    // Every Opus packet marked to discard 940 of its 960 samples: the file
    // states 3 s and plays a few hundredths of a second.
    const QString lostSound =
        QStringLiteral("^Video 3\\.0 s of 3\\.0 s, audio 0\\.\\d s of 3\\.0 s; the source seems damaged or cut$");
    const std::vector<Case> cases{
        {"sound timed as its source", "discarded.webm", webm + QStringLiteral(" -enc_time_base -1"), true, false,
         lostSound, QStringLiteral("Decoded discarded\\.webm: video 75 frames; audio 0\\.\\d\\d s, 1 channel\\.")},
        {"the same without the trash", "discarded, kept.webm", webm + QStringLiteral(" -enc_time_base -1"), false,
         false, lostSound, QStringLiteral("Decoded discarded, kept\\.webm: video 75 packets; audio 0\\.\\d\\d s")},
        {"picture timed as its source",
         "whole.webm",
         webm + QStringLiteral(" -enc_time_base:v -1"),
         true,
         true,
         {},
         QStringLiteral("Decoded whole\\.webm: video 75 frames; audio 3\\.0\\d s, 1 channel\\.")},
        {"a copy",
         "copy.mkv",
         QStringLiteral("-c copy"),
         false,
         true,
         {},
         QStringLiteral("Decoded copy\\.mkv: video 75 packets; audio 3\\.0\\d s")},
        // A kind that ffmpeg writes and does not read back: the output is
        // not known to be whole, the job is red and its source stays.
        {"a moving WebP picture", "moving.webp", QStringLiteral("-an -c:v libwebp -loop 0"), true, false,
         QStringLiteral("^Moving\\.webp cannot be read back to its end: Invalid data found when processing input; the "
                        "output is kept$"),
         QStringLiteral("Moving\\.webp cannot be read back to its end"), false},
        // Every third picture packet dropped after the encoder: the file's
        // time line still runs to its end.
        {"picture packets dropped", "dropped.mp4",
         QStringLiteral("-c:v libx264 -preset ultrafast -bsf:v noise=dropamount=3 -c:a aac"), true, false,
         QStringLiteral("^Video \\d\\.\\d s of 3\\.0 s"), QStringLiteral("Decoded dropped\\.mp4: video \\d+ frames")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().PrefSendtoTrash = c.trash;
        host.trashed.clear();
        const QString out = dir.filePath(QLatin1String(c.output));
        const QString line = QStringLiteral(" -i ") + quoteArg(source) + QLatin1Char(' ') + c.options
            + QStringLiteral(" -y ") + quoteArg(out);
        const BatchItemPtr item = encodeItem(line, source, out);
        BatchItems.append(item);
        schedule(item);
        ASSERT_TRUE(runUntil([&] { return ended(item); }, 120000));
        // The terminal's last text: the decode's note closes it.
        const QString shown = host.terminalTexts[item.get()];
        const std::string terminal = shown.right(1500).toStdString();
        EXPECT_TRUE(QRegularExpression(c.note).match(shown).hasMatch()) << terminal;
        EXPECT_EQ(item->IsConverted, c.whole) << terminal;
        EXPECT_TRUE(QFileInfo(out).size() > 0) << "the output stays";
        EXPECT_TRUE(QFileInfo::exists(source));
        if (c.whole) {
            EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
            EXPECT_EQ(host.trashed, c.trash && c.decoded ? std::vector<QString>{source} : std::vector<QString>{});
        } else {
            ASSERT_TRUE(item->failure.isSet());
            EXPECT_TRUE(QRegularExpression(c.reason).match(item->failure.reason()).hasMatch())
                << item->failure.reason().toStdString();
            EXPECT_TRUE(host.trashed.empty()) << "a source whose output is not whole stays";
        }
    }
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// What the decode run's close says of each stream, read from ffmpeg's own
// words: a cover picture left out, a copied picture counted by its packets,
// the sound by its samples; a run that failed, or that did not close every
// stream, decoded nothing to its end.
TEST(OutputDecodeReader, ReadsWhatEachStreamDecodedTo)
{
    const QStringList arguments = engine::outputDecodeArguments(QStringLiteral("/out/a b.mp4"), false);
    ASSERT_TRUE(arguments.contains(QStringLiteral("copy")));
    EXPECT_FALSE(engine::outputDecodeArguments(QStringLiteral("/out/a b.mp4"), true).contains(QStringLiteral("copy")));
    const QString run = QStringLiteral(
        "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/out/a b.mp4':\n"
        "  Duration: 00:00:02.02, start: 0.000000, bitrate: 105 kb/s\n"
        "  Stream #0:0[0x1](und): Video: h264 (High), yuv420p, 160x120, 25 fps, 25 tbr, 12800 tbn (default)\n"
        "  Stream #0:1[0x2](und): Audio: aac (LC), 44100 Hz, 5.1(side), fltp, 69 kb/s (default)\n"
        "  Stream #0:2: Video: mjpeg (Baseline), yuvj420p, 64x64, 90k tbr, 90k tbn (attached pic)\n"
        "Stream mapping:\n"
        "  Stream #0:0 -> #0:0 (copy)\n"
        "  Stream #0:1 -> #0:1 (aac (native) -> pcm_s16le (native))\n"
        "Output #0, null, to 'pipe:':\n"
        "  Stream #0:0(und): Video: h264 (High), yuv420p, 160x120, 25 fps, 25 tbr, 12800 tbn (default)\n"
        "  Stream #0:1(und): Audio: pcm_s16le, 44100 Hz, 5.1(side), s16, 4233 kb/s (default)\n"
        "Input file #0 (/out/a b.mp4):\n"
        "  Input stream #0:0 (video): 50 packets read (8935 bytes); \n"
        "  Input stream #0:1 (audio): 88 packets read (17620 bytes); 87 frames decoded (89088 samples); \n"
        "  Input stream #0:2 (video): 1 packets read (800 bytes); \n"
        "  Total: 139 packets (27355 bytes) demuxed\n");
    engine::OutputDecodeReader reader;
    reader.begin(arguments, QStringLiteral("/out/a b.mp4"));
    // As it comes, in pieces that split its lines.
    for (qsizetype at = 0; at < run.size(); at += 37)
        reader.feed(run.mid(at, 37));
    const std::optional<engine::DecodedFile> file = reader.finish(0);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->streams.size(), 3u);
    const engine::DecodedStream& picture = file->streams[0];
    EXPECT_EQ(picture.kind, engine::StreamKind::Video);
    EXPECT_EQ(picture.packets, 50);
    EXPECT_FALSE(picture.frames);
    const engine::DecodedStream& sound = file->streams[1];
    EXPECT_EQ(sound.channels, 6);
    ASSERT_TRUE(sound.soundSeconds());
    EXPECT_NEAR(*sound.soundSeconds(), 89088.0 / 44100.0, 1e-9);
    EXPECT_TRUE(file->streams[2].attached);
    EXPECT_EQ(engine::decodedNote(QStringLiteral("/out/a b.mp4"), *file),
              QStringLiteral("Decoded a b.mp4: video 50 packets; audio 2.02 s, 6 channels."));

    // The encode's report of the same file: its cover is no track.
    using S = engine::EncodeReport::Stream;
    const std::vector<S> reported{S{.kind = engine::StreamKind::Video}, S{.kind = engine::StreamKind::Audio},
                                  S{.kind = engine::StreamKind::Video, .attached = true}};
    const auto matched = engine::reportedDecodedStreams(reported, file);
    ASSERT_EQ(matched.size(), 3u);
    EXPECT_TRUE(matched[0] && matched[1] && !matched[2]);
    EXPECT_EQ(matched[1]->samples, 89088);
    // A muxer that lays the sound out first (FLV) keeps the streams of each
    // kind in their order.
    const auto soundFirst = engine::reportedDecodedStreams(
        {S{.kind = engine::StreamKind::Audio}, S{.kind = engine::StreamKind::Video}}, file);
    ASSERT_TRUE(soundFirst[0] && soundFirst[1]);
    EXPECT_EQ(soundFirst[0]->samples, 89088);
    EXPECT_EQ(soundFirst[1]->packets, 50);
    // Another count of a kind than the report's is no match at all.
    const auto unmatched =
        engine::reportedDecodedStreams({S{.kind = engine::StreamKind::Audio}, S{.kind = engine::StreamKind::Audio},
                                        S{.kind = engine::StreamKind::Video}},
                                       file);
    EXPECT_TRUE(std::none_of(unmatched.begin(), unmatched.end(), [](const auto& s) { return s.has_value(); }));

    for (const int exitCode : {0, 1}) {
        SCOPED_TRACE(exitCode);
        engine::OutputDecodeReader cut;
        cut.begin(arguments, QStringLiteral("/out/a b.mp4"));
        // A run that ended before its close, and one that failed.
        cut.feed(exitCode == 0 ? run.left(run.indexOf(QStringLiteral("Input file #0"))) : run);
        EXPECT_FALSE(cut.finish(exitCode));
    }
}

} // namespace
