// MP3 into MP4 from a source of a low sample rate (a voice recording at 8
// kHz kept at "Original"): MP4's muxer takes MPEG-1 and MPEG-2 MP3 only,
// so MPEG-2.5's rates are written at 16 kHz, which the row says; the
// others as they are. Each file decodes at the rate written, whole.

#include "cmdline_fixture.h"

#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/common/output_naming.h"
#include "records/audio_record.h"
#include "records/video_record.h"
#include "support/decoded_length.h"
#include "support/test_clip.h"

namespace kestrova::test {
namespace {

using Mp4SoundRates = QuietBuildTest;

TEST_F(Mp4SoundRates, Mp3BelowMpeg2sRatesIsWrittenAtItsLeast)
{
    SKIP_WITHOUT_FFMPEG();
    for (const auto& [rate, written] : {std::pair{8000, 16000}, std::pair{11025, 16000}, std::pair{12000, 16000},
                                        std::pair{16000, 16000}, std::pair{22050, 22050}}) {
        SCOPED_TRACE(rate);
        BatchItems.clear();
        const QString source = m_dir.filePath(QStringLiteral("voice-%1.mp4").arg(rate));
        TestClip clip;
        clip.sampleRate = rate;
        clip.audioCodec = QStringLiteral("aac");
        ASSERT_TRUE(makeTestClip(source, clip));
        const BatchItemPtr i = makeItem(source, m_dir.path());
        i->AudioStreams = QStringLiteral("Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), %1 Hz, mono, "
                                         "fltp, 20 kb/s (default)\r\n")
                              .arg(rate);
        i->AudioSampleRate = QStringLiteral("%1 HZ").arg(rate);
        i->EncodeContainer = QStringLiteral("MP4");
        i->EncodeFileExtension = QStringLiteral(".mp4");
        AudioObject& sound = *i->EncodeAudioStreamsObjects.at(0);
        sound.codec = QStringLiteral("MP3");
        sound.sampelrate = QStringLiteral("Original");
        sound.bitrate = QStringLiteral("32");
        BatchItems.append(i);
        const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*i);
        if (written != rate) {
            ASSERT_EQ(problems.size(), 1U);
            EXPECT_EQ(problems[0].note(), QStringLiteral("16000Hz: MP4 takes MP3 at 16000 Hz and above"));
        } else {
            EXPECT_TRUE(problems.empty());
        }
        BuildFFmpegCommandLine(i);
        QString log;
        ASSERT_EQ(runLine(i->plan.encodeLine, &log), 0) << log.right(600).toStdString();
        const QJsonArray streams = streamsOf(i->outputFile->path());
        ASSERT_EQ(streams.size(), 2);
        const auto decoded = decodedStream(i->outputFile->path(), QStringLiteral("a:0"));
        ASSERT_TRUE(decoded);
        EXPECT_NEAR(decoded->seconds, 1.0, 0.1);
        EXPECT_EQ(streams.at(1).toObject().value(QStringLiteral("sample_rate")).toString().toInt(), written);
        EXPECT_EQ(sound.sampelrate, QStringLiteral("Original"));
    }
}

} // namespace
} // namespace kestrova::test
