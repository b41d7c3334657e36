/*
 * Checks, as text, the builders that each contribute a piece of the ffmpeg line: stream mapping,
 * general, metadata and container options, trimming and the chapter input. No test here runs
 * ffmpeg. Most are tables of cases: itemWith makes a fresh item, applies the case's set-up, puts
 * the item in the batch list and then opens a CommandLineBuild on it, and the builder called on
 * that build is judged by the text it returns and by the fields it leaves in the build or the
 * item. The batch list and the preferences are program-wide, so they are reset between tests, and
 * where a case changes preferences also between cases.
 */
#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "check/output_length.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/container_options.h"
#include "cmdline/general_options.h"
#include "cmdline/metadata_options.h"
#include "cmdline/stream_mapping.h"
#include "cmdline/trimming_options.h"
#include "media/new_item.h"
#include "records/audio_record.h"
#include "records/chapters_record.h"
#include "records/general_record.h"
#include "records/metadata_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using ItemSetUp = std::function<void(BatchItem&)>;

// The chapter list file the Chapters page writes for an item.
void writeChapterFile(const BatchItem& item)
{
    // The path is asked of the program, so the file lies exactly where the builders look for it.
    const QString path = chapterMetadataFilePath(item);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failure here leaves this helper only; the calling test goes on and then fails on its own
    // comparison.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Just the header of ffmpeg's metadata format, with no chapter in it.
    file.write(";FFMETADATA1\r\n\r\n");
}

// Holds one item and its build at a time. The build is declared after the item and is therefore
// destroyed first.
class OptionPiecesTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }

    // Replaces the item and the build of the case before. The source path is only a name, as these
    // tests create no such file; what a builder needs to know about the source is set on the item
    // as text.
    qint64 itemWith(const ItemSetUp& setUp)
    {
        // Leaves the list with just this case's item.
        BatchItems.clear();
        m_item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
        setUp(*m_item);
        const qint64 index = addItem(m_item);
        // Made last, so that the build starts from an item that is already complete. Fields of the
        // build that a test wants to set must be set after this call, since each call makes a new
        // build.
        m_build.emplace(m_item);
        return index;
    }

    BatchItemPtr m_item;
    std::optional<CommandLineBuild> m_build; // the build of the last item made
};

TEST_F(OptionPiecesTest, StreamSpecifiers)
{
    // A language in parentheses or an identifier in brackets may stand between the number and its
    // colon, and the input number is kept, as in 1:0. Other text in that place, as in the last
    // line, gives an empty specifier, so nothing of it can reach the command line.
    const std::pair<const char*, const char*> lines[] = {
        {"Stream #0:0(und): Video: h264 (High), yuv420p", "0:0"},
        {"Stream #0:1: Audio: mp3, 44100 Hz, stereo, fltp, 192 kb/s", "0:1"},
        {"Stream #0:2[0x1c0]: Audio: mp2, 48000 Hz, stereo", "0:2"},
        {"Stream #0:3[0x1](eng): Subtitle: mov_text", "0:3"},
        {"  Stream #1:0(ger): Audio: ac3 (5.1(side))", "1:0"},
        {"", ""},
        {"no stream here", ""},
        {"Stream #0:1 -y /tmp/x: Audio: aac", ""},
    };
    for (const auto& [line, spec] : lines)
        EXPECT_EQ(GetStreamSpecifier(QLatin1String(line)), QLatin1String(spec)) << line;
}

// The worked cases of the mapping: a source with video 0:0, audio 0:1
// (eng) and 0:2 (ger) and subtitle 0:3.
TEST_F(OptionPiecesTest, StreamMappingCases)
{
    const ItemSetUp base = [](BatchItem& item) {
        item.VideoStreams = QStringLiteral("Stream #0:0(und): Video: h264 (High), yuv420p");
        // One line for each audio stream; a record's streamID is a position in this list counted
        // from 0, so 1 means the second line and gives 0:2.
        item.AudioStreams = QStringLiteral("Stream #0:1(eng): Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s "
                                           "(default)\r\nStream #0:2(ger): Audio: ac3, 48000 Hz, 5.1(side), fltp, "
                                           "448 kb/s\r\n");
        item.SubtitlesStreams = QStringLiteral("Stream #0:3(eng): Subtitle: mov_text\r\n");
        // Copied from the first record so that the two differ in their stream alone.
        auto second = std::make_shared<AudioObject>(*item.EncodeAudioStreamsObjects.front());
        second->streamID = 1;
        item.EncodeAudioStreamsObjects.push_back(second);
        auto subtitle = std::make_shared<SubtitleObject>();
        subtitle->Type = QStringLiteral("Soft");
        // Counted from 1, unlike the audio's streamID: 1 is the first subtitle line, which is 0:3,
        // and 0 names no stream.
        subtitle->StreamCopy = 1;
        item.EncodeSubtitleObjects.push_back(subtitle);
        item.EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    };
    auto external = [](AudioObject& a) {
        a.ExternalFile = makeFile(QStringLiteral("/media/extra.mp3"));
        // A file of its own numbers its streams from 0:0 again. In the mapping that first number
        // gives way to the input's place on the line, so this stream appears as 1:0.
        a.ExternalaudioStreams = QStringLiteral("Stream #0:0: Audio: mp3, 44100 Hz, stereo\r\n");
        a.streamID = 0;
    };
    // Clears the stream choice and names a file instead, which adds an input after the source and
    // after an external audio file.
    auto externalSubtitle = [](BatchItem& item) {
        item.EncodeSubtitleObjects[0]->StreamCopy = 0;
        item.EncodeSubtitleObjects[0]->SoftUseExternalFile = true;
        item.EncodeSubtitleObjects[0]->ExternalSoftSubtitleFile = makeFile(QStringLiteral("/media/subs.srt"));
    };
    struct Case {
        const char* name;
        ItemSetUp change;
        const char* piece;
    };
    // Inputs are numbered in the order source, external audio, external subtitle, chapter file.
    // Each expected text is the whole piece, so an extra or missing map fails as well.
    const Case cases[] = {
        {"all streams", [](BatchItem&) {}, " -map 0:0 -map 0:1 -map 0:2 -map 0:3"},
        {"chosen audio stream only",
         [](BatchItem& item) { item.EncodeAudioStreamsObjects.erase(item.EncodeAudioStreamsObjects.begin()); },
         " -map 0:0 -map 0:2 -map 0:3"},
        {"audio swapped",
         [](BatchItem& item) {
             // The maps follow the order of the records and not that of the source, so that the
             // user's order becomes the output's.
             item.EncodeAudioStreamsObjects[0]->streamID = 1;
             item.EncodeAudioStreamsObjects[1]->streamID = 0;
         },
         " -map 0:0 -map 0:2 -map 0:1 -map 0:3"},
        {"second audio external", [&](BatchItem& item) { external(*item.EncodeAudioStreamsObjects[1]); },
         " -map 0:0 -map 0:1 -map 1:0 -map 0:3"},
        {"first audio to its second channel",
         [](BatchItem& item) { item.EncodeAudioStreamsObjects[0]->ChannelMapping = 2; },
         " -map 0:0 -map 0:1 -map_channel 0.1.1:0.1 -map 0:2 -map 0:3"},
        {"a channel of each audio names each output stream",
         [](BatchItem& item) {
             // ChannelMapping counts channels from 1, and ffmpeg counts them from 0. In 0.2.0:0.2
             // the left side is input 0, stream 2, channel 0; the right side is output stream 2,
             // which comes after the picture at 0 and the first audio at 1.
             item.EncodeAudioStreamsObjects[0]->ChannelMapping = 1;
             item.EncodeAudioStreamsObjects[1]->ChannelMapping = 1;
         },
         " -map 0:0 -map 0:1 -map_channel 0.1.0:0.1 -map 0:2 -map_channel 0.2.0:0.2 -map 0:3"},
        {"channel of an external stream",
         [&](BatchItem& item) {
             external(*item.EncodeAudioStreamsObjects[1]);
             // The left side names the external input, 1.0.0, while the right side still counts
             // output streams, 0.2.
             item.EncodeAudioStreamsObjects[1]->ChannelMapping = 1;
         },
         " -map 0:0 -map 0:1 -map 1:0 -map_channel 1.0.0:0.2 -map 0:3"},
        {"second audio saved to its own file",
         [](BatchItem& item) { item.EncodeAudioStreamsObjects[1]->EncodeAudioSaveSeperate = true; },
         " -map 0:0 -map 0:1 -map 0:3"},
        {"burned subtitle", [](BatchItem& item) { item.EncodeSubtitleObjects[0]->Type = QStringLiteral("Hard"); },
         " -map 0:0 -map 0:1 -map 0:2"},
        {"soft subtitle from a file", externalSubtitle, " -map 0:0 -map 0:1 -map 0:2 -map 1:0"},
        {"external audio and subtitle",
         [&](BatchItem& item) {
             external(*item.EncodeAudioStreamsObjects[1]);
             externalSubtitle(item);
         },
         " -map 0:0 -map 0:1 -map 1:0 -map 2:0"},
        {"chapters dropped", [](BatchItem& item) { item.EncodeChaptersObjects[0]->ChaptersNotCopyChapters = true; },
         " -map 0:0 -map 0:1 -map 0:2 -map 0:3 -map_chapters -1"},
        {"chapters from the file, external audio and subtitle",
         [&](BatchItem& item) {
             external(*item.EncodeAudioStreamsObjects[1]);
             externalSubtitle(item);
             item.EncodeChaptersObjects[0]->ChaptersCreateChapterMarkers = true;
             // Written while the item is being set up, because the mapping refers to a chapter
             // file only once it exists. Source 0, audio 1 and subtitle 2 come before it, which
             // makes it input 3.
             writeChapterFile(item);
         },
         " -map 0:0 -map 0:1 -map 1:0 -map 2:0 -map_chapters 3"},
        {"chapter markers without a written list keep the source's chapters",
         [](BatchItem& item) { item.EncodeChaptersObjects[0]->ChaptersCreateChapterMarkers = true; },
         " -map 0:0 -map 0:1 -map 0:2 -map 0:3"},
        // Only inputs that the subtitle piece adds are mapped.
        {"an external subtitle without a file maps nothing",
         [&](BatchItem& item) {
             externalSubtitle(item);
             item.EncodeSubtitleObjects[0]->ExternalSoftSubtitleFile = nullptr;
         },
         " -map 0:0 -map 0:1 -map 0:2"},
        {"an external subtitle takes its file, not the stream it still names",
         [&](BatchItem& item) {
             externalSubtitle(item);
             // Both a file and a stream are named now; SoftUseExternalFile decides, giving 1:0 and
             // no 0:3.
             item.EncodeSubtitleObjects[0]->StreamCopy = 1;
         },
         " -map 0:0 -map 0:1 -map 0:2 -map 1:0"},
        {"an image subtitle file in a MOV output leaves all soft subtitles out",
         [&](BatchItem& item) {
             // The copy is made and put in front before externalSubtitle changes element 0. The
             // item then has an .idx file first and the source's own text stream second, and
             // neither of them is mapped.
             auto first = std::make_shared<SubtitleObject>(*item.EncodeSubtitleObjects[0]);
             item.EncodeSubtitleObjects.insert(item.EncodeSubtitleObjects.begin(), first);
             externalSubtitle(item);
             item.EncodeSubtitleObjects[0]->ExternalSoftSubtitleFile = makeFile(QStringLiteral("/media/subs.idx"));
             item.EncodeContainer = QStringLiteral("MOV");
         },
         " -map 0:0 -map 0:1 -map 0:2"},
        {"a subtitle line past the probed streams maps nothing",
         [](BatchItem& item) { item.EncodeSubtitleObjects[0]->StreamCopy = 4; }, " -map 0:0 -map 0:1 -map 0:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change runs after the base because it edits the records that the base has put in
        // place.
        itemWith([&](BatchItem& item) {
            base(item);
            c.change(item);
        });
        EXPECT_EQ(BuildStreamMapping(*m_build), QLatin1String(c.piece));
    }
    // An audio stream with its own file leaves the main mapping, and BuildStreamMapping stores its
    // maps on the record as a side effect. The channel map is 0.2.0 without a right side there,
    // unlike the ones in the table.
    itemWith([&](BatchItem& item) {
        base(item);
        item.EncodeAudioStreamsObjects[1]->EncodeAudioSaveSeperate = true;
        item.EncodeAudioStreamsObjects[1]->ChannelMapping = 1;
    });
    BuildStreamMapping(*m_build);
    EXPECT_EQ(m_item->EncodeAudioStreamsObjects[1]->EncodeAudioSaveSeperateMapping,
              QStringLiteral(" -map 0:2 -map_channel 0.2.0"));
    // A stream that stays in the main output gets no mapping of its own.
    EXPECT_TRUE(m_item->EncodeAudioStreamsObjects[0]->EncodeAudioSaveSeperateMapping.isEmpty());
}

TEST_F(OptionPiecesTest, GeneralOptions)
{
    // BuildGeneralOptions has three results to compare: the text it returns, the options for
    // before the input, and whether the separate stream mapping is to be dropped.
    struct Case {
        const char* name;
        ItemSetUp setUp;
        const char* piece;
        const char* inputOptions;
        bool dropsMapping;
    };
    const Case cases[] = {
        {"defaults", [](BatchItem&) {}, "", " -probesize 50M -analyzeduration 100M", false},
        {"worked example",
         [](BatchItem& item) {
             GeneralObject& g = *item.general();
             // -map 0 already takes all streams, and the mapping built elsewhere would add them a
             // second time, so this box sets DropStreamMapping.
             g.EncodeOption_H264Bitstream = g.EncodeOption_WriteMoovAtom = g.EncodeOption_AllwayAllStream = true;
             g.EncodeOption_FinishShortestStream = g.EncodeOption_MetadataRotate = true;
             item.EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
             // This and the box for the moov atom both need -movflags. They are joined as
             // use_metadata_tags+faststart, since the later of two -movflags options would replace
             // the first.
             item.metadata()->CopyMOVtags = true;
             item.video()->codec = QStringLiteral("PassThru");
         },
         " -bsf:v h264_mp4toannexb -movflags use_metadata_tags+faststart -map 0 -c:s copy -shortest",
         " -noautorotate -probesize 50M -analyzeduration 100M", true},
        {"hevc bitstream filter of a copy",
         [](BatchItem& item) {
             // The filter follows the source's codec, not the name of the box: HEVC gets
             // hevc_mp4toannexb. The codec is written in small letters on purpose of the row and
             // counts as a copy just like "PassThru" above.
             item.VideoCodec = QStringLiteral("HEVC (MAIN)");
             item.general()->EncodeOption_H264Bitstream = true;
             item.video()->codec = QStringLiteral("passthru");
         },
         " -bsf:v hevc_mp4toannexb", " -probesize 50M -analyzeduration 100M", false},
        // An encoded stream leaves its encoder in start-code form: the filter
        // would only fail ("Codec 'prores' (147) is not supported by the
        // bitstream filter 'hevc_mp4toannexb'").
        {"no bitstream filter for an encoded stream, write_colr alone",
         [](BatchItem& item) {
             item.VideoCodec = QStringLiteral("HEVC (MAIN)");
             item.general()->EncodeOption_H264Bitstream = true;
             item.video()->codec = QStringLiteral("PRORES");
             item.advanced()->EncodeOption_ColorSpace = 1;
         },
         " -movflags write_colr", " -probesize 50M -analyzeduration 100M", false},
        {"chapter and data options, probe preferences of 0 and 050",
         [](BatchItem& item) {
             GeneralObject& g = *item.general();
             g.EncodeOption_NotCopyChapters = g.EncodeOption_ForceKeyFramesChapter = true;
             g.EncodeOption_CopyAllDataStreams = true;
             // A probe size of 0 leaves its option out, and 050 is written as the number 50,
             // giving 50M.
             prefs().PrefProbeSize = QStringLiteral("0");
             prefs().PrefAnalyzeduration = QStringLiteral("050");
         },
         " -map_chapters -1 -force_key_frames chapters-0.1 -c:d copy", " -analyzeduration 50M", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before itemWith, because a case's set-up may change the preferences and the next
        // case must not inherit them.
        prefs() = Preferences{};
        itemWith(c.setUp);
        EXPECT_EQ(BuildGeneralOptions(*m_build), QLatin1String(c.piece));
        EXPECT_EQ(m_build->InputOptionsPiece, QLatin1String(c.inputOptions));
        EXPECT_EQ(m_build->DropStreamMapping, c.dropsMapping);
    }
}

TEST_F(OptionPiecesTest, MetadataValuesAreOneArgumentEach)
{
    // Quotes, a shell substitution, a semicolon and an ffmpeg option in one title: all of it must
    // come back as text of a single argument.
    const QString hostile = QStringLiteral("Holiday \"24\" $(touch pwned); -y x");
    itemWith([&](BatchItem& item) {
        auto m = std::make_shared<MetadataObject>();
        m->Remove = m->Copy = true;
        m->Language = QStringLiteral("eng");
        m->Title = hostile;
        // Blanks are not taken for an empty field; the tag is written with its three spaces.
        m->Tracknumber = QStringLiteral("   ");
        item.EncodeMetadataObjects.push_back(m);
        // With 2 the source's own creation date is written. The container cases below use 1, which
        // writes "now".
        item.general()->EncodeOption_AlwaysSetEncodeandTagDate = 2;
        item.OriginalCreationDate = QStringLiteral("2024-12-16T10:00:00.000000Z");
    });
    const QString piece = BuildMetadataOptions(*m_build);
    EXPECT_TRUE(piece.startsWith(QStringLiteral(" -map_metadata -1 -map_metadata 0 -metadata title=")));
    // Splits the piece by the platform's own quoting rules and compares whole arguments, so the
    // test does not depend on how the quotes were written. Removing comes before copying, in the
    // order of the two -map_metadata options.
    EXPECT_EQ(platform::splitCommandLine(piece),
              (QStringList{"-map_metadata", "-1", "-map_metadata", "0", "-metadata", "title=" + hostile, "-metadata",
                           "language=eng", "-metadata", "track=   ", "-metadata",
                           "creation_time=2024-12-16T10:00:00.000000Z"}));
    // Asked on the same build after the metadata piece, since both builders can write a creation
    // time.
    EXPECT_TRUE(BuildContainerOptions(*m_build).isEmpty()) << "the creation time is written once";
}

TEST_F(OptionPiecesTest, ContainerOptions)
{
    struct Case {
        const char* container;
        const char* extension;
        ItemSetUp setUp;
        // Copied into the build's VideoPassthru by the loop; the cases do not go through the step
        // that would set it from the codec.
        bool passthru;
        const char* piece;
    };
    // The extension matters as much as the container: MP4 with .mp4 needs no -f, while with .m4v
    // the muxer is named, because ffmpeg would pick a different one from that extension.
    const Case cases[] = {
        {"MP4", ".mp4", [](BatchItem&) {}, false, ""},
        {"MP4", ".m4v", [](BatchItem&) {}, false, " -f mp4"},
        {"ASF", ".wmv", [](BatchItem&) {}, false, ""},
        {"ASF", ".asf", [](BatchItem&) {}, false, " -f asf"},
        // The transport stream's own options name its muxer.
        {"MPEG TS", ".ts", [](BatchItem&) {}, false, ""},
        {"AVCHD", ".m2ts", [](BatchItem& i) { i.advanced()->EncodeOption_SegmentsUse = true; }, false, ""},
        {"MPEG PS", ".mpg", [](BatchItem&) {}, false, " -f vob"},
        {"MXF", ".mxf",
         [](BatchItem& i) {
             i.advanced()->EncodeOption_DNXHDOPAtom = true;
             // The OPAtom form of MXF holds a single track, so this case drops the sound. The next
             // one keeps it and also sets the Nitris box, and expects the ordinary mxf muxer.
             i.EncodeAudioStreamsObjects.clear();
         },
         false, " -f mxf_opatom"},
        {"MXF", ".mxf",
         [](BatchItem& i) {
             i.advanced()->EncodeOption_DNXHDOPAtom = true;
             i.advanced()->EncodeOption_DNXHDNitrisCompatibility = true;
         },
         false, " -f mxf"},
        {"MOV", ".mov",
         [](BatchItem& i) {
             i.VideoCodec = QStringLiteral("HEVC (MAIN)");
             i.general()->EncodeOption_FOURCC = QStringLiteral("hvc1");
             i.general()->EncodeOptionMaxMuxingQueueSize = QStringLiteral("1024");
         },
         true, " -max_muxing_queue_size 1024 -tag:v hvc1"},
        {"MOV", ".mov",
         [](BatchItem& i) {
             i.general()->EncodeOption_FOURCC = QStringLiteral("hev1");
             // A brand is four characters long, so the two trailing spaces belong to it and have
             // to survive inside quotes.
             i.general()->EncodeOption_Brand = QStringLiteral("qt  ");
             i.general()->EncodeOption_AlwaysSetEncodeandTagDate = 1;
         },
         false, " -tag:v hev1 -brand \"qt  \" -metadata creation_time=now"},
        {"AAC", ".m4r", [](BatchItem&) {}, false, " -f ipod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + c.extension);
        itemWith([&](BatchItem& item) {
            // Set before the case's own set-up, which can then rely on both or change them.
            item.EncodeContainer = QLatin1String(c.container);
            item.EncodeFileExtension = QLatin1String(c.extension);
            c.setUp(item);
        });
        // Has to follow itemWith, which has just replaced the build.
        m_build->VideoPassthru = c.passthru;
        EXPECT_EQ(BuildContainerOptions(*m_build), QLatin1String(c.piece));
    }
}

TEST_F(OptionPiecesTest, TrimmingAndChapters)
{
    // The seek and the duration are left in the build as separate pieces, so each case names both,
    // with an empty text for a piece that must not be written.
    struct Case {
        const char* name;
        ItemSetUp setUp;
        const char* seek;
        const char* duration;
    };
    const Case cases[] = {
        {"frame 12 at 25 fps",
         [](BatchItem& i) {
             i.EncodeTrimming = true;
             i.EncodeTrimmingStart = QStringLiteral("00:01:23");
             // 12 frames at 25 a second are 0.48 s, which makes the seek 00:01:23.48. The duration
             // is the stored length, 3:00 less 1:23, and does not take the start's frame into
             // account.
             i.EncodeTrimmingStartFrame = QStringLiteral("12");
             i.EncodeTrimmingStop = QStringLiteral("00:03:00");
             i.EncodeTrimmingLength = QStringLiteral("00:01:37");
             i.PlayTime = QStringLiteral("00:05:23.45");
         },
         " -ss 00:01:23.48", " -t 00:01:37.00"},
        {"to the end of the source",
         [](BatchItem& i) {
             i.EncodeTrimming = true;
             i.EncodeTrimmingStart = QStringLiteral("00:00:10");
             i.EncodeTrimmingStop = QStringLiteral("00:05:23");
             // 11 frames are 0.44 s, so the stop is 323.44 s against a play time of 323.45 s. The
             // gap of 0.01 s is less than the 0.04 s of one frame, and the duration is left out so
             // that the source runs to its end.
             i.EncodeTrimmingStopFrame = QStringLiteral("11"); // 0.44 s: within a frame of the end
             i.PlayTime = QStringLiteral("00:05:23.45");
         },
         " -ss 00:00:10.00", ""},
        {"29.97 fps frame 15, no frame rate frame 250",
         [](BatchItem& i) {
             i.EncodeTrimming = true;
             i.VideoFPS = QStringLiteral("29.97");
             i.EncodeTrimmingStart = QStringLiteral("00:00:01");
             // 15 / 29.97 is 0.5005 s, rounded to .501: a third decimal appears where two would
             // not be exact.
             i.EncodeTrimmingStartFrame = QStringLiteral("15");
             i.EncodeTrimmingStop = QStringLiteral("00:00:02");
             i.EncodeTrimmingLength = QStringLiteral("00:00:01");
             // Not a number, so it adds nothing and the length stays at one second.
             i.EncodeTrimmingStopFrame = QStringLiteral("x");
         },
         " -ss 00:00:01.501", " -t 00:00:01.00"},
        {"a start that is no time is rebuilt",
         [](BatchItem& i) {
             // Only the leading time is kept and written out again with its decimals; the option
             // behind it is lost on the way.
             i.EncodeTrimming = true;
             i.EncodeTrimmingStart = QStringLiteral("00:00:05 -y /tmp/x");
             i.EncodeTrimmingStop = QStringLiteral("00:00:09");
             i.EncodeTrimmingLength = QStringLiteral("00:00:04");
         },
         " -ss 00:00:05.00", " -t 00:00:04.00"},
        {"chapter wins over trimming",
         [](BatchItem& i) {
             i.EncodeTrimming = true;
             i.ChaptersStreams = QStringLiteral("Chapter #0:0: start 0.000000, end 83.500000\r\n"
                                                "Chapter #0:1: start 83.500000, end 203.900000\r\n");
             auto chapters = std::make_shared<ChaptersObject>();
             chapters->ChaptersEncodeSelectedChapter = true;
             // Counted from 0, so 1 is the second line, from 83.5 to 203.9 s. Both pieces are cut
             // to whole seconds: 00:01:23 for the start and 00:02:00 for the length of 120.4 s.
             chapters->ChaptersSelected = 1;
             i.EncodeChaptersObjects.push_back(chapters);
         },
         " -ss 00:01:23", " -t 00:02:00"},
        {"chapter past the last",
         [](BatchItem& i) {
             auto chapters = std::make_shared<ChaptersObject>();
             chapters->ChaptersEncodeSelectedChapter = true;
             // There is no such chapter, and the result is a length of zero without a seek rather
             // than the whole source.
             chapters->ChaptersSelected = 5;
             i.EncodeChaptersObjects.push_back(chapters);
         },
         "", " -t 00:00:00"},
        // A seek to the source's start is none: it would move a sound that
        // starts before its picture to the picture's key frame.
        {"a trim from the source's start",
         [](BatchItem& i) {
             i.EncodeTrimming = true;
             i.EncodeTrimmingStart = QStringLiteral("00:00:00");
             i.EncodeTrimmingStop = QStringLiteral("00:00:02");
             i.EncodeTrimmingLength = QStringLiteral("00:00:02");
         },
         "", " -t 00:00:02.00"},
        {"nothing", [](BatchItem&) {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemWith(c.setUp);
        // True even for the cases that leave both pieces empty: having nothing to trim is no
        // failure.
        EXPECT_TRUE(BuildTrimmingOptions(*m_build));
        EXPECT_EQ(m_build->SeekPiece, QLatin1String(c.seek));
        EXPECT_EQ(m_build->DurationPiece, QLatin1String(c.duration));
        // The span the pieces cut, as the plan takes it.
        const auto expectSeconds = [](const std::optional<double>& value, const char* piece) {
            // A piece splits into its option and its time, so two arguments mean that a span must
            // be set, and none that it must be absent.
            const QStringList args = platform::splitCommandLine(QLatin1String(piece));
            ASSERT_EQ(value.has_value(), args.size() == 2) << piece;
            if (value) {
                // The tolerance is far finer than the text's decimals, so the number has to be the
                // one ffmpeg reads from the piece: 83 for the chapter at 83.5 s. A text that is no
                // duration becomes -1 and fails.
                EXPECT_NEAR(*value, engine::ffmpegDurationSeconds(args.back()).value_or(-1), 1e-9) << piece;
            }
        };
        expectSeconds(m_build->SpanStart, c.seek);
        expectSeconds(m_build->SpanLength, c.duration);
        if (m_item->chapters() && m_item->chapters()->ChaptersEncodeSelectedChapter) {
            // Choosing a chapter also writes its start and length into the item's trimming fields.
            // The comparison strips " -ss " (five characters) and " -t " (four) from the pieces,
            // and a missing seek counts as 00:00:00.
            EXPECT_EQ(m_item->EncodeTrimmingStart + QLatin1Char('+') + m_item->EncodeTrimmingLength,
                      QString((*c.seek ? QLatin1String(c.seek).mid(5) : QStringLiteral("00:00:00")) + QLatin1Char('+')
                              + QLatin1String(c.duration).mid(4)));
        }
    }
    // Fractions are cut, not rounded, so 3725.9 s ends in 05 and not 06; hours run on past 99 and
    // do not wrap into days.
    EXPECT_EQ(SecondsToTimeText(3725.9), QStringLiteral("01:02:05"));
    EXPECT_EQ(SecondsToTimeText(360000), QStringLiteral("100:00:00"));

    // The same item is asked three times, with only the file and one box changing in between.
    itemWith([](BatchItem& i) {
        i.EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
        i.EncodeChaptersObjects[0]->ChaptersCreateChapterMarkers = true;
    });
    EXPECT_TRUE(BuildChaptersInput(*m_item).isEmpty()); // no list written for the item
    writeChapterFile(*m_item);
    // Split into arguments so that a path with spaces would still count as one.
    EXPECT_EQ(platform::splitCommandLine(BuildChaptersInput(*m_item)),
              (QStringList{"-i", chapterMetadataFilePath(*m_item)}));
    // Dropping the chapters wins over creating markers, even though the list file still exists.
    m_item->EncodeChaptersObjects[0]->ChaptersNotCopyChapters = true;
    EXPECT_TRUE(BuildChaptersInput(*m_item).isEmpty());
}

} // namespace
} // namespace kestrova::test
