// The video codec of the video window: stream copy greys out what only a
// re-encode uses and is refused while filters or burned-in subtitles need
// the picture; any codec runs the container's rules again for it.

#include "ui/settings/window_video_settings.h"

#include "app/main_window_host.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "rules/rule_frames.h"
#include "rules/stream_rules.h"
#include "ui/settings/passthru_check.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_settings.h"

namespace kestrova {

void WindowVideoSettings::setReencodeControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{
             VideoResolution, VideoResolutionX, VideoResolutionY, VideoFPS, Convert_VideoPixFormat, VideoCRF,
             VideoBitRatePreset, VideoBitrateManual, VideoBufsize, VideoMaxrate, VideoVSync, Convert_VideoForceCBR,
             Convert_VideoForceFrameRate, Convert_VideoDoNotScale, LabelCRF, VideoSyncLabel, VideoSizeLabel,
             FrameRateLabel, PixelFormatLabel})
        control->setEnabled(enabled);
}

void WindowVideoSettings::Convert_VideoCodec_Change()
{
    // The enabled state follows the selected row, also while loading.
    const int row = Convert_VideoCodec->selectedRowIndex();
    setReencodeControlsEnabled(row != 0);
    if (LoadingSettings)
        return;
    const BatchItemPtr item = m_video.item();
    const auto record = video();
    if (!item || !record)
        return;
    if (row == 0) {
        // Both refusals are told; nothing is stored or undone.
        const bool filters = CheckPassthruConflicts(*item, QStringLiteral("Video"));
        const bool burned = CheckPassthruConflicts(*item, QStringLiteral("HardburnSubtitles"));
        if (filters || burned)
            return;
    }
    const QString codec = Convert_VideoCodec->selectedText();
    // The rules' audio choices go to the item's first audio stream.
    editingSelection().SelectedAudioStreamIndex = 0;
    WindowAudioSettings::instance().setTarget(item, 0);
    // The rules of every container the item's container name holds store
    // into the item's records; the windows show their values.
    {
        const RuleItemScope given(item);
        applyVideoCodecRules(item->EncodeContainer, codec);
    }
    record->codec = codec;
    if (sameText(record->codec, QStringLiteral("XVID")))
        WindowSettings::instance().setFourccOf(item, QStringLiteral("XVID"));
    mainWindowHost().rebuildSettingsList();
}

} // namespace kestrova
