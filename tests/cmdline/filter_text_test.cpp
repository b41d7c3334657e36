// The texts of the video and audio filter chains: the chain rule, the
// complex graphs, the kinds' tables and the refusals of values that are not
// of their form.

#include "filter_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/audio_filters/audio_filters.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/font_table.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/source_time.h"
#include "cmdline/video_filters/video_filters.h"
#include "records/video_record.h"

namespace kestrova::test {
namespace {

// Fixture for the chain texts. A call of video() or audio() makes a new item and a new build and
// returns the text of one chain. Checks on m_build after such a call therefore see the state left
// by that last call and nothing from earlier ones.
class FilterText : public ::testing::Test {
protected:
    // The batch list is a global that itemWith() fills, so the state is reset on both sides of a
    // test: before it, against what an earlier test left, and after it, for the tests that follow.
    void SetUp() override { resetProgramState(); }
    void TearDown() override { resetProgramState(); }

    // An item of a 1920x1080 25 fps source with the given records, its
    // video codec piece built as the assembler builds it.
    qint64 itemWith(const RecordArray<FilterObject>& filters, const std::function<void(BatchItem&)>& setUp = {})
    {
        // The list is emptied first, so the new item stands alone in it however often a test calls
        // this helper.
        BatchItems.clear();
        m_item = makeItem(QStringLiteral("/media/in.mov"), QStringLiteral("/media/out"), QStringLiteral("1920x1080"));
        m_item->EncodeFilterObjects = filters;
        m_item->outputFile = makeFile(QStringLiteral("/media/out/in.mov"));
        // The hook runs after the standard values and before the item is added and the build is
        // made. It can thus overwrite the defaults, and its changes are seen by the codec piece as
        // well as by the filter chain.
        if (setUp)
            setUp(*m_item);
        const qint64 index = addItem(m_item);
        // emplace destroys the previous build and constructs a new one, so flags such as
        // AudioFilterDidMapping and texts such as FramePackSecondInput do not carry over from the
        // last call.
        m_build.emplace(m_item);
        // This must come before a chain is built, because the chain builder edits the piece: Scale
        // takes the -s option out of it and the background blur takes out the aspect. With an
        // empty piece, the checks for that in GraphsJoinTheChain would prove nothing.
        m_build->VideoCodecPiece = BuildVideoCodecOptions(*m_build);
        return index;
    }
    // Builds the video chain alone. The result is the whole piece with its leading blank and
    // option name, or an empty string if no record writes anything.
    QString video(const RecordArray<FilterObject>& filters, const std::function<void(BatchItem&)>& setUp = {})
    {
        itemWith(filters, setUp);
        return BuildVideoFilterChain(*m_build);
    }
    // The audio counterpart of video(). The codec piece is still built, since both go through
    // itemWith().
    QString audio(const RecordArray<FilterObject>& filters, const std::function<void(BatchItem&)>& setUp = {})
    {
        itemWith(filters, setUp);
        return BuildAudioFilterChain(*m_build);
    }

    BatchItemPtr m_item;
    std::optional<CommandLineBuild> m_build; // the build of the last item made
};

// Short form of filterRecord(). Without a set-up the record keeps its default fields, which many
// cases below use to show what an untouched record writes.
std::shared_ptr<FilterObject> rec(const char* type, const FilterSetUp& setUp = {})
{
    return filterRecord(QLatin1String(type), setUp);
}

// A record that writes nothing leaves no separator, between two filters or
// at either end.
TEST_F(FilterText, RecordsThatWriteNothingLeaveNoSeparator)
{
    // Lambdas rather than shared records: a chain gets a fresh record at each use, so nothing one
    // build might do to a record can reach the next.
    const auto before = [] { return rec("Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("2"); }); };
    const auto after = [] { return rec("Video Reverse", [](FilterObject& f) { f.VideoReverse = true; }); };
    // The records are silent for different reasons. Some have nothing switched on or no file, some
    // hold values that write nothing (a gamma of 10, a negative angle, a cut from 0 to 0), the
    // timecode has a size but no text to draw, and Audio Tempo has no place in a video chain.
    const std::pair<const char*, FilterSetUp> silentVideo[] = {
        {"Padding", {}},
        {"LUT 3D", {}},
        {"Overlay", {}},
        {"Deinterlace Neural Network", {}},
        {"Color Balance", {}},
        {"Color Curves", {}},
        {"Color EQ Adjustment", [](FilterObject& f) { f.EQGamma = 10; }},
        {"Render Timecode", [](FilterObject& f) { f.RenderTimecodeFontSize = QStringLiteral("20"); }},
        {"Tonemap", {}},
        {"FramePack (3D)", {}},
        {"Video Reverse", {}},
        {"Set PTS", {}},
        {"Video Fade-In/Out", {}},
        {"Rotate", [](FilterObject& f) { f.RotateAngle = -5; }},
        {"Time Cutter", [](FilterObject& f) { f.CutTimerStart = f.CutTimerEnd = QStringLiteral("0"); }},
        {"Audio Tempo", {}},
    };
    // The silent record is tried between two writing ones, at the start, at the end and alone.
    // Alone, even the option name must be absent, because a bare -vf would take the next argument
    // as its value.
    for (const auto& [type, setUp] : silentVideo) {
        SCOPED_TRACE(type);
        EXPECT_EQ(video({before(), rec(type, setUp), after()}), QStringLiteral(" -vf framestep=2,reverse"));
        EXPECT_EQ(video({rec(type, setUp), after()}), QStringLiteral(" -vf reverse"));
        EXPECT_EQ(video({before(), rec(type, setUp)}), QStringLiteral(" -vf framestep=2"));
        EXPECT_EQ(video({rec(type, setUp)}), QString());
    }
    // A tempo of 150 percent is written as 1.5 and also adds a timestamp step at the end of the
    // chain, with the factor 1/1.5 = 0.666667.
    const auto first = [] { return rec("Audio Tempo", [](FilterObject& f) { f.Atempo = 150; }); };
    const auto last = [] {
        // VolumeClipping is set to keep the text short: without it the volume filter gets
        // :replaygain_noclip=0 appended, as AudioKindTexts shows.
        return rec("Adjust Volume", [](FilterObject& f) {
            f.Volume = 3;
            f.VolumeClipping = true;
        });
    };
    // Here the layouts 24 and -1 and the profile 4 have no text to write, an Audio Merge without
    // chosen entries makes no graph, and Scale belongs to the video side.
    const std::pair<const char*, FilterSetUp> silentAudio[] = {
        {"Earwax", {}},
        {"Audio Fade-In Fade-Out", {}},
        {"Audio Reverse", {}},
        {"Channel Mapping", [](FilterObject& f) { f.ChannelMappingLayout = 24; }},
        {"Channel Mapping", [](FilterObject& f) { f.ChannelMappingLayout = -1; }},
        {"Audio Merge", {}},
        {"Bauer stereo to binaural", [](FilterObject& f) { f.bs2bProfile = 4; }},
        {"Scale", {}},
    };
    for (const auto& [type, setUp] : silentAudio) {
        SCOPED_TRACE(type);
        // The silent record must also leave no gap before the closing asetpts, which belongs to
        // the tempo and comes after the volume although the tempo stands first in the list.
        EXPECT_EQ(audio({first(), rec(type, setUp), last()}),
                  QStringLiteral(" -af atempo=1.5,volume=3dB,asetpts=PTS-STARTPTS+STARTPTS*0.666667"));
        EXPECT_EQ(audio({rec(type, setUp)}), QString());
    }
    EXPECT_FALSE(m_build->AudioFilterDidMapping);
}

TEST_F(FilterText, KindsAreFoundWhateverTheLetterCase)
{
    // Both sizes are given, so none is taken from the source, and the unset options of the record
    // add no text.
    EXPECT_EQ(video({rec("SCALE",
                         [](FilterObject& f) {
                             f.ScaleWidth = 640;
                             f.ScaleHeight = 360;
                         })}),
              QStringLiteral(" -vf scale=w=640:h=360"));
    // A method of 9 drops the method option but keeps the rest of the filter, whereas a method of
    // 0 is written as method=hard in VideoKindTexts.
    EXPECT_EQ(video({rec("Vaguedenoiser", [](FilterObject& f) { f.VaguedenoiserMethode = 9; })}),
              QStringLiteral(" -vf vaguedenoiser=threshold=0:nsteps=0:percent=0"));
    // A sound's start moves with its speed.
    EXPECT_EQ(audio({rec("audio tempo", [](FilterObject& f) { f.Atempo = 50; })}),
              QStringLiteral(" -af atempo=0.5,asetpts=PTS-STARTPTS+STARTPTS*2"));
    // The name is compared without regard to case but is not trimmed, so this record matches no
    // kind and is passed over without an error.
    EXPECT_EQ(video({rec("Scale ")}), QString()) << "a trailing blank is another name";
}

// A graph joins the other records in list order: those before it feed it,
// those after it follow its output; the records' take-overs still happen.
TEST_F(FilterText, GraphsJoinTheChain)
{
    // Format 2 is written as "lines". The graph reads the file as a second input, [1:v], so its
    // path does not appear in the text and is kept in the build instead.
    const auto pack = [] {
        return rec("FramePack (3D)", [](FilterObject& f) {
            f.FramePackExternalFile = QStringLiteral("/media/Right View.mp4");
            f.FramePackFormat = 2;
        });
    };
    // With a strength of 10 the luma radius is divided by 10 and the chroma radius by 20.
    // Orientation 1 gives the 16/9 scaling of the background and the matching 9/16 crop at the
    // end.
    const auto blur = [] {
        return rec("Background Blur", [](FilterObject& f) {
            f.BlurBackgroundBlurStrength = 10;
            f.BlurBackgroundOrientation = 1;
        });
    };
    const auto box = [] { return rec("Boxblur", [](FilterObject& f) { f.BoxBlurLumaRadius = 2; }); };
    // The commas inside min() carry a backslash in the resulting text, since a bare comma would
    // end the filter there.
    const QString blurSteps = QStringLiteral(
        "scale=ih*16/9:-1,boxblur=luma_radius=min(h\\,w)/10:luma_power=1:chroma_radius=min(cw\\,ch)/20:chroma_power=1");
    // The source is read twice here, once for the blurred background and once as the picture in
    // front. That works without a split because [0:v] is an input stream of ffmpeg and not the
    // output of a filter.
    EXPECT_EQ(video({blur()}),
              QLatin1String(" -filter_complex [0:v]") + blurSteps
                  + QLatin1String("[bg];[bg][0:v]overlay=(W-w)/2:(H-h)/2,crop=h=iw*9/16"));
    // After the pack the blur gets a filter's output, and such a label can be consumed just once.
    // The graph therefore splits it into a background and a front copy, and its labels carry a
    // number.
    EXPECT_EQ(video({pack(), blur()}),
              QLatin1String(" -filter_complex [0:v]settb=AVTB[left];[1:v]settb=AVTB[right];[left][right]framepack="
                            "lines[bgin1];[bgin1]split[bgback1][bgfront1];[bgback1]")
                  + blurSteps + QLatin1String("[bg1];[bg1][bgfront1]overlay=(W-w)/2:(H-h)/2,crop=h=iw*9/16"));
    // The builder of the inputs needs this path: [1:v] in the graph has a meaning only if the file
    // is passed as the second input.
    EXPECT_EQ(m_build->FramePackSecondInput, QStringLiteral("/media/Right View.mp4"));
    // The box blur before the pack is written into both branches, so that the two views get the
    // same treatment. The one after it follows framepack once, joined by a comma.
    EXPECT_EQ(
        video({box(), pack(), box()}),
        QStringLiteral(" -filter_complex [0:v]settb=AVTB,boxblur=luma_radius=2:luma_power=0[left];[1:v]settb=AVTB,"
                       "boxblur=luma_radius=2:luma_power=0[right];[left][right]framepack=lines,boxblur=luma_radius=2:"
                       "luma_power=0"));
    // A graph of its own cannot feed both views.
    EXPECT_THROW(video({blur(), pack()}), CommandLineBuildError);

    // Scale takes the size over; the blur takes the aspect out.
    const auto setUp = [](BatchItem& item) {
        // A size and an aspect of its own make the codec piece carry a -s option and an aspect
        // part, which the filters can then take over.
        item.video()->resolution = QStringLiteral("1280x720");
        item.video()->resolutionX = QStringLiteral("1280");
        item.video()->resolutionY = QStringLiteral("720");
        item.video()->aspectratio = 10;
    };
    // First a build without filters, as a control: it proves that the size and the aspect are in
    // the piece to begin with, so that their absence further down is the work of the filters.
    itemWith({}, setUp);
    ASSERT_TRUE(m_build->VideoCodecPiece.contains(QStringLiteral(" -s 1280x720")))
        << m_build->VideoCodecPiece.toStdString();
    // This has to be a hard stop. An empty string is contained in every string, so with an empty
    // part the later check for its absence could not pass whatever the blur does.
    ASSERT_FALSE(m_build->VideoAspectPart.isEmpty());
    // Only the start and the end of this text are compared. They show the order that matters:
    // Scale feeds the blur's graph, and the box blur follows the graph's crop.
    const QString scaled = video({rec("Scale"), blur(), box()}, setUp);
    EXPECT_TRUE(scaled.startsWith(QLatin1String(" -filter_complex [0:v]scale=w=")));
    EXPECT_TRUE(scaled.endsWith(QLatin1String("crop=h=iw*9/16,boxblur=luma_radius=2:luma_power=0")))
        << scaled.toStdString();
    // If the -s option stayed, ffmpeg would scale a second time after the chain and undo the size
    // that Scale and the crop have produced.
    EXPECT_FALSE(m_build->VideoCodecPiece.contains(QStringLiteral(" -s ")));
    EXPECT_FALSE(m_build->VideoCodecPiece.contains(m_build->VideoAspectPart));

    // A pack without a file, or without a row, leaves the graph alone.
    EXPECT_EQ(
        video({pack(), rec("FramePack (3D)", [](FilterObject& f) { f.FramePackFormat = 1; })}),
        QStringLiteral(" -filter_complex [0:v]settb=AVTB[left];[1:v]settb=AVTB[right];[left][right]framepack=lines"));
    // A file alone is not enough: format 5 has no row in the table of formats, so the record
    // writes nothing.
    EXPECT_EQ(video({rec("FramePack (3D)",
                         [](FilterObject& f) {
                             f.FramePackExternalFile = QStringLiteral("/media/r.mp4");
                             f.FramePackFormat = 5;
                         })}),
              QString());
}

// One row of a table test, used for the video and the audio kinds alike. The piece is the complete
// expected text, with its leading blank and option name, and the name appears in the trace of a
// failing row.
struct TextCase {
    const char* name;
    RecordArray<FilterObject> filters;
    const char* piece;
};

TEST_F(FilterText, VideoKindTexts)
{
    // The texts are compared whole, so the order of the options counts as much as their values.
    // Many fields are row numbers that the builder turns into words, and others are scaled
    // numbers. Characters that ffmpeg reads as separators are changed on the way: a display aspect
    // of 2.35:1 is written as 2.35/1, since a colon would begin the next option.
    const std::vector<TextCase> cases = {
        {"scale options",
         {rec("Scale",
              [](FilterObject& f) {
                  // A height of 0 stands for the source's own, hence h=1080 beside the given width
                  // of 1280. Interlacing mode 2 is written as -1, which is not the row number. The
                  // text also ends in force_divisible_by=2, though no field set here names it.
                  f.ScaleWidth = 1280;
                  f.ScaleHeight = 0;
                  f.ScaleInColorMatrix = 3;
                  f.ScaleOutRange = 4;
                  f.ScaleInterlacingMode = 2;
                  f.ScaleforceOriginalAspectRatio = 1;
              })},
         " -vf scale=w=1280:h=1080:interl=-1:in_color_matrix=bt601:out_range=tv:force_original_aspect_ratio=decrease"
         ":force_divisible_by=2"},
        {"flips, angle and turn",
         {rec("Rotate",
              [](FilterObject& f) {
                  // The order of the output is fixed by the kind: flips, then the angle, then the
                  // turn. The angle is stored in degrees and written as an expression in radians,
                  // 90*PI/180. The interpolation flag adds no text.
                  f.RotateFlipHorizontal = f.RotateFlipVertical = f.RotateBilinearInterpolation = true;
                  f.RotateAngle = 90;
                  f.RotateTurn = 2;
              })},
         " -vf hflip,vflip,rotate=90*PI/180,transpose=2"},
        {"display aspect",
         {rec("Set DAR", [](FilterObject& f) { f.SetDAR = QStringLiteral("2.35:1"); })},
         " -vf setdar=2.35/1:max=1000"},
        {"pixel format in lower case",
         {rec("Pixel Format", [](FilterObject& f) { f.FormatPixelFormat = QStringLiteral("YUV422p10le"); })},
         " -vf format=pix_fmts=yuv422p10le"},
        {"zscale size and last rows",
         {rec("Zscale",
              [](FilterObject& f) {
                  // Fields left alone are written as "input", which keeps the property of the
                  // source. The output and input tables differ in use: row 8 of the output
                  // transfer is arib-std-b67, row 5 of the input transfer is 2020_12.
                  f.ZscaleWidth = 1280;
                  f.ZscaleHeight = 720;
                  f.ZscaleDither = 3;
                  f.ZscaleFilter = 5;
                  f.ZscalePrimaries = 4;
                  f.ZscaleTransfer = 8;
                  f.ZscaleMatrix = 5;
                  f.ZscaleTransferIn = 5;
                  f.ZscaleChromalin = 6;
              })},
         " -vf zscale=size=1280x720:dither=error_diffusion:filter=lanczos:range=input:primaries=2020:"
         "transfer=arib-std-b67:matrix=2020_cl:rangein=input:primariesin=input:transferin=2020_12:matrixin=input:"
         "chromal=input:chromalin=bottom"},
        {"tone map values",
         {rec("Tonemap",
              [](FilterObject& f) {
                  // Tune and peak are stored in hundredths, so 1 becomes 0.01. The zscale step in
                  // front is part of this kind's text, because tonemap works on linear light. With
                  // default fields the kind writes neither of the two.
                  f.TonemapType = 5;
                  f.TonemapTune = 1;
                  f.TonemapPeak = 1;
                  f.TonemapDesaturation = 0;
              })},
         " -vf zscale=transfer=linear,tonemap=tonemap=hable:param=0.01:desat=0:peak=0.01"},
        {"colorspace, output preset only",
         {rec("Color Space",
              [](FilterObject& f) {
                  // With just an output preset the input side is spelled out property by property,
                  // as bt709 with range tv. The case after this one is the mirror image: an input
                  // preset alone makes the builder spell out the output side.
                  f.ColorSpaceOutAll = 5;
                  f.ColorSpaceOutFormat = 2;
                  f.ColorSpaceFast = true;
                  f.ColorSpaceDither = 1;
                  f.ColorSpaceWPadapt = 2;
              })},
         " -vf colorspace=all=bt709:ispace=bt709:itrc=bt709:iprimaries=bt709:irange=tv:format=yuv420p10:fast=1:"
         "dither=fsb:wpadapt=vonkries"},
        {"colorspace, input preset only",
         {rec("Color Space", [](FilterObject& f) { f.ColorSpaceInAll = 8; })},
         " -vf colorspace=iall=bt2020:space=bt709:trc=bt709:primaries=bt709:range=tv"},
        {"colour balance and curves",
         {rec("Color Balance", [](FilterObject& f) { f.ColorBalanceGM = 100; }),
          rec("Color Curves", [](FilterObject& f) { f.CurvesPreset = 5; })},
         " -vf colorbalance=gm=1,curves=lighter"},
        {"eq without a leading colon",
         {rec("Color EQ Adjustment",
              [](FilterObject& f) {
                  // Brightness is in hundredths, 25 giving 0.25. The gamma of 10 is skipped, so
                  // brightness is the first option written and must follow the equals sign
                  // directly.
                  f.EQBrightness = 25;
                  f.EQGamma = 10;
              })},
         " -vf eq=brightness=0.25"},
        {"vignette rows",
         {rec("Vignette",
              [](FilterObject& f) {
                  // The dither flag works the other way round from what its name suggests: setting
                  // it writes dither=0. Aspect row 3 is written as the fraction 4/3.
                  f.VignetteMode = f.VignetteEval = 1;
                  f.VignetteAspect = 3;
                  f.VignetteDither = true;
              })},
         " -vf vignette=angle=0:mode=backward:eval=frame:dither=0:aspect=4/3"},
        {"blur kinds",
         {rec("Boxblur",
              [](FilterObject& f) {
                  // Radius and power are written in pairs. A radius without its power, as for
                  // alpha here, gets a power of 0, while a plane whose fields are unset is left
                  // out, as the luma-only blurs in GraphsJoinTheChain show.
                  f.BoxBlurLumaRadius = f.BoxBlurLumaPower = 2;
                  f.BoxBlurChromaRadius = 1;
                  f.BoxBlurChromaPower = 3;
                  f.BoxBlurAlphaRadius = 4;
              }),
          rec("(Un)Sharpen",
              [](FilterObject& f) {
                  // The luma amount is not written as stored: 30 comes out as -2. A chroma amount
                  // of 15 adds nothing, so the chroma options are missing from the text.
                  f.Unsharpenlumamsizex = f.Unsharpenlumamsizey = 5;
                  f.UnsharpenLumaAmount = 30;
                  f.UnsharpenChromaAmount = 15;
              }),
          rec("Deblock")},
         " -vf boxblur=luma_radius=2:luma_power=2:chroma_radius=1:chroma_power=3:alpha_radius=4:alpha_power=0,"
         "unsharp=luma_msize_x=5:luma_msize_y=5:luma_amount=-2,"
         "deblock=filter=weak:block=0:alpha=0:beta=0:gamma=0:delta=0"},
        {"delogo with its outline",
         {rec("Delogo",
              [](FilterObject& f) {
                  // The position and size are texts that go into the filter as stored, which is
                  // why TextsOfTheWrongFormAreRefused tries a malformed one.
                  f.DelogoLeft = f.DelogoTop = QStringLiteral("1");
                  f.DelogoWidth = f.DelogoHeight = QStringLiteral("100");
                  f.DelogoShow = true;
              })},
         " -vf delogo=x=1:y=1:w=100:h=100:show=1"},
        {"360 conversion with angles and flags",
         {rec("Convert 360 Video",
              [](FilterObject& f) {
                  // Angles that are unset are skipped, so pitch does not appear between yaw and
                  // roll. The scale step at the end rounds both sides down to even numbers, for
                  // example 1921 to 1920, as formats with subsampled chroma need.
                  f.v360Input = 9;
                  f.v360Yaw = 90;
                  f.v360Roll = 10;
                  f.v360FlipH = f.v360FlipV = f.v360FlipD = f.v360Intrans = f.v360Outtrans = f.v360Alphamask = true;
              })},
         " -vf v360=input=dfisheye:output=equirect:interp=line:in_stereo=2d:out_stereo=2d:yaw=90:roll=10:rorder=ypr:"
         "h_flip=1:v_flip=1:d_flip=1:in_trans=1:out_trans=1:alpha_mask=1,scale=trunc(iw/2)*2:trunc(ih/2)*2"},
        {"stereo rows",
         {rec("Convert Stereo 3D",
              [](FilterObject& f) {
                  // Input and output have separate tables: row 12 is icl as an input and arbg as
                  // an output, where icl is row 30. The second record shows that an unset input is
                  // written as sbsl.
                  f.Stereo3dInputFormat = 12;
                  f.Stereo3dOutputFormat = 12;
              }),
          rec("Convert Stereo 3D", [](FilterObject& f) { f.Stereo3dOutputFormat = 30; })},
         " -vf stereo3d=icl:arbg,stereo3d=sbsl:icl"},
        {"deinterlacers",
         {rec("Yadif",
              [](FilterObject& f) {
                  // Parity rows are not the same for these kinds. Row 2 of Yadif is written as
                  // parity=1, row 1 of the motion-compensated one as the word bff, and row 0 of
                  // Bob Weaver as 0.
                  f.Yadifparity = 2;
                  f.YadifMode = 1;
              }),
          rec("Motion-compensation Deinterlacing", [](FilterObject& f) { f.MCDeintParity = 1; }),
          rec("Bob Weaver Deinterlacing", [](FilterObject& f) { f.bwdifParity = 0; })},
         " -vf yadif=mode=1:parity=1:deint=0,mcdeint=mode=fast:parity=bff:qp=0,bwdif=mode=0:parity=0:deint=0"},
        {"telecine with every option",
         {rec("Telecine",
              [](FilterObject& f) {
                  // The kind is written as ffmpeg's fieldmatch filter. Mode 1 adds no mode option
                  // to the text, while the other four fields are turned into words.
                  f.TelecineOrder = 2;
                  f.TelecineMode = 1;
                  f.TelecineField = 1;
                  f.TelecineCombMatch = 2;
                  f.TelecineCombdbg = 2;
              })},
         " -vf fieldmatch=order=tff:field=bottom:combmatch=full:combdbg=pcnub"},
        {"field kinds",
         {rec("Temporal Field Interlacing",
              [](FilterObject& f) {
                  // The low-pass flag is a bare word after the mode number, without an equals sign
                  // or a value.
                  f.TInterlacedMode = 4;
                  f.TInterlacedLowPass = true;
              }),
          rec("(De)interleave Fields",
              [](FilterObject& f) {
                  // The three mode options are written even when unset, as "none", but a swap
                  // appears only for the plane where it is switched on. The dejudder after it
                  // writes 20 for row 2, so that field is a row number too.
                  f.ILChroma_mode = 2;
                  f.ILAlpha_swap = true;
              }),
          rec("Fieldorder", [](FilterObject& f) { f.FieldOrder = 1; }),
          rec("Dejudder", [](FilterObject& f) { f.Dejudder = 2; })},
         " -vf tinterlace=4:low_pass_filter,il=luma_mode=none:chroma_mode=interleave:alpha_mode=none:alpha_swap=1,"
         "fieldorder=bff,dejudder=20"},
        {"timestamps and decimation",
         {rec("Set PTS", [](FilterObject& f) { f.SetPTSValue = QStringLiteral(" 2.0*PTS "); }),
          rec("MPDecimate", [](FilterObject& f) { f.mpdecimatePTS = false; }),
          rec("Decimate", [](FilterObject& f) { f.decimatechroma = true; })},
         " -vf "
         "setpts=2.0*PTS,mpdecimate=max=0:hi=768:lo=320:frac=0.33,decimate=cycle=0:dupthresh=0:scthresh=0:chroma=1"},
        {"motion interpolation without mci",
         {rec("Frame Rate Motion Interpolation",
              [](FilterObject& f) {
                  // Only the leading number of the rate text is used, 23.976. The vsmbc flag is
                  // set on purpose: it belongs to the mci mode and must not appear with blend. The
                  // threshold is written even though scene detection is none.
                  f.minterpolateFPS = QStringLiteral("23.976fps NTSC");
                  f.minterpolatemimode = 1;
                  f.minterpolatevsmbc = true;
                  f.minterpolatescd = 0;
              })},
         " -vf minterpolate=fps=23.976:mi_mode=blend:scd=none:scd_threshold=0"},
        {"stabilisation with every option",
         {rec("Video Stabilization",
              [](FilterObject& f) {
                  // Three values are converted: the angle from degrees to radians (5 * pi / 180 =
                  // 0.0873), the zoom by an offset of 100 (40 becomes -60) and the zoom speed from
                  // hundredths (50 becomes 0.5). The input is a marker at this stage and not yet a
                  // file name.
                  f.VidStabSmoothing = 20;
                  f.VidStabMaxshift = 0;
                  f.VidStabMaxangle = 5;
                  f.VidStabOptalgo = f.VidStabCrop = 1;
                  f.VidStabZoom = 40;
                  f.VidStabZoomspeed = 50;
                  f.VidStabOptZoom = 0;
                  f.VidStabInterpol = 3;
                  f.VidStabInvert = f.VidStabRelative = f.VidStabVirtualTripod = true;
              })},
         " -vf vidstabtransform=smoothing=20:maxshift=0:maxangle=0.0873:optalgo=avg:crop=black:zoom=-60:zoomspeed=0.5:"
         "optzoom=0:interpol=3:invert=1:relative=1:tripod=1:input=***vidstabdatafile***"},
        {"denoisers",
         {rec("Denoise Frames (2D DCT)",
              [](FilterObject& f) {
                  // An overlap of 15 is not written, so the filter's text holds just the sigma and
                  // n=4.
                  f.dctdnoizSigma = 4;
                  f.dctdnoizOverlap = 15;
              }),
          rec("vaguedenoiser",
              [](FilterObject& f) {
                  // Method 0 is a real row, "hard", so zero must not be taken for unset here.
                  f.VaguedenoiserPlanes = 1;
                  f.VaguedenoiserMethode = 0;
              }),
          rec("Block-Matching Denoiser",
              [](FilterObject& f) {
                  // Unset fields still come out with numbers, such as sigma=1 and range=9. A thmse
                  // of 0 is written like the other values.
                  f.bm3dBlock = 5;
                  f.bm3dThmse = 0;
                  f.bm3dHdthr = 3;
              }),
          rec("Ad.Temp.Averaging Denoiser",
              [](FilterObject& f) {
                  // The thresholds are in hundredths, so 15 becomes 0.15, whereas the frame count
                  // s is written as it is.
                  f.atadenoiseA1 = 15;
                  f.atadenoiseS = 9;
              }),
          rec("Remove Grain", [](FilterObject& f) { f.removegrainMode2 = 17; })},
         " -vf dctdnoiz=4:n=4,vaguedenoiser=threshold=0:method=hard:nsteps=0:percent=0:planes=1,"
         "bm3d=sigma=1:block=5:bstep=4:group=1:range=9:mstep=1:thmse=0:hdthr=3,"
         "atadenoise=0a=0.15:0b=0:1a=0:1b=0:2a=0:2b=0:s=9,removegrain=m0=0:m1=17:m2=0:m3=0"},
    };
    // The traces name the row, since the compared texts alone would not tell which record set
    // produced them.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(video(c.filters), QString::fromUtf8(c.piece));
    }
}

// The text filters with the font file fontconfig gives for Arial.
TEST_F(FilterText, TimecodeAndTextTexts)
{
    // The path of the font depends on the machine, so the test asks the same lookup that it
    // expects the builder's result to match. Without a font file the expected texts below would be
    // meaningless, hence the hard stop.
    const QString arial = FontNameToFontFile(QStringLiteral("Arial"));
    ASSERT_FALSE(arial.isEmpty());
    // Two drawtext filters are expected, one for frame number, type and time and one for the
    // custom timecode. With a size of 20 they stand as two lines, 30 and 50 pixels above the
    // bottom edge. The rate "29.97fps NTSC" is written as 29.97 in the first filter and as the
    // exact 30000/1001 in the closing fps step, while the custom timecode counts at the source's
    // 25.
    const QString timecode = video({rec("Render Timecode",
                                        [](FilterObject& f) {
                                            f.RenderTimecodeFontSize = QStringLiteral("20");
                                            f.RenderTimecodeOpacity = 50;
                                            f.RenderTimecodePos = 6;
                                            f.RenderTimecodeFrameNumber = f.RenderTimecodeFrameType =
                                                f.RenderTimecodeReal = true;
                                            f.RenderTimecodeCustom = true;
                                            // The colons of the timecode are escaped in the text,
                                            // since they would otherwise end the option's value.
                                            f.RenderTimeCodeStart = QStringLiteral("09:57:00:00");
                                        })},
                                   [](BatchItem& item) { item.video()->fps = QStringLiteral("29.97fps NTSC"); });
    // The chain keeps the source-time places until the build knows its
    // seek; without one they take the texts as typed. The typed rate's
    // step makes the pictures last.
    EXPECT_EQ(
        sourceTimeApplied(optionValue(timecode, QStringLiteral("-vf")), 0, m_build->SourceTimecodes),
        QLatin1String("drawtext=fontsize=20:fontfile=") + arial
            + QLatin1String(": text=frame %{n} %{pict_type} %{pts \\\\: hms}: r=29.97 :x=main_w-20-text_w: "
                            "y=main_h-30: fontcolor=white@1: box=1: boxcolor=0x00000000@0.5,drawtext=fontsize=20:"
                            "fontfile=")
            + arial
            + QLatin1String(": timecode='09\\:57\\:00\\:00': r=25: x=main_w-20-text_w: y=main_h-10-40: "
                            "fontcolor=white@1: box=1: boxcolor=0x00000000@0.5,fps=30000/1001:round=up:start_time=0"));
    // The record asks for Impact, yet the text must hold the file found for Arial. Colour parts
    // are padded to two digits, so 255, 5, 0 gives FF0500. With scrolling on, x is the moving
    // expression and not the place chosen by DrawTextPosXSet: at speed 25 it is w-t*w/2.5, which
    // starts at the right edge and reaches 0 after 2.5 seconds.
    const QString drawn = video({rec("Draw Text", [](FilterObject& f) {
        f.DrawTextFont = QStringLiteral("Impact");
        f.DrawTextSize = QStringLiteral("40");
        f.DrawTextColor = Color::fromRgb(255, 5, 0);
        f.DrawTextAlpha = 50;
        f.DrawTextsetText = 4;
        f.DrawTextScrolling = true;
        f.DrawTextScrollSpeed = 25;
        f.DrawTextPosXSet = 2;
        f.DrawTextPosYSet = 3;
        f.DrawTextBox = true;
        f.DrawTextBoxColor = Color::fromRgb(1, 2, 3);
        f.DrawTextBoxBorderW = 3;
    })});
    // The chain is resolved here for a seek of 0, because the text filters leave places in it that
    // depend on where reading of the source starts.
    EXPECT_EQ(sourceTimeApplied(optionValue(drawn, QStringLiteral("-vf")), 0, m_build->SourceTimecodes),
              QLatin1String("drawtext=fontfile=") + arial
                  + QLatin1String(":fontsize=40:fontcolor=0xFF0500@0.5:text='%{pts}':x=w-t*w/2.5:y=main_h-30:shadowx=0:"
                                  "shadowy=0:shadowcolor=000000@0.5:box=1:boxcolor=010203@0.5:borderw=3"));
}

// The watermark labels the chain so far and reads its file in the graph.
TEST_F(FilterText, OverlayLabelsTheChainSoFar)
{
    // The blank in the path is deliberate. It passes through pathValue() unchanged, so it is the
    // quotes around the whole -vf value that keep the path in one argument.
    const File logo = makeFile(QStringLiteral("/media/My Logos/Logo.png"));
    const QString path = filtertext::pathValue(logo);
    EXPECT_EQ(path, QStringLiteral("/media/My Logos/Logo.png"));
    // The label i2 takes the overlay's place in the list, counted from 0, and the silent Audio
    // Tempo counts too. A transparency of 30 percent leaves 0.7 of the alpha. The unset x offset
    // gives 10, and the height of -1 lets ffmpeg keep the logo's proportions. Gradfun stores both
    // values in hundredths: 1.2 and 16.
    EXPECT_EQ(video({rec("Boxblur"), rec("Audio Tempo"),
                     rec("Overlay",
                         [&](FilterObject& f) {
                             f.WatermarkFile = logo;
                             f.WatermarkPosition = 4;
                             f.watermarkYOffset = QStringLiteral("20");
                             f.WatermarkRescale = true;
                             f.WatermarkScaleX = QStringLiteral("120");
                             f.WatermarkScaleY = QStringLiteral("-1");
                             f.watermarkTransparency = 30;
                         }),
                     rec("Gradfun",
                         [](FilterObject& f) {
                             f.GradfunStrength = 120;
                             f.GradfunRadius = 1600;
                         })}),
              QStringLiteral(" -vf \"boxblur=luma_radius=0:luma_power=0[i2],movie=/media/My Logos/Logo.png [wm];"
                             "[wm]scale=120:-1[wm];[wm]lut=a=val*0.7[wm];[i2][wm]overlay=x=main_w-overlay_w-10:"
                             "y=main_h-overlay_h-20,gradfun=1.2:16\""));
    // As the first record the overlay has no chain to label. Its input label i0 stays open in the
    // graph, and ffmpeg connects such an open input to the source video. Position 2 centres the
    // logo and uses no offset.
    EXPECT_EQ(video({rec("Overlay",
                         [&](FilterObject& f) {
                             f.WatermarkFile = logo;
                             f.WatermarkPosition = 2;
                         })}),
              QStringLiteral(" -vf \"movie=/media/My Logos/Logo.png [wm];[i0][wm]overlay=x=main_w/2-overlay_w/2:"
                             "y=main_h/2-overlay_h/2\""));
    // A position without a row in the table drops the whole overlay, including the movie source,
    // since a loaded logo without a consumer would leave a loose end in the graph.
    EXPECT_EQ(video({rec("Overlay",
                         [&](FilterObject& f) {
                             f.WatermarkFile = logo;
                             f.WatermarkPosition = 5;
                         })}),
              QString());
}

TEST_F(FilterText, FadesReckonFromTheTrimmedLength)
{
    // Lengths are in seconds and alpha is a number, where 100 adds the trailing :1 to the fade and
    // 0 adds nothing.
    const auto fades = [](double in, double out, qint64 alpha) {
        return rec("Video Fade-In/Out", [=](FilterObject& f) {
            f.FadeIn = in;
            f.FadeOut = out;
            f.FadeAlpha = alpha;
        });
    };
    // Sets the four texts the fades are reckoned from: frame rate, play time, trimming start and
    // trimming length. An empty text means no trimming on that side.
    const auto at = [](const char* fps, const char* play, const char* start, const char* length) {
        return [=](BatchItem& item) {
            item.VideoFPS = QLatin1String(fps);
            item.PlayTime = QLatin1String(play);
            item.EncodeTrimmingStart = QLatin1String(start);
            item.EncodeTrimmingLength = QLatin1String(length);
        };
    };
    // Video fades are written in frames: 2 s at 25 fps are 50.
    EXPECT_EQ(video({fades(2, 0, 0)}, at("25", "00:01:30.75", "", "")), QStringLiteral(" -vf fade=in:0:50"));
    // The product is rounded and not cut off: 0.5 * 29.97 = 14.985 gives 15 frames.
    EXPECT_EQ(video({fades(0.5, 0, 0)}, at("29.97", "00:01:30.75", "", "")), QStringLiteral(" -vf fade=in:0:15"));
    // The fraction of a second counts: 90.75 s hold 2269 frames, and the
    // last (2268) is the black one after the fade's 50.
    EXPECT_EQ(video({fades(0, 2, 0)}, at("25", "00:01:30.75", "", "")), QStringLiteral(" -vf fade=out:2218:50"));
    // A given trimming length replaces the play time: 40 s are 1000 frames, the last is number
    // 999, and 999 - 50 = 949.
    EXPECT_EQ(video({fades(0, 2, 0)}, at("25", "00:01:30.75", "00:00:20", "00:00:40")),
              QStringLiteral(" -vf fade=out:949:50"));
    // With a start but no length the rest of the source counts: 90 - 60 = 30 s, which are 750
    // frames, so the fade starts at 749 - 50 = 699.
    EXPECT_EQ(video({fades(0, 2, 0)}, at("25", "00:01:30.00", "00:01:00", "")), QStringLiteral(" -vf fade=out:699:50"));
    // Both fades come from one record and are joined by a comma. 90 s hold 2250 frames, so the
    // second starts at 2249 - 50 = 2199.
    EXPECT_EQ(video({fades(2, 2, 100)}, at("25", "00:01:30.00", "", "")),
              QStringLiteral(" -vf fade=in:0:50:1,fade=out:2199:50:1"));

    // Audio fades work in seconds with fractions, so the frame rate passed along below has no part
    // in their numbers.
    const auto audioFades = [](double in, double out) {
        return rec("Audio Fade-In Fade-Out", [=](FilterObject& f) {
            f.AudioFadeIn = in;
            f.AudioFadeOut = out;
        });
    };
    EXPECT_EQ(audio({audioFades(3, 0)}, at("25", "00:01:30.52", "", "")), QStringLiteral(" -af afade=in:st=0:d=3"));
    // The fade-out starts its own length before the end: 90.52 - 0.5 = 90.02.
    EXPECT_EQ(audio({audioFades(0.25, 0.5)}, at("25", "00:01:30.52", "", "")),
              QStringLiteral(" -af afade=in:st=0:d=0.25,afade=out:st=90.02:d=0.5"));
    // The trimmed start shortens the sound first: 90.52 - 10 - 2 = 78.52. The fade's start is
    // counted from the beginning of the trimmed part.
    EXPECT_EQ(audio({audioFades(0, 2)}, at("25", "00:01:30.52", "00:00:10.00", "")),
              QStringLiteral(" -af afade=out:st=78.52:d=2"));
    // With a length given, the start no longer matters: 30 - 2 = 28.
    EXPECT_EQ(audio({audioFades(0, 2)}, at("25", "00:01:30.52", "00:00:10.00", "00:00:30.00")),
              QStringLiteral(" -af afade=out:st=28:d=2"));
}

TEST_F(FilterText, AudioKindTexts)
{
    // In the first case the timestamp step of the tempo comes last, after the loudness marker, and
    // its factor is 1/0.33 = 3.0303. The marker is plain text in the chain at this stage.
    const std::vector<TextCase> cases = {
        // Earwax works at 44100 Hz: the source's 48000 are given back after it.
        {"tempo, earwax, marker",
         {rec("Audio Tempo", [](FilterObject& f) { f.Atempo = 33; }),
          rec("Earwax", [](FilterObject& f) { f.Earwax = true; }), rec("EBU R128")},
         " -af atempo=0.33,earwax,aresample=48000,***LUFS***,asetpts=PTS-STARTPTS+STARTPTS*3.0303"},
        {"volume without the clipping guard",
         {rec("Adjust Volume", [](FilterObject& f) { f.Volume = -100; })},
         " -af volume=-100dB:replaygain_noclip=0"},
        {"crossfeed profiles",
         {rec("Bauer stereo to binaural",
              [](FilterObject& f) {
                  // A cut frequency of 1 is not written, so the first record leaves just the
                  // profile. The second gives both numbers, which are passed on unscaled.
                  f.bs2bProfile = 2;
                  f.bs2bFcut = 1;
              }),
          rec("Bauer stereo to binaural",
              [](FilterObject& f) {
                  f.bs2bProfile = 3;
                  f.bs2bFcut = 650;
                  f.bs2bFeed = 95;
              })},
         " -af bs2b=profile=jmeier,bs2b=profile=default:fcut=650:feed=95"},
        {"dynamic normalizer options",
         {rec("Dynamic Normalizer",
              [](FilterObject& f) {
                  // P and R are percentages and become 1 and 0.5. The flag n was not set and is
                  // written as 0, so it is stated even when off.
                  f.DynaudnormF = 500;
                  f.DynaudnormG = 31;
                  f.DynaudnormP = 100;
                  f.DynaudnormM = 10;
                  f.DynaudnormR = 50;
                  f.DynaudnormB = true;
                  f.DynaudnormS = 12;
              })},
         " -af dynaudnorm=f=500:g=31:p=1:m=10:r=0.5:n=0:b=1:s=12"},
        {"delays move up past an empty channel",
         {rec("Audio Delay",
              [](FilterObject& f) {
                  // The empty first channel keeps its place, which is why the list starts with a
                  // bar. The empty third does not, so the 20ms entered for channel 4 stands in the
                  // third place.
                  f.ADelayCh2 = QStringLiteral("300");
                  f.ADelayCh4 = QStringLiteral("20ms");
                  f.ADelayAll = true;
              })},
         " -af adelay=|300|20ms:all=1"},
        {"timestamps without the description",
         {rec("Set Audio PTS", [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("0.25*PTS  [Time Lapse x4]"); })},
         " -af asetpts=0.25*PTS"},
        // N counts a sound's samples: the fixed rate of a sound is its
        // sample rate, after what the expression stamps.
        {"a sound stamped by its count",
         {rec("Set Audio PTS",
              [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("N/(25*TB)  [Fixed rate of 25 FPS]"); })},
         " -af asetpts=N/(25*TB),asetpts=N/SR/TB"},
        {"dual-pass loudness",
         {rec("Loudness Normalization",
              [](FilterObject& f) {
                  // The minus sign is part of the text, so a true peak of 0 gives -0. Mode 1 adds
                  // a marker directly after the options, without a colon before it. The resampling
                  // at the end is needed because loudnorm can put out a much higher sample rate
                  // than it was given.
                  f.LoudNormLinear = false;
                  f.LoudNormDualMono = true;
                  f.LoudNormMode = 1;
                  f.LoudNormTP = 0;
              })},
         " -af loudnorm=I=-16:TP=-0:LRA=11:linear=0:dual_mono=1***LOUDNORM***,aformat=channel_layouts=mono|stereo|2.1|"
         "3.0|4.0|quad|5.0|5.0(side)|5.1|5.1(side)|6.0|6.1|7.0|7.1,aresample=48000"},
        {"exciter",
         {rec("Exciter",
              [](FilterObject& f) {
                  // The fields differ in scale: a drive of 100 is written as 10, while a blend of
                  // -10 stays -10.
                  f.aExciterBlend = -10;
                  f.aExciterDrive = 100;
              })},
         " -af aexciter=level_in=1:level_out=1:amount=1:drive=10:blend=-10:freq=7500:ceil=10000"},
        {"resample options",
         {rec("Resample",
              [](FilterObject& f) {
                  // Scale and cutoff are percentages, and of the async text only the leading
                  // number is used. A filter scale of 32 and a phase shift of 10 are skipped even
                  // though they are set; dither samples of 2 are written as 16 bits.
                  f.AResampleDitherMethod = 5;
                  f.AResampleDitherScale = 50;
                  f.AResampleFilterScale = 32;
                  f.AResampleFilterType = 3;
                  f.AResampleDitherSamples = 2;
                  f.AResamplePhaseShift = 10;
                  f.AResampleCutoff = 100;
                  f.AResampleAsync = QStringLiteral("1 (enable filling and trimming)");
                  f.AResampleLinInterpolation = f.AResamplerRematrixMaxval = true;
              })},
         " -af aresample=dither_method=shibata:dither_scale=0.5:filter_type=kaiser:output_sample_bits=16:cutoff=1:"
         "async=1:linear_interp=1:rematrix_maxval=1"},
        {"resample at the skip values",
         {rec("Resample",
              [](FilterObject& f) {
                  // The counterpart of the case above: these values add no text, apart from dither
                  // method 11, which is written as 0. The filter name is therefore never left
                  // without an option here.
                  f.AResampleDitherMethod = 11;
                  f.AResampleDitherScale = 100;
                  f.AResampleFilterScale = 32;
                  f.AResamplePhaseShift = 10;
                  f.AResampleCutoff = 97;
                  f.AResampleAsync = QStringLiteral("0 (no compensation is applied)");
              })},
         " -af aresample=dither_method=0"},
        {"channel maps",
         {rec("Channel Mapping", [](FilterObject& f) { f.ChannelMappingFC = 2; }),
          rec("Channel Mapping",
              [](FilterObject& f) {
                  // The layout decides which fields are read and in what order. 3.0(back) takes
                  // FL, FR and MC, so the 7 in FC is ignored, and a channel set to -1 is written
                  // as such.
                  f.ChannelMappingLayout = 4;
                  f.ChannelMappingFL = -1;
                  f.ChannelMappingFC = 7;
                  f.ChannelMappingFR = 1;
                  f.ChannelMappingMC = 2;
              }),
          rec("Channel Mapping",
              [](FilterObject& f) {
                  // The widest case: eight entries, with unset channels written as 0 and the value
                  // of BR in the last place.
                  f.ChannelMappingLayout = 22;
                  f.ChannelMappingBR = 7;
              })},
         " -af channelmap=2:mono,channelmap=-1|1|2:3.0(back),channelmap=0|0|0|0|0|0|0|7:7.1(wide-side)"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(audio(c.filters), QString::fromUtf8(c.piece));
    }
}

// The merge of the source's streams reads each stream number whole; its
// graph replaces the chain and maps the streams itself.
TEST_F(FilterText, AudioMergeOfStreamsAndFiles)
{
    // Entries 0 and 2 are chosen, so the graph must skip the unset one between them and still
    // number its labels a0 and a1 without a gap. Stream 12 has two digits to show that the number
    // is not cut to 1. The -1 in the last entry does not count as a choice.
    const auto streams = rec("Audio Merge", [](FilterObject& f) {
        f.AMerge0 = 1;
        f.AmergeStr0 = QStringLiteral("Stream #0:1(eng): Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s (default)");
        f.AMerge2 = 2;
        f.AmergeStr2 = QStringLiteral("Stream #0:12(ger): Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s");
        f.Amerge7 = -1;
    });
    EXPECT_EQ(audio({rec("Audio Tempo"), streams}),
              QStringLiteral(" -filter_complex \"[0:1]aformat=channel_layouts=mono[a0];"
                             "[0:12]aformat=channel_layouts=mono[a1];[a0][a1]amerge=inputs=2\""));
    // The graph names its streams itself, so this flag tells the rest of the build not to map the
    // audio again.
    EXPECT_TRUE(m_build->AudioFilterDidMapping);

    m_build->AudioFilterDidMapping = false;
    // Each file is read inside the graph by amovie, so none of them becomes an input of the
    // command. The third path has a blank and a colon to try the escaping.
    const auto files = rec("Audio Merge", [](FilterObject& f) {
        f.AmergeMode = 1;
        f.AmergeLayOut2 = 2;
        f.AMergeExtFile0 = makeFile(QStringLiteral("/a/left.wav"));
        f.AMergeExtFile1 = makeFile(QStringLiteral("/a/right.wav"));
        f.AMergeExtFile2 = makeFile(QStringLiteral("/a/My Centre: one.wav"));
    });
    // The colon ends up behind two backslashes, because ffmpeg unescapes the text twice, once for
    // the graph and once for the filter's options.
    EXPECT_EQ(optionValue(audio({files}), QStringLiteral("-filter_complex")),
              QStringLiteral("amovie=/a/left.wav[0];amovie=/a/right.wav[1];amovie=/a/My Centre\\\\: one.wav[2];"
                             "[0][1][2]amerge=inputs=3"));
    EXPECT_TRUE(m_build->AudioFilterDidMapping);
}

// One refused record: the kind, the set-up that spoils one of its texts, and what the message must
// mention beside the kind.
struct RefusalCase {
    const char* kind;
    FilterSetUp setUp;
    const char* field; // the message names it
};

// Texts that are written as stored must be of their form; any other text
// refuses the build with a message that names the filter and the field.
TEST_F(FilterText, TextsOfTheWrongFormAreRefused)
{
    // Apart from the tested fault the records are set up with valid values, so that the message
    // can name one field. An empty text can be a fault too: Deshake gets three of its four
    // numbers, and the missing width is what is reported.
    const RefusalCase cases[] = {
        {"Delogo",
         [](FilterObject& f) {
             // The colon would end the value and add an option of the stored text's choosing to
             // the filter.
             f.DelogoLeft = QStringLiteral("1:enable=0");
             f.DelogoTop = f.DelogoWidth = f.DelogoHeight = QStringLiteral("1");
         },
         "DelogoLeft"},
        {"Deshake", [](FilterObject& f) { f.DeShakeLeft = f.DeShakeTop = f.DeShakeHeight = QStringLiteral("-1"); },
         "DeShakeWidth"},
        {"Set SAR", [](FilterObject& f) { f.SetSAR = QStringLiteral("1:1:1"); }, "SetSAR"},
        {"Set DAR", [](FilterObject& f) { f.SetDAR = QStringLiteral("16:9,hflip"); }, "SetDAR"},
        {"Pixel Format", [](FilterObject& f) { f.FormatPixelFormat = QStringLiteral("yuv420p,hflip"); },
         "FormatPixelFormat"},
        {"Detelecine", [](FilterObject& f) { f.DeTelecinePatern = QStringLiteral("23,hflip"); }, "DeTelecinePatern"},
        {"Render Timecode",
         [](FilterObject& f) {
             // The timecode is written between single quotes, so a quote in the text would close
             // them early.
             f.RenderTimecodeFontSize = QStringLiteral("20");
             f.RenderTimecodeCustom = true;
             f.RenderTimeCodeStart = QStringLiteral("09:57'");
         },
         "RenderTimeCodeStart"},
        {"Render Timecode", [](FilterObject& f) { f.RenderTimecodeFontSize = QStringLiteral("20:x=0"); },
         "RenderTimecodeFontSize"},
        {"Draw Text", [](FilterObject& f) { f.DrawTextSize = QStringLiteral("large"); }, "DrawTextSize"},
        {"Draw Text",
         [](FilterObject& f) {
             f.DrawTextSize = QStringLiteral("20");
             f.DrawTextPosX = QStringLiteral("w/2:enable=0");
         },
         "DrawTextPosX"},
        {"Draw Text",
         [](FilterObject& f) {
             f.DrawTextSize = QStringLiteral("20");
             f.DrawTextPosY = QStringLiteral("'10'");
         },
         "DrawTextPosY"},
        {"Draw Text",
         [](FilterObject& f) {
             // These are plain digits, so the text differs from an accepted position just by its
             // length of 1,048,576 characters. It must end in the normal refusal as well.
             f.DrawTextSize = QStringLiteral("20");
             f.DrawTextPosY = QString(1024 * 1024, QLatin1Char('1'));
         },
         "DrawTextPosY"},
        {"Overlay",
         [](FilterObject& f) {
             // The file has to be set, since an overlay without one writes nothing and its offset
             // would not be looked at. Square brackets mark labels in a graph and cannot be part
             // of an offset.
             f.WatermarkFile = makeFile(QStringLiteral("/a/logo.png"));
             f.watermarkXOffset = QStringLiteral("10[x]");
         },
         "watermarkXOffset"},
        {"Overlay",
         [](FilterObject& f) {
             // Rescaling needs both sizes. The height is left empty and is refused, not replaced
             // by a default.
             f.WatermarkFile = makeFile(QStringLiteral("/a/logo.png"));
             f.WatermarkRescale = true;
             f.WatermarkScaleX = QStringLiteral("120");
         },
         "WatermarkScaleY"},
        {"Time Cutter",
         [](FilterObject& f) {
             // The end is valid, so the refusal is due to the start. A blank followed by more text
             // could otherwise become arguments of its own.
             f.CutTimerStart = QStringLiteral("5 -i x");
             f.CutTimerEnd = QStringLiteral("0");
         },
         "CutTimerStart"},
        {"Time Cutter",
         [](FilterObject& f) {
             // A negative time is a number but not a valid cut, so it is refused as well.
             f.CutTimerStart = QStringLiteral("0");
             f.CutTimerEnd = QStringLiteral("-5");
         },
         "CutTimerEnd"},
        {"Audio Delay", [](FilterObject& f) { f.ADelayCh3 = QStringLiteral("500|1"); }, "ADelayCh3"},
        {"Audio Merge",
         [](FilterObject& f) {
             // The text lacks the "#0:1" part from which the stream number is read. The message
             // counts from 1, so the second entry, AMerge1, is "entry 2".
             f.AMerge1 = 1;
             f.AmergeStr1 = QStringLiteral("Audio: aac");
         },
         "entry 2"},
        {"Audio Merge",
         [](FilterObject& f) {
             // This layout needs three files and two are given. Here too the message counts from 1
             // and names the first one that is missing.
             f.AmergeMode = 1;
             f.AmergeLayOut2 = 1;
             f.AMergeExtFile0 = makeFile(QStringLiteral("/a/l.wav"));
             f.AMergeExtFile1 = makeFile(QStringLiteral("/a/r.wav"));
         },
         "file 3"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.field);
        // The item is made outside the try block, so an error in setting it up is not taken for
        // the refusal under test.
        itemWith({rec(c.kind, c.setUp)});
        try {
            // The table mixes audio and video kinds, so both builders run. A kind of the other
            // side writes nothing and passes, and the builder that knows the kind has to throw
            // before the failure line is reached.
            BuildAudioFilterChain(*m_build);
            BuildVideoFilterChain(*m_build);
            ADD_FAILURE() << "not refused";
        } catch (const CommandLineBuildError& error) {
            // The kind and the field are looked for separately, which leaves the wording of the
            // message free.
            EXPECT_TRUE(error.message().contains(QLatin1String(c.kind))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String(c.field))) << error.message().toStdString();
        }
    }
    // The last case is a refused merge, and this is its build: the mapping flag must not be set by
    // a graph that was never finished.
    EXPECT_FALSE(m_build->AudioFilterDidMapping);
}

} // namespace
} // namespace kestrova::test
