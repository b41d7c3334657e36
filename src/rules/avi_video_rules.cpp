// The AVI container's video rules.
//
// Every branch that writes no FOURCC tag of its own empties it, so that a
// tag an earlier codec left ("XVID", "DX50") does not reach a stream of
// another codec (ffmpeg refuses "Tag XVID incompatible with output codec
// id '27' (H264)"); the copy, which sets nothing else, does only that
// (HAP adds its one pixel format). H.265 takes "HEVC": without a tag ffmpeg writes an AVI whose
// stream reads back as raw video.

#include "rules/codec_steps.h"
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

// Most of AVI's codecs leave the advanced window's loop filter, trellis,
// motion estimation and B-frames as they are: the codec's list without
// those steps.
constexpr EditedSteps leavingAdvanced(Steps codec)
{
    const RuleStep advanced[] = {check(Convert_AdvancedLoop, false), select(Convert_AdvancedTrellis, 0),
                                 select(VideoMotionEstimation, 0), select(VideoBFrames, 0)};
    EditedSteps list;
    for (const RuleStep& step : codec) {
        bool kept = true;
        for (const RuleStep& a : advanced)
            kept = kept && !sameStep(step, a);
        if (kept)
            list.add(step);
    }
    return list;
}

// H.264 without the quality target, trellis, motion estimation, pixel
// format and B-frames, the preset right after the lists.
constexpr auto H264 = edited(steps::H264Steps,
                             {without(value(VideoCRF, 20)), without(select(Convert_AdvancedTrellis, 1)),
                              moveAfter(fill(VideoFPS, rows::FrameRates, 0), select(VideoBitRatePreset, 5)),
                              moveAfter(text(VideoGOPSize, "Auto"), text(VideoRCLookAhead, "Auto")),
                              moveAfter(text(VideoRCLookAhead, "Auto"), value(Convert_AdvancedQcompress, 50)),
                              without(select(VideoMotionEstimation, 7)), without(select(Convert_VideoPixFormat, 3)),
                              without(select(VideoBFrames, 5))});
constexpr auto H264RGB = edited(H264, {after(select(VideoBitRatePreset, 5), select(Convert_VideoPixFormat, 10))});

constexpr auto H265 = edited(steps::H265Steps,
                             {without(select(VideoBFrames, 6)), without(select(Videox265Preset, 4)),
                              replace(text(VideoFOURCC, "hvc1"), text(VideoFOURCC, "HEVC"))});

constexpr auto MSMPEG4 =
    edited(leavingAdvanced(steps::Mpeg4Steps),
           {replace(fill(VideoBitrateManual, rows::VideoBitrates, 3), fill(VideoBitrateManual, rows::VideoBitrates, 4)),
            replace(fill(VideoFPS, rows::FrameRates, 0), fill(VideoFPS, rows::BroadcastFrameRates, 0))});
constexpr auto MPEG4 = edited(leavingAdvanced(steps::Mpeg4Steps),
                              {replace(fill(VideoFPS, rows::FrameRates, 0), fill(VideoFPS, rows::MPEG1FrameRates, 0))});
// The codec list's handler writes the "XVID" tag after the rules.
constexpr auto XVID =
    edited(leavingAdvanced(steps::XvidSteps),
           {replace(fill(VideoResolution, rows::Resolutions, 1), fill(VideoResolution, rows::ResolutionsNo8K, 1)),
            replace(fill(VideoFPS, rows::FrameRates, 0), fill(VideoFPS, rows::MPEG1FrameRates, 0)),
            without(select(VideoMBD, 2)), without(text(VideoGOPSize, "200"))});
constexpr auto DX50 = edited(leavingAdvanced(steps::XvidSteps),
                             {replace(fill(VideoFPS, rows::FrameRates, 0), fill(VideoFPS, rows::MPEG1FrameRates, 0)),
                              without(select(VideoMBD, 2)), without(text(VideoGOPSize, "200")),
                              replace(text(VideoFOURCC, ""), text(VideoFOURCC, "DX50"))});

constexpr auto DVVIDEO = edited(leavingAdvanced(steps::DvVideoSteps),
                                {after(fill(VideoFPS, rows::PALFrameRate, 0), select(VideoBitRatePreset, 5))});

constexpr auto MJPEG = leavingAdvanced(steps::MjpegSteps);
// MJPEG's with a format huffyuv takes (YUV422p).
constexpr auto HUFFYUV = edited(leavingAdvanced(steps::HuffyuvSteps),
                                {moveAfter(select(VideoBitRatePreset, 5), select(Convert_VideoPixFormat, 5))});

// The FOURCC text before the B-frames and the preset.
constexpr auto UTVIDEO =
    edited(steps::UtVideoSteps, {moveAfter(select(VideoMotionEstimation, 0), text(VideoFOURCC, ""))});
constexpr auto RAWVIDEO =
    edited(steps::RawVideoSteps, {moveAfter(select(VideoMotionEstimation, 0), text(VideoFOURCC, ""))});
// The raw video's with AMV's one format (YUVJ420p).
constexpr auto AMV = edited(RAWVIDEO, {after(select(VideoMotionEstimation, 0), select(Convert_VideoPixFormat, 17))});

constexpr auto AV1 =
    edited(steps::Av1Steps,
           {replace(value(VideoCRF, 50), value(VideoCRF, 20)), without(select(Convert_AdvancedGOPAutoMultiplier, 2))});

constexpr auto CINEFORM =
    edited(steps::CineformHdSteps, {moveAfter(select(VideoBFrames, 0), select(Convert_VideoPixFormat, 6))});

constexpr CodecBranch VideoBranches[] = {
    {"PassThru", steps::NoTagSteps},
    {"HAP", steps::HapSteps},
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
    {"FFV1", steps::Ffv1Steps},
    {"AV1", AV1},
    {"CINEFORM HD", CINEFORM},
};

} // namespace

const VideoRuleSet AVIVideoRules{"ApplyAVIVideoRules", Extensions, VideoCodecs, VideoBranches};

} // namespace kestrova
