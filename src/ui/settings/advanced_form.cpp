// The design of the advanced settings window: the rows of its popups, its
// tooltips, the page selector's rows, and the control table made from
// advanced_controls.inc. The row orders are the stored values: a popup
// stores the index of its row.

#include "ui/settings/window_advanced_settings.h"

#include "controls/canvas.h"
#include "records/advanced_record.h"
#include "rules/control_rows.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"

namespace kestrova {

namespace {

// clang-format off
constexpr const char* kPageRows[] = {
    "General Options", "Generic Options", "MPEG Options", "GOP and TS Options", "Motion Estimation Options",
    "Quantizer Options", "X264 Options Part 1", "X264 Options Part 2", "X265 Options Part 1", "X265 Options Part 2",
    "X265 Options Part 3", "X265 Options Part 4", "WebM Options", "MPEGTS Options",
    "ProRes + DNxHD + FFV + HAP Options", "AV1 Options Part 1", "AV1 Options Part 2", "Animated GIF Options",
    "Decoding Options", "Audio Options", "Color Options", "Segment Options", "Hardware Accelerated De/Encoding",
    "Bitstream Filters", "Dash"};

// Selector row: the page it shows and that page's window title.
constexpr WindowAdvancedSettings::PageRow kPages[] = {
    {kPageRows[0], 0, "Advanced - General"},
    {kPageRows[1], 5, "Advanced - Generic"},
    {kPageRows[2], 2, "Advanced - MPEG Options"},
    {kPageRows[3], 3, "Advanced - GOP and TS Options"},
    {kPageRows[4], 4, "Advanced - Motion Estimation Options"},
    {kPageRows[5], 1, "Advanced - Quantizer Options"},
    {kPageRows[6], 24, "Advanced - X264 Options"},
    {kPageRows[7], 7, "Advanced - X264 Options Part 2"},
    {kPageRows[8], 25, "Advanced - X265 Options"},
    {kPageRows[9], 9, "Advanced - X265 Options Part 2"},
    {kPageRows[10], 18, "Advanced - X265 Options Part 3"},
    {kPageRows[11], 21, "Advanced - X265 Options Part 4"},
    {kPageRows[12], 12, "Advanced - WebM Options"},
    {kPageRows[13], 11, "Advanced - MPEGTS Options"},
    {kPageRows[14], 10, "Advanced - ProRes + DNxHD + FFV + HAP Options"},
    {kPageRows[15], 26, "Advanced - AV1 Options Part 1"},
    {kPageRows[16], 23, "Advanced - AV1 Options Part 2"},
    {kPageRows[17], 16, "Advanced - Animated GIF Options"},
    {kPageRows[18], 13, "Advanced - Decoding Options"},
    {kPageRows[19], 14, "Advanced - Audio Options"},
    {kPageRows[20], 15, "Advanced - Color Options"},
    {kPageRows[21], 17, "Advanced - Segment Options"},
    {kPageRows[22], 19, "Advanced - Hardware Accelerated De/Encoding Options"},
    {kPageRows[23], 20, "Advanced - Bitstream Filters"},
    {kPageRows[24], 6, "Advanced - DASH"},
};

// General Options
const char* const kCoderTypes[] = {"None", "No CABAC", "Huffman", "Arithmetic (CABAC)", "Raw", "Run_lenght",
                                   "Deflate-based"};
// The row numbers agree with x264's own trellis levels 0, 1 and 2, so the order has to stay as it
// is.
const char* const kTrellis[] = {"Disabled", "Only on final encode of a MB", "On all mode decisions"};
// Row 0 leaves the field order open. A new choice belongs at the end, since a row put in between
// would give saved settings another meaning.
const char* const kFieldDominance[] = {"Auto", "Top", "Bottom"};
// The stored row is not FFmpeg's number for the algorithm: automatic choice is 0 there, while here
// "Auto" is row 1 behind "Disable".
const char* const kDCTAlgorithms[] = {"Disable", "Auto", "Fast Integer", "Accurate Integer", "Floating point"};
// FFmpeg's flags for this option count the other way, with frame threading as 1 and slice
// threading as 2. Here "Slices" is row 1 and "Frame" is row 2, so a row cannot be used as the
// flag.
const char* const kThreadTypes[] = {"Slices+Frame (Default)", "Slices", "Frame"};
// From row 1 on, the slice count is twice the row: row 4 is "8 slices" and the last row, 15, is
// "30 slices".
const char* const kThreadSlices[] = {"Disable", "2 slices", "4 slices", "6 slices", "8 slices", "10 slices",
                                     "12 slices", "14 slices", "16 slices", "18 slices", "20 slices", "22 slices",
                                     "24 slices", "26 slices", "28 slices", "30 slices"};
// One list mixes two kinds of scaler settings: rows 0 to 10 are scaling algorithms, rows 11 to 15
// are modifiers such as accurate rounding. "Default" comes last, as row 16, so a stored 0 means
// "Fast Bilinear" and not the default.
const char* const kScalers[] = {"Fast Bilinear", "Bilinear", "Bicubic", "Experimental", "Neighbor", "Averaging area",
                                "Bicublin spline", "Gaussian", "Sinc", "Lanczos", "Natural bicubic spline",
                                "Accurate rounding", "Error Diffusion Dither", "Full chroma interpolation",
                                "Full chroma input", "Bitexact", "Default"};
// The space at the end of "Bayer Dither " is part of the row text, so a lookup by text has to
// include it. The stored value is the row and does not depend on it.
const char* const kScalerDither[] = {"Auto", "Bayer Dither ", "Error Diffusion"};
// MPEG Options
const char* const kSeqDispExt[] = {"Auto", "Never", "Always"};
// GOP and TS Options
const char* const kGOPMultipliers[] = {"x1", "x2", "x10", "x0.5"};
// Row 0 has to stay the one type without dropped frames: VideoTimecodeType_Change tests for that
// row to choose between a colon and a semicolon in the start time code.
const char* const kTimecodeTypes[] = {"25fps non drop frame", "30fps drop frame", "29.97fps drop frame"};
// Each row is one above FFmpeg's -copytb mode, which is -1 for automatic, 0 for the decoder and 1
// for the demuxer. The demuxer timebase, mode 1, is therefore row 2.
const char* const kCopyTimeBases[] = {"Auto", "Use the decoder timebase", "Use the demuxer timebase"};
// Motion Estimation Options
const char* const kMotionMethods[] = {"EPZS motion estimation", "Full motion estimation", "ESA motion estimation",
                                      "TESA motion estimation", "DIA motion estimation", "PHODS motion estimation",
                                      "X1 motion estimation", "HEX motion estimation", "UMH motion estimation",
                                      "ITER motion estimation", "ZERO motion estimation"};
// Rows 0 to 6 agree with FFmpeg's numbers for its comparison functions, and after that the two
// part: "Zero" is 7 in FFmpeg but row 11 here, and the vertical absolute difference is 8 there but
// row 7 here.
const char* const kCompareA[] = {"Absolute Diff.", "Squared errors", "Hadamard transformed diff.",
                                 "Absolute DCT transformed diff.", "Squared quantisation errors",
                                 "Number of bits needed for the block", "Rate distortion optimal",
                                 "Absolute Vertical Diff.", "Squared Vertical Diff.", "Noise preserving", "Chroma",
                                 "Zero"};
// The same twelve functions in the same order as kCompareA. Only the spelling of some rows
// differs, so a stored row means the same function in both lists.
const char* const kCompareB[] = {"Absolute Diff.", "Squared Errors", "Hadamard transformed diff.",
                                 "Absolute DCT transformed diff.", "Squared quantisation errors",
                                 "Number of bits needed for the block", "Rate distortion optimal",
                                 "Absolute vertical diff.", "Squared vertical diff.", "Noise preserving", "Chroma",
                                 "Zero"};
// Shorter wording again, but the row order is that of kCompareA and kCompareB. A function added to
// one list has to go to the same place in the others to keep the rows comparable.
const char* const kCompareC[] = {"Absolute Diff.", "Squared errors", "Hadamard transformed diff.",
                                 "DCT transformed diff.", "Squared quantization errors", "Number of bits",
                                 "Rate distortion optimal", "Absolute vertical diff.", "Squared vertical differences",
                                 "Noise preserving", "Chroma", "Zero"};
// From row 1 on, the row equals the number it shows, up to 11. Row 0 is "Default", so level 0 of
// the x264 scale has no row of its own.
const char* const kMotionQualities[] = {"Default", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
// "None" takes row 0, which puts the others one above FFmpeg's numbers: left is 0 there and row 1
// here, median is 2 there and row 3 here.
const char* const kPredictionMethods[] = {"None", "Left", "Plane", "Median"};
// Generic Options
const char* const kBFrames[] = {"Default", "Auto Depending on the Encoder", "No B-Frames", "1 Frame", "2 Frames",
                                "3 Frames", "4 Frames", "5 Frames", "6 Frames", "7 Frames", "8 Frames", "9 Frames",
                                "10 Frames", "11 Frames", "12 Frames", "13 Frames", "14 Frames", "15 Frames",
                                "16 Frames"};
// Row 0 turns the decision off, and the rows after it go from the quickest to the most thorough.
const char* const kStrategies[] = {"Disabled", "Very fast", "Fast", "Slow"};
// Two rows come before the numbers, so a count of n frames is row n + 1: "4" is stored as 5, and
// "None" as 1.
const char* const kReferenceFrames[] = {"Default", "None", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11",
                                        "12", "13", "14", "15"};
// The rows agree with FFmpeg's macroblock decision modes: 0 simple, 1 fewest bits, 2 rate
// distortion.
const char* const kMacroblockDecisions[] = {"Simple", "Fewest Bits", "Rate Distortion"};
// ProRes + DNxHD + FFV + HAP Options
const char* const kProresEncoders[] = {"Default", "Prores_Orvisk", "Prores_Dalmuren"};
// With "Default" in row 0, each profile is one above the number FFmpeg gives it, where proxy is 0.
// VideoProresProfile_Change tests for row 5, "4444 (ap4h)", by number, so that row must not move.
const char* const kProresProfiles[] = {"Default", "Proxy (acpo)", "Light (apcs)", "Standard (apcn)", "High (apch)",
                                       "4444 (ap4h)"};
// Rows 1 to 4 line up with the same names in kProresProfiles, but row 5 is "Default" here and 4444
// there. "Auto" and "Default" are two different stored values, 0 and 5.
const char* const kProresQuantizers[] = {"Auto", "Proxy (acpo)", "Light (apcs)", "Standard (apcn)", "High (apch)",
                                         "Default"};
const char* const kProresSlices[] = {"Default", "1", "2", "3", "4", "5", "6", "7", "8"};
const char* const kProresBits[] = {"Default", "1", "2", "4", "8", "16", "32", "64", "128", "256", "512", "1028",
                                   "2056", "4112", "8192"};
// The stored value is the row and not the bit depth: "8 bits" is stored as 2 and "16 bits" as 3.
const char* const kProresAlphaBits[] = {"Default", "4 bits", "8 bits", "16 bits"};
// VideoDNxHRProfile_Change refers to rows 3 (HQX) and 4 (444) by number to pick a matching 10-bit
// pixel format. The runs of spaces only push the descriptions towards a common column.
const char* const kDNxHRProfiles[] = {"DNxHR LB      Low bandwidth", "DNxHR SQ     Standard quality",
                                      "DNxHR HQ     High quality", "DNxHR HQX   High quality extended",
                                      "DNxHR 444    4:4:4 Color space"};
// There is no "Default" row, so a stored 0 already is a definite choice, Golomb-Rice. Rows 1 and 2
// both use the range coder and differ in the state transition table.
const char* const kFFVCoders[] = {"Golomb-Rice", "Range Coder", "Range Coder (with custom state transition table)"};
// The rows equal FFmpeg's values for the ffv1 context option, 0 for small and 1 for large.
const char* const kFFVContexts[] = {"Small", "Large"};
// The row is not the version number: "Version 3" is stored as 1, and version 2 is not offered.
const char* const kFFVVersions[] = {"Version 1", "Version 3"};
const char* const kHAPQualities[] = {"HAP", "HAP_Alpha", "HAP_Q"};
const char* const kHAPCompressors[] = {"Snappy", "None"};
// Quality rises with the row, from 0 "Low" to 6 "Film Scan 3+". FFmpeg's cfhd encoder counts
// downwards from its best quality, film3+, which is 0, so the row cannot be passed on as that
// number.
const char* const kCineformQualities[] = {"Low", "Medium", "High", "Film Scan", "Film Scan 2", "Film Scan 3",
                                          "Film Scan 3+"};
// WebM Options
const char* const kVP8Qualities[] = {"Default", "Best", "Good", "Realtime"};
// Rows 1 to 3 equal the profile they show. Profile 0 has no row of its own, as row 0 is "Default".
const char* const kVP8Profiles[] = {"Default", "1", "2", "3"};
// The rows from 1 on agree with libvpx's filter types: 1 backward, 2 forward, 3 centered.
const char* const kVP8ARNR[] = {"None", "Backward Blur", "Forward Blur", "Center Blur"};
const char* const kVP8Resilience[] = {"Default", "Partitions"};
// Decoding Options
const char* const kErrorConcealments[] = {"Disable", "Iterative motion vector search (slow)",
                                          "Strong deblock filter for damaged MBs"};
const char* const kErrorDetections[] = {"Disable", "Careful", "Compliant", "Aggressive", "Very aggressive"};
// "None" to "All" are names of FFmpeg's discard levels, in rising order of what is skipped.
// "Disable" is not such a level, so rows 0 and 1 are separate choices even though both sound like
// skipping nothing.
const char* const kSkipChoices[] = {"Disable", "None", "Noref", "Bidir", "Nokey", "All"};
// The row equals the number of channels: "Surround" is row 3, "5.1" is row 6 and "7.1" is row 8. A
// layout added in between would break this.
const char* const kRequestChannels[] = {"Disable", "Mono", "Stereo", "Surround", "4.0", "5.0", "5.1", "7", "7.1"};
// Audio Options
const char* const kAACEncoders[] = {"Auto", "FFmpeg build-in AAC encoder", "LibFaac", "LibVo-AACenc",
                                    "Libfdk_AAC (AAC HE)"};
// Rows 1 to 5 are one above the AAC profile numbers FFmpeg uses, where main is 0 and HE is 4. The
// last three do not follow that rule: HE v2 is 28 in FFmpeg but row 6 here.
const char* const kAACProfiles[] = {"Auto", "AAC-MAIN", "AAC-LOW", "AAC-SSR", "AAC-LTP", "AAC-HE", "AAC-HE_V2",
                                    "AAC-LD", "AAC-ELD"};
// "Auto" is row 1 here and not row 0 as in kAACProfiles, because "Disabled" comes first. A record
// holding 0 therefore means disabled.
const char* const kAACStereo[] = {"Disabled", "Auto", "Disable Mid/Side Coding", "Force Mid/Side for whole frame"};
// Without an "Auto" row, a stored 0 stands for the two loop search itself.
const char* const kAACMethods[] = {"Two loop searching (TLS) method", "FAAC-inspired method",
                                   "Average noise to mask ratio (ANMR) trellis-based solution",
                                   "Constant quantizer method"};
// "Auto" holds row 0, so the external library is row 2. The Opus list below has no such row, and
// there the library is row 1; the two popups cannot share code that tests the row.
const char* const kVorbisLibraries[] = {"Auto", "FFmpeg build-in Vorbis", "LibVorbis"};
const char* const kOpusLibraries[] = {"FFmpeg native Opus encoder", "LibOpus encoder"};
// The row equals the band number from 1 to 15, and 0 is free to mean automatic.
const char* const kAC3StartBands[] = {"Auto", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                      "14", "15"};
// FFmpeg numbers these DTS profiles 30, 40, 50 and 60, so a row from 1 to 4 only tells the
// position in this list.
const char* const kDTSProfiles[] = {"Auto", "DTS ES", "DTS 96 24", "DTS HD HRA", "DTS HD MA"};
// Color Options
const char* const kColorPrimaries[] = {"Default", "BT.709", "BT.470 M", "BT.470 BG", "SMPTE 170 M", "SMPTE 240 M",
                                       "Film", "BT.2020", "SMPTE 428-1", "SMPTE 431-2", "SMPTE 422-1", "JEDEC P22",
                                       "EBU 3213-E"};
// kTransferPatterns in advanced_handlers.cpp points at these rows by number, for example "PQ" at
// row 14, "SMPTE ST 2084", and "HLG" at row 16, "ARIB STD-B67". Moving a row means changing that
// table too.
const char* const kColorTransfers[] = {"Default", "BT.709", "BT.1361", "BT.2020 - 10 bit", "BT.2020 - 12 bit",
                                       "Gamma 2.2", "Gamma 2.8", "SMPTE 170 M", "SMPTE 240 M", "Linear", "LOG",
                                       "Log Square Root", "IEC 61966-2-4", "IEC 61966-2-1", "SMPTE ST 2084",
                                       "SMPTE ST 428-1", "ARIB STD-B67"};
// kMatrixPatterns in advanced_handlers.cpp holds row numbers of this list, such as 4 and 5 for the
// two BT.2020 forms. Both have to be changed together.
const char* const kColorSpaces[] = {"Default", "RGB", "BT.709", "BT.470 BG", "BT.2020 NCL", "BT.2020 CL",
                                    "SMPTE 170 M", "SMPTE 240 M", "SMPTE 2085", "YCOCG", "FourCC"};
// Row 1 is the limited range and row 2 the full range. kRangePatterns relies on this, and FFmpeg's
// own color range values are the same.
const char* const kColorRanges[] = {"Default", "MPEG (16-235)", "JPEG (0-255)"};
// Segment Options
const char* const kFileCountFormats[] = {"%02d", "%03d", "%04d"};
// What is stored is the row and not the seconds: "10" is stored as 4. Row 0, "2", is the one
// Convert_UseSegment_Action selects.
const char* const kSegmentTimes[] = {"2", "3", "4", "5", "10", "15", "20", "25", "30", "40", "50", "60"};
// The single row shows the form of a list of split times: separated by commas and rising.
const char* const kSegmentTimeLists[] = {"1,2,3,5,8,13,21"};
const char* const kListFileFormats[] = {"Flat", "CSV", "FFconcat", "M3U8"};
// Animated GIF Options
const std::span<const char* const> kGIFLoops = control_rows::gifLoopRows();
// Up to row 5 the delay is the row times 100 ms. Then the steps widen: row 6 is 1000 ms and row 7
// is 2000 ms.
const char* const kGIFLoopDelays[] = {"No delay", "100ms", "200ms", "300ms", "400ms", "500ms", "1000ms", "2000ms"};
// Hardware Accelerated De/Encoding
const char* const kAsyncDepths[] = {"1", "2", "3", "4 (Default)", "5", "6", "7", "8", "9", "10"};
// Intel's scale runs the other way, from 1 for the best quality to 7 for the fastest. Row r
// corresponds to 7 - r: "Medium (Default)", row 3, is 4, and "Very Slow", row 6, is 1.
const char* const kQSVPresets[] = {"Very Fast", "Faster", "Fast", "Medium (Default)", "Slow", "Slower", "Very Slow"};
// One list serves several codecs, and the name in parentheses tells equal profile names apart:
// "Main" is row 1 for H265, row 6 for H264 and row 8 for AV1. A stored row therefore also implies
// a codec.
const char* const kQSVProfiles[] = {"Default", "Main (H265)  ", "Main10 (H265)", "Main Sp (265)", "Rext (H265)",
                                    "Baseline (H264)", "Main (H264)", "High (H264)", "Main (AV1)", "Profile 0 (VP9)",
                                    "Profile 1 (VP9)", "Profile 2 (VP9)", "Profile 3 (VP9)"};
const char* const kNVENCTiers[] = {"Main (H265)", "High (H265)"};
// Two generations of NVENC presets in one list: rows 0 to 11 are the older names, rows 12 to 18
// are p1 to p7. Preset pN is row 11 + N, so p4 is row 15. The order is that of FFmpeg's own preset
// numbers.
const char* const kNVENCPresets[] = {"Default ", "Slow (hq 2 passes)", "Medium (hq 1 pass)", "Fast (hp 1 pass)", "hp",
                                     "hq", "bd", "ll (low latency)", "llhq (low latency hq)", "llhp (low latency hp)",
                                     "Lossless", "Losslesshp (hp)", "p1 (fastest lowest quality)",
                                     "p2 (faster lower quality)", "p3 (fast low quality)", "p4 (medium default)",
                                     "p5 (slow good quality)", "p6 (slower better quality)",
                                     "p7 (slowest best quality)"};
// From row 1 on, the rows agree with NVENC's tuning numbers: 1 high quality, 2 low latency, 3
// ultra low latency, 4 lossless.
const char* const kNVENCTunes[] = {"Default", "High Quality", "Low Latency", "Ultra Low Latency", "Lossless"};
// Rows 0 to 3 are H264 profiles and rows 4 to 6 are H265 profiles. Within its codec an H265
// profile counts from 0 again, so "Main10 (H265)", row 5, is number 1 there.
const char* const kNVENCProfiles[] = {"Baseline (H264)", "Main (264)", "High (H264)", "High444p (H264)", "Main (265)",
                                      "Main10 (H265)", "Rext (H265)"};
// Rows 0 and 1 are tiers offered for both codecs, while rows 2 and 3 are constrained H264 profiles
// kept in the same popup and the same stored value.
const char* const kAMFTiers[] = {"Main (H264/H265)", "High (H264/H265)", "Constrained Baseline (H264)",
                                 "Constrained High (H264)"};
// The order is that of AMF's usage values, 0 to 3.
const char* const kAMFUsages[] = {"Transcoding", "Ultra Low Latency", "Low Latency", "Webcam"};
// Dash
const char* const kDashMinTimes[] = {"Default"};

// Tooltips: the first line names the ffmpeg option.
const char* const kTipCoderType = "FFmpeg command: -coder\n\nCABAC entropy coding is slower but compresses better. "
    "Trellis quantisation needs it, and the Baseline profile does not allow it. Recommended: Arithmetic (CABAC).";
const char* const kTipTrellis = "FFmpeg command: -trellis\n\nTrellis quantisation picks for each coefficient the "
    "quantised value that costs the fewest bits for its distortion, which gains a few percent of bitrate.";
const char* const kTipILDCT = "FFmpeg command: -ildct\n\nMeant for interlaced footage.";
const char* const kTipThreadType = "FFmpeg command: -thread_type\n\nSlices & Frame: both kinds of threading.\n"
    "Frame: whole frames in parallel.\nSlices: the slices of one frame in parallel.";
const char* const kTipThreadSlides = "FFmpeg command: -slices\n\nSlices let a decoder work on one frame in "
    "parallel; every slice costs a little quality.";
const char* const kTip4Vector = "FFmpeg command: -mv4\n\nFour motion vectors per macroblock (MPEG-4 only).";
const char* const kTipIntraCoding = "FFmpeg command: -aic\n\nH.263 advanced intra coding, or AC prediction in MPEG-4.";
const char* const kTipDataPart = "FFmpeg command: -part\n\nData partitioning (MPEG-4 only).";
const char* const kTipPlaceGlobalHeaders = "FFmpeg command: -local_header\n\nGlobal headers are placed at every "
    "keyframe instead of in the extradata.";
const char* const kTipGlobalHeader = "FFmpeg command: -global_header\n\nGlobal headers are placed in the extradata "
    "instead of at every keyframe.";
const char* const kTipClosedGOP = "FFmpeg command: -cgop\n\nMulti-angle DVDs need closed GOPs.";
// This tip names no option, because the box only decides whether the value of -g is calculated or
// typed in.
const char* const kTipGOPAutoSet = "Calculates best GOP size and length.\nNot recommended when encoding for Blu-ray";
// The example in the text is row 2 of kGOPMultipliers: 25 fps times 10 gives 250. The curly quotes
// are written as escapes, and in a narrow string they take several bytes under UTF-8, so this tip
// has to be decoded as UTF-8 and not as Latin-1.
const char* const kTipGOPMultiplier = "When enabling \u2018Auto set GOP size and length\u2019 the GOP size is "
    "calculated with FPS multiplied with this value.\nFor example if GOP multiplier is set to x10 and FPS is 25 -> "
    "-g 250\n\nLong GOPs compress better; short GOPs make seeking faster.";
// Clearing the field is allowed: eventFilter puts "Auto" into it when it loses the focus.
const char* const kTipGOPSize = "FFmpeg command: -g\n\nThe keyframe interval: the longest distance between I-frames. "
    "Long GOPs save bits but make seeking slower and let errors last longer; Blu-ray, broadcast and live streaming "
    "may need short GOPs of about 1x fps.";
// The field shares the empty-means-"Auto" treatment of the GOP size in eventFilter. The limit of
// 250 is x264's.
const char* const kTipRCLookAhead = "FFmpeg command: -rc_lookahead\n\nThe frames that macroblock-tree rate control "
    "and VBV look ahead. The maximum allowed value is 250.";
const char* const kTipCopyTimestamp = "FFmpeg command: -copyts\n\nKeeps the input timestamps instead of sanitising "
    "them.";
const char* const kTipStartAtZero = "FFmpeg command: -start_at_zero\n\nShifts the copied input timestamps so that "
    "they start at zero.";
// The tip describes six of the eleven rows of kMotionMethods, by the short names that begin those
// rows.
const char* const kTipMotionEstimation = "FFmpeg command: -me_method\n\nDIA and EPZS are fast, HEX is a good "
    "balance, UMH is slower and finds more, FULL searches everything and is very slow, ZERO does no search.";
// Names two options because the same popup serves x265 as well. In kBFrames a count of n frames is
// row n + 2, so the maximum of 16 is the last row, 18.
const char* const kTipBFrames = "FFmpeg command: -bf\nx265 option: -bframes\n\nB-frames are the most efficient frame "
    "type of H.264. Some playback targets limit the number of consecutive B-frames; the maximum of 16 rarely does "
    "harm. The Baseline profile has none.";
// The recommended 1 is the row "Very fast" of kStrategies.
const char* const kTipStrategy = "FFmpeg command: -b_strategy\n\nThe encoder decides where to put B-frames from a "
    "low-resolution lookahead (recommended default: 1). Very fast, Fast and Slow trade speed against the quality of "
    "that decision.";
const char* const kTipRefs = "FFmpeg command: -refs\n\nUp to 16 reference frames. Hardware players limit them by "
    "their decoded picture buffer; 4 to 6 pay off for live action, more for cartoons, and every one costs speed.";
// Convert_AdvancedIntraDCprecision_Change replaces a chosen precision that the current encoder
// does not code by the one that is written, so the slider can jump after a choice.
const char* const kTipIntraDC = "FFmpeg command: -dc         In MPEG-2 video, Intra DC Precision indicates the number "
    "of bits for quantized DC coefficients of intra-coded blocks; it takes one of the values of 8, 9, 10, or 11 "
    "bits. The more bits are used, the more precise quantization is achieved.";
const char* const kTipKeyintMin = "FFmpeg command: -keyint_min        Sets the minimum length between IDR-frames.      "
    "Very small keyint ranges can cause incorrect IDR-frame placement (for example, a strobing scene). This option "
    "limits the minimum length in frames after each IDR-frame before another can be placed. The maximum allowed "
    "value for min-keyint is --Gop size/2+1y";
// The tips from here on describe bitstream filters, and unlike most others they name no option in
// their first line. MP4 and similar containers put a length before each unit, while a transport
// stream needs start codes to find where a unit begins.
const char* const kTipH264Bitstream = "Convert a H264 or HEVC bitstream from length prefixed mode to start code "
    "prefixed mode (the Annex B byte-stream form of H.264).\nThis is required by some streaming "
    "formats, typically the MPEG-2 transport stream format ('mpegts').\"";
const char* const kTipAACADTSBitstream = "This is required by some streaming formats, typically the MPEG-2 transport "
    "stream format ('mpegts').\"";
const char* const kTipImxdumpBitstream = "Modifies the bitstream to fit in MOV and to be usable by the Final Cut Pro "
    "decoder. This filter only applies to the mpeg2video codec, and is likely not needed for Final Cut Pro 7 and "
    "newer with the appropriate -tag:v";
const char* const kTipUnpackBframes = "DivX-style packed B-frames are not valid MPEG-4 and were only a workaround for "
    "the broken Video for Windows subsystem. They use more space, can cause minor AV sync issues, require more CPU "
    "power to decode (unless the player has some decoded picture queue to compensate the 2,0,2,0 frame per packet "
    "style) and cause trouble if copied into a standard container like mp4 or mpeg-ps/ts, because MPEG-4 decoders "
    "may not be able to decode them, since they are not valid MPEG-4.";
// clang-format on

#define F(f) .field = &AdvancedObject::f
// Handlers are given as pointers to member functions, so an entry in the list can name a handler
// without a window existing yet.
#define H(h) .handler = &WindowAdvancedSettings::h
// The name is the member's identifier turned into text, so renaming a member also renames its
// control for whatever looks it up by name. The kind is accepted but dropped in this expansion.
// The remaining arguments are designated initializers and have to follow the order in which Row
// declares its fields, or the line does not compile.
#define X(kind, id, ...) {.name = #id, .member = &WindowAdvancedSettings::id, __VA_ARGS__},
// The list is expanded inside the braces, where each X entry brings its own trailing comma. The
// row arrays and tips it refers to have to be defined above this point. The three macros are
// undefined right after it, so that their one-letter names do not reach later code.
const WindowAdvancedSettings::Row kTable[] = {
#include "ui/settings/advanced_controls.inc"
};
#undef X
#undef H
#undef F

} // namespace

// Hands out a view of the static table without copying it. The entries describe members and not
// objects, so one table serves any number of windows, and the span stays valid while the program
// runs.
std::span<const WindowAdvancedSettings::Row> WindowAdvancedSettings::controlTable()
{
    return kTable;
}

// The position in the span is the selector row, and the page number inside an entry is a separate
// thing: row 1, "Generic Options", shows page 5. Code that switches pages has to go through the
// entry and not use the row as the page.
std::span<const WindowAdvancedSettings::PageRow> WindowAdvancedSettings::pageRows()
{
    return kPages;
}

} // namespace kestrova
