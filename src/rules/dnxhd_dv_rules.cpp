// The two rules that follow a DNxHD or DV stream's size and frame rate.
// The resolution and frame-rate handlers of the video settings window run
// them for such a stream; they read the rows selected there.

#include "rules/rule_controls.h"
#include "rules/rule_steps.h"
#include "rules/stream_rules.h"

#include "batch/text_compare.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

// The DNxHD bitrates (kbit/s) of a size and frame rate; the first is
// selected. Interlaced DCT is on for two of them.
struct DNxHDCell {
    RowList bitrates;
    bool interlacedDCT = false;
};

constexpr T Hd720At23976[] = {"60000", "90000"};
constexpr T Hd720At24[] = {"36000", "115000", "175000"};
constexpr T Hd720At25[] = {"60000"};
constexpr T Hd720At2997[] = {"75000", "110000"};
constexpr T Hd720At50[] = {"115000", "175000"};
constexpr T Hd720At5994[] = {"145000", "220000"};
constexpr T Hd1080At24[] = {"36000", "115000", "175000"};
constexpr T Hd1080At25[] = {"36000", "120000", "185000"};
constexpr T Hd1080At2997[] = {"145000", "220000"};
constexpr T Hd1080At50[] = {"120000", "185000"};
constexpr T Hd1440[] = {"63000", "84000", "100000", "110000"};

// [frame-rate row][resolution row]: "23.976fps NTSC", "24fps", "25fps PAL",
// "29.97fps NTSC", "50fps", "59.94fps" by "1280x720 (HD720)",
// "1920x1080 (HD1080)", "1440x1080".
constexpr DNxHDCell DNxHDCells[6][3] = {
    {{Hd720At23976}, {Hd1080At24}, {Hd1440}}, {{Hd720At24}, {Hd1080At24}, {Hd1440}},
    {{Hd720At25}, {Hd1080At25}, {Hd1440}},    {{Hd720At2997}, {Hd1080At2997, true}, {Hd1440, true}},
    {{Hd720At50}, {Hd1080At50}, {Hd1440}},    {{Hd720At5994}, {Hd1080At2997}, {Hd1440}},
};

constexpr RuleStep ManualRate[] = {value(VideoCRF, -1), value(VideoQVideo, -1), select(VideoBitRatePreset, 0)};

constexpr T PALRate[] = {"25fps PAL"};
constexpr T NTSCRates[] = {"23.976fps NTSC", "29.97fps NTSC"};
constexpr RuleStep PAL[] = {fill(VideoFPS, PALRate, 0), select(Convert_VideoPixFormat, 3)};
constexpr RuleStep NTSC[] = {fill(VideoFPS, NTSCRates, 1), select(Convert_VideoPixFormat, 2)};

} // namespace

void ApplyDNxHDBitrateRules()
{
    RulesHost& host = rulesHost();
    const RuleCall call(host, QStringLiteral("ApplyDNxHDBitrateRules"), {});
    if (!runSteps(ManualRate))
        return;
    // By row, not by text: the rows are those the DNxHD lists put in.
    const qint64 size = host.selectedRow(VideoResolution);
    const qint64 rate = host.selectedRow(VideoFPS);
    if (size < 0 || size > 2 || rate < 0 || rate > 5)
        return;
    const DNxHDCell& cell = DNxHDCells[rate][size];
    const RuleStep steps[] = {fill(VideoBitrateManual, cell.bitrates, 0),
                              check(Convert_AdvancedILDCT, cell.interlacedDCT)};
    runSteps(steps);
}

void ApplyDVFrameRateRules()
{
    RulesHost& host = rulesHost();
    const RuleCall call(host, QStringLiteral("ApplyDVFrameRateRules"), {});
    if (sameText(host.selectedText(VideoResolution), QStringLiteral("720x576 (PAL)")) && !runSteps(PAL))
        return;
    // Tested again: the first branch leaves the size as it was.
    if (sameText(host.selectedText(VideoResolution), QStringLiteral("720x480 (NTSC)")))
        runSteps(NTSC);
}

} // namespace kestrova
