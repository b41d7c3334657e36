/*
 * Checks how an audio record's language, title, default mark, encoder profile and tuning options
 * reach the ffmpeg line and the finished files. The text tests build one MP4 item per case, let a
 * lambda change it and compare the piece from BuildAudioCodecOptions, or read the separate outputs
 * left on the build. The other tests make a real clip in a temporary folder, build the full line,
 * run it and, in one of them, probe every file it writes. Throughout, an option must address the
 * right stream of the right output and be absent from the others.
 */
#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/audio_codec_options.h"
#include "cmdline/common/command_line_build.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using ItemSetUp = std::function<void(BatchItem&)>;

// Gives access to the item's own record, so assignments reach the build. Asking for index 1
// requires that a second record was pushed before.
AudioObject& audio(BatchItem& item, size_t n = 0)
{
    return *item.EncodeAudioStreamsObjects.at(n);
}

std::shared_ptr<AudioObject> record(const QString& codec, const QString& bitrate, const QString& channels)
{
    auto a = std::make_shared<AudioObject>();
    a->codec = codec;
    a->bitrate = bitrate;
    a->channels = channels;
    a->sampelrate = QStringLiteral("Original");
    // "Default" writes no language tag. An empty language is different: on a copied stream among
    // several it writes language="" to clear the tag, as one row below expects.
    a->language = QStringLiteral("Default");
    return a;
}

class AudioTagsTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }

    // The audio piece of an MP4 item made from the fixture's source.
    QString pieceFor(const ItemSetUp& setUp)
    {
        BatchItems.clear();
        BatchItemPtr item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
        // Copying AAC depends on this value: the aac_adtstoasc filter is expected for MP4 and not
        // for MKV.
        item->EncodeContainer = QStringLiteral("MP4");
        item->EncodeFileExtension = QStringLiteral(".mp4");
        item->outputFile = makeFile(QStringLiteral("/media/out/in.mp4"));
        // Turned off here so that MP3 records stay free of -reservoir:a 0. The sense is inverted:
        // true is what writes the option with 0, as the MP3 row shows.
        item->advanced()->EncodeOption_AudioMP3BitReservoir = false;
        // Comes after the defaults, so a case can replace the container or an option, and before
        // addItem and the build, which must see the final item.
        setUp(*item);
        addItem(item);
        // The build is kept in the fixture because separate outputs are stored on it and read
        // after this method has returned.
        return BuildAudioCodecOptions(m_build.emplace(item));
    }

    std::optional<CommandLineBuild> m_build; // the build of the last item made

    // GoogleTest makes a new fixture for each test, so each gets its own folder, which is removed
    // together with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(AudioTagsTest, TagsAndTuningPieces)
{
    struct Case {
        const char* name;
        ItemSetUp setUp;
        const char* piece;
    };
    // Sets options of four encoders at once. Each row using it picks one codec and expects that
    // codec's options alone, so an option leaking to another encoder shows up as extra text.
    const auto everyTuningRow = [](AdvancedObject& a) {
        a.EncodeOption_AudioAACStereoEncoding = 3;
        a.EncodeOption_AudioAC3ChannelCoupling = false;
        a.EncodeOption_AudioAC3cplStartBand = 15;
        // Zero is a real level and not "unset": the FLAC row expects -compression_level:a 0.
        a.EncodeOption_AudioFLACCompLvl = 0;
        a.EncodeOption_AudioMP3ABR = true;
        a.EncodeOption_AudioMP3BitReservoir = true;
    };
    // Puts a mono MP3 record behind the AAC one, which switches the piece to numbered stream
    // specifiers and brings in the dispositions.
    const auto twoRecords = [](BatchItem& i) {
        i.EncodeAudioStreamsObjects.push_back(
            record(QStringLiteral("mp3"), QStringLiteral("96kbit/s"), QStringLiteral("mono")));
    };
    const Case cases[] = {
        {"every field at the preset's value writes nothing", [](BatchItem&) {}, " -c:a aac -ab 69k"},
        {"encoded: language, title, default",
         [](BatchItem& i) {
             // The code inside the brackets is what gets written, here eng; the name in front of
             // it is dropped.
             audio(i).language = QStringLiteral("English [eng]");
             // The quotes inside the title must be escaped in the piece, or they would end the
             // quoted argument early.
             audio(i).MetadataName = QStringLiteral("Main \"mix\"");
             audio(i).EncodeAudioSetAsDefault = true;
         },
         " -c:a aac -ab 69k -metadata:s:a:0 language=eng -metadata:s:a:0 title=\"Main \\\"mix\\\"\""
         " -disposition:a:0 default"},
        {"copied AAC into MP4: the filter of its own stream, then title before language",
         [](BatchItem& i) {
             // A copied record writes its title before its language, the reverse of the encoded
             // row above. The strings are compared exactly, so this order counts.
             audio(i).codec = QStringLiteral("Passthru");
             audio(i).language = QStringLiteral("German [ger]");
             audio(i).MetadataName = QStringLiteral("Two words");
         },
         " -c:a copy -bsf:a aac_adtstoasc -metadata:s:a:0 title=\"Two words\" -metadata:s:a:0 language=ger"},
        {"a language without a bracketed code writes none",
         [](BatchItem& i) { audio(i).language = QStringLiteral("English"); }, " -c:a aac -ab 69k"},
        {"a code that is not one token stays one value",
         [](BatchItem& i) { audio(i).language = QStringLiteral("x [a b]"); },
         " -c:a aac -ab 69k -metadata:s:a:0 language=\"a b\""},
        {"AAC profile on the AAC record only, addressed to its stream",
         [&](BatchItem& i) {
             twoRecords(i);
             // Profile 2 is aac_low. It appears for a:0 and must not appear for a:1, whose MP3
             // encoder has no such profile.
             i.advanced()->EncodeOption_AudioAACProfile = 2;
         },
         " -c:a:0 aac -b:a:0 69k -disposition:a:0 default -profile:a:0 aac_low -c:a:1 libmp3lame -b:a:1 96k"
         " -ac:a:1 1 -disposition:a:1 0"},
        {"the afterburner only with the Fraunhofer encoder",
         [](BatchItem& i) {
             i.advanced()->EncodeOption_AudioAACProfile = 5;
             i.advanced()->EncodeOption_AudioAACImprovedEH = true;
             // Encoder 4 selects libfdk_aac, the encoder that has the afterburner option; profile
             // 5 becomes aac_he there.
             i.advanced()->EncodeOption_AudioAACEncoder = 4;
         },
         " -c:a libfdk_aac -ab 69k -profile:a aac_he -afterburner:a 1"},
        {"the Fraunhofer profiles by their own names",
         [](BatchItem& i) {
             i.advanced()->EncodeOption_AudioAACProfile = 6;
             i.advanced()->EncodeOption_AudioAACEncoder = 4;
         },
         " -c:a libfdk_aac -ab 69k -profile:a aac_he_v2"},
        {"LTP on the native encoder in its experimental mode",
         [](BatchItem& i) { i.advanced()->EncodeOption_AudioAACProfile = 4; },
         " -c:a aac -ab 69k -profile:a aac_ltp -strict -2"},
        {"DTS profiles go to the DTS encoder only",
         [](BatchItem& i) {
             // Set together with an AAC profile on an AAC record: only the AAC one may be written,
             // since no DTS encoder is in use.
             i.advanced()->EncodeOption_AudioDTSProfile = 4;
             i.advanced()->EncodeOption_AudioAACProfile = 2;
         },
         " -c:a aac -ab 69k -profile:a aac_low"},
        {"every tuning row goes to its own encoder only: AAC", [&](BatchItem& i) { everyTuningRow(*i.advanced()); },
         " -c:a aac -ab 69k -aac_is:a 1"},
        {"AC-3",
         [&](BatchItem& i) {
             everyTuningRow(*i.advanced());
             audio(i).codec = QStringLiteral("AC3");
         },
         " -c:a ac3 -ab 69k -channel_coupling:a 0 -cpl_start_band:a 15"},
        {"FLAC",
         [&](BatchItem& i) {
             everyTuningRow(*i.advanced());
             audio(i).codec = QStringLiteral("FLAC");
         },
         " -c:a flac -strict -2 -compression_level:a 0 -strict -2"},
        {"MP3",
         [&](BatchItem& i) {
             everyTuningRow(*i.advanced());
             audio(i).codec = QStringLiteral("MP3");
         },
         " -c:a libmp3lame -ab 69k -abr:a 1 -reservoir:a 0"},
        {"Opus gets none of them",
         [&](BatchItem& i) {
             everyTuningRow(*i.advanced());
             audio(i).codec = QStringLiteral("OPUS");
         },
         " -c:a libopus -strict -2 -ab 69k"},
        {"a copied record gets the strict flag of a TrueHD source and nothing else",
         [](BatchItem& i) {
             audio(i).codec = QStringLiteral("Passthru");
             // Replaces the whole stream text, so the copied source is now TrueHD. The strict flag
             // appears and the AAC filter does not, although the container is still MP4; the MP3
             // option has no encoder to go to.
             i.AudioStreams = QStringLiteral("Stream #0:1: Audio: TrueHD, 48000 Hz, 7.1, s32\r\n");
             i.advanced()->EncodeOption_AudioMP3ABR = true;
         },
         " -c:a copy -strict -2"},
        {"MP4 filter only on the copied AAC stream, not the copied MP3 beside it",
         [](BatchItem& i) {
             audio(i).codec = QStringLiteral("Passthru");
             auto mp3 = record(QStringLiteral("Passthru"), QString(), QStringLiteral("Original"));
             // Has to lead to the mp3 line appended next, the second audio stream of the source.
             // If it led to the first, which is AAC, this record would wrongly get the filter too.
             mp3->streamID = 1;
             i.AudioStreams += QStringLiteral("Stream #0:2: Audio: mp3, 44100 Hz, mono, fltp, 64 kb/s\r\n");
             i.EncodeAudioStreamsObjects.push_back(mp3);
         },
         " -c:a:0 copy -bsf:a:0 aac_adtstoasc -disposition:a:0 default -c:a:1 copy -disposition:a:1 0"},
        {"a copied stream of several without a language clears it",
         [&](BatchItem& i) {
             twoRecords(i);
             audio(i).codec = QStringLiteral("Passthru");
             audio(i).language.clear();
             // Only the container changes, while the extension stays .mp4, and the copied AAC
             // stream loses its aac_adtstoasc filter.
             i.EncodeContainer = QStringLiteral("MKV");
         },
         " -c:a:0 copy -metadata:s:a:0 language=\"\" -disposition:a:0 default -c:a:1 libmp3lame -b:a:1 96k"
         " -ac:a:1 1 -disposition:a:1 0"},
        {"second record marked: dispositions follow the mark",
         [&](BatchItem& i) {
             twoRecords(i);
             // A mark on any record replaces the rule that the first one is default: a:0 now gets
             // 0 and a:1 gets default.
             audio(i, 1).EncodeAudioSetAsDefault = true;
         },
         " -c:a:0 aac -b:a:0 69k -disposition:a:0 0 -c:a:1 libmp3lame -b:a:1 96k -ac:a:1 1 -disposition:a:1 default"},
        {"QuickTime compatibility writes no disposition",
         [&](BatchItem& i) {
             twoRecords(i);
             // Both streams lose their dispositions, even the 0 that would otherwise clear the
             // second one.
             i.general()->EncodeOption_ForceQTCompatible = true;
         },
         " -c:a:0 aac -b:a:0 69k -c:a:1 libmp3lame -b:a:1 96k -ac:a:1 1"},
        {"a single unmarked record gets no disposition", [](BatchItem& i) { audio(i).EncodeAudioSetAsDefault = false; },
         " -c:a aac -ab 69k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieceFor(c.setUp), QLatin1String(c.piece));
    }
}

// A record saved to a file of its own keeps its tags, addressed to the only
// audio stream of that file, and gets no disposition among several records.
TEST_F(AudioTagsTest, SeparateRecordTagsItsOwnStream)
{
    // The returned main piece is ignored; the text of interest is on m_build once the call is
    // over.
    pieceFor([](BatchItem& i) {
        i.EncodeAudioStreamsObjects.push_back(
            record(QStringLiteral("mp3"), QStringLiteral("96kbit/s"), QStringLiteral("mono")));
        AudioObject& separate = audio(i, 1);
        separate.EncodeAudioSaveSeperate = true;
        separate.EncodeAudioSaveSeperateMapping = QStringLiteral(" -map 0:1");
        separate.language = QStringLiteral("French [fre]");
        // Meant for the AAC record alone, so the separate MP3 output below must show no profile.
        i.advanced()->EncodeOption_AudioAACProfile = 2;
    });
    // Although this is record 1, its tag says s:a:0, because stream numbers start again in each
    // output file. The record's index survives in the file name, in1.mp3.
    EXPECT_EQ(m_build->SeparateAudioOutputsPiece,
              QStringLiteral(" -map 0:1 -c:a libmp3lame -ab 96k -ac 1 -metadata:s:a:0 language=fre"
                             " -vn -y \"/media/out/in1.mp3\""));
}

// MKV with two AAC records (the second saved separately), an MP3 record from
// a WAV with an offset and a separate SMPTE 302M record: the line, the
// status and what ffmpeg makes of it.
TEST_F(AudioTagsTest, RecordsReachTheirStreamsAndFiles)
{
    SKIP_WITHOUT_FFMPEG();
    const QString clip = m_dir.filePath(QStringLiteral("clip.mkv"));
    const QString wav = m_dir.filePath(QStringLiteral("voice over.wav"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("sine=frequency=660:sample_rate=44100:duration=1"), wav}),
              0);
    // ffmpeg does not create folders, so this one must exist before the line runs. It also keeps
    // the .mkv output apart from the .mkv source.
    QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    BatchItemPtr item = makeItem(clip, m_dir.filePath(QStringLiteral("out")));
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    // Quotes, a dollar sign and a semicolon have a meaning to a shell. The title must come back
    // from the finished file exactly as written here, with nothing expanded or cut off.
    const QString title = QStringLiteral("Main \"mix\" $HOME; x");
    AudioObject& main = audio(*item);
    main.bitrate = QStringLiteral("192kbit/s");
    main.channels = QStringLiteral("Stereo");
    main.language = QStringLiteral("English [eng]");
    main.MetadataName = title;
    main.EncodeAudioSetAsDefault = true;
    // Record 1, saved separately: it gets the file ending in 1.m4a and takes no stream number in
    // the main output.
    auto separate = record(QStringLiteral("AAC"), QStringLiteral("128kbit/s"), QStringLiteral("Stereo"));
    separate->EncodeAudioSaveSeperate = true;
    item->EncodeAudioStreamsObjects.push_back(separate);
    // Record 2 but the second stream of the main output, so its options are numbered a:1.
    auto external = record(QStringLiteral("MP3"), QStringLiteral("96kbit/s"), QStringLiteral("mono"));
    external->ExternalFile = makeFile(wav);
    external->ExternalaudioStreams =
        QStringLiteral("Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, mono, s16, 705 kb/s\r\n");
    external->AudioItOffset = QStringLiteral("1500");
    item->EncodeAudioStreamsObjects.push_back(external);
    // An empty bitrate makes the status fall back to the source's 69. The format is defined for 48
    // kHz, hence the explicit rate, and it is carried in a transport stream, hence 3.ts.
    auto smpte = record(QStringLiteral("SMPTE 302M"), QString(), QStringLiteral("Stereo"));
    smpte->sampelrate = QStringLiteral("48000Hz");
    smpte->EncodeAudioSaveSeperate = true;
    item->EncodeAudioStreamsObjects.push_back(smpte);
    addItem(item);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));

    const QString& line = item->plan.encodeLine;
    const QString output = item->outputFile->path();
    // Cuts the four characters of ".mkv", leaving the stem to which the record's index and
    // extension are added.
    const QString stem = output.left(output.size() - 4);
    for (const QString& part :
         {QStringLiteral(" -itsoffset 1.5 -i ") + platform::quoteArg(wav), QStringLiteral(" -c:a:0 aac"),
          QStringLiteral(" -c:a:1 libmp3lame"), platform::quoteArg(stem + QStringLiteral("1.m4a")),
          platform::quoteArg(stem + QStringLiteral("3.ts"))})
        EXPECT_TRUE(line.contains(part)) << part.toStdString() << "\n" << line.toStdString();
    // One line for each of the four records in record order, wherever they are saved. A sample
    // rate shows up for the last one only, as the others leave theirs at "Original".
    EXPECT_EQ(item->plan.status.audio,
              QStringLiteral("Audio : AAC  192kbs  Stereo\r\nAudio : AAC  128kbs  Stereo\r\n"
                             "Audio : MP3  96kbs  mono (External source file)\r\n"
                             "Audio : SMPTE 302M  69kbs  48000 HZ  Stereo"));
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(2000).toStdString() << "\n" << line.toStdString();

    const QJsonArray streams = streamsOf(output);
    // The video, the AAC and the external MP3 stream. The two separate records must not add to
    // this count, and the indices 1 and 2 used below rely on this order.
    ASSERT_EQ(streams.size(), 3);
    const QJsonObject aac = streams.at(1).toObject();
    EXPECT_EQ(aac.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(aac.value(QStringLiteral("channels")).toInt(), 2);
    EXPECT_EQ(streamTag(aac, "language"), QStringLiteral("eng"));
    EXPECT_EQ(streamTag(aac, "title"), title);
    EXPECT_EQ(streamDisposition(aac, "default"), 1);
    const QJsonObject mp3 = streams.at(2).toObject();
    EXPECT_EQ(mp3.value(QStringLiteral("codec_name")).toString(), QStringLiteral("mp3"));
    EXPECT_EQ(mp3.value(QStringLiteral("channels")).toInt(), 1);
    EXPECT_EQ(streamDisposition(mp3, "default"), 0);

    // Exactly one codec in each list also shows that no video stream slipped into the separate
    // files.
    EXPECT_EQ(codecNames(probe(stem + QStringLiteral("1.m4a"))), QStringList{QStringLiteral("aac")});
    EXPECT_EQ(codecNames(probe(stem + QStringLiteral("3.ts"))), QStringList{QStringLiteral("s302m")});
}

// The profile and the MP4 filter reach only the streams that take them.
TEST_F(AudioTagsTest, ProfilesAndFilterRunWhereTheyBelong)
{
    SKIP_WITHOUT_FFMPEG();
    const QString clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    // The clip needs AAC sound: the last case copies it into MP4 and expects the AAC filter on it.
    ASSERT_TRUE(makeTestClip(clip, 1.0, true, {QStringLiteral("-c:a"), QStringLiteral("aac")}));
    struct Case {
        const char* name;
        ItemSetUp setUp;
        const char* expected;
        // Text that must not occur anywhere in the full line, such as -profile:a:1 for the MP3
        // stream.
        const char* absent;
    };
    const auto mp3Beside = [](BatchItem& i) {
        i.EncodeAudioStreamsObjects.push_back(
            record(QStringLiteral("MP3"), QStringLiteral("96kbit/s"), QStringLiteral("mono")));
    };
    const Case cases[] = {
        {"AAC profile 2 beside MP3, MKV",
         [&](BatchItem& i) {
             mp3Beside(i);
             i.EncodeContainer = QStringLiteral("MKV");
             i.EncodeFileExtension = QStringLiteral(".mkv");
             i.advanced()->EncodeOption_AudioAACProfile = 2;
         },
         " -profile:a:0 aac_low", "-profile:a:1"},
        {"profile 4 with the LibFDK box on the native encoder",
         [](BatchItem& i) {
             i.advanced()->EncodeOption_AudioAACProfile = 4;
             // The box is ticked while the encoder setting is left alone, so the native encoder is
             // used and afterburner, an option it does not have, must stay out.
             i.advanced()->EncodeOption_AudioAACImprovedEH = true;
         },
         " -profile:a aac_ltp", "afterburner"},
        {"MP4: copied AAC beside encoded MP3",
         [&](BatchItem& i) {
             mp3Beside(i);
             audio(i).codec = QStringLiteral("Passthru");
         },
         " -bsf:a:0 aac_adtstoasc", "-bsf:a:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        BatchItemPtr item = makeItem(clip, m_dir.path());
        item->EncodeContainer = QStringLiteral("MP4");
        item->EncodeFileExtension = QStringLiteral(".mp4");
        // Copies the video, so the run depends on the audio options. This needs the item to have
        // at least one video record.
        item->EncodeVideoStreamsObjects.front()->codec = QStringLiteral("Passthru");
        c.setUp(*item);
        addItem(item);
        // A failed build ends the whole test, because there would be no line to look at; the
        // checks after it are EXPECTs and let the next case run.
        ASSERT_TRUE(BuildFFmpegCommandLine(item));
        const QString line = item->plan.encodeLine;
        EXPECT_TRUE(line.contains(QLatin1String(c.expected))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String(c.absent))) << line.toStdString();
        QString log;
        // Besides matching the text, ffmpeg itself has to accept the options, which would fail if
        // one reached an encoder or stream that cannot take it.
        EXPECT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    }
}

} // namespace
} // namespace kestrova::test
