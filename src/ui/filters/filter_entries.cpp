/*
 * Holds the table behind the add-filter menus and answers lookups in it. Small builder functions
 * turn a few arguments into a FilterEntry; makeEntries lists the rows in menu order, and
 * filterEntries builds that list once and hands out the same constant vector from then on. A menu
 * text leads through findFilterEntry to its row, whose defaults function, where there is one,
 * writes starting values into a record. A row only names its check and its effect; nothing in the
 * table carries them out. The two frame-rate rows also read the item, through startingFrameRate.
 */
#include "ui/filters/filter_entries.h"

#include "batch/time_helpers.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/video_record.h"

namespace kestrova {

namespace {

using F = FilterObject;
using I = const BatchItem&;
using Check = FilterCheck;
using Effect = FilterEntryEffect;

// The values of filterKind. For "none" the category, duplicateCheck and defaults of an entry use
// nullptr, but its kind is never null.
constexpr const char* Video = "Video";
constexpr const char* Audio = "Audio";
constexpr const char* NoKind = "";

// A video entry of a category (or, with a null category, directly in "Add
// Video Filter"): the video check, its own text as filterType and as the
// name of its duplicate check.
FilterEntry video(const char* category, const char* text, void (*defaults)(F&, I) = nullptr,
                  Effect effect = Effect::None)
{
    // The braces fill FilterEntry by position, so a field added or moved in the struct has to be
    // followed in each builder. One text serves as menu text, stored type and duplicate name:
    // rewording a menu entry built here also changes the type its records are stored under.
    return {text, category, false, text, Video, Check::VideoStream, text, defaults, effect};
}

// The same without a duplicate check: the filter may be added again.
FilterEntry repeatable(const char* category, const char* text, void (*defaults)(F&, I) = nullptr)
{
    // The null in the seventh place is the missing duplicate name. An item can thus carry several
    // Draw Text records, one for each caption.
    return {text, category, false, text, Video, Check::VideoStream, nullptr, defaults, Effect::None};
}

// A video entry without the video check: it may be added to an item without
// video, and is refused only where the video is passed through.
FilterEntry anyItem(const char* category, const char* text, const char* type, const char* kind,
                    void (*defaults)(F&, I) = nullptr)
{
    // The menu text is separate from the type, which also serves as the duplicate name. "Adapt
    // Temp Averaging Denoiser" in the menu is stored as "Ad.Temp.Averaging Denoiser", so
    // findFilterEntry finds the first text but not the second.
    return {text, category, false, type, kind, Check::VideoCopy, type, defaults, Effect::None};
}

// An audio entry: refused while audio is passed through, and checked for duplicates under its own
// text. Its category is null like that of the direct video entries, so the audio flag is what
// tells the two apart.
FilterEntry audio(const char* text, void (*defaults)(F&, I) = nullptr)
{
    return {text, nullptr, true, text, Audio, Check::AudioCopy, text, defaults, Effect::None};
}

// Category names, shared by the rows of makeEntries and the list in filterCategories, so that a
// submenu and its entries are spelled alike. A new category needs a constant here and a place in
// that list.
constexpr const char* Blur = "Blur/Sharpen";
constexpr const char* Colour = "Color Adjustments";
constexpr const char* Deinterlace = "Deinterlace/Telecine";
constexpr const char* Denoise = "Denoise";
constexpr const char* Draw = "Draw";
constexpr const char* Edit = "Edit";
constexpr const char* Effects = "Effects";
constexpr const char* Frames = "Frames";
constexpr const char* Scale = "Scale";
constexpr const char* ThreeD = "3D/360";

// Builds the rows in menu order. The defaults are lambdas without captures, which convert to the
// plain function pointers FilterEntry holds. Each writes just the fields it names; the others keep
// what the record already has. A row without a lambda has null defaults, to be tested before the
// call.
std::vector<FilterEntry> makeEntries()
{
    return {
        // Blur/Sharpen
        video(Blur, "Background Blur",
              [](F& f, I) {
                  f.BlurBackgroundOrientation = 0;
                  f.BlurBackgroundBlurStrength = 40;
              }),
        video(Blur, "Boxblur",
              [](F& f, I) {
                  f.BoxBlurLumaRadius = 2;
                  f.BoxBlurLumaPower = 2;
              }),
        video(Blur, "Smart Blur",
              [](F& f, I) {
                  // Luma and chroma start from the same three values, so a new record treats both
                  // alike.
                  f.SmartblurLumaRadius = 0;
                  f.SmartblurLumaStrength = 100;
                  f.SmartblurLumaThreshold = 200;
                  f.SmartblurChromaRadius = 0;
                  f.SmartblurChromaStrength = 100;
                  f.SmartblurChromaThreshold = 200;
              }),
        video(Blur, "(Un)Sharpen", [](F& f, I) { setUnsharpValues(f, 5, 60, 5, 60); }),

        // Color Adjustments
        video(
            Colour, "Color Balance",
            [](F& f, I) {
                // All nine shifts start at 0, which in ffmpeg's colorbalance leaves the picture as
                // it is.
                f.ColorBalanceRS = f.ColorBalanceRM = f.ColorBalanceRH = 0;
                f.ColorBalanceBS = f.ColorBalanceBM = f.ColorBalanceBH = 0;
                f.ColorBalanceGS = f.ColorBalanceGM = f.ColorBalanceGH = 0;
            },
            Effect::Yuv420Switch),
        video(Colour, "Color Curves", nullptr, Effect::Yuv420Switch),
        // Gamma 1: a gamma of 0 turns the picture black.
        video(Colour, "Color EQ Adjustment",
              [](F& f, I) {
                  f.EQContrast = 100;
                  f.EQBrightness = 0;
                  f.EQSaturation = 0;
                  // A gamma of 1 is stored as 100, so this field counts in hundredths.
                  f.EQGamma = 100;
              }),
        video(
            Colour, "Color Histogram EQ",
            [](F& f, I) {
                f.HisteqStrength = 20;
                f.HisteqIntensity = 21;
            },
            Effect::Yuv420Switch),
        video(Colour, "Color Space",
              [](F& f, I) {
                  f.ColorSpaceInAll = 1;
                  f.ColorSpaceOutAll = 1;
              }),
        // From BT.601 to BT.709: ffmpeg refuses a conversion into the same
        // matrix.
        video(Colour, "Convert Color Matrix", [](F& f, I) { f.ColorMatrixSource = 1; }),
        video(Colour, "LUT 3D", [](F& f, I) { f.LUT3DMode = 0; }),
        video(Colour, "Normalize"),
        video(Colour, "Tonemap",
              [](F& f, I) {
                  f.TonemapType = 1;
                  f.TonemapTune = 100;
                  f.TonemapDesaturation = 200;
                  f.TonemapPeak = 100;
              }),
        video(Colour, "Vibrance",
              [](F& f, I) {
                  f.vibranceIntencity = 200;
                  f.vibrancerbal = f.vibrancegbal = f.vibrancebbal = 1100;
              }),
        anyItem(Colour, "Pixel Format", "Pixel Format", NoKind,
                [](F& f, I) { f.FormatPixelFormat = QStringLiteral("yuv420p"); }),

        // Deinterlace/Telecine
        video(Deinterlace, "Bob Weaver Deinterlacing",
              [](F& f, I) {
                  f.bwdifMode = 1;
                  f.bwdifParity = 2;
                  f.bwdifdeint = 0;
              }),
        video(Deinterlace, "Deinterlace Neural Network", [](F& f, I) { f.NnediPscrn = 2; }),
        video(Deinterlace, "Dejudder"),
        video(Deinterlace, "Detelecine",
              [](F& f, I) {
                  f.DeTelecineFirstField = 0;
                  // One digit per film frame, giving the number of fields it was spread over: two,
                  // then three. Four film frames thus became ten fields, or five video frames,
                  // which detelecine turns back into four.
                  f.DeTelecinePatern = QStringLiteral("23");
                  f.DeTelecineStartFrame = 0;
              }),
        video(Deinterlace, "(De)interleave Fields"),
        video(Deinterlace, "Extract Field"),
        video(Deinterlace, "Fieldorder", [](F& f, I) { f.FieldOrder = 0; }),
        video(Deinterlace, "Kernel Deinterlacing"),
        video(Deinterlace, "Motion-compensation Deinterlacing", [](F& f, I) { f.MCDeintQP = 1; }),
        video(Deinterlace, "Temporal Field Interlacing"),
        video(Deinterlace, "Telecine", [](F& f, I) { f.TelecineDecimate = true; }),
        video(Deinterlace, "W3F Deinterlacing Filter"),
        video(Deinterlace, "Yadif"),

        // Denoise
        video(Denoise, "3D Denoise",
              [](F& f, I) {
                  f.hqdn3dLumaSpatial = 4;
                  f.hqdn3dLumatmp = 3;
                  f.hqdn3dChromaSpatial = 6;
                  f.hqdn3dchromatmp = 4;
              }),
        anyItem(Denoise, "Adapt Temp Averaging Denoiser", "Ad.Temp.Averaging Denoiser", NoKind,
                [](F& f, I) {
                    f.atadenoiseA1 = 2;
                    f.atadenoiseB1 = 4;
                    f.atadenoiseA2 = 2;
                    f.atadenoiseB2 = 4;
                    f.atadenoiseA3 = 2;
                    f.atadenoiseB3 = 4;
                    // ffmpeg's atadenoise averages an odd number of frames, the current one in the
                    // middle: 33 is that frame with 16 on either side. Keep the number odd when
                    // changing it.
                    f.atadenoiseS = 33;
                }),
        video(Denoise, "Block-Matching Denoiser"),
        anyItem(Denoise, "Denoise Frames (2D DCT)", "Denoise Frames (2D DCT)", Video),
        video(Denoise, "Denoise NL Means"),
        video(Denoise, "Remove Grain"),
        video(Denoise, "Overcompl.Wavelet Denoiser",
              [](F& f, I) {
                  // The depth range of ffmpeg's owdenoise begins at 8, so a field left at 0 would
                  // be refused.
                  f.OwDenoiseDepth = 8;
                  f.OwDenoiseLumaStrength = 1;
                  f.OwDenoiseChromaStrength = 1;
              }),
        {"Vague Denoiser", Denoise, false, "Vaguedenoiser", Video, Check::VideoStream, "Vaguedenoiser",
         [](F& f, I) {
             // This row is written out because its menu text, "Vague Denoiser", differs from its
             // type, "Vaguedenoiser", and video() takes one text for both. The effect is left out
             // and falls back to None.
             f.VaguedenoiserMethode = 2;
             f.VaguedenoiserNsteps = 6;
             f.VaguedenoiserPercent = 85;
             f.VaguedenoiserPlanes = 0;
             f.VaguedenoiserThreshold = 2;
         }},

        // Draw
        repeatable(Draw, "Draw Text",
                   [](F& f, I) {
                       f.DrawTextText = QStringLiteral("Type here your text");
                       f.DrawTextAlpha = 100;
                       // Position and size are text fields. ffmpeg's drawtext evaluates them as
                       // expressions, so "0" can give way to something like "(w-text_w)/2", which
                       // centres the line.
                       f.DrawTextPosX = QStringLiteral("0");
                       f.DrawTextPosY = QStringLiteral("0");
                       f.DrawTextSize = QStringLiteral("22");
                       f.DrawTextFont = QStringLiteral("Arial");
                   }),
        repeatable(Draw, "Render Timecode",
                   [](F& f, I) {
                       f.RenderTimecodeFontSize = QStringLiteral("20");
                       // Hours, minutes, seconds and frames: three minutes before the ten-hour
                       // mark.
                       f.RenderTimeCodeStart = QStringLiteral("09:57:00:00");
                       f.RenderTimecodeOpacity = 100;
                   }),

        // Edit
        video(
            Edit, "Cropping", [](F& f, I) { f.CropModeThreshold = 36; }, Effect::Cropping),
        video(Edit, "Deshake",
              [](F& f, I) {
                  // ffmpeg's deshake takes -1 for these four as "search the whole frame"; a 0
                  // would not mean the same.
                  f.DeShakeLeft = f.DeShakeTop = f.DeShakeWidth = f.DeShakeHeight = QStringLiteral("-1");
                  f.DeShakeBlockSize = 8;
                  f.DeShakeContrast = 125;
                  f.DeShakeEdge = 3;
              }),
        video(Edit, "Padding"),
        video(Edit, "Pad Frames"),
        video(Edit, "Rotate", [](F& f, I) { f.RotateBilinearInterpolation = true; }),
        anyItem(Edit, "Set DAR", "Set DAR", NoKind, [](F& f, I) { f.SetDAR = QStringLiteral("1:1"); }),
        anyItem(Edit, "Set SAR", "Set SAR", NoKind, [](F& f, I) { f.SetSAR = QStringLiteral("1:1"); }),
        video(Edit, "Set PTS", [](F& f, I) { f.SetPTSValue = QStringLiteral("0.25*PTS [Time lapse x4]"); }),
        // Cuts time off the source: works on passed-through video too.
        {"Time Cutter", Edit, false, "Time Cutter", Video, Check::None, "Time Cutter",
         [](F& f, I) {
             // Written out because each builder sets a check of its own and none of them can give
             // Check::None. Both times are stored as text.
             f.CutTimerStart = QStringLiteral("0");
             f.CutTimerEnd = QStringLiteral("60");
         }},
        video(
            Edit, "Video Stabilization",
            [](F& f, I) {
                // Sets the values of both stabilisation steps, the detection of the shaking and
                // the transform that evens it out, since one record serves the two.
                f.VidStabShakiness = 5;
                f.VidStabAccuracy = 15;
                f.VidStabStepsize = 6;
                f.VidStabMincontrast = 30;
                f.VidStabTripod = 0;
                f.VidStabSmoothing = 10;
                f.VidStabOptalgo = 0;
                // For the largest shift and angle, -1 is how ffmpeg's vidstabtransform spells "no
                // limit"; 0 would be a limit.
                f.VidStabMaxshift = -1;
                f.VidStabMaxangle = -1;
                f.VidStabCrop = 0;
                f.VidStabInvert = false;
                f.VidStabRelative = false;
                f.VidStabZoom = 100;
                f.VidStabOptZoom = 1;
                f.VidStabZoomspeed = 25;
                f.VidStabInterpol = 2;
                f.VidStabVirtualTripod = false;
            },
            Effect::Stabilisation),

        // Effects
        video(
            Effects, "Edge Detect",
            [](F& f, I) {
                // The low threshold must not exceed the high one, or ffmpeg's edgedetect refuses
                // the pair.
                f.EdgeDetectLow = 7;
                f.EdgeDetectHigh = 19;
                f.EdgeDetectMode = 1;
            },
            Effect::Yuv420Switch),
        anyItem(Effects, "Gradfun", "Gradfun", NoKind,
                [](F& f, I) {
                    f.GradfunStrength = 120;
                    f.GradfunRadius = 1600;
                }),
        video(Effects, "Video Fade-In/Out"),
        anyItem(Effects, "Video Reverse", "Video Reverse", NoKind, [](F& f, I) { f.VideoReverse = true; }),
        video(Effects, "Vignette", [](F& f, I) { f.VignetteAngle = 70; }),

        // Frames
        video(Frames, "Blackframe Detection"),
        video(Frames, "Decimate",
              [](F& f, I) {
                  // ffmpeg's decimate drops one frame from each cycle, so a cycle of 5 turns 30
                  // frames a second into 24.
                  f.decimatecycle = 5;
                  f.decimatedupthresh = 11;
                  f.decimatescthresh = 15;
              }),
        video(Frames, "Framestep", [](F& f, I) { f.FramestepStep = QStringLiteral("1"); }),
        video(Frames, "Frame Rate (by Interpolating)",
              [](F& f, I item) {
                  // Copied as text when the entry's defaults run; a later change to the stream's
                  // rate does not reach the record. This row and the next are the ones whose
                  // defaults use the item.
                  f.FramerateFPS = startingFrameRate(item);
                  f.FramerateInterpStart = 15;
                  f.FramerateInterpEnd = 240;
                  f.FramerateScene = 7;
                  f.FramerateSceneChange = true;
              }),
        video(Frames, "Frame Rate Motion Interpolation",
              [](F& f, I item) {
                  f.minterpolateFPS = startingFrameRate(item);
                  f.minterpolatembsize = 3;
                  f.minterpolatesearchparam = 4;
                  f.minterpolatemimode = 2;
                  f.minterpolatememode = 1;
                  f.minterpolatememe = 7;
                  f.minterpolatescd = 1;
                  f.minterpolatescdthreshold = 5;
              }),
        video(Frames, "MPDecimate"),

        // Scale
        video(Scale, "HQ magnification/scaling"),
        video(Scale, "Scale"),
        video(Scale, "Zscale", [](F& f, I) { f.ZscaleFilter = 1; }),

        // 3D/360
        video(ThreeD, "Convert Stereo 3D"),
        video(ThreeD, "Convert 360 Video"),
        video(ThreeD, "FramePack (3D)", [](F& f, I) { f.FramePackFormat = 0; }),

        // Directly in "Add Video Filter"
        video(nullptr, "Deblock",
              [](F& f, I) {
                  f.deblockfiltertype = 1;
                  f.deblockBlockSize = 8;
                  f.deblockAlphaThreshold = 98;
                  f.deblockBetaThreshold = 5;
                  f.deblockDeltaThreshold = 5;
                  f.deblockGammaThreshold = 5;
              }),
        // Size 5, the page's own: ffmpeg takes 2 to 129.
        video(nullptr, "Deflicker", [](F& f, I) { f.DeflickerSize = 5; }),
        video(nullptr, "Delogo",
              [](F& f, I) {
                  // ffmpeg's delogo fills the rectangle from the pixels around it, so the
                  // rectangle needs a border inside the frame. Starting at 1 leaves one pixel at
                  // the top and the left; 0 would leave none.
                  f.DelogoTop = QStringLiteral("1");
                  f.DelogoLeft = QStringLiteral("1");
                  f.DelogoWidth = QStringLiteral("100");
                  f.DelogoHeight = QStringLiteral("100");
              }),
        video(nullptr, "Enhanced LBG",
              [](F& f, I) {
                  f.elbgLength = 256;
                  f.elbgSteps = 1;
                  // With -1 ffmpeg's elbg picks a random seed, so two runs over the same video may
                  // differ slightly.
                  f.elbgSeed = -1;
              }),
        repeatable(nullptr, "Overlay"),

        // Add Audio Filter
        audio("Adjust Volume",
              [](F& f, I) {
                  f.Volume = 0;
                  f.VolumeClipping = true;
              }),
        audio("Audio Fade-In Fade-Out"),
        audio("Audio Delay"),
        audio("Declick"),
        audio("Exciter"),
        audio("Audio Merge",
              [](F& f, I) {
                  // Taken as a row of kMergeLayoutRows, 0 is Stereo, which has two inputs. All
                  // eight input fields are reset even so, and a larger layout chosen later does
                  // not meet old values.
                  f.AmergeLayOut = 0;
                  f.AMerge0 = f.AMerge1 = f.AMerge2 = 0;
                  f.Amerge3 = f.Amerge4 = f.Amerge5 = f.Amerge6 = f.Amerge7 = 0;
              }),
        audio("Audio Tempo", [](F& f, I) { f.Atempo = 100; }),
        audio("Audio Reverse", [](F& f, I) { f.AudioReverse = true; }),
        audio("Bauer stereo to binaural"),
        audio("Channel Mapping",
              [](F& f, I) {
                  // Taken as a row of kChannelMapLayoutRows, 1 is Stereo, for which positionLabels
                  // shows FL and FR. Those are the two positions filled in here; a different
                  // starting layout would need its own positions set.
                  f.ChannelMappingLayout = 1;
                  f.ChannelMappingFL = 0;
                  f.ChannelMappingFR = 1;
              }),
        audio("Dynamic Normalizer",
              [](F& f, I) {
                  f.DynaudnormF = 500;
                  // The Gaussian window of ffmpeg's dynaudnorm has to be odd: 31 is one frame with
                  // 15 on either side.
                  f.DynaudnormG = 31;
                  f.DynaudnormP = 95;
                  f.DynaudnormM = 10;
                  f.DynaudnormR = 0;
                  f.DynaudnormN = true;
                  f.DynaudnormB = false;
              }),
        audio("Earwax", [](F& f, I) { f.Earwax = true; }),
        audio("EBU R128", [](F& f, I) { f.EBUR128 = 0; }),
        audio("Loudness Normalization"),
        audio("Resample",
              [](F& f, I) {
                  f.AResampleDitherScale = 100;
                  f.AResampleFilterScale = 32;
                  f.AResamplePhaseShift = 10;
                  f.AResampleCutoff = 97;
                  // The whole choice is stored, with the note in brackets, and not just the number
                  // in front.
                  f.AResampleAsync = QStringLiteral("0 (no compensation is applied)");
              }),
        audio("Set Audio PTS", [](F& f, I) { f.aSetPTSValue = QStringLiteral("0.25*PTS [Time lapse x4]"); }),
    };
}

} // namespace

const std::vector<FilterEntry>& filterEntries()
{
    // Built on the first call and constant afterwards, so references and entry pointers taken from
    // it stay valid until the program ends.
    static const std::vector<FilterEntry> entries = makeEntries();
    return entries;
}

const std::vector<const char*>& filterCategories()
{
    // This order is the menu order. It matches the order of the groups in makeEntries, which has
    // to be kept by hand.
    static const std::vector<const char*> categories = {Blur, Colour,  Deinterlace, Denoise, Draw,
                                                        Edit, Effects, Frames,      Scale,   ThreeD};
    return categories;
}

const FilterEntry* findFilterEntry(const QString& text)
{
    // Compares the whole text with letter case respected, so "overlay" does not find "Overlay".
    // The search is linear and gives the first match, which is why menu texts have to be unique.
    for (const FilterEntry& entry : filterEntries()) {
        if (text == QLatin1String(entry.menuText))
            return &entry;
    }
    return nullptr;
}

bool filterEntryUnavailable(const FilterEntry& entry)
{
    // Compares the stored type, which video() takes from the menu text: rewording that entry in
    // makeEntries means changing this literal too. For any other entry the comparison fails first
    // and the capabilities are not asked.
    return QLatin1String(entry.filterType) == QLatin1String("Motion-compensation Deinterlacing")
        && !ffmpegCapabilities().FFmpegHasMcdeint;
}

void setUnsharpValues(FilterObject& f, qint64 lumaSize, qint64 lumaAmount, qint64 chromaSize, qint64 chromaAmount)
{
    // One size serves both directions, so the matrix is always square: the menu entry passes 5 and
    // 60 twice and gets 5 by 5 for luma and chroma alike. ffmpeg's unsharp wants odd sizes; they
    // are stored here as given.
    f.Unsharpenlumamsizex = lumaSize;
    f.Unsharpenlumamsizey = lumaSize;
    f.UnsharpenLumaAmount = lumaAmount;
    f.UnsharpenChromamsizex = chromaSize;
    f.UnsharpenChromamsizey = chromaSize;
    f.UnsharpenChromaAmount = chromaAmount;
}

QString startingFrameRate(const BatchItem& item)
{
    // The rate texts begin with their number ("25fps PAL", "29.97fps NTSC").
    double rate = 0;
    // An item may have no output video stream; the rate then stays 0 and the source's is used.
    if (const auto video = item.video())
        rate = leadingNumber(video->fps);
    // True for 0, for a negative number and also for NaN, which "rate <= 0" would let through.
    if (!(rate > 0))
        rate = leadingNumber(item.VideoFPS);
    // Writes at most six significant digits and no trailing zeros: "25fps PAL" ends as "25" and
    // "29.97fps NTSC" as "29.97". If both rates come out as 0, the text is "0", not an empty
    // string.
    return QString::number(rate);
}

} // namespace kestrova
