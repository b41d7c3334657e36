#pragma once

// One step list per video codec, for the containers that offer it. A
// container whose codec differs writes its differences as an edit of that
// list (rules/rule_steps.h `edited`) in its own file; a codec that only one
// container offers has its list there.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_steps.h"

namespace kestrova::steps {

using namespace ctl;

// The lists at their usual rows, no quality target, neutral advanced values
// and the pixel format the window shows kept: what most codecs start from.
inline constexpr RuleStep PlainSteps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};

// The plain list with the pixel format row `row` (0: none written, the
// encoder's own) after the trellis.
constexpr EditedSteps plainWithPixelFormat(int row)
{
    return edited(PlainSteps, {after(select(Convert_AdvancedTrellis, 0), select(Convert_VideoPixFormat, row))});
}

// H.264: the quality target, x264's advanced values, YUV420p.
inline constexpr RuleStep H264Steps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 20),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    value(Convert_AdvancedQcompress, 50),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "Auto"),
    select(VideoMotionEstimation, 7),
    select(Convert_VideoPixFormat, 3),
    select(VideoBitRatePreset, 5),
    select(VideoBFrames, 5),
    text(VideoFOURCC, ""),
};

// H.264 in RGB: H.264's with the RGB24 format.
inline constexpr auto H264RgbSteps =
    edited(H264Steps, {replace(select(Convert_VideoPixFormat, 3), select(Convert_VideoPixFormat, 10))});

// H.265 tagged hvc1.
inline constexpr RuleStep H265Steps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 25),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "Auto"),
    value(Convert_AdvancedQcompress, 60),
    select(VideoMotionEstimation, 7),
    select(Convert_VideoPixFormat, 3),
    check(Convert_AdvancedLoop, false),
    select(VideoBitRatePreset, 5),
    value(VideoX265EMRange, 57),
    select(VideoX265ME, 1),
    select(VideoX265SUBME, 2),
    select(VideoBFrames, 6),
    select(Videox265Preset, 4),
    text(VideoFOURCC, "hvc1"),
};

// MPEG-1 video: its own frame rates, copied timestamps.
inline constexpr auto Mpeg1VideoSteps =
    edited(PlainSteps,
           {replace(fill(VideoFPS, rows::FrameRates, 0), fill(VideoFPS, rows::MPEG1FrameRates, 0)),
            after(select(Convert_AdvancedTrellis, 0), check(Convert_AdvancedCopyTimestamp, true))});

// MPEG-2 video: MPEG-1's with the broadcast frame rates and a higher
// bitrate row.
inline constexpr auto Mpeg2VideoSteps =
    edited(Mpeg1VideoSteps,
           {replace(fill(VideoBitrateManual, rows::VideoBitrates, 3), fill(VideoBitrateManual, rows::VideoBitrates, 4)),
            replace(fill(VideoFPS, rows::MPEG1FrameRates, 0), fill(VideoFPS, rows::BroadcastFrameRates, 0))});

// MPEG-4 part 2 (some containers add the x264 panel's direct prediction).
inline constexpr Steps Mpeg4Steps = PlainSteps;

// DV: two sizes, the PAL rate alone, "Manual" without bitrate rows.
inline constexpr RuleStep DvVideoSteps[] = {
    fill(VideoResolution, rows::DVResolutions, 1),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 0),
    removeRows(VideoBitrateManual),
    fill(VideoFPS, rows::PALFrameRate, 0),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    text(VideoFOURCC, ""),
};

// ProRes. The manual bitrate out of use: emptied and disabled under
// "Manual", then "High Quality".
inline constexpr RuleStep ProresSteps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 0),
    text(VideoBitrateManual, ""),
    removeRows(VideoBitrateManual),
    enable(VideoBitrateManual, false),
    select(VideoBitRatePreset, 5),
    fill(VideoFPS, rows::FrameRates, 0),
    select(Convert_AdvancedTrellis, 0),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    text(VideoRCLookAhead, "Auto"),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    check(Convert_AdvancedLoop, false),
    select(Convert_VideoPixFormat, 6),
    text(VideoFOURCC, ""),
};

// DNxHD keeps the preset "Manual" with the DNxHD sizes, bitrates and rates.
inline constexpr RuleStep DnxhdSteps[] = {
    fill(VideoResolution, rows::DNxHDResolutions, 1),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 0),
    fill(VideoBitrateManual, rows::DNxHDBitrates, 3),
    fill(VideoFPS, rows::DNxHDFrameRates, 0),
    select(Convert_VideoPixFormat, 5),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    text(VideoFOURCC, ""),
};

// HuffYUV: YUV422p.
inline constexpr auto HuffyuvSteps = plainWithPixelFormat(5);

// Motion JPEG.
inline constexpr Steps MjpegSteps = PlainSteps;

// JPEG 2000: RGB48le.
inline constexpr auto Jpeg2000Steps = plainWithPixelFormat(12);

// QuickTime RLE: RGB24.
inline constexpr auto QuickTimeRleSteps =
    edited(PlainSteps, {after(value(VideoQVideo, -1), select(Convert_VideoPixFormat, 10))});

// FFV1: the format the window shows kept.
inline constexpr Steps Ffv1Steps = PlainSteps;

// Ut Video: YUV422p.
inline constexpr Steps UtVideoSteps = HuffyuvSteps;

// Raw video: the format the window shows kept.
inline constexpr Steps RawVideoSteps = PlainSteps;

// HAP takes RGBA only.
inline constexpr RuleStep HapSteps[] = {
    select(Convert_VideoPixFormat, 23),
    text(VideoFOURCC, ""),
};

// JPEG-LS: a quality target; the encoder takes no YUV, so no format
// written (its own).
inline constexpr auto JpegLsSteps =
    edited(PlainSteps,
           {replace(value(VideoCRF, -1), value(VideoCRF, 20)), without(value(VideoQVideo, -1)),
            after(select(VideoBitRatePreset, 5), select(Convert_VideoPixFormat, 0))});

// CineForm HD: YUV422p10le.
inline constexpr auto CineformHdSteps = plainWithPixelFormat(6);

// AV1: its quality target and the GOP multiplier.
inline constexpr auto Av1Steps =
    edited(PlainSteps,
           {replace(value(VideoCRF, -1), value(VideoCRF, 50)),
            replace(value(VideoQVideo, -1), select(Convert_AdvancedGOPAutoMultiplier, 2))});

// The stream copy (and a codec with no settings of its own) under a
// container whose other codecs write their FOURCC tag: a tag an earlier
// codec left ("XVID") emptied, as ffmpeg refuses it on another codec.
inline constexpr RuleStep NoTagSteps[] = {
    text(VideoFOURCC, ""),
};

// VP8: no quality slider set, the look-ahead on "Auto".
inline constexpr auto Vp8Steps = edited(PlainSteps,
                                        {without(value(VideoCRF, -1)), without(value(VideoQVideo, -1)),
                                         after(select(Convert_AdvancedTrellis, 0), text(VideoRCLookAhead, "Auto"))});

// VP9: VP8's, the look-ahead set after the motion estimation.
inline constexpr auto Vp9Steps =
    edited(Vp8Steps, {moveAfter(select(Convert_AdvancedTrellis, 0), select(VideoMotionEstimation, 0))});

// Theora: VP8's without the look-ahead.
inline constexpr auto TheoraSteps = edited(Vp8Steps, {without(text(VideoRCLookAhead, "Auto"))});

// Xvid: Theora's with macroblock decision 2 and a GOP of 200.
inline constexpr auto XvidSteps = edited(TheoraSteps,
                                         {after(select(Convert_AdvancedTrellis, 0), select(VideoMBD, 2)),
                                          moveAfter(select(VideoMBD, 2), select(VideoBFrames, 0)),
                                          after(select(VideoBFrames, 0), text(VideoGOPSize, "200"))});

} // namespace kestrova::steps
