// The animated-picture outputs' rules (GIF and WEBP); they have no audio.

#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T GIFExtensions[] = {".gif"};
constexpr T GIFVideoCodecs[] = {"PassThru", "GIF"};
constexpr T WEBPExtensions[] = {".webp"};
constexpr T WEBPVideoCodecs[] = {"PassThru", "WEBP"};

constexpr RuleStep GIF[] = {
    fill(VideoResolution, rows::ResolutionsNo8K, 6),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::GIFFrameRates, 0),
    value(VideoCRF, 20),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "240"),
    value(VideoKeyintMin, 23),
    text(VideoRCLookAhead, "40"),
    select(VideoMotionEstimation, 7),
    // The encoder takes palette formats only: no format written.
    select(Convert_VideoPixFormat, 0),
    select(Convert_GIFLoops, 0),
};
// The plain list with the animated WEBP bitrates, YUV420p and no tag.
constexpr auto WEBP = edited(
    steps::PlainSteps,
    {replace(fill(VideoBitrateManual, rows::VideoBitrates, 3), fill(VideoBitrateManual, rows::VideoBitrates7500, 5)),
     after(select(VideoBFrames, 0), select(Convert_VideoPixFormat, 3)), without(text(VideoFOURCC, ""))});

constexpr CodecBranch GIFBranches[] = {{"GIF", GIF}};
constexpr CodecBranch WEBPBranches[] = {{"WEBP", WEBP}};

} // namespace

const VideoRuleSet GIFVideoRules{"ApplyGIFVideoRules", GIFExtensions, GIFVideoCodecs, GIFBranches};
const VideoRuleSet WEBPVideoRules{"ApplyWEBPVideoRules", WEBPExtensions, WEBPVideoCodecs, WEBPBranches};

} // namespace kestrova
