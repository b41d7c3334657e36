/*
 * Checks the audio part of an ffmpeg command line, first as text and then by running it. A fixture
 * method builds a fresh batch item, lets the caller's lambda change it, registers it and hands it
 * to BuildAudioCodecOptions, so that a table of cases can compare the returned piece. The item and
 * its build outlive that call, because extra inputs, separate outputs and the status text are left
 * on them, not returned. The last test goes through BuildFFmpegCommandLine instead, runs the line
 * and probes the resulting file.
 */
#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/audio_codec_options.h"
#include "cmdline/common/command_line_build.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/audio_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using ItemSetUp = std::function<void(BatchItem&)>;

// Returns the record itself, not a copy, so a lambda that assigns through it changes the item
// about to be built. Record n must already exist: index 1 is valid only after a second record was
// pushed.
AudioObject& audio(BatchItem& item, size_t n = 0)
{
    return *item.EncodeAudioStreamsObjects.at(n);
}

std::shared_ptr<AudioObject> secondRecord(const QString& codec, const QString& bitrate, const QString& channels)
{
    auto a = std::make_shared<AudioObject>();
    a->codec = codec;
    a->bitrate = bitrate;
    a->channels = channels;
    // "Original" asks for no resampling, which is why none of the second records below adds an -ar
    // option.
    a->sampelrate = QStringLiteral("Original");
    return a;
}

class AudioCodecTest : public ::testing::Test {
protected:
    // Runs before each test but not between the rows of a table, so pieceFor has to empty the
    // batch list itself.
    void SetUp() override { resetProgramState(); }

    // The defaults are set first so that setUp can override them, and the item is added and built
    // once setUp is done. Each call replaces m_item and m_build, so a test must read what it needs
    // from them before the next call.
    QString pieceFor(const ItemSetUp& setUp)
    {
        BatchItems.clear();
        m_item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
        m_item->EncodeFileExtension = QStringLiteral(".mp4");
        // Names of separately saved streams grow from this path: with in.mp4, record 0 becomes
        // in0.m4a and record 1 becomes in1.opus.
        m_item->outputFile = makeFile(QStringLiteral("/media/out/in.mp4"));
        setUp(*m_item);
        addItem(m_item);
        return BuildAudioCodecOptions(m_build.emplace(m_item));
    }

    BatchItemPtr m_item;
    std::optional<CommandLineBuild> m_build; // the build of the last item made
};

TEST_F(AudioCodecTest, Pieces)
{
    struct Case {
        const char* name;
        ItemSetUp setUp;
        // Compared as a whole, including the leading space and the order of the options.
        const char* piece;
    };
    // The unchanged item has one mono AAC stream of 69 kbit/s, so 69k in a row means the source's
    // value was taken over. One channel needs 32, which 69 covers; the eight channels of the 7.1
    // row need 8 x 32, hence 256k.
    const Case cases[] = {
        {"no audio record", [](BatchItem& i) { i.EncodeAudioStreamsObjects.clear(); }, " -an"},
        {"split channels outside wav", [](BatchItem& i) { i.EncodeAudioSplitChannels = true; }, " -an"},
        {"source bitrate", [](BatchItem&) {}, " -c:a aac -ab 69k"},
        {"aac outside mp4 is strict",
         [](BatchItem& i) {
             // Only this field changes, while outputFile keeps its .mp4 path, so the strict flag
             // follows the extension set here.
             i.EncodeFileExtension = QStringLiteral(".mov");
             audio(i).bitrate = QStringLiteral("192kbit/s");
         },
         " -c:a aac -ab 192k -strict -2"},
        {"copy", [](BatchItem& i) { audio(i).codec = QStringLiteral("PassThru"); }, " -c:a copy"},
        {"flac carries its strict twice", [](BatchItem& i) { audio(i).codec = QStringLiteral("FLAC"); },
         " -c:a flac -strict -2 -strict -2"},
        {"he-aac source at least 96",
         [](BatchItem& i) {
             i.AudioCodec = QStringLiteral("AAC (HE-AAC)");
             // The source's bitrate comes from this text, so the row rewrites it from 69 to 64.
             // For an HE-AAC source that is lifted to 96k, whereas the plain AAC source keeps its
             // 69k.
             i.AudioStreams.replace(QLatin1String("69 kb/s"), QLatin1String("64 kb/s"));
         },
         " -c:a aac -ab 96k"},
        {"dts without a source rate",
         [](BatchItem& i) {
             audio(i).codec = QStringLiteral("DTS");
             // With the rate cut out of the stream text there is nothing to take over, and DTS
             // falls back to 320k.
             i.AudioStreams.replace(QLatin1String(", 69 kb/s"), QString());
         },
         " -c:a dca -ab 320k -strict -2"},
        // AAC writes at most 44 kbit/s of one channel at 11025 Hz.
        {"a low source rate is raised",
         [](BatchItem& i) {
             // An empty rate on the record leaves the item's 8000 Hz to decide. That is raised to
             // 11025, and the source's 69 kbit/s then drops to the 44 that fit this rate.
             audio(i).sampelrate.clear();
             i.AudioSampleRate = QStringLiteral("8000 HZ");
         },
         " -c:a aac -ab 44k -ar 11025"},
        {"channels, sync on every timestamp, normalisation",
         [](BatchItem& i) {
             audio(i).codec = QStringLiteral("mp3");
             audio(i).sampelrate = QStringLiteral("44100Hz");
             audio(i).channels = QStringLiteral("Dolby Pro Logic II");
             i.EncodeAudioSyncType = 3;
             // Normalisation is expected as a literal marker at the end of the piece, not as a
             // volume filter with a number.
             i.EncodeAudioNormalisation = true;
         },
         " -c:a libmp3lame -ab 69k -ar 44100 -ac 2 -matrix_encoding dplii -reservoir:a 0 -async 44100 "
         "***detectedaudionormalisation***"},
        // The source's 69 kbit/s is less than AAC needs for four channels
        // (and for 5.1): "Original" writes the codec's least, 32 a channel.
        {"a layout the table does not know writes no channel option",
         [](BatchItem& i) { audio(i).channels = QStringLiteral("quad"); }, " -c:a aac -ab 128k"},
        {"aac keeps the eight channels of a 7.1 source, named",
         [](BatchItem& i) { i.AudioChannels = QStringLiteral("7.1"); }, " -c:a aac -ab 256k -ch_layout 7.1"},
        {"two streams each addressed by their audio specifier",
         [](BatchItem& i) {
             // Several records change the spelling from -ab to -b:a:N, with every option numbered
             // by stream. As neither record is marked as default, the first stream gets that
             // disposition and the second has it cleared with 0.
             audio(i).bitrate = QStringLiteral("192kbit/s");
             audio(i).channels = QStringLiteral("Stereo");
             i.EncodeAudioStreamsObjects.push_back(
                 secondRecord(QStringLiteral("mp3"), QStringLiteral("96kbit/s"), QStringLiteral("mono")));
         },
         " -c:a:0 aac -b:a:0 192k -ac:a:0 2 -disposition:a:0 default -c:a:1 libmp3lame -b:a:1 96k -ac:a:1 1"
         " -disposition:a:1 0 -reservoir:a:1 0"},
        {"a separate stream does not count among the main output's streams",
         [](BatchItem& i) {
             // Record 0 goes to a file of its own, so the mp3 record becomes a:0 of the main
             // output. The numbered spelling and the cleared disposition remain, although it is
             // the only stream left there.
             audio(i).EncodeAudioSaveSeperate = true;
             i.EncodeAudioStreamsObjects.push_back(
                 secondRecord(QStringLiteral("mp3"), QStringLiteral("96kbit/s"), QStringLiteral("mono")));
         },
         " -c:a:0 libmp3lame -b:a:0 96k -ac:a:0 1 -disposition:a:0 0 -reservoir:a:0 0"},
        // DVD program streams take 16-bit PCM only as DVD audio.
        {"16-bit PCM in a VOB is DVD audio",
         [](BatchItem& i) {
             // The container alone makes the difference: the next row has the same codec without
             // it and keeps pcm_s16le.
             i.EncodeContainer = QStringLiteral("VOB");
             audio(i).codec = QStringLiteral("PCM_S16LE");
         },
         " -c:a pcm_dvd"},
        {"16-bit PCM elsewhere stays", [](BatchItem& i) { audio(i).codec = QStringLiteral("PCM_S16LE"); },
         " -c:a pcm_s16le"},
        // The row "VORBIS" takes the same encoder as "OGG": libvorbis when
        // the executable has it, never the experimental one unasked.
        {"VORBIS is the Vorbis choice",
         [](BatchItem& i) {
             // This flag belongs to the program, not to the item, so pieceFor does not put it back
             // for the rows that follow.
             ffmpegCapabilities().FFmpegHasLibvorbis = true;
             audio(i).codec = QStringLiteral("VORBIS");
         },
         " -c:a libvorbis -ab 69k"},
        // MPEG-1 Layer II takes its own bitrates only.
        {"MP2 at the source's bitrate takes the nearest allowed one",
         [](BatchItem& i) { audio(i).codec = QStringLiteral("MP2"); }, " -c:a mp2 -ab 64k"},
        {"MP2 at a chosen bitrate keeps it",
         [](BatchItem& i) {
             audio(i).codec = QStringLiteral("MP2");
             // 192 is a Layer II bitrate and passes unchanged. The row above starts from 69, which
             // is 5 away from 64 and 11 away from 80, so 64 is written.
             audio(i).bitrate = QStringLiteral("192kbit/s");
         },
         " -c:a mp2 -ab 192k"},
        {"an unknown encoder stays one token",
         [](BatchItem& i) { audio(i).codec = QStringLiteral("pcm_s16le -y /tmp/x"); }, " -c:a \"pcm_s16le -y /tmp/x\""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; EXPECT_EQ lets the remaining rows run after a
        // mismatch.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieceFor(c.setUp), QLatin1String(c.piece));
    }
}

TEST_F(AudioCodecTest, ExternalInputsSeparateOutputsAndStatus)
{
    // Both records are saved separately, so no audio is left for the main output and its piece
    // starts with -an.
    const QString piece = pieceFor([](BatchItem& i) {
        audio(i).EncodeAudioSaveSeperate = true;
        audio(i).EncodeAudioSaveSeperateMapping = QStringLiteral(" -map 0:1");
        auto external = secondRecord(QStringLiteral("OPUS"), QStringLiteral("96kbit/s"), QStringLiteral("Stereo"));
        external->ExternalFile = makeFile(QStringLiteral("/media/Bob's \"take\".flac"));
        // Milliseconds: 1500 is written as 1.5 seconds. The option must stand before its -i,
        // because ffmpeg applies input options to the input that follows.
        external->AudioItOffset = QStringLiteral("1500");
        external->EncodeAudioSaveSeperate = true;
        i.EncodeAudioStreamsObjects.push_back(external);
        // With 0 the encoder is ffmpeg's own opus, which is experimental and needs -strict -2.
        i.advanced()->EncodeOption_AudioOpusEncoder = 0;
    });
    EXPECT_EQ(piece, QStringLiteral(" -an -strict -2"));
    // Splitting the piece back into arguments checks the quoting: the path with its apostrophe and
    // double quotes must return as one unchanged argument.
    EXPECT_EQ(platform::splitCommandLine(m_build->ExtraInputsPiece),
              (QStringList{"-itsoffset", "1.5", "-i", "/media/Bob's \"take\".flac"}));
    // The first output carries the mapping stored on its record; the second record has none set,
    // so no -map appears before its codec.
    EXPECT_EQ(platform::splitCommandLine(m_build->SeparateAudioOutputsPiece), (QStringList{"-map",
                                                                                           "0:1",
                                                                                           "-c:a",
                                                                                           "aac",
                                                                                           "-ab",
                                                                                           "69k",
                                                                                           "-vn",
                                                                                           "-y",
                                                                                           "/media/out/in0.m4a",
                                                                                           "-c:a",
                                                                                           "opus",
                                                                                           "-strict",
                                                                                           "-2",
                                                                                           "-ab",
                                                                                           "96k",
                                                                                           "-ac",
                                                                                           "2",
                                                                                           "-strict",
                                                                                           "-2",
                                                                                           "-vn",
                                                                                           "-y",
                                                                                           "/media/out/in1.opus"}));
    // Written onto the item during the build, with one line for each record, including those saved
    // separately. The first line shows the source's 69 and mono, since that record chose nothing
    // else.
    EXPECT_EQ(m_item->StatusAudioText,
              QStringLiteral("Audio : AAC  69kbs  mono\r\nAudio : OPUS  96kbs  Stereo (External source file)"));
}

// Two audio streams, one taken from another file, in an audio-only output:
// each gets its own bitrate and channels.
TEST_F(AudioCodecTest, TwoStreamsKeepTheirOwnBitrateAndChannels)
{
    SKIP_WITHOUT_FFMPEG();
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mov"));
    const QString extra = dir.filePath(QStringLiteral("extra.mp3"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("sine=frequency=660:sample_rate=44100:duration=1"),
                       QStringLiteral("-ac"), QStringLiteral("2"), extra}),
              0);
    BatchItemPtr item = makeItem(clip, dir.path());
    // Without video records the line ends its audio options with -vn.
    item->EncodeVideoStreamsObjects.clear();
    item->EncodeContainer = QStringLiteral("MP4");
    item->EncodeFileExtension = QStringLiteral(".mp4");
    audio(*item).bitrate = QStringLiteral("192kbit/s");
    audio(*item).channels = QStringLiteral("Stereo");
    auto external = secondRecord(QStringLiteral("mp3"), QStringLiteral("96kbit/s"), QStringLiteral("mono"));
    external->ExternalFile = makeFile(extra);
    // Describes the extra file in the form ffmpeg prints. It says stereo at 128 kb/s while the
    // record asks for mono at 96, so the expected line shows that the record's choice wins.
    external->ExternalaudioStreams = QStringLiteral("Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\r\n");
    item->EncodeAudioStreamsObjects.push_back(external);
    addItem(item);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QString& line = item->plan.encodeLine;
    // Input 0 is the clip, whose audio is stream 1; input 1 is the mp3 file with its single stream
    // 0. The output numbers a:0 and a:1 follow the order of the records.
    EXPECT_TRUE(
        line.contains(QStringLiteral(" -map 0:1 -map 1:0 -c:a:0 aac -b:a:0 192k -ac:a:0 2 -disposition:a:0 default "
                                     "-c:a:1 libmp3lame -b:a:1 96k -ac:a:1 1 -disposition:a:1 0 "
                                     "-reservoir:a:1 0 -vn")))
        << line.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString();
    const QJsonArray streams = probe(item->outputFile->path()).value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 2);
    const struct {
        const char* codec;
        int channels;
        double bitrate;
    } expected[] = {{"aac", 2, 192000}, {"mp3", 1, 96000}};
    for (int s = 0; s < 2; ++s) {
        const QJsonObject stream = streams.at(s).toObject();
        EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QLatin1String(expected[s].codec));
        EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), expected[s].channels);
        const double bitrate = stream.value(QStringLiteral("bit_rate")).toString().toDouble();
        // A fifth either way allows 153600 to 230400 for the AAC stream and 76800 to 115200 for
        // the MP3 stream. The ranges do not overlap, so swapped bitrates would fail.
        EXPECT_NEAR(bitrate, expected[s].bitrate, expected[s].bitrate * 0.2) << expected[s].codec;
    }
}

} // namespace
} // namespace kestrova::test
