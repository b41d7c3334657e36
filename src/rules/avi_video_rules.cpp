// The AVI container's video rules.
//
// Every branch that writes no FOURCC tag of its own empties it, so that a
// tag an earlier codec left ("XVID", "DX50") does not reach a stream of
// another codec (ffmpeg refuses "Tag XVID incompatible with output codec
// id '27' (H264)"); the copy, which sets nothing else, does only that
// (HAP adds its one pixel format). H.265 takes "HEVC": without a tag ffmpeg writes an AVI whose
// stream reads back as raw video.

#include "rules/common_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".avi", ".amv", ".mtv"};
constexpr T VideoCodecs[] = {"PassThru", "MSMPEG4", "MPEG4", "H264",    "H264RGB", "H265",
                             "XVID",     "DX50",    "MJPEG", "HUFFYUV", "UTVIDEO", "DVVIDEO",
                             "RAWVIDEO", "AMV",     "FFV1",  "HAP",     "AV1",     "CINEFORM HD"};
constexpr T MSMPEG4FrameRates[] = {"Original", "23.976fps NTSC", "25fps PAL", "29.97fps NTSC", "50fps", "59.94fps"};
constexpr T MPEG4FrameRates[] = {"Original",      "20fps", "23.976fps NTSC", "25fps PAL",
                                 "29.97fps NTSC", "50fps", "59.94fps"};

constexpr RuleStep H264[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    select(VideoBitRatePreset, 5),
    text(VideoGOPSize, "Auto"),
    text(VideoRCLookAhead, "Auto"),
    value(Convert_AdvancedQcompress, 50),
    value(VideoKeyintMin, 0),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoFOURCC, ""),
};
constexpr RuleStep H264RGB[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    select(VideoBitRatePreset, 5),
    select(Convert_VideoPixFormat, 10),
    text(VideoGOPSize, "Auto"),
    text(VideoRCLookAhead, "Auto"),
    value(Convert_AdvancedQcompress, 50),
    value(VideoKeyintMin, 0),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoFOURCC, ""),
};
constexpr RuleStep H265[] = {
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
    text(VideoFOURCC, "HEVC"),
};
constexpr RuleStep MSMPEG4[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 4),
    fill(VideoFPS, MSMPEG4FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep MPEG4[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, MPEG4FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
// The codec list's handler writes the "XVID" tag after the rules.
constexpr RuleStep XVID[] = {
    fill(VideoResolution, rows::ResolutionsNo8K, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, MPEG4FrameRates, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep DX50[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, MPEG4FrameRates, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, "DX50"),
};
constexpr RuleStep DVVIDEO[] = {
    fill(VideoResolution, rows::DVResolutions, 1),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 0),
    removeRows(VideoBitrateManual),
    fill(VideoFPS, rows::PALFrameRate, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep MJPEG[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
// MJPEG's with a format huffyuv takes (YUV422p).
constexpr RuleStep HUFFYUV[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 5),
    select(Convert_VideoPixFormat, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep UTVIDEO[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(Convert_VideoPixFormat, 5),
    select(VideoMotionEstimation, 0),
    text(VideoFOURCC, ""),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
};
constexpr RuleStep RAWVIDEO[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    text(VideoFOURCC, ""),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
};
// The raw video's with AMV's one format (YUVJ420p).
constexpr RuleStep AMV[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(Convert_VideoPixFormat, 17),
    text(VideoFOURCC, ""),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
};
// HAP takes RGBA only.
constexpr RuleStep HAP[] = {
    select(Convert_VideoPixFormat, 23),
    text(VideoFOURCC, ""),
};
constexpr RuleStep AV1[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 20),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep CINEFORM[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(Convert_VideoPixFormat, 6),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};

constexpr CodecBranch VideoBranches[] = {
    {"PassThru", steps::NoTagSteps},
    {"HAP", HAP},
    {"H264", H264},
    {"H264RGB", H264RGB},
    {"H265", H265},
    {"MSMPEG4", MSMPEG4},
    {"MPEG4", MPEG4},
    {"XVID", XVID},
    {"DX50", DX50},
    {"DVVIDEO", DVVIDEO},
    {"MJPEG", MJPEG},
    {"HUFFYUV", HUFFYUV},
    {"UTVIDEO", UTVIDEO},
    {"RAWVIDEO", RAWVIDEO},
    {"AMV", AMV},
    {"FFV1", steps::KeepPixelFormatSteps},
    {"AV1", AV1},
    {"CINEFORM HD", CINEFORM},
};

} // namespace

const VideoRuleSet AVIVideoRules{"ApplyAVIVideoRules", Extensions, VideoCodecs, VideoBranches};

} // namespace kestrova
