// Advanced and audio settings as the items carry them: each line built from
// its fields, the parts that matter asserted as text, the line run on a
// generated clip and its output read back with ffprobe.

#include "cmdline/cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/common/output_naming.h"
#include "engine/work_files.h"
#include "records/audio_record.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "rules/rule_sets.h"

#include <functional>

namespace kestrova::test {
namespace {

struct Row;
using RowSetUp = std::function<void(BatchItem&, AdvancedObject&)>;
// Checks of the run: the line, the output file, the output folder, the log.
using RowCheck =
    std::function<void(const QString& line, const QString& output, const QDir& folder, const QString& log)>;

// Rows fill this aggregate by position, so the fields with defaults can be left out from the end
// only: a row that wants a check must also write its absent list and runs, often just {} and true.
struct Row {
    const char* name;
    const char* container;
    const char* extension;
    const char* codec;
    RowSetUp setUp;
    // Each text is searched for on its own, so the order of two parts is not checked, while the
    // order inside one part is. The leading space keeps an option from matching in the middle of a
    // longer word.
    std::vector<const char*> parts;       // texts the line holds
    std::vector<const char*> absent = {}; // texts it must not hold
    bool runs = true;                     // false: ffmpeg refuses the user's own value
    // An empty function converts to false, which is how the test knows there is nothing more to
    // check.
    RowCheck check = {};
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in a failure;
// without it a parameter is printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// ffprobe's side data of the first frame of the first video stream.
QJsonArray firstFrameSideData(const QString& path)
{
    QString text;
    // The interval "%+#1" ends after one packet, so ffprobe need not read the whole clip to show
    // its first frame.
    runTool(findTool(QStringLiteral("ffprobe")),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
             QStringLiteral("-read_intervals"), QStringLiteral("%+#1"), QStringLiteral("-show_frames"),
             QStringLiteral("-print_format"), QStringLiteral("json"), path},
            &text);
    const QJsonArray frames = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("frames")).toArray();
    // The exit code is not looked at. Text that is no JSON parses to an empty document, and each
    // step from there yields an empty value, so a failed ffprobe ends as an empty array and the
    // caller's expectations report it.
    return frames.isEmpty() ? QJsonArray() : frames.at(0).toObject().value(QStringLiteral("side_data_list")).toArray();
}

// Only the output (or its segments) in the output folder, and no "x" in
// the working folder: no file that an option riding along in a value
// ("-y x") could have made.
void onlyTheOutput(const QString&, const QString& output, const QDir& folder, const QString&)
{
    // A segment pattern stands for several files, so the name is cut at its first percent sign:
    // clip_%03d.mp4 gives the stem clip_, which clip_000.mp4 and clip_001.mp4 both start with. A
    // name without a percent sign is kept whole, less its last extension.
    const QString stem = QFileInfo(output).completeBaseName().section(QLatin1Char('%'), 0, 0);
    for (const QString& file : folder.entryList(QDir::Files))
        EXPECT_TRUE(file.startsWith(stem)) << file.toStdString();
    // A bare relative name resolves against the test process's current directory, the next check
    // looks inside the output folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("x")));
    EXPECT_FALSE(folder.exists(QStringLiteral("x")));
}

// A hard record that burns "Hello" from a subtitle file beside the source.
SubtitleObject& addBurnedFile(BatchItem& item)
{
    // The one cue spans the first second, which is the length of the clip the matrix test makes,
    // so the text is on the picture for the whole run.
    const QString subtitles = QFileInfo(item.sourcePath->path()).absolutePath() + QStringLiteral("/subs.srt");
    QFile file(subtitles);
    if (file.open(QIODevice::WriteOnly))
        file.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    // The item shares ownership of the record, so the reference handed back stays valid for as
    // long as the item holds it. The file is closed, and so written out, when this function
    // returns, before a line that reads it can run.
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("hard");
    hard->HardburningUseExternalFile = true;
    hard->ExternalHardburningSubtitleFile = makeFile(subtitles);
    item.EncodeSubtitleObjects.push_back(hard);
    return *hard;
}

// A row changes only what it is about; the rest of its line comes from the item makeItem returns,
// so a change of those defaults can move the texts expected here. The number stored for a choice
// is often not the number written: EncodeOption_FFVVersion 1 becomes -level:v 3,
// EncodeOption_ProresProfile 4 becomes -profile:v 3.
const Row rows[] = {
    {"H265_HdrMetadata",
     "MKV",
     ".mkv",
     "H265",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("yuv420p10le");
         a.EncodeOption_265Profile = 7;
         // x265 counts colour coordinates in steps of 0.00002 and luminance in steps of 0.0001
         // cd/m2. In the expected text G(8500,39850) is therefore 0.17, 0.797, and L(10000000,50)
         // is a range from 1000 down to 0.005 cd/m2. The values go in without quotes of their own,
         // which the absent texts pin.
         setExampleMasteringDisplay(a);
         // This is only the switch; of the pair 1000,400 in the expected text, the check reads the
         // first back from the encoded file.
         a.EncodeOption_265MaxCLL = true;
     },
     {"master-display=G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)L(10000000,50):max-cll=1000,400"},
     {"master-display=\\\"", "max-cll=\\\""},
     true,
     [](const QString&, const QString& output, const QDir&, const QString&) {
         QStringList kinds;
         int maxContent = 0;
         for (const auto& entry : firstFrameSideData(output)) {
             const QJsonObject data = entry.toObject();
             kinds << data.value(QStringLiteral("side_data_type")).toString();
             // Without this test a side data entry that has no max_content, read after the one
             // that has it, would set the value back to 0. If no entry has it, the 0 stays and the
             // comparison with 1000 fails.
             if (data.contains(QStringLiteral("max_content")))
                 maxContent = data.value(QStringLiteral("max_content")).toInt();
         }
         EXPECT_TRUE(kinds.contains(QStringLiteral("Mastering display metadata"))) << kinds.join(',').toStdString();
         EXPECT_EQ(maxContent, 1000);
     }},
    {"Av1_SvtDefaults",
     "MKV",
     ".mkv",
     "AV1",
     [](BatchItem&, AdvancedObject&) {},
     {" -hielevel:v 4 -la_depth:v -1 -tier:v 0 -tile_columns:v 0 -tile_rows:v 0"}},
    // WebM takes no AAC.
    {"Vp9_Defaults",
     "WEBM",
     ".webm",
     "VP9",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         // Zero is a value here and not "unset": the line must still say -arnr_strength:v 0.
         a.EncodeOption_VP8strength = 0;
     },
     {" -auto-alt-ref:v 0 -arnr_strength:v 0"}},
    {"Vp8_BothBoxes",
     "WEBM",
     ".webm",
     "VP8",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         // Both boxes have to share one -vp8flags value joined with plus signs, since a second
         // -vp8flags would replace the first.
         a.EncodeOption_VP8Resilience = a.EncodeOption_VP8UseALTREF = true;
     },
     {" -vp8flags:v +error_resilient+altref"}},
    // The preset's x264 quantiser limits, held to each encoder's own.
    {"Vp9_InMkvAtPresetLimits",
     "MKV",
     ".mkv",
     "VP9",
     [](BatchItem& i, AdvancedObject&) { i.video()->CRF = 0; },
     {" -crf:v 1 -b:v 0k", " -qmin:v 1 -qmax:v 63"}},
    {"Mpeg4_QualityAboveItsScale",
     "AVI",
     ".avi",
     "MPEG4",
     [](BatchItem& i, AdvancedObject&) { i.video()->CRF = 64; },
     {" -q:v 31", " -qmin:v 1 -qmax:v 31"}},
    // x265 looks further ahead than its longest run of B-frames; zero
    // latency has no lookahead; more references than a level allows, a
    // curve compression below 0.5 or above 1 fail the encoder's opening.
    {"X265_ZeroLatencyWithBFrames",
     "MKV",
     ".mkv",
     "H265",
     [](BatchItem&, AdvancedObject& a) {
         // The six B-frames asked for below must vanish from the x265 parameters altogether, not
         // merely shrink, because this tune leaves no lookahead to place them in.
         a.EncodeOption_265Tune = 5;
         a.EncodeOption_BFrames = 6;
     },
     {" -tune:v zerolatency"},
     {"bframes="}},
    {"X265_BFramesBeyondTheUltrafastLookahead",
     "MKV",
     ".mkv",
     "H265",
     [](BatchItem&, AdvancedObject& a) {
         // The ultrafast preset looks 5 frames ahead, so the 18 B-frames asked for come down to 4,
         // the longest run that stays below it.
         a.EncodeOption_265Preset = 1;
         a.EncodeOption_BFrames = 18;
     },
     {"bframes=4"}},
    {"X265_MostReferencesAndCurve",
     "MKV",
     ".mkv",
     "H265",
     [](BatchItem&, AdvancedObject& a) {
         // 15 references come down to 6, and the 0.2 below comes up to 0.5, the lower end of what
         // the encoder opens with.
         a.EncodeOption_265maxref = 15;
         a.EncodeOption_Qcompress = 0.2;
     },
     {"qcomp=0.5", "ref=6"}},
    // Constant quality with a typed maximum rate is libvpx's constrained
    // quality: the rate is its bitrate.
    {"Vp9_CrfWithTypedRates",
     "WEBM",
     ".webm",
     "VP9",
     [](BatchItem& i, AdvancedObject&) {
         i.EncodeAudioStreamsObjects.clear();
         i.video()->CRF = 30;
         // The rates are typed as bare numbers and the builder adds the k. With CRF 30 and a
         // maximum of 1000 the line must carry -b:v 1000k; the -b:v 0k of plain constant quality
         // would contradict the maximum, hence the absent text.
         i.video()->Maxrate = QStringLiteral("1000");
         i.video()->bufsize = QStringLiteral("2000");
     },
     {" -crf:v 30 -b:v 1000k -maxrate:v 1000k -bufsize:v 2000k"},
     {"-b:v 0k"}},
    {"Vp8_CrfWithABufferSizeOnly",
     "WEBM",
     ".webm",
     "VP8",
     [](BatchItem& i, AdvancedObject&) {
         i.EncodeAudioStreamsObjects.clear();
         i.video()->CRF = 30;
         // No bitrate and no maximum rate are typed in this row, so the buffer size below has no
         // rate to go with and is left out, while -b:v 0k keeps libvpx in constant quality.
         i.video()->bitrateManual.clear();
         i.video()->bufsize = QStringLiteral("2000");
     },
     {" -crf:v 30 -b:v 0k"},
     {"-bufsize"}},
    {"SvtAv1_ForceCbr",
     "MKV",
     ".mkv",
     "AV1",
     [](BatchItem& i, AdvancedObject& a) {
         a.EncodeOption_AV1Encoder = 1;
         // The rows that type a bitrate turn constant quality off with CRF -1 and set
         // bitratePreset to 0 beside bitrateManual.
         i.video()->CRF = -1;
         i.video()->bitratePreset = 0;
         i.video()->bitrateManual = QStringLiteral("500");
         // SVT-AV1 gets constant bitrate through its own parameters: rc=2 selects it, and
         // pred-struct=1 is the low-delay structure that mode needs. The usual way of a minimum
         // rate equal to the bitrate must not appear. The buffer is a quarter of the rate, 500k
         // giving 125k.
         i.video()->CBRMode = true;
     },
     {" -b:v 500k -bufsize:v 125k -svtav1-params:v rc=2:pred-struct=1"},
     {"-minrate"}},
    // The MPEG video encoders close GOPs only without scene-change cuts.
    {"Mpeg2_ClosedGop",
     "MPEG",
     ".mpg",
     "MPEG2VIDEO",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         // ffmpeg's MPEG-2 encoder refuses closed GOPs unless the scene-change threshold is at
         // least 1000000000, so the flag and the threshold have to be written together.
         a.EncodeOption_ClosedGOP = true;
     },
     {"+cgop", " -sc_threshold:v 1000000000"}},
    {"Gif_Defaults",
     "GIF",
     ".gif",
     "GIF",
     [](BatchItem& i, AdvancedObject&) {
         i.EncodeAudioStreamsObjects.clear();
         // "Default" leaves the pixel format to ffmpeg, which picks one that the GIF encoder
         // takes. In the expected text the flags value starts with a minus because it clears two
         // flags, and the double space before it is matched literally.
         i.video()->PixelFormat = QStringLiteral("Default");
     },
     {" -gifflags:v  -offsetting-transdiff"}},
    {"Gif_PaletteAfterAVideoFilter",
     "GIF",
     ".gif",
     "GIF",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         // The palette is made from one copy of the picture and applied to another, which takes a
         // split and so a complex filter graph. ffmpeg does not accept -vf and -filter_complex for
         // the same stream, so yadif has to move into the graph as its first step, and " -vf "
         // must be gone.
         a.EncodeOption_GIFAlpha = true;
         auto yadif = std::make_shared<FilterObject>();
         yadif->filterType = QStringLiteral("Yadif");
         i.EncodeFilterObjects.push_back(yadif);
     },
     {" -filter_complex \"[0:v] yadif=", ",split [a][b];[a] palettegen [p];[b][p] paletteuse\""},
     {" -vf "}},
    {"Gif_PaletteAfterABurn",
     "GIF",
     ".gif",
     "GIF",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         a.EncodeOption_GIFAlpha = true;
         // The burn comes before the split, so the palette is computed from the picture with the
         // text already on it. The line then ends the graph with -sn, which keeps subtitle streams
         // out of the output.
         addBurnedFile(i);
     },
     {" -filter_complex \"[0:v] subtitles=filename=",
      "subs.srt,split [a][b];[a] palettegen [p];[b][p] paletteuse\" -sn"},
     {" -vf "}},
    {"Colours_Bt2020Pq",
     "MP4",
     ".mp4",
     "H264",
     [](BatchItem&, AdvancedObject& a) {
         // Four stored positions become four names: 7 is bt2020, 14 is smpte2084, 4 is bt2020_ncl
         // and 1 is mpeg.
         a.EncodeOption_ColorPrimaries = 7;
         a.EncodeOption_ColorTransfert = 14;
         a.EncodeOption_ColorSpace = 4;
         a.EncodeOption_ColorRange = 1;
     },
     {" -color_primaries:v bt2020 -color_trc:v smpte2084 -colorspace:v bt2020_ncl -color_range:v mpeg"},
     {},
     true,
     [](const QString&, const QString& output, const QDir&, const QString&) {
         const QJsonObject video = streamsOf(output).at(0).toObject();
         // ffprobe has its own spellings: the range written as mpeg reads back as tv, and the
         // matrix bt2020_ncl as bt2020nc. Joining the four values makes one failure show them all.
         const QStringList got{video.value(QStringLiteral("color_range")).toString(),
                               video.value(QStringLiteral("color_space")).toString(),
                               video.value(QStringLiteral("color_transfer")).toString(),
                               video.value(QStringLiteral("color_primaries")).toString()};
         EXPECT_EQ(got.join(QLatin1Char(',')), QStringLiteral("tv,bt2020nc,smpte2084,bt2020"));
     }},
    {"Segments_M3u8List",
     "MP4",
     ".mp4",
     "H264",
     [](BatchItem&, AdvancedObject& a) {
         a.EncodeOption_SegmentsUse = a.EncodeOption_SegmentGenerateListFile = true;
         a.EncodeOption_SegmentListFileFormat = 3;
         a.EncodeOption_SegmentTime = QStringLiteral("0.5");
         // The segment muxer cuts at a key frame, the first one at or after the 0.5 s mark. An
         // encoder's usual GOP is longer than this one-second clip and would leave a single file;
         // a key frame every 10 frames gives it a place to cut, hence the two files expected
         // below.
         a.EncodeOption_GOPSize = QStringLiteral("10");
     },
     {"  -f segment -segment_time 0.5", "/listfile.m3u8\""},
     {},
     true,
     [](const QString&, const QString&, const QDir& folder, const QString&) {
         EXPECT_TRUE(folder.exists(QStringLiteral("listfile.m3u8")));
         // The source clip is an .mp4 as well, but it lies in the folder above, so only segments
         // are counted here.
         EXPECT_EQ(folder.entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 2)
             << folder.entryList(QDir::Files).join(' ').toStdString();
     }},
    {"MpegTs_DecimalPids",
     "MPEG TS",
     ".ts",
     "H264",
     [](BatchItem&, AdvancedObject& a) {
         a.EncodeOption_MpegTSPMTStart = QStringLiteral("4096");
         // The identifiers are typed in decimal and ffprobe prints them in hexadecimal: 256 is
         // 0x100 for the first stream, and the second stream takes the next one, 0x101.
         a.EncodeOption_MpegTSStart_pid = QStringLiteral("256");
     },
     {" -f mpegts -mpegts_pmt_start_pid 4096 -mpegts_start_pid 256"},
     {},
     true,
     [](const QString&, const QString& output, const QDir&, const QString&) {
         const QJsonArray streams = streamsOf(output);
         // A failed assertion leaves only this lambda, which is enough to keep the lines below
         // from indexing a stream that is not there.
         ASSERT_EQ(streams.size(), 2);
         EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("0x100"));
         EXPECT_EQ(streams.at(1).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("0x101"));
     }},
    {"Decoder_Selection",
     "MKV",
     ".mkv",
     "H264",
     [](BatchItem&, AdvancedObject& a) {
         // These are options of the input, which ffmpeg applies only when they stand before the -i
         // they belong to; the last expected text ends in " -i " to pin that.
         a.EncodeOption_DecodeSeekToAny = a.EncodeOption_DecodeForceDecodeFPS = true;
         a.EncodeOption_DecodeErrorDetectionAgressivity = 4;
         a.EncodeOption_DecodeErrorConcealment = 2;
         a.EncodeOption_DecodeSkipLoopFilter = 1;
         a.EncodeOption_DecodeRequestAudioChannels = 2;
         a.EncodeOption_DecodeExternalTracks = a.EncodeOption_DecodeAbsolutePath = true;
         a.EncodeOption_Decodekeepside = a.EncodeOption_DecodeGenPTS = true;
         a.EncodeOption_InputTSScale = QStringLiteral("1");
     },
     {" -err_detect aggressive", " -request_channel_layout 2c -enable_drefs 1 -use_absolute_path 1  -itsscale 1",
      " -fflags +genpts -i "}},
    {"Mpeg4_CodecFlagsAndTools",
     "AVI",
     ".avi",
     "MPEG4",
     [](BatchItem&, AdvancedObject& a) {
         a.EncodeOption_4Vector = a.EncodeOption_PelMotion = a.EncodeOption_Loop = a.EncodeOption_BitExact = true;
         // Global motion compensation is asked for, yet the line must hold no gmc.
         a.EncodeOption_IntraCoding = a.EncodeOption_GlobalMotionCompensation = a.EncodeOption_UnlVector = true;
         a.EncodeOption_RateCBP = a.EncodeOption_RateQP = a.EncodeOption_OptimalMB = a.EncodeOption_NAQ = true;
         a.EncodeOption_AllowSpeedTricks = a.EncodeOption_PlaceGlobalHeaders = true;
         // The rate-distortion flags lean on two other settings: cbp_rd needs trellis
         // quantisation, and qp_rd needs the macroblock decision set to rate distortion, which is
         // EncodeOption_MBD 2 below. Take one of them out and ffmpeg refuses to open the encoder;
         // the refusals table has a row for either lack.
         a.EncodeOption_Trellis = 1;
         // Four are asked for and two are written, as " -bf:v 2" shows.
         a.EncodeOption_BFrames = 4;
         a.EncodeOption_PredictionMethode = 2;
         a.EncodeOption_MBD = 2;
         a.EncodeOption_Scaler = 9;
         a.EncodeOption_SCThreshold = 40;
         a.EncodeOption_GOPAutoSet = true;
         a.EncodeOption_LightMotionBlur = true;
     },
     {" -flags:v +mv4+qpel+loop+bitexact+aic -umv:v 1 -flags2:v +fast+local_header -mpv_flags:v "
      "+naq+cbp_rd+qp_rd+skip_rd",
      " -bf:v 2", " -keyint_min:v 25 -g:v 50"},
     {"gmc", "rc_eq"}},
    {"ProRes_Options",
     "MOV",
     ".mov",
     "Prores",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("yuv422p10le");
         a.EncodeOption_ProresEncoder = 1;
         a.EncodeOption_ProresProfile = 4;
         // The stored 4 becomes the name hq, and the profile 4 above it becomes 3.
         a.EncodeOption_ProresQuantizer = 4;
         a.EncodeOption_ProresVendor = QStringLiteral("apl0");
     },
     {" -profile:v 3 -quant_mat:v hq -vendor:v apl0"}},
    {"DnxHr_Profile",
     "MOV",
     ".mov",
     "DNxHR",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("yuv422p");
         // 256x120 is the smallest picture DNxHR takes, so the row sets the size itself and does
         // not depend on the clip's.
         i.video()->resolutionX = QStringLiteral("256");
         i.video()->resolutionY = QStringLiteral("120");
         a.EncodeOption_DNXHRProfile = 1;
     },
     {" -profile:v dnxhr_sq"},
     {"-trellis"}},
    {"Hap_Chunks",
     "MOV",
     ".mov",
     "HAP",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("Default");
         a.EncodeOption_HAPChunks = 4;
     },
     {" -format:v hap -chunks:v 4"}},
    {"Ffv1_Version3",
     "MKV",
     ".mkv",
     "FFV1",
     [](BatchItem&, AdvancedObject& a) { a.EncodeOption_FFVVersion = 1; },
     {" -coder:v 0 -context:v 0 -level:v 3"}},
    {"Timestamps_TimeCodeAndScale",
     "MOV",
     ".mov",
     "H264",
     [](BatchItem&, AdvancedObject& a) {
         a.EncodeOption_Avoidnegativetimestamps = true;
         a.EncodeOption_WriteTimeCode = true;
         a.EncodeOption_TimeCodeStart = QStringLiteral("10:00:00:00");
         // The timescale is the number of ticks in a second, so the video track reads back with a
         // time base of 1/90000.
         a.EncodeOption_VideoTrackTimescale = QStringLiteral("90000");
     },
     {"  -avoid_negative_ts 1 -timecode \"10:00:00:00\"  -video_track_timescale 90000"},
     {},
     true,
     [](const QString&, const QString& output, const QDir&, const QString&) {
         const QJsonObject video = streamsOf(output).at(0).toObject();
         EXPECT_EQ(video.value(QStringLiteral("time_base")).toString(), QStringLiteral("1/90000"));
     }},
    // Values of a preset from elsewhere that try to carry options along:
    // refused, or one value each; no file, x265 entry or filter of theirs.
    {"Hostile_SegmentTime",
     "MP4",
     ".mp4",
     "H264",
     [](BatchItem&, AdvancedObject& a) {
         a.EncodeOption_SegmentsUse = true;
         // The text is no time as a whole, so the option is dropped rather than cut down to its
         // leading 2. The muxer's own default of 2 s is longer than the clip, and the run still
         // succeeds.
         a.EncodeOption_SegmentTime = QStringLiteral("2 -y x");
     },
     {"  -f segment -sn"},
     {"-segment_time"},
     true,
     onlyTheOutput},
    {"Hostile_Lookahead",
     "MKV",
     ".mkv",
     "H265",
     [](BatchItem&, AdvancedObject& a) { a.EncodeOption_RCLookAhead = QStringLiteral("20:lossless=1"); },
     {" -x265-params:v me=hex:qcomp=0.5 "},
     {"lossless", "rc-lookahead"},
     true,
     onlyTheOutput},
    {"Hostile_Vendor",
     "MOV",
     ".mov",
     "Prores",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("yuv422p10le");
         a.EncodeOption_ProresEncoder = 1;
         // The value stays one quoted argument, so no -y reaches ffmpeg. The encoder wants a
         // vendor code of four characters and gets seven, hence a run that is expected to fail
         // without leaving a file called x.
         a.EncodeOption_ProresVendor = QStringLiteral("ab -y x");
     },
     {" -vendor:v \"ab -y x\""},
     {},
     false,
     onlyTheOutput},
    {"Hostile_TimeCode",
     "MOV",
     ".mov",
     "H264",
     [](BatchItem&, AdvancedObject& a) {
         a.EncodeOption_WriteTimeCode = true;
         // The quotes inside the value are written as \" so that they do not end the argument;
         // ffmpeg receives the text as a single time code and still finishes with 0.
         a.EncodeOption_TimeCodeStart = QStringLiteral("10:00:00:00\" -y \"x");
     },
     {" -timecode \"10:00:00:00\\\" -y \\\"x\""},
     {},
     true,
     onlyTheOutput},
    {"Hostile_Font",
     "MKV",
     ".mkv",
     "H264",
     [](BatchItem& i, AdvancedObject&) {
         SubtitleObject& hard = addBurnedFile(i);
         hard.HardburnForceStyle = true;
         // The apostrophe would end the quoted style and let the comma start a new filter. It is
         // written as \'\'' instead: the first quoted stretch closes after a backslash, an escaped
         // apostrophe follows, and a new quoted stretch opens. The graph parser hands on \' and
         // the filter's own option parser turns that into one apostrophe, with the comma still
         // part of the font name.
         hard.HardburnForceFont = QStringLiteral("Arial',drawtext=text=x");
     },
     {"force_style='FontName=Arial\\'\\'',drawtext=text=x,Fontsize=20"},
     {},
     true,
     [](const QString& line, const QString& output, const QDir& folder, const QString& log) {
         onlyTheOutput(line, output, folder, log);
         QString verbose;
         // The line is run a second time with a chattier log, since ffmpeg names the filters of a
         // graph as Parsed_name_number there.
         ASSERT_EQ(runLine(QStringLiteral(" -v verbose") + line, &verbose), 0);
         // Finding the subtitles filter first shows that this log does name filters, so that the
         // missing drawtext below means something.
         EXPECT_TRUE(verbose.contains(QStringLiteral("Parsed_subtitles_0")));
         EXPECT_FALSE(verbose.contains(QStringLiteral("Parsed_drawtext"))) << verbose.right(3000).toStdString();
     }},
};

class OptionMatrix : public QuietBuild<::testing::TestWithParam<Row>> {};

// Makes the clip, sets the item up, builds its line, compares the texts, then runs the line and
// hands the results to the row's own check. Text mismatches do not stop the test, so a failing row
// also shows whether ffmpeg accepted its line.
TEST_P(OptionMatrix, LineRunsAndReadsBack)
{
    SKIP_WITHOUT_FFMPEG();
    const Row& row = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    // The source is H.264 with AAC in every row, encoded with the fastest preset because the clip
    // is made anew for each one.
    ASSERT_TRUE(makeTestClip(source, 1.0, true,
                             {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac")}));
    // The space in the name makes a path that was not quoted break the run. A folder apart from
    // the source's also means that it holds just what the line writes.
    const QString folder = m_dir.filePath(QStringLiteral("out dir"));
    ASSERT_TRUE(QDir().mkpath(folder));
    BatchItemPtr item = makeItem(source, folder);
    item->EncodeContainer = QLatin1String(row.container);
    item->EncodeFileExtension = QLatin1String(row.extension);
    item->video()->codec = QLatin1String(row.codec);
    // Runs after the container, extension and codec are in place, so a row can build on them or
    // replace them.
    row.setUp(*item, *item->advanced());
    BatchItems.append(item);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));

    // A reference into the item's plan, valid as long as the item lives and is not built again.
    const QString& line = item->plan.encodeLine;
    for (const char* part : row.parts)
        EXPECT_TRUE(line.contains(QLatin1String(part))) << part << "\n" << line.toStdString();
    for (const char* part : row.absent)
        EXPECT_FALSE(line.contains(QLatin1String(part))) << part << "\n" << line.toStdString();
    // None is fine too, since ffmpeg then picks the muxer from the file's extension.
    EXPECT_LE(line.count(QLatin1String(" -f ")), 1) << "the muxer is named once: " << line.toStdString();

    QString log;
    const int exit = runLine(line, &log);
    if (row.runs) {
        // Stops here on a failed run, because the check below would read an output that may not
        // exist.
        ASSERT_EQ(exit, 0) << log.right(2000).toStdString() << "\n" << line.toStdString();
    } else {
        EXPECT_GT(exit, 0) << line.toStdString();
    }
    // Called for rows that ffmpeg refuses as well, which lets them assert that the failed run left
    // no stray file.
    if (row.check)
        row.check(line, item->outputFile->path(), QDir(folder), log);
}

// Choices the encoder or container does not take on this ffmpeg (each
// fails the run or writes a file no decoder reads), stored as a preset
// made for another codec stores them: the windows grey their rows, and the
// builder writes the nearest choice the encoder takes, so that the line
// runs and decodes; what nothing mends is refused before the start, with
// the setting named.
struct Refusal {
    const char* name;
    const char* container;
    const char* codec;
    // Has to leave the item with at least one problem that encoderChoiceProblems reports; the test
    // asserts that before it builds anything.
    RowSetUp setUp;
    // Otherwise a piece of the error's text, so the rest of the wording may change freely.
    const char* message; // nullptr: mended, the line runs
};

// Only the last row expects a message; the ones before it are mended and must give a line that
// builds.
const Refusal refusals[] = {
    {"X264_RawCoder", "MKV", "H264", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_CoderType = 4; }, nullptr},
    {"X264_DeflateCoder", "MKV", "H264", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_CoderType = 6; }, nullptr},
    {"X264_FullMotionSearch", "MKV", "H264", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_MotionEstimation = 1; },
     nullptr},
    {"X264_ZeroMotionSearch", "MKV", "H264",
     [](BatchItem&, AdvancedObject& a) { a.EncodeOption_MotionEstimation = 10; }, nullptr},
    {"X265_MinCu64", "MKV", "H265", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_265MinCUSize = 1; }, nullptr},
    {"X265_Rdo0", "MKV", "H265", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_265RDO = 0; }, nullptr},
    {"Mpeg2_FourMotionVectors", "MPEG", "MPEG2VIDEO",
     [](BatchItem&, AdvancedObject& a) { a.EncodeOption_4Vector = true; }, nullptr},
    {"Mpeg2_QuarterPel", "MPEG", "MPEG2VIDEO", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_PelMotion = true; },
     nullptr},
    {"Mpeg4_RdCbpWithoutTrellis", "AVI", "MPEG4",
     [](BatchItem&, AdvancedObject& a) {
         // ffmpeg's cbp_rd flag needs trellis quantisation, which the next line turns off.
         a.EncodeOption_RateCBP = true;
         a.EncodeOption_Trellis = 0;
     },
     nullptr},
    {"Mpeg4_RdQpWithoutRdDecision", "AVI", "MPEG4", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_RateQP = true; },
     nullptr},
    {"Mpeg4_ClosedGopWithSceneCuts", "AVI", "MPEG4",
     [](BatchItem&, AdvancedObject& a) {
         a.EncodeOption_ClosedGOP = true;
         a.EncodeOption_SCThreshold = 40;
     },
     nullptr},
    {"Vp9_RgbMatrixOnYuv", "MKV", "VP9", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_ColorSpace = 1; }, nullptr},
    // Below the bitrate its rate control reaches in two passes: one pass.
    {"Mjpeg_TwoPassesAt200k", "AVI", "MJPEG",
     [](BatchItem& i, AdvancedObject&) {
         // One extra pass, two in all; the Theora row below stores 2 for three passes. For both
         // rows the test ends after the build and the comparison of stored values, as no single
         // line could be run.
         i.general()->EncodeOption_XPassEncoding = 1;
         i.video()->CRF = -1;
         i.video()->bitratePreset = 0;
         i.video()->bitrateManual = QStringLiteral("200");
     },
     nullptr},
    {"Theora_ThreePasses", "OGG", "THEORA",
     [](BatchItem& i, AdvancedObject&) {
         i.general()->EncodeOption_XPassEncoding = 2;
         i.video()->CRF = -1;
         i.video()->bitratePreset = 4;
     },
     nullptr},
    {"X264_HighOnTenBits", "MKV", "H264",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("yuv420p10le");
         // The High profile holds eight bits a sample, and the pixel format above has ten.
         a.EncodeOption_264Profile = 3;
     },
     nullptr},
    {"X264_High10On422", "MKV", "H264",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("YUV422p");
         // High 10 covers ten bits but only 4:2:0 pictures, so 4:2:2 needs a wider profile. The
         // format is spelt with capitals here and without them in other rows.
         a.EncodeOption_264Profile = 4;
     },
     nullptr},
    {"ProRes_4444On422", "MOV", "Prores",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("yuv422p10le");
         a.EncodeOption_ProresEncoder = 1;
         // The 4444 profile is for 4:4:4 pictures, and the format above is 4:2:2.
         a.EncodeOption_ProresProfile = 5;
     },
     nullptr},
    {"Vp9_AlphaWithoutAlpha", "WEBM", "VP9",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         a.EncodeOption_VP8AlphaMode = true;
     },
     nullptr},
    {"Vp9_Profile1OnEightBit420", "WEBM", "VP9",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         // VP9's profile 1 is for eight-bit pictures with fuller colour sampling than 4:2:0;
         // profile 2, in the next row, is for 4:2:0 with more than eight bits.
         a.EncodeOption_VP8Profile = 1;
     },
     nullptr},
    {"Vp9_Profile2OnEightBits", "WEBM", "VP9",
     [](BatchItem& i, AdvancedObject& a) {
         i.EncodeAudioStreamsObjects.clear();
         a.EncodeOption_VP8Profile = 2;
     },
     nullptr},
    {"DnxHr_LbOnTenBits", "MOV", "DNxHR",
     [](BatchItem& i, AdvancedObject& a) {
         i.video()->PixelFormat = QStringLiteral("YUV422p10le");
         // LB is an eight-bit profile, and the format above has ten bits.
         a.EncodeOption_DNXHRProfile = 0;
     },
     nullptr},
    {"PixelFormat_NotTheEncoders", "AVI", "MPEG4",
     [](BatchItem& i, AdvancedObject&) { i.video()->PixelFormat = QStringLiteral("YUV444p"); }, nullptr},
    {"DnxHd_60000At1080p", "MOV", "DNxHD",
     [](BatchItem& i, AdvancedObject&) {
         i.video()->PixelFormat = QStringLiteral("YUV422p");
         i.video()->resolutionX = QStringLiteral("1920");
         i.video()->resolutionY = QStringLiteral("1080");
         i.video()->CRF = -1;
         i.video()->bitratePreset = 0;
         // DNxHD has a fixed list of bitrates for each picture size and frame rate, and 60000 is
         // none of those for 1080p.
         i.video()->bitrateManual = QStringLiteral("60000");
     },
     nullptr},
    {"Webm_H264Copy", "WEBM", "PassThru", [](BatchItem& i, AdvancedObject&) { i.EncodeAudioStreamsObjects.clear(); },
     "cannot carry the source's H264 video as it is"},
};

void PrintTo(const Refusal& refusal, std::ostream* os)
{
    *os << refusal.name;
}

class RefusedChoice : public QuietBuild<::testing::TestWithParam<Refusal>> {};

// First asserts that the row is a problem at all, then builds. A row with a message has to fail
// with it; a mended one has to leave the stored choices alone and give a line that runs and whose
// output decodes without complaint.
TEST_P(RefusedChoice, IsMendedOrStartNamesTheSetting)
{
    const Refusal& r = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    // DNxHR takes no picture smaller than 256x120.
    const bool dnxhr = r.codec == std::string_view("DNxHR");
    const QString size = dnxhr ? QStringLiteral("256x144") : QStringLiteral("160x120");
    // The item is described before its clip exists; the size given here has to match the clip made
    // further down from the same variable.
    BatchItemPtr item = makeItem(source, m_dir.path(), size);
    item->EncodeContainer = QLatin1String(r.container);
    // Takes the container's first extension. A container without rules keeps the extension
    // makeItem gave it.
    if (const ContainerRules* rules = findVideoContainer(item->EncodeContainer))
        item->EncodeFileExtension = rules->video->extensions.toStringList().value(0);
    item->video()->codec = QLatin1String(r.codec);
    // Video choices: the preset's AAC is not every container's.
    item->EncodeAudioStreamsObjects.clear();
    // Comes after the audio is cleared and the codec is set, so the row has the last word.
    r.setUp(*item, *item->advanced());
    BatchItems.append(item);
    // Guards the table itself: a row whose setting had become acceptable would otherwise pass
    // without testing a thing.
    ASSERT_FALSE(encoderChoiceProblems(*item).empty());
    // A copy of the record, not a pointer to it; otherwise the comparisons after the build would
    // set the item against itself.
    const AdvancedObject stored = *item->advanced();
    const QString storedFormat = item->video()->PixelFormat;
    QString message;
    try {
        BuildFFmpegCommandLine(item);
    } catch (const CommandLineBuildError& e) {
        message = e.message();
    }
    if (r.message) {
        EXPECT_TRUE(message.contains(QLatin1String(r.message))) << message.toStdString();
        // There is no line to run for a refused item.
        return;
    }
    // Comparing with an empty text makes an unexpected refusal show its wording.
    ASSERT_EQ(message, QString());
    // The item keeps what it stored.
    EXPECT_EQ(item->video()->PixelFormat, storedFormat);
    EXPECT_EQ(item->advanced()->EncodeOption_CoderType, stored.EncodeOption_CoderType);
    EXPECT_EQ(item->advanced()->EncodeOption_264Profile, stored.EncodeOption_264Profile);
    // A line of several passes runs as the engine's job (engine tests).
    if (item->general()->EncodeOption_XPassEncoding >= 1)
        return;
    // Skips as late as this so that the mending and the refusals are still checked on a machine
    // without ffmpeg.
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(source, 1.0, true, {QStringLiteral("-s"), size}));
    const QString& line = item->plan.encodeLine;
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(2000).toStdString() << "\n" << line.toStdString();
    // ffmpeg can report broken frames and still finish with 0, so both the exit code and an empty
    // log at error level are asked for. The question marks in the maps let a file without sound or
    // without picture through.
    QString decode;
    EXPECT_EQ(
        runTool(ffmpegPath(),
                {"-v", "error", "-i", item->outputFile->path(), "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"},
                &decode),
        0);
    EXPECT_TRUE(decode.trimmed().isEmpty()) << decode.toStdString() << "\n" << line.toStdString();
}

// The suffix becomes part of the test's name, so row names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Choices, RefusedChoice, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Settings, OptionMatrix, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
