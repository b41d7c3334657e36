// Every filter kind at the values a newly added record holds (or, where
// those write nothing, a small set-up of its own): the filter argument of the
// built line, as a whole, and the line's run on a generated clip.

#include "cmdline/filter_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/font_table.h"
#include "cmdline/common/output_naming.h"
#include "engine/analysis_passes.h"

namespace kestrova::test {
namespace {

// Picks the checks made after the line has run. A row whose expected text is nullptr returns
// before the run, so its outcome is not looked at, except Refused, which is handled before a line
// is read at all.
enum class Outcome {
    Runs,    // exit 0
    Fails,   // a non-zero exit whose log holds `failure`
    Black,   // exit 0, but the picture comes out black
    Refused, // the build is refused with a message that holds `failure`
};

// Files a case needs beside the clip.
enum Needs : unsigned {
    // Single bits, so that one row can ask for several files with |, as in Watermark | Lut = 3,
    // and the test can ask for each with &. The enum is unscoped so that the values convert to the
    // unsigned field without a cast.
    None = 0,
    Watermark = 1,
    Lut = 2,
    RightView = 4,
    Weights = 8,
    LongClip = 16,
    Tones = 32,
};

// Rows are filled by position. The last three fields have defaults, so a row that sets only needs
// must still write the two before it, as LUT3D does with Outcome::Runs, nullptr, Lut.
struct MatrixCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, which googletest checks.
    const char* name;
    // Goes into the record's filterType as it stands; for a refused build the message must also
    // contain it.
    const char* kind;
    // Runs on a newly made record. An empty one, written {}, leaves the record's initial values.
    FilterSetUp setUp;
    // Looked up among the split arguments of the line, and the first match counts.
    const char* option;   // the option whose argument is the filter text
    const char* expected; // that argument; "{arial}", "{watermark}", "{lut}", "{weights}", "{tone0}", "{tone1}"
                          // stand for the escaped font and file paths; nullptr: the line has no such option
    Outcome outcome = Outcome::Runs;
    // Needed for Fails and Refused: a null here would turn into an empty text, which any message
    // contains, and the check would then tell nothing.
    const char* failure = nullptr;
    unsigned needs = None;
};

// Googletest finds this by argument-dependent lookup and prints the row's name in its reports;
// without it, it would dump the bytes of the struct.
void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row becomes one test. The stored numbers often differ from the ones written, and the scale
// differs from filter to filter, so a new row has to take its expected text from that kind's own
// scaling. Rows with a nullptr text pin down the settings that must write no filter.
const MatrixCase cases[] = {
    // Padding, cropping and frame padding.
    {"Padding_16to9", "Padding", [](FilterObject& f) { f.PadAutoto196 = true; }, "-vf",
     "scale=iw*sar:ih,pad=max(iw\\,ih*(16/9))+1:ow/(16/9):(ow-iw)/2:(oh-ih)/2"},
    {"Padding_NoOption", "Padding", {}, "-vf", nullptr},
    {"Cropping_Auto", "Cropping",
     [](FilterObject& f) {
         // Neither value shows in the expected argument, which is just the marker. Before the run
         // the test puts crop=160:112:0:4 there, which takes 4 rows off the top and 4 off the
         // bottom of the 120.
         f.CropModulus = 16;
         f.CropModeThreshold = 36;
     },
     "-vf", "***detectedcropsize***"},
    {"Cropping_Manual", "Cropping",
     [](FilterObject& f) {
         // Mode 4 takes the amounts from the record: 8 at the top and 8 at the bottom give in_h-16
         // with y = 8, so 104 of the 120 rows stay. The sides are not set, hence in_w-0 and x = 0.
         f.CropMode = 4;
         f.CropTop = f.CropBottom = 8;
     },
     "-vf", "scale=iw*sar:ih,crop=in_w-0:in_h-16:0:8"},
    {"PadFrames", "Pad Frames", {}, "-vf", "tpad=start=0:start_mode=add"},
    // Geometry.
    {"Scale", "Scale", {}, "-vf", "scale=w=160:h=120"},
    {"HQMagnification", "HQ magnification/scaling", {}, "-vf", "hqx=2"},
    {"SetSAR", "Set SAR", [](FilterObject& f) { f.SetSAR = QStringLiteral("1:1"); }, "-vf", "setsar=1/1:max=1000"},
    {"SetDAR", "Set DAR", [](FilterObject& f) { f.SetDAR = QStringLiteral("1:1"); }, "-vf", "setdar=1/1:max=1000"},
    {"PixelFormat", "Pixel Format", [](FilterObject& f) { f.FormatPixelFormat = QStringLiteral("yuv420p"); }, "-vf",
     "format=pix_fmts=yuv420p"},
    {"Rotate_NothingSet", "Rotate", [](FilterObject& f) { f.RotateBilinearInterpolation = true; }, "-vf", nullptr},
    {"Rotate_Angle", "Rotate",
     [](FilterObject& f) {
         // The row above shows that this flag alone writes nothing. Here the angle and the turn
         // each make a filter of their own, the free rotation first.
         f.RotateBilinearInterpolation = true;
         f.RotateAngle = 45;
         f.RotateTurn = 1;
     },
     "-vf", "rotate=45*PI/180,transpose=1"},
    // Zscale and tone mapping (the clip is tagged BT.709).
    {"Zscale", "Zscale", [](FilterObject& f) { f.ZscaleFilter = 1; }, "-vf",
     "zscale=dither=none:filter=bilinear:range=input:primaries=input:transfer=input:matrix=input:rangein=input:"
     "primariesin=input:transferin=input:matrixin=input:chromal=input:chromalin=input"},
    {"Tonemap", "Tonemap",
     [](FilterObject& f) {
         // Type 1 is written as clip and the peak of 100 as 1. The tune and the desaturation leave
         // no trace in this text. The zscale step comes first because tonemap works on linear
         // light.
         f.TonemapType = 1;
         f.TonemapTune = 100;
         f.TonemapDesaturation = 200;
         f.TonemapPeak = 100;
     },
     "-vf", "zscale=transfer=linear,tonemap=tonemap=clip:peak=1"},
    // Colour.
    {"ConvertColorMatrix",
     "Convert Color Matrix",
     {},
     "-vf",
     nullptr,
     Outcome::Refused,
     "ColorMatrixSource and ColorMatrixDestination name the same matrix"},
    {"ConvertColorMatrix_601", "Convert Color Matrix", [](FilterObject& f) { f.ColorMatrixDestination = 1; }, "-vf",
     "colormatrix=bt709:bt601"},
    {"LUT3D", "LUT 3D", {}, "-vf", "lut3d={lut}:interp=nearest", Outcome::Runs, nullptr, Lut},
    {"ColorSpace", "Color Space",
     [](FilterObject& f) {
         // Both sides use the same numbering: 1 is bt470m for the input and for the output.
         f.ColorSpaceInAll = 1;
         f.ColorSpaceOutAll = 1;
     },
     "-vf", "colorspace=iall=bt470m:all=bt470m"},
    {"Normalize",
     "Normalize",
     {},
     "-vf",
     "normalize=blackpt=black:whitept=white:smoothing=0:independence=1:strength=1"},
    {"Vibrance", "Vibrance",
     [](FilterObject& f) {
         // Not plain hundredths: an intensity of 200 is written as 0, and balances of 1100 are
         // written as 1.
         f.vibranceIntencity = 200;
         f.vibrancerbal = f.vibrancegbal = f.vibrancebbal = 1100;
     },
     "-vf", "vibrance=intensity=0:rbal=1:gbal=1:bbal=1"},
    {"ColorBalance_NothingSet", "Color Balance", {}, "-vf", nullptr},
    {"ColorBalance", "Color Balance",
     [](FilterObject& f) {
         // Hundredths, with the sign kept: 50 gives 0.5 and -25 gives -0.25. Each balance that is
         // set gets a colorbalance filter of its own, and those not set are left out.
         f.ColorBalanceRS = 50;
         f.ColorBalanceBH = -25;
     },
     "-vf", "colorbalance=rs=0.5,colorbalance=bh=-0.25"},
    {"ColorCurves_Vintage", "Color Curves", [](FilterObject& f) { f.CurvesPreset = 10; }, "-vf", "curves=vintage"},
    {"ColorHistogramEQ", "Color Histogram EQ",
     [](FilterObject& f) {
         // Two neighbouring values, 0.20 and 0.21 once divided by 100, so that swapped fields
         // would show in the text.
         f.HisteqStrength = 20;
         f.HisteqIntensity = 21;
     },
     "-vf", "histeq=strength=0.2:intensity=0.21:antibanding=none"},
    {"ColorEQAdjustment", "Color EQ Adjustment", [](FilterObject& f) { f.EQContrast = 100; }, "-vf",
     "eq=contrast=1:gamma=0", Outcome::Black},
    {"ColorEQAdjustment_Gamma1", "Color EQ Adjustment",
     [](FilterObject& f) {
         // Both are hundredths, so 100 is written as 1. The row above leaves the gamma unset,
         // which is written as gamma=0 and turns the picture black; this one differs from it only
         // in the gamma.
         f.EQContrast = 100;
         f.EQGamma = 100;
     },
     "-vf", "eq=contrast=1:gamma=1"},
    {"Vignette", "Vignette", [](FilterObject& f) { f.VignetteAngle = 70; }, "-vf",
     "vignette=angle=0.7:mode=forward:eval=init:dither=1:aspect=1/1"},
    // Blur, sharpen and detail.
    {"Boxblur", "Boxblur",
     [](FilterObject& f) {
         // Only the luma pair is set, and the chroma options are then left out of the text.
         f.BoxBlurLumaRadius = 2;
         f.BoxBlurLumaPower = 2;
     },
     "-vf", "boxblur=luma_radius=2:luma_power=2"},
    {"Unsharpen", "(Un)Sharpen",
     [](FilterObject& f) {
         // The matrix sizes are written as they are, but an amount of 60 comes out as 1, so the
         // amounts are not hundredths.
         f.Unsharpenlumamsizex = f.Unsharpenlumamsizey = f.UnsharpenChromamsizex = f.UnsharpenChromamsizey = 5;
         f.UnsharpenLumaAmount = f.UnsharpenChromaAmount = 60;
     },
     "-vf", "unsharp=luma_msize_x=5:luma_msize_y=5:luma_amount=1:chroma_msize_x=5:chroma_msize_y=5:chroma_amount=1"},
    {"SmartBlur", "Smart Blur",
     [](FilterObject& f) {
         // A strength of 100 is written as 1 while a threshold of 200 is written as 0, so the two
         // have different scales. The radii are not set here and are written as 1.
         f.SmartblurLumaStrength = f.SmartblurChromaStrength = 100;
         f.SmartblurLumaThreshold = f.SmartblurChromaThreshold = 200;
     },
     "-vf", "smartblur=lr=1:ls=1:lt=0:cr=1:cs=1:ct=0"},
    {"BackgroundBlur", "Background Blur", [](FilterObject& f) { f.BlurBackgroundBlurStrength = 40; }, "-filter_complex",
     "[0:v]scale=256/81*iw:256/81*ih,boxblur=luma_radius=min(h\\,w)/40:luma_power=3:chroma_radius=min(cw\\,ch)/40:"
     "chroma_power=1[bg];[bg][0:v]overlay=(W-w)/2:(H-h)/2,setsar=1,crop=w=iw*81/256"},
    {"EdgeDetect", "Edge Detect",
     [](FilterObject& f) {
         // The thresholds are hundredths, 7 giving 0.07 and 19 giving 0.19; the mode goes through
         // as its number.
         f.EdgeDetectLow = 7;
         f.EdgeDetectHigh = 19;
         f.EdgeDetectMode = 1;
     },
     "-vf", "edgedetect=low=0.07:high=0.19:mode=1"},
    {"EnhancedLBG", "Enhanced LBG",
     [](FilterObject& f) {
         // All three are written unchanged. With a seed of -1 ffmpeg picks one itself, so the
         // picture may differ from run to run.
         f.elbgLength = 256;
         f.elbgSteps = 1;
         f.elbgSeed = -1;
     },
     "-vf", "elbg=codebook_length=256:nb_steps=1:seed=-1"},
    {"Gradfun", "Gradfun",
     [](FilterObject& f) {
         // Both are hundredths, the radius too: 120 gives 1.2 and 1600 gives 16.
         f.GradfunStrength = 120;
         f.GradfunRadius = 1600;
     },
     "-vf", "gradfun=1.2:16"},
    {"Deblock", "Deblock",
     [](FilterObject& f) {
         // The thresholds are thousandths here, 98 giving 0.098 and 5 giving 0.005, while the
         // block size is written as it is. Type 1 is written as strong.
         f.deblockfiltertype = 1;
         f.deblockBlockSize = 8;
         f.deblockAlphaThreshold = 98;
         f.deblockBetaThreshold = f.deblockGammaThreshold = f.deblockDeltaThreshold = 5;
     },
     "-vf", "deblock=filter=strong:block=8:alpha=0.098:beta=0.005:gamma=0.005:delta=0.005"},
    {"Deflicker",
     "Deflicker",
     {},
     "-vf",
     "deflicker=size=0:mode=am",
     Outcome::Fails,
     "Value 0.000000 for parameter 'size' out of range [2 - 129]"},
    {"Deflicker_Size5", "Deflicker", [](FilterObject& f) { f.DeflickerSize = 5; }, "-vf", "deflicker=size=5:mode=am"},
    // Text.
    {"RenderTimecode_NothingSet", "Render Timecode",
     [](FilterObject& f) {
         // Size, opacity and start time alone write no filter; the two rows below add the flag
         // that asks for the frame number or for the custom timecode.
         f.RenderTimecodeFontSize = QStringLiteral("20");
         f.RenderTimecodeOpacity = 100;
         f.RenderTimeCodeStart = QStringLiteral("09:57:00:00");
     },
     "-vf", nullptr},
    {"RenderTimecode_FrameNumber", "Render Timecode",
     [](FilterObject& f) {
         // With the frame number chosen, the start time is not written and the rate is the clip's
         // own 25.
         f.RenderTimecodeFontSize = QStringLiteral("20");
         f.RenderTimecodeOpacity = 100;
         f.RenderTimeCodeStart = QStringLiteral("09:57:00:00");
         f.RenderTimecodeFrameNumber = true;
     },
     "-vf",
     "drawtext=fontsize=20:fontfile={arial}: text=frame %{n}: r=25 :x=20: y=20: fontcolor=white@1: box=1: "
     "boxcolor=0x00000000@1"},
    {"RenderTimecode_Custom", "Render Timecode",
     [](FilterObject& f) {
         // Type 1 goes with r=30 in place of the clip's 25, and the semicolon before the frames
         // marks drop-frame counting. The colons and the semicolon are escaped because they
         // separate options and filter chains in ffmpeg's syntax. The opacity of 50 goes to the
         // box as @0.5, not to the letters, which stay at @1.
         f.RenderTimecodeFontSize = QStringLiteral("20");
         f.RenderTimecodeOpacity = 50;
         f.RenderTimecodeType = 1;
         f.RenderTimeCodeStart = QStringLiteral("09:57:00;00");
         f.RenderTimecodeCustom = true;
     },
     "-vf",
     "drawtext=fontsize=20:fontfile={arial}: timecode='09\\:57\\:00\\;00': r=30: x=20: y=20: fontcolor=white@1: "
     "box=1: boxcolor=0x00000000@0.5"},
    {"DrawText", "Draw Text",
     [](FilterObject& f) {
         // The font is given by name but written as the path of its file. The text keeps its
         // spaces and must still arrive as part of one argument.
         f.DrawTextFont = QStringLiteral("Arial");
         f.DrawTextSize = QStringLiteral("22");
         f.DrawTextAlpha = 100;
         f.DrawTextText = QStringLiteral("Type here your text");
         f.DrawTextPosX = f.DrawTextPosY = QStringLiteral("0");
     },
     "-vf",
     "drawtext=fontfile={arial}:fontsize=22:fontcolor=0x000000@1:text=Type here your text:x=0:y=0:shadowx=0:"
     "shadowy=0:shadowcolor=000000@1"},
    // Overlay, logo and fades.
    {"Overlay",
     "Overlay",
     {},
     "-vf",
     "movie={watermark} [wm];[i0][wm]overlay=x=10:y=10",
     Outcome::Runs,
     nullptr,
     Watermark},
    {"Overlay_NoFile", "Overlay", {}, "-vf", nullptr},
    {"Delogo", "Delogo",
     [](FilterObject& f) {
         // The box ends at 101 in both directions, inside the 160x120 picture; delogo does not
         // accept an area that leaves the frame.
         f.DelogoLeft = f.DelogoTop = QStringLiteral("1");
         f.DelogoWidth = f.DelogoHeight = QStringLiteral("100");
     },
     "-vf", "delogo=x=1:y=1:w=100:h=100"},
    {"VideoFade_NothingSet", "Video Fade-In/Out", {}, "-vf", nullptr},
    {"VideoFade", "Video Fade-In/Out",
     [](FilterObject& f) {
         // 0.4 s at 25 frames a second is 10 frames. The clip's frames are numbered 0 to 24, so
         // the fade-out starts at 14 to be finished at 24.
         f.FadeIn = 0.4;
         f.FadeOut = 0.4;
     },
     "-vf", "fade=in:0:10,fade=out:14:10"}, // the 25th frame black
    // 360, stereo and frame packing.
    {"Convert360Video",
     "Convert 360 Video",
     {},
     "-vf",
     "v360=input=equirect:output=equirect:interp=line:in_stereo=2d:out_stereo=2d:rorder=ypr,"
     "scale=trunc(iw/2)*2:trunc(ih/2)*2"},
    {"ConvertStereo3D", "Convert Stereo 3D", {}, "-vf", "stereo3d=sbsl:sbsl"},
    {"FramePack",
     "FramePack (3D)",
     {},
     "-filter_complex",
     "[0:v]settb=AVTB,scale=iw/2:ih[left];[1:v]settb=AVTB,scale=iw/2:ih[right];[left][right]framepack=sbs",
     Outcome::Runs,
     nullptr,
     RightView},
    {"FramePack_NoFile", "FramePack (3D)", {}, "-filter_complex", nullptr},
    // Deinterlacing.
    {"Yadif", "Yadif", {}, "-vf", "yadif=mode=0:parity=-1:deint=0"},
    {"KernelDeinterlacing", "Kernel Deinterlacing", {}, "-vf", "kerndeint=thresh=0:map=0:order=0:sharp=0:twoway=0"},
    {"MotionCompensationDeinterlacing", "Motion-compensation Deinterlacing", [](FilterObject& f) { f.MCDeintQP = 1; },
     "-vf", "mcdeint=mode=fast:parity=tff:qp=1", Outcome::Fails, "No such filter: 'mcdeint'"},
    {"W3FDeinterlacing", "W3F Deinterlacing Filter", {}, "-vf", "w3fdif=filter=complex:deint=all"},
    {"BobWeaverDeinterlacing", "Bob Weaver Deinterlacing",
     [](FilterObject& f) {
         // Mode 1 makes a picture of each field. A parity of 2 writes no parity option, which
         // leaves the field order for bwdif to detect.
         f.bwdifMode = 1;
         f.bwdifParity = 2;
     },
     "-vf", "bwdif=mode=1:deint=0"},
    // Without the network's real weights file ffmpeg refuses the one given:
    // the path reached it whole.
    {"DeinterlaceNeuralNetwork", "Deinterlace Neural Network", [](FilterObject& f) { f.NnediPscrn = 2; }, "-vf",
     "nnedi=weights={weights}:field=af:nsize=s8x6:nns=n16:etype=a:pscrn=new", Outcome::Fails,
     "Unexpected weights file size", Weights},
    // Fields, telecine and judder.
    {"Telecine", "Telecine", [](FilterObject& f) { f.TelecineDecimate = true; }, "-vf",
     "fieldmatch=order=auto:mode=pc,decimate"},
    {"Detelecine", "Detelecine", [](FilterObject& f) { f.DeTelecinePatern = QStringLiteral("23"); }, "-vf",
     "detelecine=first_field=0:pattern=23:start_frame=0"},
    {"TemporalFieldInterlacing", "Temporal Field Interlacing", {}, "-vf", "tinterlace=0"},
    {"InterleaveFields", "(De)interleave Fields", {}, "-vf", "il=luma_mode=none:chroma_mode=none:alpha_mode=none"},
    {"Fieldorder", "Fieldorder", {}, "-vf", "fieldorder=tff"},
    {"ExtractField", "Extract Field", {}, "-vf", "field=type=0"},
    {"Dejudder", "Dejudder", {}, "-vf", "dejudder=4"},
    // Time and frame rate.
    {"SetPTS", "Set PTS", [](FilterObject& f) { f.SetPTSValue = QStringLiteral("0.25*PTS [Time lapse x4]"); }, "-vf",
     "setpts=0.25*PTS"},
    {"TimeCutter", "Time Cutter",
     [](FilterObject& f) {
         // The end value is taken off the clip's end: 70 - 0 - 60 = 10 seconds are left for -t.
         // That is why the row needs the long clip, as one second would leave nothing.
         f.CutTimerStart = QStringLiteral("0");
         f.CutTimerEnd = QStringLiteral("60");
     },
     "-t", "10", Outcome::Runs, nullptr, LongClip},
    {"FrameRateByInterpolating", "Frame Rate (by Interpolating)",
     [](FilterObject& f) {
         // Only the number at the front of the rate reaches the filter; the label after it is
         // dropped. The other values are written unchanged.
         f.FramerateFPS = QStringLiteral("29.97fps NTSC");
         f.FramerateInterpStart = 15;
         f.FramerateInterpEnd = 240;
         f.FramerateScene = 7;
     },
     "-vf", "framerate=fps=29.97:interp_start=15:interp_end=240:scene=7"},
    {"FrameRateMotionInterpolation", "Frame Rate Motion Interpolation",
     [](FilterObject& f) {
         // Most of these are positions in lists, not values: 2 is mci, 1 is bilat, 7 is epzs, and
         // the search parameter 4 stands for 64. The scene threshold of 5 is a plain number, and
         // the block size does not appear in the text.
         f.minterpolateFPS = QStringLiteral("50fps");
         f.minterpolatemimode = 2;
         f.minterpolatememode = 1;
         f.minterpolatememe = 7;
         f.minterpolatembsize = 3;
         f.minterpolatesearchparam = 4;
         f.minterpolatescd = 1;
         f.minterpolatescdthreshold = 5;
     },
     "-vf",
     "minterpolate=fps=50:mi_mode=mci:mc_mode=obmc:me_mode=bilat:me=epzs:search_param=64:scd=fdiff:scd_threshold=5"},
    {"Framestep", "Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("1"); }, "-vf", "framestep=1"},
    {"VideoReverse", "Video Reverse", [](FilterObject& f) { f.VideoReverse = true; }, "-vf", "reverse"},
    {"MPDecimate", "MPDecimate", {}, "-vf", "mpdecimate=max=0:hi=768:lo=320:frac=0.33,setpts=N/FRAME_RATE/TB"},
    {"Decimate", "Decimate",
     [](FilterObject& f) {
         // Three fields, two scales: the duplicate threshold is in hundredths, 11 giving 0.11,
         // while the cycle and the scene threshold are written as they are.
         f.decimatecycle = 5;
         f.decimatedupthresh = 11;
         f.decimatescthresh = 15;
     },
     "-vf", "decimate=cycle=5:dupthresh=0.11:scthresh=15"},
    // Stabilisation.
    {"VideoStabilization", "Video Stabilization",
     [](FilterObject& f) {
         // None of these values adds an option to the transform's text, which names only its data
         // file. The record is also handed to the detection pass that makes this file before the
         // run.
         f.VidStabSmoothing = 10;
         f.VidStabMaxshift = f.VidStabMaxangle = -1;
         f.VidStabZoom = 100;
         f.VidStabZoomspeed = 25;
         f.VidStabOptZoom = 1;
         f.VidStabInterpol = 2;
         f.VidStabShakiness = 5;
         f.VidStabAccuracy = 15;
         f.VidStabStepsize = 6;
         f.VidStabMincontrast = 30;
     },
     "-vf", "vidstabtransform=input=***vidstabdatafile***"},
    {"Deshake", "Deshake",
     [](FilterObject& f) {
         // The four -1 are written out, not treated as unset; to deshake they mean a search over
         // the whole frame.
         f.DeShakeLeft = f.DeShakeTop = f.DeShakeWidth = f.DeShakeHeight = QStringLiteral("-1");
         f.DeShakeEdge = 3;
         f.DeShakeBlockSize = 8;
         f.DeShakeContrast = 125;
     },
     "-vf", "deshake=x=-1:y=-1:w=-1:h=-1:edge=3:blocksize=8:contrast=125:search=0"},
    // Denoising.
    {"DenoiseFrames2DDCT", "Denoise Frames (2D DCT)", {}, "-vf", "dctdnoiz=0:overlap=0:n=4"},
    {"Denoise3D", "3D Denoise",
     [](FilterObject& f) {
         // Unlike most kinds, these strengths are written without any scaling.
         f.hqdn3dLumaSpatial = 4;
         f.hqdn3dChromaSpatial = 6;
         f.hqdn3dLumatmp = 3;
         f.hqdn3dchromatmp = 4;
     },
     "-vf", "hqdn3d=luma_spatial=4:chroma_spatial=6:luma_tmp=3:chroma_tmp=4"},
    {"OvercompleteWaveletDenoiser", "Overcompl.Wavelet Denoiser",
     [](FilterObject& f) {
         f.OwDenoiseDepth = 8;
         f.OwDenoiseLumaStrength = f.OwDenoiseChromaStrength = 1;
     },
     "-vf", "owdenoise=depth=8:luma_strength=1:chroma_strength=1"},
    {"AdaptiveTemporalAveragingDenoiser", "Ad.Temp.Averaging Denoiser",
     [](FilterObject& f) {
         // Hundredths, with one A and B pair for each of the three planes: 2 gives 0.02 and 4
         // gives 0.04. The frame count is written as it is, and atadenoise takes only odd ones.
         f.atadenoiseA1 = f.atadenoiseA2 = f.atadenoiseA3 = 2;
         f.atadenoiseB1 = f.atadenoiseB2 = f.atadenoiseB3 = 4;
         f.atadenoiseS = 33;
     },
     "-vf", "atadenoise=0a=0.02:0b=0.04:1a=0.02:1b=0.04:2a=0.02:2b=0.04:s=33"},
    {"DenoiseNLMeans", "Denoise NL Means", {}, "-vf", "nlmeans=s=1:p=7:r=15"},
    {"Vaguedenoiser", "Vaguedenoiser",
     [](FilterObject& f) {
         // Method 2 is written as garrote. The percentage stays 85 and is not turned into a
         // fraction.
         f.VaguedenoiserThreshold = 2;
         f.VaguedenoiserMethode = 2;
         f.VaguedenoiserNsteps = 6;
         f.VaguedenoiserPercent = 85;
     },
     "-vf", "vaguedenoiser=threshold=2:method=garrote:nsteps=6:percent=85"},
    {"BlockMatchingDenoiser", "Block-Matching Denoiser", {}, "-vf", "bm3d=sigma=1:bstep=4:group=1:range=9:mstep=1"},
    {"RemoveGrain", "Remove Grain", {}, "-vf", "removegrain=m0=0:m1=0:m2=0:m3=0"},

    // Audio.
    {"AudioTempo", "Audio Tempo", [](FilterObject& f) { f.Atempo = 100; }, "-af", "atempo=1"},
    // It works at 44100 Hz; the clip's rate is given back after it.
    {"Earwax", "Earwax", [](FilterObject& f) { f.Earwax = true; }, "-af", "earwax,aresample=48000"},
    {"EBUR128", "EBU R128", {}, "-af", "***LUFS***"},
    {"AudioFade_NothingSet", "Audio Fade-In Fade-Out", {}, "-af", nullptr},
    {"AudioFade", "Audio Fade-In Fade-Out",
     [](FilterObject& f) {
         // The fade-out's start is the item's length less the fade: 1 - 0.5 = 0.5. The two overlap
         // here, as the fade-in lasts until 0.75.
         f.AudioFadeIn = 0.75;
         f.AudioFadeOut = 0.5;
     },
     "-af", "afade=in:st=0:d=0.75,afade=out:st=0.5:d=0.5"},
    {"AdjustVolume", "Adjust Volume", [](FilterObject& f) { f.VolumeClipping = true; }, "-af", "volume=0dB"},
    {"BauerStereoToBinaural", "Bauer stereo to binaural", {}, "-af", "bs2b=profile=default"},
    {"DynamicNormalizer", "Dynamic Normalizer",
     [](FilterObject& f) {
         // Only the peak is scaled, 95 giving 0.95. The flag set to true adds no option to the
         // text.
         f.DynaudnormF = 500;
         f.DynaudnormG = 31;
         f.DynaudnormP = 95;
         f.DynaudnormM = 10;
         f.DynaudnormN = true;
     },
     "-af", "dynaudnorm=f=500:g=31:p=0.95:m=10:s=0"},
    {"AudioReverse", "Audio Reverse", [](FilterObject& f) { f.AudioReverse = true; }, "-af", "areverse"},
    {"AudioDelay", "Audio Delay", {}, "-af", "adelay="},
    {"AudioDelay_TwoChannels", "Audio Delay",
     [](FilterObject& f) {
         // The two fields that are set are joined with |, so the stereo clip's first channel is
         // delayed by 500 ms and its second by 0.3 s; a bare number is in milliseconds.
         f.ADelayCh1 = QStringLiteral("500");
         f.ADelayCh3 = QStringLiteral("0.3s");
     },
     "-af", "adelay=500|0.3s"},
    {"SetAudioPTS", "Set Audio PTS", [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("PTS-STARTPTS "); }, "-af",
     "asetpts=PTS-STARTPTS"},
    // loudnorm's 192 kHz taken back to the source's rate.
    {"LoudnessNormalization",
     "Loudness Normalization",
     {},
     "-af",
     "loudnorm=I=-16:TP=-1.5:LRA=11,aformat=channel_layouts=mono|stereo|2.1|3.0|4.0|quad|5.0|5.0(side)|5.1|5.1(side)|"
     "6.0|6.1|7.0|7.1,aresample=48000"},
    {"Declick", "Declick", {}, "-af", "adeclick=window=55:overlap=75:arorder=2:threshold=2:burst=2"},
    {"Exciter",
     "Exciter",
     {},
     "-af",
     "aexciter=level_in=1:level_out=1:amount=1:drive=8.5:blend=10:freq=7500:ceil=10000"},
    {"Resample",
     "Resample",
     {},
     "-af",
     "aresample=dither_method=0:dither_scale=0:filter_size=0:phase_shift=0:cutoff=0"},
    {"ChannelMapping", "Channel Mapping",
     [](FilterObject& f) {
         // Layout 1 is written as stereo. The 1 takes the second input channel for the right side,
         // and the left one, not set, takes channel 0.
         f.ChannelMappingLayout = 1;
         f.ChannelMappingFR = 1;
     },
     "-af", "channelmap=0|1:stereo"},
    {"ChannelMapping_DownMix", "Channel Mapping",
     [](FilterObject& f) {
         // Layout number 23 ends in the same stereo text as number 1 above.
         f.ChannelMappingLayout = 23;
         f.ChannelMappingFR = 1;
     },
     "-af", "channelmap=0|1:stereo"},
    {"AudioMerge_NothingSet", "Audio Merge", {}, "-filter_complex", nullptr},
    {"AudioMerge_Files", "Audio Merge", [](FilterObject& f) { f.AmergeMode = 1; }, "-filter_complex",
     "amovie={tone0}[0];amovie={tone1}[1];[0][1]amerge=inputs=2", Outcome::Runs, nullptr, Tones},
};

// Googletest makes a new fixture object for each row, so no two rows share a folder or its files.
class FilterMatrix : public ::testing::TestWithParam<MatrixCase> {
protected:
    // The state is reset on both sides of the test because the items and the build work on
    // program-wide data, such as the BatchItems list that addFilterItem appends to.
    void SetUp() override
    {
        resetProgramState();
        // A fatal failure here keeps the test body from running, so the body can rely on the
        // folder being there.
        ASSERT_TRUE(m_dir.isValid());
        // addFilterItem does not make its output folder, and ffmpeg makes none either.
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }
    // Also runs after a failed assertion or an early return in the body.
    void TearDown() override { resetProgramState(); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Deleted with all its clips, tones and outputs when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Makes the clip and the files the row needs, builds the line, compares the one argument, then
// runs the line with its markers filled in. Rows that expect a refusal or no option end before the
// run.
TEST_P(FilterMatrix, WritesItsTextAndRuns)
{
    // Rows that check only the text need ffmpeg too, since the clip itself is made with it.
    SKIP_WITHOUT_FFMPEG();
    const MatrixCase& c = GetParam();
    // The length serves both the clip and the item's PlayTime; they must agree, as fades and cuts
    // are worked out from the length.
    const double seconds = (c.needs & LongClip) ? 70.0 : 1.0;
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeFilterClip(clip, seconds));

    // The row's set-up runs first and the files are added below, so a set-up cannot rely on them.
    // The pointer is kept because the stabilisation's detection pass needs the same record later.
    auto filter = filterRecord(QLatin1String(c.kind), c.setUp);
    // Maps each placeholder of the expected texts to what the argument holds in its place. The
    // temporary paths differ on each run, so they cannot stand in the table.
    QMap<QString, QString> paths{{QStringLiteral("{arial}"), FontNameToFontFile(QStringLiteral("Arial"))}};
    if (c.needs & Watermark) {
        ASSERT_TRUE(makePicture(path(QStringLiteral("logo.png"))));
        filter->WatermarkFile = makeFile(path(QStringLiteral("logo.png")));
        paths[QStringLiteral("{watermark}")] = filtertext::pathValue(filter->WatermarkFile);
    }
    if (c.needs & Lut) {
        ASSERT_TRUE(writeIdentityCube(path(QStringLiteral("film.cube"))));
        filter->LUT3DFile = makeFile(path(QStringLiteral("film.cube")));
        paths[QStringLiteral("{lut}")] = filtertext::pathValue(filter->LUT3DFile);
    }
    if (c.needs & RightView) {
        // The space in the name makes the line's quoting matter. This file enters as a second
        // input, [1:v], so its path is not in the filter text and needs no placeholder.
        ASSERT_TRUE(makeTestClip(path(QStringLiteral("Right View.mp4")), 1.0, false));
        filter->FramePackExternalFile = path(QStringLiteral("Right View.mp4"));
    }
    if (c.needs & Weights) {
        // Enough for ffmpeg to open the file and then reject it by its size, which is the message
        // the row looks for.
        ASSERT_TRUE(writeFile(path(QStringLiteral("weights.bin")), QByteArray(64, '\0')));
        filter->NnediWeightsFile = makeFile(path(QStringLiteral("weights.bin")));
        paths[QStringLiteral("{weights}")] = filtertext::pathValue(filter->NnediWeightsFile);
    }
    if (c.needs & Tones) {
        for (int n = 0; n < 2; ++n) {
            const QString tone = path(QStringLiteral("tone%1.wav").arg(n));
            // The tones are 440 Hz and 660 Hz.
            ASSERT_TRUE(makeTone(tone, 440 + 220 * n));
            (n == 0 ? filter->AMergeExtFile0 : filter->AMergeExtFile1) = makeFile(tone);
            paths[QStringLiteral("{tone%1}").arg(n)] = filtertext::pathValue(makeFile(tone));
        }
    }

    const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), seconds, {filter});
    // Handled first, because a refused build leaves no line to compare or to run.
    if (c.outcome == Outcome::Refused) {
        try {
            BuildFFmpegCommandLine(item);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and is reported by googletest as a failure.
            ADD_FAILURE() << "the build was not refused: " << item->plan.encodeLine.toStdString();
        } catch (const CommandLineBuildError& error) {
            // The message has to give both the cause and, in the next check, the filter kind it
            // comes from.
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String(c.failure))) << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String(c.kind))) << error.what();
        }
        return;
    }
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    // A copy: the markers are replaced in it alone, and only after the comparison, so the expected
    // texts can hold the markers themselves.
    QString line = item->plan.encodeLine;
    const QString value = optionValue(line, QLatin1String(c.option));
    if (!c.expected) {
        // Null, not merely empty: optionValue gives a null text for a missing option, while an
        // option with an empty argument would fail here.
        EXPECT_TRUE(value.isNull()) << line.toStdString();
        return;
    }
    QString expected = QString::fromUtf8(c.expected);
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        expected.replace(it.key(), it.value());
    // Not fatal, so that a wrong text is still run and the report also shows what ffmpeg makes of
    // it.
    EXPECT_EQ(value, expected) << line.toStdString();

    // What the engine puts in place of the markers before the run.
    engine::replaceFirstMarker(line, engine::MarkerLUFS, QStringLiteral("volume=-1.2dB"));
    engine::replaceFirstMarker(line, engine::MarkerDetectedCropSize, QStringLiteral("crop=160:112:0:4"));
    // The transform reads a file of motion data, so the detection pass over the same clip must
    // have finished before the line runs.
    if (line.contains(QString::fromUtf16(engine::MarkerVidStabDataFile))) {
        const QString data = path(QStringLiteral("motion.trf"));
        ASSERT_EQ(runTool(ffmpegPath(), engine::vidStabDetectArguments(clip, *filter, data)), 0);
        // The path is escaped for the filter syntax first and quoted for the command line after,
        // since the quoting is undone first when the line is split.
        engine::replaceAllMarkers(line, engine::MarkerVidStabDataFile,
                                  platform::quoteArg(engine::escapeFilterValue(data)));
    }
    QString log;
    const int exit = runLine(line, &log);
    const QString output = item->outputFile->path();
    switch (c.outcome) {
    case Outcome::Runs:
        EXPECT_EQ(exit, 0) << line.toStdString() << "\n" << log.right(1500).toStdString();
        break;
    case Outcome::Black:
        // Fatal, so that no brightness is read from an output that was not written properly.
        ASSERT_EQ(exit, 0) << line.toStdString() << "\n" << log.right(1500).toStdString();
        // Black in limited-range video has a luma of 16, so 30 leaves some room for coding errors.
        EXPECT_LT(averageLuma(output), 30.0);
        break;
    // Such a row has returned above; the case is here so that the switch names every outcome.
    case Outcome::Refused:
        break;
    case Outcome::Fails:
        // Both checks are needed: the exit code shows that the run failed, the log that it failed
        // for the expected reason.
        EXPECT_NE(exit, 0) << line.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String(c.failure))) << log.right(1500).toStdString();
        break;
    }
    // drawtext logs this when it picks a font through fontconfig instead of loading the file it
    // was given. The check covers every row that gets as far as the run.
    EXPECT_FALSE(log.contains(QStringLiteral("Using \""))) << "a font fell back: " << log.right(1500).toStdString();
}

// The row's name ends the test's full name, as in Kinds/FilterMatrix.WritesItsTextAndRuns/Scale,
// so a single row can be chosen with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Kinds, FilterMatrix, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
