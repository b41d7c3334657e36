// The frame rate of the video window, with its DNxHD bitrates and the DVD
// target type of a VOB output.

#include "ui/settings/window_settings.h"
#include "ui/settings/window_video_settings.h"

#include "batch/flag_scope.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"
#include "rules/rule_frames.h"
#include "rules/stream_rules.h"

namespace kestrova {

void WindowVideoSettings::VideoFPS_Change()
{
    const BatchItemPtr item = m_video.item();
    if (codecRulesAfterFrameRate(video().get()).dnxhdBitrates) {
        // The rules read the rate shown here, for the window's item.
        const RuleItemScope given(item);
        rulesHost().picked(ctl::VideoFPS, VideoFPS->text());
        ApplyDNxHDBitrateRules();
    }
    // A load shows what the item holds and changes no other window.
    if (LoadingSettings || !item)
        return;
    // The DVD standard follows the frame rate; the general window stores it
    // into this item.
    const FrameRateEffect effect = changeVideoFrameRate(*item, video().get(), VideoFPS->text());
    if (effect.targetTypeRow)
        WindowSettings::instance().setTargetTypeOf(item, int(*effect.targetTypeRow));
    // The size follows the standard too (its handler stores it).
    for (int row = 0; !effect.sizeRow.isEmpty() && row < VideoResolution->rowCount(); ++row) {
        if (VideoResolution->rowText(row).compare(effect.sizeRow, Qt::CaseInsensitive) == 0) {
            VideoResolution->setSelectedRowIndex(row);
            break;
        }
    }
    updateVideoBitrateInWindowSettings();
}

void WindowVideoSettings::VideoFPS_KeyUp()
{
    if (LoadingSettings)
        return;
    storeField(video(), &VideoObject::fps, VideoFPS->text());
    updateVideoBitrateInWindowSettings();
}

} // namespace kestrova
