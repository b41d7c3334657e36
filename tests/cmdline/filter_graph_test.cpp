// What the video filter graph tells of the pictures it makes, as the kinds'
// steps build it: how many of the source's it makes, and the source's
// times of the first and the last of them, for a span of the source.

#include "filter_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/video_filters/video_filters.h"

namespace kestrova::test {
namespace {

struct EndsCase {
    const char* name;
    std::function<RecordArray<FilterObject>()> filters;
    // The pictures made of each of the source's, as each / oneIn; 0: untold.
    int each;
    int oneIn;
    // The source's times of the first and last picture of the span from
    // 1 s for 2 s at 25 a second (pictures 25 to 74); first < 0: untold.
    double first;
    double last;
    // The pictures a second at the graph's end, where a filter makes a rate
    // of its own (the count is then 1 of 1, and no picture is the source's);
    // 0: none.
    double rate = 0;
    // The source's pictures are marked interlaced (its probe names a field
    // order): else progressive.
    bool interlaced = false;
};

void PrintTo(const EndsCase& c, std::ostream* os)
{
    *os << c.name;
}

RecordArray<FilterObject> one(const char* kind, const FilterSetUp& setUp = {})
{
    return {filterRecord(QLatin1String(kind), setUp)};
}

const EndsCase kEndsCases[] = {
    {"NoFilter", [] { return RecordArray<FilterObject>{}; }, 1, 1, 1.0, 2.96},
    {"Reversed", [] { return one("Video Reverse", [](FilterObject& f) { f.VideoReverse = true; }); }, 1, 1, 2.96, 1.0},
    {"ReversedTwice",
     [] {
         RecordArray<FilterObject> filters = one("Video Reverse", [](FilterObject& f) { f.VideoReverse = true; });
         filters.push_back(
             filterRecord(QStringLiteral("Video Reverse"), [](FilterObject& f) { f.VideoReverse = true; }));
         return filters;
     },
     1, 1, 1.0, 2.96},
    // A reversal left unticked turns nothing round.
    {"ReverseUnticked", [] { return one("Video Reverse"); }, 1, 1, 1.0, 2.96},
    {"SpedUp", [] { return one("Set PTS", [](FilterObject& f) { f.SetPTSValue = QStringLiteral("0.5*PTS"); }); }, 1, 1,
     1.0, 2.96},
    // One of every three kept from the first: pictures 25, 28, ..., 73.
    {"Framestep", [] { return one("Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("3"); }); }, 1, 3,
     1.0, 2.92},
    {"FieldsMadeFrames", [] { return one("Yadif", [](FilterObject& f) { f.YadifMode = 1; }); }, 2, 1, 1.0, 2.96},
    {"BobWeaverFields", [] { return one("Bob Weaver Deinterlacing", [](FilterObject& f) { f.bwdifMode = 1; }); }, 2, 1,
     1.0, 2.96},
    // Set to deinterlace the pictures marked interlaced only, a
    // deinterlacer passes a progressive source's on, one frame each; an
    // interlaced source's each make two.
    {"YadifFieldsMarkedOnly",
     [] {
         return one("Yadif", [](FilterObject& f) {
             f.YadifMode = 1;
             f.YadifAuto = 1;
         });
     },
     1, 1, 1.0, 2.96},
    {"BobWeaverFieldsMarkedOnly",
     [] {
         return one("Bob Weaver Deinterlacing", [](FilterObject& f) {
             f.bwdifMode = 1;
             f.bwdifdeint = 1;
         });
     },
     1, 1, 1.0, 2.96},
    {"W3FFields", [] { return one("W3F Deinterlacing Filter"); }, 2, 1, 1.0, 2.96},
    {"W3FFieldsMarkedOnly", [] { return one("W3F Deinterlacing Filter", [](FilterObject& f) { f.w3fdifDeint = 1; }); },
     1, 1, 1.0, 2.96},
    {"NeuralFieldsMarkedOnly",
     [] {
         return one("Deinterlace Neural Network", [](FilterObject& f) {
             f.NnediWeightsFile = makeFile(QStringLiteral("/media/nnedi3_weights.bin"));
             f.NnediDeint = 1;
         });
     },
     1, 1, 1.0, 2.96},
    {"NeuralOneField",
     [] {
         return one("Deinterlace Neural Network", [](FilterObject& f) {
             f.NnediWeightsFile = makeFile(QStringLiteral("/media/nnedi3_weights.bin"));
             f.NnediField = 2;
         });
     },
     1, 1, 1.0, 2.96},
    {"BobWeaverFieldsMarkedOnlyOfInterlaced",
     [] {
         return one("Bob Weaver Deinterlacing", [](FilterObject& f) {
             f.bwdifMode = 1;
             f.bwdifdeint = 1;
         });
     },
     2, 1, 1.0, 2.96, 0, true},
    {"W3FFieldsMarkedOnlyOfInterlaced",
     [] { return one("W3F Deinterlacing Filter", [](FilterObject& f) { f.w3fdifDeint = 1; }); }, 2, 1, 1.0, 2.96, 0,
     true},
    // Field matching marks the pictures it leaves combed, for the
    // deinterlacer after it: which of them, the filters' own.
    {"FieldsMatchedThenMarkedOnly",
     [] {
         RecordArray<FilterObject> filters = one("Telecine");
         filters.push_back(filterRecord(QStringLiteral("Yadif"), [](FilterObject& f) {
             f.YadifMode = 1;
             f.YadifAuto = 1;
         }));
         return filters;
     },
     0, 0, -1, -1},
    {"OneOfEachAlternatingPair",
     [] {
         return one("Convert Stereo 3D", [](FilterObject& f) {
             f.Stereo3dInputFormat = 8;
             f.Stereo3dOutputFormat = 0;
         });
     },
     1, 2, 1.0, 2.92},
    // Pictures of the filters' own: no count, no ends.
    {"AlternatingMadeOfPairs",
     [] {
         return one("Convert Stereo 3D", [](FilterObject& f) {
             f.Stereo3dInputFormat = 0;
             f.Stereo3dOutputFormat = 8;
         });
     },
     0, 0, -1, -1},
    {"PicturesDroppedAsAlike", [] { return one("MPDecimate"); }, 0, 0, -1, -1},
    // Pictures made at a rate of their own.
    {"NewRate",
     [] {
         return one("Frame Rate (by Interpolating)", [](FilterObject& f) { f.FramerateFPS = QStringLiteral("50"); });
     },
     1, 1, -1, -1, 50},
    {"MotionInterpolated",
     [] {
         return one("Frame Rate Motion Interpolation",
                    [](FilterObject& f) { f.minterpolateFPS = QStringLiteral("60"); });
     },
     1, 1, -1, -1, 60},
    // A rate made, then sped up and one of every two kept.
    {"NewRateSpedUpStepped",
     [] {
         RecordArray<FilterObject> filters =
             one("Frame Rate (by Interpolating)", [](FilterObject& f) { f.FramerateFPS = QStringLiteral("30"); });
         filters.push_back(filterRecord(QStringLiteral("Set PTS"),
                                        [](FilterObject& f) { f.SetPTSValue = QStringLiteral("0.5*PTS"); }));
         filters.push_back(
             filterRecord(QStringLiteral("Framestep"), [](FilterObject& f) { f.FramestepStep = QStringLiteral("2"); }));
         return filters;
     },
     1, 1, -1, -1, 30},
    // A rate made after the fields are made frames: the doubling counts
    // nothing of it.
    {"FieldsMadeFramesThenNewRate",
     [] {
         RecordArray<FilterObject> filters = one("Yadif", [](FilterObject& f) { f.YadifMode = 1; });
         filters.push_back(filterRecord(QStringLiteral("Frame Rate (by Interpolating)"),
                                        [](FilterObject& f) { f.FramerateFPS = QStringLiteral("24"); }));
         return filters;
     },
     1, 1, -1, -1, 24},
    // Four of every five kept, the one alike dropped: which one is the
    // filter's.
    {"Decimated", [] { return one("Decimate", [](FilterObject& f) { f.decimatecycle = 5; }); }, 4, 5, -1, -1},
    {"DecimatedOfThree", [] { return one("Decimate", [](FilterObject& f) { f.decimatecycle = 3; }); }, 2, 3, -1, -1},
    {"TelecineDecimated", [] { return one("Telecine", [](FilterObject& f) { f.TelecineDecimate = true; }); }, 4, 5, -1,
     -1},
    // Two pictures of the five fields of "23".
    {"Detelecined",
     [] { return one("Detelecine", [](FilterObject& f) { f.DeTelecinePatern = QStringLiteral("23"); }); }, 4, 5, -1,
     -1},
    // The fields of each pair merged into one picture; of two frames
    // interlaced, two a frame.
    {"FieldsMerged", [] { return one("Temporal Field Interlacing"); }, 1, 2, -1, -1},
    {"FieldsInterlacedTwice",
     [] { return one("Temporal Field Interlacing", [](FilterObject& f) { f.TInterlacedMode = 6; }); }, 2, 1, -1, -1},
    {"FieldsPadded", [] { return one("Temporal Field Interlacing", [](FilterObject& f) { f.TInterlacedMode = 3; }); },
     1, 1, -1, -1},
    // Pictures put in ahead: the count is the filter's own.
    {"PicturesPutIn", [] { return one("Pad Frames", [](FilterObject& f) { f.tPadStartFrames = 5; }); }, 0, 0, -1, -1},
};

class FilterGraphEnds : public QuietBuild<::testing::TestWithParam<EndsCase>> {};

TEST_P(FilterGraphEnds, TellTheSourcesPicturesTheOutputStartsAndEndsWith)
{
    const EndsCase& c = GetParam();
    BatchItems.clear();
    const BatchItemPtr item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"));
    if (c.interlaced)
        item->VideoStreams = QString(kVideoLine).replace(QLatin1String("progressive"), QLatin1String("top first"));
    item->EncodeFilterObjects = c.filters();
    BatchItems.append(item);
    CommandLineBuild build(item);
    build.VideoCodecPiece = BuildVideoCodecOptions(build);
    BuildVideoFilterChain(build);

    const std::optional<FilterGraph::PictureCount> count = build.VideoGraph.pictureCount();
    SourceClock clock;
    clock.seek = clock.spanStart = 1.0;
    clock.seconds = 2.0;
    clock.pictureSeconds = 0.04;
    const std::optional<EndPictureTimes> ends = build.VideoGraph.endPictureTimes(clock);
    if (c.each == 0) {
        EXPECT_FALSE(count);
        EXPECT_FALSE(ends);
        return;
    }
    ASSERT_TRUE(count);
    EXPECT_EQ(count->each, c.each);
    EXPECT_EQ(count->oneIn, c.oneIn);
    EXPECT_EQ(count->rate.value_or(0.0), c.rate);
    if (c.rate > 0) {
        EXPECT_EQ(build.VideoGraph.pictureRate(25).value_or(0.0), c.rate);
        EXPECT_FALSE(ends);
    }
    if (c.first < 0)
        return;
    ASSERT_TRUE(ends);
    EXPECT_NEAR(ends->first, c.first, 1e-9);
    EXPECT_NEAR(ends->last, c.last, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilterGraphEnds, ::testing::ValuesIn(kEndsCases),
                         [](const ::testing::TestParamInfo<EndsCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
