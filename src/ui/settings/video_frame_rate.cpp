// The frame rate of the video window, with its DNxHD bitrates and the DVD
// target type of a VOB output.

#include "ui/settings/window_settings.h"
#include "ui/settings/window_video_settings.h"

#include "batch/flag_scope.h"
#include "rules/rule_controls.h"
#include "rules/rule_frames.h"
#include "rules/stream_rules.h"

namespace kestrova {

void WindowVideoSettings::VideoFPS_Change()
{
    const BatchItemPtr item = m_video.item();
    const auto record = video();
    if (record && record->codec.contains(QLatin1String("DNxHD"), Qt::CaseInsensitive)) {
        // The rules read the rate shown here, for the window's item.
        const RuleItemScope given(item);
        rulesHost().picked(ctl::VideoFPS, VideoFPS->text());
        ApplyDNxHDBitrateRules();
    }
    // A load shows what the item holds and changes no other window.
    if (LoadingSettings)
        return;
    if (item && item->EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive)) {
        // The DVD standard follows the frame rate; the general window stores
        // it into this item.
        const QString rate = VideoFPS->text();
        WindowSettings& settings = WindowSettings::instance();
        if (rate.contains(QLatin1String("PAL"), Qt::CaseInsensitive))
            settings.setTargetTypeOf(item, 1);
        if (rate.contains(QLatin1String("NTSC"), Qt::CaseInsensitive))
            settings.setTargetTypeOf(item, 2);
    }
    storeField(video(), &VideoObject::fps, VideoFPS->text());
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
