/*
 * Checks the pieces of an ffmpeg command line one builder at a time, comparing each returned
 * string with the exact text expected. The fixture turns a table row into a batch item and a fresh
 * build around it; a builder then reads that build, returns its own piece and may leave further
 * results in the build or the item. The tests therefore look at those side results after the call,
 * and set by hand whatever an earlier builder would have put in the build. One test also runs its
 * piece through ffmpeg, to show that the text works as well as matches.
 */
#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/advanced_options.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/subtitle_options.h"
#include "cmdline/video_filters/video_filters.h"
#include "engine/markers.h"
#include "presets/builtin_presets.h"
#include "records/filter_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using ItemSetUp = std::function<void(BatchItem&)>;

// Holds one item and its build at a time. Program state is reset before each test but not between
// the rows of a table, so a row that changes preferences needs its own reset in the loop.
class PieceTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }

    // The caller's changes go in before the item is listed and before the build is made, so the
    // build starts from a finished item. Emplacing discards the previous build with all its pieces
    // and flags: set anything on m_build after this call, not before.
    qint64 itemWith(const ItemSetUp& setUp)
    {
        BatchItems.clear();
        m_item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
        setUp(*m_item);
        const qint64 index = addItem(m_item);
        m_build.emplace(m_item);
        return index;
    }

    // Kept beside the build because builders also write to the item, such as the crop detection
    // settings and the subtitle status text.
    BatchItemPtr m_item;
    std::optional<CommandLineBuild> m_build; // the build of the last item made
};

// Makes a filter record inline for the tables; fields that setUp leaves alone keep the record's
// defaults, which some expected pieces depend on.
std::shared_ptr<FilterObject> filter(const char* type, const std::function<void(FilterObject&)>& setUp)
{
    auto f = std::make_shared<FilterObject>();
    f->filterType = QLatin1String(type);
    setUp(*f);
    return f;
}

// Rows compare the filter chain and the aspect option that goes with it. Padding to a fixed ratio
// is expected to give an aspect option; custom padding and crops leave it empty.
TEST_F(PieceTest, PaddingCroppingAndPadFrames)
{
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<FilterObject>> filters;
        const char* piece;
        const char* aspectOverride;
    };
    const Case cases[] = {
        {"no filters", {}, "", ""},
        {"padding without an option", {filter("Padding", [](FilterObject&) {})}, "", ""},
        {"16:9 padding, black",
         {filter("Padding", [](FilterObject& f) { f.PadAutoto196 = true; })},
         " -vf scale=iw*sar:ih,pad=max(iw\\,ih*(16/9))+1:ow/(16/9):(ow-iw)/2:(oh-ih)/2",
         " -aspect 16:9"},
        {"4:3 padding in a colour",
         {filter("padding",
                 [](FilterObject& f) {
                     f.PadAutoto43 = true;
                     // The three components come out as two hex digits each: 10, 11, 12 become
                     // 0x0A0B0C. This row also spells the type in lower case, so matching must
                     // ignore case.
                     f.PadBorderColor = Color::fromRgb(10, 11, 12);
                 })},
         " -vf scale=iw*sar:ih,pad=max(iw\\,ih*(4/3))+1:ow/(4/3):(ow-iw)/2:(oh-ih)/2:color=0x0A0B0C",
         " -aspect 4:3"},
        {"custom padding rescaled to the source size, then pad frames",
         {filter("Padding",
                 [](FilterObject& f) {
                     // The sizes grow by the sums of opposite sides, 10+30=40 in width and
                     // 20+40=60 in height, while the offset is left and top, 10:20. The rescale
                     // must follow the pad, or the result would not be 160:120.
                     f.PadCustom = f.PadRescaleResolution = true;
                     f.PadLeft = 10;
                     f.PadTop = 20;
                     f.PadRight = 30;
                     f.PadBottom = 40;
                 }),
          filter("Pad Frames",
                 [](FilterObject& f) {
                     // Only the end is set, yet the start is written too, with its defaults of 0
                     // frames and mode add.
                     f.tPadEndFrames = 5;
                     f.tPadKindFramesEnd = 1;
                 })},
         " -vf pad=in_w+40:in_h+60:10:20,scale=160:120,tpad=start=0:start_mode=add:stop=5:stop_mode=clone",
         ""},
        {"manual crop without square pixels",
         {filter("Cropping",
                 [](FilterObject& f) {
                     f.CropMode = 4;
                     f.CropSquareType = 1;
                     // Opposite sides are summed for the size, 30+40=70 off the width and 10+20=30
                     // off the height; the position is left then top, 30:10.
                     f.CropTop = 10;
                     f.CropBottom = 20;
                     f.CropLeft = 30;
                     f.CropRight = 40;
                 })},
         " -vf crop=in_w-70:in_h-30:30:10",
         ""},
        {"automatic crop after an audio filter record",
         {filter("Audio Tempo", [](FilterObject&) {}),
          filter("Cropping",
                 [](FilterObject& f) {
                     // The size is not known while the line is built, so a marker stands in the
                     // crop's place and the threshold goes to the item for the detection. The
                     // audio record before it must add nothing to the video chain.
                     f.CropModeThreshold = 36;
                     f.CropRescaleResolution = true;
                 })},
         " -vf ***detectedcropsize***,scale=160:120",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemWith([&](BatchItem& item) { item.EncodeFilterObjects = c.filters; });
        // The codec piece goes into the build before the chain is made, because the checks after
        // the loop read it there once the crop has been handled.
        m_build->VideoCodecPiece = BuildVideoCodecOptions(*m_build);
        EXPECT_EQ(BuildVideoFilterChain(*m_build), QLatin1String(c.piece));
        EXPECT_EQ(m_build->AspectOverridePiece, QLatin1String(c.aspectOverride));
    }
    // These checks see only the last row's item and build, so the automatic crop has to stay last
    // in the table. The threshold is the 36 that row sets; the modulus of 16 comes without the row
    // setting it.
    EXPECT_TRUE(m_item->checkCropDetectSize);
    EXPECT_EQ(m_item->checkCropThreshold, 36);
    EXPECT_EQ(m_item->checkCropModulus, 16);
    EXPECT_FALSE(m_build->VideoCodecPiece.contains(QStringLiteral(" -s "))) << "the crop takes the frame size over";
    EXPECT_FALSE(m_build->VideoCodecPiece.contains(QStringLiteral(" -aspect 160:120")))
        << "an Auto aspect follows the crop";
}

// The chain holds parentheses and an escaped comma without quotes around it. Splitting the line
// must leave it whole, and ffmpeg must read that comma as part of max() instead of as the start of
// another filter.
TEST_F(PieceTest, PaddedChainRunsAsOneArgument)
{
    SKIP_WITHOUT_FFMPEG();
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeTestClip(clip, 0.4, false));
    itemWith([](BatchItem& item) {
        item.EncodeFilterObjects = {filter("Padding", [](FilterObject& f) { f.PadAutoto196 = true; })};
    });
    // The chain has to be built before the aspect piece is read below, since building it is what
    // fills that piece.
    const QString piece = BuildVideoFilterChain(*m_build);
    const QString out = dir.filePath(QStringLiteral("out.mp4"));
    QString log;
    ASSERT_EQ(runLine(QStringLiteral(" -i ") + platform::quoteArg(clip) + piece + m_build->AspectOverridePiece
                          + QStringLiteral(" -c:v libx264 -y ") + platform::quoteArg(out),
                      &log),
              0)
        << log.right(1000).toStdString();
    const QJsonObject stream = probe(out).value(QStringLiteral("streams")).toArray().at(0).toObject();
    // For a picture 120 high, 120*16/9 is 213.3; the added 1 makes 214.3, cut to 214.
    EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 214);
    // A picture of 214 by 120 with square pixels would be 107:60, so the exact 16:9 comes from the
    // aspect option.
    EXPECT_EQ(stream.value(QStringLiteral("display_aspect_ratio")).toString(), QStringLiteral("16:9"));
}

// Two soft records must each give a codec and a disposition. The first codec option has no stream
// index and so applies to every subtitle stream, until the later -c:s:1 overrides it for the
// second.
TEST_F(PieceTest, SoftSubtitlesFromTheSource)
{
    struct Case {
        const char* container;
        const char* line;
        const char* piece;
    };
    // Each stream as its container takes it (rules/soft_subtitles.h); one it
    // takes in no way is written the first way and refused at Start.
    const Case cases[] = {
        {"MKV", "Stream #0:2(eng): Subtitle: subrip",
         " -map_metadata 0 -c:s copy -disposition:s:0 0 -map_metadata 0 -c:s:1 copy -disposition:s:1 0"},
        {"MKV", "Stream #0:2(eng): Subtitle: mov_text (tx3g / 0x67337874)",
         " -map_metadata 0 -c:s srt -disposition:s:0 0 -map_metadata 0 -c:s:1 srt -disposition:s:1 0"},
        {"MP4", "Stream #0:2(eng): Subtitle: subrip",
         " -map_metadata 0 -c:s mov_text -disposition:s:0 0 -map_metadata 0 -c:s:1 mov_text"
         " -disposition:s:1 0"},
        {"MPEG TS", "Stream #0:2: Subtitle: dvd_subtitle",
         " -map_metadata 0 -c:s dvb_subtitle -disposition:s:0 0 -map_metadata 0"
         " -c:s:1 dvb_subtitle -disposition:s:1 0"},
        {"MPEG TS", "Stream #0:2: Subtitle: hdmv_pgs_subtitle",
         " -map_metadata 0 -c:s copy -disposition:s:0 0 -map_metadata 0 -c:s:1 copy -disposition:s:1 0"},
        {"MP4", "Stream #0:2: Subtitle: dvd_subtitle",
         " -map_metadata 0 -c:s dvd_subtitle -disposition:s:0 0 -map_metadata 0"
         " -c:s:1 dvd_subtitle -disposition:s:1 0"},
        {"MKV", "Stream #0:2: Subtitle: hdmv_pgs_subtitle",
         " -map_metadata 0 -c:s copy -disposition:s:0 0 -map_metadata 0 -c:s:1 copy -disposition:s:1 0"},
        {"AVI", "Stream #0:2: Subtitle: ass",
         " -map_metadata 0 -c:s copy -disposition:s:0 0 -map_metadata 0 -c:s:1 copy -disposition:s:1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.line);
        itemWith([&](BatchItem& item) {
            item.EncodeContainer = QLatin1String(c.container);
            item.SubtitlesStreams = QLatin1String(c.line) + QStringLiteral("\r\n");
            for (int n = 0; n < 2; ++n) {
                auto s = std::make_shared<SubtitleObject>();
                // The two spellings check that the type is matched without regard to case.
                s->Type = n == 0 ? QStringLiteral("soft") : QStringLiteral("Soft");
                s->StreamCopy = 1;
                s->ForcedSubsOnly = n == 1;
                item.EncodeSubtitleObjects.push_back(s);
            }
            auto other = std::make_shared<SubtitleObject>();
            other->Type = QStringLiteral("");
            item.EncodeSubtitleObjects.push_back(other);
        });
        EXPECT_EQ(BuildSubtitleOptions(*m_build), QLatin1String(c.piece));
        // The option acts on reading, so it belongs before the input and is kept out of the
        // returned piece. One record of the two asks for it, and it appears once.
        EXPECT_EQ(m_build->InputOptionsPiece, QStringLiteral(" -forced_subs_only 1"));
        // Each soft record appends its text with no separator, hence the doubled words; a new item
        // per row keeps them from piling up further.
        EXPECT_EQ(m_item->StatusSubtitlesText, QStringLiteral("Copy SubtitlesCopy Subtitles"));
    }
}

// Rows fix both the text and the order of the option groups, along with which groups a codec, a
// hardware encoder or a copied video leaves out.
TEST_F(PieceTest, AdvancedGroups)
{
    struct Case {
        const char* name;
        ItemSetUp setUp;
        bool passthru;
        bool qualityMode;
        const char* piece;
    };
    const Case cases[] = {
        {"neutral h264", [](BatchItem&) {}, false, true,
         " -weightb:v 1 -8x8dct:v 1 -fast-pskip:v 1 -trellis:v 1 -qmin:v 1 -qmax:v 69"},
        {"x264 options",
         [](BatchItem& i) {
             // Several fields are stored in another form than they are written. Strengths are in
             // hundredths (150 gives 1.5, 50 gives 0.5), deblock values are offset by 6 (6 and 8
             // give 0:2), and the level loses its point (4.1 gives 41). The last three settings
             // share one x264-params list, joined by colons.
             AdvancedObject& a = *i.advanced();
             a.EncodeOption_264Profile = 3;
             a.EncodeOption_264Preset = 6;
             a.EncodeOption_264Tune = 1;
             a.EncodeOption_264Level = QStringLiteral("4.1");
             a.EncodeOption_264AQStrength = 150;
             a.EncodeOption_264DeblockAlpha = 6;
             a.EncodeOption_264DeblockBeta = 8;
             a.EncodeOption_PsyStrength = 50;
             a.EncodeOption_RCLookAhead = QStringLiteral("60");
             a.EncodeOption_264ForceInterlaced = a.EncodeOption_264ForceConstantFPS = true;
             a.EncodeOption_Chromaoffset = -2;
         },
         false, false,
         " -profile:v high -preset:v medium -tune:v film -level:v 41 -aq-strength:v 1.5 -deblock:v 0:2 -weightb:v 1 "
         "-8x8dct:v 1"
         " -fast-pskip:v 1 -psy-rd:v 0.5:0 -rc-lookahead:v 60 -x264-params:v "
         "interlaced=1:force-cfr=1:chroma_qp_offset=-2"
         " -trellis:v 1 -qmin:v 1 -qmax:v 69"},
        {"a new item's record writes the neutral line", [](BatchItem& i) { *i.advanced() = *newAdvancedObject(); },
         false, true, " -weightb:v 1 -8x8dct:v 1 -fast-pskip:v 1 -trellis:v 1 -qmin:v 1 -qmax:v 69"},
        {"deblock numbers at the ends of the range are written held there, not wrapped",
         [](BatchItem& i) {
             // Taking 6 from the smallest value would overflow, so it stays at that value; the
             // largest has room and ends in 5801 instead of 5807.
             i.advanced()->EncodeOption_264DeblockAlpha = std::numeric_limits<qint64>::min();
             i.advanced()->EncodeOption_264DeblockBeta = std::numeric_limits<qint64>::max();
         },
         false, true,
         " -deblock:v -9223372036854775808:9223372036854775801 -weightb:v 1 -8x8dct:v 1 -fast-pskip:v 1 -trellis:v 1 "
         "-qmin:v 1"
         " -qmax:v 69"},
        {"hardware h264 keeps profile and tune only",
         [](BatchItem& i) {
             i.advanced()->EncodeOption_HWEncodingNVEnc = true;
             // A preset is set here as well, to show that it is dropped.
             i.advanced()->EncodeOption_264Profile = 2;
             i.advanced()->EncodeOption_264Preset = 3;
         },
         false, false, " -profile:v main -qmin:v 1 -qmax:v 69"},
        {"x265 list with a tone-mapping file and one thread",
         [](BatchItem& i) {
             i.video()->codec = QStringLiteral("H265");
             i.advanced()->EncodeOption_265Profile = 7;
             i.advanced()->EncodeOption_265Preset = 6;
             i.advanced()->EncodeOption_265Level = 9;
             // The space in this path calls for quotes around the whole list, and its colon and
             // apostrophes for escapes. In the piece each escape is two backslashes, which
             // splitting the command line reduces to the one that ffmpeg's parser needs.
             i.advanced()->EncodeOption_265ToneMappingFile = makeFile(QStringLiteral("/media/grade: 'a'.json"));
             // The thread count is one less than this setting: 2 gives one thread, which x265 also
             // gets as pools=none, and 5 in a later row gives 4.
             prefs().PrefCoreSelecting = 2;
         },
         false, false,
         " -profile:v main10 -preset:v medium -x265-params:v \"pools=none:level=51:dhdr10-info=/media/grade\\\\: "
         "\\\\'a\\\\'.json:me=hex:qcomp=0.5\""
         " -qmin:v 1 -qmax:v 69 -threads:v 1"},
        {"quality-mode fine tuning and the vob quantiser",
         [](BatchItem& i) {
             i.video()->codec = QStringLiteral("MPEG2VIDEO");
             i.EncodeContainer = QStringLiteral("VOB");
             // The quantiser written is one less than the stored number, 3 giving 2, and no qmin
             // or qmax goes beside it.
             i.advanced()->EncodeOption_QConstant = 3;
         },
         false, true, " -trellis:v 1 -qscale:v 2"},
        {"fine tuning in quality mode",
         [](BatchItem& i) {
             i.video()->codec = QStringLiteral("MPEG4");
             // Unlike the x264 strengths, these numbers are written as they are stored.
             i.advanced()->EncodeOption_QDiff = 4;
             i.advanced()->EncodeOption_Qcompress = 0.6;
             i.advanced()->EncodeOption_QBlur = 0.5;
         },
         false, true, " -trellis:v 1 -qmin:v 1 -qmax:v 31 -qdiff:v 4 -qcomp:v 0.6 -qblur:v 0.5"},
        {"a copied video keeps only the later groups",
         [](BatchItem& i) {
             i.video()->codec = QStringLiteral("Passthru");
             prefs().PrefCoreSelecting = 5;
         },
         true, false, " -threads:v 4"},
        {"rawvideo writes nothing", [](BatchItem& i) { i.video()->codec = QStringLiteral("RAWVIDEO"); }, false, false,
         ""},
        {"no thread option for wmv",
         [](BatchItem& i) {
             i.video()->codec = QStringLiteral("WMV2");
             prefs().PrefCoreSelecting = 1;
         },
         false, false, " -trellis:v 1 -qmin:v 1 -qmax:v 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some rows set preferences inside their setUp, so the reset must come before itemWith;
        // without it a thread setting would carry over into the rows that follow.
        prefs() = Preferences{};
        itemWith(c.setUp);
        // The codec builder is not run here, so the two flags that the advanced options depend on
        // are given by the row.
        m_build->VideoPassthru = c.passthru;
        m_build->VideoQualityMode = c.qualityMode;
        const QString piece = BuildAdvancedOptions(*m_build);
        EXPECT_EQ(piece, QLatin1String(c.piece));
        if (piece.contains(QStringLiteral("-x265-params"))) {
            // The parameter list is one argument; the path's colon and quotes
            // are escaped for ffmpeg's key=value parser.
            const QStringList args = platform::splitCommandLine(piece);
            EXPECT_EQ(args.at(args.indexOf(QStringLiteral("-x265-params:v")) + 1),
                      QStringLiteral("pools=none:level=51:dhdr10-info=/media/grade\\: \\'a\\'.json:me=hex:qcomp=0.5"));
        }
    }
}

} // namespace
} // namespace kestrova::test
