/*
 * Runs single writers of advanced encoder options on a made-up item and compares the text they
 * write with the expected ffmpeg arguments. Each test holds a table of cases; the fixture turns a
 * case into a fresh item, lets the case alter it, calls the case's writer and returns what it
 * wrote for the output side and for the input side. The global batch list is shared state, so it
 * is emptied before each run. The comparisons are exact, doubled blanks and option order included.
 * One check at the end of the x265 test calls the builder of the whole option list instead of a
 * single writer.
 */
#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/advanced_options.h"
#include "cmdline/common/command_line_build.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using Group = void (*)(AdvancedContext&);
using Change = std::function<void(BatchItem&, AdvancedObject&)>;

// Gives the tests a clean program state and run(), which carries one table row from settings to
// text.
class AdvancedGroupsTest : public ::testing::Test {
protected:
    // This runs once per test, not once per table row, so run() still has to empty the batch list
    // itself between rows.
    void SetUp() override { resetProgramState(); }

    // One group on a new advanced record (every field at its initial value)
    // of an item with the given video codec: the advanced piece and the
    // input options it wrote.
    std::pair<QString, QString> run(Group group, const char* codec, const Change& change)
    {
        // A table calls run() many times within one test; without this the items of earlier rows
        // would stay in the global list beside the new one.
        BatchItems.clear();
        BatchItemPtr item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out dir"));
        // The blank in the folder name matters to the segment list case, which expects the list
        // file's path in quotes.
        item->outputFile = makeFile(QStringLiteral("/media/out dir/in.mov"));
        *item->advanced() = AdvancedObject{};
        // The codec is set before the change runs, so a case may still override it, and the change
        // sees an item that is otherwise complete.
        item->video()->codec = QLatin1String(codec);
        // The change has to come before the build and the context are made and the group is
        // called, so that all of them work on the finished settings.
        change(*item, *item->advanced());
        addItem(item);
        CommandLineBuild build(item);
        // The text and the x265 list start empty, so the result holds just what this one group
        // wrote.
        AdvancedContext c{build, *item, *item->advanced(), *item->video(), QString(), {}};
        group(c);
        // x265 entries are collected in a list apart from the text. They are added here behind a
        // bar and joined with colons, as x265 expects them: deblock=-2,2 and rdoq-level=2 give
        // "|deblock=-2,2:rdoq-level=2". An empty list adds no bar, so an expected "" means that
        // neither place was written to.
        if (!c.x265Params.isEmpty())
            c.piece += QLatin1String("|") + c.x265Params.join(QLatin1Char(':'));
        // Input options must stand before ffmpeg's -i, so they are gathered on the build and not
        // in the group's own text; the pair keeps the two sides apart.
        return {c.piece, build.InputOptionsPiece};
    }
};

// One table row. The inputs field defaults to an empty string so that tables which look at the
// output side alone can leave it out.
struct Case {
    const char* name;
    Group group;
    const char* codec;
    Change change;
    const char* piece;
    const char* inputs = "";
};

// For rows that show what a record with untouched fields writes. Such rows matter because several
// groups write options even then, such as -trellis 0.
const auto nothing = [](BatchItem&, AdvancedObject&) {};

// The decoder and demuxer groups write to the input side and leave the piece empty, while
// bitstream filters go to the piece. Both halves of the pair are compared here, so an option that
// lands on the wrong side fails.
TEST_F(AdvancedGroupsTest, InputSideOptions)
{
    const Case cases[] = {
        {"a new record writes no decoder option", appendDecoderOptions, "H264", nothing, "", ""},
        {"a full selection, with the names ffmpeg 5.1 knows", appendDecoderOptions, "H264",
         [](BatchItem& i, AdvancedObject& a) {
             // The chosen rate reaches the input side as -r 25 because forced decoding at a rate
             // is switched on in the next statement.
             i.video()->fps = QStringLiteral("25");
             a.EncodeOption_HWDecodingDXVA2 = a.EncodeOption_DecodeSeekToAny = a.EncodeOption_DecodeForceDecodeFPS =
                 true;
             // The numbers from here on are list rows, not ffmpeg values: 1 becomes careful, and 4
             // in the next case becomes aggressive.
             a.EncodeOption_DecodeErrorDetectionAgressivity = 1;
             a.EncodeOption_DecodeErrorConcealment = 1;
             // Each skip option turns its row into a word: 5 is all, 4 is nokey and 2 is noref.
             a.EncodeOption_DecodeSkipLoopFilter = 5;
             a.EncodeOption_DecodeIDCTFilter = 4;
             a.EncodeOption_DecodeFrameFilter = 2;
             // Row 7 is written as 6c and row 5, in the next case, as 4c; the row is not the
             // channel count.
             a.EncodeOption_DecodeRequestAudioChannels = 7;
             a.EncodeOption_DecodeExternalTracks = a.EncodeOption_DecodeAbsolutePath = true;
             a.EncodeOption_InputTSScale = QStringLiteral("1.5");
         },
         "",
         " -hwaccel_output_format dxva2 -seek2any 1 -r 25 -err_detect careful -ec guess_mvs -skip_loop_filter all"
         " -skip_idct nokey -skip_frame noref -request_channel_layout 6c -enable_drefs 1 -use_absolute_path 1"
         "  -itsscale 1.5"},
        {"the most aggressive level, four channels, the source's rate", appendDecoderOptions, "H264",
         [](BatchItem& i, AdvancedObject& a) {
             // "Original" is no rate, so the writer falls back to the source's own, 29.97, set on
             // the item in the next statement.
             i.video()->fps = QStringLiteral("Original");
             i.VideoFPS = QStringLiteral("29.97");
             a.EncodeOption_DecodeForceDecodeFPS = true;
             a.EncodeOption_DecodeErrorDetectionAgressivity = 4;
             a.EncodeOption_DecodeRequestAudioChannels = 5;
         },
         "", " -r 29.97 -err_detect aggressive -request_channel_layout 4c"},
        {"external references only for QuickTime-family sources; the scale is one value", appendDecoderOptions, "H264",
         [](BatchItem& i, AdvancedObject& a) {
             // The same two switches wrote -enable_drefs and -use_absolute_path for the .mov
             // source above; with an .mkv source they leave nothing behind.
             i.sourcePath = makeFile(QStringLiteral("/media/in.mkv"));
             a.EncodeOption_DecodeExternalTracks = a.EncodeOption_DecodeAbsolutePath = true;
             // The blanks around the number are trimmed, so ffmpeg gets the single argument 2.
             a.EncodeOption_InputTSScale = QStringLiteral(" 2 ");
         },
         "", "  -itsscale 2"},
        {"both audio and both video bitstream filters", appendBitstreamFilters, "H264",
         [](BatchItem&, AdvancedObject& a) {
             // Two filters for one stream type must share one comma-separated list, since a second
             // -bsf:a would replace the first.
             a.EncodeOption_AACADTSBitstream = a.EncodeOption_EAC3CoreBitstream = true;
             a.EncodeOption_imxdumpBitstream = a.EncodeOptionMpeg4_unpack_bframesBitstream = true;
         },
         " -bsf:a aac_adtstoasc,eac3_core -bsf:v imxdump,mpeg4_unpack_bframes"},
        {"a transport stream source always gets generated timestamps", appendDemuxerFlags, "H264",
         [](BatchItem& i, AdvancedObject& a) {
             i.sourcePath = makeFile(QStringLiteral("/media/in.TS"));
             a.EncodeOption_DecodeGenPTS = true;
         },
         "", " -fflags +genpts"},
        {"flags in their order; +keepside is no flag of ffmpeg 5.1", appendDemuxerFlags, "H264",
         [](BatchItem& i, AdvancedObject& a) {
             // The flags are joined behind one -fflags with plus signs. Their order is the
             // writer's, not that of the assignments, and the keepside switch set below leaves no
             // trace in the text.
             i.sourcePath = makeFile(QStringLiteral("/media/in.m2ts"));
             a.EncodeOption_DecodeIgnidx = a.EncodeOption_DecodeIgnoreDTS = a.EncodeOption_Decodediscardcorrupt = true;
             a.EncodeOption_Decodekeepside = true;
         },
         "", " -fflags +ignidx+igndts+discardcorrupt"},
    };
    for (const Case& c : cases) {
        // The row's name is added to a failure message; as the checks are EXPECT and not ASSERT,
        // the remaining rows still run after a failure.
        SCOPED_TRACE(c.name);
        const auto [piece, inputs] = run(c.group, c.codec, c.change);
        // An exact match: the leading blank that separates a piece from the text before it is part
        // of the expected value.
        EXPECT_EQ(piece, QLatin1String(c.piece));
        EXPECT_EQ(inputs, QLatin1String(c.inputs));
    }
}

// Hardware encoders, professional codecs, GIF, VPx, FFV1 and AV1. Many settings are list rows or
// shifted slider values, so the stored number often differs from the one written.
TEST_F(AdvancedGroupsTest, EncoderFamilies)
{
    const Case cases[] = {
        {"no hardware flag: nothing", appendHardwareEncoderOptions, "H264",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_QSVPreset = 0; }, ""},
        {"Quick Sync preset, H.264 profile, queue depth", appendHardwareEncoderOptions, "H264",
         [](BatchItem&, AdvancedObject& a) {
             // Preset row 0 is written as 7, and profile row 6 as 77, the number H.264 gives its
             // Main profile. The queue depth is stored one lower than it is written: 9 gives 10.
             a.EncodeOption_HWEncodingQuickIntel = true;
             a.EncodeOption_QSVPreset = 0;
             a.EncodeOption_QSVProfile = 6;
             a.EncodeOption_HWAsyncDepth = 9;
         },
         " -preset 7 -profile 77 -async_depth 10"},
        {"NVENC tier, preset, tune and an H.265 profile", appendHardwareEncoderOptions, "H265",
         [](BatchItem&, AdvancedObject& a) {
             // Preset and tune are written as stored, 12 and 1, but the profile is a row that
             // depends on the codec: with H.265, row 5 becomes 1.
             a.EncodeOption_HWEncodingNVEnc = true;
             a.EncodeOption_HWTier = 1;
             a.EncodeOption_NVENCPreset = 12;
             a.EncodeOption_NVENCTune = 1;
             a.EncodeOption_NVENCProfile = 5;
         },
         " -tier high -preset 12 -tune 1 -profile 1"},
        {"all three families in their order", appendHardwareEncoderOptions, "H264",
         [](BatchItem&, AdvancedObject& a) {
             // The hardware switches do not exclude each other; with all three on, each family
             // adds its options in turn. No profile is set here, so -profile high comes from a
             // field's initial value.
             a.EncodeOption_HWEncodingQuickIntel = a.EncodeOption_HWEncodingNVEnc = a.EncodeOption_HWEncodingAMF = true;
             a.EncodeOption_QSVPreset = 0;
             a.EncodeOption_NVENCPreset = 5;
             a.EncodeOption_HWAMFUsage = 3;
         },
         " -preset 7 -preset 5 -profile high -usage 3"},
        {"ProRes: bits per macroblock as the rows read, the vendor as one value", appendProfessionalCodecOptions,
         "PRORES",
         [](BatchItem&, AdvancedObject& a) {
             // Profile row 4 is written as 3, quantiser row 5 as default, bits row 11 as 1028 and
             // alpha row 3 as 16, while the slice size 8 is written as it stands.
             a.EncodeOption_ProresProfile = 4;
             a.EncodeOption_ProresQuantizer = 5;
             a.EncodeOption_ProresSlice = 8;
             a.EncodeOption_ProresBitsMacro = 11;
             // Quoted as a whole, the text stays the value of -vendor; without the quotes its -y
             // would be read as an option of its own.
             a.EncodeOption_ProresVendor = QStringLiteral("ab -y x");
             a.EncodeOption_ProressAlphaBits = 3;
         },
         " -profile:v 3 -quant_mat default -mbs_per_slice 8 -bits_per_mb 1028 -vendor \"ab -y x\" -alpha_bits 16"},
        {"DNxHR's first row is a profile", appendProfessionalCodecOptions, "DNXHR", nothing, " -profile:v dnxhr_lb"},
        {"HAP from a new record, CineForm's last quality", appendProfessionalCodecOptions, "HAP", nothing,
         " -format hap"},
        {"CineForm film scan 3+", appendProfessionalCodecOptions, "Cineform HD",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_CineformQuality = 6; }, " -quality film3+"},
        {"GIF from a new record", appendGifOptions, "GIF", nothing, " -gifflags  -offsetting-transdiff"},
        {"GIF flags, palette graph, loops and delay (in hundredths)", appendGifOptions, "GIF",
         [](BatchItem&, AdvancedObject& a) {
             // The first two switches turn -offsetting-transdiff into +offsetting+transdiff; the
             // alpha switch adds the palette graph.
             a.EncodeOption_GIFpictureOffsetting = a.EncodeOption_GIFtransparencyDetection = a.EncodeOption_GIFAlpha =
                 true;
             a.EncodeOption_GIFLoops = QStringLiteral("3");
             // GIF counts delays in hundredths of a second, so 200 ms is written as 20.
             a.EncodeOption_GIFLoopDelay = QStringLiteral("200ms");
         },
         " -gifflags  +offsetting+transdiff -filter_complex \"[0:v] split [a][b];[a] palettegen [p];[b][p] paletteuse\""
         " -loop 3 -final_delay 20"},
        {"GIF counts that are no numbers write nothing", appendGifOptions, "GIF",
         [](BatchItem&, AdvancedObject& a) {
             // A text that merely begins with a number is dropped whole and not cut down to 3, so
             // the result equals that of a new record. The delay may carry its unit, as 200ms does
             // above, but not further words.
             a.EncodeOption_GIFLoops = QStringLiteral("3 -y /tmp/x");
             a.EncodeOption_GIFLoopDelay = QStringLiteral("2 -y");
         },
         " -gifflags  -offsetting-transdiff"},
        {"GIF: no loop", appendGifOptions, "GIF",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_GIFLoops = QStringLiteral("No loop"); },
         " -gifflags  -offsetting-transdiff -loop -1"},
        {"VP8 from a new record", appendVpxOptions, "VP8", nothing, " -auto-alt-ref 0 -arnr_strength 0"},
        {"VP9 with both boxes switched on, sliders kept plus one", appendVpxOptions, "VP9",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_HWEncodingQuickIntel = true;
             a.EncodeOption_QSVProfile = 10;
             a.EncodeOption_VP8Profile = 2;
             a.EncodeOption_VP8Resilience = a.EncodeOption_VP8UseALTREF = true;
             // Undershoot and intra rate are stored one higher than they are written: 1 gives 0
             // and 301 gives 300. That leaves the initial value free to write nothing. The lag is
             // not shifted, and 25 stays 25.
             a.EncodeOption_VP8UndershootPCT = 1;
             a.EncodeOption_VP8maxintrarate = 301;
             a.EncodeOption_VP8LagFrames = 25;
             a.EncodeOption_VP8strength = 3;
         },
         " -profile 1 -profile 2 -max-intra-rate 300 -undershoot-pct 0 -auto-alt-ref 0 -vp8flags "
         "+error_resilient+altref"
         " -lag-in-frames 25"},
        {"FFV1 from a new record", appendFfv1AndThreading, "FFV1", nothing, " -coder 0 -context 0 -level 1"},
        {"thread type and slices for any codec", appendFfv1AndThreading, "H264",
         [](BatchItem&, AdvancedObject& a) {
             // Row 2 is frame threading. The slice count is read from the front of its list text,
             // so "4 slices" gives 4.
             a.EncodeOption_ThreadType = 2;
             a.EncodeOption_ThreadSlides = QStringLiteral("4 slices");
         },
         " -thread_type frame -slices 4"},
        {"SVT-AV1 from a new record", appendAv1Options, "AV1", nothing,
         " -hielevel 4 -la_depth -1 -tier 0 -tile_columns 0 -tile_rows 0"},
        {"AOM-AV1 with Quick Sync", appendAv1Options, "AV1",
         [](BatchItem&, AdvancedObject& a) {
             // Row 0 picks the AOM encoder. The field does not start there: the new record in the
             // case before gets the SVT-AV1 options.
             a.EncodeOption_AV1Encoder = 0;
             a.EncodeOption_HWEncodingQuickIntel = true;
             a.EncodeOptionAV1DenoiseLevel = 99;
         },
         " -profile 1 -usage 0 -denoise-noise-level -0.99 -denoise-block-size 32 -cpu-used 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the output side is compared in this table, as no row names input options.
        EXPECT_EQ(run(c.group, c.codec, c.change).first, QLatin1String(c.piece));
    }
}

// These groups write no text of their own but add entries to the x265 list, so each non-empty
// expectation starts with the bar that run() puts in.
TEST_F(AdvancedGroupsTest, X265Entries)
{
    const Case cases[] = {
        {"block sizes, the motion search that is always written, the curve of a new record held to x265's 0.5 to 1",
         appendX265BlockEntries, "H265",
         [](BatchItem&, AdvancedObject& a) {
             // Block sizes are rows: 2 gives a 32 pixel CTU and 4 a smallest block of 8.
             a.EncodeOption_265CUSize = 2;
             a.EncodeOption_265MinCUSize = 4;
             // Stored in hundredths: 120 is written as 1.2.
             a.EncodeOption_265AQStrength = 120;
             a.EncodeOption_265maxmerge = 4;
             // Search levels 2 and 57 are x265's own defaults and leave no entry, whereas the
             // merge row 4 above is written as 5.
             a.EncodeOption_265SUBME = 2;
             a.EncodeOption_265EMRange = 57;
             a.EncodeOption_265MotionPartitions = a.EncodeOption_265pmode = true;
         },
         "|ctu=32:min-cu-size=8:me=dia:qcomp=0.5:aq-mode=1:aq-strength=1.2:scenecut=0:max-merge=5:rect=1:pmode=1"},
        {"the automatic B-frame row writes no count; a lookahead must be a number", appendX265ReferenceEntries, "H265",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_265maxref = 2;
             a.EncodeOption_BFrames = 1;
             // A colon separates entries inside -x265-params, so this text would bring in an entry
             // of its own if it were passed on; it is dropped whole. The reference, psy-rd and
             // limit values of this case leave no entry either.
             a.EncodeOption_RCLookAhead = QStringLiteral("20:lossless=1");
             a.EncodeOption_265psyrd = 200;
             a.EncodeOption_265LimitRefs = 3;
         },
         ""},
        {"references, weights, B-frames, lookahead, limits", appendX265ReferenceEntries, "H265",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_265maxref = 0;
             a.EncodeOption_265noweightp = a.EncodeOption_265noweightb = a.EncodeOption_ClosedGOP = true;
             // B-frame rows start two above their count: row 6 gives 4 frames. Row 1, in the case
             // before, is the automatic one.
             a.EncodeOption_BFrames = 6;
             a.EncodeOption_RCLookAhead = QStringLiteral("40");
             a.EncodeOption_265MaxTUSize = 2;
             // Hundredths again: 150 gives 1.5, while 200 in the case before wrote nothing.
             a.EncodeOption_265psyrd = 150;
         },
         "|ref=1:no-weightp=1:weightb=1:bframes=4:no-open-gop=1:rc-lookahead=40:max-tu-size=8:limit-refs=0:psy-rd=1.5"},
        {"deblocking, rdoq and the automatic keyframe interval", appendX265LastEntries, "H265",
         [](BatchItem& i, AdvancedObject& a) {
             // The deblocking sliders are stored six higher than the offsets x265 takes: 4 gives
             // -2 and 8 gives 2. In the next case both stand at 6, which is an offset of 0, and no
             // entry is written.
             a.EncodeOption_265DeblocktC = 4;
             a.EncodeOption_265DeblockBeta = 8;
             // Row 4 is written as level 2; row 1, in the next case, switches the feature off with
             // no-rdoq-level.
             a.EncodeOption_265rdoqlevel = 4;
             a.EncodeOption_GOPAutoSet = true;
             // Row 2 stands for ten times the rate. The rate 29.97 is rounded to 30, which is the
             // smallest interval, and the largest becomes 30 * 10 = 300.
             a.EncodeOption_AutoGOPMultiplier = 2;
             i.video()->fps = QStringLiteral("29.97");
         },
         "|deblock=-2,2:rdoq-level=2:min-keyint=30:keyint=300"},
        {"a manual interval; a size that is no number writes none", appendX265LastEntries, "H265",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_265DeblocktC = a.EncodeOption_265DeblockBeta = 6;
             a.EncodeOption_265rdoqlevel = 1;
             a.EncodeOption_KeyintMin = 10;
             // Dropping the size does not drop the smallest interval, which has its own field and
             // is still written as 10.
             a.EncodeOption_GOPSize = QStringLiteral("250 -y");
         },
         "|no-rdoq-level=1:min-keyint=10"},
        {"mastering display in its units, rounded, without quotes; light levels", appendX265HdrEntries, "H265",
         [](BatchItem&, AdvancedObject& a) {
             // The expected numbers are in the units x265 reads: 0.00002 for chromaticities and
             // 0.0001 cd/m2 for luminance. So G(8500,39850) is 0.17 and 0.797, and L(10000000,50)
             // is 1000 and 0.005 cd/m2.
             setExampleMasteringDisplay(a);
             a.EncodeOption_265UHDBD = a.EncodeOption_265MaxCLL = true;
         },
         "|uhd-bd=1:master-display=G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)L(10000000,50)"
         ":max-cll=1000,400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.group, c.codec, c.change).first, QLatin1String(c.piece));
    }

    // The whole list: lossless coding is its last entry, after the HDR ones.
    BatchItemPtr item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
    // This item keeps the advanced record that makeItem gave it, where run() puts in a blank one.
    // The motion search reads me=hex here and me=dia in the first case of the table.
    item->video()->codec = QStringLiteral("H265");
    item->advanced()->EncodeOption_265ForceHDR = item->advanced()->EncodeOption_265lossless = true;
    addItem(item);
    CommandLineBuild build(item);
    const QString piece = BuildAdvancedOptions(build);
    // The blank after lossless=1 is part of the searched text, so the check fails if another entry
    // follows it. The rest of the piece is left open.
    EXPECT_TRUE(piece.contains(QStringLiteral(" -x265-params:v me=hex:qcomp=0.5:hdr=1:lossless=1 ")))
        << piece.toStdString();
}

// Options shared by many codecs. Several rows give one group different codecs, because the codec
// decides which options are left out or how a value is limited.
TEST_F(AdvancedGroupsTest, GenericEncoderOptions)
{
    const Case cases[] = {
        {"field order and DCT", appendFieldOrderAndDct, "H265",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_FieldDominance = 2;
             a.EncodeOption_DCTalgorithm = 4;
         },
         " -top 0 -dct faan"},
        {"a new record writes trellis off", appendCoderMotionAndComparison, "MPEG4", nothing, " -trellis 0"},
        {"VP9 writes no trellis", appendCoderMotionAndComparison, "VP9", nothing, ""},
        {"nor DNxHR, whose encoder crashes with it", appendCoderMotionAndComparison, "DNxHR",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_Trellis = 1; }, ""},
        {"hardware: only the comparison functions", appendCoderMotionAndComparison, "H264",
         [](BatchItem&, AdvancedObject& a) {
             // With a hardware encoder the coder row is ignored and even the trellis option of a
             // new record is missing. Comparison row 2 is satd; row 10 of the interlaced one is
             // chroma.
             a.EncodeOption_HWEncodingNVEnc = true;
             a.EncodeOption_CoderType = 3;
             a.EncodeOption_CMP = a.EncodeOption_SubCMP = a.EncodeOption_PreCMP = a.EncodeOption_MBcmp = 2;
             a.EncodeOption_ILDCTcmp = 10;
         },
         " -cmp satd -subcmp satd -precmp satd -mbcmp satd -ildctcmp chroma"},
        {"a target standard keeps its own motion search", appendCoderMotionAndComparison, "MPEG2VIDEO",
         [](BatchItem& i, AdvancedObject& a) {
             // The target type silences the motion search row 8 alone; the coder, row 1 written as
             // 0, and the trellis still appear.
             i.general()->EncodeOption_TargetType = QStringLiteral("PAL-DVD");
             a.EncodeOption_MotionEstimation = 8;
             a.EncodeOption_Trellis = 2;
             a.EncodeOption_CoderType = 1;
         },
         " -coder 0 -trellis 2"},
        {"colour tags in their order", appendColourTags, "H264",
         [](BatchItem&, AdvancedObject& a) {
             // Rows again: primaries 7 is bt2020, transfer 14 is smpte2084, matrix 4 is bt2020_ncl
             // and range 1 is mpeg.
             a.EncodeOption_ColorPrimaries = 7;
             a.EncodeOption_ColorTransfert = 14;
             a.EncodeOption_ColorSpace = 4;
             a.EncodeOption_ColorRange = 1;
         },
         " -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020_ncl -color_range mpeg"},
        {"the HDR preset keeps an HLG transfer; the last matrix rows", appendColourTags, "H265",
         [](BatchItem& i, AdvancedObject& a) {
             i.EncodePresetName = QStringLiteral("H265 Main Profile 10bit HDR [.mov]");
             // With this source transfer and the HDR preset, the transfer row chosen below writes
             // no -color_trc, while the matrix row is still honoured.
             i.VideoTransferCharacteristics = QStringLiteral("arib-std-b67 (HLG)");
             a.EncodeOption_ColorTransfert = 16;
             a.EncodeOption_ColorSpace = 8;
         },
         " -colorspace smpte2085"},
        {"matrix rows 9 and 10", appendColourTags, "H264",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_ColorSpace = 10; }, " -colorspace fcc"},
        {"a new record: quantiser squish and I-frame factor, whose skip values are not its zeros", appendQuantiserCurve,
         "MPEG4", nothing, " -qsquish 0 -i_qfactor 0"},
        {"an x264 profile skips the group", appendQuantiserCurve, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             // The profile counts even though the codec is MPEG4. It suppresses the -subq 7 that
             // the next case writes as well as the two zeros of a new record.
             a.EncodeOption_264Profile = 1;
             a.EncodeOption_MotionQuality = 7;
         },
         ""},
        {"curve values", appendQuantiserCurve, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             // The value 0.5 is the one that writes nothing here; left at its initial 0, the field
             // gives the -qsquish 0 of the new record above.
             a.EncodeOption_KeepQuantizerBetween = 0.5;
             a.EncodeOption_MotionQuality = 7;
             a.EncodeOption_MERange = 16;
             // Factor and offset are stored in hundredths and keep their sign: 70 gives 0.7 and
             // -50 gives -0.5.
             a.EncodeOption_PIQFactor = 70;
             a.EncodeOption_PIQOffset = -50;
         },
         " -subq 7 -me_range 16 -i_qfactor 0.7 -i_qoffset -0.5"},
        {"B-frames, strategy and references", appendBFramesAndReferences, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             // B-frame row 4 means 2 frames, the same shift by two as for x265. Strategy and
             // reference rows are one above their value, so 2 gives 1.
             a.EncodeOption_BFrames = 4;
             a.EncodeOption_Strategy = 2;
             a.EncodeOption_Refs = 2;
         },
         " -bf 2 -b_strategy 1 -refs 1"},
        {"the automatic B-frame row and reference row 3 write nothing", appendBFramesAndReferences, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_BFrames = 1;
             a.EncodeOption_Refs = 4;
         },
         ""},
        {"every -flags switch asks for its feature; moved switches go where ffmpeg 5.1 keeps them",
         appendCodecFlagLists, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_4Vector = a.EncodeOption_PelMotion = a.EncodeOption_Loop = a.EncodeOption_Globalheader =
                 true;
             // Global motion compensation leaves no trace in the expected text, unlike its two
             // neighbours, which become +ildct and +bitexact.
             a.EncodeOption_GlobalMotionCompensation = a.EncodeOption_ILDCT = a.EncodeOption_BitExact = true;
             // The unlimited vector switch is not a -flags entry but an option of its own, -umv 1;
             // likewise the two rate switches below go to -mpv_flags.
             a.EncodeOption_IntraCoding = a.EncodeOption_UnlVector = a.EncodeOption_InterlacedMotion = true;
             a.EncodeOption_RateCBP = a.EncodeOption_RateQP = a.EncodeOption_ClosedGOP = true;
         },
         " -flags +mv4+qpel+loop+global_header+ildct+bitexact+aic+ilme+cgop -umv 1 -mpv_flags +cbp_rd+qp_rd"},
        {"-flags2 and -mpv_flags switches", appendCodecFlagLists, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_AllowSpeedTricks = a.EncodeOption_Skipbitstream = a.EncodeOption_PlaceGlobalHeaders = true;
             // The expected order, strict_gop, mv0, naq, skip_rd, is the writer's and does not
             // follow these assignments.
             a.EncodeOption_OptimalMB = a.EncodeOption_EnforceGOP = a.EncodeOption_AlwaysTryMB = true;
             a.EncodeOption_NAQ = true;
         },
         " -flags2 +fast+noout+local_header -mpv_flags +strict_gop+mv0+naq+skip_rd"},
        {"DNxHD: interlaced DCT only, but the coding tools and DC precision", appendCodecFlagLists, "DNxHD",
         [](BatchItem&, AdvancedObject& a) {
             // With DNxHD the vector and quantisation switches are dropped and +ildct stays.
             a.EncodeOption_ILDCT = a.EncodeOption_4Vector = a.EncodeOption_NAQ = true;
             a.EncodeOption_DataPart = a.EncodeOption_IntraVLC = true;
             // DNxHD gets the precision as stored. The cases that follow show the limits of other
             // codecs: the same 10 becomes 8 for MPEG4, and for MPEG-2 a 16 is held to 11 while a
             // 2 passes unchanged.
             a.EncodeOption_IntraDCprecision = 10;
         },
         " -flags +ildct -data_partitioning 1 -intra_vlc 1 -dc 10"},
        {"the MPEG video encoders code 8 DC bits", appendCodecFlagLists, "MPEG4",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_IntraDCprecision = 10; }, " -dc 8"},
        {"MPEG-2 codes 8 to 11 DC bits", appendCodecFlagLists, "MPEG2VIDEO",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_IntraDCprecision = 16; }, " -dc 11"},
        {"MPEG-2 takes 1 to 3 as bits above 8", appendCodecFlagLists, "MPEG2VIDEO",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_IntraDCprecision = 2; }, " -dc 2"},
        {"H.265 gets no flag list", appendCodecFlagLists, "H265",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_4Vector = true; }, ""},
        {"a new record's scaler", appendScalerFlags, "H264", nothing, " -sws_flags fast_bilinear"},
        {"scaler and dither", appendScalerFlags, "H264",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_Scaler = 9;
             a.EncodeOption_ScalerDither = 2;
         },
         " -sws_flags lanczos -sws_dither ed"},
        {"prediction and decision; the motion blur equation writes nothing", appendPredictionAndDecision, "H264",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_PredictionMethode = 3;
             a.EncodeOption_MBD = 2;
             a.EncodeOption_LightMotionBlur = true;
         },
         " -pred median -mbd rd"},
        {"scene change and the automatic GOP", appendSceneChangeAndGop, "H264",
         [](BatchItem& i, AdvancedObject& a) {
             a.EncodeOption_SCThreshold = 40;
             a.EncodeOption_GOPAutoSet = true;
             a.EncodeOption_AutoGOPMultiplier = 2;
             // With multiplier row 2 the interval is 50 * 10 = 500, and as no smallest interval is
             // set, the rate itself, 50, is used for it.
             i.video()->fps = QStringLiteral("50");
         },
         " -sc_threshold 40 -keyint_min 50 -g 500"},
        {"the source's rate when none is chosen", appendSceneChangeAndGop, "MPEG4",
         [](BatchItem& i, AdvancedObject& a) {
             // The value -1 keeps -sc_threshold out of the text, so that this case and the two
             // after it show the GOP options alone.
             a.EncodeOption_SCThreshold = -1;
             a.EncodeOption_GOPAutoSet = true;
             a.EncodeOption_AutoGOPMultiplier = 3;
             // A smallest interval that is set wins over the one derived from the rate, even with
             // the automatic GOP on.
             a.EncodeOption_KeyintMin = 5;
             i.video()->fps = QStringLiteral("Original");
         },
         " -keyint_min 5 -g 12"},
        {"a manual GOP must be a number", appendSceneChangeAndGop, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_SCThreshold = -1;
             a.EncodeOption_GOPSize = QStringLiteral("12 -y /tmp/x");
         },
         ""},
        {"a manual GOP", appendSceneChangeAndGop, "MPEG4",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_SCThreshold = -1;
             a.EncodeOption_KeyintMin = 3;
             // A fraction counts as a number and is passed on as typed, not rounded.
             a.EncodeOption_GOPSize = QStringLiteral("12.5");
         },
         " -keyint_min 3 -g 12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.group, c.codec, c.change).first, QLatin1String(c.piece));
    }
}

TEST_F(AdvancedGroupsTest, MuxerAndTimingOptions)
{
    // The container is what opens the transport stream group: the first row sets one of its
    // switches without this container and gets nothing.
    const auto ts = [](BatchItem& i) { i.EncodeContainer = QStringLiteral("MPEG TS"); };
    const Case cases[] = {
        {"not a transport stream", appendMpegTsMuxerOptions, "H264",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_MpegTSm2tsMode = true; }, ""},
        {"a transport stream from a new record", appendMpegTsMuxerOptions, "H264",
         [&](BatchItem& i, AdvancedObject&) { ts(i); }, " -f mpegts"},
        {"every option; PIDs and numbers as decimal numbers", appendMpegTsMuxerOptions, "H264",
         [&](BatchItem& i, AdvancedObject& a) {
             ts(i);
             a.EncodeOption_MpegTSm2tsMode = a.EncodeOption_MpegTSReemitPATPMT = a.EncodeOption_MpegTSLATM = true;
             a.EncodeOption_MpegTSDontoffset = true;
             a.EncodeOption_MpegTSPMTStart = QStringLiteral("4096");
             a.EncodeOption_MpegTSStart_pid = QStringLiteral("256");
             a.EncodeOption_MpegTSPayloadSize = QStringLiteral("2930");
             // This text leaves no option behind; resend_headers in the expected flags comes from
             // the re-emit switch above.
             a.EncodeOption_MpegTSResendHeaders = QStringLiteral("10");
             // The rate is entered in kilobits, so a k is added: 3500k.
             a.EncodeOption_MpegTSMuxrate = QStringLiteral("3500");
         },
         " -f mpegts -mpegts_m2ts_mode 1 -mpegts_flags resend_headers+latm -mpegts_copyts 1 -mpegts_pmt_start_pid 4096"
         " -mpegts_start_pid 256 -pes_payload_size 2930 -muxrate 3500k"},
        {"texts that are no plain numbers, and one-character texts, write nothing", appendMpegTsMuxerOptions, "H264",
         [&](BatchItem& i, AdvancedObject& a) {
             ts(i);
             // Segmenting writes its own -f segment, and an output has one format, so this group
             // leaves out -f mpegts.
             a.EncodeOption_SegmentsUse = true;
             // This is 4096 in hexadecimal, the value the case before accepts in decimal; the
             // notation alone makes it fail.
             a.EncodeOption_MpegTSPMTStart = QStringLiteral("0x1000");
             // A valid number, yet dropped because a text of one character counts as not filled
             // in.
             a.EncodeOption_MpegTSStart_pid = QStringLiteral("7");
             a.EncodeOption_MpegTSMuxrate = QStringLiteral("35 -y x");
         },
         ""},
        {"switches and timestamps in their order", appendSwitchesAndTimestamps, "H264",
         [](BatchItem& i, AdvancedObject& a) {
             a.EncodeOption_MPEG2SeqDispExt = 2;
             a.EncodeOption_DNXHDNitrisCompatibility = a.EncodeOption_CopyTimestamp = a.EncodeOption_StartAtZero = true;
             // Rows are one above the value written: 1 gives -copytb 0, just as sequence display
             // row 2 gives 1.
             a.EncodeOption_CopyTimeBase = 1;
             a.EncodeOption_Copynonkeyframes = a.EncodeOption_Avoidnegativetimestamps = true;
             a.EncodeOption_CopyTimeCode = true;
             // The time code is copied from the source's data stream, whose index is read out of
             // this listing. Two digits show that the whole number is taken: 0:s:12.
             i.DataStreams = QStringLiteral("0:12(eng)");
             a.EncodeOption_WriteTimeCode = true;
             // The quote inside the text is escaped with a backslash, so it does not end the
             // argument early and the rest stays part of the time code.
             a.EncodeOption_TimeCodeStart = QStringLiteral("09:57:00;00\" -y x");
             a.EncodeOption_VideoTrackTimescale = QStringLiteral("90000");
         },
         " -seq_disp_ext 1 -nitris_compat 1  -copyts  -start_at_zero  -copytb 0  -copyinkf  -avoid_negative_ts 1"
         " -map_metadata 0:s:12 -timecode \"09:57:00;00\\\" -y x\"  -video_track_timescale 90000"},
        {"start at zero alone, the GOP time code, a scale with blanks around it", appendSwitchesAndTimestamps, "H264",
         [](BatchItem&, AdvancedObject& a) {
             // ffmpeg's -start_at_zero has an effect just together with -copyts, so without the
             // copy switch nothing is written.
             a.EncodeOption_StartAtZero = true;
             // With the GOP switch on, the start is written as -gop_timecode in place of
             // -timecode.
             a.EncodeOption_WriteTimeCode = a.EncodeOption_WriteGOPTimeCode = true;
             a.EncodeOption_TimeCodeStart = QStringLiteral("10:00:00:00");
             // Blanks are trimmed, and a single digit is accepted here, unlike the one-character
             // PID above.
             a.EncodeOption_VideoTrackTimescale = QStringLiteral(" 9 ");
         },
         " -gop_timecode \"10:00:00:00\"  -video_track_timescale 9"},
        {"segmenting from a new record", appendSegmenting, "H264",
         [](BatchItem&, AdvancedObject& a) { a.EncodeOption_SegmentsUse = true; }, "  -f segment -segment_time 5"},
        {"a segment length that is no time writes none", appendSegmenting, "H264",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_SegmentsUse = true;
             // An unusable length does not fall back to the 5 seconds of a new record; the option
             // is left out and -f segment stays.
             a.EncodeOption_SegmentTime = QStringLiteral("2 -y x");
         },
         "  -f segment"},
        {"cut times, list file in a folder with a blank, list flags", appendSegmenting, "H264",
         [](BatchItem&, AdvancedObject& a) {
             a.EncodeOption_SegmentsUse = a.EncodeOption_SegmentResetTS = a.EncodeOption_SegmentBreakNonKeyframes =
                 true;
             // A list of cut times takes the place of -segment_time. It is quoted because the
             // blank after the first comma would otherwise split it in two.
             a.EncodeOption_SegmentTimes = QStringLiteral("10, 20,30");
             a.EncodeOption_SegmentGenerateListFile = true;
             // Row 3 gives the list file the ending m3u8; the file goes into the output folder,
             // whose blank makes the quotes necessary.
             a.EncodeOption_SegmentListFileFormat = 3;
             a.EncodeOption_SegmentCache = a.EncodeOption_SegmentLive = true;
         },
         "  -f segment -segment_times \"10, 20,30\" -reset_timestamps 1 -break_non_keyframes 1"
         " -segment_list \"/media/out dir/listfile.m3u8\" -segment_list_flags +cache+live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.group, c.codec, c.change).first, QLatin1String(c.piece));
    }
}

} // namespace
} // namespace kestrova::test
